// The desktop wallpaper back ends, run against fake gsettings and feh programs that record their
// argument vectors. PATH holds only the fake programs, so the host's own tools are never run.

#include "platform/wallpaper.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace vorn::platform {
namespace {

namespace fs = std::filesystem;

using vorn::testing::ScopedEnv;

// Builds executable shell scripts in a temporary folder, each of which appends one line to
// calls.log in that same folder every time it runs. Lines then reads that log back in call order,
// so a test sees both which tools ran and the order they ran in.
class FakeTools {
 public:
  // dir_ is set from folder_, which is declared before it and so is constructed first; reordering
  // the two members would read the path of a folder not yet made.
  FakeTools() : dir_(folder_.path()) {}

  // A program that appends "name arg1 arg2 ..." (arguments separated by "|") to the log and exits
  // with list_status for "list-keys" and with status otherwise.
  void Add(const std::string& name, int status, int list_status = 0) {
    const fs::path path = dir_ / name;
    std::ofstream out(path);
    // Arguments are joined with "|" rather than spaces, so an argument that contains a space stays
    // one field. For example, feh --bg-center "/pic dir/vornwall.bmp" logs "feh|--bg-center|/pic
    // dir/vornwall.bmp".
    out << "#!/bin/sh\n"
        << "line=\"" << name << "\"\n"
        << "for a in \"$@\"; do line=\"$line|$a\"; done\n"
        << "echo \"$line\" >> '" << Log().string() << "'\n"
        << "if [ \"$1\" = list-keys ]; then exit " << list_status << "; fi\n"
        << "exit " << status << "\n";
    // Closing flushes the whole script to disk before it is made runnable.
    out.close();
    // owner_all includes the execute bit; without it, the PATH lookup would not run the script.
    fs::permissions(path, fs::perms::owner_all);
  }

  // When no program ran, calls.log does not exist, the stream fails at once and the result is
  // empty, which is what the cases expecting {} compare against.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::ifstream in(Log());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string Dir() const { return dir_.string(); }

