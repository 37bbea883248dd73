#pragma once

#include <cstdint>
#include <string>

#include "foundation/rect.h"

namespace vorn {

class TCanvas;

// Writes one line of CP932 text onto the canvas's pixels in one colour (0x00BBGGRR), its top at
// `top`, placed in the rectangle by the alignment (0 left, 1 centre, 2 right) and cut to it. The
// glyphs come from the font engine as for every label; a pixel is written where a glyph covers
// at least half of it.
void WritePreviewLine(TCanvas& canvas, const TRect& rect, const std::string& line, std::int64_t top,
                      std::uint8_t alignment, const std::string& face, std::int32_t height, std::uint8_t style,
                      std::uint32_t color);

}  // namespace vorn
