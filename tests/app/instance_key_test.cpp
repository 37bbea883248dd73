#include "app/instance_key.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "player_harness.h"

namespace vorn {
namespace {

TEST(InstanceKey, Table) {
  const struct {
    std::vector<std::string> arguments;
    const char* exe_dir;
    const char* key;
  } cases[] = {
      {{"/games/story/"}, "/opt/", "-GAMES-STORY-"},
      {{"/games/Story"}, "/opt/", "-GAMES-STORY-"},
      {{"/GAMES/STORY"}, "/opt/", "-GAMES-STORY-"},
      {{}, "/games/story/", "-GAMES-STORY-"},
      {{"/config"}, "/opt/", "/CONFIG-"},
      {{"/CONFIG"}, "/opt/", "/CONFIG-"},
      {{"/Config", "/x"}, "/opt/", "/CONFIG-"},
      {{"/config/"}, "/opt/", "-CONFIG-"},
      {{"-config"}, "/opt/", "-CONFIG-"},
      {{"/games/\xE8\xA1\xA8"}, "/opt/", "-GAMES-\xE8\xA1\xA8-"},  // 表 keeps its UTF-8 bytes
      {{"/g/\x95\x5C"}, "/opt/", "-G-\x95\x5C-"},
      {{"/d\xE4/\xFF"}, "/opt/", "-D\xE4-\xFF-"},
      {{""}, "/opt/", "-"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuildInstanceKey(c.arguments, c.exe_dir), c.key) << (c.arguments.empty() ? "" : c.arguments[0]);
  }
}

TEST(InstanceKey, ConfigArgumentIgnoresAsciiCaseOnly) {
  EXPECT_TRUE(IsConfigArgument("/config"));
  EXPECT_TRUE(IsConfigArgument("/CoNfIg"));
  EXPECT_FALSE(IsConfigArgument("-config"));
  EXPECT_FALSE(IsConfigArgument("/config/"));
  EXPECT_FALSE(IsConfigArgument("config"));
  EXPECT_FALSE(IsConfigArgument(""));
}

// One folder written in several ways takes one lock; the typed forms would give several keys.
TEST(InstanceKey, TheLockIsKeyedOnTheFolderResolvedThroughLinks) {
  testing::TempDir dir("lockkey");
  namespace fs = std::filesystem;
  fs::create_directories(dir.path() / "data");
  fs::create_symlink(dir.path() / "data", dir.path() / "link");
  const std::string data = (dir.path() / "data").string();
  const std::string relative = "./" + fs::relative(dir.path() / "data", fs::current_path()).string();
  const std::string wanted = InstanceLockKey({data}, "/opt/");
  EXPECT_NE(wanted, BuildInstanceKey({data + "/./"}, "/opt/"));
  for (const std::string& typed : {data + "/", data + "/./", dir.path().string() + "//data//", (dir.path() / "link").string(),
                                   (dir.path() / "link" / "..").string() + "/data", relative}) {
    EXPECT_EQ(InstanceLockKey({typed}, "/opt/"), wanted) << typed;
  }
  // No arguments: the executable's folder, resolved the same way.
  EXPECT_EQ(InstanceLockKey({}, (dir.path() / "link").string() + "/"), wanted);
  // A folder that does not exist, and the settings dialog, keep their keys as typed.
  EXPECT_EQ(InstanceLockKey({data + "/missing/./x"}, "/opt/"), BuildInstanceKey({data + "/missing/./x"}, "/opt/"));
  EXPECT_EQ(InstanceLockKey({"/config"}, "/opt/"), "/CONFIG-");
}

// A folder renamed away and copied back (or made anew) while a player runs in it is a new folder
// at the same path: a second player there would write the first one's save.dat, so it takes the
// same lock. The folder renamed away takes the lock of its new path.
TEST(InstanceKey, AFolderReplacedAtItsPathKeepsThePathsLock) {
  testing::TempDir dir("lockswap");
  namespace fs = std::filesystem;
  const fs::path data = dir.path() / "data";
  fs::create_directories(data);
  const std::string before = InstanceLockKey({data.string()}, "/opt/");
  fs::rename(data, dir.path() / "away");
  fs::create_directories(data);
  EXPECT_EQ(InstanceLockKey({data.string()}, "/opt/"), before);
  EXPECT_EQ(InstanceLockKey({}, data.string() + "/"), before);
  EXPECT_NE(InstanceLockKey({(dir.path() / "away").string()}, "/opt/"), before);
}

// Folders whose paths fold to one typed key (letter case, "-" against "/") are different folders:
// each takes a lock of its own, given as the argument or as the executable's folder.
TEST(InstanceKey, FoldersWhosePathsFoldAlikeTakeLocksOfTheirOwn) {
  testing::TempDir dir("lockfold");
  namespace fs = std::filesystem;
  const struct {
    const char* first;
    const char* second;
  } pairs[] = {
      {"Game/data", "game/data"},
      {"a-b/data", "a/b/data"},
      {"a-b/Data", "A/B/data"},
  };
  for (const auto& pair : pairs) {
    const std::string first = (dir.path() / pair.first).string();
    const std::string second = (dir.path() / pair.second).string();
    fs::create_directories(first);
    fs::create_directories(second);
    ASSERT_EQ(BuildInstanceKey({first}, "/opt/"), BuildInstanceKey({second}, "/opt/")) << pair.first;
    EXPECT_NE(InstanceLockKey({first}, "/opt/"), InstanceLockKey({second}, "/opt/")) << pair.first;
    EXPECT_NE(InstanceLockKey({}, first + "/"), InstanceLockKey({}, second + "/")) << pair.first;
  }
}

// A folder is one game by its path and by its identity: a player takes a lock on each. Links reach
// one folder; a folder made anew at a path keeps the path's key and gets another identity; the
// settings dialog and a missing folder have only their typed key.
TEST(InstanceKey, AFolderIsLockedByItsPathAndByItsIdentity) {
  testing::TempDir dir("lockidentity");
  namespace fs = std::filesystem;
  const fs::path data = dir.path() / "data";
  fs::create_directories(data);
  fs::create_directories(dir.path() / "other");
  fs::create_symlink(data, dir.path() / "link");
  const std::vector<std::string> keys = InstanceLockKeys({data.string()}, "/opt/");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0], InstanceLockKey({data.string()}, "/opt/"));
  EXPECT_NE(keys[1], keys[0]);
  EXPECT_EQ(InstanceLockKeys({(dir.path() / "link").string()}, "/opt/"), keys);
  EXPECT_EQ(InstanceLockKeys({}, data.string() + "/"), keys);
  const std::vector<std::string> other = InstanceLockKeys({(dir.path() / "other").string()}, "/opt/");
  ASSERT_EQ(other.size(), 2u);
  EXPECT_NE(other[0], keys[0]);
  EXPECT_NE(other[1], keys[1]);

  fs::rename(data, dir.path() / "away");
  fs::create_directories(data);
  const std::vector<std::string> replaced = InstanceLockKeys({data.string()}, "/opt/");
  ASSERT_EQ(replaced.size(), 2u);
  EXPECT_EQ(replaced[0], keys[0]);
  EXPECT_NE(replaced[1], keys[1]);
  const std::vector<std::string> away = InstanceLockKeys({(dir.path() / "away").string()}, "/opt/");
  ASSERT_EQ(away.size(), 2u);
  EXPECT_EQ(away[1], keys[1]);

  EXPECT_EQ(InstanceLockKeys({"/config"}, "/opt/"), std::vector<std::string>{"/CONFIG-"});
  const std::string missing = (dir.path() / "missing").string();
  EXPECT_EQ(InstanceLockKeys({missing}, "/opt/"), std::vector<std::string>{InstanceLockKey({missing}, "/opt/")});
}

}  // namespace
}  // namespace vorn
