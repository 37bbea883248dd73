/*
 * Tests for the image and tile tracks: how each file version's record is read, how the newest
 * layout is written, how a picture source becomes frames with tick durations, what values a track
 * yields at a time, how start values behave under a parent, how the frame is shown in normal and
 * direct mode, and what a track costs in memory. The ImageTrack fixture registers two pictures,
 * starts the picture world and gives its scene to the film as owner list. Load runs bytes through
 * the film's loader, and Only hands back its single track. The bytes come either from the motion
 * fixture writer or from the hex pieces joined below.
 */
#include "motion/image_frame_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "components/picture_fixture.h"
#include "components/vorn_custom_image.h"
#include "components/vorn_tile.h"
#include "fixture/motion_fixture.h"
#include "foundation/hash_collection.h"
#include "foundation/memory_gate.h"
#include "foundation/stream.h"
#include "motion/film_manager.h"
#include "motion/prev_images.h"
#include "motion/tile_frame_list.h"
#include "support/motion/hex_bytes.h"

namespace vorn {
namespace {

using test::Rgb;
using test::TPictureFrame;
using test::TPictureWorld;
using testing::Hex;

// Builds one frame of one colour: the colour lambda ignores its coordinates, so every pixel of the
// w x h frame is `colour`.
TPictureFrame Frame(int w, int h, std::int32_t delay, test::TRgb colour = Rgb(200, 0, 0)) {
  TPictureFrame frame;
  frame.width = w;
  frame.height = h;
  frame.delay = delay;
  frame.colour = [colour](int, int) { return colour; };
  return frame;
}

// A film of one track of the given type and own part.
std::vector<std::uint8_t> OneTrackFilm(std::uint8_t type, const std::vector<std::uint8_t>& part, int version,
                                       std::int32_t length, std::int32_t priority = 0) {
  // The fixture writer produces the whole film, common record included, so tests only supply the
  // track's own part, type, length and priority.
  fixture::MotionFixture file;
  file.version = std::to_string(version);
  fixture::MotionFixtureTrack track;
  track.type = type;
  track.length = length;
  track.priority = priority;
  track.ownPart = part;
  file.tracks = {track};
  return fixture::WriteMotionFixture(file);
}

// Each test gets a fresh world whose "a.pel" has four 8 x 4 frames and whose "b.pel" has one 6 x 3
// frame.
class ImageTrack : public ::testing::Test {
 protected:
  ImageTrack() {
    // Delays 100, 40, 25 and 0 ms: 6, 2, 2 (1.5 to even) and at least 1 tick.
    world.AddPicture("a.pel", {Frame(8, 4, 100), Frame(8, 4, 40), Frame(8, 4, 25), Frame(8, 4, 0)});
    // One frame of 100 ms comes to 6 ticks, the loop period the source test expects after
    // switching to "b.pel".
    world.AddPicture("b.pel", {Frame(6, 3, 100)});
    world.Start();
    film.SetOwnerList(world.scene.get());
  }
  // The film is cleared before the scene is reset, since loaded tracks place their images in the
  // scene (under its first base in normal mode).
  ~ImageTrack() override {
    film.Clear();
    world.scene->ResetScene();
  }

  void Load(const std::vector<std::uint8_t>& bytes) {
    TMemoryStream stream(bytes);
    film.LoadFromStream(stream, "film.vmn");
  }
  // Valid only after Load of a film holding exactly one track, as every caller does.
  TCustomFrameList& Only() { return *film.GetTrack(0); }

  // Members are destroyed in reverse order, so the film goes before the world it draws on.
  TPictureWorld world;
  TFilmManager film;
};

// The common record: no parent, length 10, reserved 0, start 0, period 11 (what the frames of
// "a.pel" total, which loading the source sets), priority 3, flips off, other page off.
const char kCommon[] = "ff ff ff ff  0a 00 00 00  00 00 00 00  00 00 00 00  0b 00 00 00  03 00 00 00  00 00 00";
// The same after an old film doubled the length.
const char kCommonDoubled[] = "ff ff ff ff  14 00 00 00  00 00 00 00  00 00 00 00  0b 00 00 00  03 00 00 00  00 00 00";
// The image fields every version has, placed right after the common record. Later versions put the
// clip block and then the zoom y block between these fields and the source.
const char kImageFields[] = R"(
  01 00 00 00  02 00 00 00   # anchor 1, 2
  0a 00 00 00  14 00 00 00   # from 10, 20
  1e 00 00 00  28 00 00 00   # to 30, 40
  01 02                      # x mode, y mode
  05 00 00 00  fb ff ff ff   # angle 5 -> -5
  00 00 00 00 00 00 f8 3f    # from zoom x 1.5
  00 00 00 00 00 00 00 40    # to zoom x 2.0
  01                         # zoom x mode
  80 00 00 00  00 00 00 00   # alpha 128 -> 0
  02                         # angle mode
)";
// The clip block, read from version 104 on: eight 32-bit values, then two mode bytes. The first
// pair is the start clip position (3, 4), the fourth pair the end clip size (9, 10), and the first
// mode byte the x clip mode.
const char kClip[] = R"(
  03 00 00 00  04 00 00 00  05 00 00 00  06 00 00 00
  07 00 00 00  08 00 00 00  09 00 00 00  0a 00 00 00
  01 00
)";
// The zoom y block, read from version 105 on.
const char kZoomY[] = R"(
  00 00 00 00 00 00 e0 3f    # from zoom y 0.5
  00 00 00 00 00 00 10 40    # to zoom y 4.0
  02                         # zoom y mode
)";
// The source as a 32-bit length followed by that many characters: 4 + 5 bytes here.
const char kSource[] = "05 00 00 00  61 2e 70 65 6c   # \"a.pel\"";

