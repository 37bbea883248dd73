/*
 * Tests the box track: its defaults, how its start values follow a parent track, how its record is
 * read and written across film versions, and how playback drives a box control. The byte-level
 * tests load the hex records kBoxV100 and kClipBlock straight into a TBoxFrameList. The BoxPlay
 * tests build whole films with the fixture writer, load them through TFilmManager and step its
 * time. Timed values are checked at the first, middle and last frame of three-frame tracks, where
 * the middle frame is exactly half way, so each expected number can be worked by hand.
 */
#include "motion/box_frame_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "components/box.h"
#include "components/vorn_base_list.h"
#include "fixture/motion_fixture.h"
#include "foundation/stream.h"
#include "motion/film_manager.h"
#include "support/motion/hex_bytes.h"

namespace vorn {
namespace {

using testing::Hex;

// A film of the given version holding the given box parts, one track each.
std::vector<std::uint8_t> BoxFilm(const std::vector<fixture::MotionFixtureBoxPart>& parts, int version,
                                  std::int32_t length) {
  // Every track gets the same version, type and length, and the tracks are written in the order of
  // parts, each with its own box part encoded for that version.
  fixture::MotionFixture file;
  file.version = std::to_string(version);
  for (const fixture::MotionFixtureBoxPart& part : parts) {
    fixture::MotionFixtureTrack track;
    track.type = kBoxTrack;
    track.length = length;
    track.ownPart = fixture::BoxTrackPart(part, version);
    file.tracks.push_back(track);
  }
  return fixture::WriteMotionFixture(file);
}

// Takes the manager by reference so a test can load into the fixture's film or into one it owns,
// as the release test does.
void Load(TFilmManager& film, const std::vector<std::uint8_t>& bytes) {
  TMemoryStream stream(bytes);
  film.LoadFromStream(stream, "F:\\films\\box.vmn");
}

// A new track starts with one 100 by 100 key frame of duration 1, matching from and to sizes, and
// zero alpha and colour, and the factory CreateFrameList yields the same type for kBoxTrack.
TEST(BoxTrack, CreationDefaults) {
  TFilmManager film;
  TBoxFrameList track(film);
  EXPECT_EQ(track.GetTypeId(), kBoxTrack);
  EXPECT_EQ(track.GetLength(), 1);
  ASSERT_EQ(track.FrameCount(), 1);
  EXPECT_NE(dynamic_cast<TBoxFrame*>(track.GetFrame(0)), nullptr);
  EXPECT_EQ(track.GetFrame(0)->GetWidth(), 100);
  EXPECT_EQ(track.GetFrame(0)->GetHeight(), 100);
  EXPECT_EQ(track.GetFrame(0)->GetDuration(), 1);
  for (int size : {track.GetFromWidth(), track.GetFromHeight(), track.GetToWidth(), track.GetToHeight()}) {
    EXPECT_EQ(size, 100);
  }
  EXPECT_EQ(track.GetFromAlpha(), 0);
  EXPECT_EQ(track.GetFromColor(), 0);
  // Box tracks answer the label defaults of every track: no text.
  EXPECT_EQ(track.GetText(), "");
  // Only a non-zero edit mask is required; its bits are not pinned here.
  EXPECT_NE(track.GetEditMask(), (TEditMask{0, 0, 0}));
  EXPECT_EQ(CreateFrameList(film, kBoxTrack)->GetTypeId(), kBoxTrack);
}

TEST(BoxTrack, KeyIndexIsAlwaysTheOneFrame) {
  TFilmManager film;
  TBoxFrameList track(film);
  track.SetLength(50);
  track.SetLoopPeriod(3);
  // With a single frame the key lookup returns 0 for any time, whether inside the length, past it,
  // under a loop period or negative.
  for (std::int64_t t : {0, 1, 7, 49, 500, -3}) EXPECT_EQ(track.KeyIndexAt(t), 0) << t;
}

TEST(BoxTrack, StartValuesComeFromTheParentAndItsSettersThenDoNothing) {
  TFilmManager film;
  auto* parent = static_cast<TBoxFrameList*>(film.AddTrack(std::make_unique<TBoxFrameList>(film)));
  auto* child = static_cast<TBoxFrameList*>(film.AddTrack(std::make_unique<TBoxFrameList>(film)));
  parent->SetToPosition({7, 8});
  parent->SetToWidth(30);
  parent->SetToHeight(40);
  parent->SetToAlpha(90);
  parent->SetToColor(0x123456);
  parent->SetToBorderWidth(3);
  parent->SetToBorderColor(0x654321);
  parent->SetToClipPos({1, 2});
  parent->SetToClipSize({3, 4});
  // Once parented, every start value reads the parent's end value; the child's own From setters
  // run after SetParent, and the getters still report the parent.
  child->SetParent(parent);
  child->SetFromPosition({99, 99});
  child->SetFromWidth(1);
  child->SetFromHeight(1);
  child->SetFromAlpha(1);
  child->SetFromColor(1);
  child->SetFromBorderWidth(1);
  child->SetFromBorderColor(1);
  // The clip position is the only From value here that the child keeps, as the detached reads
  // below show; its clip size is never set, so it reads the parent's {3, 4}.
  child->SetFromClipPos({5, 5});
  EXPECT_EQ(child->GetFromPosition(), (TPoint{7, 8}));
  EXPECT_EQ(child->GetFromWidth(), 30);
  EXPECT_EQ(child->GetFromHeight(), 40);
  EXPECT_EQ(child->GetFromAlpha(), 90);
  EXPECT_EQ(child->GetFromColor(), 0x123456);
  EXPECT_EQ(child->GetFromBorderWidth(), 3);
  EXPECT_EQ(child->GetFromBorderColor(), 0x654321);
  EXPECT_EQ(child->GetFromClipPos(), (TPoint{1, 2}));
  EXPECT_EQ(child->GetFromClipSize(), (TPoint{3, 4}));
  // Without the parent: the ignored setters stored nothing, the clip setter did.
  child->SetParent(nullptr);
  // Detached, the start values fall back to the track's own defaults (position 0,0, width 100,
  // colour 0), which shows the other setters stored nothing while parented.
  EXPECT_EQ(child->GetFromPosition(), (TPoint{0, 0}));
  EXPECT_EQ(child->GetFromWidth(), 100);
  EXPECT_EQ(child->GetFromColor(), 0);
  EXPECT_EQ(child->GetFromClipPos(), (TPoint{5, 5}));
}

// Common record (27 bytes) then the box part of a version 100 film, field by field.
const char kBoxV100[] = R"(
ff ff ff ff  0a 00 00 00  00 00 00 00  02 00 00 00  00 00 00 00  05 00 00 00  01 00 00
0a 00 00 00  14 00 00 00   # from position 10, 20
1e 00 00 00  28 00 00 00   # to position 30, 40
01 02                      # x mode, y mode
80 00 00 00  ff 00 00 00   # alpha 128 -> 255
64 00 00 00  32 00 00 00   # from size 100 x 50
c8 00 00 00  19 00 00 00   # to size 200 x 25
ff 00 00 00  00 00 ff 00   # colour 0x0000FF -> 0xFF0000
01 00 00 00  04 00 00 00   # border width 1 -> 4
00 ff 00 00  ff ff ff ff   # border colour 0x00FF00 -> -1
)";

// The clip block follows the box part only above version 100: four 8-byte points plus two mode
// bytes, 34 bytes in all.
const char kClipBlock[] = R"(
03 00 00 00  04 00 00 00   # from clip position
05 00 00 00  06 00 00 00   # from clip size
07 00 00 00  08 00 00 00   # to clip position
09 00 00 00  0a 00 00 00   # to clip size
01 02                      # clip modes
)";

