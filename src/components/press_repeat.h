#pragma once

// The repeat of a held scroll arrow or track: a step at the press, the next after 300 ms, then
// one every 50 ms.

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vorn {

inline constexpr std::int32_t kFirstRepeatMs = 300;
inline constexpr std::int32_t kRepeatMs = 50;

// Counts `countdown` down by the frame's elapsed time and answers whether a step is due. One step
// per input step at most, however long the frame was; the count stays within int32.
inline bool AdvancePressRepeat(std::int32_t& countdown, std::int64_t elapsed_ms) {
  std::int64_t left = std::int64_t{countdown} - elapsed_ms;
  const bool due = left <= 0;
  if (due) left += kRepeatMs;
  countdown = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(left, std::int64_t{std::numeric_limits<std::int32_t>::min()} + kRepeatMs, kFirstRepeatMs));
  return due;
}

}  // namespace vorn
