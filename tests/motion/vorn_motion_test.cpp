/*
 * Drives a box's motion film through the control's Tick and checks its clock, looping, ending,
 * relative placement, priority, repainting and cleanup. MotionDriver swaps in memory script files
 * and the film maker seam, and remembers the global FrameDelta; its destructor restores them. Play
 * writes a fixture film as walk.vmn and points the box at it. Each test then sets FrameDelta, the
 * milliseconds each Tick adds, or sets the elapsed time directly. It then reads the motion's tick
 * and the box's motion position.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "components/box.h"
#include "components/vorn_base_list.h"
#include "engine/engine_values.h"
#include "engine/script_files.h"
#include "fixture/motion_fixture.h"
#include "foundation/errors.h"
#include "foundation/scoped_seam.h"
#include "motion/vorn_motion.h"
#include "support/motion/test_tracks.h"

namespace vorn {
namespace {

using testing::BoxFixtureTrack;

// One box track moving x from 0 to length - 1 over the film's length (x = tick), priority 4.
fixture::MotionFixture Walk(std::int32_t length, bool relative = false, std::int32_t loop_start = 0) {
  fixture::MotionFixture file;
  file.relative = relative ? 1 : 0;
  file.originX = 3;
  file.originY = 4;
  file.loopStart = loop_start;
  // With length 0 no track is written, giving the empty film AFilmOfLengthZeroNeverDivides plays.
  // In relative films the origin 3,4 is subtracted from the base point.
  if (length > 0) {
    file.tracks = {BoxFixtureTrack(length, -1, TPoint{0, 0}, TPoint{length - 1, 0})};
    file.tracks[0].priority = 4;
  }
  return file;
}

class MotionDriver : public ::testing::Test {
 protected:
  // The old script files and frame delta are captured in the initializer list, before any test
  // changes them. The destructor puts them back, so later tests see the globals unchanged.
  MotionDriver() : previous_files_(SetScriptFiles(&files_)), previous_delta_(FrameDelta) {
    seam_.Install(&maker_);
    box = CreateObject<TVornBox>(scene);
    box->SetName("b");
    box->SetParent(scene.GetBase(0));
    // Each play-end this handler posts lands in the scene's event queue, which PlayEnds counts.
    box->SetOnPlayEnd("*end");
  }
  ~MotionDriver() override {
    FrameDelta = previous_delta_;
    SetScriptFiles(previous_files_);
  }

  void Play(const fixture::MotionFixture& file) {
    files_.files["walk.vmn"] = fixture::WriteMotionFixture(file);
    box->SetSource("walk.vmn");
  }
  // The cast relies on a box playing a .vmn source holding a TVornMotion.
  TVornMotion& Motion() { return *static_cast<TVornMotion*>(box->GetMotion()); }
  int PlayEnds() { return scene.Events().Count(); }

  testing::TScopedTestTracks tracks_;
  TMemoryScriptFiles files_;
  TScriptFiles* previous_files_;
  std::int32_t previous_delta_;
  TMotionFilmMaker maker_;
  ScopedSeam<TFilmMaker> seam_{&SetFilmMaker};
  TVornBaseList scene;
  TVornBox* box = nullptr;
};

TEST_F(MotionDriver, TheFirstTwoStepsShowTickZeroThenTimeRuns) {
  Play(Walk(100));
  ASSERT_NE(box->GetMotion(), nullptr);
  FrameDelta = 50;
  std::vector<std::int32_t> ticks;
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(box->Tick());
    ticks.push_back(Motion().GetTick());
  }
  // 50 ms is 3 ticks; 150 ms is exactly 9.
  EXPECT_EQ(ticks, (std::vector<std::int32_t>{0, 0, 3, 6, 9}));
  EXPECT_EQ(box->GetMotionLeft(), 9);
  EXPECT_EQ(Motion().Film().GetCurrentTime(), 9);
  EXPECT_TRUE(box->GetPlaying());
  // The anim-paused flag holds the clock.
  box->SetAniPaused(true);
  box->Tick();
  EXPECT_EQ(Motion().GetTick(), 9);
}

TEST_F(MotionDriver, TheTickIsTheNearestToTheElapsedTime) {
  Play(Walk(100));
  // These two Ticks pass the opening pair that both show tick 0. After that, SetElapsed alone
  // decides each tick below.
  box->Tick();
  box->Tick();
  FrameDelta = 0;
  // Time runs at 60 ticks a second, rounded to the nearest tick. 40 ms is 2.4, giving 2; 45 ms is
  // 2.7, giving 3. Negative time rounds the same way: -45 ms gives -3.
  const std::pair<std::int32_t, std::int32_t> cases[] = {{40, 2}, {45, 3}, {1000, 60}, {-45, -3}};
  for (const auto& [ms, tick] : cases) {
    Motion().SetElapsed(ms);
    box->Tick();
    EXPECT_EQ(Motion().GetTick(), tick) << ms;
  }
}

TEST_F(MotionDriver, WithoutRepeatTheEndIsReportedOnceAndPostsThePlayEnd) {
  Play(Walk(10));
  // 100 ms per Tick is 6 ticks. The four Ticks after the opening two reach tick 24, well past the
  // last tick 9.
  FrameDelta = 100;
  bool scrap = false;
  // Tick returns true only to ask for the control to be freed. Without auto scrap that never
  // happens here.
  for (int i = 0; i < 6; ++i) scrap = scrap || box->Tick();
  EXPECT_FALSE(scrap);
  EXPECT_TRUE(Motion().IsEnded());
  EXPECT_EQ(Motion().GetTick(), 9);
  EXPECT_EQ(box->GetMotionLeft(), 9);
  EXPECT_EQ(PlayEnds(), 1);
  EXPECT_FALSE(box->GetPlaying());
  // Turning repeat on restarts the ended film.
  box->SetRepeat(true);
  EXPECT_FALSE(Motion().IsEnded());
  EXPECT_EQ(Motion().GetElapsed(), 0);
}

TEST_F(MotionDriver, AutoScrapAsksToBeFreedAtTheEnd) {
  Play(Walk(10));
  box->SetAutoScrap(true);
  // 1000 ms is 60 ticks. The third Tick, the first that advances time, passes the end of the
  // 10-tick film. With auto scrap set it returns true and posts no play-end event.
  FrameDelta = 1000;
  EXPECT_FALSE(box->Tick());
  EXPECT_FALSE(box->Tick());
  EXPECT_TRUE(box->Tick());
  EXPECT_EQ(PlayEnds(), 0);
}

// A control's film leaves the tracks all films may hold at once when the control is deleted, not
// when the scene's tick frees it: a control made in its place in the same frame plays the film.
TEST_F(MotionDriver, ADeletedControlsFilmLeavesTheTrackCountAtOnce) {
  fixture::MotionFixture file = Walk(10);
  // Each film gets more than half of kMostLoadedFilmTracks. So a second copy fits under that count
  // alongside the first only if the deleted box's tracks leave it at once.
  file.tracks.assign(static_cast<std::size_t>(kMostLoadedFilmTracks / 2 + 1), BoxFixtureTrack(10, -1, {1, 1}, {1, 1}));
  const std::int64_t before = LoadedFilmTracks();
  Play(file);
  ASSERT_EQ(Motion().Film().TrackCount(), kMostLoadedFilmTracks / 2 + 1);
  box->MarkDeleted();
  EXPECT_EQ(Motion().Film().TrackCount(), 0);
  EXPECT_EQ(LoadedFilmTracks(), before);
  TVornBox* next = CreateObject<TVornBox>(scene);
  next->SetParent(scene.GetBase(0));
  next->SetSource("walk.vmn");
  ASSERT_NE(next->GetMotion(), nullptr);
  EXPECT_EQ(static_cast<TVornMotion*>(next->GetMotion())->Film().TrackCount(), kMostLoadedFilmTracks / 2 + 1);
  scene.Tick();
  // The scene's Tick frees the deleted box, so the stale pointer is cleared.
  box = nullptr;
  EXPECT_EQ(LoadedFilmTracks(), before + kMostLoadedFilmTracks / 2 + 1);
}

TEST_F(MotionDriver, RepeatGoesBackToTheLoopStart) {
  Play(Walk(100, false, 30));
  box->SetRepeat(true);
  box->Tick();
  box->Tick();
  FrameDelta = 0;
  // 1833 ms rounds to tick 110. Past the last tick 99 the film wraps to loop start 30: 110 - 100 +
  // 30 = 40. Elapsed becomes 667 ms, which rounds back to tick 40.
  Motion().SetElapsed(1833);  // tick 110
  EXPECT_FALSE(box->Tick());
  EXPECT_EQ(Motion().GetTick(), 40);
  EXPECT_EQ(Motion().GetElapsed(), 667);
  EXPECT_EQ(box->GetMotionLeft(), 40);
  // Never past the last tick.
  Motion().SetElapsed(1650);  // tick 99 + ... 99
  box->Tick();
  EXPECT_EQ(Motion().GetTick(), 99);
  Motion().SetElapsed(3317);  // tick 199 -> 99 + 30 -> 99
  box->Tick();
  EXPECT_EQ(Motion().GetTick(), 99);
  EXPECT_EQ(PlayEnds(), 0);
}

TEST_F(MotionDriver, AFilmOfLengthZeroNeverDivides) {
  Play(Walk(0));
  box->SetRepeat(true);
  FrameDelta = 20;
  // Repeat on a zero-length film keeps Tick returning false without ending. Turning repeat off
  // lets the next Tick end the film.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(box->Tick());
  box->SetRepeat(false);
  box->Tick();
  EXPECT_TRUE(Motion().IsEnded());
}

TEST_F(MotionDriver, ARelativeFilmFollowsTheControlWithoutRestarting) {
  // Left and top are set before Play, so the first shown frame already uses base 50,60.
  box->SetLeft(50);
  box->SetTop(60);
  Play(Walk(100, true));
  FrameDelta = 50;
  box->Tick();
  // x = tick + base - origin.
  EXPECT_EQ(box->GetMotionLeft(), 0 + 50 - 3);
  EXPECT_EQ(box->GetMotionTop(), 60 - 4);
  box->Tick();
  box->Tick();
  EXPECT_EQ(box->GetMotionLeft(), 3 + 47);
  box->SetLeft(200);  // moved by a script
  box->Tick();
  // Moving the box does not restart the film. The tick continues from 3 to 6, while x is
  // recomputed from the new base 200.
  EXPECT_EQ(Motion().GetTick(), 6);
  EXPECT_EQ(box->GetMotionLeft(), 6 + 200 - 3);
}

TEST_F(MotionDriver, MovingAControlWhoseRelativeFilmEndedReportsTheEndAgain) {
  Play(Walk(10, true));
  FrameDelta = 1000;
  // At 1000 ms per Tick the 10-tick film ends on the third Tick, and the end is posted once.
  // Another Tick without a move posts nothing more.
  for (int i = 0; i < 4; ++i) box->Tick();
  EXPECT_EQ(PlayEnds(), 1);
  box->Tick();
  EXPECT_EQ(PlayEnds(), 1);
  // A new base point reapplies the last tick 9 at 9 + 30 - 3 and reports the end a second time.
  // With auto scrap set, the same kind of move makes Tick ask to be freed.
  box->SetLeft(30);
  box->Tick();
  EXPECT_EQ(PlayEnds(), 2);
  EXPECT_EQ(box->GetMotionLeft(), 9 + 30 - 3);
  box->SetAutoScrap(true);
  box->SetLeft(40);
  EXPECT_TRUE(box->Tick());
}

TEST_F(MotionDriver, ARestartDoesNotAddTheTracksPriorityTwice) {
  box->SetPriority(10);
  Play(Walk(100));
  box->Tick();
  // The track's priority 4 is added once to the box's own priority 10.
  EXPECT_EQ(box->GetPriority(), 14);
  box->RestartMotion();
  box->Tick();
  EXPECT_EQ(box->GetPriority(), 14);
  // A priority the script gave since is the new base.
  box->SetPriority(20);
  box->RestartMotion();
  box->Tick();
  EXPECT_EQ(box->GetPriority(), 24);
}

TEST_F(MotionDriver, ReapplyShowsTheTickAgainInsideTheFilm) {
  Play(Walk(100));
  box->Tick();
  box->SetMotionLeft(77);
  // Reapply writes the current tick 0's x back over the 77 set by hand.
  Motion().Reapply();
  EXPECT_EQ(box->GetMotionLeft(), 0);
}

TEST_F(MotionDriver, FreeingTheMotionGivesTheControlItsPlaceBack) {
  Play(Walk(100));
  FrameDelta = 100;
  for (int i = 0; i < 4; ++i) box->Tick();
  EXPECT_NE(box->GetMotionLeft(), 0);
  // A sub-priority is set so the checks below show that clearing the source resets it to 0, along
  // with the motion offsets.
  box->SetSubPriority(3);
  box->SetSource("");
  EXPECT_EQ(box->GetMotion(), nullptr);
  EXPECT_EQ(box->GetMotionLeft(), 0);
  EXPECT_EQ(box->GetMotionTop(), 0);
  EXPECT_EQ(box->GetSubPriority(), 0);
  EXPECT_FALSE(box->HasMotion());
}

// A film moving its control repaints where the control was and where it is now, as any move does.
TEST_F(MotionDriver, AMoveRepaintsTheOldAndTheNewPlace) {
  scene.SetWidth(400);
  scene.SetHeight(300);
  box->SetBounds(0, 0, 20, 10);
  Play(Walk(100));
  box->Tick();
  box->Tick();
  // The rectangle is taken after the opening Ticks, while x is still 0. The next Tick at 1000 ms
  // advances 60 ticks, so the box moves 60 pixels.
  const TRect before = box->GetScreenRect();
  TClipList& dirty = scene.GetBase(0)->DirtyRects();
  dirty.Clear();
  FrameDelta = 1000;
  box->Tick();
  const TRect after = box->GetScreenRect();
  ASSERT_EQ(after.left, before.left + 60);
  // A point counts as covered when it lies in any dirty rectangle; right and bottom edges are
  // excluded.
  auto covered = [&dirty](std::int32_t x, std::int32_t y) {
    for (const TRect& r : dirty.Rects()) {
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    }
    return false;
  };
  // Both the old top-left corner and the new bottom-right corner must be in the dirty list.
  EXPECT_TRUE(covered(before.left, before.top));
  EXPECT_TRUE(covered(after.right - 1, after.bottom - 1));
}

TEST_F(MotionDriver, AMissingFileLeavesNoMotion) {
  // SetSource throws for a file the script files do not hold. It must leave the box with no
  // motion.
  EXPECT_THROW(box->SetSource("gone.vmn"), Exception);
  EXPECT_EQ(box->GetMotion(), nullptr);
}

}  // namespace
}  // namespace vorn