// The length of 20 is the stored length doubled, which a version 100 load does and a version 108
// load does not (the same bytes give 10 there).
void ExpectV100Fields(const TCustomFrameList& track) {
  EXPECT_EQ(track.GetParentIndex(), -1);
  EXPECT_EQ(track.GetLength(), 20);  // doubled: an old film
  EXPECT_EQ(track.GetOwnStart(), 4);
  EXPECT_EQ(track.GetPriority(), 5);
  EXPECT_TRUE(track.GetFlipH());
  EXPECT_EQ(track.GetFromPosition(), (TPoint{10, 20}));
  EXPECT_EQ(track.GetToPosition(), (TPoint{30, 40}));
  EXPECT_EQ(track.GetXMode(), 1);
  EXPECT_EQ(track.GetYMode(), 2);
  EXPECT_EQ(track.GetFromAlpha(), 128);
  EXPECT_EQ(track.GetToAlpha(), 255);
  EXPECT_EQ(track.GetFromWidth(), 100);
  EXPECT_EQ(track.GetFromHeight(), 50);
  EXPECT_EQ(track.GetToWidth(), 200);
  EXPECT_EQ(track.GetToHeight(), 25);
  EXPECT_EQ(track.GetFromColor(), 0x0000FF);
  EXPECT_EQ(track.GetToColor(), 0xFF0000);
  EXPECT_EQ(track.GetFromBorderWidth(), 1);
  EXPECT_EQ(track.GetToBorderWidth(), 4);
  EXPECT_EQ(track.GetFromBorderColor(), 0x00FF00);
  EXPECT_EQ(track.GetToBorderColor(), -1);
}

