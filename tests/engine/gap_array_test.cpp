#include "engine/gap_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Counts every element it moves or copies.
struct Counted {
  static inline std::int64_t moves = 0;
  int value = 0;
  Counted() = default;
  explicit Counted(int v) : value(v) {}
  Counted(const Counted& other) : value(other.value) { ++moves; }
  Counted(Counted&& other) noexcept : value(other.value) { ++moves; }
  Counted& operator=(const Counted& other) {
    value = other.value;
    ++moves;
    return *this;
  }
  Counted& operator=(Counted&& other) noexcept {
    value = other.value;
    ++moves;
    return *this;
  }
};

using Texts = TGapArray<std::string>;
using CountedArray = TGapArray<Counted>;

std::vector<std::string> InOrder(const Texts& array) {
  std::vector<std::string> items;
  for (std::size_t i = 0; i < array.size(); ++i) items.push_back(array[i]);
  // The runs visit the same elements in the same order as indexing.
  EXPECT_EQ(array.Copy(), items);
  return items;
}

// Inserts, erases and resizes at places chosen at random, the room wandering round the ring and
// wrapping past its end, against a vector doing the same.
TEST(GapArray, EditsAnywhereKeepTheOrderAVectorKeeps) {
  std::mt19937 random(7);
  Texts array;
  std::vector<std::string> expected;
  int next = 0;
  for (int step = 0; step < 4000; ++step) {
    const std::size_t n = expected.size();
    const int kind = static_cast<int>(random() % 10);
    if (kind < 5) {
      // Mostly near the ends, where the ring joins them.
      const std::size_t choice = random() % 3;
      const std::size_t at = choice == 0 ? 0 : choice == 1 ? n : random() % (n + 1);
      const std::size_t count = 1 + random() % 3;
      array.Insert(at, count);
      for (std::size_t k = 0; k < count; ++k) {
        // Made empty, whatever the room's slot held before.
        ASSERT_EQ(array[at + k], "") << "step " << step;
        const std::string text = "t" + std::to_string(next++) + std::string(k * 9, 'x');
        array[at + k] = text;
        expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at + k), text);
      }
    } else if (kind < 9 && n > 0) {
      const std::size_t at = random() % n;
      const std::size_t count = 1 + random() % std::min<std::size_t>(3, n - at);
      array.Erase(at, count);
      expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at),
                     expected.begin() + static_cast<std::ptrdiff_t>(at + count));
    } else {
      const std::size_t size = random() % (n + 4);
      array.Resize(size);
      expected.resize(size);
    }
    ASSERT_EQ(InOrder(array), expected) << "step " << step;
  }
}

// Edits repeated at one place move about as many elements as they add or take away, wherever
// the place is: the front, the back, both in turn, or one index in the middle.
TEST(GapArray, RepeatedEditsMoveFewElements) {
  constexpr int kEdits = 20000;
  struct Case {
    const char* what;
    std::size_t (*at)(std::size_t n, int step);
  };
  const Case cases[] = {
      {"at the front", [](std::size_t, int) -> std::size_t { return 0; }},
      {"at the back", [](std::size_t n, int) { return n; }},
      {"front and back in turn", [](std::size_t n, int step) { return step % 2 == 0 ? 0 : n; }},
      {"at one index in the middle", [](std::size_t n, int) { return std::min<std::size_t>(n, 5000); }},
      {"stepping forward", [](std::size_t n, int step) { return std::min<std::size_t>(n, 100 + static_cast<std::size_t>(step)); }},
  };
  for (const Case& c : cases) {
    CountedArray array(std::vector<Counted>(10000));
    Counted::moves = 0;
    for (int step = 0; step < kEdits; ++step) array.Insert(c.at(array.size(), step), 1);
    // Growing moves each element a few times over, as a vector's growth does.
    EXPECT_LT(Counted::moves, 8 * (10000 + kEdits)) << "inserting " << c.what;
    Counted::moves = 0;
    for (int step = 0; step < kEdits; ++step) {
      const std::size_t at = std::min(c.at(array.size(), step), array.size() - 1);
      array.Erase(at, 1);
    }
    EXPECT_LT(Counted::moves, 4 * kEdits) << "erasing " << c.what;
  }
}

// An array grown large and cut down again gives its room back, whichever way it is cut, and keeps
// its elements in order; a small one keeps its room.
TEST(GapArray, CutDownToAQuarterItGivesBackItsRoom) {
  struct Case {
    const char* what;
    std::size_t at;  // where the cut starts, from the front
  };
  for (const Case c : {Case{"from the end", 99'990}, Case{"from the front", 0}, Case{"in the middle", 5}}) {
    Texts array;
    for (int i = 0; i < 100'000; ++i) {
      array.Insert(array.size(), 1);
      array[array.size() - 1] = std::to_string(i);
    }
    ASSERT_GE(array.capacity(), 100'000u);
    array.Erase(c.at == 99'990 ? 10 : c.at, 99'990);
    EXPECT_EQ(array.size(), 10u) << c.what;
    EXPECT_LE(array.capacity(), 4096u) << c.what;
    const std::vector<std::string> items = InOrder(array);
    std::vector<std::string> expected;
    for (int i = 0; i < 100'000; ++i) {
      const bool cut = c.at == 99'990 ? i >= 10 : (i >= static_cast<int>(c.at) && i < static_cast<int>(c.at) + 99'990);
      if (!cut) expected.push_back(std::to_string(i));
    }
    EXPECT_EQ(items, expected) << c.what;
  }
  Texts small;
  small.Insert(0, 1000);
  small.Erase(0, 999);
  EXPECT_EQ(small.capacity(), 1000u);
}

TEST(GapArray, RunsOfAnEmptyArrayAreNone) {
  Texts array;
  int runs = 0;
  array.ForEachRun([&runs](auto) { ++runs; });
  EXPECT_EQ(runs, 0);
  array.Insert(0, 2);
  array.Erase(0, 2);
  array.ForEachRun([&runs](auto) { ++runs; });
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(array.empty());
}

}  // namespace
}  // namespace vorn
