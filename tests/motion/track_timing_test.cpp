/*
 * Checks the timing kept by the base track class inside a TFilmManager. It covers parent chains,
 * key-frame lookup over frame durations and loop periods, the page parity of wipe tracks,
 * interpolation modes, endpoint shifts and defaults. Small subclasses supply fixed durations and
 * kinds. TCountedFrame and TKindCountedTrack count how often the film reads them, so the speed
 * tests bound the work done rather than the time taken. The last test builds a 10000-track chain
 * through the fixture writer and loader.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "fixture/motion_fixture.h"
#include "foundation/stream.h"
#include "motion/custom_frame_list.h"
#include "motion/film_manager.h"
#include "support/motion/test_tracks.h"

namespace vorn {
namespace {

// A key frame of a given duration.
class TTimedFrame final : public TCustomFrame {
 public:
  // The duration is fixed at construction and may be zero or negative.
  TTimedFrame(TCustomFrameList& owner, std::int32_t duration) : TCustomFrame(owner), duration_(duration) {}
  std::int32_t GetDuration() const override { return duration_; }

 private:
  std::int32_t duration_;
};

// Adds nothing, so the tests see the base class's own behaviour.
class TPlainTrack final : public TCustomFrameList {
 public:
  using TCustomFrameList::TCustomFrameList;
};

// The film owns the track, so the returned reference lives as long as the film.
TCustomFrameList& AddPlain(TFilmManager& film, std::int32_t start, std::int32_t length) {
  TCustomFrameList* track = film.AddTrack(std::make_unique<TPlainTrack>(film));
  track->SetStart(start);
  track->SetLength(length);
  return *track;
}

// A child's own start, 99, is ignored: it begins at its parent's start plus length, 10 + 20 = 30.
// With length 5 it is active from 30 to 34.
TEST(TrackTiming, AChildStartsWhereItsParentEnds) {
  TFilmManager film;
  TCustomFrameList& parent = AddPlain(film, 10, 20);
  TCustomFrameList& child = AddPlain(film, 99, 5);
  child.SetParent(&parent);
  EXPECT_EQ(child.GetStart(), 30);
  EXPECT_FALSE(child.IsActiveAt(29));
  EXPECT_TRUE(child.IsActiveAt(30));
  EXPECT_TRUE(child.IsActiveAt(34));
  EXPECT_FALSE(child.IsActiveAt(35));
  EXPECT_EQ(parent.GetFollower(), &child);
  EXPECT_EQ(child.GetFollower(), nullptr);
  // The cache follows a change of the parent's length.
  parent.SetLength(25);
  EXPECT_EQ(child.GetStart(), 35);
  // A parent that would close a cycle is refused.
  parent.SetParent(&child);
  EXPECT_EQ(parent.GetParent(), nullptr);
  child.SetParent(&child);
  EXPECT_EQ(child.GetParent(), nullptr);
}

// With durations 3, 2, 5 and period 10, ticks 0–2 show frame 0, 3–4 frame 1 and 5–9 frame 2, and
// tick 10 starts over at frame 0.
TEST(TrackTiming, KeyIndexCyclesThroughTheDurationsWithinThePeriod) {
  TFilmManager film;
  TCustomFrameList& track = AddPlain(film, 100, 50);
  for (std::int32_t duration : {3, 2, 5}) track.AddFrame(std::make_unique<TTimedFrame>(track, duration));
  track.SetLoopPeriod(10);
  const int expected[] = {0, 0, 0, 1, 1, 2, 2, 2, 2, 2, 0, 0, 0, 1};
  for (int t = 0; t < 14; ++t) EXPECT_EQ(track.KeyIndexAt(100 + t), expected[t]) << t;
  // Before the start the remainder keeps its sign: every frame is passed at once... or none.
  EXPECT_EQ(track.KeyIndexAt(99), 0);
  track.SetLoopPeriod(100);
  EXPECT_EQ(track.KeyIndexAt(100 + 10), 2);  // all passed: the last
  // With a period of 1, every time is 0 into the cycle, which is frame 0.
  track.SetLoopPeriod(0);                     // acts as 1
  EXPECT_EQ(track.KeyIndexAt(100 + 7), 0);
  track.SetLoopPeriod(-4);
  EXPECT_EQ(track.KeyIndexAt(100 + 7), 0);
  track.ClearFrames();
  // With no frames the index is -1, and clearing them drops the length to 0.
  EXPECT_EQ(track.KeyIndexAt(100), -1);
  EXPECT_EQ(track.GetLength(), 0);
}

// A key frame that counts how often its duration is read.
class TCountedFrame final : public TCustomFrame {
 public:
  TCountedFrame(TCustomFrameList& owner, std::int32_t duration, std::int64_t& reads)
      : TCustomFrame(owner), duration_(duration), reads_(reads) {}
  std::int32_t GetDuration() const override {
    ++reads_;
    return duration_;
  }

 private:
  std::int32_t duration_;
  std::int64_t& reads_;
};

// The walk through the durations, frame by frame.
int WalkedKeyIndex(const std::vector<std::int32_t>& durations, std::int64_t into) {
  for (std::size_t i = 0; i < durations.size(); ++i) {
    into -= durations[i];
    if (into < 0) return static_cast<int>(i);
  }
  return static_cast<int>(durations.size()) - 1;
}

// The track starts at 0 with period 1000, so the time into the cycle is t itself, negative times
// included. Each index is then checked against the plain walk.
TEST(TrackTiming, KeyIndexAgreesWithAWalkThroughAnyDurations) {
  // Negative and zero durations too, which a film's own frames may claim.
  const std::vector<std::vector<std::int32_t>> lists = {
      {1}, {3, 2, 5}, {0, 0, 4}, {5, -3, 1, 1}, {-2, 4, -10, 20}, {2, 0, -1, 3, -5, 7}, {-1, -1}, {7, 1, 1, 1},
  };
  for (const auto& durations : lists) {
    TFilmManager film;
    TCustomFrameList& track = AddPlain(film, 0, 1000);
    for (std::int32_t duration : durations) track.AddFrame(std::make_unique<TTimedFrame>(track, duration));
    track.SetLoopPeriod(1000);
    for (std::int64_t t = -12; t < 30; ++t) {
      EXPECT_EQ(track.KeyIndexAt(t), WalkedKeyIndex(durations, t)) << "t " << t << ", first " << durations[0];
    }
  }
}

// 1500 one-tick frames asked at 1000 times can read the durations at most 3000 times, so a lookup
// does not walk the frames each time.
TEST(TrackTiming, KeyIndexReadsTheDurationsOnceNotAtEveryFrame) {
  // A long film of one-tick frames shown at many times: each time must not walk the frames.
  TFilmManager film;
  constexpr int kFrames = 1500;
  std::int64_t reads = 0;
  TCustomFrameList& track = AddPlain(film, 0, kFrames);
  for (int i = 0; i < kFrames; ++i) track.AddFrame(std::make_unique<TCountedFrame>(track, 1, reads));
  track.SetLoopPeriod(kFrames);
  for (int t = 0; t < 1000; ++t) ASSERT_EQ(track.KeyIndexAt(kFrames - 1 - t), kFrames - 1 - t);
  EXPECT_LE(reads, 2 * kFrames);
  // A frame added later counts from then on.
  track.AddFrame(std::make_unique<TCountedFrame>(track, 1, reads));
  // The period is widened so the new frame's tick lies in the cycle, and the frame is found at
  // index 1500.
  track.SetLoopPeriod(kFrames + 1);
  EXPECT_EQ(track.KeyIndexAt(kFrames), kFrames);
}

// A track of a given kind that counts how often its kind is read.
class TKindCountedTrack final : public TCustomFrameList {
 public:
  // The kind is fixed at construction. Every GetTypeId call adds one to the shared counter.
  TKindCountedTrack(TFilmManager& film, std::uint8_t kind, std::int64_t& reads)
      : TCustomFrameList(film), kind_(kind), reads_(reads) {}
  std::uint8_t GetTypeId() const override {
    ++reads_;
    return kind_;
  }

 private:
  std::uint8_t kind_;
  std::int64_t& reads_;
};

// Every tenth track is a wipe, starting at i with length 5. The parity at t is how many wipes have
// reached their last tick, modulo 2.
TEST(TrackTiming, PageParityIsNotAWalkOfTheTracksAtEveryAsk) {
  // Every track asks the page parity at each frame it is drawn: a film of many tracks must not
  // walk them all for each.
  TFilmManager film;
  constexpr int kTracks = 1000;
  std::int64_t reads = 0;
  for (int i = 0; i < kTracks; ++i) {
    TCustomFrameList* track =
        film.AddTrack(std::make_unique<TKindCountedTrack>(film, i % 10 == 0 ? kWipeTrack : 0, reads));
    track->SetStart(i);
    track->SetLength(5);
  }
  for (std::int32_t t = -1; t < kTracks + 10; ++t) {
    // The transitions start at 0, 10, 20, ... and their last ticks are 4 later.
    const int ended = t < 4 ? 0 : std::min((t - 4) / 10 + 1, kTracks / 10);
    ASSERT_EQ(film.GetPageParity(t), ended % 2) << t;
  }
  // A thousand tracks asked at over a thousand times may read the kinds no more than 3000 times.
  EXPECT_LE(reads, 3 * kTracks);
  // A track moved later counts from its new last tick.
  film.GetTrack(0)->SetStart(5000);
  EXPECT_EQ(film.GetPageParity(kTracks + 10), (kTracks / 10 - 1) % 2);
  EXPECT_EQ(film.GetPageParity(5004), (kTracks / 10) % 2);
}

// One interpolation case: mode, end values and length. follower adds a child to the track. values
// holds the results for steps 0 onward.
struct InterpolateCase {
  const char* name;
  std::uint8_t mode;
  std::int32_t from;
  std::int32_t to;
  std::int32_t length;
  bool follower;
  std::vector<std::int32_t> values;
};

// Reference for mode 1: to minus the remaining distance, rounded, scaled by the sine of the
// remaining part of a quarter turn. At i = 1, n = 5: 100 - round(100 × sin(3π/10)) = 100 - 81 =
// 19.
double EaseIn(double from, double to, int i, int n) {
  return to - std::nearbyint((to - from) * std::sin((n - 1 - i) * 1.5707963267948966 / n));
}

// Linear without a follower reaches to at the last step: 25 a step over 5. With a follower it
// divides by the full length: 20 a step, ending at 80. Mode 7 gives what mode 2 gives.
TEST(TrackTiming, InterpolateTable) {
  const std::vector<std::int32_t> ease_in = {0,
                                             static_cast<std::int32_t>(EaseIn(0, 100, 1, 5)),
                                             static_cast<std::int32_t>(EaseIn(0, 100, 2, 5)),
                                             static_cast<std::int32_t>(EaseIn(0, 100, 3, 5)), 100};
  const InterpolateCase cases[] = {
      {"linear", 0, 0, 100, 5, false, {0, 25, 50, 75, 100}},
      {"linear with a follower", 0, 0, 100, 5, true, {0, 20, 40, 60, 80}},
      {"ease out", 2, 0, 100, 5, false, {0, 31, 59, 81, 100}},
      {"other modes ease out", 7, 0, 100, 5, false, {0, 31, 59, 81, 100}},
      {"ease in", 1, 0, 100, 5, false, ease_in},
      {"linear downwards truncates toward zero", 0, 10, -10, 4, false, {10, 4, -3, -10}},
      {"linear from 100", 0, 100, 200, 5, false, {100, 125, 150, 175, 200}},
  };
  EXPECT_EQ(ease_in, (std::vector<std::int32_t>{0, 19, 41, 69, 100}));
  for (const InterpolateCase& c : cases) {
    SCOPED_TRACE(c.name);
    TFilmManager film;
    TCustomFrameList& track = AddPlain(film, 0, c.length);
    if (c.follower) AddPlain(film, 0, 1).SetParent(&track);
    std::vector<std::int32_t> values;
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      values.push_back(track.Interpolate(c.mode, c.from, c.to, static_cast<std::int64_t>(i), c.length));
    }
    EXPECT_EQ(values, c.values);
  }
}

// The arguments are mode, step, from, to and length. Steps 1 and 2 are 1 + step/4, with no
// rounding, and the last step gives to.
TEST(TrackTiming, InterpolateFloatDividesByTheLengthAndDoesNotRound) {
  TFilmManager film;
  TCustomFrameList& track = AddPlain(film, 0, 4);
  EXPECT_DOUBLE_EQ(track.InterpolateFloat(0, 0, 1.0, 2.0, 4), 1.0);
  EXPECT_DOUBLE_EQ(track.InterpolateFloat(0, 1, 1.0, 2.0, 4), 1.25);
  EXPECT_DOUBLE_EQ(track.InterpolateFloat(0, 2, 1.0, 2.0, 4), 1.5);
  EXPECT_DOUBLE_EQ(track.InterpolateFloat(0, 3, 1.0, 2.0, 4), 2.0);
  EXPECT_DOUBLE_EQ(track.InterpolateFloat(2, 1, 0.0, 1.0, 4), std::sin(1.5707963267948966 / 4));
  EXPECT_DOUBLE_EQ(track.InterpolateFloat(1, 1, 0.0, 1.0, 4), 1.0 - std::sin(2 * 1.5707963267948966 / 4));
}

// Lengths of 1 and 0 both return to. In the extreme calls the span times the step needs more than
// 32 bits, and the expected values show the results do not wrap.
TEST(TrackTiming, InterpolateSurvivesDegenerateAndExtremeInput) {
  TFilmManager film;
  TCustomFrameList& track = AddPlain(film, 0, 1);
  EXPECT_EQ(track.Interpolate(0, 5, 9, 3, 1), 9);
  EXPECT_EQ(track.Interpolate(2, 5, 9, 3, 0), 9);
  // Reference values from Python's integers and math.sin.
  EXPECT_EQ(track.Interpolate(0, INT32_MIN, INT32_MAX, INT32_MAX - 2LL, INT32_MAX), 2147483644);
  EXPECT_EQ(track.Interpolate(1, INT32_MAX, INT32_MIN, 1, INT32_MAX), 2147483647);
}

// Only a film that is both relative and direct shifts the endpoints, by the base point minus the
// origin: 10 + 100 - 5 = 105 and 20 + 200 - 5 = 215.
TEST(TrackTiming, EndpointsShiftOnlyInDirectModeOfARelativeFilm) {
  TFilmManager film;
  auto* track = static_cast<testing::TTestBoxTrack*>(film.AddTrack(std::make_unique<testing::TTestBoxTrack>(film)));
  track->SetFromPosition(TPoint{10, 20});
  track->SetToPosition(TPoint{30, 40});
  film.SetOrigin(TPoint{5, 5});
  film.SetBasePoint(TPoint{100, 200});
  TPoint from;
  TPoint to;
  film.SetRelative(true);
  track->GetEndpoints(from, to);
  EXPECT_EQ(from, (TPoint{10, 20}));
  film.SetDirect(true);
  track->GetEndpoints(from, to);
  EXPECT_EQ(from, (TPoint{105, 215}));
  EXPECT_EQ(to, (TPoint{125, 235}));
  film.SetRelative(false);
  track->GetEndpoints(from, to);
  EXPECT_EQ(to, (TPoint{30, 40}));
}

// A plain track has no edit mask, unit zoom, white 12-pixel text, zero widths, draws nothing and
// has no component.
TEST(TrackTiming, BaseDefaults) {
  TFilmManager film;
  TCustomFrameList& track = AddPlain(film, 0, 1);
  EXPECT_EQ(track.GetEditMask(), (TEditMask{0, 0, 0}));
  EXPECT_EQ(track.GetFromZoomX(), 1.0);
  EXPECT_EQ(track.GetFontColor(), 0xFFFFFF);
  EXPECT_EQ(track.GetFontHeight(), 12);
  EXPECT_EQ(track.GetLineSpace(), 12);
  EXPECT_EQ(track.GetWidth(), 0);
  EXPECT_EQ(track.GetFromWidth(), 0);
  EXPECT_FALSE(track.DrawAt(0));
  EXPECT_EQ(track.GetComponent(), nullptr);
  // A bare frame lasts one tick and has no offset.
  TCustomFrame frame(track);
  EXPECT_EQ(frame.GetDuration(), 1);
  EXPECT_EQ(frame.GetOffset(), (TPoint{}));
}

// 10000 tracks of length 3, each the child of the one before, are loaded, shown at tick 100 and
// freed. The last track starts at 3 × 9999 = 29997, and the film is 30000 ticks long.
TEST(TrackTiming, ALongChainLoadsPlaysAndFreesWithoutDeepRecursion) {
  testing::TScopedTestTracks tracks;
  constexpr int kTracks = 10000;
  fixture::MotionFixture file;
  file.tracks.assign(kTracks, testing::BoxFixtureTrack());
  for (int i = 0; i < kTracks; ++i) {
    file.tracks[static_cast<std::size_t>(i)].parent = i - 1;
    file.tracks[static_cast<std::size_t>(i)].length = 3;
  }
  TMemoryStream stream(fixture::WriteMotionFixture(file));
  auto film = std::make_unique<TFilmManager>();
  film->LoadFromStream(stream, "chain.vmn");
  EXPECT_EQ(film->GetLength(), 3 * kTracks);
  EXPECT_EQ(film->GetTrack(kTracks - 1)->GetStart(), 3 * (kTracks - 1));
  film->SetTime(100);
  film.reset();
}

}  // namespace
}  // namespace vorn