TEST(BoxTrack, ReadsTheVersion100Record) {
  const std::vector<std::uint8_t> bytes = Hex(kBoxV100);
  TMemoryStream stream(bytes);
  TFilmManager film;
  TBoxFrameList track(film);
  track.LoadFromStream(stream, "", 100);
  // At version 100 no clip data is read, so the record ends exactly at the box part and the clip
  // size stays 0,0.
  EXPECT_EQ(stream.Position(), stream.Size());
  ExpectV100Fields(track);
  EXPECT_EQ(track.GetFromClipSize(), (TPoint{0, 0}));
}

TEST(BoxTrack, ReadsTheClipBlockAbove100AndWritesTheNewestLayout) {
  std::vector<std::uint8_t> bytes = Hex(kBoxV100);
  const std::vector<std::uint8_t> clip = Hex(kClipBlock);
  bytes.insert(bytes.end(), clip.begin(), clip.end());
  TMemoryStream stream(bytes);
  TFilmManager film;
  TBoxFrameList track(film);
  track.LoadFromStream(stream, "", 108);
  // At 108 the appended clip block is consumed too, leaving nothing over.
  EXPECT_EQ(stream.Position(), stream.Size());
  EXPECT_EQ(track.GetLength(), 10);  // not doubled
  EXPECT_EQ(track.GetFromClipPos(), (TPoint{3, 4}));
  EXPECT_EQ(track.GetFromClipSize(), (TPoint{5, 6}));
  EXPECT_EQ(track.GetToClipPos(), (TPoint{7, 8}));
  EXPECT_EQ(track.GetToClipSize(), (TPoint{9, 10}));
  EXPECT_EQ(track.GetClipXMode(), 1);
  EXPECT_EQ(track.GetClipYMode(), 2);
  // The writer gives back the very bytes of the hand-written record.
  TMemoryStream saved;
  // Saving writes the newest layout, so a film loaded at 108 must come back byte for byte, clip
  // block included.
  track.SaveToStream(saved, "");
  EXPECT_EQ(saved.Bytes(), bytes);
}

TEST(BoxTrack, TheFixtureWriterAgreesWithTheHandWrittenRecord) {
  fixture::MotionFixtureBoxPart part;
  part.fromX = 10, part.fromY = 20, part.toX = 30, part.toY = 40, part.xMode = 1, part.yMode = 2;
  part.fromAlpha = 128, part.toAlpha = 255;
  part.fromWidth = 100, part.fromHeight = 50, part.toWidth = 200, part.toHeight = 25;
  part.fromColor = 0x0000FF, part.toColor = 0xFF0000, part.fromBorderWidth = 1, part.toBorderWidth = 4;
  part.fromBorderColor = 0x00FF00, part.toBorderColor = -1;
  const std::vector<std::uint8_t> hand = Hex(kBoxV100);
  // Drops the common record so only the box part is compared with the writer's output.
  const std::vector<std::uint8_t> own(hand.begin() + TCustomFrameList::kCommonRecordBytes, hand.end());
  EXPECT_EQ(fixture::BoxTrackPart(part, 100), own);
  // Above version 100 the writer adds the 34-byte clip block: 4 × 8 bytes of points plus 2 mode
  // bytes.
  EXPECT_EQ(fixture::BoxTrackPart(part, 101).size(), own.size() + 34);
}

