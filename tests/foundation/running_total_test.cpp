// Running totals: a tree of amounts whose sums are kept as the parts change, join and leave.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>

#include "foundation/running_total.h"

namespace vorn {
namespace {

// A scene's total, a control's joined to it, and a text surface's joined to the control's.
TEST(RunningTotal, ChangesOfAPartReachEveryTotalAbove) {
  TRunningTotal scene;
  TRunningTotal control;
  TRunningTotal surface;
  surface.SetOwn(7);
  surface.JoinTo(&control);
  control.SetOwn(100);
  EXPECT_EQ(control.Sum(), 107);
  control.JoinTo(&scene);
  EXPECT_EQ(scene.Sum(), 107);
  surface.SetOwn(3);
  surface.AddOwn(2);
  EXPECT_EQ(surface.Own(), 5);
  EXPECT_EQ(control.Sum(), 105);
  EXPECT_EQ(scene.Sum(), 105);
  EXPECT_EQ(surface.GrandSum(), 105);
  // Leaving takes the whole part along, its own parts included.
  control.JoinTo(nullptr);
  EXPECT_EQ(scene.Sum(), 0);
  EXPECT_EQ(surface.GrandSum(), 105);
  control.JoinTo(&scene);
  // A part that goes leaves its total.
  {
    TRunningTotal passing;
    passing.SetOwn(40);
    passing.JoinTo(&scene);
    EXPECT_EQ(scene.Sum(), 145);
  }
  EXPECT_EQ(scene.Sum(), 105);
  // Moved to another total, the part leaves the first.
  TRunningTotal other;
  control.JoinTo(&other);
  EXPECT_EQ(scene.Sum(), 0);
  EXPECT_EQ(other.Sum(), 105);
  control.JoinTo(nullptr);
  surface.JoinTo(nullptr);
}

// A total cannot become a part of itself: that would make every change go round for ever.
TEST(RunningTotal, JoiningItselfOrAPartOfItselfJoinsNone) {
  TRunningTotal outer;
  TRunningTotal inner;
  outer.SetOwn(1);
  inner.SetOwn(2);
  inner.JoinTo(&outer);
  outer.JoinTo(&inner);
  EXPECT_EQ(outer.Total(), nullptr);
  outer.JoinTo(&outer);
  EXPECT_EQ(outer.Total(), nullptr);
  EXPECT_EQ(outer.Sum(), 3);
  inner.SetOwn(5);
  EXPECT_EQ(outer.Sum(), 6);
  inner.JoinTo(nullptr);
}

// Amounts at the ends of the range wrap instead of overflowing, and come back exactly.
TEST(RunningTotal, SumsAtTheEndsOfTheRangeComeBackExactly) {
  TRunningTotal total;
  TRunningTotal a;
  TRunningTotal b;
  a.JoinTo(&total);
  b.JoinTo(&total);
  a.SetOwn(std::numeric_limits<std::int64_t>::max());
  b.SetOwn(std::numeric_limits<std::int64_t>::max());
  b.SetOwn(0);
  EXPECT_EQ(total.Sum(), std::numeric_limits<std::int64_t>::max());
  a.SetOwn(std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(total.Sum(), std::numeric_limits<std::int64_t>::min());
  a.JoinTo(nullptr);
  b.JoinTo(nullptr);
  EXPECT_EQ(total.Sum(), 0);
}

}  // namespace
}  // namespace vorn
