#pragma once

// The largest font size the player draws text at. Screens of this system are at most 1024
// pixels high, so no game needs a character taller than that; a glyph at this size is about one
// megabyte of coverage, and the glyph cache's 256 entries at most a quarter of a gigabyte.
// Larger sizes, from a script, a film or a saved game, are drawn at the ceiling.

#include <cstdint>
#include <string_view>

namespace vorn {

inline constexpr std::int32_t kMaxFontSize = 1024;

// `size` within the ceiling: a size beyond it either way (a negative size gives the em) becomes
// the ceiling with its sign, told in one log line that names `what` (UTF-8: "label title",
// "message text") and the running command, or the saved game being loaded.
std::int32_t FontSizeWithinCeiling(std::int32_t size, std::string_view what);

}  // namespace vorn
