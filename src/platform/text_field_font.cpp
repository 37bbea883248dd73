#include "platform/text_field_font.h"

#include <algorithm>
#include <cstdlib>

#include "platform/font_catalog.h"
#include "platform/gdi/gdi_font.h"
#include "platform/text_converter.h"

namespace vorn::platform {
namespace {

constexpr std::string_view kFallbackFace = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";  // ＭＳ ゴシック
constexpr int kDefaultHeight = 12;
// Up to this many pixels a glyph is rasterised whole once and kept. A larger one is rasterised at
// every draw over the part the field shows, as a whole glyph of a huge font would take memory in
// proportion to its size while a field shows only a sliver of it.
constexpr int kLargestWholeGlyph = 1024;
// Beyond this the rasteriser cannot size a face at all: such fonts lay out by estimated widths
// and draw no glyphs.
constexpr int kTallestDrawnGlyph = 32767;
constexpr int kBoldWeight = 700;
constexpr int kNormalWeight = 400;

// A face counts as installed only when a catalog family name equals it exactly.
bool FaceInstalled(std::string_view face) {
  const auto& faces = ActiveFontCatalog().Faces();
  return std::any_of(faces.begin(), faces.end(), [&](const FontFace& f) { return f.family == face; });
}

// The CP932 code of a character the glyph calls take: lead * 256 + trail, or a byte.
std::uint16_t Cp932Code(char32_t c) {
  // Converts by way of UTF-8. A one-byte result is returned as is, and two bytes give
  // lead*256+trail. Any other length, such as a character with no CP932 form, becomes '?'.
  const std::string bytes = Utf8ToCp932(CodePointsToUtf8(std::u32string_view(&c, 1)));
  if (bytes.size() == 1) return static_cast<unsigned char>(bytes[0]);
  if (bytes.size() == 2) return static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[0]) << 8) |
                                                           static_cast<unsigned char>(bytes[1]));
  return '?';
}

// Blends the three low bytes separately and leaves the top byte zero, with rounding. Example:
// under 0, over 255, alpha 128 gives (32640+127)/255 = 128.
std::uint32_t Blend(std::uint32_t under, std::uint32_t over, unsigned alpha) {
  std::uint32_t result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const unsigned a = (under >> shift) & 0xFF, b = (over >> shift) & 0xFF;
    result |= ((a * (255 - alpha) + b * alpha + 127) / 255) << shift;
  }
  return result;
}

void FillClipped(Framebuffer& target, const Rect& rect, std::uint32_t xrgb, const Rect& clip) {
  const Rect area = Intersect(Intersect(rect, clip), target.bounds());
  if (!area.empty()) target.FillRect(area, xrgb);
}

}  // namespace

TextFieldFont::TextFieldFont(const TextFieldFontSpec& spec) : spec_(spec) {
  // A height of 0 takes the default of 12. A negative height keeps its sign for the record, while
  // size_ is its magnitude, taken in 64 bits and capped at INT32_MAX.
  std::int64_t height = spec.height == 0 ? kDefaultHeight : spec.height;
  size_ = static_cast<int>(std::min<std::int64_t>(std::llabs(height), INT32_MAX));
  face_known_ = FaceInstalled(spec.face);
  const std::string face = face_known_ ? spec.face : std::string(kFallbackFace);
  whole_glyphs_ = size_ <= kLargestWholeGlyph;
  draws_glyphs_ = size_ <= kTallestDrawnGlyph;
  gdi::LogFont record;
  // A face too tall to draw is created at height 1 and skips the outline metrics, so its metrics
  // come from the estimates below.
  record.lfHeight = draws_glyphs_ ? static_cast<std::int32_t>(height) : 1;
  record.lfWeight = (spec.style & kFieldBold) != 0 ? kBoldWeight : kNormalWeight;
  record.lfItalic = (spec.style & kFieldItalic) != 0 ? 1 : 0;
  record.lfUnderline = (spec.style & kFieldUnderline) != 0 ? 1 : 0;
  record.lfStrikeOut = (spec.style & kFieldStrikeOut) != 0 ? 1 : 0;
  record.lfCharSet = 128;  // Shift-JIS
  std::copy_n(face.data(), std::min(face.size(), sizeof record.lfFaceName - 1), record.lfFaceName);
  font_ = gdi::CreateFontIndirect(record);
  gdi::OutlineMetrics metrics;
  if (draws_glyphs_ && gdi::GetOutlineTextMetrics(*font_, metrics) && metrics.height > 0) {
    line_height_ = metrics.height;
    ascent_ = metrics.ascent;
    underline_position_ = metrics.underscorePosition;
    underline_size_ = std::max(1, metrics.underscoreSize);
    strikeout_position_ = metrics.strikeoutPosition;
    strikeout_size_ = std::max(1, metrics.strikeoutSize);
  } else {
    // Example for size 20: line height 20, ascent 16, underline 2 below the baseline and 1 thick,
    // strike-out 5 above the baseline.
    line_height_ = size_;
    ascent_ = size_ - size_ / 5;
    underline_position_ = -std::max(1, size_ / 10);
    underline_size_ = std::max(1, size_ / 20);
    strikeout_position_ = ascent_ / 3;
    strikeout_size_ = underline_size_;
  }
}

