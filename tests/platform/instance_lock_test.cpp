#include "platform/instance_lock.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vorn::platform {
namespace {

class FileInstanceLocksTest : public ::testing::Test {
 protected:
  vorn::testing::TempFolder folder_;
  const std::filesystem::path& dir_ = folder_.path();
};

TEST_F(FileInstanceLocksTest, OneHolderPerKey) {
  FileInstanceLocks locks(dir_.string());
  LockResult first = locks.Acquire("-GAMES-STORY-");
  ASSERT_EQ(first.outcome, LockOutcome::kAcquired);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "vornplayer--GAMES-STORY-.lock"));
  EXPECT_EQ(locks.Acquire("-GAMES-STORY-").outcome, LockOutcome::kHeldElsewhere);
  EXPECT_EQ(locks.Acquire("/CONFIG-").outcome, LockOutcome::kAcquired);
  first.lock.reset();
  EXPECT_EQ(locks.Acquire("-GAMES-STORY-").outcome, LockOutcome::kAcquired);
}

TEST_F(FileInstanceLocksTest, ReleasingRemovesTheFile) {
  FileInstanceLocks locks(dir_.string());
  LockResult held = locks.Acquire("-GAMES-STORY-");
  ASSERT_EQ(held.outcome, LockOutcome::kAcquired);
  EXPECT_EQ(locks.Acquire("-GAMES-STORY-").outcome, LockOutcome::kHeldElsewhere);  // a refused try removes nothing
  EXPECT_TRUE(std::filesystem::exists(dir_ / "vornplayer--GAMES-STORY-.lock"));
  held.lock.reset();
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

// B opens the file while A still holds it; A lets go (and removes the file) before B's flock, so
// B's flock succeeds on a file no name leads to any more. Meanwhile C may already have made a new
// file and locked it. B must see that and try again, and of B and C only one may hold the key.
TEST_F(FileInstanceLocksTest, AFileRemovedBetweenOpenAndLockIsNoLock) {
  struct Case {
    const char* what;
    bool c_arrives;
    LockOutcome b_gets;
  };
  for (const Case& c : {Case{"C locks a new file first", true, LockOutcome::kHeldElsewhere},
                        Case{"nobody else comes", false, LockOutcome::kAcquired}}) {
    SCOPED_TRACE(c.what);
    FileInstanceLocks a_locks(dir_.string());
    LockResult a = a_locks.Acquire("-KEY-");
    ASSERT_EQ(a.outcome, LockOutcome::kAcquired);
    LockResult c_result;
    int tries = 0;
    FileInstanceLocks b_locks(dir_.string(), [&] {
      if (++tries != 1) return;
      a.lock.reset();
      if (c.c_arrives) c_result = a_locks.Acquire("-KEY-");
    });
    LockResult b = b_locks.Acquire("-KEY-");
    EXPECT_EQ(tries, 2);
    EXPECT_EQ(b.outcome, c.b_gets);
    if (c.c_arrives) {
      EXPECT_EQ(c_result.outcome, LockOutcome::kAcquired);
    }
    // Whoever holds it holds the file the name leads to: a fourth player is refused.
    EXPECT_EQ(a_locks.Acquire("-KEY-").outcome, LockOutcome::kHeldElsewhere);
    b.lock.reset();
    c_result.lock.reset();
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
  }
}

// Someone else removed the holder's file and another player made a new one: the first holder, when
// it leaves, must not remove the file that now keeps the other player alone.
TEST_F(FileInstanceLocksTest, ReleasingLeavesAnotherPlayersFile) {
  FileInstanceLocks locks(dir_.string());
  LockResult first = locks.Acquire("-KEY-");
  ASSERT_EQ(first.outcome, LockOutcome::kAcquired);
  std::filesystem::remove(dir_ / "vornplayer--KEY-.lock");
  LockResult second = locks.Acquire("-KEY-");
  ASSERT_EQ(second.outcome, LockOutcome::kAcquired);
  first.lock.reset();
  EXPECT_TRUE(std::filesystem::exists(dir_ / "vornplayer--KEY-.lock"));
  EXPECT_EQ(locks.Acquire("-KEY-").outcome, LockOutcome::kHeldElsewhere);
}

TEST_F(FileInstanceLocksTest, MissingDirectoryIsNotCreatable) {
  FileInstanceLocks locks((dir_ / "absent").string());
  const LockResult result = locks.Acquire("-A-");
  EXPECT_EQ(result.outcome, LockOutcome::kNotCreatable);
  EXPECT_FALSE(result.diagnostic.empty());
}

TEST(LockFileName, EncodesBytesOutsideTheSafeSet) {
  EXPECT_EQ(LockFileName("/CONFIG-"), "vornplayer-%2FCONFIG-.lock");
  EXPECT_EQ(LockFileName("-A B-"), "vornplayer--A%20B-.lock");
  EXPECT_EQ(LockFileName("-\x95\x5C-"), "vornplayer--%95%5C-.lock");
}

TEST(LockFileName, LongKeysUseAHash) {
  const std::string long_key(300, 'A');
  const std::string name = LockFileName(long_key);
  EXPECT_LE(name.size(), 255u);
  EXPECT_NE(name, LockFileName(std::string(301, 'A')));
  EXPECT_EQ(name, LockFileName(long_key));
}

TEST(HeadlessInstanceLocks, ProcessWideNameSet) {
  HeadlessInstanceLocks a;
  HeadlessInstanceLocks b;
  LockResult held = a.Acquire("headless-key");
  ASSERT_EQ(held.outcome, LockOutcome::kAcquired);
  EXPECT_EQ(b.Acquire("headless-key").outcome, LockOutcome::kHeldElsewhere);
  held.lock.reset();
  EXPECT_EQ(b.Acquire("headless-key").outcome, LockOutcome::kAcquired);
}

}  // namespace
}  // namespace vorn::platform