// Each piece is followed by a line break, so a trailing "#" note in one piece cannot run on into
// the next piece's bytes.
std::vector<std::uint8_t> Joined(std::initializer_list<const char*> pieces) {
  std::string text;
  for (const char* piece : pieces) text += std::string(piece) + "\n";
  return Hex(text);
}

TEST_F(ImageTrack, ReadsEachVersionsImagePart) {
  struct Case {
    int version;
    std::vector<std::uint8_t> bytes;
    bool clip;
    bool zoom_y;
  };
  // 100 has neither block, 104 adds the clip, 105 adds zoom y, and 108 reads the same bytes as
  // 105.
  const Case cases[] = {
      {100, Joined({kCommon, kImageFields, kSource}), false, false},
      {104, Joined({kCommon, kImageFields, kClip, kSource}), true, false},
      {105, Joined({kCommon, kImageFields, kClip, kZoomY, kSource}), true, true},
      {108, Joined({kCommon, kImageFields, kClip, kZoomY, kSource}), true, true},
  };
  for (const Case& c : cases) {
    TMemoryStream stream(c.bytes);
    TImageFrameList track(film);
    track.LoadFromStream(stream, "", c.version);
    // The stream ending exactly at its size shows each version consumes precisely the blocks it
    // owns, no more and no fewer.
    EXPECT_EQ(stream.Position(), stream.Size()) << c.version;
    EXPECT_EQ(track.GetAnchor(), (TPoint{1, 2}));
    EXPECT_EQ(track.GetFromPosition(), (TPoint{10, 20}));
    EXPECT_EQ(track.GetToPosition(), (TPoint{30, 40}));
    EXPECT_EQ(track.GetXMode(), 1);
    EXPECT_EQ(track.GetYMode(), 2);
    EXPECT_EQ(track.GetFromAngle(), 5);
    EXPECT_EQ(track.GetToAngle(), -5);
    EXPECT_EQ(track.GetFromZoomX(), 1.5);
    EXPECT_EQ(track.GetToZoomX(), 2.0);
    EXPECT_EQ(track.GetZoomXMode(), 1);
    EXPECT_EQ(track.GetFromAlpha(), 128);
    EXPECT_EQ(track.GetAngleMode(), 2);
    // Without a clip block the clip values stay zero.
    EXPECT_EQ(track.GetFromClipPos(), c.clip ? (TPoint{3, 4}) : (TPoint{0, 0}));
    EXPECT_EQ(track.GetToClipSize(), c.clip ? (TPoint{9, 10}) : (TPoint{0, 0}));
    EXPECT_EQ(track.GetClipXMode(), c.clip ? 1 : 0);
    // Up to version 104 zoom y copies zoom x.
    EXPECT_EQ(track.GetFromZoomY(), c.zoom_y ? 0.5 : 1.5) << c.version;
    EXPECT_EQ(track.GetToZoomY(), c.zoom_y ? 4.0 : 2.0);
    EXPECT_EQ(track.GetZoomYMode(), c.zoom_y ? 2 : 1);
    EXPECT_EQ(track.GetSource(), "a.pel");
    EXPECT_EQ(track.FrameCount(), 4);
  }
}

