/*
 * Tests a per-thread allocation gate. A TMemoryScope gives the allocations made on its thread
 * while it lives a budget, charged by its kind. A request past that budget raises std::bad_alloc,
 * or returns null for the nothrow forms. A nested scope can use only what its outer scope has
 * left, and blocks it leaves behind are charged to the outer scope. A process-wide cap, HeldBytes
 * and TMemoryReservation bound every scope together. TAllocationDrill counts the allocations of
 * one kind, or fails its nth.
 */
#include "foundation/memory_gate.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

// Typed std::int64_t, so products such as 256 * kMiB are computed in 64 bits and do not overflow
// int.
constexpr std::int64_t kMiB = 1 << 20;

class MemoryGate : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test here assumes the gate sees each operator new, so the whole fixture is skipped
    // when it is off.
    if (!TAllocationDrill::GateActive()) GTEST_SKIP() << "the sanitizer's runtime owns operator new";
  }
};

TEST_F(MemoryGate, AnAllocationPastTheBudgetFailsInsideTheScopeOnly) {
  bool refused = false;
  {
    TMemoryScope scope(TMemoryScopeKind::kTable, kMiB);
    try {
      std::vector<char> claimed(2 * kMiB);
    } catch (const std::bad_alloc&) {
      refused = true;
    }
    // The refused 2 MiB was never charged; the 4096 bound leaves room only for small blocks.
    EXPECT_LT(scope.Held(), 4096);
  }
  EXPECT_TRUE(refused);
  // Outside every scope the gate refuses nothing.
  std::vector<char> plain(2 * kMiB);
  EXPECT_EQ(plain.size(), static_cast<std::size_t>(2 * kMiB));
}

TEST_F(MemoryGate, MemoryFreedInsideGivesItsRoomBack) {
  TMemoryScope scope(TMemoryScopeKind::kPicture, kMiB);
  // 100 rounds of 600 KiB come to far more than the 1 MiB budget. This passes only because each
  // freed block is subtracted before the next round.
  for (int i = 0; i < 100; ++i) {
    std::vector<char> buffer(600 * 1024);
    buffer[0] = 1;
  }
  EXPECT_LT(scope.Held(), 4096);
}

TEST_F(MemoryGate, AnInnerScopeHasAtMostWhatItsOuterScopeHasLeft) {
  TMemoryScope outer(TMemoryScopeKind::kSavedGame, 3 * kMiB);
  std::vector<char> kept(2 * kMiB);
  std::unique_ptr<std::vector<char>> left_behind;
  {
    // With no budget given, the inner limit is what the outer scope has left: 3 MiB minus the 2
    // MiB kept is about 1 MiB.
    TMemoryScope inner(TMemoryScopeKind::kPicture);
    EXPECT_LE(inner.Limit(), kMiB + 4096);
    EXPECT_THROW(static_cast<void>(std::vector<char>(2 * kMiB)), std::bad_alloc);
    left_behind = std::make_unique<std::vector<char>>(512 * 1024);
  }
  // What the inner scope left behind is the outer scope's now.
  EXPECT_GE(outer.Held(), 2 * kMiB + 512 * 1024);
  // The outer scope now holds at least 2.5 MiB, so one more MiB would reach 3.5 MiB and pass its 3
  // MiB budget.
  EXPECT_THROW(static_cast<void>(std::vector<char>(kMiB)), std::bad_alloc);
}

TEST_F(MemoryGate, NothrowAllocationsAnswerNullInsteadOfRaising) {
  TMemoryScope scope(TMemoryScopeKind::kMovie, kMiB);
  char* block = new (std::nothrow) char[2 * kMiB];
  EXPECT_EQ(block, nullptr);
  // Deleting a null pointer does nothing, so this line is harmless whichever way the check goes.
  delete[] block;
}

TEST_F(MemoryGate, OverAlignedAllocationsAreChargedAndFreed) {
  struct alignas(256) Wide {
    char bytes[256];
  };
  TMemoryScope scope(TMemoryScopeKind::kFilm, kMiB);
  {
    std::vector<Wide> rows(1000);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(rows.data()) % 256, 0u);
    // 1000 rows of 256 bytes are 256000 bytes, well inside the 1048576-byte budget.
    EXPECT_GE(scope.Held(), 256000);
  }
  EXPECT_LT(scope.Held(), 4096);
  // 5000 rows are 1280000 bytes, past the budget, so the aligned path refuses like the plain one.
  EXPECT_THROW(static_cast<void>(std::vector<Wide>(5000)), std::bad_alloc);
}

