#include "platform/sdl/sdl_audio_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "support/temp_folder.h"
#include "support/whole_file.h"

namespace vorn::platform::sdl {
namespace {

class ToneVoice final : public AudioVoice {
 public:
  void Pull(std::int16_t* out, std::size_t frames) override {
    for (std::size_t i = 0; i < frames; ++i, ++frame_) {
      const auto value = static_cast<std::int16_t>(12000 * std::sin(2 * 3.14159265358979 * 440 * frame_ / 44100.0));
      out[2 * i] = value;
      out[2 * i + 1] = value;
    }
  }

 private:
  std::uint64_t frame_ = 0;
};

// SDL's disk driver writes what the device plays to a file; no sound card is needed.
TEST(SdlAudioOutput, TheDiskDriverRecordsTheToneItPlays) {
  testing::TempFolder folder("sdl-audio");
  const std::string file = folder / "out.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  {
    SdlAudioOutput output;
    ToneVoice voice;
    output.AddVoice(voice);
    if (!output.Open()) GTEST_SKIP() << "SDL has no disk audio driver here";
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    output.RemoveVoice(voice);
    output.Close();
  }
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  const auto bytes = testing::ReadWholeFile(file);
  // Our device format is the driver's: 16-bit stereo at 44100 Hz.
  const std::size_t frames = bytes.size() / 4;
  ASSERT_GT(frames, 4410u);
  int crossings = 0;
  std::int16_t previous = 0;
  std::size_t first = 0, last = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    const auto left = static_cast<std::int16_t>(bytes[4 * i] | (bytes[4 * i + 1] << 8));
    if (previous < 0 && left >= 0) {
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
    previous = left;
  }
  ASSERT_GT(crossings, 10);
  const double frequency = (crossings - 1) * 44100.0 / static_cast<double>(last - first);
  EXPECT_NEAR(frequency, 440.0, 2.0);
}

// libasound writes every failed step of finding a device to stderr unless its handler is replaced,
// which the output does before SDL's ALSA driver first opens the library. The device here cannot
// open on any machine, with a sound card or without: the configuration names a card that does not
// exist, which libasound complains about ("Cannot get card index for nosuchcard").
TEST(SdlAudioOutput, ALibasoundThatCannotOpenItsDeviceWritesNothingToStderr) {
  testing::TempFolder folder("sdl-alsa");
  const std::string config = folder / "asound.conf";
  std::ofstream(config) << "pcm.!default { type hw card nosuchcard }\nctl.!default { type hw card nosuchcard }\n";
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
  ::testing::internal::CaptureStderr();
  bool opened = false;
  {
    SdlAudioOutput output;
    opened = output.Open();
    if (opened) output.Close();
  }
  const std::string written = ::testing::internal::GetCapturedStderr();
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("ALSA_CONFIG_PATH");
  ASSERT_FALSE(opened);
  EXPECT_EQ(written, "");
}

}  // namespace
}  // namespace vorn::platform::sdl
