#include "foundation/host_names.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/sjis.h"
#include "platform/cp932_codec.h"
#include "foundation/vr_test_support.h"

namespace vorn {
namespace {

using testing::TempFolder;
using testing::WriteWholeFile;

TEST(HostNames, SplitsAtEitherDelimiterButNeverAtATrailByte) {
  bool absolute = false;
  // ソ is 83 5C: its trail byte is a backslash.
  EXPECT_EQ(SplitSystemName("data\\\x83\x5C\\bgm/op.ogg", &absolute),
            (std::vector<std::string>{"data", "\x83\x5C", "bgm", "op.ogg"}));
  EXPECT_FALSE(absolute);
  EXPECT_EQ(SplitSystemName("/tmp//x\\", &absolute), (std::vector<std::string>{"tmp", "x"}));
  EXPECT_TRUE(absolute);
}

TEST(HostNames, ResolvesRawConvertedAndCaseFoldedComponents) {
  TempFolder dir;
  std::filesystem::create_directories(dir.Path("Data/BGM"));
  WriteWholeFile(dir.Path("Data/BGM/Op.OGG"), "x");
  // ソース.txt in UTF-8 on disk, asked for in CP932.
  WriteWholeFile(dir.Path("\xE3\x82\xBD\xE3\x83\xBC\xE3\x82\xB9.txt"), "y");
  // A name kept as raw CP932 bytes on disk.
  WriteWholeFile(dir.Path("\x83\x41.bin"), "z");
  const std::string base = dir.Dir();

  struct Case {
    std::string name;
    bool found;
  } cases[] = {
      {base + "Data/BGM/Op.OGG", true},
      {base + "data\\bgm\\op.ogg", true},
      {base + "DATA\\Bgm\\OP.ogg", true},
      {base + "\x83\x5C\x81\x5B\x83\x58.txt", true},
      {base + "\x83\x5C\x81\x5B\x83\x58.TXT", true},
      {base + "\x83\x41.bin", true},
      {base + "\x83\x61.bin", false},  // ヂ is not ア with another case
      {base + "data\\bgm\\op.wav", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SystemFileExists(c.name), c.found) << c.name;
  }
}

TEST(HostNames, SeveralFoldedMatchesTakeTheFirstInByteOrder) {
  TempFolder dir;
  WriteWholeFile(dir.Path("readme.TXT"), "b");
  WriteWholeFile(dir.Path("README.txt"), "a");
  EXPECT_EQ(*FindHostPath(dir.Dir() + "Readme.Txt"), dir.Dir() + "README.txt");
}

TEST(HostNames, CreationPathConvertsTheMissingComponents) {
  TempFolder dir;
  std::filesystem::create_directories(dir.Path("Save"));
  EXPECT_EQ(HostPathForCreate(dir.Dir() + "save\\\x83\x5C.dat"), dir.Dir() + "Save/\xE3\x82\xBD.dat");
}

// Every host path has one system name, and the system name leads back to it.
TEST(HostNames, HostPathsWithoutACp932FormAreEscapedOneToOne) {
  const struct {
    std::string host;
    std::string system;
  } cases[] = {
      {"/home/\xE3\x82\xBD/", "/home/\x83\x5C/"},              // ソ: its CP932 form, no escape
      {"/home/jos\xC3\xA9/jeu/", "/home/jos&#233;/jeu/"},         // é has no CP932 form
      {"/x/\xF0\x9F\x98\x80\xE3\x82\xBD", "/x/&#128512;\x83\x5C"},
      {"/a&b/", "/a&b/"},                                        // "&" alone needs no escape
      {"/a&b/\xC3\xA9", "/a&#38;b/&#233;"},                      // beside an escape it has one
      {"/lit&#233;/", "/lit&#38;#233;/"},                        // a name holding "&#" itself
      {"/latin1-jos\xE9/", "/latin1-jos&#56553;/"},              // a byte that is no UTF-8
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SystemNameOfHostPath(c.host), c.system) << c.host;
    EXPECT_EQ(platform::HostNameOfSystemName(c.system), c.host) << c.system;
  }
  // A "&#" that is no escape stays as it is: no digits, a lone surrogate, beyond Unicode, more
  // digits than the largest code point has (a hostile name of "&#" is read without looking far
  // ahead at each), no end.
  for (const std::string kept : {"a&#;b", "a&#x41;", "a&#55296;", "a&#1114112;", "a&#00000000065;", "a&#12", "a&#",
                                 "&"}) {
    EXPECT_EQ(platform::HostNameOfSystemName(kept), kept);
  }
}

// A data folder under such a path: game files found in any case, files made beside them, folders
// made with their host names.
TEST(HostNames, FilesUnderAFolderWithoutACp932FormResolve) {
  TempFolder dir;
  const std::string host = dir.Dir() + "T\xC3\xA9l\xC3\xA9" "chargements/jos\xE9/";
  std::filesystem::create_directories(host);
  WriteWholeFile(host + "Vorn.vpb", "p");
  const std::string system = SystemNameOfHostPath(host);
  EXPECT_EQ(FindHostPath(system + "vorn.vpb"), host + "Vorn.vpb");
  // Upper-cased as folder names are when paths are parsed.
  EXPECT_EQ(FindHostPath(Cp932UpperCase(system) + "VORN.VPB"), host + "Vorn.vpb");
  EXPECT_EQ(HostPathForCreate(system + "save.dat"), host + "save.dat");
  EXPECT_EQ(HostPathForCreate(system + "\x83\x5C\\&#233;t&#233;.dat"), host + "\xE3\x82\xBD/\xC3\xA9t\xC3\xA9.dat");
}

}  // namespace
}  // namespace vorn
