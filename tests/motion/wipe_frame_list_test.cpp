/*
 * Tests how a wipe track is created, read and written. Most cases build a record as
 * kCommonRecordBytes of zeros followed by the track's own part from fixture::WipeTrackPart, load
 * it with a film folder and a version, then check the getters. The reader only adds the film's
 * folder in front of a stored mask name that has no drive and no leading backslash. The writer
 * removes that folder only when the name begins with it, so writing and then reading with the same
 * folder gives back the same name.
 */
#include "motion/wipe_frame_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fixture/motion_fixture.h"
#include "foundation/stream.h"
#include "motion/box_frame_list.h"
#include "motion/film_manager.h"
#include "support/motion/hex_bytes.h"

namespace vorn {
namespace {

using testing::Hex;

// A fresh track has wipe type 1, a single frame, length 1 and no mask, and KeyIndexAt(5) still
// gives frame 0.
TEST(WipeTrack, CreationDefaults) {
  TFilmManager film;
  TWipeFrameList track(film);
  EXPECT_EQ(track.GetTypeId(), kWipeTrack);
  EXPECT_EQ(track.GetWipeType(), 1);
  EXPECT_EQ(track.FrameCount(), 1);
  // A box frame: as large as the track.
  EXPECT_NE(dynamic_cast<TBoxFrame*>(track.GetFrame(0)), nullptr);
  EXPECT_EQ(track.GetLength(), 1);
  EXPECT_EQ(track.GetMaskName(), "");
  EXPECT_EQ(track.KeyIndexAt(5), 0);
  EXPECT_FALSE(track.DrawAt(0));
}

// Indices 0 and 30 keep their values, while 31 and -1 are ignored and read back as 0.
TEST(WipeTrack, ScratchBytesAreKeptByIndexOnly) {
  TFilmManager film;
  TWipeFrameList track(film);
  track.SetScratchByte(0, 7);
  track.SetScratchByte(30, 9);
  track.SetScratchByte(31, 5);
  track.SetScratchByte(-1, 5);
  EXPECT_EQ(track.GetScratchByte(0), 7);
  EXPECT_EQ(track.GetScratchByte(30), 9);
  EXPECT_EQ(track.GetScratchByte(31), 0);
  EXPECT_EQ(track.GetScratchByte(-1), 0);
  // Not stored.
  TMemoryStream saved;
  track.SaveToStream(saved, "");
  // The size counts only the saved fields after the common part: 1 type byte, a 4-byte mask length
  // with no name bytes, two 4-byte parameters and 1 direction byte, 14 bytes in all, with no room
  // for scratch bytes.
  EXPECT_EQ(saved.Size(), TCustomFrameList::kCommonRecordBytes + 1 + 4 + 4 + 4 + 1);
}

// One reading case: the name as stored in the record, the folder passed to LoadFromStream, and the
// mask name expected afterwards.
struct MaskCase {
  const char* stored;
  const char* folder;
  const char* mask;
};

TEST(WipeTrack, ReadingPutsTheFilmsFolderBeforeRelativeMasks) {
  const MaskCase cases[] = {
      {"C:\\m.pel", "F:\\films\\", "C:\\m.pel"},
      {"\\m.pel", "F:\\films\\", "\\m.pel"},
      {"m.pel", "F:\\films\\", "F:\\films\\m.pel"},
      {"..\\m.pel", "F:\\films\\", "F:\\films\\..\\m.pel"},  // no "..\" handling
      {"m.pel", "", "m.pel"},
      {"", "F:\\films\\", ""},
  };
  for (const MaskCase& c : cases) {
    fixture::MotionFixtureTrack record;
    record.type = kWipeTrack;
    // A version-108 own part with wipe type 4, parameters 11 and 12 and direction 1.
    record.ownPart = fixture::WipeTrackPart({4, c.stored, 11, 12, 1}, 108);
    const std::vector<std::uint8_t> bytes(record.ownPart);
    TFilmManager film;
    TWipeFrameList track(film);
    // The common part is left as zeros because only the own part is under test.
    std::vector<std::uint8_t> all(TCustomFrameList::kCommonRecordBytes, 0);
    all.insert(all.end(), bytes.begin(), bytes.end());
    TMemoryStream stream(all);
    track.LoadFromStream(stream, c.folder, 108);
    EXPECT_EQ(track.GetMaskName(), c.mask) << c.stored;
    EXPECT_EQ(track.GetWipeType(), 4);
    EXPECT_EQ(track.GetWipeParam0(), 11);
    EXPECT_EQ(track.GetWipeParam1(), 12);
    EXPECT_EQ(track.GetDirection(), 1);
    // The reader must use up exactly the bytes of the record.
    EXPECT_EQ(stream.Position(), stream.Size());
  }
}

TEST(WipeTrack, VersionHundredHoldsOnlyTheType) {
  fixture::MotionFixture file;
  file.version = "100";
  fixture::MotionFixtureTrack record;
  record.type = kWipeTrack;
  record.length = 5;
  // For version 100 the fixture writes only the type byte, which the next assertion checks.
  record.ownPart = fixture::WipeTrackPart({9, "m.pel", 1, 2, 1}, 100);
  ASSERT_EQ(record.ownPart.size(), 1U);
  // Two records back to back: the second is read correctly only if reading the first stopped after
  // its single byte.
  file.tracks = {record, record};
  TMemoryStream stream(fixture::WriteMotionFixture(file));
  TFilmManager film;
  film.LoadFromStream(stream, "f.vmn");
  ASSERT_EQ(film.TrackCount(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(film.GetTrack(i)->GetWipeType(), 9);
    // Fields that a version-100 record lacks keep their values from creation.
    EXPECT_EQ(film.GetTrack(i)->GetMaskName(), "");
    EXPECT_EQ(film.GetTrack(i)->GetWipeParam0(), 0);
  }
}

// When a record ends early, every field after the point where reading stopped keeps its value from
// creation, while the type byte read before it still counts.
TEST(WipeTrack, RecordsCutShortKeepTheValuesAfterCreation) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> part;
    const char* mask;
    std::int32_t param0;
  };
  std::vector<std::uint8_t> beyond{2};
  // The stated length of 50 is longer than the 3 bytes left, so the name is dropped and nothing
  // after it is read, leaving param0 at 0.
  fixture::AppendInt32(beyond, 50);  // a mask of 50 bytes, 3 there
  beyond.insert(beyond.end(), {'a', 'b', 'c'});
  std::vector<std::uint8_t> negative{2};
  // A length of -4 is read as an empty name, and reading goes on to param0 = 77; param1 has no
  // bytes, so it stays 0.
  fixture::AppendInt32(negative, -4);  // no name
  fixture::AppendInt32(negative, 77);
  const Case cases[] = {
      {"mask longer than the bytes left", beyond, "", 0},
      {"negative mask length", negative, "", 77},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> all(TCustomFrameList::kCommonRecordBytes, 0);
    all.insert(all.end(), c.part.begin(), c.part.end());
    TMemoryStream stream(all);
    TFilmManager film;
    TWipeFrameList track(film);
    track.LoadFromStream(stream, "F:\\", 108);
    EXPECT_EQ(track.GetWipeType(), 2) << c.what;
    EXPECT_EQ(track.GetMaskName(), c.mask) << c.what;
    EXPECT_EQ(track.GetWipeParam0(), c.param0) << c.what;
    EXPECT_EQ(track.GetWipeParam1(), 0) << c.what;
  }
}

struct WriterCase {
  const char* what;
  const char* folder;
  const char* mask;
  std::vector<std::uint8_t> expected;
};

// Under folder "C:\f\", the name "C:\f\sub\m.pel" is stored as the 9 bytes "sub\m.pel", and
// reading it back with the same folder restores the full name.
TEST(WipeTrack, WriterStripsTheFolderOnlyFromTheFront) {
  const WriterCase cases[] = {
      {"mask under the film's folder", "C:\\f\\", "C:\\f\\sub\\m.pel", Hex(R"(
          ff ff ff ff  05 00 00 00  00 00 00 00  03 00 00 00   # parent, length, reserved, start
          00 00 00 00  00 00 00 00  00 00 00                   # period, priority, flips, other page
          06                                                   # transition type
          09 00 00 00  73 75 62 5c 6d 2e 70 65 6c              # "sub\m.pel"
          0a 00 00 00  f6 ff ff ff                             # parameters 10, -10
          01                                                   # direction
       )")},
      {"no mask", "C:\\f\\", "", Hex(R"(
          ff ff ff ff  05 00 00 00  00 00 00 00  03 00 00 00
          00 00 00 00  00 00 00 00  00 00 00
          06
          00 00 00 00                                          # no name, no bytes
          0a 00 00 00  f6 ff ff ff
          01
       )")},
      // The folder occurs further on only: the name is stored whole, not cut by the folder's length.
      {"folder inside the name", "\\f\\", "C:\\f\\m.pel", Hex(R"(
          ff ff ff ff  05 00 00 00  00 00 00 00  03 00 00 00
          00 00 00 00  00 00 00 00  00 00 00
          06
          0a 00 00 00  43 3a 5c 66 5c 6d 2e 70 65 6c           # "C:\f\m.pel"
          0a 00 00 00  f6 ff ff ff
          01
       )")},
  };
  for (const WriterCase& c : cases) {
    TFilmManager film;
    TWipeFrameList track(film);
    // Length 5 and start 3 are written in the common part, next to the parent value shown as ff ff
    // ff ff.
    track.SetLength(5);
    track.SetStart(3);
    track.SetWipeType(6);
    track.SetMaskName(c.mask);
    track.SetWipeParam0(10);
    track.SetWipeParam1(-10);
    track.SetDirection(1);
    TMemoryStream saved;
    track.SaveToStream(saved, c.folder);
    EXPECT_EQ(saved.Bytes(), c.expected) << c.what;

    // Reading the record back gives the same track.
    saved.SetPosition(0);
    TWipeFrameList read(film);
    // The writer produces the newest layout, so the round trip reads with kNewestFilmVersion.
    read.LoadFromStream(saved, c.folder, kNewestFilmVersion);
    EXPECT_EQ(read.GetMaskName(), c.mask) << c.what;
    EXPECT_EQ(read.GetWipeType(), 6);
    EXPECT_EQ(read.GetWipeParam0(), 10);
    EXPECT_EQ(read.GetWipeParam1(), -10);
    EXPECT_EQ(read.GetDirection(), 1);
    EXPECT_EQ(read.GetLength(), 5);
    EXPECT_EQ(read.GetOwnStart(), 3);
  }
}

}  // namespace
}  // namespace vorn
