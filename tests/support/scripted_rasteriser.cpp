/*
 * Open records each font request and returns a ScriptedFont bound to this rasteriser, which reads
 * the owner's public tables, failure switches and counters on every call, so a test can change
 * them after opening. Pixels come from per-pixel coverage found by face, then by code, else a
 * made-up full box, and are converted to the asked format's levels. The box-only and window calls
 * count themselves and then defer to RasterFont's own implementation. The fonts hold a reference
 * to the rasteriser and must not outlive it.
 */
#include "support/scripted_rasteriser.h"

#include <algorithm>
#include <cstdlib>

namespace vorn::test {
namespace {

class ScriptedFont final : public gdi::RasterFont {
 public:
  // The size is the magnitude of lfHeight, so heights of -16 and 16 both give size 16.
  ScriptedFont(ScriptedRasteriser& owner, const gdi::LogFont& record)
      : owner_(owner), face_(record.FaceName()), size_(std::abs(record.lfHeight)) {}

  bool Metrics(gdi::OutlineMetrics& out) override {
    if (owner_.failMetrics) return false;
    out = {};
    out.height = size_;
    // Example: size 16 gives ascent 12, descent 4 and a strikeout position of 4.
    out.ascent = size_ * 3 / 4;
    out.descent = size_ - out.ascent;
    out.underscoreSize = owner_.underscoreSize;
    out.underscorePosition = -1;
    out.strikeoutSize = owner_.strikeoutSize;
    out.strikeoutPosition = size_ / 4;
    return true;
  }