TEST_F(ImageTrack, WritesTheNewestLayoutWithTheSourceMadeRelative) {
  const std::vector<std::uint8_t> bytes = Joined({kCommon, kImageFields, kClip, kZoomY, kSource});
  TMemoryStream stream(bytes);
  TImageFrameList track(film);
  track.LoadFromStream(stream, "", 108);
  TMemoryStream saved;
  // Saving after a 108 load must reproduce the input byte for byte, common record included.
  track.SaveToStream(saved, "");
  EXPECT_EQ(saved.Bytes(), bytes);
  // The fixture writer's image part is the same bytes.
  fixture::MotionFixtureImagePart part;
  part.anchorX = 1, part.anchorY = 2, part.fromX = 10, part.fromY = 20, part.toX = 30, part.toY = 40;
  part.xMode = 1, part.yMode = 2, part.fromAngle = 5, part.toAngle = -5, part.fromZoomX = 1.5, part.toZoomX = 2.0;
  part.zoomXMode = 1, part.fromAlpha = 128, part.toAlpha = 0, part.angleMode = 2;
  part.clip = {3, 4, 5, 6, 7, 8, 9, 10, 1, 0};
  part.fromZoomY = 0.5, part.toZoomY = 4.0, part.zoomYMode = 2, part.source = "a.pel";
  // The fixture part starts where the track's common record ends, kCommonRecordBytes into the film
  // bytes.
  EXPECT_EQ(fixture::ImageTrackPart(part, 108),
            std::vector<std::uint8_t>(bytes.begin() + TCustomFrameList::kCommonRecordBytes, bytes.end()));
  // A source in the film's folder is stored relative to it.
  TImageFrameList other(film);
  // The saved name drops the folder it shares with the base path "F\\". The tail is a length of 5
  // plus the five characters, 9 bytes in all.
  other.SetSource("F\\b.pel");
  TMemoryStream relative;
  other.SaveToStream(relative, "F\\");
  const std::vector<std::uint8_t> tail = Hex("05 00 00 00  62 2e 70 65 6c");
  EXPECT_EQ(std::vector<std::uint8_t>(relative.Bytes().end() - 9, relative.Bytes().end()), tail);
}

