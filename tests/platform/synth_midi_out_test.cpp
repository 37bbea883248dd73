// The MIDI device loads its synthesiser on a thread of its own; these tests hold the load back to
// see what waits for it, and compare the real synthesiser's sound with FluidSynth called directly.
#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/fluid_synth_api.h"
#include "platform/headless_audio.h"
#include "platform/midi_out.h"

namespace vorn::platform {
namespace {

using namespace std::chrono_literals;

// Records the messages it is given and plays, in every frame, how many it had.
class CountingSynth final : public SynthVoice {
 public:
  // Holds a reference to a log the test owns, so the log must outlive the synthesiser; the tests
  // read it after the device is done.
  explicit CountingSynth(std::vector<std::string>& log) : log_(log) {}
  void ShortMessage(std::uint32_t message) override {
    char text[32];
    // "%06X" prints the packed message as six hex digits, so 0x3C80 logs as "short 003C80", the
    // form the expectations use.
    std::snprintf(text, sizeof text, "short %06X", message);
    log_.push_back(text);
  }
  void LongMessage(std::span<const std::uint8_t> bytes) override {
    log_.push_back("long " + std::to_string(bytes.size()));
  }
  void AllNotesOff() override { log_.push_back("all notes off"); }
  void Pull(std::int16_t* out, std::size_t frames) override {
    // Every sample of both interleaved channels is the number of messages logged so far, so pulled
    // audio shows how many messages the synthesiser had received when it was pulled.
    for (std::size_t i = 0; i < 2 * frames; ++i) out[i] = static_cast<std::int16_t>(log_.size());
  }

 private:
  std::vector<std::string>& log_;
};

// A synthesiser made only once the test opens the gate.
struct HeldSynth {
  std::promise<void> gate;
  // Made from gate when the struct is built, so gate.set_value() releases every wait on opened.
  std::shared_future<void> opened = gate.get_future().share();
  std::vector<std::string> log;

  SynthMidiOut::SynthFactory Factory() {
    return [this](std::string*) -> std::unique_ptr<SynthVoice> {
      // Blocks the loading thread until the test calls gate.set_value(); a test that never opened
      // the gate would hang wherever the device waits for its load.
      opened.wait();
      return std::make_unique<CountingSynth>(log);
    };
  }
};

// A device with a thread of its own: its pulls never wait.
class RealTimeOutput final : public AudioOutput {
 public:
  std::vector<std::int16_t> Pull(std::size_t frames) {
    // Two interleaved samples per frame; the tests read only pulled[0], or check that every sample
    // is zero.
    std::vector<std::int16_t> out(2 * frames);
    MixVoices(out.data(), frames);
    return out;
  }