TEST(BoxTrack, AWriterStoresTheParentsEndValuesAsItsStart) {
  TFilmManager film;
  // Added first, the parent is track 0, which is why the reloaded copy reports parent index 0.
  auto* parent = static_cast<TBoxFrameList*>(film.AddTrack(std::make_unique<TBoxFrameList>(film)));
  auto* child = static_cast<TBoxFrameList*>(film.AddTrack(std::make_unique<TBoxFrameList>(film)));
  parent->SetToPosition({5, 6});
  parent->SetToColor(0x112233);
  child->SetParent(parent);
  TMemoryStream saved;
  // The child's record holds its start values as read through the parent, so the copy, loaded into
  // a film with no tracks, still has the parent's end position and colour as its own start.
  child->SaveToStream(saved, "");
  saved.SetPosition(0);
  TFilmManager other;
  TBoxFrameList copy(other);
  copy.LoadFromStream(saved, "", 108);
  EXPECT_EQ(copy.GetParentIndex(), 0);
  EXPECT_EQ(copy.GetFromPosition(), (TPoint{5, 6}));
  EXPECT_EQ(copy.GetFromColor(), 0x112233);
}

TEST(BoxTrack, ARecordCutShortKeepsTheRestAtTheirDefaults) {
  std::vector<std::uint8_t> bytes = Hex(kBoxV100);
  // 27 + 8 + 8 + 2 + 4 + 2 = 51 bytes: common record, from and to position, both modes, from alpha
  // and half of to alpha.
  bytes.resize(TCustomFrameList::kCommonRecordBytes + 8 + 8 + 2 + 4 + 2);  // inside the to alpha
  TMemoryStream stream(bytes);
  TFilmManager film;
  TBoxFrameList track(film);
  // A short record does not throw; each field whose bytes are incomplete or absent keeps its
  // default, so to height is 100 rather than 25 and to border colour 0 rather than -1.
  track.LoadFromStream(stream, "", 108);
  EXPECT_EQ(track.GetFromAlpha(), 128);
  EXPECT_EQ(track.GetToAlpha(), 0);
  EXPECT_EQ(track.GetFromWidth(), 100);
  EXPECT_EQ(track.GetToHeight(), 100);
  EXPECT_EQ(track.GetToBorderColor(), 0);
}

class BoxPlay : public ::testing::Test {
 protected:
  // Makes a 320 by 240 scene list the film's owner, so a loaded box track puts its control under
  // the scene's first base.
  BoxPlay() {
    scene.SetWidth(320);
    scene.SetHeight(240);
    film.SetOwnerList(&scene);
  }

  TBoxFrameList& Only() { return *static_cast<TBoxFrameList*>(film.GetTrack(0)); }
  TVornControl& Box() {
    TVornControl* box = Only().GetComponent();
    EXPECT_NE(box, nullptr);
    return *box;
  }

  TVornBaseList scene;
  // Declared after scene, so the film is destroyed first while the scene holding its controls
  // still exists.
  TFilmManager film;
};

TEST_F(BoxPlay, BoundsAreThePositionAndTheInterpolatedEdges) {
  fixture::MotionFixtureBoxPart part;
  part.fromX = 10, part.fromY = 20, part.toX = 110, part.toY = 20;
  part.toWidth = 50, part.toHeight = 300;
  Load(film, BoxFilm({part}, 108, 3));
  // Only the to sizes are set, so the start uses the default 100 by 100; width and height come
  // from the right and bottom edges (x + width - 1), interpolated apart from x, so at time 1 the
  // width is 75 and the height 200, not the mean of the sizes.
  film.SetTime(0);
  TVornControl& box = Box();
  EXPECT_EQ(box.GetParent(), scene.GetBase(0));
  EXPECT_EQ(box.GetLeft(), 10);
  EXPECT_EQ(box.GetTop(), 20);
  EXPECT_EQ(box.GetWidth(), 100);
  EXPECT_EQ(box.GetHeight(), 100);
  // Half way: x 60, right (109 + 159) / 2 = 134, bottom (119 + 319) / 2 = 219.
  film.SetTime(1);
  EXPECT_EQ(box.GetLeft(), 60);
  EXPECT_EQ(box.GetWidth(), 134 - 60 + 1);
  EXPECT_EQ(box.GetHeight(), 219 - 20 + 1);
  film.SetTime(2);
  EXPECT_EQ(box.GetLeft(), 110);
  EXPECT_EQ(box.GetWidth(), 50);
  EXPECT_EQ(box.GetHeight(), 300);
}