TEST_F(ImageTrack, SourceMakesOneFramePerPictureFrameAndSetsTheTiming) {
  TImageFrameList track(film);
  EXPECT_EQ(track.GetFromZoomX(), 1.0);
  EXPECT_EQ(track.GetToZoomY(), 1.0);
  track.SetSource("a.pel");
  ASSERT_EQ(track.FrameCount(), 4);
  // 100, 40, 25 and 0 ms become 6, 2, 2 and 1 ticks; length and loop period are their sum, 6 + 2 +
  // 2 + 1 = 11.
  const std::int32_t durations[] = {6, 2, 2, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(track.GetFrame(i)->GetDuration(), durations[i]) << i;
  EXPECT_EQ(track.GetWidth(), 8);
  EXPECT_EQ(track.GetHeight(), 4);
  EXPECT_EQ(track.GetLength(), 11);
  EXPECT_EQ(track.GetLoopPeriod(), 11);
  // A length above 0 stays; the period follows the frames.
  track.SetLength(50);
  // A length already above 0 is kept while the period is replaced: "b.pel" has one 6-tick frame,
  // so the period becomes 6 and the length stays 50.
  track.SetSource("b.pel");
  EXPECT_EQ(track.GetLength(), 50);
  EXPECT_EQ(track.GetLoopPeriod(), 6);
  track.Prepare();
  EXPECT_EQ(track.GetLength(), 50);
  EXPECT_EQ(track.FrameCount(), 1);
  EXPECT_EQ(track.GetSource(), "b.pel");
}

// The film's own length follows its track's: both become 11, the frame total of "a.pel".
TEST_F(ImageTrack, AStoredLengthOfZeroBecomesTheFramesTotal) {
  fixture::MotionFixtureImagePart part;
  part.source = "a.pel";
  Load(OneTrackFilm(kImageTrack, fixture::ImageTrackPart(part, 108), 108, 0));
  EXPECT_EQ(Only().GetLength(), 11);
  EXPECT_EQ(film.GetLength(), 11);
}

TEST_F(ImageTrack, CollectFilesAddsAnExistingFileOnce) {
  TImageFrameList track(film);
  track.SetSource("a.pel");
  THashCollection files;
  track.CollectFiles(files);
  // A second collection of the same source leaves the count at 1.
  track.CollectFiles(files);
  EXPECT_EQ(files.Count(), 1);
  // A source naming no existing file adds nothing.
  TImageFrameList missing(film);
  missing.SetSource("none.pel");
  missing.CollectFiles(files);
  EXPECT_EQ(files.Count(), 1);
}

TEST_F(ImageTrack, ValuesAtATime) {
  TImageFrameList track(film);
  track.SetLength(5);
  struct Row {
    const char* what;
    std::int32_t from_angle, to_angle;
    std::int32_t angles[5];
  };
  // ValuesAt reports angles in its own units, where a full turn of 360 lands back on 0 and a
  // constant -1 reads as 254.
  const Row rows[] = {
      {"0 to 360", 0, 360, {0, 51, 102, 154, 0}},
      {"-1 stays", -1, -1, {254, 254, 254, 254, 254}},
      {"0 and 0", 0, 0, {0, 0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    track.SetFromAngle(row.from_angle);
    track.SetToAngle(row.to_angle);
    for (int t = 0; t < 5; ++t) EXPECT_EQ(track.ValuesAt(t, {}).angle, row.angles[t]) << row.what << " t " << t;
  }
  track.SetFromZoomX(1.5);
  track.SetToZoomX(1.5);
  track.SetFromZoomY(0.999);
  track.SetToZoomY(0.999);
  // Zoom is reported in 256ths and truncated: 1.5 * 256 = 384, while 0.999 * 256 = 255.744 gives
  // 255.
  EXPECT_EQ(track.ValuesAt(2, {}).zoom_x, 384);
  EXPECT_EQ(track.ValuesAt(2, {}).zoom_y, 255);
  // Doubles no number can hold saturate; NaN counts as 0.
  track.SetFromZoomX(std::numeric_limits<double>::quiet_NaN());
  track.SetToZoomX(1e300);
  track.SetFromZoomY(-std::numeric_limits<double>::infinity());
  // NaN at the start gives 0, 1e300 at the end saturates to INT32_MAX, and minus infinity to
  // INT32_MIN.
  EXPECT_EQ(track.ValuesAt(0, {}).zoom_x, 0);
  EXPECT_EQ(track.ValuesAt(4, {}).zoom_x, INT32_MAX);
  EXPECT_EQ(track.ValuesAt(0, {}).zoom_y, INT32_MIN);
  track.ValuesAt(2, {});
  // Alpha: 0 and 0 stay 255; 128 to 0 runs to 255; a negative value adds.
  EXPECT_EQ(track.ValuesAt(2, {}).alpha, 255);
  track.SetFromAlpha(128);
  // With length 5, alpha moves from 128 to 255 over four steps of 127 / 4 = 31.75, truncated: 159,
  // 191, 223, then 255 at t 4.
  const std::int32_t alphas[] = {128, 159, 191, 223, 255};
  for (int t = 0; t < 5; ++t) EXPECT_EQ(track.ValuesAt(t, {}).alpha, alphas[t]);
  track.SetFromAlpha(-20);
  track.SetToAlpha(-20);
  EXPECT_EQ(track.ValuesAt(1, {}).alpha, 276);
  // The offset is the anchor less the frame's.
  track.SetAnchor({10, 20});
  // Anchor (10, 20) less the frame's (3, 4) gives the offset (7, 16).
  EXPECT_EQ(track.ValuesAt(0, TPoint{3, 4}).offset_x, 7);
  EXPECT_EQ(track.ValuesAt(0, TPoint{3, 4}).offset_y, 16);
  // A clip narrower than a pixel in either direction is no clip.
  track.SetFromClipPos({1, 2});
  track.SetToClipPos({1, 2});
  // At t 0 the size is 0 wide, so no clip at all; at t 4 the full end clip (1, 2, 8, 9) applies.
  track.SetFromClipSize({0, 9});
  track.SetToClipSize({8, 9});
  EXPECT_EQ(track.ValuesAt(0, {}).clip, (TTrackClip{}));
  EXPECT_EQ(track.ValuesAt(4, {}).clip, (TTrackClip{1, 2, 8, 9}));
}

// While a parent is set, the child's start getters report the parent's end values, yet the start
// setters still store the child's own, which show again once the parent is removed.
TEST_F(ImageTrack, StartSettersStoreEvenWithAParentWhoseEndValuesTheyShow) {
  auto* parent = static_cast<TImageFrameList*>(film.AddTrack(std::make_unique<TImageFrameList>(film)));
  auto* child = static_cast<TImageFrameList*>(film.AddTrack(std::make_unique<TImageFrameList>(film)));
  parent->SetToPosition({4, 5});
  parent->SetToZoomX(2.0);
  child->SetParent(parent);
  child->SetFromPosition({9, 9});
  child->SetFromZoomX(3.0);
  EXPECT_EQ(child->GetFromPosition(), (TPoint{4, 5}));
  EXPECT_EQ(child->GetFromZoomX(), 2.0);
  child->SetParent(nullptr);
  EXPECT_EQ(child->GetFromPosition(), (TPoint{9, 9}));
  EXPECT_EQ(child->GetFromZoomX(), 3.0);
}

// Normal mode: the track makes its own image under the scene's first base and shows the surface of
// the frame current at the film time.
TEST_F(ImageTrack, NormalModeShowsTheFrameOnAnImageOfTheOwnerScene) {
  fixture::MotionFixtureImagePart part;
  part.anchorX = 2, part.anchorY = 1;
  part.fromX = 10, part.fromY = 20, part.toX = 10, part.toY = 20;
  part.fromZoomX = 2.0, part.toZoomX = 2.0;
  part.source = "a.pel";
  Load(OneTrackFilm(kImageTrack, fixture::ImageTrackPart(part, 108), 108, 20, 6));
  film.SetTime(7);  // 6 ticks of frame 0, then frame 1
  auto* image = dynamic_cast<TVornImage*>(Only().GetComponent());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetName().substr(0, 1), "\x01");
  EXPECT_EQ(image->GetParent(), world.scene->GetBase(0));
  // At time 7 the track is in frame 1, so the image shows frame 1's surface.
  EXPECT_EQ(image->GetExternalSurface(), &static_cast<TImageFrame*>(Only().GetFrame(1))->Frame().Surface());
  EXPECT_EQ(image->GetLeft(), 10);
  EXPECT_EQ(image->GetTop(), 20);
  EXPECT_EQ(image->GetOffsetX(), 2);
  // Zoom 2.0 in 256ths is 512; the priority is the track's 6.
  EXPECT_EQ(image->GetZoomX(), 512);
  EXPECT_EQ(image->GetPriority(), 6);
  EXPECT_TRUE(image->GetCaptureMask());
}

// Direct mode: the film drives the target it was given and adds no object to the scene.
TEST_F(ImageTrack, DirectModeDrivesThePictureOfTheTarget) {
  auto* target = CreateObject<TVornImage>(*world.scene);
  target->SetParent(world.scene->ActiveLayer());
  fixture::MotionFixtureImagePart part;
  part.fromX = 0, part.toX = 40, part.fromY = 4, part.toY = 4;
  part.fromZoomX = 1.5, part.toZoomX = 1.5, part.fromZoomY = 0.5, part.toZoomY = 0.5;
  part.source = "a.pel";
  film.SetDirect(true);
  film.SetTarget(target);
  film.SetBasePriority(100);
  const int objects = world.scene->GetObjectCount();
  Load(OneTrackFilm(kImageTrack, fixture::ImageTrackPart(part, 108), 108, 5, 6));
  film.SetTime(2);
  EXPECT_EQ(world.scene->GetObjectCount(), objects);
  EXPECT_EQ(target->GetExternalSurface(), &static_cast<TImageFrame*>(Only().GetFrame(0))->Frame().Surface());
  // Zoom 1.5 and 0.5 are 384 and 128 in 256ths: 384 * 8 / 256 = 12 wide, 128 * 4 / 256 = 2 high.
  EXPECT_EQ(target->GetWidth(), 384 * 8 / 256);
  EXPECT_EQ(target->GetHeight(), 128 * 4 / 256);
  EXPECT_EQ(target->GetSubPriority(), 6);
  // At time 2 of length 5, x is halfway from 0 to 40, giving 20.
  EXPECT_EQ(target->GetMotionLeft(), 20);
  EXPECT_EQ(target->GetMotionTop(), 4);
  EXPECT_EQ(target->GetZoomX(), 384);
  EXPECT_TRUE(target->GetCaptureMask());
}

// A preview menu's picture keeps its own CAPTUREMASK when a film plays on it.
TEST_F(ImageTrack, APreviewPictureKeepsItsCaptureMask) {
  // A preview picture whose capture mask is switched off must keep it off while a film drives it.
  auto* target = CreateObject<TVornPrevImages>(*world.scene);
  target->SetParent(world.scene->ActiveLayer());
  target->SetCaptureMask(false);
  fixture::MotionFixtureImagePart part;
  part.source = "a.pel";
  film.SetDirect(true);
  film.SetTarget(target);
  Load(OneTrackFilm(kImageTrack, fixture::ImageTrackPart(part, 108), 108, 5));
  film.SetTime(1);
  EXPECT_EQ(target->GetExternalSurface(), &static_cast<TImageFrame*>(Only().GetFrame(0))->Frame().Surface());
  EXPECT_FALSE(target->GetCaptureMask());
}

// Leaving the window and freeing the track both invalidate the picture while it still shows.
TEST_F(ImageTrack, ReleasingThePictureInvalidatesItFirst) {
  // The same checks run for leaving the time window (time 9 is past length 5) and for clearing the
  // film.
  for (const bool by_destruction : {false, true}) {
    fixture::MotionFixtureImagePart part;
    part.fromX = 10, part.fromY = 20, part.toX = 10, part.toY = 20;
    part.source = "a.pel";
    Load(OneTrackFilm(kImageTrack, fixture::ImageTrackPart(part, 108), 108, 5));
    film.SetTime(0);
    auto* image = dynamic_cast<TVornImage*>(Only().GetComponent());
    ASSERT_NE(image, nullptr);
    // Earlier dirty rects are dropped, so any rect found afterwards was added by the release.
    world.scene->GetBase(0)->DirtyRects().Clear();
    if (by_destruction) {
      film.Clear();
    } else {
      film.SetTime(9);
    }
    EXPECT_TRUE(world.scene->IsPendingDelete(image));
    EXPECT_EQ(image->GetExternalSurface(), nullptr);
    ASSERT_GE(world.scene->GetBase(0)->DirtyRects().Count(), 1) << by_destruction;
    // The 8 x 4 frame at (10, 20) covers (10, 20) to (18, 24), right and bottom exclusive.
    EXPECT_EQ(world.scene->GetBase(0)->DirtyRects().GetRect(0), (TRect{10, 20, 18, 24}));
    // Freeing the deleted image lets the next pass start from a clean scene.
    world.scene->FreePendingDeletes();
  }
}

// A source that names no file still gives one frame; the test expects it 8 pixels wide.
TEST_F(ImageTrack, AMissingPictureIsTheCachesBlankFrame) {
  TImageFrameList track(film);
  track.SetSource("none.pel");
  ASSERT_EQ(track.FrameCount(), 1);
  EXPECT_EQ(track.GetWidth(), 8);
}

// Tracks naming one picture share what its frames' delays come to: when the cache reads the
// picture again with other delays, every one of them plays by the new ones.
TEST_F(ImageTrack, TracksOfOnePictureFollowItsDelaysReadAgain) {
  // The tile track is used through TImageFrameList below, so both kinds go through the same frame
  // timing.
  TImageFrameList first(film);
  TTileFrameList second(film);
  first.SetSource("a.pel");
  second.SetSource("a.pel");
  // 6, 2, 2, 1 ticks: time 3 is in frame 0, time 7 in frame 1.
  EXPECT_EQ(first.KeyIndexAt(3), 0);
  EXPECT_EQ(second.KeyIndexAt(7), 1);
  world.AddPicture("a.pel", {Frame(8, 4, 50), Frame(8, 4, 50), Frame(8, 4, 50), Frame(8, 4, 50)});
  // Dropping the file from the cache and cycling its surfaces makes the picture be read again with
  // 50 ms delays.
  world.engine.files().Cache().Remove("a.pel");
  world.cache->ReleaseSurfaces();
  world.cache->RestoreSurfaces();
  // 3 ticks each; the loop period stays what the source set.
  for (TImageFrameList* track : {&first, static_cast<TImageFrameList*>(&second)}) {
    // 50 ms is 3 ticks, so frame 0 covers times 0 to 2, frame 1 times 3 to 5 and frame 2 times 6
    // to 8.
    EXPECT_EQ(track->KeyIndexAt(3), 1);
    EXPECT_EQ(track->KeyIndexAt(7), 2);
    EXPECT_EQ(track->GetFrame(2)->GetDuration(), 3);
    // The four new frames now total 12 ticks, but the period keeps the 11 the source set.
    EXPECT_EQ(track->GetLoopPeriod(), 11);
  }
}

// A film of many image or tile tracks naming one picture of many frames: each track costs what
// one naming a picture of one frame costs, loaded and played, so the film holds its tracks plus
// its picture.
TEST(ImageTrackCost, ATrackCostsTheSameWhateverFramesItsPictureHas) {
  // Without the allocation gate no bytes can be measured, so the test is skipped.
  if (!TAllocationDrill::GateActive()) GTEST_SKIP() << "the gate sees no allocations in this build";
  constexpr int kManyFrames = 4096;
  constexpr int kTracks = 33;
  TPictureWorld world;
  world.AddPicture("one.pel", {Frame(1, 1, 20)});
  world.AddPicture("many.pel", std::vector<TPictureFrame>(kManyFrames, Frame(1, 1, 20)));
  world.Start();
  // The pictures stay in the cache, so what a film holds is its own.
  const int holder = 0;
  for (const char* name : {"one.pel", "many.pel"}) ASSERT_NE(&PelkMan->Acquire(&holder, name, false, false), nullptr);

  // Bytes held by a film of `tracks` tracks of the type loaded and shown at a few times.
  const auto film_bytes = [&](std::uint8_t type, const char* picture, int tracks) {
    fixture::MotionFixtureImagePart image;
    image.source = picture;
    fixture::MotionFixtureTrack track;
    track.type = type;
    track.length = 100;
    track.ownPart = type == kTileTrack ? fixture::TileTrackPart(image, {}, 108) : fixture::ImageTrackPart(image, 108);
    fixture::MotionFixture file;
    // Every track is an identical copy, so films differ only in how many tracks they hold.
    file.tracks.assign(static_cast<std::size_t>(tracks), track);
    TFilmManager film;
    film.SetOwnerList(world.scene.get());
    std::int64_t held = 0;
    {
      // Only allocations made while the scope is open are counted, and they are read before the
      // film is cleared.
      TMemoryScope scope(TMemoryScopeKind::kFilm);
      TMemoryStream stream(fixture::WriteMotionFixture(file));
      film.LoadFromStream(stream, "film.vmn");
      for (const std::int32_t t : {0, 1, 50, 99}) film.SetTime(t);
      held = scope.Held();
    }
    film.Clear();
    world.scene->FreePendingDeletes();
    return held;
  };
  for (const std::uint8_t type : {kImageTrack, kTileTrack}) {
    SCOPED_TRACE(type == kTileTrack ? "tile" : "image");
    const auto per_track = [&](const char* picture) {
      // Subtracting the one-track film removes the film's fixed cost; dividing by the 32 extra
      // tracks leaves the cost of one track.
      return (film_bytes(type, picture, kTracks) - film_bytes(type, picture, 1)) / (kTracks - 1);
    };
    const std::int64_t one_frame = per_track("one.pel");
    const std::int64_t many_frames = per_track("many.pel");
    EXPECT_GT(one_frame, 0);
    // Made for each track, the frames of the picture alone would come to 8 bytes or more each.
    EXPECT_LT(many_frames, one_frame + kManyFrames) << one_frame << " bytes a track of a one-frame picture";
  }
  // Releases the hold taken above, so the pictures can leave the cache.
  for (const char* name : {"one.pel", "many.pel"}) PelkMan->Find(name)->Release(&holder);
}

// ---- tile track ----

TEST_F(ImageTrack, TileRecordsReadTheirOwnPartAndTheSecondClipBlockWins) {
  // The tile's own fields, 16 + 16 + 2 + 8 = 42 bytes, follow the source.
  const char tile_fields[] = R"(
    10 00 00 00  20 00 00 00  30 00 00 00  40 00 00 00   # sizes 16 x 32 -> 48 x 64
    01 00 00 00  02 00 00 00  03 00 00 00  04 00 00 00   # scrolls 1, 2 -> 3, 4
    01 02                                                # scroll modes
    09 00 00 00  0a 00 00 00                             # distances 9, 10
  )";
  // The tile's own clip block, 32 + 2 = 34 bytes, read from version 101 and placed after the tile
  // fields; its values replace those of the image clip block.
  const char second_clip[] = R"(
    0b 00 00 00  0c 00 00 00  0d 00 00 00  0e 00 00 00
    0f 00 00 00  10 00 00 00  11 00 00 00  12 00 00 00
    02 01
  )";
  // Version 100 has no clip block at all; version 101 has one before the source and one after the
  // tile fields.
  for (const int version : {100, 101}) {
    const std::vector<std::uint8_t> bytes =
        version == 100 ? Joined({kCommon, kImageFields, kSource, tile_fields})
                       : Joined({kCommon, kImageFields, kClip, kSource, tile_fields, second_clip});
    TMemoryStream stream(bytes);
    TTileFrameList track(film);
    track.LoadFromStream(stream, "", version);
    // The whole record must be consumed, second clip block included.
    EXPECT_EQ(stream.Position(), stream.Size());
    EXPECT_EQ(track.GetFromWidth(), 16);
    EXPECT_EQ(track.GetToHeight(), 64);
    EXPECT_EQ(track.GetFromScrollY(), 2);
    EXPECT_EQ(track.GetToScrollX(), 3);
    EXPECT_EQ(track.GetScrollXMode(), 1);
    EXPECT_EQ(track.GetScrollYMode(), 2);
    EXPECT_EQ(track.GetDistanceX(), 9);
    EXPECT_EQ(track.GetDistanceY(), 10);
    EXPECT_EQ(track.GetFromClipPos(), version == 100 ? (TPoint{0, 0}) : (TPoint{11, 12}));
    EXPECT_EQ(track.GetToClipSize(), version == 100 ? (TPoint{0, 0}) : (TPoint{17, 18}));
    EXPECT_EQ(track.GetClipXMode(), version == 100 ? 0 : 2);
    if (version == 101) {
      // Written back in the newest layout, the clip block twice.
      TMemoryStream saved;
      track.SaveToStream(saved, "");
      // The saved record has the doubled length, the winning clip in both clip places, and zoom y
      // as a copy of zoom x (1.5 to 2.0, mode 1).
      const std::vector<std::uint8_t> expected =
          Joined({kCommonDoubled, kImageFields, second_clip, "00 00 00 00 00 00 f8 3f  00 00 00 00 00 00 00 40  01", kSource,
                  tile_fields, second_clip});
      EXPECT_EQ(saved.Bytes(), expected);
      fixture::MotionFixtureImagePart image;
      image.source = "a.pel";
      // For version 101 a tile part is its image part plus the 42 bytes of tile fields and the 34
      // of the second clip block.
      EXPECT_EQ(fixture::TileTrackPart(image, {}, 101).size(), fixture::ImageTrackPart(image, 101).size() + 42 + 34);
    }
  }
}

