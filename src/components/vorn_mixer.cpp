#include "components/vorn_mixer.h"

#include "engine/engine_values.h"
#include "media/media_manager.h"
#include "media/midi_items.h"

namespace vorn {

namespace {

constexpr std::int32_t kSilentLevel = -10000;

// Time since the start, modulo 2^32: a clock that moved back gives a huge value.
std::uint32_t Elapsed(std::int32_t clock, std::int32_t start) {
  return static_cast<std::uint32_t>(clock) - static_cast<std::uint32_t>(start);
}

std::uint32_t DurationOf(std::int32_t duration) {
  return duration > 0 ? static_cast<std::uint32_t>(duration) : 0U;
}

}  // namespace

bool TVornMixer::IsOverAt(std::int32_t clock) const { return Elapsed(clock, start_time) >= DurationOf(duration); }

std::int32_t TVornMixer::LevelAt(std::int32_t clock) const {
  if (IsOverAt(clock)) return to_level;
  // Below the duration, so below 2^31: products stay far inside 64 bits and the divisions
  // truncate toward zero as C++ does.
  const std::int64_t e = Elapsed(clock, start_time);
  const std::int64_t d = DurationOf(duration);
  const std::int64_t from = from_level;
  const std::int64_t to = to_level;
  std::int64_t level = 0;
  if (dynamic_cast<TMidiItem*>(item) != nullptr) {
    level = from + e * (to - from) / d;
  } else {
    // Other items sound silent well before -10000: they fade over the upper half only.
    const std::int64_t span = (to - from) / 2;
    level = from > to ? from + e * span / d : from + span + e * span / d;
  }
  return static_cast<std::int32_t>(level);
}

void TVornMixer::Begin(std::int32_t from) {
  from_level = from;
  start_time = GameClock;
  started = true;
}

bool TVornMixerFadein::Step() {
  if (!started) {
    item->SetVolume(kSilentLevel);
    item->Play();
    Begin(kSilentLevel);
    return false;
  }
  item->SetVolume(LevelAt(GameClock));
  return IsOverAt(GameClock);
}

bool TVornMixerFadeout::Step() {
  if (!started) {
    Begin(item->GetVolume());
    to_level = kSilentLevel;
    return false;
  }
  if (IsOverAt(GameClock)) return true;
  item->SetVolume(LevelAt(GameClock));
  return false;
}

}  // namespace vorn