TEST_F(MemoryGate, WithinMemoryBudgetTurnsARefusalIntoTheCallersFailure) {
  const auto claim = [] { return std::vector<char>(2 * kMiB).size(); };
  try {
    WithinMemoryBudget<std::runtime_error>(TMemoryScopeKind::kTable, claim,
                                           [] { return std::string("table t.tsv is damaged"); }, kMiB);
    FAIL() << "the claim was not refused";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "table t.tsv is damaged");
  }
  // The helper's scope is gone after the conversion, so no scope outlives the failed call.
  EXPECT_EQ(TMemoryScope::Innermost(), nullptr);
  // On success the work's value comes back; with no budget argument, the default applies.
  EXPECT_EQ(WithinMemoryBudget<std::runtime_error>(
                TMemoryScopeKind::kTable, [] { return 7; }, [] { return std::string(); }),
            7);
}

TEST_F(MemoryGate, TheDrillFailsTheNthAllocationOfItsKindOnce) {
  const auto work = [] {
    std::vector<std::unique_ptr<int>> items;
    for (int i = 0; i < 10; ++i) items.push_back(std::make_unique<int>(i));
    return items.size();
  };
  std::int64_t made = 0;
  {
    // A count of 0 fails nothing and only counts. This gives made, which is at least the 10
    // make_unique calls plus the vector's own growth.
    TAllocationDrill count_only(TMemoryScopeKind::kExpression, 0);
    TMemoryScope scope(TMemoryScopeKind::kExpression);
    work();
    made = count_only.Counted();
  }
  ASSERT_GE(made, 10);
  for (std::int64_t n = 1; n <= made; ++n) {
    // Each pass fails a different allocation number, so every allocation point in work() is shown
    // to unwind cleanly.
    TAllocationDrill drill(TMemoryScopeKind::kExpression, n);
    {
      // A scope of another kind, and no scope at all, are not drilled.
      TMemoryScope other(TMemoryScopeKind::kSound);
      work();
    }
    // If this call or the one in the other scope advanced the count, the drilled failure would
    // fall outside the kExpression scope and failed would stay false.
    work();
    bool failed = false;
    {
      TMemoryScope scope(TMemoryScopeKind::kExpression);
      try {
        work();
      } catch (const std::bad_alloc&) {
        failed = true;
      }
      // Once only: the same work then succeeds.
      EXPECT_EQ(work(), 10u);
    }
    EXPECT_TRUE(failed) << n;
    EXPECT_TRUE(drill.Fired());
  }
}

TEST_F(MemoryGate, RequestsWithinTheirBudgetsCannotAddUpPastWhatTheProcessMayHold) {
  const std::int64_t before = HeldBytes();
  // Held outside every scope (never refused), and left untouched so that it costs no pages.
  std::unique_ptr<char[]> held(new char[static_cast<std::size_t>(kMaxHeldBytes - before - 64 * kMiB)]);
  EXPECT_GE(HeldBytes(), kMaxHeldBytes - 64 * kMiB);
  {
    TMemoryScope scope(TMemoryScopeKind::kCommand);
    // 128 MiB is more than the 64 MiB of room, so it is refused, while 16 MiB fits.
    EXPECT_THROW(static_cast<void>(std::unique_ptr<char[]>(new char[128 * kMiB])), std::bad_alloc);
    std::unique_ptr<char[]> fits(new char[16 * kMiB]);
  }
  held.reset();
  EXPECT_LT(HeldBytes(), before + kMiB);
  TMemoryScope scope(TMemoryScopeKind::kCommand);
  std::unique_ptr<char[]> fits_now(new char[128 * kMiB]);
}