 private:
  fs::path Log() const { return dir_ / "calls.log"; }
  vorn::testing::TempFolder folder_;
  fs::path dir_;
};

// The picture path contains a space, to check that it reaches the tool as a single argument. kUri
// is the same path as a file URI with that space written as %20.
const char kPicture[] = "/pic dir/vornwall.bmp";
const char kUri[] = "file:///pic%20dir/vornwall.bmp";
const std::string kSchema = "org.gnome.desktop.background";

// The full call sequence when gsettings reports the schema: list-keys, then picture-uri,
// picture-uri-dark and picture-options, the last carrying the mapped style name.
std::vector<std::string> GnomeCalls(const std::string& option) {
  return {"gsettings|list-keys|" + kSchema, "gsettings|set|" + kSchema + "|picture-uri|" + kUri,
          "gsettings|set|" + kSchema + "|picture-uri-dark|" + kUri,
          "gsettings|set|" + kSchema + "|picture-options|" + option};
}

// A lone list-keys line. In the feh cases the fake gsettings exits 1 for list-keys, so no set call
// is expected to follow.
const std::string kNoSchema = "gsettings|list-keys|" + kSchema;

TEST(DesktopWallpaper, ChoosesTheDesktopsToolAndMapsTheStyle) {
  // In kGnomeSetFails, list-keys succeeds but every set exits 1, and the expected log stops after
  // the first set. In kNoGsettingsFeh, gsettings is absent, so not even list-keys is logged.
  enum Tools { kGnome, kGnomeSetFails, kFehOnly, kFehFails, kNothing, kNoGsettingsFeh };
  struct Case {
    const char* name;
    Tools tools;
    const char* display;  // DISPLAY; null unset
    const char* wayland;  // WAYLAND_DISPLAY; null unset
    // 0 centres and 1 tiles; the cases map every other value (-1, 2, 7) to stretched or
    // --bg-scale.
    int style;
    bool answer;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"gnome centre", kGnome, ":0", nullptr, 0, true, GnomeCalls("centered")},
      {"gnome tile", kGnome, ":0", nullptr, 1, true, GnomeCalls("wallpaper")},
      {"gnome stretch", kGnome, ":0", nullptr, 2, true, GnomeCalls("stretched")},
      {"gnome negative style stretches", kGnome, ":0", nullptr, -1, true, GnomeCalls("stretched")},
      {"gnome on wayland", kGnome, nullptr, "wayland-0", 1, true, GnomeCalls("wallpaper")},
      {"gnome refuses the picture", kGnomeSetFails, ":0", nullptr, 0, false,
       {kNoSchema, "gsettings|set|" + kSchema + "|picture-uri|" + kUri}},
      {"feh centre", kFehOnly, ":0", nullptr, 0, true, {kNoSchema, std::string("feh|--bg-center|") + kPicture}},
      {"feh tile", kFehOnly, ":0", nullptr, 1, true, {kNoSchema, std::string("feh|--bg-tile|") + kPicture}},
      {"feh stretch", kFehOnly, ":0", nullptr, 7, true, {kNoSchema, std::string("feh|--bg-scale|") + kPicture}},
      {"feh without gsettings", kNoGsettingsFeh, ":0", nullptr, 0, true,
       {std::string("feh|--bg-center|") + kPicture}},
      {"feh fails", kFehFails, ":0", nullptr, 0, false,
       {kNoSchema, std::string("feh|--bg-center|") + kPicture}},
      {"neither tool", kNothing, ":0", nullptr, 0, false, {kNoSchema}},
      {"no display", kGnome, nullptr, nullptr, 0, false, {}},
      {"empty display", kGnome, "", "", 0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh FakeTools for each case gives an empty log and a PATH holding only that case's fake
    // programs.
    FakeTools tools;
    switch (c.tools) {
      case kGnome:
        tools.Add("gsettings", 0);
        tools.Add("feh", 0);
        break;
      case kGnomeSetFails:
        tools.Add("gsettings", 1);
        tools.Add("feh", 0);
        break;
      case kFehOnly:
        tools.Add("gsettings", 0, 1);
        tools.Add("feh", 0);
        break;
      case kFehFails:
        tools.Add("gsettings", 0, 1);
        tools.Add("feh", 1);
        break;
      case kNothing:
        tools.Add("gsettings", 0, 1);
        break;
      case kNoGsettingsFeh:
        tools.Add("feh", 0);
        break;
    }
    ScopedEnv path("PATH", tools.Dir());
    ScopedEnv display("DISPLAY", c.display);
    ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
    DesktopWallpaper wallpaper;
    EXPECT_EQ(wallpaper.Set(kPicture, c.style), c.answer);
    EXPECT_EQ(tools.Lines(), c.calls);
  }
}

// A relative path or an empty path must be rejected before any program is started, so the log
// stays empty.
TEST(DesktopWallpaper, ARelativePathIsNeverHandedOn) {
  FakeTools tools;
  tools.Add("feh", 0);
  ScopedEnv path("PATH", tools.Dir());
  ScopedEnv display("DISPLAY", ":0");
  EXPECT_FALSE(FehWallpaper().Set("vornwall.bmp", 0));
  EXPECT_FALSE(GsettingsWallpaper().Set("", 0));
  EXPECT_TRUE(tools.Lines().empty());
}

// XDG_DATA_HOME is used only when it is non-empty and absolute; otherwise the path falls back to
// HOME/.local/share, and with neither set the result is an empty string.
TEST(WallpaperPath, TheUsersDataDirectory) {
  struct Case {
    const char* name;
    const char* data_home;
    const char* home;
    std::string path;
  };
  const std::vector<Case> cases = {
      {"XDG data home", "/x/data", "/h", "/x/data/vornwall.bmp"},
      {"relative XDG data home is ignored", "rel/data", "/h", "/h/.local/share/vornwall.bmp"},
      {"empty XDG data home", "", "/h", "/h/.local/share/vornwall.bmp"},
      {"no XDG data home", nullptr, "/h", "/h/.local/share/vornwall.bmp"},
      {"no home at all", nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv data("XDG_DATA_HOME", c.data_home);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(DefaultWallpaperPath(), c.path);
    EXPECT_EQ(DesktopWallpaper().PicturePath(), c.path);
  }
}

}  // namespace
}  // namespace vorn::platform