TextFieldFont::~TextFieldFont() = default;

TextFieldFont::Glyph& TextFieldFont::Find(char32_t c, bool rendered) {
  // The first lookup of a character inserts a default Glyph, and fresh makes its measurement run
  // only once. Control characters keep the default entry.
  auto [it, fresh] = glyphs_.try_emplace(c);
  Glyph& glyph = it->second;
  if (c < 0x20 || c == 0x7F) return glyph;  // control characters: nothing
  if (!whole_glyphs_) {
    if (fresh) {
      std::int32_t advance = 0;
      const bool measured = draws_glyphs_ && font_->Raster().Advance(Cp932Code(c), advance);
      // Without a measurement, ASCII and half-width katakana take half the size and everything
      // else the full size. Example: size 2000 gives 'A' an advance of 1000.
      glyph.advance = measured ? advance : c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F) ? size_ / 2 : size_;
    }
    return glyph;
  }
  if (fresh) {
    gdi::AbcWidths abc;
    if (gdi::GetCharABCWidths(*font_, Cp932Code(c), abc)) {
      glyph.advance = abc.abcA + static_cast<int>(abc.abcB) + abc.abcC;
    }
  }
  // rendered is set before the outline is asked for, so a character that yields no bitmap is not
  // retried at every draw.
  if (rendered && !glyph.rendered) {
    glyph.rendered = true;
    gdi::GlyphMetrics metrics;
    std::vector<std::uint8_t> buffer;
    if (gdi::GetGlyphOutline(*font_, Cp932Code(c), gdi::GGO_GRAY8_BITMAP, metrics, buffer) != gdi::GDI_ERROR &&
        metrics.gmBlackBoxX > 0 && !buffer.empty()) {
      glyph.width = static_cast<int>(metrics.gmBlackBoxX);
      glyph.height = static_cast<int>(metrics.gmBlackBoxY);
      glyph.left = metrics.originX;
      glyph.top = metrics.originY;
      // Source rows are padded to multiples of 4 bytes and hold levels 0–64, which scale to 0–255:
      // 64 becomes 255 and 32 becomes 127.
      const std::size_t stride = (static_cast<std::size_t>(glyph.width) + 3) / 4 * 4;
      glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * glyph.height);
      for (int y = 0; y < glyph.height; ++y) {
        for (int x = 0; x < glyph.width; ++x) {
          const unsigned level = buffer[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)];
          glyph.coverage[static_cast<std::size_t>(y) * glyph.width + x] =
              static_cast<std::uint8_t>(std::min(255u, level * 255u / 64u));
        }
      }
    }
  }
  return glyph;
}

int TextFieldFont::Advance(char32_t c) { return Find(c, false).advance; }

