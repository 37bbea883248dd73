#include "platform/stop_signals.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/instance_lock.h"
#include "platform/message_box.h"
#include "support/temp_folder.h"

namespace vorn::platform {
namespace {

// Long enough for a process that a stop ends at once to have ended.
constexpr auto kEndAtOnceMargin = std::chrono::milliseconds(100);

// Each case runs in a process of its own: a stop signal is for good.
class StopSignalsTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Without a box the signal is only noted: the message loop ends the run, with 128 + the signal.
TEST_F(StopSignalsTest, EachSignalIsNotedWithItsExitStatus) {
  for (const int stop : {SIGTERM, SIGINT, SIGHUP}) {
    EXPECT_EXIT(
        {
          StopSignals signals;
          if (StopSignal() != 0 || StopExitCode() != 0) std::_Exit(2);
          ::raise(stop);
          if (!WaitForStop()) std::_Exit(3);
          std::_Exit(StopSignal() == stop && StopExitCode() == 128 + stop ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "")
        << stop;
  }
}

// A box that waits for the user is dismissed, and the process lives on to end as without a box:
// a headless box stops waiting with the answer of a box nobody answers, and a box in a process
// of its own (as SDL shows them) goes with that process.
TEST_F(StopSignalsTest, ASignalDismissesTheBoxThatWaits) {
  EXPECT_EXIT(
      {
        StopSignals signals;
        HeadlessMessageBoxes boxes;
        boxes.WaitForUser([](const MessageBoxRequest&) { ::raise(SIGTERM); });
        MessageBoxRequest question;
        question.buttons = MessageButtons::kYesNo;
        const MessageAnswer answer = boxes.Show(question);
        std::this_thread::sleep_for(kEndAtOnceMargin);
        std::_Exit(answer == MessageAnswer::kNo ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        StopSignals signals;
        int status = 0;
        {
          ModalWait box;
          const pid_t shown = ::fork();
          if (shown == 0) {
            for (;;) ::pause();
          }
          ::raise(SIGINT);
          if (::waitpid(shown, &status, 0) != shown) std::_Exit(2);
        }
        std::this_thread::sleep_for(kEndAtOnceMargin);
        std::_Exit(WIFSIGNALED(status) && StopSignal() == SIGINT ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
  // The stop cut the box's own wait short before the watcher saw the box: its process goes when
  // the wait ends (else it would end only by its alarm).
  EXPECT_EXIT(
      {
        StopSignals signals;
        ::raise(SIGHUP);
        WaitForStop();
        pid_t shown = 0;
        {
          ModalWait box;
          shown = ::fork();
          if (shown == 0) {
            ::alarm(30);
            for (;;) ::pause();
          }
        }
        int status = 0;
        if (::waitpid(shown, &status, 0) != shown) std::_Exit(2);
        std::_Exit(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

// Ctrl+C in a terminal or a closed terminal signals the whole process group, and with it a box
// that runs in a fork of the player (SDL's X11 box), which keeps the player's handlers. The signal
// counts once: the box goes as the player dismisses it, and the player lives on to end as
// without a box, not at once as after a second signal.
TEST_F(StopSignalsTest, ASignalToTheGroupCountsOnceWithABoxForkedFromThePlayer) {
  for (const int stop : {SIGINT, SIGHUP}) {
    EXPECT_EXIT(
        {
          // A group of its own, so that the signal reaches no process of the test run.
          if (::setpgid(0, 0) != 0) std::_Exit(2);
          StopSignals signals;
          // The player's copy goes to a thread the box does not hold: ThreadSanitizer would keep
          // it back in the one that waits for the box.
          sigset_t stops;
          sigemptyset(&stops);
          sigaddset(&stops, stop);
          pthread_sigmask(SIG_BLOCK, &stops, nullptr);
          int status = 0;
          {
            ModalWait box;
            const pid_t shown = ::fork();
            if (shown == 0) {
              // The group's signal, sent from here: the box has surely had its copy when the
              // player dismisses it.
              pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
              ::alarm(30);
              ::kill(0, stop);
              for (;;) ::pause();
            }
            if (::waitpid(shown, &status, 0) != shown) std::_Exit(3);
          }
          std::this_thread::sleep_for(kEndAtOnceMargin);
          std::_Exit(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL && StopSignal() == stop ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "")
        << stop;
  }
}

// A box that cannot be dismissed (it waits in the process, on nothing a stop reaches) does not
// keep a stopped player alive: the process ends by itself a moment later.
TEST_F(StopSignalsTest, ABoxThatCannotBeDismissedEndsTheProcess) {
  EXPECT_EXIT(
      {
        StopSignals signals;
        ModalWait box;
        if (box.stopped()) std::_Exit(2);
        ::raise(SIGTERM);
        WaitForStop();
        for (;;) ::pause();
      },
      ::testing::ExitedWithCode(128 + SIGTERM), "");
}

// A closed terminal hangs the player up twice at once (the kernel's signal and the shell's), and
// Ctrl+C reaches it as the group's signal and maybe its own: signals that come together are one
// request, and the run goes on to end in order.
TEST_F(StopSignalsTest, SignalsThatComeTogetherAreOneRequest) {
  for (const auto& [first, second] : {std::pair{SIGHUP, SIGHUP}, std::pair{SIGINT, SIGTERM}}) {
    EXPECT_EXIT(
        {
          StopSignals signals;
          ::raise(first);
          ::raise(second);
          if (!WaitForStop()) std::_Exit(2);
          std::this_thread::sleep_for(kEndAtOnceMargin);
          std::_Exit(StopSignal() == first ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "")
        << first << " then " << second;
  }
}

// A second signal once the first had its time ends the process at once, with the first one's
// status; the instance lock's file goes as when the lock is let go. The process that ends runs
// this body again: it takes the folder this one made from the environment.
TEST_F(StopSignalsTest, ASecondSignalLaterEndsAtOnceAndTheLockFileGoes) {
  constexpr const char* kFolderVariable = "VORN_STOP_SIGNALS_LOCK_DIR";
  std::optional<vorn::testing::TempFolder> made;
  if (std::getenv(kFolderVariable) == nullptr) {
    made.emplace("stop-lock");
    ::setenv(kFolderVariable, made->Path().c_str(), 1);
  }
  const std::string folder = std::getenv(kFolderVariable);
  EXPECT_EXIT(
      {
        StopSignals signals;
        FileInstanceLocks locks(folder);
        const LockResult held = locks.Acquire("-GAMES-STORY-");
        if (held.outcome != LockOutcome::kAcquired || std::filesystem::is_empty(folder)) std::_Exit(2);
        ::raise(SIGTERM);
        WaitForStop();
        std::this_thread::sleep_for(kOneStopRequest + kEndAtOnceMargin);
        ::raise(SIGINT);
        for (;;) ::pause();
      },
      ::testing::ExitedWithCode(128 + SIGTERM), "");
  ::unsetenv(kFolderVariable);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// With no signal handling installed nothing could end a wait for one: it does not start.
TEST_F(StopSignalsTest, WaitingForAStopThatCannotComeReturnsAtOnce) {
  EXPECT_FALSE(WaitForStop());
  EXPECT_EQ(StopSignal(), 0);
}

}  // namespace
}  // namespace vorn::platform