 protected:
  // Opening always succeeds and closing does nothing, so only the mixing path is exercised.
  bool OpenDevice(std::string&) override { return true; }
  void CloseDevice() override {}
};

// Six bytes, so CountingSynth logs this as "long 6".
const std::array<std::uint8_t, 6> kGmOn = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};

TEST(SynthMidiOut, AHeadlessPullWaitsForTheSynthesiserWhichGetsTheMessagesSentMeanwhileInOrder) {
  VirtualClock clock;
  HeadlessAudioOutput audio(clock);
  HeldSynth held;
  SynthMidiOut out(&audio, held.Factory());
  ASSERT_TRUE(out.Open(-1));  // answers at once: the synthesiser is still held
  out.ShortMessage(0x7F3C90);
  out.LongMessage(kGmOn);
  out.Reset();
  // The gate opens 20 ms later on another thread while the main thread is inside clock.Advance,
  // whose headless pull must block until the load ends; had it not waited, the capture would be
  // zeros.
  std::thread release([&held] {
    std::this_thread::sleep_for(20ms);
    held.gate.set_value();
  });
  clock.Advance(10);
  release.join();
  EXPECT_EQ(held.log, (std::vector<std::string>{"short 7F3C90", "long 6", "all notes off"}));
  const std::vector<std::int16_t> captured = audio.Captured();
  // 10 ms of virtual time gives 441 frames, 882 interleaved samples.
  ASSERT_EQ(captured.size(), 2u * 441);
  // 3: the short message, the long one and Reset's "all notes off" all reached the synthesiser, in
  // the order sent, before the first pull.
  for (std::int16_t sample : captured) ASSERT_EQ(sample, 3);
  // Once the synthesiser is loaded, messages reach it at once, so this one is the last log entry.
  out.ShortMessage(0x003C80);
  EXPECT_EQ(held.log.back(), "short 003C80");
  out.Close();
}

TEST(SynthMidiOut, ARealTimeDevicePlaysSilenceUntilTheSynthesiserIsReady) {
  RealTimeOutput audio;
  HeldSynth held;
  SynthMidiOut out(&audio, held.Factory());
  ASSERT_TRUE(out.Open(-1));
  out.ShortMessage(0x7F3C90);
  // With the gate still shut, the real-time pull returns silence.
  for (std::int16_t sample : audio.Pull(64)) ASSERT_EQ(sample, 0);
  out.ShortMessage(0x7F4090);
  held.gate.set_value();
  std::vector<std::int16_t> pulled;
  // Polls for up to 10 s until the loader has installed the synthesiser; the first pull after that
  // has a nonzero first sample.
  for (auto limit = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < limit;) {
    pulled = audio.Pull(64);
    if (pulled[0] != 0) break;
    std::this_thread::sleep_for(1ms);
  }
  // 2: both note-ons, sent while the load was held, arrived before the first pull that sounded.
  EXPECT_EQ(pulled[0], 2);
  out.Close();
  // Close adds "all notes off" after the queued messages.
  EXPECT_EQ(held.log, (std::vector<std::string>{"short 7F3C90", "short 7F4090", "all notes off"}));
}

TEST(SynthMidiOut, ASynthesiserThatFailsToLoadIsReportedOnceAndTheDeviceStaysSilent) {
  VirtualClock clock;
  HeadlessAudioOutput audio(clock);
  // The factory reports a failure by filling *error and returning null.
  SynthMidiOut out(&audio, [](std::string* error) -> std::unique_ptr<SynthVoice> {
    *error = "libfluidsynth.so.3 could not be loaded: gone";
    return nullptr;
  });
  // The report may come from the loading thread, so reasons is locked both in the listener and
  // before it is read.
  std::mutex mutex;
  std::vector<std::string> reasons;
  out.SetFailureListener([&](const std::string& reason) {
    std::lock_guard lock(mutex);
    reasons.push_back(reason);
  });
  ASSERT_TRUE(out.Open(-1));
  out.ShortMessage(0x7F3C90);
  clock.Advance(10);
  // A message sent after the failure reaches nothing and raises no second report.
  out.ShortMessage(0x7F3C90);
  out.Close();
  // After the load has failed, a later Open returns false.
  EXPECT_FALSE(out.Open(-1));
  clock.Advance(10);
  for (std::int16_t sample : audio.Captured()) ASSERT_EQ(sample, 0);
  std::lock_guard lock(mutex);
  // One entry, although an Advance, a message and a second Open all followed the failure.
  EXPECT_EQ(reasons, (std::vector<std::string>{"libfluidsynth.so.3 could not be loaded: gone"}));
}

TEST(SynthMidiOut, ClosingWhileTheSynthesiserLoadsWaitsForItWithoutPlayingIt) {
  VirtualClock clock;
  HeadlessAudioOutput audio(clock);
  HeldSynth held;
  {
    SynthMidiOut out(&audio, held.Factory());
    ASSERT_TRUE(out.Open(-1));
    out.ShortMessage(0x7F3C90);
    // Close returns while the gate is still shut, since the gate opens only on the next line; the
    // wait for the load happens when out is destroyed at the closing brace.
    out.Close();
    held.gate.set_value();
  }
  // Empty: neither the message sent before Close nor an "all notes off" reached the synthesiser
  // that loaded afterwards.
  EXPECT_TRUE(held.log.empty());
  EXPECT_FALSE(audio.IsOpen());
}

TEST(SynthMidiOut, APreloadedSynthesiserLoadsOnceBeforeOpenAndTakesOnlyTheMessagesOfTheOpenDevice) {
  VirtualClock clock;
  HeadlessAudioOutput audio(clock);
  std::vector<std::string> log;
  std::atomic<int> loads{0};
  std::promise<void> loaded;
  SynthMidiOut out(&audio, [&](std::string*) -> std::unique_ptr<SynthVoice> {
    // Counts factory calls; the first one signals loaded, so the test knows the preload has
    // finished.
    if (loads.fetch_add(1) == 0) loaded.set_value();
    return std::make_unique<CountingSynth>(log);
  });
  out.Preload();
  // A second Preload starts no second load; loads is checked to be 1 at the end.
  out.Preload();
  ASSERT_EQ(loaded.get_future().wait_for(10s), std::future_status::ready);
  out.ShortMessage(0x7F3C90);  // not open: dropped
  ASSERT_TRUE(out.Open(-1));
  out.ShortMessage(0x7F4090);
  clock.Advance(10);
  out.Close();
  EXPECT_EQ(loads.load(), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"short 7F4090", "all notes off"}));
  const std::vector<std::int16_t> captured = audio.Captured();
  ASSERT_EQ(captured.size(), 2u * 441);
  // 1: only "short 7F4090" was in the log when the audio was pulled; the message sent before Open
  // never reached the synthesiser.
  for (std::int16_t sample : captured) ASSERT_EQ(sample, 1);
}

