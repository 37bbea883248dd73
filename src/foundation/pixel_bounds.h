#pragma once

#include <cstdint>

namespace vorn {

// The largest area one picture the player makes for a component or a script may have (a
// component's surfaces, a screenshot): far beyond any screen of this system, and enough for a staff
// roll of a thousand lines.
inline constexpr std::int64_t kMaxComponentPixels = std::int64_t{1} << 26;

}  // namespace vorn
