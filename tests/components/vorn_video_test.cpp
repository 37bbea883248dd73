#include "components/vorn_video.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "components/component_factory.h"
#include "components/record_bytes.h"
#include "components/vorn_base_list.h"
#include "engine/engine_values.h"
#include "engine/script_files.h"
#include "foundation/scoped_seam.h"
#include "foundation/stream.h"
#include "foundation/vocabulary_codes.h"
#include "graphics/custom_dibx.h"
#include "graphics/dibx.h"
#include "graphics/dx_dibx.h"
#include "graphics/surface_service.h"
#include "media/library_world.h"
#include "media/media_managers.h"
#include "support/sound_fixtures.h"
#include "support/test_scene_screen.h"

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

TEST_F(VideoTest, ThePanelRectangleFollowsTheDisplayScaleTruncated) {
  TVornVideo* video = NewVideo("movie.avi");
  video->SetLeft(33);
  video->SetTop(10);
  video->SetZoomX(384);  // 99 wide
  video->SetPlayState(LP_PLAY);
  scene.SetDisplayScale(150);
  const TVornVideo::Placement placement = video->ComputePlacement();
  EXPECT_EQ(placement.destination, (TRect{33, 10, 132, 60}));
  EXPECT_EQ(placement.panel, (TRect{49, 15, 198, 90}));  // 33 x 1.5 = 49.5 and 132 x 1.5 = 198
  scene.SetDisplayScale(100);
  EXPECT_EQ(video->ComputePlacement().panel, video->ComputePlacement().destination);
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

TEST_F(VideoTest, ReplayRewindsAndPlaysAtOnceWithoutADelay) {
  TVornVideo* video = NewVideo("movie.avi");
  video->SetVolume(800);  // mapped: -1000
  video->SetPlayState(LP_PLAY);
  world.clock.Sleep(600);
  video->SetPaused(true);
  ASSERT_TRUE(video->item()->IsPaused());
  video->item()->SetVolume(-3000);

  video->Replay();
  EXPECT_EQ(video->GetPlayState(), LP_PLAYFADE);
  EXPECT_FALSE(video->GetPaused());
  EXPECT_EQ(video->fade(), nullptr);
  EXPECT_FALSE(video->item()->IsPaused());
  EXPECT_EQ(video->item()->GetVolume(), -1000);
  EXPECT_LE(video->GetIndex(), 40);
}

TEST_F(VideoTest, ReplayWithADelayRestartsSilentAndFadesIn) {
  TVornVideo* video = NewVideo("movie.avi");
  video->SetVolume(800);
  video->SetPlayState(LP_PLAY);
  world.clock.Sleep(600);
  video->SetDelay(200);

  video->Replay();
  ASSERT_NE(video->fade(), nullptr);
  EXPECT_EQ(video->item()->GetVolume(), -10000);
  EXPECT_LE(video->GetIndex(), 40);
  // The fade's first step plays the movie silently; its level then rises to the mapped one.
  video->Tick();
  EXPECT_FALSE(video->item()->IsPaused());
  EXPECT_EQ(video->item()->GetVolume(), -10000);
  for (int step = 0; step < 5; ++step) {
    GameClock += 20;
    video->Tick();
  }
  const std::int32_t halfway = video->item()->GetVolume();
  EXPECT_GT(halfway, -10000);
  EXPECT_LT(halfway, -1000);
  GameClock += 200;
  video->Tick();
  EXPECT_EQ(video->fade(), nullptr);
  EXPECT_EQ(video->item()->GetVolume(), -1000);
}

TEST_F(VideoTest, AFadeInEndsAtTheMappedVolumeEvenWhenItChangesOnTheWay) {
  TVornVideo* video = NewVideo("movie.avi");
  video->SetVolume(800);
  video->SetDelay(200);
  video->SetPlayState(LP_PLAYFADE);
  ASSERT_NE(video->fade(), nullptr);
  video->Tick();
  EXPECT_EQ(video->item()->GetVolume(), -10000);
  GameClock += 100;
  video->Tick();
  video->SetVolume(1000);  // mapped: 0, the fade's new end
  GameClock += 100;
  video->Tick();
  EXPECT_EQ(video->fade(), nullptr);
  EXPECT_EQ(video->item()->GetVolume(), 0);

  // A negative delay fades in no time: the step after the silent start ends it.
  video->SetDelay(-500);
  video->SetPlayState(LP_PLAYFADE);
  video->Tick();
  EXPECT_EQ(video->item()->GetVolume(), -10000);
  video->Tick();
  EXPECT_EQ(video->fade(), nullptr);
  EXPECT_EQ(video->item()->GetVolume(), 0);
}

TEST_F(VideoTest, ACabinetPausesAndResumesOnlyARunningMovie) {
  struct Case {
    const char* name;
    std::int32_t state;
    bool paused;
    bool paused_inside;
    bool paused_after;
  };
  const Case cases[] = {
      {"playing", LP_PLAY, false, true, false},
      {"fading in", LP_PLAYFADE, false, true, false},
      {"paused by the script", LP_PLAY, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVornVideo* video = NewVideo("movie.avi");
    video->SetPlayState(c.state);
    video->Tick();  // a fade-in starts the movie at its first step
    video->SetPaused(c.paused);
    ASSERT_NE(video->item(), nullptr);
    video->CabinetEnter();
    EXPECT_EQ(video->item()->IsPaused(), c.paused_inside);
    video->CabinetLeave();
    EXPECT_EQ(video->item()->IsPaused(), c.paused_after);
    video->MarkDeleted();
    scene.Tick();
  }
  // Stopped, a video has nothing to pause.
  TVornVideo* stopped = NewVideo("movie.avi");
  stopped->CabinetEnter();
  stopped->CabinetLeave();
  EXPECT_EQ(stopped->item(), nullptr);
}

// A scene on a screen double in normal mode: the frame surface follows the screen's kind and
// depth, and the picture's colours arrive in the surface's own pixel format.
class VideoScreenTest : public VideoTest {
 protected:
  VideoScreenTest() {
    screen_scene.SetScreen(&screen);
    screen_scene.SetWidth(160);
    screen_scene.SetHeight(120);
  }
  ~VideoScreenTest() override {
    screen_scene_.reset();
    SetScreenSurfaceService(nullptr);
  }

  TVornVideo* NewNormalVideo() {
    auto* video = CreateObject<TVornVideo>(screen_scene);
    video->SetParent(screen_scene.ActiveLayer());
    video->SetOverlay(false);
    video->SetSource("movie.avi");
    video->SetPlayState(LP_PLAY);
    return video;
  }

  // Display-memory surfaces in the display's format while the screen runs full screen.
  void UseDisplay(int bits) {
    // Services are kept to the end: surfaces made by an earlier one may still be alive.
    displays_.push_back(bits == 16 ? platform::MemorySurfaceService::Rgb565()
                                   : platform::MemorySurfaceService::Xrgb8888());
    SetScreenSurfaceService(displays_.back().get());
    screen.full_screen = true;
    screen.bit_count = bits;
  }

  test::TTestSceneScreen screen{nullptr, 32};
  std::vector<std::unique_ptr<platform::MemorySurfaceService>> displays_;
  std::unique_ptr<TVornBaseList> screen_scene_ = std::make_unique<TVornBaseList>();
  TVornBaseList& screen_scene = *screen_scene_;
};

struct Rgb {
  int r, g, b;
};

Rgb PixelColour(TCustomDIBX& surface, int x, int y) {
  const std::uint32_t p = surface.GetPixel(x, y);
  if (surface.GetBitCount() == 16) {
    return {static_cast<int>((p >> 11) & 31) * 255 / 31, static_cast<int>((p >> 5) & 63) * 255 / 63,
            static_cast<int>(p & 31) * 255 / 31};
  }
  return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255)};
}

