/*
 * Implements the font calls over a replaceable rasteriser. Each Font opens its RasterFont from the
 * active rasteriser once, at construction, and the free functions forward to that object.
 * Outline-text-metric records are packed and unpacked as little-endian 32-bit fields at fixed
 * offsets. The default GlyphBox and GlyphPart render the whole glyph through Glyph and derive
 * their answers from its buffer. Text extents decode CP932 bytes into codes and sum advances that
 * each Font caches in lazily made rows of 256.
 */
#include "platform/gdi/gdi_font.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <mutex>

#include "platform/cp932_codec.h"

namespace vorn::gdi {

// Defined by the FreeType back end.
GlyphRasteriser& FreeTypeGlyphRasteriser();

namespace {

// Not owned; nullptr selects the FreeType rasteriser. An installed rasteriser must outlive its
// installation, since it is dereferenced on each later Font construction.
GlyphRasteriser* g_rasteriser = nullptr;


// Little-endian: byte i takes bits 8i to 8i+7, so -2 is stored as FE FF FF FF and 212 as D4 00 00
// 00.
void Put32(std::uint8_t* record, std::size_t offset, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) record[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Reassembles Put32's byte order; a stored FE FF FF FF comes back as -2.
std::int32_t Get32(const std::uint8_t* record, std::size_t offset) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(record[offset + i]) << (8 * i);
  return static_cast<std::int32_t>(v);
}

// Field offsets of the 32-bit outline-text-metric record.
constexpr std::size_t kSizeAt = 0, kHeightAt = 4, kAscentAt = 8, kDescentAt = 12, kOverhangAt = 36,
                      kStrikeoutSizeAt = 180, kStrikeoutPositionAt = 184, kUnderscoreSizeAt = 188,
                      kUnderscorePositionAt = 192;

}  // namespace

// record must hold kOutlineTextMetricSize bytes; only the size field and these eight metrics are
// written, and every other byte keeps its value.
void WriteOutlineTextMetric(const OutlineMetrics& metrics, std::uint8_t* record) {
  Put32(record, kSizeAt, static_cast<std::int32_t>(kOutlineTextMetricSize));
  Put32(record, kHeightAt, metrics.height);
  Put32(record, kAscentAt, metrics.ascent);
  Put32(record, kDescentAt, metrics.descent);
  Put32(record, kOverhangAt, metrics.overhang);
  Put32(record, kStrikeoutSizeAt, metrics.strikeoutSize);
  Put32(record, kStrikeoutPositionAt, metrics.strikeoutPosition);
  Put32(record, kUnderscoreSizeAt, metrics.underscoreSize);
  Put32(record, kUnderscorePositionAt, metrics.underscorePosition);
}

// The size field is neither read nor checked.
OutlineMetrics ReadOutlineTextMetric(const std::uint8_t* record) {
  OutlineMetrics m;
  m.height = Get32(record, kHeightAt);
  m.ascent = Get32(record, kAscentAt);
  m.descent = Get32(record, kDescentAt);
  m.overhang = Get32(record, kOverhangAt);
  m.strikeoutSize = Get32(record, kStrikeoutSizeAt);
  m.strikeoutPosition = Get32(record, kStrikeoutPositionAt);
  m.underscoreSize = Get32(record, kUnderscoreSizeAt);
  m.underscorePosition = Get32(record, kUnderscorePositionAt);
  return m;
}

namespace {

// Monochrome rows pad to 32 bits and grey rows to 4 bytes: a width of 10 gives 4 bytes in
// GGO_BITMAP and 12 in a grey format.
std::size_t RowBytes(unsigned format, std::size_t width) {
  return format == GGO_BITMAP ? (width + 31) / 32 * 4 : (width + 3) / 4 * 4;
}

}  // namespace

// Renders the full glyph and then discards its pixels. Height is only ever raised to the rows the
// buffer holds: a grey width of 10 with 120 bytes gives 10 rows, so a reported 8 becomes 10.
bool RasterFont::GlyphBox(std::uint16_t code, unsigned format, GlyphMetrics& metrics) {
  std::vector<std::uint8_t> buffer;
  if (!Glyph(code, format, metrics, buffer)) return false;
  if (buffer.empty() || metrics.gmBlackBoxX == 0) {
    metrics.gmBlackBoxX = metrics.gmBlackBoxY = 0;
    return true;
  }
  const std::size_t rows = buffer.size() / RowBytes(format, metrics.gmBlackBoxX);
  if (rows > metrics.gmBlackBoxY) metrics.gmBlackBoxY = static_cast<std::uint32_t>(std::min<std::size_t>(rows, UINT32_MAX));
  return true;
}

// levels is cleared first, so a failed call leaves it empty. The window is zero-filled before
// copying, so any part of it below the glyph's last row or right of its black box stays 0, and a
// blank glyph yields an all-zero window.
bool RasterFont::GlyphPart(std::uint16_t code, unsigned format, const PixelWindow& window,
                           std::vector<std::uint8_t>& levels) {
  levels.clear();
  GlyphMetrics metrics;
  std::vector<std::uint8_t> buffer;
  if (!Glyph(code, format, metrics, buffer) || window.left < 0 || window.top < 0 || window.width < 0 ||
      window.height < 0) {
    return false;
  }
  levels.assign(static_cast<std::size_t>(window.width) * static_cast<std::size_t>(window.height), 0);
  if (buffer.empty() || metrics.gmBlackBoxX == 0) return true;
  const std::size_t stride = RowBytes(format, metrics.gmBlackBoxX);
  const std::size_t rows = buffer.size() / stride;
  for (std::int32_t y = 0; y < window.height; ++y) {
    const auto row = static_cast<std::size_t>(window.top) + static_cast<std::size_t>(y);
    if (row >= rows) break;
    const std::uint8_t* source = buffer.data() + row * stride;
    std::uint8_t* out = levels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(window.width);
    for (std::int32_t x = 0; x < window.width; ++x) {
      const auto column = static_cast<std::size_t>(window.left) + static_cast<std::size_t>(x);
      if (column >= metrics.gmBlackBoxX) break;
      // In monochrome, bit 7 of each byte is the leftmost pixel: column 10 reads byte 1 with mask
      // 0x20. Grey formats copy the stored level unchanged.
      out[x] = format == GGO_BITMAP ? ((source[column / 8] & (0x80 >> (column % 8))) != 0 ? 1 : 0) : source[column];
    }
  }
  return true;
}

GlyphRasteriser& ActiveGlyphRasteriser() {
  return g_rasteriser != nullptr ? *g_rasteriser : FreeTypeGlyphRasteriser();
}

// Fonts already made keep the RasterFont they opened; only Fonts constructed afterwards use the
// new rasteriser.
GlyphRasteriser* ExchangeGlyphRasteriser(GlyphRasteriser* rasteriser) {
  GlyphRasteriser* old = g_rasteriser;
  g_rasteriser = rasteriser;
  return old;
}

// The {} initialisers zero every advance and set every state to kNotAsked, its first enumerator.
struct Font::AdvanceRow {
  enum class Known : std::uint8_t { kNotAsked, kAnswered, kFailed };
  std::array<std::int64_t, 256> advance{};
  std::array<Known, 256> known{};
};

Font::Font(const LogFont& record) : record_(record), raster_(ActiveGlyphRasteriser().Open(record)) {}

Font::~Font() = default;

// The high byte picks the row and the low byte the slot: 0x82A0 uses row 0x82, slot 0xA0. The sum
// is taken in 64 bits because abcB is unsigned while abcA and abcC may be negative. A failure is
// remembered, so the rasteriser is not asked again, and out is then 0.
bool Font::TextAdvance(std::uint16_t code, std::int64_t& out) {
  if (advance_rows_.empty()) advance_rows_.resize(256);
  std::unique_ptr<AdvanceRow>& row = advance_rows_[code >> 8];
  if (row == nullptr) row = std::make_unique<AdvanceRow>();
  const std::size_t at = code & 0xFF;
  if (row->known[at] == AdvanceRow::Known::kNotAsked) {
    AbcWidths abc;
    const bool answered = raster_->Abc(code, abc);
    row->known[at] = answered ? AdvanceRow::Known::kAnswered : AdvanceRow::Known::kFailed;
    if (answered) row->advance[at] = static_cast<std::int64_t>(abc.abcA) + abc.abcB + abc.abcC;
  }
  out = row->advance[at];
  return row->known[at] == AdvanceRow::Known::kAnswered;
}

HFONT CreateFontIndirect(const LogFont& record) { return std::make_shared<Font>(record); }

bool GetOutlineTextMetrics(Font& font, OutlineMetrics& out) { return font.Raster().Metrics(out); }

// A blank glyph answers 0 rather than GDI_ERROR.
std::uint32_t GetGlyphOutline(Font& font, std::uint16_t code, unsigned format, GlyphMetrics& metrics,
                              std::vector<std::uint8_t>& buffer) {
  buffer.clear();
  if (!font.Raster().Glyph(code, format, metrics, buffer)) return GDI_ERROR;
  return static_cast<std::uint32_t>(buffer.size());
}

bool GetGlyphBox(Font& font, std::uint16_t code, unsigned format, GlyphMetrics& metrics) {
  // Reset first, so any field the rasteriser leaves unset reads 0.
  metrics = {};
  return font.Raster().GlyphBox(code, format, metrics);
}

bool GetGlyphPart(Font& font, std::uint16_t code, unsigned format, const PixelWindow& window,
                  std::vector<std::uint8_t>& levels) {
  return font.Raster().GlyphPart(code, format, window, levels);
}

bool GetCharABCWidths(Font& font, std::uint16_t code, AbcWidths& out) { return font.Raster().Abc(code, out); }

// Metrics are fetched first, so a font without metrics fails before any glyph is asked. If a
// single character cannot be measured, the whole call fails.
bool GetTextExtentPoint(Font& font, std::string_view cp932, TextSize& out) {
  OutlineMetrics metrics;
  if (!font.Raster().Metrics(metrics)) return false;
  std::int64_t width = 0;
  for (std::size_t i = 0; i < cp932.size(); ++i) {
    auto code = static_cast<std::uint16_t>(static_cast<unsigned char>(cp932[i]));
    // Lead bytes are 0x81 to 0x9F and 0xE0 to 0xFC. A lead followed by another byte forms one
    // code: "\x82\xA0A" gives 0x82A0 and then 0x41. A lead as the last byte stays a one-byte code.
    const bool lead = (code >= 0x81 && code <= 0x9F) || (code >= 0xE0 && code <= 0xFC);
    if (lead && i + 1 < cp932.size()) code = static_cast<std::uint16_t>(code * 256 + static_cast<unsigned char>(cp932[++i]));
    std::int64_t advance = 0;
    if (!font.TextAdvance(code, advance)) return false;
    width += advance;
  }
  // The 64-bit sum saturates at the int32 range instead of wrapping.
  out.cx = static_cast<std::int32_t>(std::clamp<std::int64_t>(width, INT32_MIN, INT32_MAX));
  out.cy = metrics.height;
  return true;
}

bool FontUsable(Font& font) { return font.Raster().Usable(); }

char32_t Cp932CodeToUnicode(std::uint16_t code) {
  // A row of the code page is converted when a glyph of it is first drawn: most texts need a few.
  struct Row {
    std::once_flag once;
    std::array<char32_t, 256> unicode;
  };
  static std::array<Row, 256> rows;
  // Codes below 0x20 answer 0 without converting row 0.
  if (code < 0x20) return 0;
  Row& row = rows[code >> 8];
  // call_once makes the first conversion of each row run exactly once, even across threads.
  std::call_once(row.once, [&row, code] { row.unicode = platform::Cp932RowToUnicode(static_cast<std::uint8_t>(code >> 8)); });
  return row.unicode[code & 0xFF];
}

}  // namespace vorn::gdi