void TextFieldFont::DrawGlyph(Framebuffer& target, int x, int baseline, char32_t c, std::uint32_t xrgb,
                              const Rect& clip) {
  if (!whole_glyphs_) {
    if (draws_glyphs_) DrawGlyphPart(target, x, baseline, c, xrgb, clip);
    return;
  }
  const Glyph& g = Find(c, true);
  if (g.coverage.empty()) return;
  const Rect area = Intersect(clip, target.bounds());
  // g.top is the glyph box's height above the baseline. Pixels outside both clip and target are
  // skipped one by one.
  const std::int64_t gx = std::int64_t{x} + g.left, gy = std::int64_t{baseline} - g.top;
  for (int row = 0; row < g.height; ++row) {
    const std::int64_t ty = gy + row;
    if (ty < area.top || ty >= area.bottom()) continue;
    std::uint32_t* out = target.row(static_cast<int>(ty));
    for (int col = 0; col < g.width; ++col) {
      const std::int64_t tx = gx + col;
      if (tx < area.left || tx >= area.right()) continue;
      const unsigned coverage = g.coverage[static_cast<std::size_t>(row) * g.width + col];
      if (coverage != 0) out[tx] = Blend(out[tx], xrgb, coverage);
    }
  }
}

void TextFieldFont::DrawGlyphPart(Framebuffer& target, int x, int baseline, char32_t c, std::uint32_t xrgb,
                                  const Rect& clip) {
  if (c < 0x20 || c == 0x7F) return;
  const Rect area = Intersect(clip, target.bounds());
  // No glyph the rasteriser can make reaches this far from its pen, so the window fits 32 bits.
  constexpr std::int64_t kFarthestInk = std::int64_t{1} << 24;
  const std::int64_t left = std::max<std::int64_t>(area.left, std::int64_t{x} - kFarthestInk);
  const std::int64_t right = std::min<std::int64_t>(area.right(), std::int64_t{x} + kFarthestInk);
  const std::int64_t top = std::max<std::int64_t>(area.top, std::int64_t{baseline} - kFarthestInk);
  const std::int64_t bottom = std::min<std::int64_t>(area.bottom(), std::int64_t{baseline} + kFarthestInk);
  if (left >= right || top >= bottom) return;
  // The window is given relative to the pen, so the rasteriser works in glyph coordinates.
  gdi::PixelWindow window{static_cast<std::int32_t>(left - x), static_cast<std::int32_t>(top - baseline),
                          static_cast<std::int32_t>(right - left), static_cast<std::int32_t>(bottom - top)};
  std::vector<std::uint8_t> coverage;
  // Nothing is drawn when the rasteriser fails or returns coverage that does not match the window.
  if (!font_->Raster().GlyphWindow(Cp932Code(c), window, coverage) ||
      coverage.size() != static_cast<std::size_t>(window.width) * static_cast<std::size_t>(window.height)) {
    return;
  }
  // The rasteriser keeps the window inside the one asked for, which lies inside the target.
  const std::int64_t out_left = std::int64_t{x} + window.left, out_top = std::int64_t{baseline} + window.top;
  for (std::int32_t row = 0; row < window.height; ++row) {
    std::uint32_t* out = target.row(static_cast<int>(out_top + row)) + out_left;
    const std::uint8_t* in = coverage.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(window.width);
    for (std::int32_t col = 0; col < window.width; ++col) {
      if (in[col] != 0) out[col] = Blend(out[col], xrgb, in[col]);
    }
  }
}

// Bar positions count upward from the baseline. Example: with the size 20 estimates and baseline
// 100, the underline fills row 102, one pixel high.
void TextFieldFont::DrawLines(Framebuffer& target, int x0, int x1, int baseline, std::uint32_t xrgb,
                              const Rect& clip) {
  if (x1 <= x0) return;
  if ((spec_.style & kFieldUnderline) != 0) {
    FillClipped(target, Rect{x0, baseline - underline_position_, x1 - x0, underline_size_}, xrgb, clip);
  }
  if ((spec_.style & kFieldStrikeOut) != 0) {
    FillClipped(target, Rect{x0, baseline - strikeout_position_, x1 - x0, strikeout_size_}, xrgb, clip);
  }
}

}  // namespace vorn::platform
