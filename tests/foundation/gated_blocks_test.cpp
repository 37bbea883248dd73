// Blocks taken other than by operator new (pixel buffers, C libraries' memory) pass the memory
// gate as operator new's do: counted in the process's total while they live, charged to the open
// scope and refused past its budget.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "foundation/memory_gate.h"
#include "platform/memory_blocks.h"

namespace vorn {
namespace {

constexpr std::int64_t kKiB = 1024;
constexpr std::int64_t kMiB = 1024 * kKiB;

// Every test is skipped when the gate is not active, for example when a sanitizer's runtime
// replaces the allocator.
class GatedBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TAllocationDrill::GateActive()) GTEST_SKIP() << "the sanitizer's runtime owns the allocator";
  }
};

struct Taker {
  const char* name;
  std::function<void*(std::size_t)> take;
};

// Each taker returns null when refused. "zeroed" asks for bytes/8 elements of 8 bytes, so 4 MiB
// becomes 524288 × 8. "grown" reallocates a 16-byte block, and it frees that block itself on
// refusal because it is still held.
const Taker kTakers[] = {
    {"plain", [](std::size_t bytes) { return platform::AllocateBlock(bytes); }},
    {"zeroed", [](std::size_t bytes) { return platform::AllocateZeroedBlock(bytes / 8, 8); }},
    {"aligned", [](std::size_t bytes) { return platform::AllocateAlignedBlock(4096, bytes); }},
    {"grown", [](std::size_t bytes) {
       void* small = platform::AllocateBlock(16);
       void* grown = platform::ReallocateBlock(small, bytes);
       if (grown == nullptr) platform::FreeBlock(small);
       return grown;
     }},
};

TEST_F(GatedBlocks, EachKindIsCountedWhileItLivesAndRefusedPastTheScopesBudget) {
  for (const Taker& taker : kTakers) {
    SCOPED_TRACE(taker.name);
    const std::int64_t before = HeldBytes();
    // Outside every scope: counted, never refused.
    void* outside = taker.take(static_cast<std::size_t>(4 * kMiB));
    ASSERT_NE(outside, nullptr);
    EXPECT_GE(HeldBytes(), before + 4 * kMiB);
    platform::FreeBlock(outside);
    // Releasing the block brings the process total back to near its starting level; the 64 KiB
    // allows some slack.
    EXPECT_LT(HeldBytes(), before + 64 * kKiB);
    {
      // With a 1 MiB budget, a 2 MiB request is refused and 512 KiB is granted; a refused take
      // leaves the scope charged almost nothing.
      TMemoryScope scope(TMemoryScopeKind::kPicture, kMiB);
      EXPECT_EQ(taker.take(static_cast<std::size_t>(2 * kMiB)), nullptr);
      EXPECT_LT(scope.Held(), 4 * kKiB);
      void* inside = taker.take(static_cast<std::size_t>(512 * kKiB));
      ASSERT_NE(inside, nullptr);
      EXPECT_GE(scope.Held(), 512 * kKiB);
      platform::FreeBlock(inside);
      EXPECT_LT(scope.Held(), 4 * kKiB);
    }
    EXPECT_LT(HeldBytes(), before + 64 * kKiB);
  }
}

TEST_F(GatedBlocks, AGrowthPastTheBudgetLeavesTheBlockAsItWas) {
  TMemoryScope scope(TMemoryScopeKind::kPicture, kMiB);
  auto* block = static_cast<char*>(platform::AllocateBlock(256 * kKiB));
  ASSERT_NE(block, nullptr);
  std::memset(block, 'x', 256 * kKiB);
  // The refused growth returns null and leaves the block charged and intact; its bytes are checked
  // after the later growth.
  ASSERT_EQ(platform::ReallocateBlock(block, 2 * kMiB), nullptr);
  EXPECT_GE(scope.Held(), 256 * kKiB);
  // Only the growth is asked for: 768 KiB fits where 256 KiB are held already.
  auto* grown = static_cast<char*>(platform::ReallocateBlock(block, 768 * kKiB));
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(grown[0], 'x');
  EXPECT_EQ(grown[256 * kKiB - 1], 'x');
  EXPECT_GE(scope.Held(), 768 * kKiB);
  EXPECT_LT(scope.Held(), 800 * kKiB);
  platform::FreeBlock(grown);
  EXPECT_LT(scope.Held(), 4 * kKiB);
}

TEST_F(GatedBlocks, TheAllocationDrillFailsThemAsItFailsOperatorNew) {
  // Here the first zeroed block in the picture scope is granted and the second is refused, and the
  // drill reports that it fired.
  TAllocationDrill drill(TMemoryScopeKind::kPicture, 2);
  TMemoryScope scope(TMemoryScopeKind::kPicture);
  void* first = platform::AllocateZeroedBlock(64, 64);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(platform::AllocateZeroedBlock(64, 64), nullptr);
  EXPECT_TRUE(drill.Fired());
  platform::FreeBlock(first);
}

TEST_F(GatedBlocks, ACountThatOverflowsIsRefusedEvenOutsideAScope) {
  // (2^62 + 1) x 4 wraps to 4 bytes.
  void* wrapped = platform::AllocateZeroedBlock(SIZE_MAX / 4 + 2, 4);
  // The overflowed count is refused even with no scope open, instead of returning a 4-byte block.
  EXPECT_EQ(wrapped, nullptr);
  // FreeBlock is passed null here and must accept it.
  platform::FreeBlock(wrapped);
}

}  // namespace
}  // namespace vorn
