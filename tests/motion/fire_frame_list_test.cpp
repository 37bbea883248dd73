/*
 * Tests the fire track, TFireFrameList. They check its defaults on a film of a given size, its
 * record layout read from and written to a stream, and how it plays in a scene through a TVornFire
 * component. Chained fire tracks start from their parent's end values and share one fire. In
 * direct mode the film drives an existing target instead of creating a component. The FirePlay
 * fixture gives a 640 x 480 scene and film and adds tracks through the film's AddTrack.
 */
#include "motion/fire_frame_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "components/vorn_base_list.h"
#include "components/vorn_fire.h"
#include "fixture/motion_fixture.h"
#include "foundation/stream.h"
#include "motion/film_manager.h"
#include "support/motion/hex_bytes.h"

namespace vorn {
namespace {

using testing::Hex;

// The film is 640 wide, and the default width 160 at zoom 4.0 covers it: 160 x 4 = 640.
TEST(FireTrack, CreationDefaults) {
  TFilmManager film;
  film.SetSize(640, 480);
  std::unique_ptr<TCustomFrameList> made = CreateFrameList(film, kFireTrack);
  auto* track = dynamic_cast<TFireFrameList*>(made.get());
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->GetTypeId(), kFireTrack);
  EXPECT_EQ(track->GetFromWidth(), 160);
  EXPECT_EQ(track->GetToWidth(), 160);
  EXPECT_EQ(track->GetFromHeight(), 30);
  EXPECT_EQ(track->GetToHeight(), 30);
  EXPECT_EQ(track->GetFromZoomX(), 4.0);
  EXPECT_EQ(track->GetToZoomY(), 4.0);
  EXPECT_EQ(track->GetPower(), 100);
  ASSERT_EQ(track->FrameCount(), 1);
  EXPECT_EQ(track->GetFrame(0)->GetWidth(), 160);
}

// Common record (27 bytes, version 108) then the fire part, field by field.
const char kFireRecord[] = R"(
ff ff ff ff  0a 00 00 00  00 00 00 00  02 00 00 00  00 00 00 00  05 00 00 00  00 00 00
0a 00 00 00  14 00 00 00   # from position 10, 20
1e 00 00 00  28 00 00 00   # to position 30, 40
01 02                      # x mode, y mode
64 00 00 00  32 00 00 00   # from size 100 x 50
c8 00 00 00  19 00 00 00   # to size 200 x 25
03 00 00 00  04 00 00 00   # from clip position
05 00 00 00  06 00 00 00   # from clip size
07 00 00 00  08 00 00 00   # to clip position
09 00 00 00  0a 00 00 00   # to clip size
01 02                      # clip modes
00 00 00 00 00 00 00 40    # from zoom x 2.0
00 00 00 00 00 00 f8 3f    # from zoom y 1.5
00 00 00 00 00 00 10 40    # to zoom x 4.0
00 00 00 00 00 00 e0 3f    # to zoom y 0.5
03 00                      # zoom modes
c8 00 00 00                # power 200
)";

// Reading must consume exactly the record, and saving must write back identical bytes.
TEST(FireTrack, ReadsAndWritesTheRecord) {
  const std::vector<std::uint8_t> bytes = Hex(kFireRecord);
  TMemoryStream stream(bytes);
  TFilmManager film;
  TFireFrameList track(film);
  track.LoadFromStream(stream, "", 108);
  EXPECT_EQ(stream.Position(), stream.Size());
  EXPECT_EQ(track.GetFromPosition(), (TPoint{10, 20}));
  EXPECT_EQ(track.GetToPosition(), (TPoint{30, 40}));
  EXPECT_EQ(track.GetYMode(), 2);
  EXPECT_EQ(track.GetFromWidth(), 100);
  EXPECT_EQ(track.GetToHeight(), 25);
  EXPECT_EQ(track.GetToClipSize(), (TPoint{9, 10}));
  EXPECT_EQ(track.GetFromZoomX(), 2.0);
  EXPECT_EQ(track.GetFromZoomY(), 1.5);
  EXPECT_EQ(track.GetToZoomX(), 4.0);
  EXPECT_EQ(track.GetToZoomY(), 0.5);
  EXPECT_EQ(track.GetZoomXMode(), 3);
  EXPECT_EQ(track.GetZoomYMode(), 0);
  EXPECT_EQ(track.GetPower(), 200);
  TMemoryStream saved;
  track.SaveToStream(saved, "");
  EXPECT_EQ(saved.Bytes(), bytes);
  // The fixture writer's fire part is the same bytes.
  fixture::MotionFixtureFirePart part;
  part.rect = {10, 20, 30, 40, 1, 2, 100, 50, 200, 25, {3, 4, 5, 6, 7, 8, 9, 10, 1, 2}};
  part.fromZoomX = 2.0, part.fromZoomY = 1.5, part.toZoomX = 4.0, part.toZoomY = 0.5;
  part.zoomXMode = 3, part.zoomYMode = 0, part.power = 200;
  // The fixture part is compared with the bytes after the common record, which is
  // kCommonRecordBytes long.
  EXPECT_EQ(fixture::FireTrackPart(part),
            std::vector<std::uint8_t>(bytes.begin() + TCustomFrameList::kCommonRecordBytes, bytes.end()));
}

