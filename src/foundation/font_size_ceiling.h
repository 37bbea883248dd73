#pragma once

// The largest font size and border width the player draws text at. Screens of this system are at
// most 1024 pixels high, so no game needs a character taller than that; a glyph at this size is
// about one megabyte of coverage, and the glyph cache's 256 entries at most a quarter of a
// gigabyte. A border stamps the glyph once for each point of a square two widths wide, so its
// cost grows with the square of the width; at 8 pixels a border closes the strokes of text of
// any usual size, and a character at the size ceiling costs a fraction of a second. A shadow
// offset widens and heightens every cell by itself: far beyond the few pixels a shadow is drawn
// apart, it only makes pages taller than any surface. Larger values, from a script, a film or a
// saved game, are drawn at the ceiling.

#include <cstdint>
#include <string_view>

namespace vorn {

inline constexpr std::int32_t kMaxFontSize = 1024;
inline constexpr std::int32_t kMaxFontBorder = 8;
inline constexpr std::int32_t kMaxFontShadow = 64;

// `size` within the ceiling: a size beyond it either way (a negative size gives the em) becomes
// the ceiling with its sign, told in one log line that names `what` (UTF-8: "label title",
// "message text") and the running command, or the saved game being loaded.
std::int32_t FontSizeWithinCeiling(std::int32_t size, std::string_view what);
// `width` within the ceiling: a border wider than it becomes the ceiling, told as a size beyond
// its ceiling is. Negative widths are kept: they draw no border, and a character's own negative
// width stands for its document's.
std::int32_t FontBorderWithinCeiling(std::int32_t width, std::string_view what);
// `offset` within the ceiling, as a border width is.
std::int32_t FontShadowWithinCeiling(std::int32_t offset, std::string_view what);

}  // namespace vorn
