#include "engine/tiered_array.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace vorn {
namespace {
namespace tiered {

// Counts every element it moves or copies.
struct Counted {
  static inline std::int64_t moves = 0;
  int value = 0;
  Counted() noexcept = default;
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

using Texts = TTieredArray<std::string>;
using CountedArray = TTieredArray<Counted>;

// The elements by index, checked against the runs, which must visit the same ones in the same
// order, and which hold as many runs as the blocks allow.
std::vector<std::string> InOrder(const Texts& array) {
  std::vector<std::string> items;
  for (std::size_t i = 0; i < array.size(); ++i) items.push_back(array[i]);
  EXPECT_EQ(array.Copy(), items);
  return items;
}

// Inserts, erases and resizes at places chosen at random, one element or many, against a vector
// doing the same; sizes pass from one block to many, and back, so that the blocks' size changes
// and edits meet the turned rings of full blocks, the first block's room and the last one's.
TEST(TieredArray, EditsAnywhereKeepTheOrderAVectorKeeps) {
  std::mt19937 random(7);
  Texts array;
  std::vector<std::string> expected;
  int next = 0;
  for (int step = 0; step < 30000; ++step) {
    const std::size_t n = expected.size();
    // Grow to about 3000 elements, then mostly shrink, then grow again.
    const bool growing = (step / 10000) % 2 == 0;
    const int kind = static_cast<int>(random() % 20);
    if (kind < (growing ? 11 : 8)) {
      const std::size_t choice = random() % 4;
      const std::size_t at = choice == 0 ? 0 : choice == 1 ? n : random() % (n + 1);
      const std::size_t count = random() % 8 == 0 ? 1 + random() % 40 : 1;
      array.Insert(at, count);
      for (std::size_t k = 0; k < count; ++k) {
        // Made empty, whatever the slot held before.
        ASSERT_EQ(array[at + k], "") << "step " << step;
        // Texts too long to be kept in the string itself, so that a slot freed wrongly shows.
        const std::string text = "t" + std::to_string(next++) + std::string(k % 3 * 20, 'x');
        array[at + k] = text;
        expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at + k), text);
      }
    } else if (kind < 19 && n > 0) {
      const std::size_t at = random() % n;
      const std::size_t count = random() % 8 == 0 ? 1 + random() % std::min<std::size_t>(60, n - at) : 1;
      array.Erase(at, count);
      expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at),
                     expected.begin() + static_cast<std::ptrdiff_t>(at + count));
    } else if (kind == 19) {
      const std::size_t size = random() % (n + 4);
      array.Resize(size);
      expected.resize(size);
    }
    ASSERT_EQ(array.size(), expected.size()) << "step " << step;
    if (step % 7 == 0 || expected.size() < 20) {
      ASSERT_EQ(InOrder(array), expected) << "step " << step;
    }
  }
  EXPECT_EQ(InOrder(array), expected);
}

// Around each block's edges: every place of arrays of a few blocks, with the first block's room
// and the turns of the blocks left by earlier edits at the front.
TEST(TieredArray, EditsAtEveryPlaceOfAFewBlocks) {
  for (const std::size_t size : {1u, 2u, 15u, 16u, 17u, 63u, 64u, 65u, 100u}) {
    for (const std::size_t front_edits : {0u, 1u, 5u, 9u}) {
      for (std::size_t at = 0; at <= size; ++at) {
        for (const bool insert : {true, false}) {
          if (!insert && at == size) continue;
          std::vector<std::string> expected;
          Texts array;
          for (std::size_t i = 0; i < size + front_edits; ++i) {
            array.Insert(array.size(), 1);
            array[array.size() - 1] = std::to_string(i);
            expected.push_back(std::to_string(i));
          }
          // Taken from the front, then some put back: the first block's room and turns move.
          array.Erase(0, front_edits);
          expected.erase(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(front_edits));
          for (std::size_t k = 0; k < front_edits / 2; ++k) {
            array.Insert(0, 1);
            array[0] = "f" + std::to_string(k);
            array.Erase(array.size() - 1, 1);
            expected.insert(expected.begin(), "f" + std::to_string(k));
            expected.pop_back();
          }
          if (insert) {
            array.Insert(at, 1);
            array[at] = "new";
            expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), "new");
          } else {
            array.Erase(at, 1);
            expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
          }
          ASSERT_EQ(InOrder(array), expected)
              << "size " << size << ", front edits " << front_edits << (insert ? ", insert at " : ", erase at ") << at;
        }
      }
    }
  }
}