TEST(FireTrack, ARecordCutShortKeepsTheRest) {
  std::vector<std::uint8_t> bytes = Hex(kFireRecord);
  // Removing 22 bytes drops the power (4), the zoom modes (2) and both 8-byte end zooms, so from
  // zoom y is the last field read.
  bytes.erase(bytes.end() - (4 + 2 + 16), bytes.end());  // without power, zoom modes and to zoom y
  TMemoryStream stream(bytes);
  TFilmManager film;
  TFireFrameList track(film);
  track.LoadFromStream(stream, "", 108);
  EXPECT_EQ(track.GetFromZoomY(), 1.5);
  // The missing to zoom x and power keep the values the track had before reading: 4.0 and 100.
  EXPECT_EQ(track.GetToZoomX(), 4.0);
  EXPECT_EQ(track.GetPower(), 100);
}

class FirePlay : public ::testing::Test {
 protected:
  FirePlay() {
    scene.SetWidth(640);
    scene.SetHeight(480);
    film.SetOwnerList(&scene);
    film.SetSize(640, 480);
  }
  // The parent is set after the start and length, as a maintainer would change a track.
  TFireFrameList* Add(std::int32_t start, std::int32_t length, TFireFrameList* parent = nullptr) {
    auto* track = static_cast<TFireFrameList*>(film.AddTrack(std::make_unique<TFireFrameList>(film)));
    track->SetStart(start);
    track->SetLength(length);
    if (parent != nullptr) track->SetParent(parent);
    return track;
  }
  // Fires that are pending deletion are not counted, so a removed fire counts as gone at once.
  int Fires() const {
    int count = 0;
    for (int i = 0; i < scene.GetObjectCount(); ++i) {
      const TVornObject* object = scene.GetObject(i);
      if (dynamic_cast<const TVornFire*>(object) != nullptr && !scene.IsPendingDelete(object)) ++count;
    }
    return count;
  }
  TVornBaseList scene;
  TFilmManager film;
};

// Zoom 1024 stands for 4.0, 256 per unit, and shows the 160 x 30 original as 640 x 120.
TEST_F(FirePlay, ADefaultTrackOnA640WideFilmShowsA640By120Fire) {
  TFireFrameList* track = Add(0, 10);
  track->SetPriority(3);
  film.SetTime(0);
  auto* fire = dynamic_cast<TVornFire*>(track->GetComponent());
  ASSERT_NE(fire, nullptr);
  EXPECT_EQ(fire->GetParent(), scene.GetBase(0));
  EXPECT_EQ(fire->GetOrigWidth(), 160);
  EXPECT_EQ(fire->GetOrigHeight(), 30);
  EXPECT_EQ(fire->GetZoomX(), 1024);
  EXPECT_EQ(fire->GetZoomY(), 1024);
  EXPECT_EQ(fire->GetWidth(), 640);
  EXPECT_EQ(fire->GetHeight(), 120);
  EXPECT_EQ(fire->GetPower(), 100);
  EXPECT_EQ(fire->GetPriority(), 3);
  EXPECT_EQ(fire->GetName().front(), '\x01');
}

// With length 3 the values run from tick 0 to tick 2, so tick 1 is the midpoint: left 0 to 40
// gives 20, width 10 to 30 gives 20, and zoom 2.0 gives 512.
TEST_F(FirePlay, ValuesMoveFromStartToEnd) {
  TFireFrameList* track = Add(0, 3);
  track->SetFromPosition({0, 10});
  track->SetToPosition({40, 30});
  track->SetFromWidth(10);
  track->SetToWidth(30);
  track->SetFromZoomX(1.0);
  track->SetToZoomX(3.0);
  track->SetToZoomY(std::numeric_limits<double>::quiet_NaN());
  film.SetTime(1);
  auto* fire = dynamic_cast<TVornFire*>(track->GetComponent());
  ASSERT_NE(fire, nullptr);
  EXPECT_EQ(fire->GetLeft(), 20);
  EXPECT_EQ(fire->GetTop(), 20);
  EXPECT_EQ(fire->GetOrigWidth(), 20);
  EXPECT_EQ(fire->GetZoomX(), 512);
  film.SetTime(2);
  // The NaN end zoom gives zoom 0, which is stored as 1.
  EXPECT_EQ(fire->GetZoomY(), 1) << "NaN gives zoom 0, stored as 1";
}