  bool Glyph(std::uint16_t code, unsigned format, gdi::GlyphMetrics& metrics,
             std::vector<std::uint8_t>& buffer) override {
    // Counted and logged before the failure checks, so failed requests also show in requests and
    // formats.
    ++owner_.requests;
    owner_.formats.push_back(format);
    if (owner_.failAll ||
        std::find(owner_.failFormats.begin(), owner_.failFormats.end(), format) != owner_.failFormats.end()) {
      return false;
    }
    const ScriptedGlyph glyph = Find(code);
    metrics = glyph.metrics;
    buffer.clear();
    // When not usable, the call still succeeds but gives zeroed metrics with only the cell
    // advance, and no pixels.
    if (!owner_.usable) {
      metrics = {};
      metrics.gmCellIncX = static_cast<std::int16_t>(CellAdvance(code));
      return true;
    }
    // Raw bytes skip conversion entirely, whatever format was asked.
    if (!glyph.raw.empty()) {
      buffer = glyph.raw;
      return true;
    }
    const unsigned w = glyph.metrics.gmBlackBoxX, h = glyph.metrics.gmBlackBoxY;
    // An empty box succeeds with an empty buffer, as for a blank glyph.
    if (w == 0 || h == 0) return true;
    // GRAY2 has 5 levels, GRAY4 17, and any other format 65; for GGO_BITMAP the value goes unused.
    const unsigned levels = format == gdi::GGO_GRAY2_BITMAP ? 5 : format == gdi::GGO_GRAY4_BITMAP ? 17 : 65;
    // Mono rows pad to whole 32-bit words: width 10 gives (10+31)/32*4 = 4 bytes. Gray rows take
    // one byte a pixel padded to 4: width 10 gives 12.
    const std::size_t stride = format == gdi::GGO_BITMAP ? (w + 31) / 32 * 4 : (w + 3) / 4 * 4;
    buffer.assign(stride * h, 0);
    for (unsigned y = 0; y < h; ++y) {
      for (unsigned x = 0; x < w; ++x) {
        const unsigned c = glyph.coverage[y * w + x];
        if (format == gdi::GGO_BITMAP) {
          // A mono pixel is set, most significant bit first, when its coverage is at least 128.
          if (c >= 128) buffer[y * stride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        } else {
          // Rounds coverage to the nearest level: with 17 levels, coverage 255 gives
          // (255*16*2+255)/510 = 8415/510 = 16, the top level.
          buffer[y * stride + x] = static_cast<std::uint8_t>((c * (levels - 1) * 2 + 255) / 510);
        }
      }
    }
    return true;
  }

  bool GlyphBox(std::uint16_t code, unsigned format, gdi::GlyphMetrics& metrics) override {
    ++owner_.boxes;
    return RasterFont::GlyphBox(code, format, metrics);
  }

  bool GlyphPart(std::uint16_t code, unsigned format, const gdi::PixelWindow& window,
                 std::vector<std::uint8_t>& levels) override {
    owner_.parts.push_back(window);
    return RasterFont::GlyphPart(code, format, window, levels);
  }

  bool Abc(std::uint16_t code, gdi::AbcWidths& out) override {
    ++owner_.abcs;
    // Failing codes still count in abcs.
    if (std::find(owner_.failAbcCodes.begin(), owner_.failAbcCodes.end(), code) != owner_.failAbcCodes.end()) {
      return false;
    }
    const ScriptedGlyph glyph = Find(code);
    if (glyph.abcSet) {
      out = glyph.abc;
      return true;
    }
    out = {};
    // A blank glyph, or any glyph when not usable, puts its whole advance in C, with A and B zero.
    if (glyph.metrics.gmBlackBoxX == 0 || !owner_.usable) {
      out.abcC = CellAdvance(code);
      return true;
    }
    out.abcA = glyph.metrics.originX;
    out.abcB = glyph.metrics.gmBlackBoxX;
    // C is what remains of the advance after A and B: advance 8, origin 1 and box 6 give C = 1.
    out.abcC = glyph.metrics.gmCellIncX - out.abcA - static_cast<std::int32_t>(out.abcB);
    return true;
  }

  bool Usable() const override { return owner_.usable; }

 private:
  // Codes above 255 take a full cell and the rest half of one: at size 16, 16 against 8.
  std::int32_t CellAdvance(std::uint16_t code) const { return code > 255 ? size_ : size_ / 2; }

  // A face's own table wins over the shared one; a code found in neither gets a made-up glyph.
  ScriptedGlyph Find(std::uint16_t code) const {
    const auto face = owner_.faceGlyphs.find(face_);
    if (face != owner_.faceGlyphs.end()) {
      const auto own = face->second.find(code);
      if (own != face->second.end()) return own->second;
    }
    const auto found = owner_.glyphs.find(code);
    if (found != owner_.glyphs.end()) return found->second;
    ScriptedGlyph glyph;
    const std::int32_t advance = CellAdvance(code);
    glyph.metrics.gmCellIncX = static_cast<std::int16_t>(advance);
    // The space, 0x8140, advances under 3 and sizes under 2 get no box, only the advance.
    if (code == 0x20 || code == 0x8140 || advance < 3 || size_ < 2) return glyph;
    glyph.metrics.gmBlackBoxX = static_cast<std::uint32_t>(advance - 2);
    glyph.metrics.gmBlackBoxY = static_cast<std::uint32_t>(size_ / 2);
    glyph.metrics.originX = 1;
    glyph.metrics.originY = size_ * 3 / 4;
    // Fully covered box: a one-byte code at size 16 gets advance 8 and a 6×8 box at x 1.
    glyph.coverage.assign(static_cast<std::size_t>(advance - 2) * static_cast<std::size_t>(size_ / 2), 255);
    return glyph;
  }

  ScriptedRasteriser& owner_;
  std::string face_;
  std::int32_t size_;
};

}  // namespace

// Installs itself as the rasteriser through the seam member.
ScriptedRasteriser::ScriptedRasteriser() { seam_.Install(this); }
ScriptedRasteriser::~ScriptedRasteriser() = default;

// Every Open is counted, and its record is kept in call order.
std::unique_ptr<gdi::RasterFont> ScriptedRasteriser::Open(const gdi::LogFont& record) {
  ++opens;
  records.push_back(record);
  return std::make_unique<ScriptedFont>(*this, record);
}

}  // namespace vorn::test
