/*
 * Tests a stream that spreads its bytes over numbered volume files, plus a growable memory stream
 * and a read-ahead wrapper. The file-stream tests write through the stream and then inspect each
 * volume on disk with std::filesystem. They also reopen the volumes and read back across
 * boundaries. The memory-stream tests copy from a file stream and save or load whole files. The
 * buffered tests check how far the wrapped stream is read ahead and where its position is left
 * once the wrapper is gone. Each test works in its own TempFolder.
 */
#include "foundation/big_stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "foundation/errors.h"
#include "foundation/file_stream.h"
#include "foundation/host_names.h"
#include "foundation/vr_test_support.h"

namespace vorn {
namespace {

using testing::Bytes;
using testing::ReadWholeFile;
using testing::TempFolder;
using testing::WriteWholeFile;

// Volume sizes here are small multiples of this, such as 4 KiB, so tests cross volume boundaries
// without large files.
constexpr std::int64_t kKiB = 1024;

TEST(BigFileStream, VolumeNamesTakeTheExtensionFromTheLastComponent) {
  // Index 0 keeps the name as is. Other indexes replace only the last component's extension with
  // the index padded to three digits, and 1234 keeps all four. So the dot in "dir.v" is ignored
  // after either separator, "a.b.c" loses only ".c", and "noext" just gains one.
  struct Case {
    const char* name;
    int index;
    const char* expected;
  } cases[] = {
      {"save.dat", 0, "save.dat"},
      {"save.dat", 1, "save.001"},
      {"save.dat", 12, "save.012"},
      {"save.dat", 1234, "save.1234"},
      {"dir.v\\save", 1, "dir.v\\save.001"},
      {"dir.v/save", 2, "dir.v/save.002"},
      {"a.b.c", 3, "a.b.003"},
      {"noext", 1, "noext.001"},
  };
  for (const auto& c : cases) {
    // Streaming name and index identifies which case failed.
    EXPECT_EQ(TZkBigFileStream::VolumeName(c.name, c.index), c.expected) << c.name << " " << c.index;
  }
}

TEST(BigFileStream, WritesSpreadOverVolumesAndReadBack) {
  TempFolder dir;
  const std::string name = dir.Path("data.bin");
  // 2*4096+100 = 8292 bytes fill two 4 KiB volumes and put 100 in a third. Byte values are offsets
  // mod 256, so a read from the wrong place shows.
  std::vector<std::uint8_t> bytes(2 * 4 * kKiB + 100);
  std::iota(bytes.begin(), bytes.end(), 0);
  {
    // The block ends the stream before the on-disk sizes are checked.
    TZkBigFileStream stream(name, fmCreate, 4 * kKiB);
    EXPECT_EQ(stream.Write(bytes.data(), bytes.size()), bytes.size());
    EXPECT_EQ(stream.Size(), static_cast<std::int64_t>(bytes.size()));
    // The three volumes are data.bin, data.001 and data.002.
    EXPECT_EQ(stream.VolumeCount(), 3);
  }
  EXPECT_EQ(std::filesystem::file_size(dir.Path("data.bin")), 4u * kKiB);
  EXPECT_EQ(std::filesystem::file_size(dir.Path("data.001")), 4u * kKiB);
  EXPECT_EQ(std::filesystem::file_size(dir.Path("data.002")), 100u);

  TZkBigFileStream stream(name, fmOpenRead | fmShareDenyWrite, 4 * kKiB);
  EXPECT_EQ(stream.Size(), static_cast<std::int64_t>(bytes.size()));
  // From 4086, a 30-byte read takes 10 bytes from data.bin and 20 from data.001.
  stream.SetPosition(4 * kKiB - 10);
  std::vector<std::uint8_t> middle(30);
  EXPECT_EQ(stream.Read(middle.data(), middle.size()), 30u);
  EXPECT_TRUE(std::equal(middle.begin(), middle.end(), bytes.begin() + 4 * kKiB - 10));
  stream.SetPosition(0);
  // The buffer is 50 bytes too large, and Read returns only the 8292 bytes that exist.
  std::vector<std::uint8_t> all(bytes.size() + 50);
  EXPECT_EQ(stream.Read(all.data(), all.size()), bytes.size());
  all.resize(bytes.size());
  EXPECT_EQ(all, bytes);
}

// save.dat is written as one plain file: past the size of a volume its bytes were read as a missing
// next volume's (nothing), and a saved game or the status past 1 GiB was lost.
TEST(BigFileStream, AFileLongerThanAVolumeReadsWhole) {
  TempFolder dir;
  const std::string name = dir.Path("save.dat");
  // 3*4096+100 = 12388 bytes are written as one plain file with no .001 beside it.
  std::vector<std::uint8_t> bytes(3 * 4 * kKiB + 100);
  std::iota(bytes.begin(), bytes.end(), 7);
  WriteWholeFile(name, bytes);
  TZkBigFileStream stream(name, fmOpenRead | fmShareDenyWrite, 4 * kKiB);
  EXPECT_EQ(stream.Size(), static_cast<std::int64_t>(bytes.size()));
  // The positions are the start, just before, at and well past a volume size, and each read must
  // return everything from there to the file's end.
  for (const std::int64_t at : {std::int64_t{0}, 4 * kKiB - 10, 4 * kKiB, 9 * kKiB + 3}) {
    stream.SetPosition(at);
    std::vector<std::uint8_t> read(bytes.size());
    const std::size_t got = stream.Read(read.data(), read.size());
    // ASSERT stops the test before the comparison runs on a short read.
    ASSERT_EQ(got, bytes.size() - static_cast<std::size_t>(at)) << at;
    read.resize(got);
    EXPECT_TRUE(std::equal(read.begin(), read.end(), bytes.begin() + at)) << at;
  }
}

TEST(BigFileStream, CreationDeletesVolumesUpToTheFirstMissingOne) {
  TempFolder dir;
  // data.003 is missing, so deletion stops there: .001 and .002 go, .004 survives, and data.bin is
  // truncated to 0 bytes.
  for (const char* leaf : {"data.bin", "data.001", "data.002", "data.004"}) WriteWholeFile(dir.Path(leaf), "old");
  { TZkBigFileStream stream(dir.Path("data.bin"), fmCreate); }
  EXPECT_EQ(std::filesystem::file_size(dir.Path("data.bin")), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("data.001")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("data.002")));
  EXPECT_TRUE(std::filesystem::exists(dir.Path("data.004")));
}

TEST(BigFileStream, WriteOnlyModeAlsoDeletesVolumes) {
  TempFolder dir;
  // Without this deletion, a later read would append the stale "4567" of data.001.
  WriteWholeFile(dir.Path("data.bin"), "0123");
  WriteWholeFile(dir.Path("data.001"), "4567");
  { TZkBigFileStream stream(dir.Path("data.bin"), fmOpenWrite); }
  EXPECT_FALSE(std::filesystem::exists(dir.Path("data.001")));
}

TEST(BigFileStream, OpeningReadsEveryVolumeAndSumsTheSize) {
  TempFolder dir;
  WriteWholeFile(dir.Path("s.dat"), "abcd");
  WriteWholeFile(dir.Path("s.001"), "efgh");
  WriteWholeFile(dir.Path("s.002"), "ij");
  // A volume size of 4 matches the 4, 4 and 2-byte files, which are read in index order and total
  // 10.
  TZkBigFileStream stream(dir.Path("s.dat"), fmOpenRead, 4);
  EXPECT_EQ(stream.Size(), 10);
  std::string text(10, '\0');
  EXPECT_EQ(stream.Read(text.data(), 10), 10u);
  EXPECT_EQ(text, "abcdefghij");
}

TEST(BigFileStream, PositionIsClampedToTheSize) {
  TempFolder dir;
  WriteWholeFile(dir.Path("f.bin"), "12345");
  TZkBigFileStream stream(dir.Path("f.bin"), fmOpenRead);
  // Past the end clamps to 5, -100 from the current position clamps to 0, and -2 from the end
  // gives 5-2 = 3.
  stream.SetPosition(100);
  EXPECT_EQ(stream.GetPosition(), 5);
  EXPECT_EQ(stream.Seek(-100, SeekOrigin::kCurrent), 0);
  EXPECT_EQ(stream.Seek(-2, SeekOrigin::kEnd), 3);
}

TEST(BigFileStream, MissingFileRaisesNamingIt) {
  TempFolder dir;
  try {
    TZkBigFileStream stream(dir.Path("absent.dat"), fmOpenRead);
    // Reached only if the constructor did not throw.
    FAIL() << "no error";
  } catch (const EFOpenError& error) {
    EXPECT_NE(std::string(error.what()).find("absent.dat"), std::string::npos);
  }
}

// The host ends a name at a NUL byte; such a name is no name of the file before it, nor of its
// volumes: it is refused as a missing file (as a file it cannot create), and nothing is written.
TEST(BigFileStream, NamesHoldingANulByteNameNoFile) {
  TempFolder dir;
  WriteWholeFile(dir.Path("pic.pel"), "abcd");
  const std::string file = dir.Path("pic.pel");
  // Cut at its NUL, each name would name pic.pel itself or the folder.
  const std::string names[] = {
      file + std::string("\0.x", 3),   // every volume name, "pic.pel\0.001", ..., ends as the file's
      file + std::string("\0", 1),
      file + std::string("\0/pic.pel", 9),
      dir.Path("") + std::string("\0pic.pel", 8),
  };
  for (const std::string& name : names) {
    // PrintToString shows the embedded NUL, so the trace tells the names apart.
    SCOPED_TRACE(::testing::PrintToString(name));
    EXPECT_FALSE(FindHostPath(name).has_value());
    EXPECT_FALSE(SystemFileExists(name));
    try {
      TZkBigFileStream stream(name, fmOpenRead);
      ADD_FAILURE() << "opened, " << stream.VolumeCount() << " volumes";
    } catch (const EFOpenError& error) {
      // Named, its NUL byte shown as "\0" rather than ending the message.
      EXPECT_EQ(std::string(error.what()), "Cannot open file \"" + ShownSystemName(name) + "\"");
      EXPECT_NE(std::string(error.what()).find("\\0"), std::string::npos);
    }
    // Creating must fail too, for both stream types.
    EXPECT_THROW(TZkBigFileStream(name, fmCreate), EFCreateError);
    EXPECT_THROW(TFileStream(name, FileMode::kOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(name, FileMode::kCreate), EFCreateError);
    // The file is unchanged and the folder still holds only pic.pel, so no variant created or
    // truncated anything.
    EXPECT_EQ(ReadWholeFile(file), Bytes("abcd"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path("")), std::filesystem::directory_iterator()), 1);
  }
}

// Volumes end at the first name that is missing or that names a file already open.
TEST(BigFileStream, AVolumeNamingAnOpenFileEndsTheSet) {
  TempFolder dir;
  WriteWholeFile(dir.Path("s.dat"), "abcd");
  WriteWholeFile(dir.Path("s.001"), "efgh");
  // s.002 links back to s.dat, already open as volume 0. The set stops at 8 bytes in two volumes
  // and never reaches s.003.
  std::filesystem::create_symlink(dir.Path("s.dat"), dir.Path("s.002"));
  WriteWholeFile(dir.Path("s.003"), "ijkl");
  WriteWholeFile(dir.Path("t.dat"), "abcd");
  // t.001 is the same file as t.dat, so t has one 4-byte volume.
  std::filesystem::create_hard_link(dir.Path("t.dat"), dir.Path("t.001"));
  const struct {
    const char* name;
    std::int64_t size;
    int volumes;
  } cases[] = {{"s.dat", 8, 2}, {"t.dat", 4, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TZkBigFileStream stream(dir.Path(c.name), fmOpenRead, 4);
    EXPECT_EQ(stream.Size(), c.size);
    EXPECT_EQ(stream.VolumeCount(), c.volumes);
  }
}

// The real 1 GiB boundary, on a sparse volume 0.
TEST(BigFileStream, TwoBytesAcrossTheGibibyteBoundarySplitIntoTwoVolumes) {
  TempFolder dir;
  {
    TZkBigFileStream stream(dir.Path("data.bin"), fmCreate);
    // The size is set before writing, so the two bytes land on the last byte of volume 0 and the
    // first of data.001.
    stream.SetSize(TZkBigFileStream::kDefaultVolumeSize);
    stream.SetPosition(TZkBigFileStream::kDefaultVolumeSize - 1);
    const std::uint8_t two[2] = {0xAB, 0xCD};
    EXPECT_EQ(stream.Write(two, 2), 2u);
    EXPECT_EQ(stream.Size(), TZkBigFileStream::kDefaultVolumeSize + 1);
  }
  EXPECT_EQ(std::filesystem::file_size(dir.Path("data.bin")), static_cast<std::uintmax_t>(TZkBigFileStream::kDefaultVolumeSize));
  EXPECT_EQ(ReadWholeFile(dir.Path("data.001")), (std::vector<std::uint8_t>{0xCD}));
  TZkBigFileStream stream(dir.Path("data.bin"), fmOpenRead);
  stream.SetPosition(TZkBigFileStream::kDefaultVolumeSize - 1);
  std::uint8_t back[4] = {};
  // Only 2 bytes remain from that position, so a 4-byte request returns 2.
  EXPECT_EQ(stream.Read(back, 4), 2u);
  EXPECT_EQ(back[0], 0xAB);
  EXPECT_EQ(back[1], 0xCD);
}

TEST(BigMemoryStream, CopiesFromAnyStream) {
  TempFolder dir;
  WriteWholeFile(dir.Path("src.bin"), "hello world");
  TZkBigFileStream file(dir.Path("src.bin"), fmOpenRead);
  TZkBigMemoryStream memory;
  // With a count of 0, all 11 bytes were copied from the file stream.
  EXPECT_EQ(memory.CopyFrom(file, 0), 11);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(memory.Memory()), 11), "hello world");

