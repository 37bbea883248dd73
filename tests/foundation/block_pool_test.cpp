#include "foundation/block_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>
#include <utility>
#include <vector>

namespace vorn {
namespace {

// Objects of many blocks' worth, written whole: none overlaps another, each is aligned for any
// type, and after they are freed a new run can be carved again.
TEST(BlockPool, ObjectsAreDistinctAlignedAndReusableAfterFree) {
  for (const std::size_t bytes : {std::size_t{1}, std::size_t{40}, std::size_t{152}, kBlockPoolMaxObject}) {
    // More than two blocks of 2 MiB, the objects taking at least 16 bytes each.
    const std::size_t count = (std::size_t{5} << 20) / std::max<std::size_t>(bytes, 16) + 3;
    std::vector<std::uint8_t*> objects;
    for (int round = 0; round < 2; ++round) {
      objects.clear();
      for (std::size_t i = 0; i < count; ++i) {
        auto* object = static_cast<std::uint8_t*>(BlockPoolAllocate(bytes));
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(object) % alignof(std::max_align_t), 0u);
        std::memset(object, static_cast<int>(i & 0xFF), bytes);
        objects.push_back(object);
      }
      for (std::size_t i = 0; i < count; i += 997) {
        ASSERT_EQ(objects[i][0], static_cast<std::uint8_t>(i & 0xFF)) << bytes << " " << i;
        ASSERT_EQ(objects[i][bytes - 1], static_cast<std::uint8_t>(i & 0xFF)) << bytes << " " << i;
      }
      std::vector<std::uint8_t*> sorted = objects;
      std::sort(sorted.begin(), sorted.end());
      for (std::size_t i = 1; i < sorted.size(); ++i) ASSERT_GE(sorted[i] - sorted[i - 1], static_cast<std::ptrdiff_t>(bytes));
      for (std::uint8_t* object : objects) BlockPoolFree(object);
    }
  }
  BlockPoolFree(nullptr);
}

// Objects of different sizes and alignments from one thread share its blocks: each gets the
// alignment it asked for and none overlaps the one before.
TEST(BlockPool, MixedAlignmentsEachGetTheirOwn) {
  struct Request {
    std::size_t bytes;
    std::size_t alignment;
  };
  const Request requests[] = {{1, 1}, {136, 8}, {48, 16}, {3, 2}, {12, 4}, {136, 8}, {5, 1}, {16, 16}};
  std::vector<std::pair<std::uint8_t*, std::size_t>> objects;
  for (int round = 0; round < 40000; ++round) {
    for (const Request& r : requests) {
      auto* object = static_cast<std::uint8_t*>(BlockPoolAllocate(r.bytes, r.alignment));
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(object) % r.alignment, 0u) << r.bytes;
      std::memset(object, 0xA5, r.bytes);
      objects.emplace_back(object, r.bytes);
    }
  }
  std::sort(objects.begin(), objects.end());
  for (std::size_t i = 1; i < objects.size(); ++i)
    ASSERT_GE(objects[i].first - objects[i - 1].first, static_cast<std::ptrdiff_t>(objects[i - 1].second));
  for (const auto& object : objects) BlockPoolFree(object.first);
}

// Objects of several blocks freed together, in an order that goes back and forth between blocks
// and with gaps, then carved again and written whole: every block is settled exactly once per
// object (one settled too early would be reused while still in use, which the contents show).
TEST(BlockPool, ManyFreedAtOnceInAnyOrder) {
  constexpr std::size_t kBytes = 136;
  const std::size_t count = (std::size_t{5} << 20) / kBytes;
  std::vector<void*> kept;
  std::vector<void*> freed;
  for (std::size_t i = 0; i < count; ++i) {
    void* object = BlockPoolAllocate(kBytes, 8);
    std::memset(object, 0x11, kBytes);
    (i % 3 == 0 ? kept : freed).push_back(object);
  }
  std::reverse(freed.begin() + static_cast<std::ptrdiff_t>(freed.size() / 2), freed.end());
  freed.insert(freed.begin() + 5, nullptr);
  BlockPoolFreeMany(freed);
  BlockPoolFreeMany({});
  std::vector<void*> again;
  for (std::size_t i = 0; i < count; ++i) {
    void* object = BlockPoolAllocate(kBytes, 8);
    std::memset(object, 0x22, kBytes);
    again.push_back(object);
  }
  for (void* object : kept) ASSERT_EQ(static_cast<const std::uint8_t*>(object)[kBytes - 1], 0x11);
  BlockPoolFreeMany(kept);
  BlockPoolFreeMany(again);
}

TEST(BlockPool, ObjectsAboveTheLimitAndOddAlignmentsAreRefused) {
  EXPECT_THROW(BlockPoolAllocate(kBlockPoolMaxObject + 1), std::bad_alloc);
  EXPECT_THROW(BlockPoolAllocate(8, 3), std::bad_alloc);
  EXPECT_THROW(BlockPoolAllocate(8, 2 * alignof(std::max_align_t)), std::bad_alloc);
}

// Objects made on one thread and freed on others, while the makers go on carving and end: the
// counts of the blocks they share must stay right (the thread checker watches this one).
TEST(BlockPool, ObjectsFreedOnOtherThreadsThanTheirMakers) {
  constexpr int kThreads = 4;
  constexpr int kEach = 40000;
  std::vector<std::vector<void*>> made(kThreads);
  std::vector<std::thread> makers;
  for (int t = 0; t < kThreads; ++t) {
    makers.emplace_back([&made, t] {
      for (int i = 0; i < kEach; ++i) {
        auto* object = static_cast<int*>(BlockPoolAllocate(64));
        *object = t * kEach + i;
        made[static_cast<std::size_t>(t)].push_back(object);
      }
    });
  }
  for (auto& maker : makers) maker.join();
  std::vector<std::thread> freers;
  for (int t = 0; t < kThreads; ++t) {
    freers.emplace_back([&made, t] {
      // Each frees the objects of the next thread's making.
      const auto& objects = made[static_cast<std::size_t>((t + 1) % kThreads)];
      for (std::size_t i = 0; i < objects.size(); ++i) {
        EXPECT_EQ(*static_cast<int*>(objects[i]), ((t + 1) % kThreads) * kEach + static_cast<int>(i));
        BlockPoolFree(objects[i]);
      }
      // And carves a few of its own while others still free theirs.
      std::vector<void*> own;
      for (int i = 0; i < 1000; ++i) own.push_back(BlockPoolAllocate(32));
      for (void* object : own) BlockPoolFree(object);
    });
  }
  for (auto& freer : freers) freer.join();
}

}  // namespace
}  // namespace vorn