TEST(SynthMidiOut, ADevicePreloadedButNeverOpenedWaitsForTheLoadWhenItEnds) {
  VirtualClock clock;
  HeadlessAudioOutput audio(clock);
  HeldSynth held;
  std::thread release;
  {
    SynthMidiOut out(&audio, held.Factory());
    out.Preload();
    // out is destroyed at the next brace while its load still waits; its destructor blocks until
    // this thread opens the gate 20 ms later.
    release = std::thread([&held] {
      std::this_thread::sleep_for(20ms);
      held.gate.set_value();
    });
  }
  release.join();
  // A Preload with no Open sends the synthesiser nothing.
  EXPECT_TRUE(held.log.empty());
  EXPECT_FALSE(audio.IsOpen());
}

// Counts how many of its kind are alive.
class LiveSynth final : public SynthVoice {
 public:
  // Counts up on construction and down on destruction, so the count minus a snapshot is how many
  // were made and not yet destroyed.
  explicit LiveSynth(std::atomic<int>& alive) : alive_(alive) { ++alive_; }
  ~LiveSynth() override { --alive_; }
  void ShortMessage(std::uint32_t) override {}
  void LongMessage(std::span<const std::uint8_t>) override {}
  void AllNotesOff() override {}
  // Fills every sample with 1, so a capture shows whether this synthesiser was played.
  void Pull(std::int16_t* out, std::size_t frames) override { std::fill(out, out + 2 * frames, std::int16_t{1}); }

 private:
  std::atomic<int>& alive_;
};

