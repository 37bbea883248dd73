#include "platform/audio_output.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vorn::platform {
namespace {

// A device whose opens are counted; `present` decides whether one opens.
class CountingOutput final : public AudioOutput {
 public:
  bool present = false;
  int tries = 0;
  // Runs inside the next try (a device that appears while the host is being asked).
  std::function<void()> during_try;

 protected:
  bool OpenDevice(std::string& reason) override {
    ++tries;
    if (during_try) std::exchange(during_try, nullptr)();
    if (!present) reason = "no card";
    return present;
  }
  void CloseDevice() override {}
};

// Without a device every client fails, but the host is asked once and the reason told once; only a
// device that was added makes the next client ask again.
TEST(AudioOutput, AMissingDeviceIsTriedAgainOnlyAfterADeviceWasAdded) {
  CountingOutput audio;
  std::vector<std::string> told;
  audio.SetMissingDeviceListener([&](const std::string& reason) { told.push_back(reason); });
  for (int client = 0; client < 4; ++client) EXPECT_FALSE(audio.Open());
  EXPECT_EQ(audio.tries, 1);
  EXPECT_EQ(told, std::vector<std::string>{"no card"});

  // An addition the host then fails to open: one more try, nothing new to tell.
  std::thread watcher([&] { audio.NoticeDeviceAdded(); });  // SDL's event watch runs on any thread
  watcher.join();
  EXPECT_FALSE(audio.Open());
  EXPECT_FALSE(audio.Open());
  EXPECT_EQ(audio.tries, 2);
  EXPECT_EQ(told.size(), 1u);

  // A device added while the host was being asked is not lost.
  audio.NoticeDeviceAdded();
  audio.during_try = [&] { audio.NoticeDeviceAdded(); };
  EXPECT_FALSE(audio.Open());
  audio.present = true;
  EXPECT_TRUE(audio.Open());
  EXPECT_EQ(audio.tries, 4);
  EXPECT_TRUE(audio.Open());
  EXPECT_EQ(audio.tries, 4);

  // Lost after it had opened, and not back: told again, and again not asked until an addition.
  audio.present = false;
  audio.HandleDeviceLoss();
  EXPECT_EQ(audio.tries, 5);
  EXPECT_EQ(told, (std::vector<std::string>{"no card", "no card"}));
  audio.Close();
  audio.Close();
  EXPECT_FALSE(audio.Open());
  EXPECT_EQ(audio.tries, 5);
}

}  // namespace
}  // namespace vorn::platform