TEST_F(BoxPlay, ColoursRunBytewiseAndLoseTheTopByte) {
  struct Row {
    std::int32_t from;
    std::int32_t to;
    std::int32_t at0, at1, at2;
  };
  // Each byte runs on its own: half way, 0x00 to 0xFF gives 0x7F while 0xFF to 0x00 gives 0x80.
  // Equal ends come back unchanged with 0x7F on top, while -1 to 0 loses its top byte and starts
  // as white.
  const Row rows[] = {
      {0x0000FF, 0xFF0000, 0x0000FF, 0x7F0080, 0xFF0000},
      {0x7F123456, 0x7F123456, 0x7F123456, 0x7F123456, 0x7F123456},  // equal ends pass through
      {-1, 0x000000, 0xFFFFFF, 0x808080, 0x000000},                   // -1 (no fill) comes out white
  };
  for (const Row& row : rows) {
    fixture::MotionFixtureBoxPart part;
    part.fromColor = row.from, part.toColor = row.to;
    // Fill and border take the same ends, so both must follow the same row.
    part.fromBorderColor = row.from, part.toBorderColor = row.to;
    Load(film, BoxFilm({part}, 108, 3));
    const std::int32_t expected[] = {row.at0, row.at1, row.at2};
    for (int t = 0; t < 3; ++t) {
      film.SetTime(t);
      EXPECT_EQ(Box().GetColor(), expected[t]) << std::hex << row.from << " t " << t;
      EXPECT_EQ(Box().GetBorderColor(), expected[t]) << std::hex << row.from << " t " << t;
    }
  }
}

TEST_F(BoxPlay, AlphaBorderWidthAndClip) {
  fixture::MotionFixtureBoxPart part;
  part.fromAlpha = 128, part.toAlpha = 0;  // 0 stands for 255
  part.fromBorderWidth = 2, part.toBorderWidth = 6;
  // The clip fields go in block order: from position, from size, to position, to size, modes. Half
  // way that gives left 10, top 20, width (10 + 30) / 2 = 20 and height (0 + 50) / 2 = 25.
  part.clip = {0, 0, 10, 0, 20, 40, 30, 50, 0, 0};  // from height 0: no clip at the start
  Load(film, BoxFilm({part}, 108, 3));
  film.SetTime(0);
  EXPECT_EQ(Box().GetAlpha(), 128);
  EXPECT_EQ(Box().GetBorderWidth(), 2);
  // The zero from clip height turns clipping off at the start, so both clip sizes read 0 although
  // the from clip width is 10.
  EXPECT_EQ(Box().GetClipWidth(), 0);
  EXPECT_EQ(Box().GetClipHeight(), 0);
  film.SetTime(1);
  // 128 toward 255 half way is 128 + 127 / 2 = 191; the border runs 2 to 6 and gives 4.
  EXPECT_EQ(Box().GetAlpha(), 191);
  EXPECT_EQ(Box().GetBorderWidth(), 4);
  EXPECT_EQ(Box().GetClipLeft(), 10);
  EXPECT_EQ(Box().GetClipTop(), 20);
  EXPECT_EQ(Box().GetClipWidth(), 20);
  EXPECT_EQ(Box().GetClipHeight(), 25);
  film.SetTime(2);
  EXPECT_EQ(Box().GetAlpha(), 255);
  EXPECT_EQ(Box().GetClipWidth(), 30);
}

TEST_F(BoxPlay, ANegativeAlphaBecomesAdditive) {
  fixture::MotionFixtureBoxPart part;
  part.fromAlpha = -10, part.toAlpha = -10;
  Load(film, BoxFilm({part}, 108, 2));
  film.SetTime(0);
  // -10 comes out as 266, that is 256 plus its magnitude.
  EXPECT_EQ(Box().GetAlpha(), 266);
}

TEST_F(BoxPlay, PriorityIsTheTracksAndFlipsAreNotApplied) {
  fixture::MotionFixture file;
  fixture::MotionFixtureTrack track;
  track.type = kBoxTrack;
  track.length = 2;
  track.priority = 7;
  track.flipH = 1;
  track.flipV = 1;
  track.ownPart = fixture::BoxTrackPart({}, 108);
  file.tracks = {track};
  Load(film, fixture::WriteMotionFixture(file));
  film.SetTime(0);
  // The priority comes from the track's record, but the flips set in that record do not reach the
  // box.
  EXPECT_EQ(Box().GetPriority(), 7);
  EXPECT_FALSE(Box().GetFlipH());
  EXPECT_FALSE(Box().GetFlipV());
}