TEST_F(VideoScreenTest, FullScreenFramesArriveInTheDisplaySurfacesFormat) {
  struct Case {
    int bits;
    std::int32_t at_ms;
    Rgb colour;
  };
  const Case cases[] = {
      {16, 250, {255, 0, 0}}, {16, 750, {0, 255, 0}}, {32, 1250, {0, 0, 255}}, {32, 1750, {255, 255, 255}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bits << " bits at " << c.at_ms << " ms");
    UseDisplay(c.bits);
    TVornVideo* video = NewNormalVideo();
    ASSERT_NE(video->item(), nullptr);
    world.clock.Sleep(c.at_ms);
    ASSERT_TRUE(video->item()->NeedPaint());
    video->Paint();
    TCustomDIBX* frame = video->OwnPicture();
    ASSERT_NE(dynamic_cast<TDxDIBX*>(frame), nullptr);
    EXPECT_EQ(frame->GetBitCount(), c.bits);
    EXPECT_EQ(frame->GetWidth(), 66);
    EXPECT_EQ(frame->GetHeight(), 50);
    // What is painted: the frame surface, or the picture in place where it has the surface's format.
    TCustomDIBX* image = video->GetImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetBitCount(), c.bits);
    for (const auto& [x, y] : {std::pair{33, 25}, std::pair{2, 2}, std::pair{63, 47}}) {
      const Rgb got = PixelColour(*image, x, y);
      EXPECT_NEAR(got.r, c.colour.r, 8) << x << "," << y;
      EXPECT_NEAR(got.g, c.colour.g, 8) << x << "," << y;
      EXPECT_NEAR(got.b, c.colour.b, 8) << x << "," << y;
    }
    video->SetPlayState(LP_STOP);
    video->MarkDeleted();
    screen_scene.Tick();
  }
}

