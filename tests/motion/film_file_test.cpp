/*
 * Tests how TFilmManager reads and writes its binary film format. Hand-written hex headers for
 * each version are joined to one box track record, loaded through a memory stream and checked
 * field by field. Films built by WriteMotionFixture cover bad versions, bad type bytes,
 * truncation, oversized track counts and parent resolution. The writer's output is compared
 * against the same hand-written bytes. Tests that count log lines turn off stderr logging and
 * collect lines through a scoped listener, and several tests reuse one manager to show that each
 * load replaces the previous state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script_files.h"
#include "fixture/motion_fixture.h"
#include "foundation/log_line.h"
#include "foundation/stream.h"
#include "foundation/vr_errors.h"
#include "motion/film_errors.h"
#include "motion/film_manager.h"
#include "support/motion/hex_bytes.h"
#include "support/motion/test_tracks.h"

namespace vorn {
namespace {

using testing::Hex;
using Bytes = std::vector<std::uint8_t>;

// One box track: parent -1, length 20, reserved 7, start 10, period 4, priority 3, flips 1 0 1,
// from (1, 2) to (3, 4), mode 2.
const char kBoxTrackRecord[] = R"(
  02                # type: box
  FF FF FF FF       # parent -1
  14 00 00 00       # length 20
  07 00 00 00       # reserved 7
  0A 00 00 00       # start 10
  04 00 00 00       # loop period 4
  03 00 00 00       # priority 3
  01                # flip h
  00                # flip v
  01                # other page
  01 00 00 00 02 00 00 00   # from (1, 2)
  03 00 00 00 04 00 00 00   # to (3, 4)
  02                # x mode
)";

// Oldest layout: a 10-byte tag, three ASCII version digits, then little-endian width, height,
// colour and track count, with no relative byte, origin or loop start.
const char kV100[] = R"(
  56 6F 72 6E 43 69 6E 65 6D 61   # "VornCinema"
  31 30 30                        # "100"
  80 02 00 00       # width 640
  E0 01 00 00       # height 480
  FF 00 00 00       # colour 0xFF
  01 00 00 00       # 1 track
)";
// Same fields as version 100; only the version digits differ, so both must decode alike.
const char kV101[] = R"(
  56 6F 72 6E 43 69 6E 65 6D 61   # "VornCinema"
  31 30 31                        # "101": still no relative byte
  80 02 00 00       # width 640
  E0 01 00 00       # height 480
  FF 00 00 00       # colour 0xFF
  01 00 00 00       # 1 track
)";
// From 102 a one-byte relative flag sits between the colour and the track count.
const char kV102[] = R"(
  56 6F 72 6E 43 69 6E 65 6D 61   # "VornCinema"
  31 30 32                        # "102"
  80 02 00 00       # width 640
  E0 01 00 00       # height 480
  FF 00 00 00       # colour 0xFF
  01                # relative
  01 00 00 00       # 1 track
)";
// From 104 the origin x and y follow the relative flag.
const char kV104[] = R"(
  56 6F 72 6E 43 69 6E 65 6D 61   # "VornCinema"
  31 30 34                        # "104"
  80 02 00 00       # width 640
  E0 01 00 00       # height 480
  FF 00 00 00       # colour 0xFF
  01                # relative
  05 00 00 00       # origin x 5
  06 00 00 00       # origin y 6
  01 00 00 00       # 1 track
)";
// From 106 a loop start follows the origin; the table below expects this 15 to read back as 30,
// like the doubled track times.
const char kV106[] = R"(
  56 6F 72 6E 43 69 6E 65 6D 61   # "VornCinema"
  31 30 36                        # "106": loop start and track times count 1/30 s
  80 02 00 00       # width 640
  E0 01 00 00       # height 480
  FF 00 00 00       # colour 0xFF
  01                # relative
  05 00 00 00       # origin x 5
  06 00 00 00       # origin y 6
  0F 00 00 00       # loop start 15
  01 00 00 00       # 1 track
)";
// Same layout as 106, but from 107 no value is doubled, so loop start 15 and the track times read
// back as stored.
const char kV107[] = R"(
  56 6F 72 6E 43 69 6E 65 6D 61   # "VornCinema"
  31 30 37                        # "107"
  80 02 00 00       # width 640
  E0 01 00 00       # height 480
  FF 00 00 00       # colour 0xFF
  01                # relative
  05 00 00 00       # origin x 5
  06 00 00 00       # origin y 6
  0F 00 00 00       # loop start 15
  01 00 00 00       # 1 track
)";
// The other tag: the header layout matches 107 and only the kind read back changes, 1 instead of
// 0.
const char kV108Motion[] = R"(
  56 6F 72 6E 4D 6F 74 69 6F 6E   # "VornMotion"
  31 30 38                        # "108"
  80 02 00 00       # width 640
  E0 01 00 00       # height 480
  FF 00 00 00       # colour 0xFF
  01                # relative
  05 00 00 00       # origin x 5
  06 00 00 00       # origin y 6
  0F 00 00 00       # loop start 15
  01 00 00 00       # 1 track
)";

// Joins the hex texts before decoding, so the header and the track record parse as one byte
// sequence.
Bytes Film(const char* head, const char* tracks = kBoxTrackRecord) { return Hex(std::string(head) + tracks); }

// The default name has the folder "C:\game\", which EveryVersionReadsTheFieldsItHas expects from
// GetFolder.
void Load(TFilmManager& film, const Bytes& bytes, const std::string& name = "C:\\game\\walk.vmn") {
  TMemoryStream stream(bytes);
  film.LoadFromStream(stream, name);
}

// Expected header values per version; the doubled flag selects the x2 scale for the track's times.
struct HeadCase {
  const char* name;
  const char* bytes;
  std::uint8_t kind;
  bool relative;
  TPoint origin;
  std::int32_t loop_start;
  bool doubled;  // track start, length and period
};

// Each header is loaded with the same box record, so any difference in the results comes from the
// version rules alone.
TEST(FilmFile, EveryVersionReadsTheFieldsItHas) {
  testing::TScopedTestTracks tracks;
  const HeadCase cases[] = {
      {"v100", kV100, 0, false, {0, 0}, 0, true},       {"v101", kV101, 0, false, {0, 0}, 0, true},
      {"v102", kV102, 0, true, {0, 0}, 0, true},        {"v104", kV104, 0, true, {5, 6}, 0, true},
      {"v106", kV106, 0, true, {5, 6}, 30, true},       {"v107", kV107, 0, true, {5, 6}, 15, false},
      {"v108 VornMotion", kV108Motion, 1, true, {5, 6}, 15, false},
  };
  for (const HeadCase& c : cases) {
    SCOPED_TRACE(c.name);
    TFilmManager film;
    Load(film, Film(c.bytes));
    EXPECT_EQ(film.GetKind(), c.kind);
    EXPECT_EQ(film.GetWidth(), 640);
    EXPECT_EQ(film.GetHeight(), 480);
    EXPECT_EQ(film.GetColor(), 0xFF);
    EXPECT_EQ(film.GetRelative(), c.relative);
    EXPECT_EQ(film.GetOrigin(), c.origin);
    EXPECT_EQ(film.GetLoopStart(), c.loop_start);
    EXPECT_EQ(film.GetFolder(), "C:\\game\\");
    ASSERT_EQ(film.TrackCount(), 1);
    const TCustomFrameList& track = *film.GetTrack(0);
    // For example, v100 doubles start 10 to 20, length 20 to 40 and period 4 to 8.
    const std::int32_t scale = c.doubled ? 2 : 1;
    EXPECT_EQ(track.GetOwnStart(), 10 * scale);
    EXPECT_EQ(track.GetLength(), 20 * scale);
    EXPECT_EQ(track.GetLoopPeriod(), 4 * scale);
    EXPECT_EQ(track.GetReserved(), 7);  // never doubled
    EXPECT_EQ(track.GetPriority(), 3);  // never doubled
    EXPECT_TRUE(track.GetFlipH());
    EXPECT_FALSE(track.GetFlipV());
    EXPECT_TRUE(track.GetOtherPage());
    // The stored parent -1 gives no parent.
    EXPECT_EQ(track.GetParent(), nullptr);
    EXPECT_EQ(track.GetFromPosition(), (TPoint{1, 2}));
    EXPECT_EQ(track.GetToPosition(), (TPoint{3, 4}));
    // Film length is the track's start plus length: 10 + 20 = 30, or 20 + 40 = 60 when doubled.
    EXPECT_EQ(film.GetLength(), 30 * scale);
  }
}

// Overwrites the first 10 bytes of a VornMotion film with "VornCinema", so the two inputs differ
// only in the tag.
TEST(FilmFile, BothTagsLoadAlike) {
  testing::TScopedTestTracks tracks;
  Bytes cinema = Film(kV108Motion);
  const std::string tag = "VornCinema";
  std::copy(tag.begin(), tag.end(), cinema.begin());
  TFilmManager a;
  TFilmManager b;
  Load(a, cinema);
  Load(b, Film(kV108Motion));
  EXPECT_EQ(a.GetKind(), 0);
  EXPECT_EQ(b.GetKind(), 1);
  TMemoryStream saved_a;
  TMemoryStream saved_b;
  a.SaveToStream(saved_a);
  b.SaveToStream(saved_b);
  // Skipping the 10 tag bytes, the saved files must match byte for byte, so the tag affects only
  // the kind.
  EXPECT_EQ(Bytes(saved_a.Bytes().begin() + 10, saved_a.Bytes().end()),
            Bytes(saved_b.Bytes().begin() + 10, saved_b.Bytes().end()));
}

TEST(FilmFile, AForeignHeadLeavesTheFilmEmptyAndLogs) {
  testing::TScopedTestTracks tracks;
  std::vector<std::string> lines;
  ScopedLogListener listener([&](std::string_view line) { lines.emplace_back(line); });
  SetLogToStderr(false);
  // A wrong tag, a tag cut after nine bytes and an empty stream.
  const Bytes heads[] = {Hex("56 6F 72 6E 46 69 6C 6D 30 30 31 30 38"),  // "VornFilm00108"
                         Hex("56 6F 72 6E 43 69 6E 65 6D"),              // 9 bytes of the tag
                         Bytes{}};
  for (const Bytes& head : heads) {
    TFilmManager film;
    // A valid film is loaded first, so the zero counts below show that a foreign head clears
    // earlier state instead of leaving it.
    Load(film, Film(kV108Motion));
    ASSERT_NO_THROW(Load(film, head));
    EXPECT_EQ(film.TrackCount(), 0);
    EXPECT_EQ(film.GetLength(), 0);
  }
  SetLogToStderr(true);
  // One log line per refused head.
  EXPECT_EQ(lines.size(), 3u);
}

TEST(FilmFile, BadVersionDigitsRaiseNamingTheFileAndClear) {
  testing::TScopedTestTracks tracks;
  // A non-digit, a leading space, a sign, a single digit and no digits: each must raise.
  const char* versions[] = {"10x", " 99", "+99", "1", ""};
  for (const char* version : versions) {
    fixture::MotionFixture file;
    file.version = version;
    TFilmManager film;
    // A valid film is loaded first, to show that the failing load clears it.
    Load(film, Film(kV107));
    ASSERT_EQ(film.TrackCount(), 1);
    try {
      // The error text must contain this file name.
      Load(film, fixture::WriteMotionFixture(file), "odd.vmn");
      // Reached only when the load did not throw.
      ADD_FAILURE() << version;
    } catch (const EFilmError& error) {
      EXPECT_NE(std::string(error.what()).find("odd.vmn"), std::string::npos);
    }
    EXPECT_EQ(film.TrackCount(), 0);
    // The relative flag set by the v107 film is reset as well.
    EXPECT_EQ(film.GetRelative(), false);
  }
}

TEST(FilmFile, AFileCutInsideTheLastFieldLoadsAndTheFieldKeepsItsValue) {
  testing::TScopedTestTracks tracks;
  std::vector<std::string> lines;
  ScopedLogListener listener([&](std::string_view line) { lines.emplace_back(line); });
  SetLogToStderr(false);
  Bytes bytes = Film(kV107);
  // Popping two bytes leaves only three of the four bytes of to y (04 00 00).
  bytes.pop_back();  // the mode byte is gone
  bytes.pop_back();  // and the to y is cut after three bytes
  TFilmManager film;
  ASSERT_NO_THROW(Load(film, bytes));
  SetLogToStderr(true);
  ASSERT_EQ(film.TrackCount(), 1);
  // The partly present to y is not assigned: it stays 0 instead of taking the 4 from the three
  // bytes that were read, and x mode stays 0.
  EXPECT_EQ(film.GetTrack(0)->GetToPosition(), (TPoint{3, 0}));
  EXPECT_EQ(film.GetTrack(0)->GetXMode(), 0);
  // Start 10 plus length 20; v107 does not double.
  EXPECT_EQ(film.GetLength(), 30);
  // The cut is reported in one log line.
  EXPECT_EQ(lines.size(), 1u);
}

TEST(FilmFile, OnlyTheLowSevenBitsOfTheTypeCount) {
  testing::TScopedTestTracks tracks;
  Bytes bytes = Film(kV107);
  // The box record after its type byte is 6x4 + 3 + 8 + 8 + 1 = 44 bytes, so the type byte is 45
  // bytes from the end.
  bytes[bytes.size() - 45] = 0x82;  // the type byte of the only track
  TFilmManager film;
  Load(film, bytes);
  ASSERT_EQ(film.TrackCount(), 1);
  // 0x82 & 0x7F = 2, the box type, so the high bit is ignored.
  EXPECT_EQ(film.GetTrack(0)->GetTypeId(), kBoxTrack);
}

TEST(FilmFile, ATypeWithoutAClassRaisesNamingFileAndType) {
  testing::TScopedTestTracks tracks;
  // 8 and 127 name no class, and 0x88 masks to 8, so the message must contain "8" and not 136.
  for (const std::uint8_t type : {std::uint8_t{8}, std::uint8_t{127}, std::uint8_t{0x88}}) {
    Bytes bytes = Film(kV107);
    bytes[bytes.size() - 45] = type;
    TFilmManager film;
    try {
      Load(film, bytes, "bad.vmn");
      // Reached only when the load did not throw.
      ADD_FAILURE() << int{type};
    } catch (const EFilmError& error) {
      const std::string text = error.what();
      EXPECT_NE(text.find("bad.vmn"), std::string::npos);
      // The message names the masked type number.
      EXPECT_NE(text.find(std::to_string(type & 0x7F)), std::string::npos);
    }
    EXPECT_EQ(film.TrackCount(), 0);
  }
}

TEST(FilmFile, ATrackCountTheBytesCannotHoldIsRefused) {
  testing::TScopedTestTracks tracks;
  fixture::MotionFixture file;
  // The stored count claims far more records than the bytes hold, so the load must refuse it
  // instead of reading on.
  file.trackCountStored = 0x7FFFFFFF;
  TFilmManager film;
  EXPECT_THROW(Load(film, fixture::WriteMotionFixture(file), "huge.vmn"), EFilmError);
  EXPECT_EQ(film.TrackCount(), 0);
  // A count its records fill exactly is never refused.
  fixture::MotionFixture fits;
  fits.tracks.assign(3, testing::BoxFixtureTrack());
  // The same manager loads again after the refusal, with a count that matches its records.
  EXPECT_NO_THROW(Load(film, fixture::WriteMotionFixture(fits)));
  EXPECT_EQ(film.TrackCount(), 3);
}

TEST(FilmFile, ParentsOutsideTheListOnThemselvesOrClosingACycleAreNone) {
  testing::TScopedTestTracks tracks;
  fixture::MotionFixture file;
  file.tracks.assign(7, testing::BoxFixtureTrack());
  // Of the cycle, only track 2's link is dropped, because it is the latest in the list; tracks 0
  // and 1 keep their parents.
  file.tracks[0].parent = 2;   // 0 -> 2 -> 1 -> 0: 2 closes it, being latest in the list
  file.tracks[1].parent = 0;
  file.tracks[2].parent = 1;
  file.tracks[3].parent = 3;   // itself
  file.tracks[4].parent = 7;   // past the end
  file.tracks[5].parent = -5;  // negative
  file.tracks[6].parent = 2;   // fine
  // With every track 10 long, track 1 follows 0, which follows 2, so track 1 starts at 20 and ends
  // at 30.
  for (auto& track : file.tracks) track.length = 10;
  TFilmManager film;
  Load(film, fixture::WriteMotionFixture(file));
  ASSERT_EQ(film.TrackCount(), 7);
  EXPECT_EQ(film.GetTrack(0)->GetParent(), film.GetTrack(2));
  EXPECT_EQ(film.GetTrack(1)->GetParent(), film.GetTrack(0));
  EXPECT_EQ(film.GetTrack(2)->GetParent(), nullptr);
  EXPECT_EQ(film.GetTrack(3)->GetParent(), nullptr);
  EXPECT_EQ(film.GetTrack(4)->GetParent(), nullptr);
  EXPECT_EQ(film.GetTrack(5)->GetParent(), nullptr);
  EXPECT_EQ(film.GetTrack(6)->GetParent(), film.GetTrack(2));
  EXPECT_EQ(film.GetTrack(1)->GetStart(), 20);
  // 30 is the end of track 1, the latest end of all the tracks.
  EXPECT_EQ(film.GetLength(), 30);
}

TEST(FilmFile, TheWriterWritesTheCommonRecordAsTheHandWrittenBytes) {
  testing::TScopedTestTracks tracks;
  TFilmManager film;
  Load(film, Film(kV108Motion));
  TMemoryStream saved;
  film.SaveToStream(saved);
  // Loading and saving a v108 film gives back the exact input bytes.
  EXPECT_EQ(saved.Bytes(), Film(kV108Motion));
  // A parent is written as its index; old films are written without doubling.
  fixture::MotionFixture file;
  // Version 105 doubles on reading, so start 9 becomes 18 and length 4 becomes 8, and the track
  // writes these doubled values without halving.
  file.version = "105";
  file.tracks.assign(2, testing::BoxFixtureTrack());
  file.tracks[1].parent = 0;
  file.tracks[1].start = 9;
  file.tracks[1].length = 4;
  TFilmManager old;
  Load(old, fixture::WriteMotionFixture(file));
  TMemoryStream written;
  // Only the track's own record is saved, so the expected bytes start at the parent index and have
  // no type byte.
  old.GetTrack(1)->SaveToStream(written, old.GetFolder());
  const Bytes expected = Hex(R"(
    00 00 00 00   # parent 0
    08 00 00 00   # length 8 (4 doubled on reading)
    00 00 00 00   # reserved
    12 00 00 00   # own start 18
    00 00 00 00   # period
    00 00 00 00   # priority
    00 00 00      # flips, other page
    00 00 00 00 00 00 00 00   # from: the parent's to position
    00 00 00 00 00 00 00 00   # to
    00            # mode
  )");
  EXPECT_EQ(written.Bytes(), expected);
}

// One manager is reused across three loads to show that the length is not kept from an earlier
// load.
TEST(FilmFile, EachLoadComputesTheLengthAfresh) {
  testing::TScopedTestTracks tracks;
  fixture::MotionFixture longer;
  longer.tracks.assign(1, testing::BoxFixtureTrack());
  longer.tracks[0].length = 100;
  fixture::MotionFixture shorter = longer;
  shorter.tracks[0].length = 40;
  TFilmManager film;
  Load(film, fixture::WriteMotionFixture(longer));
  EXPECT_EQ(film.GetLength(), 100);
  Load(film, fixture::WriteMotionFixture(shorter));
  EXPECT_EQ(film.GetLength(), 40);
  // A film with no tracks has length 0.
  Load(film, fixture::WriteMotionFixture(fixture::MotionFixture{}));
  EXPECT_EQ(film.GetLength(), 0);
}

// Needs no test tracks, because every load here is an empty fixture.
TEST(FilmFile, TheFolderEndsAtTheLastDelimiterThatIsNoTrailByte) {
  TFilmManager film;
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\a\\b.vmn", "C:\\a\\"},
      {"b.vmn", ""},
      {"\x83\x5C.vmn", ""},                 // ソ.vmn
      {"x\\\x83\x5C\\y.vmn", "x\\\x83\x5C\\"},  // x\ソ\y.vmn
  };
  // One manager is reused, so each case must replace the previous folder.
  for (const auto& [name, folder] : cases) {
    Load(film, fixture::WriteMotionFixture(fixture::MotionFixture{}), name);
    EXPECT_EQ(film.GetFolder(), folder) << name;
  }
}

TEST(FilmFile, LoadFromFileReadsThroughTheScriptFiles) {
  testing::TScopedTestTracks tracks;
  TMemoryScriptFiles files;
  // Swaps in an in-memory file set and restores the previous one at the end of the test.
  TScriptFiles* previous = SetScriptFiles(&files);
  files.files["walk.vmn"] = Film(kV107);
  TFilmManager film;
  film.LoadFromFile("walk.vmn");
  EXPECT_EQ(film.TrackCount(), 1);
  // A missing file raises the file system's error and leaves the film as it was.
  EXPECT_THROW(film.LoadFromFile("gone.vmn"), Exception);
  EXPECT_EQ(film.TrackCount(), 1);
  SetScriptFiles(previous);
}

TEST(FilmFile, CreationDefaults) {
  TFilmManager film;
  EXPECT_EQ(film.GetCurrentTime(), 0);
  // The colour is -1 and the volume 1000 before any load.
  EXPECT_EQ(film.GetColor(), -1);
  EXPECT_EQ(film.GetVolume(), 1000);
  EXPECT_TRUE(film.GetSoundEnabled());
  // Indexes outside the track list give nullptr, for both an empty list and a negative index.
  EXPECT_EQ(film.GetTrack(0), nullptr);
  EXPECT_EQ(film.GetTrack(-1), nullptr);
}

TEST(FilmFile, ExtremeTimesWrapAndNeverOverflow) {
  testing::TScopedTestTracks tracks;
  fixture::MotionFixture file;
  // Version 106 doubles its times, which brings the extreme values to the edge of 32-bit range.
  file.version = "106";
  file.loopStart = INT32_MAX;
  file.tracks.assign(3, testing::BoxFixtureTrack());
  file.tracks[0].start = INT32_MAX;
  file.tracks[0].length = INT32_MAX;
  file.tracks[0].loopPeriod = INT32_MIN;
  file.tracks[1].parent = 0;
  file.tracks[1].length = INT32_MAX;
  file.tracks[2].start = INT32_MIN;
  file.tracks[2].length = INT32_MIN;
  TFilmManager film;
  Load(film, fixture::WriteMotionFixture(file));
  // INT32_MAX x 2 = 0xFFFFFFFE, which is -2 as a signed 32-bit value; INT32_MIN x 2 wraps to 0,
  // the period below.
  EXPECT_EQ(film.GetLoopStart(), -2);  // doubled with two's-complement wrap
  EXPECT_EQ(film.GetTrack(0)->GetOwnStart(), -2);
  EXPECT_EQ(film.GetTrack(0)->GetLoopPeriod(), 0);
  // Even at the extreme times, the key lookup must return a valid, non-negative index.
  for (std::int32_t t : {INT32_MIN, -1, 0, 1, INT32_MAX}) {
    film.SetTime(t);
    EXPECT_GE(film.GetTrack(0)->KeyIndexAt(t), 0);
  }
}

TEST(FilmFile, VersionsOutsideTheKnownRangeLoadByTheSameRulesAndLog) {
  testing::TScopedTestTracks tracks;
  std::vector<std::string> lines;
  ScopedLogListener listener([&](std::string_view line) { lines.emplace_back(line); });
  SetLogToStderr(false);
  // 099 is below the known range and 109 and 999 are above it; each load logs one line.
  for (const char* version : {"099", "109", "999"}) {
    fixture::MotionFixture file;
    file.version = version;
    file.relative = 1;
    file.loopStart = 6;
    file.tracks = {testing::BoxFixtureTrack(10)};
    TFilmManager film;
    Load(film, fixture::WriteMotionFixture(file));
    // A string comparison is enough, because every version here has exactly three digits.
    const bool newer = std::string(version) > "108";
    EXPECT_EQ(film.GetRelative(), newer) << version;
    EXPECT_EQ(film.GetLoopStart(), newer ? 6 : 0) << version;
    // Newer versions keep the relative flag and the loop start and do not double; 099 reads as an
    // old film, so length 10 becomes 20.
    EXPECT_EQ(film.GetLength(), newer ? 10 : 20) << version;
  }
  SetLogToStderr(true);
  EXPECT_EQ(lines.size(), 3u);
}

TEST(FilmFile, TheFixtureWriterWritesTheHandWrittenBytes) {
  fixture::MotionFixture file;
  file.version = "107";
  file.width = 640;
  file.height = 480;
  file.color = 0xFF;
  file.relative = 1;
  file.originX = 5;
  file.originY = 6;
  file.loopStart = 15;
  // The arguments give length 20, parent -1, positions (1, 2) to (3, 4) and x mode 2, matching
  // kBoxTrackRecord.
  fixture::MotionFixtureTrack track = testing::BoxFixtureTrack(20, -1, TPoint{1, 2}, TPoint{3, 4}, 2);
  track.reserved = 7;
  track.start = 10;
  track.loopPeriod = 4;
  track.priority = 3;
  track.flipH = 1;
  track.otherPage = 1;
  file.tracks = {track};
  const Bytes expected = Film(kV107);
  EXPECT_EQ(fixture::WriteMotionFixture(file), expected);
  // truncateAt cuts the writer's output after that many bytes, which lets other tests build cut
  // files.
  file.truncateAt = 20;
  EXPECT_EQ(fixture::WriteMotionFixture(file), Bytes(expected.begin(), expected.begin() + 20));
}

}  // namespace
}  // namespace vorn
