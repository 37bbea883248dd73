/*
 * Checks that CursorAnimation, started with a list of frame steps and a start time on a 32-bit
 * millisecond clock, reports which frame shows at a given time and how many milliseconds remain
 * until it changes. The steps repeat as a cycle, a step of zero length lasts one millisecond, and
 * times past the clock's wrap still count from the start.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/cursors.h"

namespace vorn::platform {
namespace {

TEST(CursorAnimation, StepsLoopAcrossTheClockWrapAndZeroLengthsCountOneMillisecond) {
  CursorAnimation animation;
  const std::uint32_t start = 0xFFFFFFF0u;
  // The cycle is 10 + 1 + 20 = 31 ms, and start sits 16 ms before the wrap, so the cases from 30
  // on read times past zero.
  animation.Start({CursorStep{2, 10}, CursorStep{0, 0}, CursorStep{1, 20}}, start);
  ASSERT_TRUE(animation.Running());
  const struct {
    std::uint32_t after;
    std::size_t frame;
    std::uint32_t next_change;
  } cases[] = {{0, 2, 10}, {9, 2, 1}, {10, 0, 1}, {11, 1, 20}, {30, 1, 1}, {31, 2, 10}, {31 * 1000 + 5, 2, 5}};
  for (const auto& c : cases) {
    EXPECT_EQ(animation.FrameAt(start + c.after), c.frame) << c.after;
    EXPECT_EQ(animation.NextChangeIn(start + c.after), c.next_change) << c.after;
  }
}

TEST(CursorAnimation, AStillCursorNeverChanges) {
  CursorAnimation animation;
  animation.Start({CursorStep{0, 5}}, 100);
  // A single step has nothing to change to, so the animation does not run and no next change is
  // given.
  EXPECT_FALSE(animation.Running());
  EXPECT_EQ(animation.FrameAt(7), 0u);
  EXPECT_FALSE(animation.NextChangeIn(7).has_value());
  animation.Stop();
  EXPECT_EQ(animation.FrameAt(7), 0u);
}

// The frame and the time to the next change, as a walk over the steps from the cycle's start finds
// them, at every millisecond of two cycles of an uneven animation started just before the clock
// wraps.
TEST(CursorAnimation, TheStepFoundIsTheOneAWalkFinds) {
  std::mt19937 random(7);
  std::vector<CursorStep> steps;
  for (std::size_t i = 0; i < 300; ++i) {
    steps.push_back(CursorStep{i % 5, static_cast<std::uint32_t>(random() % 4 == 0 ? 0 : random() % 40)});
  }
  std::uint64_t cycle = 0;
  for (const CursorStep& step : steps) cycle += std::max<std::uint32_t>(step.duration_ms, 1);
  const std::uint32_t start = 0xFFFFF000u;
  CursorAnimation animation;
  animation.Start(steps, start);
  for (std::uint64_t after = 0; after < 2 * cycle; ++after) {
    const std::uint64_t at = after % cycle;
    std::uint64_t end = 0;
    std::size_t i = 0;
    // The reference walk: end grows step by step until it passes at, leaving i on the step that
    // covers at and end - at as its time left.
    for (;; ++i) {
      end += std::max<std::uint32_t>(steps[i].duration_ms, 1);
      if (at < end) break;
    }
    const auto now = static_cast<std::uint32_t>(start + after);
    ASSERT_EQ(animation.FrameAt(now), steps[i].frame) << after;
    ASSERT_EQ(animation.NextChangeIn(now), end - at) << after;
  }
}

}  // namespace
}  // namespace vorn::platform
