#pragma once

#include <cstdint>

namespace vorn {

// Holds a 64-bit intermediate to the 32-bit range, for script values that must not wrap.
inline std::int32_t ClampToInt32(std::int64_t value) {
  constexpr std::int64_t kLow = -(std::int64_t{1} << 31);
  constexpr std::int64_t kHigh = (std::int64_t{1} << 31) - 1;
  return static_cast<std::int32_t>(value < kLow ? kLow : value > kHigh ? kHigh : value);
}

}  // namespace vorn