TEST_F(BoxPlay, DirectModeDrivesTheTarget) {
  // In direct mode the film moves an existing target instead of making a control, so the scene's
  // object count must stay the same.
  TVornBox* target = CreateObject<TVornBox>(scene);
  fixture::MotionFixture file;
  fixture::MotionFixtureTrack track;
  track.type = kBoxTrack;
  track.length = 3;
  track.priority = 4;
  fixture::MotionFixtureBoxPart part;
  part.fromX = 0, part.toX = 40, part.fromY = 10, part.toY = 10;
  part.toWidth = 300;
  part.fromColor = 0x0000FF, part.toColor = 0xFF0000;
  track.ownPart = fixture::BoxTrackPart(part, 108);
  file.tracks = {track};
  film.SetDirect(true);
  film.SetTarget(target);
  film.SetBasePriority(10);
  const int objects = scene.GetObjectCount();
  Load(film, fixture::WriteMotionFixture(file));
  film.SetTime(1);
  EXPECT_EQ(scene.GetObjectCount(), objects);
  // x 0 to 40 gives 20; the right edges 99 (0 + 100 - 1) and 339 (40 + 300 - 1) average 219; the
  // priority is the track's 4 plus the base 10.
  EXPECT_EQ(target->GetMotionLeft(), 20);
  EXPECT_EQ(target->GetMotionTop(), 10);
  EXPECT_EQ(target->GetWidth(), 219 - 20 + 1);  // right (99 + 339) / 2
  EXPECT_EQ(target->GetHeight(), 100);
  EXPECT_EQ(target->GetPriority(), 14);
  EXPECT_EQ(target->GetColor(), 0x7F0080);
}

// Leaving the window and freeing the film both invalidate the box before marking it deleted, so
// its picture leaves the screen.
TEST_F(BoxPlay, ReleasingTheBoxInvalidatesItsPlace) {
  for (const bool by_destruction : {false, true}) {
    fixture::MotionFixtureBoxPart part;
    part.fromX = 10, part.fromY = 20, part.toX = 10, part.toY = 20;
    part.fromColor = 0xFF, part.toColor = 0xFF;
    auto own = std::make_unique<TFilmManager>();
    own->SetOwnerList(&scene);
    Load(*own, BoxFilm({part}, 108, 2));
    own->SetTime(0);
    TVornControl* box = own->GetTrack(0)->GetComponent();
    ASSERT_NE(box, nullptr);
    // Cleared so that only the rects added by the release are counted.
    scene.GetBase(0)->DirtyRects().Clear();
    if (by_destruction) {
      own.reset();
    } else {
      // Time 5 lies past the track's length of 2, which releases the box while the film lives on.
      own->SetTime(5);
    }
    EXPECT_TRUE(scene.IsPendingDelete(box));
    ASSERT_GE(scene.GetBase(0)->DirtyRects().Count(), 1) << by_destruction;
    // The box at 10,20 with the default 100 by 100 size covers 10,20 to 110,120.
    EXPECT_EQ(scene.GetBase(0)->DirtyRects().GetRect(0), (TRect{10, 20, 110, 120}));
    // Frees the marked box before the next pass, so each pass starts from an empty scene.
    scene.FreePendingDeletes();
  }
}

TEST_F(BoxPlay, ExtremeValuesStayInRange) {
  fixture::MotionFixtureBoxPart part;
  part.fromX = INT32_MIN, part.toX = INT32_MAX;
  part.fromWidth = INT32_MAX, part.toWidth = INT32_MIN;
  part.fromHeight = -50, part.toHeight = -50;
  part.clip = {INT32_MIN, 0, INT32_MAX, INT32_MAX, INT32_MAX, 0, INT32_MAX, 1, 2, 1};
  Load(film, BoxFilm({part}, 108, 4));
  // The edges wrap as 32-bit values; the sizes are formed in 64 bits and held to 32.
  film.SetTime(0);
  // The width is then right - left + 1 = -2 + 2^31 + 1 = 2^31 - 1, formed in 64 bits, which just
  // fits.
  EXPECT_EQ(Box().GetLeft(), INT32_MIN);
  EXPECT_EQ(Box().GetWidth(), INT32_MAX);  // right = wrap(INT32_MAX + INT32_MIN - 1) = -2
  // These frames carry no expectations; stepping through them checks only that playback with
  // extreme positions, sizes and clips completes.
  for (int t = 1; t < 4; ++t) film.SetTime(t);
}

}  // namespace
}  // namespace vorn