TEST(SynthMidiOut, ADeviceEndedWithTheProcessLeavesItsSynthesiserAliveAndOthersTearItDown) {
  struct Case {
    bool keep;
    bool open;
    int left_alive;
  };
  // Each case gives whether KeepSynthesiserAtEnd is called, whether the device is opened, and how
  // many synthesisers are still alive after out is destroyed; a kept synthesiser stays alive
  // whether or not the device was opened.
  for (const Case& test : {Case{false, true, 0}, Case{false, false, 0}, Case{true, true, 1}, Case{true, false, 1}}) {
    SCOPED_TRACE(testing::Message() << "keep " << test.keep << ", open " << test.open);
    // Static: a kept synthesiser holds it until the process ends.
    static std::atomic<int> count{0};
    // Kept synthesisers from earlier cases stay counted, so each case measures from the count at
    // its own start.
    const int alive_before = count.load();
    VirtualClock clock;
    HeadlessAudioOutput audio(clock);
    {
      SynthMidiOut out(&audio, [](std::string*) { return std::make_unique<LiveSynth>(count); });
      if (test.keep) out.KeepSynthesiserAtEnd();
      out.Preload();
      if (test.open) {
        ASSERT_TRUE(out.Open(-1));
        clock.Advance(10);
        for (std::int16_t sample : audio.Captured()) ASSERT_EQ(sample, 1);
      }
    }
    EXPECT_EQ(count.load() - alive_before, test.left_alive);
  }
}

TEST(FluidSynthLibrary, IsFoundByTheNameTheBuildReadAndHasEveryFunction) {
  std::string error;
  std::unique_ptr<FluidSynthApi> api = LoadFluidSynth(FluidSynthSoname(), &error);
  ASSERT_NE(api, nullptr) << error;
// VORN_FLUID_SYNTH_FUNCTIONS applies the macro to each function name it lists, so every pointer in
// the api is checked, and a failure names its function.
#define VORN_EXPECT_BOUND(function) EXPECT_NE(api->function, nullptr) << #function;
  VORN_FLUID_SYNTH_FUNCTIONS(VORN_EXPECT_BOUND)
#undef VORN_EXPECT_BOUND
  EXPECT_EQ(LoadFluidSynth("libvorn-absent-synth.so.3", &error), nullptr);
  EXPECT_NE(error.find("libvorn-absent-synth.so.3 could not be loaded"), std::string::npos) << error;
}

// The device's synthesiser, loaded on its thread while the first messages wait, against FluidSynth
// driven directly. (FluidSynth's dynamic sample loading would fail this: its sound differs.)
class SynthSound : public testing::TestWithParam<bool> {};

