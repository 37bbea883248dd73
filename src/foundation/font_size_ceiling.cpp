/*
 * Clamps a font size to ±kMaxFontSize, and a border width or shadow offset to at most its ceiling.
 * A value in range comes back unchanged; any other is logged once as a script mistake that names
 * the value, what it belonged to and the value drawn instead.
 */
#include "foundation/font_size_ceiling.h"

#include <string>

#include "foundation/script_faults.h"

namespace vorn {

std::int32_t FontSizeWithinCeiling(std::int32_t size, std::string_view what) {
  if (size >= -kMaxFontSize && size <= kMaxFontSize) return size;
  // Out of range either way keeps its sign: -2000 is drawn at -1024 and 5000 at 1024.
  const std::int32_t drawn = size < 0 ? -kMaxFontSize : kMaxFontSize;
  LogScriptMistake("font size " + std::to_string(size) + " of " + std::string(what) + " drawn at " +
                   std::to_string(drawn));
  return drawn;
}

std::int32_t FontBorderWithinCeiling(std::int32_t width, std::string_view what) {
  if (width <= kMaxFontBorder) return width;
  LogScriptMistake("font border " + std::to_string(width) + " of " + std::string(what) + " drawn at " +
                   std::to_string(kMaxFontBorder));
  return kMaxFontBorder;
}

std::int32_t FontShadowWithinCeiling(std::int32_t offset, std::string_view what) {
  if (offset <= kMaxFontShadow) return offset;
  LogScriptMistake("font shadow " + std::to_string(offset) + " of " + std::string(what) + " drawn at " +
                   std::to_string(kMaxFontShadow));
  return kMaxFontShadow;
}

}  // namespace vorn