// A start or end tile size left at 0 takes the 8 x 4 of the first frame when prepared, while a
// size that was set, such as the end width 30, stays.
TEST_F(ImageTrack, TileSizesStillZeroComeFromTheFirstFrameWhenPrepared) {
  fixture::MotionFixtureImagePart image;
  image.source = "a.pel";
  fixture::MotionFixtureTilePart tile;
  tile.toWidth = 30;
  Load(OneTrackFilm(kTileTrack, fixture::TileTrackPart(image, tile, 108), 108, 4));
  EXPECT_EQ(Only().GetFromWidth(), 8);
  EXPECT_EQ(Only().GetToWidth(), 30);
  EXPECT_EQ(Only().GetFromHeight(), 4);
  EXPECT_EQ(Only().GetToHeight(), 4);
}

// Unlike the image start setters, the tile's start setters for size and scroll store nothing while
// a parent is set.
TEST_F(ImageTrack, TileStartSettersOfSizeAndScrollDoNothingWithAParent) {
  auto* parent = static_cast<TTileFrameList*>(film.AddTrack(std::make_unique<TTileFrameList>(film)));
  auto* child = static_cast<TTileFrameList*>(film.AddTrack(std::make_unique<TTileFrameList>(film)));
  parent->SetToWidth(7);
  parent->SetToScrollX(8);
  child->SetParent(parent);
  child->SetFromWidth(70);
  child->SetFromScrollX(80);
  child->SetFromAngle(9);  // an image start value: stored
  EXPECT_EQ(child->GetFromWidth(), 7);
  EXPECT_EQ(child->GetFromScrollX(), 8);
  child->SetParent(nullptr);
  // The widths and scrolls set under the parent were never stored, so they read 0 once the parent
  // is gone.
  EXPECT_EQ(child->GetFromWidth(), 0);
  EXPECT_EQ(child->GetFromScrollX(), 0);
  EXPECT_EQ(child->GetFromAngle(), 9);
}

