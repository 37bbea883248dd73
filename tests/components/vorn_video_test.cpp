#include "components/vorn_video.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "components/component_factory.h"
#include "components/record_bytes.h"
#include "components/vorn_base_list.h"
#include "engine/engine_values.h"
#include "engine/script_files.h"
#include "foundation/scoped_seam.h"
#include "foundation/stream.h"
#include "foundation/vocabulary_codes.h"
#include "graphics/custom_dibx.h"
#include "media/library_world.h"
#include "media/media_managers.h"
#include "support/sound_fixtures.h"

namespace vorn {
namespace {

// A scene over the real media library and video manager, reading the movie fixtures.
class VideoTest : public ::testing::Test {
 protected:
  VideoTest() {
    files_seam.Install(&files);
    for (const char* name : {"movie.avi", "silent.avi"}) files.files[name] = {0};
    project_files.SetBaseDir(testing::SoundFixture("").string());
    saved_manager_ = VideoManager;
    VideoManager = &manager;
    GameClock = 1000;
    scene.SetWidth(640);
    scene.SetHeight(480);
  }
  ~VideoTest() override {
    scene_.reset();
    VideoManager = saved_manager_;
    GameClock = 0;
  }

  TVornVideo* NewVideo(const std::string& source) {
    auto* video = CreateObject<TVornVideo>(scene);
    video->SetParent(scene.ActiveLayer());
    video->SetSource(source);
    return video;
  }
  // Ticks in steps of 20 ms of game and media time until the video asks to go; the steps taken.
  int TickUntilGone(TVornVideo& video, int limit = 400) {
    for (int step = 1; step <= limit; ++step) {
      world.clock.Sleep(20);
      GameClock += 20;
      if (video.Tick()) return step;
    }
    return -1;
  }
  int EndEvents() {
    int count = 0;
    for (int i = 0; i < scene.Events().Count(); ++i) count += scene.Events().Item(i)->GetCode() == PR_ONPLAYEND;
    return count;
  }

  testing::LibraryWorld world;
  TVrFileManager project_files;
  TVideoManager manager{&world.library, &project_files, nullptr};
  TMemoryScriptFiles files;
  ScopedSeam<TScriptFiles> files_seam{SetScriptFiles};
  std::unique_ptr<TVornBaseList> scene_ = std::make_unique<TVornBaseList>();
  TVornBaseList& scene = *scene_;

 private:
  TVideoManager* saved_manager_ = nullptr;
};

TEST_F(VideoTest, FactoryMakesAStoppedOverlayVideoAtFullSize) {
  auto* video = dynamic_cast<TVornVideo*>(CreateComponentByType(scene, LT_VIDEO));
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->GetCompoType(), LT_VIDEO);
  EXPECT_EQ(video->GetPlayState(), LP_STOP);
  EXPECT_EQ(video->GetZoomX(), 256);
  EXPECT_TRUE(video->GetOverlay());
  EXPECT_EQ(video->item(), nullptr);
}

TEST_F(VideoTest, WidthFollowsZoomAndSourceInSixtyFourBits) {
  TVornVideo* video = NewVideo("movie.avi");
  video->SetPlayState(LP_PLAY);
  ASSERT_NE(video->item(), nullptr);
  EXPECT_EQ(video->GetWidth(), 66);
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {384, 99}, {100, 25}, {128, 33}, {0, 0}, {-5, 0}, {std::numeric_limits<std::int32_t>::max(), 553648127}};
  for (const auto& [zoom, width] : cases) {
    video->SetZoomX(zoom);
    EXPECT_EQ(video->GetZoomX(), std::max(zoom, 1)) << zoom;
    EXPECT_EQ(video->GetWidth(), width) << zoom;
  }
  video->SetZoomY(128);
  EXPECT_EQ(video->GetHeight(), 25);
}

TEST_F(VideoTest, OverlayPlacementClipsToTheLayerAndMapsTheSourceBack) {
  TVornVideo* video = NewVideo("movie.avi");
  video->SetZoomX(384);
  video->SetLeft(-1);
  video->SetPlayState(LP_PLAY);
  const TVornVideo::Placement placement = video->ComputePlacement();
  EXPECT_EQ(placement.destination.left, 0);
  EXPECT_EQ(placement.destination.right, 98);
  // One screen pixel in at zoom 384 is still source column 0.
  EXPECT_EQ(placement.source.left, 0);
  EXPECT_EQ(placement.source.right, 66);
  EXPECT_TRUE(placement.visible);
  EXPECT_TRUE(video->item()->GetVisible());

  // Hidden, or moved off the layer: the overlay goes; back again: it returns.
  video->SetVisible(false);
  EXPECT_FALSE(video->item()->GetVisible());
  video->SetVisible(true);
  EXPECT_TRUE(video->item()->GetVisible());
  video->SetLeft(-1000);
  EXPECT_FALSE(video->item()->GetVisible());
  video->SetLeft(10);
  EXPECT_TRUE(video->item()->GetVisible());
}

