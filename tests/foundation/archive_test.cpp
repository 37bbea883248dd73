/*
 * Checks the archive reader and writer against byte layouts spelled out by hand, against archives
 * from a fixture builder and against a Python script. The directory holds a magic and version, a
 * member count, masked names, scrambled 64-bit offsets, then per-member tables, followed by the
 * data. Opening reads the directory, adds a sentinel member named with EOF, and LoadToStream
 * inflates or copies one member by a name whose case does not matter. The archive can sit in its
 * own file, behind an executable, in a separate directory file or in a resource section. Damaged
 * directories, offsets past the end and corrupt data must raise archive errors that name the file
 * and member.
 */
#include "foundation/archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <sstream>

#include "fixture/archive_fixture.h"
#include "foundation/file_stream.h"
#include "foundation/system_texts.h"
#include "foundation/vr_errors.h"
#include "foundation/vr_test_support.h"
#include "platform/host_file.h"
#include "vorn_test_paths.h"

namespace vorn {
namespace {

using fixture::ArchiveMember;
using fixture::ArchivePlan;
using fixture::Bytes;
using fixture::MakeMember;
using testing::Pattern;
using testing::TempFolder;

// A linear congruential generator: each byte is bits 23 to 30 of the next state, so a seed always
// yields the same bytes and expected data can be rebuilt.
Bytes Noise(std::size_t n, std::uint32_t seed = 12345) {
  Bytes bytes(n);
  for (auto& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(seed >> 23);
  }
  return bytes;
}

Bytes Load(TVrFileCollection& archive, std::string_view name) {
  TMemoryStream out;
  archive.LoadToStream(out, name);
  // LoadToStream leaves the target positioned at its start, which callers rely on when they read
  // it straight back.
  EXPECT_EQ(out.Position(), 0);
  return out.Bytes();
}

// Two lower-case hex digits per byte, so names with any bytes compare as plain text against the
// script's listing. The four-character buffer holds two digits and the terminator.
std::string Hex(std::string_view text) {
  std::string out;
  char digits[4];
  for (unsigned char c : text) {
    std::snprintf(digits, sizeof digits, "%02x", c);
    out += digits;
  }
  return out;
}

// Runs a command and returns its standard output (empty on failure, with *status set).
std::string RunCommand(const std::string& command, int* status = nullptr) {
  std::string out;
  // On a failed popen the output is empty and *status keeps whatever the caller put there.
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  // pclose gives the command's wait status, so callers compare it with 0 for success.
  const int code = pclose(pipe);
  if (status) *status = code;
  return out;
}

std::string Python(const std::string& args, int* status = nullptr) {
  // The script path is joined at compile time from the source directory, so the script is read
  // from the source tree, not the build tree.
  return RunCommand("python3 " VORN_SOURCE_DIR "/tests/python/check_archive.py " + args, status);
}

// A v102 archive with one stored member "a" = "xyz", spelled out from the format table.
TEST(ArchiveFormat, HandSpelledVersion102ReadsBack) {
  // The offset of "a"'s data is 6 + 4 + 5 + 8 + 8 + 1 + 4 + 4 + 1 = 41 (0x29). The second offset
  // marks the end at 44, so the size is 3.
  const Bytes bytes = {
      'v', 'f', 102, 0, 0, 0,                          // magic, version 102
      1, 0, 0, 0,                                      // N = 1
      1, 0, 0, 0, 'a' ^ 0xC4,                          // name length 1, "a" masked with C4
      0xED, 0x91, 0x2E, 0x5B, 0, 0, 0, 0,              // offset 0x29 ^ 0x5B2E91C4, high 0
      0xB4, 0x6A, 0x17, 0x23, 0, 0, 0, 0,              // offset 0x2C ^ 0x23176A98, high 0
      1,                                               // stored as is
      0x21, 0x43, 0x65, 0x87,                          // DOS time
      0x67, 0xBA, 0x8E, 0xEB,                          // CRC-32 of "xyz"
      1,                                               // CRC covers the data
      'x', 'y', 'z'};
  TempFolder dir;
  fixture::WriteWholeFile(dir.Path("game.dat"), bytes);
  TVrFileCollection archive;
  archive.Open(dir.Path("game.dat"));
  // Three bytes of data plus the sentinel the reader appends make two members.
  ASSERT_EQ(archive.Count(), 2);
  const TVrFile& member = archive.GetItem(0);
  EXPECT_EQ(member.Name(), "a");
  EXPECT_EQ(member.offset, 0x29u);
  EXPECT_EQ(member.size, 3u);
  EXPECT_EQ(member.stored, 1);
  EXPECT_EQ(member.file_time, 0x87654321u);
  EXPECT_EQ(member.crc, 0xEB8EBA67u);
  EXPECT_EQ(member.crc_over_data, 1);
  EXPECT_EQ(archive.GetItem(1).Name(), "\\EOF\\");
  // The name is looked up as "A" while the member is "a": lookups ignore case.
  EXPECT_EQ(Load(archive, "A"), testing::Bytes("xyz"));
}

TEST(ArchiveFormat, FourthOffsetHasItsHighWordInverted) {
  // Key values: 5B2E91C4 23176A98 0AA3A6BC 9060D370; the fourth has bit 31 set.
  ArchivePlan plan;
  for (int i = 0; i < 4; ++i) plan.members.push_back(MakeMember("m" + std::to_string(i), Pattern(10, i), -1));
  TVrFileCollection writer;
  for (const auto& m : plan.members) writer.AddMemoryFile(m.name).own_data->WriteBuffer(m.stored_bytes.data(), 10);
  TZkBigMemoryStream out;
  ASSERT_TRUE(writer.SaveToStream(out));
  const std::uint8_t* p = out.Memory();
  // Two magic bytes, a four-byte version, a four-byte count and four names of a four-byte length
  // plus two bytes each: 34.
  const std::size_t offsets_at = 2 + 4 + 4 + 4 * (4 + 2);
  // Reads four bytes at `at` as a little-endian unsigned value.
  auto u32 = [p](std::size_t at) { return p[at] | p[at + 1] << 8 | p[at + 2] << 16 | static_cast<std::uint32_t>(p[at + 3]) << 24; };
  // Each offset is eight bytes: the low word scrambled, then the high word. For these small
  // offsets the first high word is plain 0.
  EXPECT_EQ(u32(offsets_at + 0 * 8 + 4), 0u);
  EXPECT_EQ(u32(offsets_at + 3 * 8 + 4), 0xFFFFFFFFu);
  // Unscrambled with their own keys, the offsets rise in member order.
  EXPECT_GT(u32(offsets_at + 3 * 8) ^ 0x9060D370u, u32(offsets_at + 2 * 8) ^ 0x0AA3A6BCu);
  // Names are masked byte after byte from one generator: "m0" with C4 98, "m1" with BC 70.
  EXPECT_EQ(p[14], 'm' ^ 0xC4);
  // Bytes 14 and 15 are the first name's two bytes after the header's 10 and its four-byte length.
  // The second name starts 6 bytes later at 20.
  EXPECT_EQ(p[15], '0' ^ 0x98);
  EXPECT_EQ(p[20], 'm' ^ 0xBC);
  EXPECT_EQ(p[21], '1' ^ 0x70);
}

struct VersionCase {
  const char* label;
  std::uint32_t version;
};

// Lets gtest print a case by its label instead of its raw bytes.
void PrintTo(const VersionCase& c, std::ostream* out) { *out << c.label; }

class ArchiveVersions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(ArchiveVersions, ReadEveryFieldTheVersionHas) {
  // Versions above 100 carry the stored flag, time and CRC. Only versions above 101 carry the
  // CRC-covers-data flag, and older members read these as 0.
  const std::uint32_t version = GetParam().version;
  ArchivePlan plan;
  plan.version = version;
  const Bytes first = Pattern(3000, 1), second = Noise(500), third = {};
  plan.members.push_back(MakeMember("data\\first.txt", first, 6, 0x11223344));
  // Archives of version 100 or lower are built with a compressed member here, since they have no
  // stored flag for a member kept as it is.
  plan.members.push_back(MakeMember("\x83\x5C.bin", second, version > 100 ? -1 : 9, 0x55667788));
  plan.members.push_back(MakeMember("empty", third, 1, 7));
  plan.trailing_vf = true;
  TempFolder dir;
  fixture::WriteWholeFile(dir.Path("game.dat"), fixture::BuildArchive(plan));
  TVrFileCollection archive;
  archive.Open(dir.Path("game.dat"));
  // Three members plus the sentinel.
  ASSERT_EQ(archive.Count(), 4);
  EXPECT_EQ(archive.GetItem(3).Name(), "\\EOF\\");
  const Bytes* data[] = {&first, &second, &third};
  for (int i = 0; i < 3; ++i) {
    const TVrFile& member = archive.GetItem(i);
    const ArchiveMember& expected = plan.members[static_cast<std::size_t>(i)];
    EXPECT_EQ(member.Name(), expected.name);
    EXPECT_EQ(member.size, expected.stored_bytes.size());
    EXPECT_EQ(member.stored, version > 100 ? expected.stored : 0);
    EXPECT_EQ(member.file_time, version > 100 ? expected.file_time : 0u);
    EXPECT_EQ(member.crc, version > 100 ? expected.crc : 0u);
    EXPECT_EQ(member.crc_over_data, version > 101 ? 1 : 0);
    EXPECT_EQ(Load(archive, expected.name), *data[i]) << expected.name;
  }
}

// Versions 5 and 300 check that a version below 99 reads as 99 and one above 102 reads as 102.
INSTANTIATE_TEST_SUITE_P(Versions, ArchiveVersions,
                         ::testing::Values(VersionCase{"v0", 0}, VersionCase{"v99_plain_names", 99},
                                           VersionCase{"v100_u32_offsets", 100}, VersionCase{"v101", 101},
                                           VersionCase{"v102", 102}, VersionCase{"v5_like_99", 5},
                                           VersionCase{"v300_like_102", 300}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ArchiveLayouts, AppendedToAnExecutable) {
  ArchivePlan plan;
  plan.members.push_back(MakeMember("vorn.vpb", Pattern(777), 1));
  const Bytes program = Noise(4096);
  TempFolder dir;
  // The fixture places the archive after 4096 bytes of program, with a trailer that lets the
  // reader find its start.
  fixture::WriteWholeFile(dir.Path("Player.EXE"), fixture::AppendToExecutable(program, fixture::BuildArchive(plan)));
  TVrFileCollection archive;
  archive.Open(dir.Path("Player.EXE"));
  ASSERT_EQ(archive.Count(), 2);
  // Offsets in the directory count from the archive's start, and the reader adds that start, so
  // the first member lies past the program's bytes.
  EXPECT_GT(archive.GetItem(0).offset, 4096u);
  EXPECT_EQ(Load(archive, "vorn.vpb"), Pattern(777));
  auto range = archive.OpenRange("vorn.vpb");
  ASSERT_TRUE(range);
  // OpenRange covers the member's stored bytes, not its inflated size.
  EXPECT_EQ(range->Size(), static_cast<std::int64_t>(plan.members[0].stored_bytes.size()));
}

TEST(ArchiveLayouts, SeparateDirectoryFile) {
  ArchivePlan plan;
  plan.members.push_back(MakeMember("a.txt", Pattern(100), 1));
  plan.members.push_back(MakeMember("b.ogg", Noise(300), -1));
  // The directory goes into a ".ext" file beside the data file that Open is given.
  const auto [directory, data] = fixture::BuildSplitArchive(plan);
  TempFolder dir;
  fixture::WriteWholeFile(dir.Path("movie.bin"), data);
  fixture::WriteWholeFile(dir.Path("movie.ext"), directory);
  TVrFileCollection archive;
  archive.Open(dir.Path("movie.bin"));
  ASSERT_EQ(archive.Count(), 3);
  // The data file starts with member 0, so member 1's offset is member 0's stored size.
  EXPECT_EQ(archive.GetItem(1).offset, plan.members[0].stored_bytes.size());
  EXPECT_EQ(Load(archive, "a.txt"), Pattern(100));
  EXPECT_EQ(Load(archive, "B.OGG"), Noise(300));
}

TEST(ArchiveLayouts, MissingFileLeavesTheNameAsDirectory) {
  TempFolder dir;
  TVrFileCollection archive;
  archive.Open(dir.Path("nothing-here"));
  EXPECT_EQ(archive.Count(), 0);
  // A missing file yields no members and no error. Its path, with a backslash appended, becomes
  // the folder for plain-file lookups.
  EXPECT_EQ(archive.Directory(), dir.Path("nothing-here") + "\\");
  archive.Open("");
  EXPECT_EQ(archive.Directory(), "");
}

TEST(ArchiveLoader, FallsBackToPlainFilesOfTheDirectoryButNotTheArchiveItself) {
  TempFolder dir;
  ArchivePlan plan;
  plan.members.push_back(MakeMember("inside.txt", Pattern(10), 1));
  fixture::WriteWholeFile(dir.Path("game.dat"), fixture::BuildArchive(plan));
  testing::WriteWholeFile(dir.Path("beside.txt"), "plain");
  TVrFileCollection archive;
  archive.Open(dir.Path("game.dat"));
  EXPECT_EQ(Load(archive, "beside.txt"), testing::Bytes("plain"));
  // The archive's own file cannot be loaded as a plain file from its folder, whatever case its
  // name is given in.
  EXPECT_THROW(Load(archive, "GAME.DAT"), EVrFileNotFound);
  try {
    Load(archive, "absent.png");
    FAIL();
  } catch (const EVrFileNotFound& error) {
    // The message is the name followed by the not-found format text without its first two
    // characters.
    EXPECT_EQ(std::string(error.what()), "absent.png" + std::string(texts::kFileNotFoundFormat).substr(2));
  }
}

TEST(ArchiveLoader, CompressedMemberOfSizeZeroIsEmpty) {
  ArchivePlan plan;
  ArchiveMember member;
  // Stored 0 marks compressed data, and the member has no bytes at all. Loading gives an empty
  // result, not an inflate error.
  member.name = "zero";
  member.stored = 0;
  plan.members.push_back(member);
  TempFolder dir;
  fixture::WriteWholeFile(dir.Path("game.dat"), fixture::BuildArchive(plan));
  TVrFileCollection archive;
  archive.Open(dir.Path("game.dat"));
  EXPECT_TRUE(Load(archive, "zero").empty());
}

TEST(ArchiveLoader, NonMemoryTargetsReceiveTheInflatedData) {
  ArchivePlan plan;
  plan.members.push_back(MakeMember("page.vsb", Pattern(5000), 1));
  TempFolder dir;
  fixture::WriteWholeFile(dir.Path("game.dat"), fixture::BuildArchive(plan));
  TVrFileCollection archive;
  archive.Open(dir.Path("game.dat"));
  {
    // A file stream, not a memory stream, still receives the inflated bytes and is rewound to its
    // start. The scope closes the file before it is read back.
    TFileStream out(dir.Path("out.bin"), FileMode::kCreate);
    archive.LoadToStream(out, "page.vsb");
    EXPECT_EQ(out.Position(), 0);
  }
  EXPECT_EQ(testing::ReadWholeFile(dir.Path("out.bin")), Pattern(5000));
}

// --- bad input ---------------------------------------------------------------------------------

struct DamageCase {
  const char* label;
  fixture::ArchiveDamage damage;
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.label; }

class BrokenDirectories : public ::testing::TestWithParam<DamageCase> {};

TEST_P(BrokenDirectories, RaiseAnErrorNamingTheArchive) {
  ArchivePlan plan;
  plan.members.push_back(MakeMember("one.txt", Pattern(100), 1));
  plan.members.push_back(MakeMember("two.txt", Pattern(200), 1));
  plan.damage = GetParam().damage;
  TempFolder dir;
  fixture::WriteWholeFile(dir.Path("broken.dat"), fixture::BuildArchive(plan));
  TVrFileCollection archive;
  try {
    archive.Open(dir.Path("broken.dat"));
    FAIL() << "opened";
  } catch (const EVrArchiveError& error) {
    EXPECT_NE(std::string(error.what()).find("broken.dat"), std::string::npos) << error.what();
  }
  // A failed Open leaves no members behind, not even those read before the damage.
  EXPECT_EQ(archive.Count(), 0);
}

fixture::ArchiveDamage Truncated(std::size_t at) {
  fixture::ArchiveDamage damage;
  damage.truncate_at = at;
  return damage;
}
fixture::ArchiveDamage Counted(std::uint32_t count) {
  fixture::ArchiveDamage damage;
  damage.count = count;
  return damage;
}
fixture::ArchiveDamage NameLength(int member, std::uint32_t length) {
  fixture::ArchiveDamage damage;
  damage.name_length = std::pair<int, std::uint32_t>{member, length};
  return damage;
}
fixture::ArchiveDamage Offset(int member, std::uint64_t offset) {
  fixture::ArchiveDamage damage;
  damage.offset = std::pair<int, std::uint64_t>{member, offset};
  return damage;
}

INSTANTIATE_TEST_SUITE_P(
    Damage, BrokenDirectories,
    ::testing::Values(DamageCase{"empty_file", Truncated(0)}, DamageCase{"magic_only", Truncated(2)},
                      DamageCase{"in_count", Truncated(8)}, DamageCase{"in_names", Truncated(17)},
                      DamageCase{"in_offsets", Truncated(40)}, DamageCase{"in_tables", Truncated(60)},
                      DamageCase{"huge_count", Counted(0x7FFFFFFF)}, DamageCase{"count_plus_one", Counted(3)},
                      DamageCase{"huge_name", NameLength(1, 0xFFFFFFF0u)},
                      DamageCase{"offset_past_end", Offset(2, 1u << 20)},
                      DamageCase{"offset_overflow", Offset(0, ~0ull)}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(BrokenArchives, TrailerStartPastTheEndIsAnError) {
  ArchivePlan plan;
  plan.members.push_back(MakeMember("x", Pattern(10), 1));
  TempFolder dir;
  // The last argument gives the trailer an archive start 1 GiB into a file of about a hundred
  // bytes.
  fixture::WriteWholeFile(dir.Path("p.exe"), fixture::AppendToExecutable(Noise(100), fixture::BuildArchive(plan), 1u << 30));
  TVrFileCollection archive;
  EXPECT_THROW(archive.Open(dir.Path("p.exe")), EVrArchiveError);
}

TEST(BrokenArchives, SwappedOffsetsRefuseOnlyTheMemberThatEndsBeforeItStarts) {
  ArchivePlan plan;
  plan.members.push_back(MakeMember("a", Pattern(100, 1), -1));
  plan.members.push_back(MakeMember("b", Pattern(100, 2), -1));
  plan.members.push_back(MakeMember("c", Pattern(100, 3), -1));
  // After the swap, a ends where c began, b starts at c's offset and ends at its own, and c runs
  // from b's old start to the end.
  plan.damage.swap_offsets = std::pair<int, int>{1, 2};  // b runs backwards; a and c take in b's bytes
  TempFolder dir;
  fixture::WriteWholeFile(dir.Path("game.dat"), fixture::BuildArchive(plan));
  TVrFileCollection archive;
  archive.Open(dir.Path("game.dat"));
  EXPECT_TRUE(archive.GetItem(1).broken_range);
  EXPECT_THROW(Load(archive, "b"), EVrArchiveError);
  EXPECT_THROW(archive.OpenRange("b"), EVrArchiveError);
  // a runs from its start to c's old start: its own 100 bytes plus b's 100.
  EXPECT_EQ(Load(archive, "a").size(), 200u);
  Bytes b_then_c = Pattern(100, 2);
  const Bytes c = Pattern(100, 3);
  b_then_c.insert(b_then_c.end(), c.begin(), c.end());
  // c now runs from where b's bytes begin through the end of its own.
  EXPECT_EQ(Load(archive, "c"), b_then_c);
}

TEST(BrokenArchives, CorruptZlibNamesArchiveAndMemberAndHandsOutNothing) {
  ArchivePlan plan;
  plan.members.push_back(MakeMember("bad.vsb", Pattern(4000), 1));
  // The first member's deflate data is cut in half, and the second's stored bytes are replaced by
  // noise that does not inflate.
  plan.members[0].stored_bytes.resize(plan.members[0].stored_bytes.size() / 2);
  plan.members.push_back(MakeMember("garbage.vsb", Pattern(10), 1));
  plan.members[1].stored_bytes = Noise(64);
  TempFolder dir;
  fixture::WriteWholeFile(dir.Path("game.dat"), fixture::BuildArchive(plan));
  TVrFileCollection archive;
  archive.Open(dir.Path("game.dat"));
  for (const char* name : {"bad.vsb", "garbage.vsb"}) {
    TMemoryStream out;
    try {
      archive.LoadToStream(out, name);
      FAIL() << name;
    } catch (const EVrArchiveError& error) {
      EXPECT_NE(std::string(error.what()).find("game.dat"), std::string::npos);
      EXPECT_NE(std::string(error.what()).find(name), std::string::npos);
    }
    // A member that fails to inflate leaves the target empty, with no partial output.
    EXPECT_EQ(out.Size(), 0);
  }
}

TEST(BrokenArchives, AFileThatShrankAfterMountingGivesAReadError) {
  ArchivePlan plan;
  plan.members.push_back(MakeMember("a", Pattern(100), -1));
  plan.members.push_back(MakeMember("b", Pattern(5000), -1));
  TempFolder dir;
  fixture::WriteWholeFile(dir.Path("game.dat"), fixture::BuildArchive(plan));
  TVrFileCollection archive;
  archive.Open(dir.Path("game.dat"));
  // Cutting 1000 bytes after Open removes the tail of b's 5000 bytes. The directory read at Open
  // still holds the old offsets.
  std::filesystem::resize_file(dir.Path("game.dat"), std::filesystem::file_size(dir.Path("game.dat")) - 1000);
  EXPECT_THROW(Load(archive, "b"), EVrArchiveError);
  // a lies wholly before the cut and still loads.
  EXPECT_EQ(Load(archive, "a"), Pattern(100));
}

// --- members past the end of the file --------------------------------------------------------

// A v102 archive of three members stored as they are, "A" = "first", "B" = "second" and "C" =
// "third", spelled out from the format table (tests/app/save_archive.py writes the same bytes).
const Bytes kThreeMembers = {
    'v', 'f', 102, 0, 0, 0,                          // magic, version 102
    3, 0, 0, 0,                                      // N = 3
    1, 0, 0, 0, 'A' ^ 0xC4,                          // names masked with C4, 98, BC
    1, 0, 0, 0, 'B' ^ 0x98,                          //
    1, 0, 0, 0, 'C' ^ 0xBC,                          //
    0x93, 0x91, 0x2E, 0x5B, 0, 0, 0, 0,              // offset 87 ^ 5B2E91C4 (byte 25)
    0xC4, 0x6A, 0x17, 0x23, 0, 0, 0, 0,              // offset 92 ^ 23176A98
    0xDE, 0xA6, 0xA3, 0x0A, 0, 0, 0, 0,              // offset 98 ^ 0AA3A6BC
    0x17, 0xD3, 0x60, 0x90, 0xFF, 0xFF, 0xFF, 0xFF,  // end 103 ^ 9060D370, high word inverted
    1, 1, 1,                                         // stored as they are
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,              // DOS times
    0x57, 0xEE, 0x71, 0x92,                          // CRC-32 of "first"
    0x69, 0x11, 0x1F, 0xB6,                          // of "second"
    0x64, 0x20, 0x32, 0x24,                          // of "third"
    1, 1, 1,                                         // CRCs cover the data
    'f', 'i', 'r', 's', 't',                         // data from byte 87
    's', 'e', 'c', 'o', 'n', 'd',                    //
    't', 'h', 'i', 'r', 'd'};
// 6 header bytes, 4 for the count and three names of 5 bytes each. The 32 offset bytes that follow
// lead to the tables at 57, and after them the data at 87.
constexpr std::size_t kThreeMembersOffsetsAt = 25;

Bytes CutAt(std::size_t size) {
  // Keeps the first `size` bytes, as if the file had been cut there.
  return Bytes(kThreeMembers.begin(), kThreeMembers.begin() + static_cast<std::ptrdiff_t>(size));
}

// kThreeMembers with offset i changed from `from` to `to`: the scrambling is an XOR, so the stored
// bytes change by what the plain value changes.
Bytes WithOffset(std::size_t i, std::uint64_t from, std::uint64_t to) {
  Bytes bytes = kThreeMembers;
  for (std::size_t b = 0; b < 8; ++b) {
    // Each byte of the stored offset changes by the same XOR as the plain value, so the key never
    // needs to be known here.
    bytes[kThreeMembersOffsetsAt + i * 8 + b] ^= static_cast<std::uint8_t>((from ^ to) >> (8 * b));
  }
  return bytes;
}

struct CutCase {
  const char* label;
  Bytes bytes;
  const char* loads;  // per member: 'y' loads, '-' lies past the end; null: the directory does not read
};

void PrintTo(const CutCase& c, std::ostream* out) { *out << c.label; }

class MembersPastTheEnd : public ::testing::TestWithParam<CutCase> {};

// A file cut short, or offsets past its end: kept marked, only the members whose bytes are missing
// refuse to load; by default the archive is refused whole, as a game.dat must be.
TEST_P(MembersPastTheEnd, CostOnlyThemselvesWhenKept) {
  const CutCase& c = GetParam();
  TempFolder dir;
  fixture::WriteWholeFile(dir.Path("save.dat"), c.bytes);
  // Only a complete case opens without error in the default mode, which refuses the whole archive
  // when any member lies past the end.
  const bool intact = c.loads != nullptr && std::string_view(c.loads) == "yyy";

  TVrFileCollection strict;
  if (intact) {
    EXPECT_NO_THROW(strict.Open(dir.Path("save.dat")));
  } else {
    try {
      strict.Open(dir.Path("save.dat"));
      ADD_FAILURE() << "opened";
    } catch (const EVrArchiveError& error) {
      // When the directory itself cannot be read the message differs, so only the offset message
      // is checked.
      if (c.loads != nullptr) {
        EXPECT_NE(std::string(error.what()).find("member offset outside the archive"), std::string::npos);
      }
    }
  }

  TVrFileCollection archive;
  // In this mode past-end members are kept and marked, and the members whose bytes are all there
  // still load.
  archive.KeepMembersPastTheEnd(true);
  // With the directory unreadable even the keeping mode refuses, and no members remain.
  if (c.loads == nullptr) {
    EXPECT_THROW(archive.Open(dir.Path("save.dat")), EVrArchiveError);
    EXPECT_EQ(archive.Count(), 0);
    return;
  }
  archive.Open(dir.Path("save.dat"));
  ASSERT_EQ(archive.Count(), 4);
  const char* const names[] = {"A", "B", "C"};
  const char* const data[] = {"first", "second", "third"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    const bool loads = c.loads[i] == 'y';
    EXPECT_EQ(archive.GetItem(i).past_end, !loads);
    if (loads) {
      EXPECT_EQ(Load(archive, names[i]), testing::Bytes(data[i]));
      continue;
    }
    try {
      Load(archive, names[i]);
      ADD_FAILURE() << "loaded";
    } catch (const EVrArchiveError& error) {
      EXPECT_NE(std::string(error.what()).find(std::string(names[i]) + ": member"), std::string::npos) << error.what();
    }
    EXPECT_THROW(archive.OpenRange(names[i]), EVrArchiveError);
  }
  EXPECT_FALSE(archive.GetItem(3).past_end);  // the sentinel
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, MembersPastTheEnd,
    ::testing::Values(CutCase{"whole", kThreeMembers, "yyy"}, CutCase{"cut_in_the_offsets", CutAt(40), nullptr},
                      CutCase{"cut_in_the_member_tables", CutAt(70), nullptr},
                      CutCase{"cut_after_the_directory", CutAt(87), "---"},
                      CutCase{"cut_inside_the_first_entry", CutAt(90), "---"},
                      CutCase{"cut_inside_the_second_entry", CutAt(95), "y--"},
                      CutCase{"cut_before_the_last_entry", CutAt(98), "yy-"},
                      CutCase{"cut_inside_the_last_entry", CutAt(101), "yy-"},
                      CutCase{"inner_offset_past_the_end", WithOffset(1, 92, 0x10000), "--y"},
                      CutCase{"end_offset_past_the_end", WithOffset(3, 103, 0xFFFFFFFF), "yy-"},
                      CutCase{"first_offset_at_the_top_of_64_bits", WithOffset(0, 87, ~0ull), "-yy"}),
    [](const auto& info) { return std::string(info.param.label); });

// Behind an executable the offsets count from the archive's start: one that wraps to a small
// number when that start is added still lies past the end, and never reads the executable's bytes.
TEST(BrokenArchives, AnOffsetThatWrapsWithTheExecutableStartLiesPastTheEnd) {
  constexpr std::uint64_t kExecutableBytes = 100;
  // "A" from 0 - 100 to 0 - 95: plus the start, the executable's first five bytes.
  Bytes archive = WithOffset(0, 87, 0 - kExecutableBytes);
  const Bytes end = WithOffset(1, 92, 0 - kExecutableBytes + 5);
  // Takes only B's changed offset from the second copy. With B at 0 - 95, plus 100 gives 5, so A's
  // size is 5 - 0 = 5.
  std::copy_n(end.begin() + kThreeMembersOffsetsAt + 8, 8, archive.begin() + kThreeMembersOffsetsAt + 8);
  TempFolder dir;
  fixture::WriteWholeFile(dir.Path("p.exe"), fixture::AppendToExecutable(Noise(kExecutableBytes), archive));
  TVrFileCollection collection;
  collection.KeepMembersPastTheEnd(true);
  collection.Open(dir.Path("p.exe"));
  EXPECT_TRUE(collection.GetItem(0).past_end);
  // The size is the difference of the two offsets, so it is 5 even though A's bytes lie past the
  // end.
  EXPECT_EQ(collection.GetItem(0).size, 5u);
  EXPECT_THROW(Load(collection, "A"), EVrArchiveError);
  // C's offsets are untouched, so it loads.
  EXPECT_EQ(Load(collection, "C"), testing::Bytes("third"));
}

// A directory read further into its stream than the archive's data reaches addresses nothing of it.
TEST(BrokenArchives, ADirectoryBeyondItsDataKeepsEveryMemberPastTheEnd) {
  ArchivePlan plan;
  plan.members.push_back(MakeMember("x", Pattern(1), -1));
  const Bytes small = fixture::BuildArchive(plan);
  // The small archive must be shorter than the 100 bytes of padding, so that the directory's
  // offsets reach past its data.
  ASSERT_LT(small.size(), 100u);
  TempFolder dir;
  fixture::WriteWholeFile(dir.Path("small.dat"), small);
  TVrFileCollection archive;
  archive.KeepMembersPastTheEnd(true);
  archive.Open(dir.Path("small.dat"));
  TZkBigMemoryStream directory;
  const Bytes padding(100, 0);
  directory.WriteBuffer(padding.data(), padding.size());
  directory.WriteBuffer(kThreeMembers.data(), kThreeMembers.size());
  // The directory is read from position 100. Its offsets address data that the small file does not
  // have.
  directory.SetPosition(100);
  archive.LoadDirectory(directory);  // appended after "x" and its sentinel
  // Two from the opened file (x and its sentinel) plus three members and a sentinel from the
  // loaded directory.
  ASSERT_EQ(archive.Count(), 6);
  EXPECT_FALSE(archive.GetItem(0).past_end);
  // Items 2 to 4 are A, B and C from the loaded directory. Item 5 is its sentinel.
  for (int i = 2; i < 5; ++i) EXPECT_TRUE(archive.GetItem(i).past_end) << i;
}

// The writer never carries a member past the end over: left out, the rest is written whole.
TEST(ArchiveWriter, MembersPastTheEndAreRefusedUnlessLeftOut) {
  TempFolder dir;
  // Cut at 95: A is whole, while B and C lie partly or wholly past the end.
  fixture::WriteWholeFile(dir.Path("save.dat"), CutAt(95));
  TVrFileCollection archive;
  archive.KeepMembersPastTheEnd(true);
  archive.Open(dir.Path("save.dat"));
  // Copying stored bytes makes the writer read each member's bytes from the opened file, which
  // fails for a past-end member.
  for (int i = 0; i < archive.Count(); ++i) archive.GetItem(i).copy_stored_bytes = true;
  TZkBigMemoryStream refused;
  try {
    archive.SaveToStream(refused);
    ADD_FAILURE() << "written";
  } catch (const EVrArchiveError& error) {
    EXPECT_NE(std::string(error.what()).find("B: member lies past the end of the archive"), std::string::npos)
        << error.what();
  }
  // With B and C gone, only A and the sentinel are written.
  archive.Delete("B");
  archive.Delete("C");
  TZkBigMemoryStream out;
  ASSERT_TRUE(archive.SaveToStream(out));
  TVrFileCollection back;
  out.SetPosition(0);
  back.LoadDirectory(out);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.GetItem(0).Name(), "A");
  EXPECT_EQ(back.GetItem(0).size, 5u);
}

// --- writer ------------------------------------------------------------------------------------

TEST(ArchiveWriter, CompressRuleForOwnData) {
  struct Case {
    std::size_t size;
    std::uint8_t stored;
  } cases[] = {{0, 0}, {1000, 0}, {0x4FFFFF, 0}, {0x500000, 1}};
  for (const auto& c : cases) {
    TVrFileCollection archive;
    TVrFile& member = archive.AddMemoryFile("mem");
    const Bytes data = Pattern(c.size);
    member.own_data->WriteBuffer(data.data(), data.size());
    TZkBigMemoryStream out;
    ASSERT_TRUE(archive.SaveToStream(out));
    // The writer sets the stored flag on the member it writes, and reading the written directory
    // back shows the same flag.
    EXPECT_EQ(member.stored, c.stored) << c.size;
    TVrFileCollection back;
    out.SetPosition(0);
    back.LoadDirectory(out);
    EXPECT_EQ(back.GetItem(0).stored, c.stored);
  }
}

// A member made while the archive is written comes out byte for byte as own data of the same
// bytes, on both sides of the size above which members are stored as they are, however its maker
// cuts its writes; past that size the writer never holds it whole.
TEST(ArchiveWriter, MadeMembersAreWrittenAsOwnData) {
  struct Case {
    std::size_t size;
    std::size_t piece;
    std::uint8_t crc_over_data;
  } cases[] = {{0, 1, 0},         {1000, 7, 1},         {0x4FFFFF, 0x10000, 0}, {0x4FFFFF, 0x4FFFFF, 1},
               {0x500000, 1000, 0}, {0x500000, 0x500000, 1}, {0x900001, 0x123457, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " in pieces of " + std::to_string(c.piece));
    const Bytes data = Pattern(c.size);
    TZkBigMemoryStream own_out;
    {
      TVrFileCollection archive;
      archive.AddMemoryFile("before").own_data->WriteBuffer("abc", 3);
      TVrFile& member = archive.AddMemoryFile("made");
      member.crc_over_data = c.crc_over_data;
      member.own_data->WriteBuffer(data.data(), data.size());
      ASSERT_TRUE(archive.SaveToStream(own_out));
    }
    TZkBigMemoryStream made_out;
    std::int64_t most_held = 0;
    {
      TVrFileCollection archive;
      archive.AddMemoryFile("before").own_data->WriteBuffer("abc", 3);
      TVrFile& member = archive.AddMadeFile("made", [&](TStream& stream) {
        // Bytes already in the output when this member starts, so that bytes written for it can be
        // told apart.
        const std::int64_t start = made_out.Size();
        std::int64_t made = 0;
        for (std::size_t at = 0; at < data.size(); at += c.piece) {
          const std::size_t n = std::min(c.piece, data.size() - at);
          stream.WriteBuffer(data.data() + at, n);
          made += static_cast<std::int64_t>(n);
          // Made, but not in the archive yet.
          most_held = std::max(most_held, made - (made_out.Size() - start));
        }
      });
      member.crc_over_data = c.crc_over_data;
      ASSERT_TRUE(archive.SaveToStream(made_out));
    }
    EXPECT_EQ(made_out.Size(), own_out.Size());
    EXPECT_TRUE(std::equal(made_out.Memory(), made_out.Memory() + made_out.Size(), own_out.Memory()));
    // Only members stored as they are can stream straight through. Smaller ones are compressed,
    // and the writer may hold them whole.
    if (c.size > kArchiveStoreAboveBytes) {
      EXPECT_LE(most_held, static_cast<std::int64_t>(kArchiveStoreAboveBytes));
    }
  }
}

TEST(ArchiveWriter, CompressRuleForPlainFiles) {
  TempFolder dir;
  struct Case {
    const char* name;
    Bytes data;
    std::uint8_t stored;
  } cases[] = {
      {"voice.wav", Pattern(1000), 1},      {"Voice.Ogg", Pattern(1000), 1},
      {"clip.mp", Pattern(1000), 1},        {"clip.m", Pattern(1000), 1},
      {"big.txt", Pattern(0x500000), 1},    {"small.txt", Pattern(0x4FFFFF), 0},
      {"noise.txt", Noise(20000), 1},       {"noext", Pattern(1000), 0},
      {"dir.v\\plain", Pattern(1000), 0},   {"page.vsb", Pattern(1000), 0},
      {"game.dat", Pattern(1000), 1},       {"picture.pel", Pattern(1000), 0},
  };
  std::filesystem::create_directories(dir.Path("dir.v"));
  TVrFileCollection archive;
  archive.Open(dir.Dir() + "source.dat", true);  // no such file: the folder is the source
  for (const auto& c : cases) {
    std::string host = c.name;
    // Archive names use backslashes and host paths use slashes, so the file is written under the
    // host form.
    for (char& ch : host) {
      if (ch == '\\') ch = '/';
    }
    fixture::WriteWholeFile(dir.Path(host), c.data);
    archive.Add(c.name);
  }
  TZkBigMemoryStream out;
  ASSERT_TRUE(archive.SaveToStream(out));
  fixture::WriteWholeFile(dir.Path("written.dat"), Bytes(out.Memory(), out.Memory() + out.Size()));
  TVrFileCollection back;
  back.Open(dir.Path("written.dat"));
  for (const auto& c : cases) {
    const TVrFile* member = back.FindFile(c.name);
    ASSERT_TRUE(member) << c.name;
    EXPECT_EQ(member->stored, c.stored) << c.name;
    EXPECT_EQ(Load(back, c.name), c.data) << c.name;
    // Plain files get a time from the host file, so none stays 0.
    EXPECT_NE(member->file_time, 0u);
  }
}

TEST(ArchiveWriter, RawLayeredImagesAreCompressedWhateverTheirSize) {
  // With the probe reporting raw data, .pel files count as compressible above the size limit, but
  // only when a stream is given to probe.
  SetPelkStreamIsRawProbe([](TStream&) { return true; });
  EXPECT_TRUE(ArchiveFileIsCompressible("x.PEL", 0x600000, nullptr) == false);
  TMemoryStream stream;
  EXPECT_TRUE(ArchiveFileIsCompressible("x.pel", 0x600000, &stream));
  // Without the .pel rule, size and extension decide: .wav is stored as it is, a 10-byte file
  // without an extension is compressed.
  EXPECT_FALSE(ArchiveFileIsCompressible("x.wav", 10, &stream));
  EXPECT_TRUE(ArchiveFileIsCompressible("x", 10, &stream));
  // Clearing the probe makes .pel files follow the size rule again.
  SetPelkStreamIsRawProbe({});
  EXPECT_FALSE(ArchiveFileIsCompressible("x.pel", 0x600000, &stream));
}

TEST(ArchiveWriter, RoundTripKeepsEveryFieldAndSkipsTheSentinelWhereverItStands) {
  ArchivePlan plan;
  // Built with compression level 9 and a time. The movie is stored as it is and is 16 bytes over
  // the threshold.
  plan.members.push_back(MakeMember("kept.txt", Pattern(3000), 9, 0x3C2A1234));
  plan.members.push_back(MakeMember("movie.mpg", Noise(0x500010), -1, 0x3C2A5678));
  TempFolder dir;
  fixture::WriteWholeFile(dir.Path("save.dat"), fixture::BuildArchive(plan));
  TVrFileCollection archive;
  archive.Open(dir.Path("save.dat"));
  TVrFile& added = archive.AddMemoryFile("added\\after.bin");
  added.own_data->WriteBuffer("after", 5);
  added.file_time = 0x12345678;
  added.crc_over_data = 1;
  TZkBigMemoryStream out;
  ASSERT_TRUE(archive.SaveToStream(out));
  out.SaveToFile(dir.Path("written.dat"));

  TVrFileCollection back;
  back.Open(dir.Path("written.dat"));
  ASSERT_EQ(back.Count(), 4);
  EXPECT_EQ(back.GetItem(2).Name(), "added\\after.bin");
  EXPECT_EQ(back.GetItem(3).Name(), "\\EOF\\");
  // A member re-written from the opened archive: time kept, CRC over the written bytes.
  EXPECT_EQ(back.GetItem(0).file_time, 0x3C2A1234u);
  EXPECT_EQ(back.GetItem(0).stored, 0);
  // A member re-compressed from the opened archive is written with the flag 0, even though its CRC
  // now covers the written bytes.
  EXPECT_EQ(back.GetItem(0).crc_over_data, 0);
  EXPECT_EQ(back.GetItem(1).stored, 1);
  EXPECT_EQ(back.GetItem(2).file_time, 0x12345678u);
  // With crc_over_data set, the CRC covers the member's data "after".
  EXPECT_EQ(back.GetItem(2).crc, fixture::Crc32(testing::Bytes("after")));
  EXPECT_EQ(Load(back, "kept.txt"), Pattern(3000));
  EXPECT_EQ(Load(back, "movie.mpg"), Noise(0x500010));
  EXPECT_EQ(Load(back, "added\\after.bin"), testing::Bytes("after"));

  int status = 0;
  const std::string listing = Python("read " + dir.Path("written.dat"), &status);
  EXPECT_EQ(status, 0) << listing;
  std::istringstream lines(listing);
  std::string name_hex;
  std::uint64_t size = 0;
  int stored = 0, flag = 0;
  std::uint32_t time = 0, crc = 0, data_crc = 0;
  int index = 0;
  // The script prints one line per member with the name in hex, size, stored flag, time, CRC, flag
  // and data CRC. Only the first four are compared with what was read back.
  while (lines >> name_hex >> size >> stored >> time >> crc >> flag >> data_crc) {
    const TVrFile& member = back.GetItem(index++);
    EXPECT_EQ(name_hex, Hex(member.Name()));
    EXPECT_EQ(size, member.size);
    EXPECT_EQ(stored, member.stored);
    EXPECT_EQ(time, member.file_time);
  }
  // The script lists three members, leaving out the sentinel at index 3.
  EXPECT_EQ(index, 3);
}

// Members read from the directory, renamed, given data of their own or added in memory all go
// when the archive opens another file and when it is destroyed (the leak checker watches this).
TEST(ArchiveMembers, EveryKindIsFreedOnReopenAndDestruction) {
  ArchivePlan plan;
  // 600 members make the directory large, so the member table grows well beyond a handful of
  // entries.
  for (int i = 0; i < 600; ++i) plan.members.push_back(MakeMember("m" + std::to_string(i) + ".txt", Pattern(40, i), 9));
  TempFolder dir;
  fixture::WriteWholeFile(dir.Path("a.dat"), fixture::BuildArchive(plan));
  plan.members.resize(2);
  fixture::WriteWholeFile(dir.Path("b.dat"), fixture::BuildArchive(plan));
  for (const bool reopen : {true, false}) {
    TVrFileCollection archive;
    archive.Open(dir.Path("a.dat"));
    ASSERT_EQ(archive.Count(), 601);
    // A long name, data of its own, a member added in memory and a deleted member: every kind of
    // member storage is present.
    archive.GetItem(3).SetName("a name long enough to live on the heap.txt");
    archive.GetItem(5).own_data = std::make_unique<TMemoryStream>();
    archive.GetItem(5).own_data->WriteBuffer("own", 3);
    archive.AddMemoryFile("added.bin").own_data->WriteBuffer("added", 5);
    archive.Delete(7);
    // Without reopening, the archive's destruction at the end of this iteration has to free the
    // same mix.
    if (!reopen) continue;
    archive.Open(dir.Path("b.dat"));
    // b.dat's two members plus its sentinel. Nothing from a.dat or added in memory survives the
    // reopen.
    ASSERT_EQ(archive.Count(), 3);
    EXPECT_EQ(archive.FindFile("m3.txt"), nullptr);
    EXPECT_EQ(archive.FindFile("added.bin"), nullptr);
    EXPECT_EQ(Load(archive, "m1.txt"), Pattern(40, 1));
  }
}

TEST(ArchiveWriter, ProgressEventCanCancel) {
  TVrFileCollection archive;
  archive.AddMemoryFile("a").own_data->WriteBuffer("1", 1);
  archive.AddMemoryFile("b").own_data->WriteBuffer("2", 1);
  std::vector<std::pair<int, std::int64_t>> calls;
  archive.SetProgressEvent([&](TVrFileCollection&, TVrFile&, bool& cancel, int count, int index, std::int64_t bytes) {
    EXPECT_EQ(count, 2);
    calls.emplace_back(index, bytes);
    // Cancels on the third call. SaveToStream then returns false, and no further progress calls
    // follow.
    cancel = calls.size() == 3;
  });
  TZkBigMemoryStream out;
  EXPECT_FALSE(archive.SaveToStream(out));
  ASSERT_EQ(calls.size(), 3u);
  // The first call reports member 0 before any of its bytes are written.
  EXPECT_EQ(calls[0], (std::pair<int, std::int64_t>{0, 0}));
  EXPECT_GT(calls[1].second, 0);
}

TEST(ArchiveWriter, PythonArchivesLoad) {
  TempFolder dir;
  int status = 0;
  // The script writes an archive and a manifest of hex name, stored flag, CRC and size for each of
  // its five members.
  Python("write " + dir.Path("py.dat") + " " + dir.Path("manifest.txt"), &status);
  ASSERT_EQ(status, 0);
  TVrFileCollection archive;
  archive.Open(dir.Path("py.dat"));
  const Bytes manifest_bytes = testing::ReadWholeFile(dir.Path("manifest.txt"));
  std::istringstream manifest(std::string(manifest_bytes.begin(), manifest_bytes.end()));
  std::string name_hex;
  int stored = 0;
  std::uint32_t crc = 0;
  std::size_t size = 0;
  int index = 0;
  while (manifest >> name_hex >> stored >> crc >> size) {
    const TVrFile& member = archive.GetItem(index++);
    EXPECT_EQ(Hex(member.Name()), name_hex);
    EXPECT_EQ(member.stored, stored);
    EXPECT_EQ(member.crc, crc);
    const Bytes data = Load(archive, member.Name());
    EXPECT_EQ(data.size(), size);
    // The CRC of the loaded bytes matches the manifest, so the data and the stored CRC agree.
    EXPECT_EQ(fixture::Crc32(data), crc);
  }
  EXPECT_EQ(index, 5);
}

TEST(ArchiveCrc, MatchesPythonZlib) {
  // Sizes of zero, one byte, and around 1 MiB check the CRC on both sides of a power-of-two size.
  const std::size_t sizes[] = {0, 1, (1u << 20) - 1, 1u << 20, (1u << 20) + 1};
  std::string args = "crc";
  for (auto size : sizes) args += " " + std::to_string(size);
  const std::string expected = Python(args);
  std::istringstream lines(expected);
  for (auto size : sizes) {
    Bytes data(size);
    // Bytes i x 7 + 3. The script is given only the sizes, so it must build the same data itself.
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    TMemoryStream stream(data);
    // The script gets no position, so its value does not depend on the middle position set here.
    stream.SetPosition(size / 2);
    char text[16];
    std::snprintf(text, sizeof text, "%08x", ArchiveCRC(stream));
    std::string line;
    lines >> line;
    EXPECT_EQ(text, line) << size;
  }
}

TEST(ArchiveCrc, DosTimeMatchesPythonLocalTime) {
  TempFolder dir;
  testing::WriteWholeFile(dir.Path("f.txt"), "x");
  // Keeps the caller's time zone so it can be put back, or removed if there was none, before the
  // checks below can stop the test.
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  // Nine hours east of UTC, as the player's users mostly are; Python inherits the setting.
  setenv("TZ", "JST-9", 1);
  const std::string expected = Python("dostime " + dir.Path("f.txt"));
  const std::uint32_t ours = DosFileTime(dir.Path("f.txt"));
  if (old) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  EXPECT_EQ(std::to_string(ours) + "\n", expected);
}

// --- resources ---------------------------------------------------------------------------------

TEST(ArchiveResources, SectionOfAnotherModule) {
  TempFolder dir;
  ArchivePlan plan;
  plan.members.push_back(MakeMember("vorn.vpb", Pattern(1234), 1));
  const std::string self = platform::SelfExecutablePath();
  // A copy of the test binary with an added section that holds the archive. The section name
  // encodes the type and name used to open it.
  ASSERT_TRUE(fixture::AddResourceSection(self, dir.Path("module"), ".res.BINTYPE.DUMMY", fixture::BuildArchive(plan)));
  TVrFileCollection archive;
  archive.OpenResource(dir.Path("module"), "DUMMY", "BINTYPE");
  ASSERT_EQ(archive.Count(), 2);
  // Opened from a section, the collection reports resource data.
  EXPECT_EQ(archive.DataKind(), TArchiveDataKind::kResource);
  EXPECT_EQ(Load(archive, "vorn.vpb"), Pattern(1234));
  auto range = archive.OpenRange("vorn.vpb");
  ASSERT_TRUE(range);
  // The range returns the stored bytes, not the inflated ones.
  Bytes stored(static_cast<std::size_t>(range->Size()));
  range->ReadBuffer(stored.data(), stored.size());
  EXPECT_EQ(stored, plan.members[0].stored_bytes);

  try {
    archive.OpenResource(dir.Path("module"), "OTHER", "BINTYPE");
    FAIL();
  } catch (const EVrResourceNotFound& error) {
    // An unknown resource name raises the not-found error with the fixed text.
    EXPECT_EQ(std::string(error.what()), texts::kResourceNotFound);
  }
  testing::WriteWholeFile(dir.Path("not-a-module"), "plain text");
  // A file that is no module gives an empty archive, not an error.
  archive.OpenResource(dir.Path("not-a-module"), "DUMMY", "BINTYPE");
  EXPECT_EQ(archive.Count(), 0);
}

// The running program's own archive (a section or a trailer) is found by identity: the test
// binary is copied, given an archive, and run again on the child test below.
TEST(ArchiveResources, OwnExecutableByIdentity) {
  TempFolder dir;
  ArchivePlan plan;
  plan.members.push_back(MakeMember("own.txt", testing::Bytes("own module"), 1));
  const Bytes archive_bytes = fixture::BuildArchive(plan);
  const std::string self = platform::SelfExecutablePath();
  ASSERT_TRUE(fixture::AddResourceSection(self, dir.Path("with-section"), ".res.BINTYPE.DUMMY", archive_bytes));
  // The second copy carries the archive as a trailer after the whole binary's bytes.
  fixture::WriteWholeFile(dir.Path("with-trailer"),
                          fixture::AppendToExecutable(testing::ReadWholeFile(self), archive_bytes));
  // Owner read, write and execute, so the trailer copy can be run as a program.
  std::filesystem::permissions(dir.Path("with-trailer"), std::filesystem::perms::owner_all);
  for (const char* mode : {"section", "trailer"}) {
    const std::string binary = dir.Path(std::string("with-") + mode);
    int status = -1;
    // The child runs its one case whatever share of the suite this process was given.
    const std::string output = RunCommand("env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX VORN_OWN_ARCHIVE=" +
                                              std::string(mode) + " '" + binary +
                                              "' --gtest_filter=ArchiveResourcesChild.* 2>&1",
                                          &status);
    // Both checks must hold: a zero exit status, and output reporting that exactly one test
    // passed, which rules out a child that was skipped or filtered out.
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
  }
}

TEST(ArchiveResourcesChild, OpensItsOwnArchive) {
  const char* mode = std::getenv("VORN_OWN_ARCHIVE");
  // Skipped when run on its own, since only the parent sets the mode and builds the binary with an
  // archive.
  if (!mode) GTEST_SKIP() << "run by OwnExecutableByIdentity";
  const std::string self = platform::SelfExecutablePath();
  TVrFileCollection archive;
  if (std::string(mode) == "section") {
    // Opens the section named in the parent through the running binary's own path.
    archive.OpenResource(self, "DUMMY", "BINTYPE");
  } else {
    archive.Open(self);  // no ".exe", yet the trailer layout applies
  }
  // The one member plus the sentinel.
  ASSERT_EQ(archive.Count(), 2);
  EXPECT_EQ(Load(archive, "own.txt"), testing::Bytes("own module"));
}

}  // namespace
}  // namespace vorn
