/*
 * Tests TDXSound against a headless audio output on a virtual clock. Recorded attaches a listener
 * and every event handler and logs each call in order, so each test compares that log with an
 * expected sequence of listener codes and events. The cases cover a first and a repeated
 * Initialize, the failures on a missing form or device or a refused open or primary buffer, a
 * refused format that only records its result, and a device loss that reopens and restores once.
 */
#include "media/dx_sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/system_texts.h"
#include "platform/headless_audio.h"

namespace vorn {
namespace {

// The clock is declared before the audio output built from it, so it is constructed first; calls
// holds listener codes and event names in the order they fire.
struct Recorded {
  platform::VirtualClock clock;
  platform::HeadlessAudioOutput audio{clock};
  std::vector<std::string> calls;

  void Attach(TDXSound& sound) {
    sound.AddListener([this](TCustomDXSound&, int code) { calls.push_back("listener " + std::to_string(code)); });
    sound.OnInitializing = [this](TCustomDXSound&) { calls.push_back("OnInitializing"); };
    sound.OnInitialize = [this](TCustomDXSound& s) {
      calls.push_back("OnInitialize");
      // The later check of the primary format relies on this call, and when the output refuses
      // formats, its result is what last_result reports.
      s.Primary()->SetFormat(MakePCMWaveFormat(44100, 16, 2));
    };
    sound.OnRestore = [this](TCustomDXSound&) { calls.push_back("OnRestore"); };
    sound.OnFinalize = [this](TCustomDXSound&) { calls.push_back("OnFinalize"); };
  }
};

TEST(DXSound, MakePCMWaveFormatFillsTheDerivedFields) {
  const PcmFormat f = MakePCMWaveFormat(44100, 16, 2);
  EXPECT_EQ(f.format_tag, 1);
  // 2 channels of 16 bits make 4 bytes a block, and 44100 x 4 = 176400 bytes a second; 1 channel
  // of 8 bits at 22050 Hz gives 22050.
  EXPECT_EQ(f.block_align, 4);
  EXPECT_EQ(f.bytes_per_second, 176400u);
  EXPECT_EQ(MakePCMWaveFormat(22050, 8, 1).bytes_per_second, 22050u);
}

TEST(DXSound, InitializeRunsItsStepsAndEventsInOrder) {
  Recorded r;
  TDXSound sound(&r.audio, true);
  r.Attach(sound);
  sound.Initialize();
  EXPECT_EQ(r.calls, (std::vector<std::string>{"listener 1", "OnInitializing", "listener 2", "OnInitialize",
                                                "listener 4", "OnRestore"}));
  EXPECT_EQ(sound.DSound(), &r.audio);
  EXPECT_EQ(sound.Primary()->format(), MakePCMWaveFormat(44100, 16, 2));
  EXPECT_TRUE(r.audio.IsOpen());
  r.calls.clear();
  // Initialising again finalises the first object.
  sound.Initialize();
  // The second Initialize starts by finalising, so listener code 3 comes before OnFinalize.
  EXPECT_EQ(r.calls.front(), "listener 3");
  EXPECT_EQ(r.calls.at(1), "OnFinalize");
  sound.Finalize();
  EXPECT_FALSE(r.audio.IsOpen());
  EXPECT_EQ(sound.DSound(), nullptr);
  // The object went twice, the sound device stayed open: one opening per run.
  EXPECT_EQ(r.audio.device_opens(), 1);
}

TEST(DXSound, FailuresRaiseTheSystemsTextsAndLeaveNothingOpen) {
  struct Case {
    const char* what;
    bool has_form, no_device, fail_open, fail_primary;
    std::string message;
  };
  // Each expected message joins the component's name to the format text past its first two
  // characters.
  const std::string init_failed = std::string("DirectSound") + std::string(texts::kCannotInitializeFormat).substr(2);
  const std::string primary_failed = std::string(texts::kPrimaryBufferName) + std::string(texts::kCannotCreateFormat).substr(2);
  for (const Case& c : {Case{"no owning form", false, false, false, false, std::string(texts::kDXSoundFormNotFound)},
                        Case{"no device", true, true, false, false, init_failed},
                        Case{"device refuses to open", true, false, true, false, init_failed},
                        Case{"primary buffer refused", true, false, false, true, primary_failed}}) {
    Recorded r;
    r.audio.set_fail_open(c.fail_open);
    r.audio.set_fail_primary(c.fail_primary);
    // A null output is the no-device case, and has_form false is the case with no owning form.
    TDXSound sound(c.no_device ? nullptr : &r.audio, c.has_form);
    r.Attach(sound);
    try {
      sound.Initialize();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const Exception& error) {
      EXPECT_EQ(std::string(error.what()), c.message) << c.what;
    }
    // Every failure must leave the output closed and the component uninitialised.
    EXPECT_FALSE(r.audio.IsOpen()) << c.what;
    EXPECT_FALSE(sound.Initialized()) << c.what;
    // OnFinalize runs only when OnInitialize had run.
    EXPECT_EQ(std::count(r.calls.begin(), r.calls.end(), "OnFinalize"), 0) << c.what;
  }
}

// A refused primary format only records its result: no error, no finalisation.
TEST(DXSound, ARefusedFormatOnlyRecordsTheResult) {
  Recorded r;
  r.audio.set_refuse_format(true);
  TDXSound sound(&r.audio, true);
  r.Attach(sound);
  EXPECT_NO_THROW(sound.Initialize());
  EXPECT_EQ(sound.Primary()->last_result(), kDSErrFormatRefused);
  EXPECT_TRUE(sound.Initialized());
  EXPECT_EQ(sound.DSound(), &r.audio);
}

TEST(DXSound, ALostDeviceIsReopenedAndRestoredOnce) {
  Recorded r;
  TDXSound sound(&r.audio, true);
  r.Attach(sound);
  sound.Initialize();
  r.calls.clear();
  // A restore that loses the device again does not run the restore a second time inside itself.
  sound.OnRestore = [&](TCustomDXSound&) {
    r.calls.push_back("OnRestore");
    r.audio.SimulateDeviceLoss();
  };
  r.audio.SimulateDeviceLoss();
  // There is one listener 4 and one OnRestore: the loss raised inside OnRestore starts no second
  // restore, yet the device ends open.
  EXPECT_EQ(r.calls, (std::vector<std::string>{"listener 4", "OnRestore"}));
  EXPECT_TRUE(r.audio.IsOpen());
}

}  // namespace
}  // namespace vorn
