#include "platform/stop_signals.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>

namespace vorn::platform {
namespace {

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

// A modal box's own loop never lets the message loop see the stop: the process ends by itself.
TEST_F(StopSignalsTest, ASignalWhileABoxWaitsEndsTheProcess) {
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

// With no signal handling installed nothing could end a wait for one: it does not start.
TEST_F(StopSignalsTest, WaitingForAStopThatCannotComeReturnsAtOnce) {
  EXPECT_FALSE(WaitForStop());
  EXPECT_EQ(StopSignal(), 0);
}

}  // namespace
}  // namespace vorn::platform
