#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "components/box.h"
#include "components/component_area.h"
#include "components/vorn_fire.h"
#include "components/vorn_mes.h"
#include "components/vorn_base_list.h"
#include "engine/engine_values.h"
#include "engine/script_files.h"
#include "fixture/motion_fixture.h"
#include "foundation/errors.h"
#include "foundation/memory_gate.h"
#include "foundation/script_location.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"
#include "graphics/dibx.h"
#include "graphics/screen_manager.h"
#include "motion/film_manager.h"
#include "motion/vorn_cinema.h"
#include "platform/headless_application.h"
#include "platform/headless_display.h"
#include "support/log_recorder.h"
#include "support/motion/test_tracks.h"
#include "support/record_bytes.h"

namespace vorn {
namespace {

using testing::BoxFixtureTrack;
using testing::WipeFixtureTrack;

// The record loader is the class's own part; tests feed it hand-written bytes.
class TTestCinema final : public TVornCinema {
 public:
  using TVornCinema::TVornCinema;
  using TVornCinema::LoadClassFields;
  using TVornCinema::SaveClassFields;
  // The control's saved size, as the control record leaves it before the class fields.
  using TVornCinema::StoreHeight;
  using TVornCinema::StoreWidth;
};

// A film of `length` ticks: one box standing at (bx, by); a background colour puts it in a nested scene.
fixture::MotionFixture BoxFilm(std::int32_t length, std::int32_t color = -1, TPoint at = {4, 6},
                               std::int32_t width = 64, std::int32_t height = 48) {
  fixture::MotionFixture file;
  file.width = width;
  file.height = height;
  file.color = color;
  file.tracks = {BoxFixtureTrack(length, -1, at, at)};
  return file;
}

class Cinema : public ::testing::Test {
 protected:
  explicit Cinema(int bits = 32) : scene(bits), previous_files_(SetScriptFiles(&files)), previous_delta_(FrameDelta) {
    scene.SetWidth(200);
    scene.SetHeight(150);
    scene.SetColor(0x00FF00);
    cinema = CreateObject<TTestCinema>(scene);
    cinema->SetName("cin");
    cinema->SetParent(scene.GetBase(0));
    cinema->SetLeft(30);
    cinema->SetTop(20);
    cinema->SetOnPlayEnd("p.vsb:end");
    FrameDelta = 50;
  }
  ~Cinema() override {
    FrameDelta = previous_delta_;
    SetScriptFiles(previous_files_);
  }

  void Play(const fixture::MotionFixture& file, const std::string& name = "film.vmn") {
    files.files[name] = fixture::WriteMotionFixture(file);
    cinema->SetSource(name);
  }
  int PlayEnds() {
    int n = 0;
    for (int i = 0; i < scene.Events().Count(); ++i) n += scene.Events().Item(i)->GetCode() == PR_ONPLAYEND ? 1 : 0;
    return n;
  }
  // Ticks until the film time reaches ms (each tick adds FrameDelta once the countdown is over).
  void RunTo(std::int32_t ms) {
    for (int guard = 0; guard < 100000 && cinema->GetFilmTime() < ms; ++guard) cinema->Tick();
  }
  // The film's box made 12 x 8 and red, then the whole scene painted.
  bool PaintRedBox() {
    scene.Tick();
    TVornBox* box = NestedBox();
    if (box == nullptr) return false;
    box->SetWidth(12);
    box->SetHeight(8);
    box->SetColor(0xFF0000);
    scene.Tick();
    scene.GetBase(0)->InvalidateAll();
    scene.Paint();
    return true;
  }
  TVornBox* NestedBox() const {
    TVornBaseList* nested = cinema->NestedScene();
    for (int i = 0; i < nested->GetObjectCount(); ++i) {
      if (auto* box = dynamic_cast<TVornBox*>(nested->GetObject(i))) return box;
    }
    return nullptr;
  }