  TZkBigMemoryStream other;
  EXPECT_EQ(other.CopyFrom(memory, 5), 0);  // memory's position is at its end
  // A count of 0 copies all 11 bytes even though memory's position was at its end.
  EXPECT_EQ(other.CopyFrom(memory, 0), 11);
}

TEST(BigMemoryStream, SaveToFileReplacesTheTargetWhole) {
  TempFolder dir;
  WriteWholeFile(dir.Path("save.dat"), "old contents");
  TZkBigMemoryStream memory;
  memory.WriteBuffer("new", 3);
  memory.SaveToFile(dir.Path("save.dat"));
  EXPECT_EQ(ReadWholeFile(dir.Path("save.dat")), Bytes("new"));
  // Only save.dat remains in the folder, so no other file is left beside it, and "old contents" is
  // fully gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);

  TZkBigMemoryStream loaded;
  loaded.LoadFromFile(dir.Path("save.dat"));
  EXPECT_EQ(loaded.Size(), 3);
}

TEST(BigMemoryStream, SaveIntoAMissingFolderRaises) {
  TempFolder dir;
  TZkBigMemoryStream memory;
  memory.WriteBuffer("x", 1);
  // Failure surfaces as the base Exception type.
  EXPECT_THROW(memory.SaveToFile(dir.Path("no-such-folder/save.dat")), Exception);
}

