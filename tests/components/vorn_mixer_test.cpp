#include "components/vorn_mixer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "engine/engine_values.h"
#include "support/scripted_sound_item.h"

namespace vorn {
namespace {

using testing::ScriptedMidi;
using testing::ScriptedWave;

constexpr std::int32_t kStart = 5000;
constexpr std::int64_t kFirstStepOnly = std::numeric_limits<std::int64_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

struct FadeCase {
  const char* name;
  bool fade_in;
  bool midi;
  // The item's level when the fade starts (a fade-out starts from it).
  std::int32_t item_level;
  // The end level of a fade-in.
  std::int32_t to_level;
  std::int32_t duration;
  // Milliseconds of game clock between the first and the second step (kFirstStepOnly: none).
  std::int64_t elapsed;
  // The item's level after the last step; nullopt: the step left it alone.
  std::optional<std::int32_t> level;
  bool over;
};

class FadeSteps : public ::testing::TestWithParam<FadeCase> {
 protected:
  FadeSteps() { GameClock = kStart; }
  ~FadeSteps() override { GameClock = 0; }
};

TEST_P(FadeSteps, LevelAndEnd) {
  const FadeCase& c = GetParam();
  std::unique_ptr<TDMediaItem> owned;
  std::vector<std::int32_t>* volumes = nullptr;
  std::vector<std::string>* calls = nullptr;
  if (c.midi) {
    auto item = std::make_unique<ScriptedMidi>(nullptr);
    volumes = &item->volumes;
    calls = &item->calls;
    owned = std::move(item);
  } else {
    auto item = std::make_unique<ScriptedWave>(nullptr);
    volumes = &item->volumes;
    calls = &item->calls;
    owned = std::move(item);
  }
  owned->SetVolume(c.item_level);
  volumes->clear();

  std::unique_ptr<TVornMixer> fade;
  if (c.fade_in) {
    fade = std::make_unique<TVornMixerFadein>();
  } else {
    fade = std::make_unique<TVornMixerFadeout>();
  }
  fade->item = owned.get();
  fade->to_level = c.to_level;
  fade->duration = c.duration;

  ASSERT_FALSE(fade->Step());
  if (c.fade_in) {
    // A fade-in starts the item from silence.
    ASSERT_EQ(*volumes, std::vector<std::int32_t>{-10000});
    ASSERT_EQ(*calls, std::vector<std::string>{"Play"});
  } else {
    ASSERT_TRUE(volumes->empty());
    ASSERT_TRUE(calls->empty());
    EXPECT_EQ(fade->to_level, -10000);
  }
  const std::size_t touched = volumes->size();
  if (c.elapsed != kFirstStepOnly) {
    GameClock = static_cast<std::int32_t>(kStart + c.elapsed);
    EXPECT_EQ(fade->Step(), c.over);
  }
  if (c.level) {
    ASSERT_FALSE(volumes->empty());
    EXPECT_EQ(volumes->back(), *c.level);
  } else {
    EXPECT_EQ(volumes->size(), touched);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fades, FadeSteps,
    ::testing::Values(
        // Waves and other non-MIDI items fade over the upper half of the range.
        FadeCase{"WaveInFirstStep", true, false, 0, 0, 1000, kFirstStepOnly, -10000, false},
        FadeCase{"WaveInAtStart", true, false, 0, 0, 1000, 0, -5000, false},
        FadeCase{"WaveInHalfway", true, false, 0, 0, 1000, 500, -2500, false},
        FadeCase{"WaveInJustBeforeEnd", true, false, 0, 0, 1000, 999, -5, false},
        FadeCase{"WaveInAtEnd", true, false, 0, 0, 1000, 1000, 0, true},
        FadeCase{"WaveInClockMovedBack", true, false, 0, -300, 1000, -1, -300, true},
        FadeCase{"MidiInFirstStep", true, true, 0, 0, 1000, kFirstStepOnly, -10000, false},
        FadeCase{"MidiInAtStart", true, true, 0, 0, 1000, 0, -10000, false},
        FadeCase{"MidiInHalfway", true, true, 0, 0, 1000, 500, -5000, false},
        FadeCase{"MidiInJustBeforeEnd", true, true, 0, 0, 1000, 999, -10, false},
        FadeCase{"MidiInAtEnd", true, true, 0, -2000, 1000, 1000, -2000, true},
        FadeCase{"MidiInClockMovedBack", true, true, 0, 0, 1000, -1, 0, true},
        FadeCase{"WaveOutFirstStep", false, false, 0, 0, 1000, kFirstStepOnly, std::nullopt, false},
        FadeCase{"WaveOutAtStart", false, false, 0, 0, 1000, 0, 0, false},
        FadeCase{"WaveOutHalfway", false, false, 0, 0, 1000, 500, -2500, false},
        FadeCase{"WaveOutJustBeforeEnd", false, false, 0, 0, 1000, 999, -4995, false},
        FadeCase{"WaveOutAtEndLeavesTheItem", false, false, 0, 0, 1000, 1000, std::nullopt, true},
        FadeCase{"WaveOutClockMovedBack", false, false, 0, 0, 1000, -1, std::nullopt, true},
        FadeCase{"MidiOutFirstStep", false, true, 0, 0, 1000, kFirstStepOnly, std::nullopt, false},
        FadeCase{"MidiOutAtStart", false, true, 0, 0, 1000, 0, 0, false},
        FadeCase{"MidiOutQuarter", false, true, 0, 0, 1000, 250, -2500, false},
        FadeCase{"MidiOutHalfway", false, true, -2000, 0, 1000, 500, -6000, false},
        FadeCase{"MidiOutJustBeforeEnd", false, true, 0, 0, 1000, 999, -9990, false},
        FadeCase{"MidiOutAtEnd", false, true, 0, 0, 1000, 1000, std::nullopt, true},
        FadeCase{"MidiOutClockMovedBack", false, true, 0, 0, 1000, -1, std::nullopt, true},
        // Divisions truncate toward zero: 1 x -5000 / 3 is -1666, not -1667.
        FadeCase{"TruncatesTowardZero", false, false, 0, 0, 3, 1, -1666, false},
        // e x (G - F) does not fit 32 bits.
        FadeCase{"LongFadeNeedsWideProducts", true, true, 0, 10000, kMax, kMax - 1, 9999, false},
        // A zero duration ends at the second step; a negative one counts as zero.
        FadeCase{"ZeroDurationInEndsAtSecondStep", true, false, 0, -100, 0, 0, -100, true},
        FadeCase{"ZeroDurationOutEndsAtSecondStep", false, false, 0, 0, 0, 0, std::nullopt, true},
        FadeCase{"NegativeDurationOutEnds", false, true, 0, 0, -50, 0, std::nullopt, true},
        FadeCase{"NegativeDurationInEndsAtItsLevel", true, false, 0, -700, -50, 0, -700, true}),
    [](const ::testing::TestParamInfo<FadeCase>& info) { return std::string(info.param.name); });

TEST(Fades, ClockWrapsAroundTheStart) {
  // A fade begun just before the 32-bit clock wraps keeps counting across the wrap.
  GameClock = kMax - 99;
  ScriptedMidi item(nullptr);
  TVornMixerFadein fade;
  fade.item = &item;
  fade.to_level = 0;
  fade.duration = 1000;
  fade.Step();
  GameClock = std::numeric_limits<std::int32_t>::min() + 400;  // 500 ms later
  EXPECT_FALSE(fade.Step());
  EXPECT_EQ(item.volume, -5000);
  GameClock = 0;
}

}  // namespace
}  // namespace vorn