// Time 1 of length 3 is halfway through, so every value is the midpoint of its start and end.
TEST_F(ImageTrack, TheTileTrackSizesByTheRightEdgeAndScrolls) {
  fixture::MotionFixtureImagePart image;
  image.fromX = 10, image.toX = 20, image.fromY = 5, image.toY = 5;
  image.source = "a.pel";
  fixture::MotionFixtureTilePart tile;
  tile.fromWidth = 30, tile.toWidth = 50, tile.fromHeight = 8, tile.toHeight = 8;
  tile.fromScrollX = 0, tile.toScrollX = 10, tile.distanceX = 12;
  Load(OneTrackFilm(kTileTrack, fixture::TileTrackPart(image, tile, 108), 108, 3, 4));
  film.SetTime(1);
  auto* shown = dynamic_cast<TVornTile*>(Only().GetComponent());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->GetParent(), world.scene->GetBase(0));
  // x 15, right (39 + 69) / 2 = 54.
  EXPECT_EQ(shown->GetLeft(), 15);
  // The right edge moves from 10 + 30 - 1 = 39 to 20 + 50 - 1 = 69, which puts it at 54, so the
  // width is 40.
  EXPECT_EQ(shown->GetWidth(), 54 - 15 + 1);
  EXPECT_EQ(shown->GetHeight(), 8);
  // Scroll x halfway from 0 to 10 is 5.
  EXPECT_EQ(shown->GetScrollX(), 5);
  EXPECT_EQ(shown->GetDistanceX(), 12);
  EXPECT_EQ(shown->GetPriority(), 4);
  // Direct mode: the target's priority is the film's base plus the track's.
  TFilmManager direct;
  auto* target = CreateObject<TVornTile>(*world.scene);
  direct.SetOwnerList(world.scene.get());
  direct.SetDirect(true);
  direct.SetTarget(target);
  direct.SetBasePriority(100);
  TMemoryStream stream(OneTrackFilm(kTileTrack, fixture::TileTrackPart(image, tile, 108), 108, 3, 4));
  direct.LoadFromStream(stream, "film.vmn");
  direct.SetTime(2);
  // At time 2, the last tick, the target gets the end values, and its priority is the base 100
  // plus the track's 4.
  EXPECT_EQ(target->GetPriority(), 104);
  EXPECT_EQ(target->GetMotionLeft(), 20);
  EXPECT_EQ(target->GetWidth(), 50);
  EXPECT_EQ(target->GetScrollX(), 10);
  EXPECT_EQ(target->GetDistanceX(), 12);
}

}  // namespace
}  // namespace vorn