TEST(BuffBigStream, ReadsAheadAndGivesBackTheUnreadBytes) {
  TZkBigMemoryStream big;
  std::vector<std::uint8_t> bytes(250000);
  std::iota(bytes.begin(), bytes.end(), 0);
  // 250000 bytes exceed one read-ahead block, so the wrapper cannot take the whole stream at once.
  big.WriteBuffer(bytes.data(), bytes.size());
  big.SetPosition(10);
  {
    TZkBuffBigStream buffered(big);
    std::uint8_t first[20];
    buffered.ReadBuffer(first, 20);
    EXPECT_EQ(first[0], 10);
    // The wrapper pulled 102400 bytes ahead from the wrapped stream, but reports 30 as its
    // position: the 10 it started at plus the 20 consumed.
    EXPECT_EQ(big.Position(), 10 + 102400);
    EXPECT_EQ(buffered.Position(), 30);
  }
  // Once the wrapper is destroyed, the wrapped stream is set back to 30, giving back the bytes
  // read ahead but not consumed.
  EXPECT_EQ(big.Position(), 30);
}

TEST(BuffBigStream, ReadPastTheEndEndsWithAnError) {
  TZkBigMemoryStream big;
  big.WriteBuffer("abc", 3);
  big.SetPosition(0);
  TZkBuffBigStream buffered(big);
  std::uint8_t out[8];
  // Only 3 of the 8 requested bytes exist, and ReadBuffer raises EReadError instead of returning a
  // short count.
  EXPECT_THROW(buffered.ReadBuffer(out, 8), EReadError);
}

}  // namespace
}  // namespace vorn
