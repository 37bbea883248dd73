#pragma once

// Fonts for the software device contexts: a logical font made from the 60-byte record, its
// outline metrics, glyph outlines as grey-level or monochrome bitmaps, ABC widths and text
// extents. The answers come from a replaceable rasteriser, FreeType by default, so that tests can
// script exact glyphs.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi.h"

namespace vorn::gdi {

// Glyph outline formats: a bitmap of one bit a pixel (rows padded to 32 bits), or one byte a
// pixel of 5, 17 or 65 grey levels (rows padded to 4 bytes).
constexpr unsigned GGO_BITMAP = 1;
constexpr unsigned GGO_GRAY2_BITMAP = 4;
constexpr unsigned GGO_GRAY4_BITMAP = 5;
constexpr unsigned GGO_GRAY8_BITMAP = 6;
constexpr std::uint32_t GDI_ERROR = 0xFFFFFFFF;

struct GlyphMetrics {
  std::uint32_t gmBlackBoxX = 0;
  std::uint32_t gmBlackBoxY = 0;
  std::int32_t originX = 0;  // left of the black box from the pen
  std::int32_t originY = 0;  // top of the black box above the baseline
  std::int16_t gmCellIncX = 0;
  std::int16_t gmCellIncY = 0;
};

struct AbcWidths {
  std::int32_t abcA = 0;
  std::uint32_t abcB = 0;
  std::int32_t abcC = 0;
};

struct TextSize {
  std::int32_t cx = 0;
  std::int32_t cy = 0;
};

// A rectangle of pixels around a glyph's pen.
struct PixelWindow {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// What the outline-text-metric record carries that the player reads.
struct OutlineMetrics {
  std::int32_t height = 0;
  std::int32_t ascent = 0;
  std::int32_t descent = 0;
  std::int32_t overhang = 0;
  std::int32_t strikeoutSize = 0;
  std::int32_t strikeoutPosition = 0;
  std::int32_t underscoreSize = 0;
  std::int32_t underscorePosition = 0;
};

// The 32-bit outline-text-metric record is 212 bytes; only the fields above are written into it,
// the rest of a loaded record is kept as it is.
constexpr std::size_t kOutlineTextMetricSize = 212;
void WriteOutlineTextMetric(const OutlineMetrics& metrics, std::uint8_t* record);
OutlineMetrics ReadOutlineTextMetric(const std::uint8_t* record);

// One logical font as the rasteriser realised it. Codes are CP932: lead * 256 + trail, or a byte.
class RasterFont {
 public:
  virtual ~RasterFont() = default;
  // False when the metrics cannot be read.
  virtual bool Metrics(OutlineMetrics& out) = 0;
  // The glyph in one of the formats above. False when the request fails; a blank glyph (a space)
  // answers true with an empty buffer and a zero black box.
  virtual bool Glyph(std::uint16_t code, unsigned format, GlyphMetrics& metrics,
                     std::vector<std::uint8_t>& buffer) = 0;
  // Glyph's metrics (and its failure) without its pixels: the black box is empty for a glyph that
  // Glyph gives no pixels, and as high as the rows Glyph gives otherwise. The FreeType one costs
  // the same at any size.
  virtual bool GlyphBox(std::uint16_t code, unsigned format, GlyphMetrics& metrics);
  // Part of the pixels Glyph gives: window is in the black box (x from its left, y from its top
  // row) and lies within it; `levels` gets one byte a pixel, the window's width to a row: the grey
  // level of the format, or 0 and 1 in monochrome. The FreeType one rasterises only the window
  // of a grey glyph. False when the glyph cannot be had.
  virtual bool GlyphPart(std::uint16_t code, unsigned format, const PixelWindow& window,
                         std::vector<std::uint8_t>& levels);
  virtual bool Abc(std::uint16_t code, AbcWidths& out) = 0;
  // The advance alone. Unlike Abc, no rasteriser here renders the glyph for it, so it costs the
  // same at any size.
  virtual bool Advance(std::uint16_t code, std::int32_t& out) {
    AbcWidths abc;
    if (!Abc(code, abc)) return false;
    out = abc.abcA + static_cast<std::int32_t>(abc.abcB) + abc.abcC;
    return true;
  }
  // Coverage 0..255 of the glyph over a window of pixels (from the pen, y growing downwards from
  // the baseline; one byte a pixel, the window's width to a row). The window shrinks to the part
  // the glyph covers, and only that part is rasterised, so a glyph of any size costs only what is
  // shown of it. False when this rasteriser cannot do it.
  virtual bool GlyphWindow(std::uint16_t /*code*/, PixelWindow& /*window*/, std::vector<std::uint8_t>& /*coverage*/) {
    return false;
  }
  // False when no font file backs the record (nothing installed, unreadable file): every glyph
  // is then blank with metrics derived from the size.
  virtual bool Usable() const { return true; }
};

class GlyphRasteriser {
 public:
  virtual ~GlyphRasteriser() = default;
  virtual std::unique_ptr<RasterFont> Open(const LogFont& record) = 0;
};

// The rasteriser fonts are made by (FreeType over the active font catalogue until another is
// installed). The exchange answers what it replaced; nullptr puts the FreeType one back.
GlyphRasteriser& ActiveGlyphRasteriser();
GlyphRasteriser* ExchangeGlyphRasteriser(GlyphRasteriser* rasteriser);

// A logical font; shared between the DCs it is selected into.
class Font {
 public:
  explicit Font(const LogFont& record);
  ~Font();
  const LogFont& Record() const { return record_; }
  RasterFont& Raster() { return *raster_; }

  // What a character adds to a text's extent: the sum of its ABC widths, asked of the rasteriser
  // the first time only (loading a glyph costs about a microsecond, and a long text repeats its
  // characters); false, also kept, where the rasteriser cannot answer.
  bool TextAdvance(std::uint16_t code, std::int64_t& out);

 private:
  // The answers of one lead byte's codes, made when the first of them is asked.
  struct AdvanceRow;

  LogFont record_;
  std::unique_ptr<RasterFont> raster_;
  std::vector<std::unique_ptr<AdvanceRow>> advance_rows_;
};
using HFONT = std::shared_ptr<Font>;

HFONT CreateFontIndirect(const LogFont& record);

// The calls below answer for one font.
bool GetOutlineTextMetrics(Font& font, OutlineMetrics& out);
// The buffer size, or GDI_ERROR.
std::uint32_t GetGlyphOutline(Font& font, std::uint16_t code, unsigned format, GlyphMetrics& metrics,
                              std::vector<std::uint8_t>& buffer);
// GetGlyphOutline's answer and metrics without the buffer; true where it answers.
bool GetGlyphBox(Font& font, std::uint16_t code, unsigned format, GlyphMetrics& metrics);
// Levels of a window of the glyph's black box (RasterFont::GlyphPart).
bool GetGlyphPart(Font& font, std::uint16_t code, unsigned format, const PixelWindow& window,
                  std::vector<std::uint8_t>& levels);
bool GetCharABCWidths(Font& font, std::uint16_t code, AbcWidths& out);
// Width of CP932 text as the sum of its characters' TextAdvance; height = the font's height.
bool GetTextExtentPoint(Font& font, std::string_view cp932, TextSize& out);
bool FontUsable(Font& font);

// Unicode of a CP932 code; 0 for a code that maps to nothing (and for the control codes, which
// draw the missing-glyph shape).
char32_t Cp932CodeToUnicode(std::uint16_t code);

}  // namespace vorn::gdi