TEST_P(SynthSound, SoundsSampleForSampleLikeFluidSynthDrivenDirectly) {
  const std::string font = SynthVoice::FindSoundFont();
  if (font.empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
  struct Step {
    std::vector<std::uint32_t> messages;
    std::uint32_t then_ms;
  };
  // Each step sends its messages, then advances the clock by then_ms. In the packing the reference
  // decodes below, 0x7F3C90 is kind 9 (note on), channel 0, first 0x3C, second 0x7F; bits above 23
  // are masked off, so 0x404007B1 is kind 0xB on channel 1 with first 0x07 and second 0x40.
  const std::vector<Step> song = {
      {{0x0000C0, 0x7F3C90, 0x6A4390}, 120},
      {{0x2801C1, 0x504091, 0x662499, 0x502A99}, 90},
      {{0x00453C80, 0x404007B1, 0x204AE0}, 200},
      {{0x0028C0, 0x703090, 0x004391, 0x7F4F99}, 150},
      {{0x007BB0, 0x007BB1}, 300},
  };

  VirtualClock clock;
  HeadlessAudioOutput audio(clock);
  std::promise<void> made;
  SynthMidiOut out(&audio, [&made](std::string* error) {
    std::unique_ptr<SynthVoice> synth = SynthVoice::Create(error);
    // Signals once the synthesiser exists, so the preloaded case can wait for the load to finish
    // before Open.
    made.set_value();
    return synth;
  });
  if (GetParam()) {
    out.Preload();
    // Preloaded, the load is done before Open and the first messages go straight to the
    // synthesiser; at open, they wait for the load.
    made.get_future().wait();
  }
  ASSERT_TRUE(out.Open(-1));
  for (const Step& step : song) {
    for (std::uint32_t message : step.messages) out.ShortMessage(message);
    clock.Advance(step.then_ms);
  }
  const std::vector<std::int16_t> played = audio.Captured();
  out.Close();

  // Loaded on one thread like the device's: OpenMP's workers are beyond ThreadSanitizer's sight.
  const FluidSynthApi* api = FluidSynth(nullptr);
  ASSERT_NE(api, nullptr);
  if (api->omp_set_num_threads != nullptr) api->omp_set_num_threads(1);
  fluid_settings_t* settings = new_fluid_settings();
  fluid_settings_setnum(settings, "synth.sample-rate", 44100);
  fluid_settings_setnum(settings, "synth.gain", 0.5);
  fluid_synth_t* synth = new_fluid_synth(settings);
  ASSERT_NE(fluid_synth_sfload(synth, font.c_str(), 1), FLUID_FAILED);
  std::vector<std::int16_t> reference;
  for (const Step& step : song) {
    for (std::uint32_t message : step.messages) {
      const int channel = message & 0x0F;
      const int first = (message >> 8) & 0x7F;
      const int second = (message >> 16) & 0x7F;
      // Dispatches on the status byte's high nibble; 0x204AE0 is kind 0xE on channel 0 with first
      // 0x4A and second 0x20, a 14-bit bend of 0x4A | 0x20 << 7 = 4170.
      switch ((message & 0xF0) >> 4) {
        case 0x8: fluid_synth_noteoff(synth, channel, first); break;
        case 0x9: fluid_synth_noteon(synth, channel, first, second); break;
        case 0xB: fluid_synth_cc(synth, channel, first, second); break;
        case 0xC: fluid_synth_program_change(synth, channel, first); break;
        case 0xE: fluid_synth_pitch_bend(synth, channel, first | (second << 7)); break;
        default: FAIL() << "message kind without a reference";
      }
    }
    // The same frame count as the headless clock: 120 ms gives 120 × 441 / 10 = 5292 frames, 10584
    // samples.
    const std::size_t frames = step.then_ms * 441 / 10;
    const std::size_t at = reference.size();
    reference.resize(at + 2 * frames);
    // Left samples start at offset 0 and right ones at offset 1, each stepping by 2, so the buffer
    // is interleaved like the device's capture.
    fluid_synth_write_s16(synth, static_cast<int>(frames), reference.data() + at, 0, 2, reference.data() + at, 1, 2);
  }
  delete_fluid_synth(synth);
  delete_fluid_settings(settings);

  ASSERT_EQ(played.size(), reference.size());
  std::size_t differing = 0;
  bool sounded = false;
  for (std::size_t i = 0; i < played.size(); ++i) {
    differing += played[i] != reference[i];
    // sounded rules out a match between two silent buffers.
    sounded = sounded || played[i] != 0;
  }
  EXPECT_TRUE(sounded);
  EXPECT_EQ(differing, 0u) << "of " << played.size();
}

INSTANTIATE_TEST_SUITE_P(LoadedAtOpenOrPreloaded, SynthSound, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Preloaded" : "AtOpen"; });

// A run that records no sound opens neither the synthesiser nor the sound device, and still keeps
// every message with its time.
TEST(HeadlessMidiOut, RecordOnlyKeepsTheMessagesAndOpensNoSound) {
  VirtualClock clock;
  HeadlessAudioOutput audio(clock);
  HeadlessMidiOut out(clock, &audio);
  out.RecordOnly();
  ASSERT_TRUE(out.Open(0));
  const std::uint32_t start = clock.TimeGetTime();
  clock.Advance(5);
  out.ShortMessage(0x403C90);
  clock.Advance(10);
  ASSERT_EQ(out.Messages().size(), 1u);
  // A message's time is the clock's reading when it was sent: start plus the 5 ms advanced.
  EXPECT_EQ(out.Messages()[0].time, start + 5);
  // The packed short message unpacks low byte first: 0x403C90 becomes 0x90, 0x3C, 0x40.
  EXPECT_EQ(out.Messages()[0].bytes, (std::vector<std::uint8_t>{0x90, 0x3C, 0x40}));
  EXPECT_EQ(audio.device_opens(), 0);
  const std::vector<std::int16_t> captured = audio.Captured();
  EXPECT_TRUE(std::all_of(captured.begin(), captured.end(), [](std::int16_t s) { return s == 0; }));
  out.Close();
}

// The record keeps the latest messages within its count and bytes, and counts every one sent: a
// process that plays on keeps what it held. Each message carries its number, in its bytes and in
// the time it was sent at.
TEST(HeadlessMidiOut, ManyMessagesKeepOnlyTheLatestAndCountAll) {
  struct Case {
    const char* name;
    std::size_t size;  // 3: a short message; more: a system-exclusive one of that many bytes
    std::size_t sent;
    std::size_t kept;
  };
  constexpr std::size_t kMost = HeadlessMidiOut::kMostKeptMessages;
  constexpr std::size_t kBytes = HeadlessMidiOut::kMostKeptBytes;
  // Past the count, 3 × kMost + 5 are sent and the last kMost kept; past the bytes, 100 messages
  // of kBytes / 16 bytes leave 16, the most that fit; a message larger than kBytes on its own is
  // still kept, as the single latest one.
  for (const Case c : {Case{"short within the count", 3, kMost, kMost},
                       Case{"short past the count", 3, 3 * kMost + 5, kMost},
                       Case{"long within the bytes", kBytes / 16, 16, 16},
                       Case{"long past the bytes", kBytes / 16, 100, 16},
                       Case{"each past the bytes alone", kBytes + 1, 3, 1}}) {
    SCOPED_TRACE(c.name);
    VirtualClock clock;
    HeadlessMidiOut out(clock);
    out.RecordOnly();
    ASSERT_TRUE(out.Open(-1));
    const std::uint32_t start = clock.TimeGetTime();
    auto bytes_of = [&](std::size_t i) {
      // The index is spread over 7-bit data bytes: bits 0 to 6 in the second byte and 7 to 13 in
      // the third, so i = 300 gives 44 and 2; long messages repeat bits 14 to 20 in their filler
      // bytes.
      std::vector<std::uint8_t> bytes{0x90, static_cast<std::uint8_t>(i & 0x7F), static_cast<std::uint8_t>((i >> 7) & 0x7F)};
      if (c.size > 3) {
        bytes[0] = 0xF0;
        bytes.resize(c.size, static_cast<std::uint8_t>((i >> 14) & 0x7F));
        // A system-exclusive message opens with 0xF0 and closes with 0xF7.
        bytes.back() = 0xF7;
      }
      return bytes;
    };
    for (std::size_t i = 0; i < c.sent; ++i) {
      const std::vector<std::uint8_t> bytes = bytes_of(i);
      if (c.size > 3) {
        out.LongMessage(bytes);
      } else {
        // Packed low byte first, the order Messages() unpacks.
        out.ShortMessage(bytes[0] | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16);
      }
      clock.Advance(1);
    }
    EXPECT_EQ(out.messages_sent(), c.sent);
    const std::vector<HeadlessMidiOut::Message> kept = out.Messages();
    ASSERT_EQ(kept.size(), c.kept);
    for (std::size_t k = 0; k < kept.size(); ++k) {
      // The kept ones are the last c.kept sent, and with the clock advanced 1 ms per message,
      // message i was sent at start + i.
      const std::size_t i = c.sent - c.kept + k;
      ASSERT_EQ(kept[k].time, start + i) << k;
      ASSERT_EQ(kept[k].bytes, bytes_of(i)) << k;
    }
    // ClearMessages empties the record and also zeroes the sent count.
    out.ClearMessages();
    EXPECT_EQ(out.messages_sent(), 0u);
    EXPECT_TRUE(out.Messages().empty());
    out.Close();
  }
}

}  // namespace
}  // namespace vorn::platform
