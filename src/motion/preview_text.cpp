/*
 * Renders one CP932 line by asking GDI for 8-bit grey glyph bitmaps one character at a time and
 * writing solid pixels straight into the canvas's pixel store, with no blending. The line is split
 * into character codes, the pen starts where the alignment puts the measured extent, and each
 * glyph's covered pixels are cut to the rectangle clipped to the store.
 */
#include "motion/preview_text.h"

#include <algorithm>
#include <vector>

#include "graphics/canvas.h"
#include "platform/gdi/gdi_font.h"
#include "text/font_pixel.h"

namespace vorn {

namespace {

// CP932 lead bytes 0x81-0x9F and 0xE0-0xFC start a two-byte character.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

std::vector<std::uint16_t> CharCodes(const std::string& line) {
  std::vector<std::uint16_t> codes;
  for (std::size_t i = 0; i < line.size(); ++i) {
    auto code = static_cast<std::uint16_t>(static_cast<unsigned char>(line[i]));
    // A lead byte at the very end has no trail byte and stays a one-byte code; bytes 0x82 0xA0
    // give 0x82*256+0xA0 = 0x82A0.
    if (IsLeadByte(static_cast<unsigned char>(line[i])) && i + 1 < line.size()) {
      code = static_cast<std::uint16_t>(code * 256 + static_cast<unsigned char>(line[++i]));
    }
    codes.push_back(code);
  }
  return codes;
}

}  // namespace

void WritePreviewLine(TCanvas& canvas, const TRect& rect, const std::string& line, std::int64_t top,
                      std::uint8_t alignment, const std::string& face, std::int32_t height, std::uint8_t style,
                      std::uint32_t color) {
  if (line.empty() || canvas.Handle() == nullptr) return;
  const gdi::PixelStore& store = canvas.Handle()->Store();
  if (!store.Valid()) return;
  // The rectangle cut to the store, so negative or oversized rectangles never index outside the
  // pixels.
  const TRect bounds{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, store.width),
                     std::min(rect.bottom, store.height)};
  if (bounds.left >= bounds.right || bounds.top >= bounds.bottom) return;
  // Tracks hold their font heights within the font ceiling.
  const gdi::HFONT font = gdi::CreateFontIndirect(GlyphFontRecord(face, style, height));
  gdi::OutlineMetrics metrics;
  gdi::TextSize extent;
  if (!gdi::GetOutlineTextMetrics(*font, metrics) || !gdi::GetTextExtentPoint(*font, line, extent)) return;
  std::int64_t pen = rect.left;
  // The pen uses the uncut rectangle: centred with left 0, right 100 and extent 40, it starts at
  // 30; right alignment ends the line at rect.right.
  if (alignment == 1) pen += (std::int64_t{rect.right} - rect.left - extent.cx) / 2;
  if (alignment == 2) pen = std::int64_t{rect.right} - extent.cx;
  // Swaps the red and blue bytes of 0x00BBGGRR for the pixel writer: 0x00123456 becomes
  // 0x00563412.
  const std::uint32_t rgb = ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
  canvas.Changing();
  for (const std::uint16_t code : CharCodes(line)) {
    gdi::GlyphMetrics glyph;
    std::vector<std::uint8_t> buffer;
    // Once the pen passes the right bound no later glyph can show.
    if (pen >= bounds.right) break;
    if (gdi::GetGlyphOutline(*font, code, gdi::GGO_GRAY8_BITMAP, glyph, buffer) != gdi::GDI_ERROR) {
      const std::int64_t width = glyph.gmBlackBoxX;
      const std::int64_t rows = glyph.gmBlackBoxY;
      // Gray bitmap rows are padded to four bytes: a 5-pixel-wide glyph has stride 8.
      const std::int64_t stride = (width + 3) / 4 * 4;
      const std::int64_t left = pen + glyph.originX;
      // originY counts up from the baseline, which lies ascent below top.
      const std::int64_t glyph_top = top + metrics.ascent - glyph.originY;
      for (std::int64_t y = 0; y < rows; ++y) {
        const std::int64_t sy = glyph_top + y;
        if (sy < bounds.top || sy >= bounds.bottom) continue;
        for (std::int64_t x = 0; x < width; ++x) {
          const std::int64_t sx = left + x;
          const auto index = static_cast<std::size_t>(y * stride + x);
          if (sx < bounds.left || sx >= bounds.right || index >= buffer.size()) continue;
          // 65 levels: 32 and above cover half the pixel.
          if (buffer[index] >= 32) gdi::WritePixelRGB(store, static_cast<int>(sx), static_cast<int>(sy), rgb);
        }
      }
    }
    // The pen advances by the cell increment even when GetGlyphOutline fails.
    pen += glyph.gmCellIncX;
  }
  canvas.Changed();
}

}  // namespace vorn
