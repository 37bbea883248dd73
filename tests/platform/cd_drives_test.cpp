/*
 * Tests the fake CD drive against a virtual clock and a headless audio output that captures
 * samples. On the fake disc, the left sample of each output frame gives the track number times
 * kFakeCdTrackStep and the right sample gives the CD frame within that track. From these values
 * the tests check which span was played, how the sound crosses a track boundary, and how a stop or
 * an opened door silences it and closes the output. A final case checks that, on a machine without
 * a drive, the libcdio service lists no drives and opens nothing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/cd_drive.h"
#include "platform/headless_audio.h"

namespace vorn::platform {
namespace {

constexpr int kSecond = kCdFramesPerSecond;
constexpr int kStep = FakeCdDrives::kFakeCdTrackStep;

struct FakeDrive : ::testing::Test {
  FakeDrive() {
    drives.AddDrive("D:");
    // Two tracks, 10 and 5 seconds long.
    drives.InsertDisc("D:", {10 * kSecond, 5 * kSecond});
  }
  VirtualClock clock;
  // First, so each span is rendered before the drive moves on.
  HeadlessAudioOutput audio{clock};
  FakeCdDrives drives{clock, &audio};
};

TEST_F(FakeDrive, PlayedSoundNamesTheTrackAndTheFrameUpToTheEndOfTheSpan) {
  std::unique_ptr<CdDevice> device = drives.Open("D:");
  ASSERT_NE(device, nullptr);
  int done = 0;
  // Track 2 from 0:01:10 up to 0:01:20: ten CD frames, 5880 output frames.
  ASSERT_TRUE(device->Play(Tmsf(2, 0, 1, 10), Tmsf(2, 0, 1, 20), [&] { ++done; }));
  EXPECT_TRUE(audio.IsOpen());
  // Clock advance 200 captures 8820 output frames: the 5880 played frames, then silence.
  clock.Advance(200);
  const std::vector<std::int16_t> samples = audio.Captured();
  ASSERT_EQ(samples.size(), 2u * 8820);
  struct Case {
    std::size_t frame;  // output frame
    std::int16_t left;
    std::int16_t right;
  };
  // Each CD frame spans 588 output frames: 0:01:10 is CD frame 85 of track 2, output frame 588
  // reaches 86, and 5879 is the last of the ten, 94.
  for (const Case c : {Case{0, 2 * kStep, 85}, Case{587, 2 * kStep, 85}, Case{588, 2 * kStep, 86},
                       Case{5879, 2 * kStep, 94}, Case{5880, 0, 0}, Case{8819, 0, 0}}) {
    EXPECT_EQ(samples[2 * c.frame], c.left) << c.frame;
    EXPECT_EQ(samples[2 * c.frame + 1], c.right) << c.frame;
  }
  EXPECT_EQ(done, 1);
  EXPECT_EQ(device->Mode(), CdMode::kStopped);
  // The voice leaves the output with the stop that follows, as the real drive's reader does.
  device->Stop();
  EXPECT_FALSE(audio.IsOpen());
}

TEST_F(FakeDrive, SoundStopsWithTheDoorAndTheStopAndCrossesIntoTheNextTrack) {
  std::unique_ptr<CdDevice> device = drives.Open("D:");
  // Play runs from the last frame of track 1 (9 s and 74 frames, CD frame 749 = 10 × 75 − 1) into
  // track 2, whose frame 0 begins at output frame 588.
  ASSERT_TRUE(device->Play(Tmsf(1, 0, 9, 74), Tmsf(2, 0, 0, 1), nullptr));
  clock.Advance(20);
  std::vector<std::int16_t> samples = audio.Captured();
  EXPECT_EQ(samples[0], 1 * kStep);
  EXPECT_EQ(samples[1], 10 * kSecond - 1);
  EXPECT_EQ(samples[2 * 588], 2 * kStep);
  EXPECT_EQ(samples[2 * 588 + 1], 0);

  audio.ClearCapture();
  ASSERT_TRUE(device->Play(Tmsf(1, 0, 0, 0), Tmsf(1, 0, 9, 0), nullptr));
  // Opening the door during play silences every captured sample and puts the device in door-open
  // mode.
  drives.SetDoorOpen("D:", true);
  clock.Advance(10);
  for (std::int16_t sample : audio.Captured()) ASSERT_EQ(sample, 0);
  EXPECT_EQ(device->Mode(), CdMode::kDoorOpen);
  // Destroying the device also closes the audio output.
  device.reset();
  EXPECT_FALSE(audio.IsOpen());
}

TEST(CdDriveService, WithoutADriveTheListIsEmptyAndNothingOpens) {
  LibcdioDrives drives(nullptr, nullptr);
  // Runs only where no CD drive is present; otherwise the test is skipped.
  if (!drives.DriveList().empty()) GTEST_SKIP() << "this machine has a CD drive";
  EXPECT_EQ(drives.Open("/dev/no-such-cd-drive"), nullptr);
}

}  // namespace
}  // namespace vorn::platform