TEST_F(VideoTest, StopKeepsTheComponentAndAStoppingFadeRemovesBothAtItsEnd) {
  TVornVideo* video = NewVideo("movie.avi");
  video->SetPlayState(LP_PLAY);
  EXPECT_EQ(manager.items().size(), 1u);
  video->SetPlayState(LP_STOP);
  EXPECT_EQ(video->item(), nullptr);
  EXPECT_TRUE(manager.items().empty());
  EXPECT_FALSE(video->IsDeleted());

  video->SetDelay(200);
  video->SetPlayState(LP_PLAY);
  video->SetPlayState(LP_STOPFADE);
  EXPECT_EQ(video->item(), nullptr);
  EXPECT_EQ(manager.items().size(), 1u);
  const int steps = TickUntilGone(*video);
  EXPECT_GE(steps, 9);
  EXPECT_LE(steps, 12);
  // The faded movie does not play on behind the scene.
  EXPECT_TRUE(manager.items().empty());
}

TEST_F(VideoTest, SwitchingOverlayWhilePlayingResumesAtTheSamePosition) {
  TVornVideo* video = NewVideo("movie.avi");
  video->SetPlayState(LP_PLAY);
  world.clock.Sleep(600);
  const std::int32_t before = video->GetIndex();
  EXPECT_NEAR(before, 600, 20);
  video->SetOverlay(false);
  ASSERT_NE(video->item(), nullptr);
  EXPECT_NEAR(video->GetIndex(), before, 40);
  EXPECT_EQ(manager.items().size(), 1u);
  // In normal mode the picture reaches the frame surface when it is painted.
  ASSERT_TRUE(video->item()->NeedPaint());
  video->Paint();
  TCustomDIBX* frame = video->OwnPicture();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetWidth(), 66);
  EXPECT_FALSE(video->item()->NeedPaint());
}

TEST_F(VideoTest, TheEndEventGoesOutOncePerEnd) {
  TVornVideo* video = NewVideo("silent.avi");
  video->SetOnPlayEnd("p.vsb:end");
  video->SetPlayState(LP_PLAY);
  for (int step = 0; step < 150; ++step) {
    world.clock.Sleep(20);
    video->Tick();
  }
  EXPECT_EQ(EndEvents(), 1);
  // Rewound by the index and played to the end again: one more.
  video->SetIndex(1500);
  video->item()->Play();
  for (int step = 0; step < 60; ++step) {
    world.clock.Sleep(20);
    video->Tick();
  }
  EXPECT_EQ(EndEvents(), 2);
}

TEST_F(VideoTest, AMissingFileLeavesTheComponentEmpty) {
  TVornVideo* video = NewVideo("nothing.avi");
  video->SetPlayState(LP_PLAY);
  EXPECT_EQ(video->item(), nullptr);
  EXPECT_EQ(video->GetCount(), 0);
  EXPECT_EQ(video->GetWidth(), 0);
  TVornVideo* other = NewVideo("movie.avi");
  EXPECT_NEAR(other->GetCount(), 2080, 41);
  EXPECT_TRUE(manager.items().empty());
}

// A newest-layout record: the control, the image fields, then the video's own fields.
test::RecordBytes VideoRecord(std::uint8_t state, std::int32_t position, std::uint8_t overlay, std::uint8_t mute,
                              std::int32_t volume = 800) {
  test::RecordBytes r;
  ControlRecord(r, "v", 0, 5, 66, 0, 0);
  r.I32(255).I32(256).I32(0).U8(0).U8(0).U8(0).I32(256);  // alpha, zoom x, angle, flips, capture, zoom y
  r.Str("movie.avi").U8(0).U8(0).U8(0);                   // source, repeat, auto scrap, paused
  r.I32(volume).I32(-300).I32(0);                         // volume, balance, delay
  r.I32(position).U8(state);                              // position, play state
  r.Str("p.vsb:end").Str("");                             // on play end, on idle
  r.U8(0).U8(overlay).U8(mute);                           // rewind, overlay, mute on load
  return r;
}

TEST_F(VideoTest, ARecordReopensTheMovieWhereItWasInItsMode) {
  const test::RecordBytes r = VideoRecord(LP_PLAY, 600, 0, 1);
  TMemoryStream stream(r.bytes);
  auto* video = CreateObject<TVornVideo>(scene);
  video->LoadFromStream(stream, 134);
  EXPECT_EQ(stream.Position(), stream.Size());
  ASSERT_NE(video->item(), nullptr);
  EXPECT_FALSE(video->GetOverlay());
  EXPECT_EQ(video->GetVolume(), 0);  // muted on load
  EXPECT_EQ(video->GetBalance(), -300);
  EXPECT_EQ(video->GetOnPlayEnd(), "p.vsb:end");
  EXPECT_NEAR(video->GetIndex(), 600, 1);
  EXPECT_EQ(video->GetWidth(), 66);

  // Saved again: the same fields, with the volume the mute left and the height of the movie.
  TMemoryStream saved;
  video->SaveToStream(saved);
  std::vector<std::uint8_t> expected = VideoRecord(LP_PLAY, 600, 0, 1, 0).bytes;
  const std::size_t height_at = 34;  // after the name, priorities, tag, left, top and width
  expected[height_at] = 50;
  const std::vector<std::uint8_t> written(saved.Memory(), saved.Memory() + saved.Size());
  EXPECT_EQ(written, expected);
}

}  // namespace
}  // namespace vorn
