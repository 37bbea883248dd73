/*
 * Checks RenameToFreeName and CopyToFreeName, which move or copy a file to the given name beside
 * it, or else to the first of name-2, name-3 and onward that no entry holds. Each returns a
 * SetAsideResult that tests true on success and carries the new path, or carries a reason on
 * failure. Entries already holding a name are never replaced.
 */
#include "platform/file_set_aside.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "support/whole_file.h"

namespace vorn::platform {
namespace {

namespace fs = std::filesystem;

TEST(FileSetAside, TakesTheFirstFreeNameAndReplacesNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> taken;  // entries already beside the file, each with its own bytes
    const char* expected;
  };
  // In the last case the search stops at the first free suffix, -2, even though -3 is taken.
  const Case cases[] = {
      {"the plain name is free", {}, "save.dat.damaged"},
      {"the plain name is taken", {"save.dat.damaged"}, "save.dat.damaged-2"},
      {"two names are taken", {"save.dat.damaged", "save.dat.damaged-2"}, "save.dat.damaged-3"},
      {"a gap is used", {"save.dat.damaged", "save.dat.damaged-3"}, "save.dat.damaged-2"},
  };
  for (const Case& c : cases) {
    testing::TempFolder folder;
    // Bytes such as 0xFF and 0x00 check that the moved file keeps its content exactly.
    const std::vector<std::uint8_t> damaged = {'v', 'f', 0xFF, 0x00, 0x7F};
    testing::WriteWholeFile(folder / "save.dat", damaged);
    // Each taken entry gets its own text, so an overwrite of any of them shows in the check below.
    for (const std::string& name : c.taken) testing::WriteWholeFile(folder / name, "older copy " + name);

    const SetAsideResult moved = RenameToFreeName(folder / "save.dat", "save.dat.damaged");
    ASSERT_TRUE(moved) << c.what << ": " << moved.reason;
    EXPECT_EQ(fs::path(moved.path).filename().string(), c.expected) << c.what;
    EXPECT_FALSE(fs::exists(folder / "save.dat")) << c.what;
    EXPECT_EQ(testing::ReadWholeFile(moved.path), damaged) << c.what;
    for (const std::string& name : c.taken) {
      EXPECT_EQ(testing::ReadWholeText(folder / name), "older copy " + name) << c.what << ": " << name;
    }
  }
}

TEST(FileSetAside, ATakenFolderNameIsPassedOverAndAMissingFileIsReported) {
  testing::TempFolder folder;
  // A folder holding the plain name counts as taken and is left where it is.
  fs::create_directory(folder / "save.dat.damaged");
  testing::WriteWholeFile(folder / "save.dat", "x");
  const SetAsideResult moved = RenameToFreeName(folder / "save.dat", "save.dat.damaged");
  ASSERT_TRUE(moved) << moved.reason;
  EXPECT_EQ(fs::path(moved.path).filename().string(), "save.dat.damaged-2");
  EXPECT_TRUE(fs::is_directory(folder / "save.dat.damaged"));

  // The first call moved save.dat away, so this call finds no source and must fail with a reason.
  const SetAsideResult missing = RenameToFreeName(folder / "save.dat", "save.dat.damaged");
  EXPECT_FALSE(missing);
  EXPECT_FALSE(missing.reason.empty());
}

// A copy takes the same free name a move would, and leaves the file and every other entry as
// they were; nothing but the copy is added to the folder.
TEST(FileSetAside, ACopyTakesTheFirstFreeNameAndKeepsTheFile) {
  testing::TempFolder folder;
  std::vector<std::uint8_t> original(200 * 1024 + 17);
  // The byte pattern shifts every 251 bytes, so it does not repeat every 256 and misplaced bytes
  // would not match.
  for (std::size_t i = 0; i < original.size(); ++i) original[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  testing::WriteWholeFile(folder / "save.dat", original);
  fs::permissions(folder / "save.dat", fs::perms(0640));
  testing::WriteWholeFile(folder / "save.dat.damaged", "older copy");

  const SetAsideResult copied = CopyToFreeName(folder / "save.dat", "save.dat.damaged");
  ASSERT_TRUE(copied) << copied.reason;
  EXPECT_EQ(fs::path(copied.path).filename().string(), "save.dat.damaged-2");
  EXPECT_EQ(testing::ReadWholeFile(copied.path), original);
  EXPECT_EQ(testing::ReadWholeFile(folder / "save.dat"), original);
  EXPECT_EQ(testing::ReadWholeText(folder / "save.dat.damaged"), "older copy");
  EXPECT_EQ(fs::status(copied.path).permissions() & fs::perms::mask, fs::perms(0640));
  // save.dat, save.dat.damaged and the copy: three entries and no more.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 3);

  const SetAsideResult missing = CopyToFreeName(folder / "gone.dat", "gone.dat.damaged");
  EXPECT_FALSE(missing);
  EXPECT_FALSE(missing.reason.empty());
  // A failed copy leaves nothing behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 3);
}

}  // namespace
}  // namespace vorn::platform