// An edit anywhere moves about the square root of the size in elements, not the distance from the
// last edit; edits at either end move none but their own, as does growing in steps, counted
// over all of them together.
TEST(TieredArray, EditsMoveAboutTheRootOfTheSize) {
  constexpr std::size_t kSize = 1 << 18;
  constexpr int kEdits = 4000;
  const auto root = static_cast<std::int64_t>(std::sqrt(static_cast<double>(kSize)));
  struct Case {
    const char* what;
    std::size_t (*at)(std::size_t n, std::mt19937& random);
    std::int64_t moves_per_edit;  // at most, in roots of the size (0: a few elements)
  };
  const Case cases[] = {
      {"far apart", [](std::size_t n, std::mt19937& random) -> std::size_t { return random() % n; }, 8},
      {"in turn at a quarter and three quarters",
       [](std::size_t n, std::mt19937& random) -> std::size_t { return random() % 2 == 0 ? n / 4 : 3 * n / 4; }, 8},
      {"at the front", [](std::size_t, std::mt19937&) -> std::size_t { return 0; }, 0},
      {"at the back", [](std::size_t n, std::mt19937&) { return n - 1; }, 0},
      {"front and back in turn", [](std::size_t n, std::mt19937& random) -> std::size_t { return random() % 2 == 0 ? 0 : n - 1; }, 0},
  };
  for (const Case& c : cases) {
    std::mt19937 random(3);
    CountedArray array(kSize);
    Counted::moves = 0;
    for (int step = 0; step < kEdits; ++step) array.Insert(c.at(array.size(), random), 1);
    const std::int64_t allowed = c.moves_per_edit == 0 ? 8 : c.moves_per_edit * root;
    // Growing moves each element a few times over, as a vector's growth does.
    EXPECT_LT(Counted::moves, allowed * kEdits + 4 * static_cast<std::int64_t>(kSize)) << "inserting " << c.what;
    Counted::moves = 0;
    for (int step = 0; step < kEdits; ++step) array.Erase(c.at(array.size(), random), 1);
    EXPECT_LT(Counted::moves, allowed * kEdits) << "erasing " << c.what;
  }
  CountedArray grown;
  Counted::moves = 0;
  for (std::size_t n = 0; n < kSize; ++n) grown.Insert(n, 1);
  EXPECT_LT(Counted::moves, 4 * static_cast<std::int64_t>(kSize));
}

// Many elements at once move each element on the nearer side once, whatever the blocks.
TEST(TieredArray, EditsOfManyElementsMoveTheNearerSideOnce) {
  constexpr std::size_t kSize = 100'000;
  struct Case {
    std::size_t at, count;
    std::int64_t moves;  // at most
  };
  for (const Case c : {Case{50'000, 30'000, 50'000}, Case{10, 30'000, 10}, Case{99'990, 30'000, 10},
                       Case{1'000, 2'000, 1'000}}) {
    CountedArray array(kSize);
    for (std::size_t i = 0; i < kSize; ++i) array[i].value = static_cast<int>(i);
    // Room enough already: the moves counted are the edits' own.
    array.Reserve(kSize + c.count);
    Counted::moves = 0;
    array.Insert(c.at, c.count);
    EXPECT_LE(Counted::moves, c.moves + 1) << "inserting " << c.count << " at " << c.at;
    Counted::moves = 0;
    array.Erase(c.at, c.count);
    EXPECT_LE(Counted::moves, c.moves + 1) << "erasing " << c.count << " at " << c.at;
    for (std::size_t i = 0; i < kSize; i += 997) ASSERT_EQ(array[i].value, static_cast<int>(i)) << i;
  }
}

// An array grown large and cut down again gives its room back, whichever way it is cut, and keeps
// its elements in order; a small one keeps its room.
TEST(TieredArray, CutDownToAQuarterItGivesBackItsRoom) {
  struct Case {
    const char* what;
    std::size_t at;  // where the cut starts
  };
  for (const Case c : {Case{"from the end", 10}, Case{"from the front", 0}, Case{"in the middle", 5}}) {
    Texts array;
    for (int i = 0; i < 100'000; ++i) {
      array.Insert(array.size(), 1);
      array[array.size() - 1] = std::to_string(i);
    }
    ASSERT_GE(array.capacity(), 100'000u);
    array.Erase(c.at, 99'990);
    EXPECT_EQ(array.size(), 10u) << c.what;
    EXPECT_LE(array.capacity(), 4096u) << c.what;
    std::vector<std::string> expected;
    for (int i = 0; i < 100'000; ++i) {
      if (i < static_cast<int>(c.at) || i >= static_cast<int>(c.at) + 99'990) expected.push_back(std::to_string(i));
    }
    EXPECT_EQ(InOrder(array), expected) << c.what;
  }
  Texts small;
  small.Insert(0, 1000);
  const std::size_t room = small.capacity();
  small.Erase(0, 999);
  EXPECT_EQ(small.capacity(), room);
}

// A store made whole is one run of slots, as a reader filling it straight from a file needs; an
// empty array has none.
TEST(TieredArray, RunsOfAWholeStoreAreOneAndOfAnEmptyArrayNone) {
  for (const std::size_t n : {1u, 7u, 4096u, 100'001u}) {
    TTieredArray<std::int32_t> array(n);
    int runs = 0;
    array.ForEachRun([&runs, n](std::span<std::int32_t> run) {
      ++runs;
      EXPECT_EQ(run.size(), n);
    });
    EXPECT_EQ(runs, 1) << n;
  }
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

}  // namespace tiered
}  // namespace
}  // namespace vorn