TEST_F(VideoScreenTest, ASwitchOfTheScreenChangesTheFrameSurfacesKind) {
  TVornVideo* video = NewNormalVideo();
  EXPECT_NE(dynamic_cast<TDIBX*>(video->OwnPicture()), nullptr);
  EXPECT_EQ(video->OwnPicture()->GetBitCount(), 32);

  screen_scene.ReleaseSurfaces();
  UseDisplay(16);
  screen_scene.RestoreSurfaces();
  ASSERT_NE(dynamic_cast<TDxDIBX*>(video->OwnPicture()), nullptr);
  EXPECT_EQ(video->OwnPicture()->GetBitCount(), 16);
  EXPECT_EQ(video->OwnPicture()->GetWidth(), 66);
  // The movie plays on, and its next picture reaches the new surface.
  world.clock.Sleep(250);
  ASSERT_TRUE(video->item()->NeedPaint());
  video->Paint();
  const Rgb got = PixelColour(*video->OwnPicture(), 33, 25);
  EXPECT_NEAR(got.r, 255, 8);
  EXPECT_NEAR(got.g, 0, 8);

  screen_scene.ReleaseSurfaces();
  SetScreenSurfaceService(nullptr);
  screen.full_screen = false;
  screen.bit_count = 32;
  screen_scene.RestoreSurfaces();
  EXPECT_NE(dynamic_cast<TDIBX*>(video->OwnPicture()), nullptr);
  EXPECT_EQ(video->OwnPicture()->GetBitCount(), 32);
}

TEST_F(VideoTest, APictureInTheFrameSurfacesFormatIsPaintedInPlace) {
  TVornVideo* video = NewVideo("movie.avi");
  video->SetOverlay(false);
  video->SetPlayState(LP_PLAY);
  for (const std::int32_t at_ms : {250, 500}) {
    world.clock.Sleep(250);
    ASSERT_TRUE(video->item()->NeedPaint());
    video->Paint();
    gdi::HDC picture = video->item()->GetDC();
    ASSERT_NE(picture, nullptr);
    const gdi::PixelStore& shown = picture->Store();
    TCustomDIBX* image = video->GetImage();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetWidth(), shown.width) << at_ms;
    ASSERT_EQ(image->GetHeight(), shown.height) << at_ms;
    // No copy of the picture is made: the image is the picture itself.
    for (int y = 0; y < shown.height; ++y) {
      ASSERT_EQ(image->Lock(0, y), shown.Row(y)) << at_ms << " ms, row " << y;
      ASSERT_EQ(image->Lock(shown.width - 1, y), shown.Row(y) + (shown.width - 1) * 4) << at_ms << " ms, row " << y;
    }
    EXPECT_EQ(image->GetPixel(33, 25), gdi::ReadRawPixel(shown.Row(25), 32, 33)) << at_ms;
  }
  EXPECT_NE(video->GetImage(), video->OwnPicture());
}