// The second track starts at 5 and ends at 10, so the chain runs from tick 0 to tick 10.
TEST_F(FirePlay, ChainedTracksShareOneFireUntilTheChainEnds) {
  TFireFrameList* first = Add(0, 5);
  TFireFrameList* second = Add(5, 5, first);
  second->SetPower(7);
  film.SetTime(2);
  TVornControl* fire = first->GetComponent();
  ASSERT_NE(fire, nullptr);
  film.SetTime(7);
  // The first track's component stays in use during the second track, with the second track's
  // power 7.
  EXPECT_EQ(first->GetComponent(), fire) << "kept across the boundary";
  EXPECT_EQ(second->GetComponent(), nullptr);
  EXPECT_EQ(fire->GetPower(), 7);
  EXPECT_EQ(Fires(), 1);
  // Going back into the first track keeps the same fire instead of making a new one.
  film.SetTime(4);
  EXPECT_EQ(first->GetComponent(), fire);
  // Past the chain's end the fire is removed.
  film.SetTime(12);
  EXPECT_EQ(first->GetComponent(), nullptr);
  EXPECT_EQ(Fires(), 0);
}

// A track that follows another starts from the other's end values, whatever it stores itself,
// and writes them as its own start.
TEST_F(FirePlay, AChainedTrackStartsFromItsParentsEndValues) {
  TFireFrameList* first = Add(0, 5);
  first->SetToPosition({100, 50});
  first->SetToWidth(80);
  first->SetToHeight(20);
  first->SetToZoomX(2.0);
  first->SetToZoomY(0.5);
  first->SetToClipPos({3, 4});
  first->SetToClipSize({60, 10});
  // Start 0 is given, but the parent's length 5 makes the second track begin at tick 5.
  TFireFrameList* second = Add(0, 5, first);
  second->SetFromZoomX(3.0);  // stored, but the parent's end stands while the parent is set
  second->SetFromZoomY(1.5);
  second->SetToPosition({0, 0});
  second->SetToZoomX(1.0);
  second->SetToZoomY(1.0);
  EXPECT_EQ(second->GetFromZoomX(), 2.0);
  EXPECT_EQ(second->GetFromZoomY(), 0.5);
  film.SetTime(5);  // the second track's first tick
  auto* fire = dynamic_cast<TVornFire*>(first->GetComponent());
  ASSERT_NE(fire, nullptr);
  EXPECT_EQ(fire->GetLeft(), 100);
  EXPECT_EQ(fire->GetTop(), 50);
  EXPECT_EQ(fire->GetOrigWidth(), 80);
  EXPECT_EQ(fire->GetOrigHeight(), 20);
  // The parent's end zooms 2.0 and 0.5 become 512 and 128 at 256 per unit.
  EXPECT_EQ(fire->GetZoomX(), 512);
  EXPECT_EQ(fire->GetZoomY(), 128);
  EXPECT_EQ(fire->GetClipLeft(), 3);
  EXPECT_EQ(fire->GetClipWidth(), 60);
  TMemoryStream saved;
  second->SaveToStream(saved, "");
  // After the common record: position (18), size (16) and clip (34) blocks, then the zooms.
  const std::vector<std::uint8_t> bytes = saved.Bytes();
  // 27 + 18 + 16 + 34 = 95 bytes come before the two start zooms.
  const auto zooms = static_cast<std::size_t>(TCustomFrameList::kCommonRecordBytes + 18 + 16 + 34);
  ASSERT_GE(bytes.size(), zooms + 16);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + zooms, bytes.begin() + zooms + 16),
            Hex("00 00 00 00 00 00 00 40  00 00 00 00 00 00 e0 3f"))
      << "the start zooms are written as 2.0 and 0.5";
  second->SetParent(nullptr);
  EXPECT_EQ(second->GetFromZoomX(), 3.0) << "the stored start comes back without the parent";
}

TEST_F(FirePlay, DirectModeDrivesTheTarget) {
  TVornFire* target = CreateObject<TVornFire>(scene);
  TFireFrameList* track = Add(0, 3);
  track->SetFromPosition({4, 6});
  track->SetToPosition({4, 6});
  track->SetPriority(2);
  film.SetDirect(true);
  film.SetTarget(target);
  film.SetBasePriority(10);
  // Direct mode must create no objects; the count is compared after the tick.
  const int objects = scene.GetObjectCount();
  film.SetTime(1);
  EXPECT_EQ(scene.GetObjectCount(), objects);
  EXPECT_EQ(target->GetMotionLeft(), 4);
  EXPECT_EQ(target->GetMotionTop(), 6);
  // The target's priority is the base priority plus the track's: 10 + 2 = 12.
  EXPECT_EQ(target->GetPriority(), 12);
  EXPECT_EQ(target->GetOrigWidth(), 160);
  EXPECT_EQ(target->GetZoomX(), 1024);
  // Tick 9 is past the track's ticks 0 to 2, so the target keeps its values.
  film.SetTime(9);
  EXPECT_EQ(target->GetOrigWidth(), 160) << "outside the window nothing happens";
}

}  // namespace
}  // namespace vorn
