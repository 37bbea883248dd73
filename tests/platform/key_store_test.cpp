/*
 * Checks IniKeyStore, which reads a registry-style INI file written in UTF-8 and answers lookups
 * whose key paths and value names are spelled in CP932. It returns the value converted to CP932,
 * or nullopt when the value is missing or cannot be converted. DefaultPath builds the file's
 * location from XDG_CONFIG_HOME and HOME.
 */
#include "platform/key_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/scoped_env.h"
#include "support/temp_folder.h"
#include "support/whole_file.h"

namespace vorn::platform {
namespace {

using vorn::testing::ScopedEnv;

// "Software\ゲーム" in CP932, and the same section name as the file spells it (UTF-8).
constexpr const char* kGameKey = "Software\\\x83\x51\x81\x5B\x83\x80";
constexpr const char* kGameSection = "[Software\\\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0]\n";

TEST(IniKeyStore, ReadsValuesAsTheProgramSpellsThem) {
  vorn::testing::TempFolder folder("keys");
  const std::string path = folder / "registry.ini";
  // The other section comes first with its own CDDrive, so a game-key lookup that answered
  // /dev/sr9 would show that sections are not kept apart.
  vorn::testing::WriteWholeFile(path, std::string("[Software\\Other]\nCDDrive=/dev/sr9\n") + kGameSection +
                                          "CDDrive = e\n"
                                          "Label=\xE3\x83\x89\xE3\x83\xA9\xE3\x82\xA4\xE3\x83\x96\n"  // ドライブ
                                          "Emoji=\xF0\x9F\x92\xBF\n"
                                          "Broken=\xFF\xFE\n"
                                          "Empty=\n");
  const IniKeyStore store(path);
  struct Case {
    const char* key;
    const char* value;
    // nullopt means nothing usable was found, while an empty string is a value that is present and
    // empty; the Empty and Missing cases tell the two apart.
    std::optional<std::string> text;
  };
  // The value name "cddrive" finds "CDDrive", so value names match without regard to case.
  for (const Case& c : {
           // The file says "CDDrive = e" and the answer is "e", so spaces around the equals sign
           // are not part of the value.
           Case{kGameKey, "CDDrive", "e"},
           Case{"Software\\Other", "cddrive", "/dev/sr9"},
           Case{kGameKey, "Label", "\x83\x68\x83\x89\x83\x43\x83\x75"},
           // Text the program's code page cannot hold is as good as missing.
           Case{kGameKey, "Emoji", std::nullopt},
           Case{kGameKey, "Broken", std::nullopt},
           Case{kGameKey, "Empty", ""},
           Case{kGameKey, "Missing", std::nullopt},
           Case{"Software\\Nowhere", "CDDrive", std::nullopt},
           // Key paths and value names that are not CP932 name nothing.
           Case{"Software\\\x81", "CDDrive", std::nullopt},
           Case{kGameKey, "\xFF", std::nullopt},
       }) {
    // Both names are printed on failure because many cases share the same key.
    EXPECT_EQ(store.ReadString(c.key, c.value), c.text) << c.key << " " << c.value;
  }
}

TEST(IniKeyStore, AMissingOrUnreadableFileHoldsNothing) {
  vorn::testing::TempFolder folder("keys");
  // An absent file, a folder in the file's place and an empty path all behave as a store with no
  // values.
  EXPECT_EQ(IniKeyStore(folder / "absent.ini").ReadString("Software\\A", "CDDrive"), std::nullopt);
  std::filesystem::create_directory(folder / "directory.ini");
  EXPECT_EQ(IniKeyStore(folder / "directory.ini").ReadString("Software\\A", "CDDrive"), std::nullopt);
  EXPECT_EQ(IniKeyStore("").ReadString("Software\\A", "CDDrive"), std::nullopt);
}

TEST(IniKeyStore, TheFileLivesInTheUsersConfigurationFolder) {
  struct Case {
    const char* name;
    const char* config_home;
    const char* home;
    std::string path;
  };
  for (const Case& c : {
           // XDG_CONFIG_HOME is used only when it is absolute and not empty. Otherwise the path
           // falls back to HOME/.config, and with neither variable the path is empty.
           Case{"XDG config home", "/x/config", "/h", "/x/config/vornplayer/registry.ini"},
           Case{"relative XDG config home is ignored", "rel/config", "/h", "/h/.config/vornplayer/registry.ini"},
           Case{"empty XDG config home", "", "/h", "/h/.config/vornplayer/registry.ini"},
           Case{"no XDG config home", nullptr, "/h", "/h/.config/vornplayer/registry.ini"},
           Case{"no home at all", nullptr, nullptr, ""},
       }) {
    // Both variables are set inside the loop body, so DefaultPath, which reads them when called,
    // sees only this case's pair.
    ScopedEnv config("XDG_CONFIG_HOME", c.config_home);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(IniKeyStore::DefaultPath(), c.path) << c.name;
  }
}

}  // namespace
}  // namespace vorn::platform