// What the component paints once its item goes, or its surfaces are made again, after a picture
// was painted in place (red, 250 ms in).
TEST_F(VideoTest, APictureInPlaceIsLeftWhenItsItemGoes) {
  struct Case {
    const char* what;
    void (*act)(TVornVideo&);
    bool keeps_picture;  // the last picture, in the frame surface; else an empty or black one
  };
  const Case cases[] = {
      {"a stop", [](TVornVideo& v) { v.SetPlayState(LP_STOP); }, false},
      {"a stopping fade", [](TVornVideo& v) { v.SetPlayState(LP_STOPFADE); }, true},
      {"another source", [](TVornVideo& v) { v.SetSource("silent.avi"); }, false},
      {"surfaces made again",
       [](TVornVideo& v) {
         v.ReleaseSurfaces();
         v.RestoreSurfaces();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TVornVideo* video = NewVideo("movie.avi");
    video->SetOverlay(false);
    video->SetDelay(200);
    video->SetPlayState(LP_PLAY);
    world.clock.Sleep(250);
    ASSERT_TRUE(video->item()->NeedPaint());
    video->Paint();
    ASSERT_NE(video->GetImage(), video->OwnPicture());
    c.act(*video);
    EXPECT_EQ(video->GetImage(), video->OwnPicture());
    TCustomDIBX* image = video->GetImage();
    ASSERT_NE(image, nullptr);
    if (c.keeps_picture) {
      ASSERT_EQ(image->GetWidth(), 66);
      const Rgb got = PixelColour(*image, 33, 25);
      EXPECT_NEAR(got.r, 255, 8);
      EXPECT_NEAR(got.g, 0, 8);
      EXPECT_NEAR(got.b, 0, 8);
    } else if (!image->IsEmpty()) {
      EXPECT_EQ(image->GetPixel(33, 25) & 0xFFFFFFu, 0u);
    }
    video->MarkDeleted();
    scene.Tick();
  }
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

// A record as a saved game of that version holds it: the control fields the version has, the
// image fields, the video's fields up to the delay, then the gated flags.
test::RecordBytes VersionedVideoRecord(std::int32_t version, std::int32_t position, std::uint8_t rewind,
                                       std::uint8_t overlay, std::uint8_t mute) {
  test::RecordBytes r;
  r.Str("v").I32(0).I32(0);                               // name, priority, sub-priority (from 104)
  if (version >= 120) r.Str("tag-v");                     // tag
  r.I32(5).I32(2).I32(66).I32(10).I32(0).I32(0);          // left, top, width, height, offset x, y
  r.U8(0);                                                // pos zoomed
  if (version >= 130) r.I32(0).I32(0).I32(0).I32(0);      // motion left, top, plus x, y
  r.I32(0).I32(0).I32(0).I32(0).U8(0);                    // clip (from 104), anim paused
  r.U8(1).I32(0);                                         // visible, colour
  r.I32(0).I32(0).I32(1).I32(1);                          // spare rectangle
  r.U8(0).Str("").Str("").Str("");                        // ignore mouse, cursor, mouse move, in (102)
  for (int i = 0; i < 7; ++i) r.Str("");                  // mouse out .. wheel up
  if (version >= 118) {
    r.U8(0);                                              // handle key
    for (int i = 0; i < 5; ++i) r.Str("");                // key down .. focus out
  }
  r.I32(0);                                               // children
  r.I32(255).I32(256).I32(0).U8(0).U8(0).U8(0).I32(256);  // alpha, zoom x, angle, flips, capture, zoom y
  r.Str("movie.avi").U8(0).U8(0).U8(0);                   // source, repeat, auto scrap, paused
  r.I32(800).I32(0).I32(0);                               // volume, balance, delay
  r.I32(position).U8(LP_PLAY);                            // position, play state
  r.Str("p.vsb:end").Str("");                             // on play end, on idle
  if (version > 107) r.U8(rewind);                        // rewind on load
  if (version >= 112) r.U8(overlay);                      // overlay
  if (version > 128) r.U8(mute);                          // mute on load
  return r;
}

TEST_F(VideoTest, RecordFlagsFollowTheirVersions) {
  struct Case {
    std::int32_t version;
    std::uint8_t rewind, overlay, mute;
    bool overlay_after;
    std::int32_t index_after;
    std::int32_t volume_after;
  };
  // The flags a version does not hold are written as the opposite of their defaults, had the
  // reader taken them anyway.
  const Case cases[] = {
      {107, 1, 0, 1, true, 600, 800},  // none of the three: position kept, overlay, sound
      {111, 1, 0, 1, true, 0, 800},    // rewind read
      {112, 0, 0, 1, false, 600, 800}, // overlay read
      {129, 0, 1, 1, true, 600, 0},    // mute read
      {129, 1, 0, 0, false, 0, 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    const test::RecordBytes r = VersionedVideoRecord(c.version, 600, c.rewind, c.overlay, c.mute);
    TMemoryStream stream(r.bytes);
    auto* video = CreateObject<TVornVideo>(scene);
    video->LoadFromStream(stream, c.version);
    EXPECT_EQ(stream.Position(), stream.Size());
    ASSERT_NE(video->item(), nullptr);
    EXPECT_EQ(video->GetOverlay(), c.overlay_after);
    EXPECT_NEAR(video->GetIndex(), c.index_after, 40);
    EXPECT_EQ(video->GetVolume(), c.volume_after);
    EXPECT_EQ(video->GetOnPlayEnd(), "p.vsb:end");
    EXPECT_EQ(video->GetWidth(), 66);
    video->SetPlayState(LP_STOP);
    video->MarkDeleted();
    scene.Tick();
  }
}

}  // namespace
}  // namespace vorn