TEST_F(MemoryGate, AReservationCountsInTheProcessTotalUntilReleased) {
  const std::int64_t before = HeldBytes();
  TMemoryReservation frames(256 * kMiB);
  ASSERT_TRUE(frames.Held());
  EXPECT_NEAR(HeldBytes(), before + 256 * kMiB, kMiB);
  // What is reserved is what scopes can no longer have.
  TMemoryReservation too_much(kMaxHeldBytes - before - 128 * kMiB);
  EXPECT_FALSE(too_much.Held());
  {
    TMemoryScope scope(TMemoryScopeKind::kMovie);
    TMemoryReservation rest(kMaxHeldBytes - HeldBytes() - 8 * kMiB);
    ASSERT_TRUE(rest.Held());
    // After rest, only about 8 MiB of room is left, so 32 MiB is refused.
    EXPECT_THROW(static_cast<void>(std::unique_ptr<char[]>(new char[32 * kMiB])), std::bad_alloc);
  }
  TMemoryReservation moved = std::move(frames);
  EXPECT_FALSE(frames.Held());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(moved.Bytes(), 256 * kMiB);
  moved.Release();
  EXPECT_NEAR(HeldBytes(), before, kMiB);
}

// The cap set below kMaxHeldBytes bounds scopes and reservations alike, and set back it frees
// their room again.
TEST_F(MemoryGate, ACapSetLowerRefusesWhatItLeavesNoRoomFor) {
  struct RestoreCap {
    // Restores the cap on every exit from the test, so later tests see kMaxHeldBytes again.
    ~RestoreCap() { SetHeldBytesCap(kMaxHeldBytes); }
  } restore;
  SetHeldBytesCap(HeldBytes() + 64 * kMiB);
  {
    TMemoryScope scope(TMemoryScopeKind::kPicture);
    // The cap leaves 64 MiB of room: 96 MiB is refused and 16 MiB fits. After that, 64 MiB cannot
    // be reserved but 32 MiB can. Each reservation is a temporary, released at the end of its
    // line.
    EXPECT_THROW(static_cast<void>(std::unique_ptr<char[]>(new char[96 * kMiB])), std::bad_alloc);
    std::unique_ptr<char[]> fits(new char[16 * kMiB]);
    EXPECT_FALSE(TMemoryReservation(64 * kMiB).Held());
    EXPECT_TRUE(TMemoryReservation(32 * kMiB).Held());
  }
  SetHeldBytesCap(kMaxHeldBytes);
  TMemoryScope scope(TMemoryScopeKind::kPicture);
  std::unique_ptr<char[]> fits_now(new char[96 * kMiB]);
  EXPECT_TRUE(TMemoryReservation(64 * kMiB).Held());
}

TEST_F(MemoryGate, TheCapLeavesRoomForWhatTheProcessHoldsBesideTheGate) {
  const std::int64_t held = HeldBytes();
  struct Case {
    std::int64_t resident;
    std::int64_t cap;
    const char* what;
  };
  const Case cases[] = {
      {held + 100 * kMiB, kMaxHeldBytes - 100 * kMiB - kUnseenMarginBytes, "a base of 100 MiB beside the gate"},
      {held, kMaxHeldBytes - kUnseenMarginBytes, "nothing beside the gate: the margin still comes off"},
      {held / 2, kMaxHeldBytes - kUnseenMarginBytes, "less resident than counted (blocks never touched)"},
      {held + 2 * kMaxHeldBytes, kMinHeldBytesCap, "a base past the whole: never below the least cap"},
  };
  // Worked case: 100 MiB resident beyond what the gate counts comes off kMaxHeldBytes along with
  // kUnseenMarginBytes. Resident below the count subtracts nothing, and the result never falls
  // below kMinHeldBytesCap.
  for (const Case& c : cases) EXPECT_EQ(HeldBytesCapBeside(c.resident), c.cap) << c.what;
  SetHeldBytesCap(2 * kMaxHeldBytes);
  EXPECT_EQ(HeldBytesCap(), kMaxHeldBytes) << "never above kMaxHeldBytes";
}

TEST_F(MemoryGate, AScopeIsItsOwnThreadsOnly) {
  TMemoryScope scope(TMemoryScopeKind::kCommand, kMiB);
  std::size_t other_thread_got = 0;
  // The worker's 4 MiB passes the main thread's 1 MiB scope, because a scope binds only its own
  // thread.
  std::thread worker([&] { other_thread_got = std::vector<char>(4 * kMiB).size(); });
  worker.join();
  EXPECT_EQ(other_thread_got, static_cast<std::size_t>(4 * kMiB));
}

}  // namespace
}  // namespace vorn