  testing::TScopedTestTracks tracks_;
  TVornBaseList scene;
  TMemoryScriptFiles files;
  TScriptFiles* previous_files_;
  std::int32_t previous_delta_;
  TTestCinema* cinema = nullptr;
};

TEST_F(Cinema, PlaysToTheEndPostsOnePlayEndAndHoldsTheLastFrame) {
  Play(BoxFilm(120, 0x000080));
  ASSERT_NE(cinema->Film(), nullptr);
  EXPECT_EQ(cinema->GetCount(), 120);
  EXPECT_TRUE(cinema->GetPlaying());
  RunTo(1950);
  cinema->Tick();  // 2000 ms: frame 120
  EXPECT_EQ(cinema->GetIndex(), 119);
  EXPECT_TRUE(cinema->IsEnded());
  EXPECT_EQ(PlayEnds(), 1);
  EXPECT_FALSE(cinema->GetPlaying());
  for (int i = 0; i < 5; ++i) cinema->Tick();
  EXPECT_EQ(PlayEnds(), 1);
  EXPECT_EQ(cinema->GetIndex(), 119);
  EXPECT_EQ(cinema->GetFilmTime(), 2000);  // the time stops at the end
}

TEST_F(Cinema, RepeatGoesBackToTheLoopStart) {
  fixture::MotionFixture film = BoxFilm(120, 0x000080);
  film.loopStart = 30;
  Play(film);
  cinema->SetRepeat(true);
  RunTo(1950);
  cinema->Tick();  // 2000 ms: 120 mod 120 + 30
  EXPECT_EQ(cinema->GetIndex(), 30);
  EXPECT_EQ(cinema->GetFilmTime(), 500);
  EXPECT_EQ(PlayEnds(), 0);
}

TEST_F(Cinema, AutoScrapAsksForDeletionAtTheEnd) {
  Play(BoxFilm(6, 0x000080));
  cinema->SetAutoScrap(true);
  bool scrap = false;
  for (int i = 0; i < 10 && !scrap; ++i) scrap = cinema->Tick();
  EXPECT_TRUE(scrap);
  EXPECT_EQ(PlayEnds(), 0);
}

TEST_F(Cinema, ASeekShowsItsFrameForTwoTicksBeforeTheTimeRuns) {
  Play(BoxFilm(200, 0x000080));
  RunTo(300);
  cinema->SetIndex(60);
  EXPECT_EQ(cinema->GetFilmTime(), 1000);
  cinema->Tick();
  EXPECT_EQ(cinema->GetIndex(), 60);
  cinema->Tick();
  EXPECT_EQ(cinema->GetIndex(), 60);
  EXPECT_EQ(cinema->GetFilmTime(), 1000);
  cinema->Tick();
  EXPECT_EQ(cinema->GetFilmTime(), 1050);
  EXPECT_EQ(cinema->GetIndex(), 63);
}

TEST_F(Cinema, FrameRoundingIsHalfToEven) {
  Play(BoxFilm(1000, 0x000080));
  // 25 ms is frame 1.5 -> 2; 75 ms is 4.5 -> 4.
  const std::pair<std::int32_t, std::int32_t> rows[] = {{25, 2}, {75, 4}, {8, 0}, {9, 1}};
  for (const auto& [ms, frame] : rows) {
    FrameDelta = ms;
    cinema->SetIndex(0);
    cinema->Tick();
    cinema->Tick();
    cinema->Tick();
    EXPECT_EQ(cinema->GetIndex(), frame) << ms;
  }
}

TEST_F(Cinema, ASourceTheProjectDoesNotHoldLeavesNoFilm) {
  Play(BoxFilm(50, 0x000080));
  ASSERT_NE(cinema->Film(), nullptr);
  cinema->SetSource("absent.vmn");
  EXPECT_EQ(cinema->Film(), nullptr);
  EXPECT_FALSE(cinema->GetPlaying());
  EXPECT_EQ(cinema->GetCount(), 0);
  EXPECT_EQ(cinema->GetIndex(), 0);
  EXPECT_FALSE(cinema->Tick());
}

// A film that does not decode plays as one the project does not hold; the log names it.
TEST_F(Cinema, ABrokenFilmLeavesNoFilmAndNamesTheFile) {
  Play(BoxFilm(50, 0x000080));
  RunTo(200);
  fixture::MotionFixture broken = BoxFilm(50);
  broken.version = "1x8";
  files.files["broken.vmn"] = fixture::WriteMotionFixture(broken);
  test::LogRecorder log;
  EXPECT_NO_THROW(cinema->SetSource("broken.vmn"));
  EXPECT_TRUE(log.Contains("broken.vmn does not decode"));
  EXPECT_EQ(cinema->Film(), nullptr);
  EXPECT_EQ(cinema->GetFilmTime(), 0);
  EXPECT_EQ(cinema->GetSource(), "broken.vmn");
}

// A step whose tracks are refused memory stops that film, hosted or nested: its components go,
// one line names the film, and the cinema ticks on empty.
TEST_F(Cinema, AStepRefusedMemoryStopsTheFilmInOneLineNamingIt) {
  if (!TAllocationDrill::GateActive()) GTEST_SKIP() << "the gate sees no allocations in this build";
  for (const std::int32_t color : {-1, 0x000080}) {
    SCOPED_TRACE(color);
    cinema->SetSource("");
    Play(BoxFilm(100, color), color < 0 ? "hosted.vmn" : "nested.vmn");
    ASSERT_NE(cinema->Film(), nullptr);
    test::LogRecorder log;
    {
      TAllocationDrill drill(TMemoryScopeKind::kFilm, 1);
      cinema->Tick();
      EXPECT_TRUE(drill.Fired());
    }
    EXPECT_EQ(cinema->Film(), nullptr);
    EXPECT_EQ(cinema->GetChildCount(), 0);
    EXPECT_EQ(NestedBox(), nullptr);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(color < 0 ? "film hosted.vmn" : "film nested.vmn"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("more memory than the player gives a film playing"), std::string::npos) << lines[0];
    EXPECT_FALSE(cinema->Tick());
    scene.Tick();
  }
}

// Every cinema plays its film's tracks in components of its own: the films loaded at once hold a
// bounded number of tracks together, and one past it is refused until another goes.
TEST_F(Cinema, FilmsLoadedAtOnceHoldBoundedTracksTogether) {
  fixture::MotionFixture film = BoxFilm(10);
  film.tracks.assign(static_cast<std::size_t>(kMostLoadedFilmTracks / 2 + 1), BoxFixtureTrack(10, -1, {1, 1}, {1, 1}));
  files.files["half.vmn"] = fixture::WriteMotionFixture(film);
  const std::int64_t before = LoadedFilmTracks();
  cinema->SetSource("half.vmn");
  ASSERT_NE(cinema->Film(), nullptr);
  EXPECT_EQ(LoadedFilmTracks(), before + kMostLoadedFilmTracks / 2 + 1);
  TTestCinema* second = CreateObject<TTestCinema>(scene);
  second->SetParent(scene.GetBase(0));
  test::LogRecorder log;
  second->SetSource("half.vmn");
  EXPECT_EQ(second->Film(), nullptr);
  EXPECT_TRUE(log.Contains("tracks films may hold at once"));
  cinema->SetSource("");
  EXPECT_EQ(LoadedFilmTracks(), before);
  second->SetSource("");
  second->SetSource("half.vmn");
  EXPECT_NE(second->Film(), nullptr);
}

// A deleted cinema waits for the scene's tick to be freed, but its film goes at once: a cinema made
// in its place in the same frame, on a film the two could not hold together, plays.
TEST_F(Cinema, ADeletedCinemasTracksLeaveTheCountBeforeItIsFreed) {
  fixture::MotionFixture film = BoxFilm(10);
  film.tracks.assign(static_cast<std::size_t>(kMostLoadedFilmTracks / 2 + 1), BoxFixtureTrack(10, -1, {1, 1}, {1, 1}));
  files.files["half.vmn"] = fixture::WriteMotionFixture(film);
  const std::int64_t before = LoadedFilmTracks();
  cinema->SetSource("half.vmn");
  ASSERT_NE(cinema->Film(), nullptr);
  cinema->MarkDeleted();
  ASSERT_TRUE(cinema->IsDeleted());
  EXPECT_EQ(cinema->Film(), nullptr);
  EXPECT_EQ(LoadedFilmTracks(), before);
  TTestCinema* second = CreateObject<TTestCinema>(scene);
  second->SetParent(scene.GetBase(0));
  test::LogRecorder log;
  second->SetSource("half.vmn");
  EXPECT_NE(second->Film(), nullptr);
  EXPECT_FALSE(log.Contains("tracks films may hold at once"));
  // Freeing the first gives back nothing more; the bound still holds for a third.
  scene.Tick();
  cinema = nullptr;
  EXPECT_EQ(LoadedFilmTracks(), before + kMostLoadedFilmTracks / 2 + 1);
  TTestCinema* third = CreateObject<TTestCinema>(scene);
  third->SetParent(scene.GetBase(0));
  third->SetSource("half.vmn");
  EXPECT_EQ(third->Film(), nullptr);
  EXPECT_TRUE(log.Contains("tracks films may hold at once"));
}

TEST_F(Cinema, TheSameSourceAgainChangesNothing) {
  Play(BoxFilm(100, 0x000080));
  RunTo(400);
  const TFilmManager* film = cinema->Film();
  cinema->SetSource("film.vmn");
  EXPECT_EQ(cinema->Film(), film);
  EXPECT_EQ(cinema->GetFilmTime(), 400);
}

TEST_F(Cinema, PausedHoldsTheFrameAndSetsTheTrackFlag) {
  Play(BoxFilm(100, 0x000080));
  RunTo(200);
  cinema->SetPaused(true);
  EXPECT_TRUE(cinema->Film()->GetTrackFlag());
  EXPECT_FALSE(cinema->GetPlaying());
  for (int i = 0; i < 4; ++i) cinema->Tick();
  EXPECT_EQ(cinema->GetFilmTime(), 200);
  EXPECT_FALSE(cinema->Film()->GetSoundEnabled());
  cinema->SetPaused(false);
  EXPECT_FALSE(cinema->Film()->GetTrackFlag());
  cinema->SetAniPaused(true);
  EXPECT_TRUE(cinema->Film()->GetTrackFlag());
  cinema->Tick();
  EXPECT_EQ(cinema->GetFilmTime(), 200);  // the frame is shown, the time does not run
}

TEST_F(Cinema, VolumeIsNeverNegativeAndReachesTheFilm) {
  Play(BoxFilm(10, 0x000080));
  EXPECT_EQ(cinema->Film()->GetVolume(), 0);
  cinema->SetVolume(-5);
  EXPECT_EQ(cinema->GetVolume(), 0);
  cinema->SetVolume(700);
  EXPECT_EQ(cinema->Film()->GetVolume(), 700);
}

TEST_F(Cinema, IndexAtTheInt32LimitsWrapsByTheEngineRule) {
  Play(BoxFilm(10, 0x000080));
  cinema->SetIndex(INT32_MAX);  // 35791394116.67 ms -> 35791394117, low 32 bits
  EXPECT_EQ(cinema->GetFilmTime(), static_cast<std::int32_t>(static_cast<std::uint32_t>(35791394117LL)));
  cinema->SetIndex(INT32_MIN);
  EXPECT_EQ(cinema->GetFilmTime(), static_cast<std::int32_t>(static_cast<std::uint32_t>(-35791394133LL)));
  cinema->Tick();  // a negative time shows frame 0 at most: nothing breaks
}

// A film without colour or transitions plays hosted: its components are the cinema's children in
// the cinema's own scene, named 0x01 + cinema name + 0x01 + n, never hit and never saved, and
// they pause with the cinema.
TEST_F(Cinema, HostedFilmComponentsAreSystemChildrenOfTheCinema) {
  Play(BoxFilm(100, -1, {5, 5}, 80, 60));
  EXPECT_FALSE(cinema->PlaysNested());
  EXPECT_EQ(cinema->GetWidth(), 80);
  EXPECT_EQ(cinema->GetHeight(), 60);
  cinema->Tick();
  ASSERT_EQ(cinema->GetChildCount(), 1);
  TVornControl* box = cinema->GetChild(0);
  EXPECT_EQ(box->GetOwner(), &scene);
  EXPECT_EQ(box->GetName(), std::string("\x01" "cin\x01" "0"));
  EXPECT_FALSE(box->IsSavedInScene());
  box->SetWidth(10);
  box->SetHeight(10);
  const TPoint on_box{30 + 5 + 2, 20 + 5 + 2};
  EXPECT_EQ(scene.GetBase(0)->HitTest(on_box, kHoverMask), cinema);
  cinema->SetIgnoreMouse(1);
  EXPECT_EQ(scene.GetBase(0)->HitTest(on_box, kHoverMask), scene.GetBase(0));

  // An ordinary child is hit before the cinema.
  cinema->SetIgnoreMouse(0);
  TVornBox* own = CreateObject<TVornBox>(scene);
  own->SetName("own");
  own->SetParent(cinema);
  own->SetBounds(0, 0, 5, 5);
  EXPECT_EQ(scene.GetBase(0)->HitTest(TPoint{31, 21}, kHoverMask), own);

  EXPECT_FALSE(box->GetAniPaused());
  cinema->SetAniPaused(true);
  EXPECT_TRUE(box->GetAniPaused());
}

TEST_F(Cinema, NestedFilmComponentsLiveInTheNestedScene) {
  Play(BoxFilm(100, 0x000080));
  EXPECT_TRUE(cinema->PlaysNested());
  EXPECT_EQ(cinema->GetWidth(), 64);
  EXPECT_EQ(cinema->GetHeight(), 48);
  cinema->Tick();
  EXPECT_EQ(cinema->GetChildCount(), 0);
  TVornBox* box = NestedBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetParent(), cinema->NestedScene()->GetBase(0));
  EXPECT_EQ(scene.FindControl(box->GetName()), nullptr);
}

TEST_F(Cinema, FilmWithTransitionsPlaysNested) {
  fixture::MotionFixture film = BoxFilm(100);
  film.tracks.push_back(WipeFixtureTrack(10, 10));
  Play(film);
  EXPECT_TRUE(cinema->PlaysNested());
}

// The reference picture: the layer's colour, the film's background over the cinema's rectangle
// and the box over that, drawn straight onto a surface of the test's own.
void ExpectNestedPicture(TVornBaseList& scene, int bits) {
  TDIBX reference;
  reference.SetSize(200, 150, bits);
  reference.Fill(static_cast<std::uint32_t>(reference.ColorToPixel(0x00FF00)));
  reference.FillRect(TRect{30, 20, 94, 68}, static_cast<std::uint32_t>(reference.ColorToPixel(0x000080)));
  reference.FillRect(TRect{34, 26, 46, 34}, static_cast<std::uint32_t>(reference.ColorToPixel(0xFF0000)));
  TCustomDIBX* shown = scene.GetSceneSurface();
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->GetBitCount(), bits);
  int wrong = 0;
  for (int y = 0; y < 150; ++y) {
    for (int x = 0; x < 200; ++x) wrong += shown->GetPixel(x, y) != reference.GetPixel(x, y) ? 1 : 0;
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(Cinema, NestedPictureIsCopiedAtTheCinemasCorner) {
  Play(BoxFilm(100, 0x000080));
  ASSERT_TRUE(PaintRedBox());
  ExpectNestedPicture(scene, 32);

  // Released and restored, the next paint shows the same picture.
  scene.ReleaseSurfaces();
  scene.RestoreSurfaces();
  scene.Tick();
  scene.Paint();
  ExpectNestedPicture(scene, 32);
}

class Cinema16 : public Cinema {
 protected:
  Cinema16() : Cinema(16) {}
};

TEST_F(Cinema16, NestedSceneTakesTheDepthOfTheCinemasLayer) {
  Play(BoxFilm(100, 0x000080));
  ASSERT_NE(cinema->NestedScene()->CompositeSurface(), nullptr);
  EXPECT_EQ(cinema->NestedScene()->CompositeSurface()->GetBitCount(), 16);
  ASSERT_TRUE(PaintRedBox());
  ExpectNestedPicture(scene, 16);
}

// The player's screen manager, windowed at 32 bits, installed as the global one while it lives.
class TInstalledScreenManager {
 public:
  TInstalledScreenManager()
      : window_(application_.CreateMainWindow(platform::Size{640, 480}, "test")), panel_(*window_) {
    panel_.SetBounds(platform::Rect{0, 0, 640, 480});
    display_.desktop = platform::MakeDisplayMode(1280, 1024, 32, 60);
    manager_ = std::make_unique<TScreenManager>(*window_, panel_, TScreenSizes{640, 480, 640, 480}, &display_);
    previous_ = std::exchange(ScreenManager, manager_.get());
  }
  ~TInstalledScreenManager() { ScreenManager = previous_; }
  TScreenManager& manager() { return *manager_; }

 private:
  platform::HeadlessApplication application_;
  std::unique_ptr<platform::Window> window_;
  platform::Panel panel_;
  platform::HeadlessDisplayService display_;
  std::unique_ptr<TScreenManager> manager_;
  TScreenManager* previous_ = nullptr;
};

TEST_F(Cinema16, NestedSceneKeepsTheLayersDepthUnderA32BitScreenManager) {
  TInstalledScreenManager screen;
  ASSERT_NE(screen.manager().GetSurface(), nullptr);
  ASSERT_EQ(screen.manager().GetSurface()->GetBitCount(), 32);
  Play(BoxFilm(100, 0x000080));
  TVornBaseList* nested = cinema->NestedScene();
  ASSERT_NE(nested->CompositeSurface(), nullptr);
  EXPECT_EQ(nested->CompositeSurface()->GetBitCount(), 16);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(nested->GetBase(i)->LayerSurface()->GetBitCount(), 16) << i;
  ASSERT_TRUE(PaintRedBox());
  ExpectNestedPicture(scene, 16);

  // Released and restored with the screen manager still there: still the layer's depth.
  scene.ReleaseSurfaces();
  scene.RestoreSurfaces();
  EXPECT_EQ(cinema->NestedScene()->CompositeSurface()->GetBitCount(), 16);
  scene.Tick();
  scene.Paint();
  ExpectNestedPicture(scene, 16);
}

// A film whose transition track cross-fades the nested scene from the page with the box to the
// other page (the background alone), played in the cinema at (30, 20).
TEST_F(Cinema, TransitionTrackCrossFadesInsideTheCinemasRectangle) {
  fixture::MotionFixture film = BoxFilm(100, 0x000080);
  film.tracks.push_back(WipeFixtureTrack(20, 30));  // a fade from tick 20 (333 ms) to 50 (833 ms)
  Play(film);
  ASSERT_TRUE(cinema->PlaysNested());
  ASSERT_TRUE(PaintRedBox());
  ExpectNestedPicture(scene, 32);
  TVornBaseList* nested = cinema->NestedScene();
  EXPECT_FALSE(nested->IsTransitionDrawing());

  // Half way: the nested scene draws the transition, and the whole cinema is dirty on its layer.
  RunTo(550);
  scene.GetBase(0)->DirtyRects().Clear();
  cinema->Tick();
  ASSERT_TRUE(nested->IsTransitionDrawing());
  EXPECT_EQ(scene.GetBase(0)->DirtyRects().Rects(), (std::vector<TRect>{{30, 20, 94, 68}}));
  scene.Paint();
  TCustomDIBX* shown = scene.GetSceneSurface();
  const std::uint32_t box = shown->GetPixel(40, 30);
  const std::uint32_t red = static_cast<std::uint32_t>(shown->ColorToPixel(0xFF0000));
  const std::uint32_t background = static_cast<std::uint32_t>(shown->ColorToPixel(0x000080));
  EXPECT_NE(box, red);
  EXPECT_NE(box, background);
  EXPECT_EQ(shown->GetPixel(60, 50), background);
  EXPECT_EQ(shown->GetPixel(10, 10), static_cast<std::uint32_t>(shown->ColorToPixel(0x00FF00)));

  // After it: the other page, the background alone, fills the cinema.
  RunTo(1000);
  scene.Tick();
  scene.GetBase(0)->InvalidateAll();
  scene.Paint();
  EXPECT_FALSE(nested->IsTransitionDrawing());
  EXPECT_EQ(shown->GetPixel(40, 30), background);
  EXPECT_EQ(shown->GetPixel(31, 21), background);
  EXPECT_EQ(shown->GetPixel(95, 30), static_cast<std::uint32_t>(shown->ColorToPixel(0x00FF00)));
}

// The cinema's record after the control record, as a saved game of that version holds it.
std::vector<std::uint8_t> CinemaRecord(std::int32_t version, const std::string& source, std::int32_t frame,
                                       bool rewind, std::int32_t volume, bool mute, bool ended) {
  test::RecordBytes r;
  r.Str(source).U8(1).U8(0).U8(0).Str("p.vsb:end");  // source, repeat, paused, auto scrap, on play end
  if (version > 103) r.Str("p.vsb:idle");              // on idle
  if (version > 116) r.I32(frame).U8(rewind ? 1 : 0);  // frame, rewind on load
  if (version > 128) r.I32(volume).U8(mute ? 1 : 0);   // volume, mute on load
  if (version > 132) r.U8(ended ? 1 : 0);              // ended
  return r.bytes;
}

TEST_F(Cinema, RecordFieldsFollowTheirVersions) {
  files.files["film.vmn"] = fixture::WriteMotionFixture(BoxFilm(200, 0x000080));
  struct Row {
    std::int32_t version;
    bool rewind;
    bool mute;
    std::int32_t film_time;
    std::int32_t volume;
    bool mute_after;
    bool ended;
    const char* idle;
  };
  const Row rows[] = {
      {116, false, false, 0, 0, false, false, "p.vsb:idle"},   // no frame, no volume
      {117, false, false, 1000, 0, false, false, "p.vsb:idle"}, // frame 60 restored
      {117, true, false, 0, 0, false, false, "p.vsb:idle"},    // rewind on load
      {128, false, true, 1000, 0, false, false, "p.vsb:idle"}, // mute not read: off
      {129, false, false, 1000, 300, false, false, "p.vsb:idle"},
      {129, false, true, 1000, 0, true, false, "p.vsb:idle"},  // mute on load: volume 0
      {132, false, false, 1000, 300, false, false, "p.vsb:idle"},
      {133, false, false, 1000, 300, false, true, "p.vsb:idle"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.version);
    TTestCinema* loaded = CreateObject<TTestCinema>(scene);
    loaded->SetParent(scene.GetBase(0));
    TMemoryStream stream(CinemaRecord(row.version, "film.vmn", 60, row.rewind, 300, row.mute, true));
    loaded->LoadClassFields(stream, row.version);
    EXPECT_EQ(stream.Remaining(), 0);
    ASSERT_NE(loaded->Film(), nullptr);
    EXPECT_TRUE(loaded->GetRepeat());
    EXPECT_EQ(loaded->GetOnPlayEnd(), "p.vsb:end");
    EXPECT_EQ(loaded->GetOnIdle(), row.idle);
    EXPECT_EQ(loaded->GetFilmTime(), row.film_time);
    EXPECT_EQ(loaded->GetVolume(), row.volume);
    EXPECT_EQ(loaded->Film()->GetVolume(), row.volume);
    EXPECT_EQ(loaded->GetMuteOnLoad(), row.mute_after);
    EXPECT_EQ(loaded->IsEnded(), row.ended);
    loaded->DeleteObject();
  }
  // Version 103 has no idle label.
  TTestCinema* old = CreateObject<TTestCinema>(scene);
  TMemoryStream stream(CinemaRecord(103, "film.vmn", 0, true, 0, false, false));
  old->LoadClassFields(stream, 103);
  EXPECT_EQ(stream.Remaining(), 0);
  EXPECT_EQ(old->GetOnIdle(), "");
}

// The cinema's size sizes its own scene (three surfaces): beyond the bound of one component the
// cinema is made empty, keeping the size it was given, with one line naming the command or the
// saved game; 40000 x 20000 was beyond even the 2 GB guard of a surface.
TEST_F(Cinema, ASizeBeyondTheBoundMakesTheCinemaEmptyAtRunTimeAndAtLoad) {
  struct Row {
    std::int32_t width, height;
    bool made;
  };
  for (const Row& row : {Row{320, 240, true}, Row{8192, 8193, false}, Row{40000, 20000, false}}) {
    const std::string size = std::to_string(row.width) + " x " + std::to_string(row.height);
    SCOPED_TRACE(size);
    test::LogRecorder log;
    TTestCinema* asked = CreateObject<TTestCinema>(scene);
    asked->SetName("big");
    asked->SetParent(scene.GetBase(0));
    {
      const ScopedScriptLocation running("start.vsb", 5);
      asked->SetWidth(row.width);
      asked->SetHeight(row.height);
    }
    TTestCinema* loaded = CreateObject<TTestCinema>(scene);
    loaded->SetName("big");
    loaded->SetParent(scene.GetBase(0));
    loaded->StoreWidth(row.width);
    loaded->StoreHeight(row.height);
    TMemoryStream stream(CinemaRecord(134, "", 0, false, 300, false, false));
    loaded->LoadClassFields(stream, 134);
    for (TTestCinema* cinema : {asked, loaded}) {
      EXPECT_EQ(cinema->GetWidth(), row.width);
      EXPECT_EQ(cinema->GetHeight(), row.height);
      EXPECT_EQ(cinema->IsMadeEmpty(), !row.made);
      EXPECT_EQ(cinema->NestedScene()->GetWidth(), row.made ? row.width : 0);
      EXPECT_EQ(cinema->NestedScene()->GetHeight(), row.made ? row.height : 0);
      EXPECT_EQ(cinema->NestedScene()->GetBase(0)->LayerSurface() != nullptr, row.made);
    }
    const std::string told = "cinema big: " + size + " pixels is too large: made empty";
    const std::vector<std::string> lines =
        row.made ? std::vector<std::string>{} : std::vector<std::string>{told + " (start.vsb line 5)", told};
    EXPECT_EQ(log.Lines(), lines);
    // Sized within the bound again, it is made.
    asked->SetWidth(64);
    asked->SetHeight(48);
    EXPECT_FALSE(asked->IsMadeEmpty());
    EXPECT_NE(asked->NestedScene()->CompositeSurface()->GetWidth(), 0);
    // Beyond it again, its scene's picture goes.
    asked->SetWidth(2000000);
    EXPECT_TRUE(asked->IsMadeEmpty());
    EXPECT_TRUE(asked->NestedScene()->CompositeSurface()->IsEmpty());
    asked->DeleteObject();
    loaded->DeleteObject();
  }
}

TEST_F(Cinema, SavedRecordReadsBack) {
  Play(BoxFilm(200, 0x000080));
  cinema->SetRewindOnLoad(false);
  cinema->SetOnIdle("p.vsb:idle");
  cinema->SetVolume(250);
  cinema->SetIndex(40);
  cinema->Tick();
  TMemoryStream out;
  cinema->SaveClassFields(out);
  // Past the control part written by the base: the cinema's fields as spelled out.
  std::vector<std::uint8_t> expected = CinemaRecord(133, "film.vmn", 40, false, 250, false, false);
  expected[4 + 8] = 0;  // repeat off
  std::vector<std::uint8_t> bytes = out.Bytes();
  EXPECT_EQ(bytes, expected);
}

// A film playing in a cinema's nested scene draws from the budgets of the scene holding the
// cinema: what its fire takes counts there, and a fire that scene has no room left for is made
// empty, however much a scene of its own would leave. Several cinemas cost no more than one scene.
TEST_F(Cinema, NestedFilmsDrawFromTheBudgetsOfTheCinemasScene) {
  test::LogRecorder log;
  Play(BoxFilm(100, 0x000080));
  // Windows of the holding scene take all but a little of its area budget.
  auto* big = CreateObject<TVornMes>(scene);
  big->SetWidth(8192);
  big->SetHeight(8192);
  auto* rest = CreateObject<TVornMes>(scene);
  rest->SetWidth(8192);
  rest->SetHeight(4900);
  ASSERT_FALSE(rest->IsMadeEmpty());
  const std::int64_t left = kMaxSceneAreaBytes - scene.AreaBytes();
  ASSERT_GT(left, 0);
  // A fire of more cells than that (two bytes each), far within a scene's budget of its own.
  const auto fire_film = [left](std::int32_t extra_rows) {
    fixture::MotionFixture film = BoxFilm(100, 0x000080);
    fixture::MotionFixtureFirePart part;
    part.rect.fromWidth = part.rect.toWidth = 1000;
    part.rect.fromHeight = part.rect.toHeight = static_cast<std::int32_t>(left / 1000) + extra_rows;
    fixture::MotionFixtureTrack track;
    track.type = 7;
    track.length = 100;
    track.ownPart = fixture::FireTrackPart(part);
    film.tracks.push_back(track);
    return film;
  };
  const auto nested_fire = [this]() -> TVornFire* {
    TVornBaseList* nested = cinema->NestedScene();
    for (int i = 0; i < nested->GetObjectCount(); ++i) {
      if (auto* fire = dynamic_cast<TVornFire*>(nested->GetObject(i))) return fire;
    }
    return nullptr;
  };
  Play(fire_film(1), "fire.vmn");
  scene.Tick();
  TVornFire* fire = nested_fire();
  ASSERT_NE(fire, nullptr);
  EXPECT_TRUE(fire->IsMadeEmpty());
  EXPECT_TRUE(log.Contains("is more than the scene has room for: made empty")) << ::testing::PrintToString(log.Lines());
  EXPECT_EQ(scene.Holdings(), scene.RecountHoldings());

  // Room freed in the holding scene is room for the film; what the fire takes counts there.
  big->DeleteObject();
  const std::int64_t before = scene.AreaBytes();
  Play(fire_film(2), "fire2.vmn");
  scene.Tick();
  fire = nested_fire();
  ASSERT_NE(fire, nullptr);
  EXPECT_FALSE(fire->IsMadeEmpty());
  const std::int64_t with_fire = scene.AreaBytes();
  EXPECT_GT(with_fire - before, left);
  EXPECT_EQ(scene.Holdings(), scene.RecountHoldings());
  // The cinema gone, nothing of its film is held.
  cinema->DeleteObject();
  cinema = nullptr;
  EXPECT_EQ(scene.Holdings(), scene.RecountHoldings());
  EXPECT_LE(scene.AreaBytes(), before);
}

}  // namespace
}  // namespace vorn
