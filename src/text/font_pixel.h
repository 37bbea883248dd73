#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/rect.h"
#include "platform/gdi/gdi_font.h"

namespace vorn {

class TCustomDIBX;
class TFontPixelManager;

// Style flags of a glyph key.
constexpr std::uint8_t kFontBold = 1;
constexpr std::uint8_t kFontItalic = 2;
constexpr std::uint8_t kFontUnderline = 4;
constexpr std::uint8_t kFontStrikeOut = 8;

struct TFontPixelKey {
  std::uint16_t code = 0;
  std::string face;
  std::int32_t size = 0;
  std::uint8_t flags = 0;
  std::int32_t quality = 0;
  friend bool operator==(const TFontPixelKey&, const TFontPixelKey&) = default;
};

// One cached glyph: the numbers drawing needs, its box of bitmapWidth × bitmapHeight pixels, and
// the coverage (0..255 a pixel) of the part of that box drawn so far. The part is rendered when
// the glyph is drawn, of what the surfaces show: a glyph measured, laid out or drawn outside them
// costs no pixels.
class TFontPixel {
 public:
  TFontPixel(TFontPixelManager* owner, TFontPixelKey key) : owner_(owner), key_(std::move(key)) {}

  const TFontPixelKey& Key() const { return key_; }
  bool HasBitmap() const { return bitmapWidth > 0 && bitmapHeight > 0; }
  // Coverage at (x, y) of the box; 0 outside the part rendered.
  std::uint8_t Coverage(int x, int y) const {
    if (x < part.left || y < part.top || x >= part.right || y >= part.bottom) return 0;
    return bitmap[static_cast<std::size_t>(y - part.top) * static_cast<std::size_t>(part.right - part.left) +
                  static_cast<std::size_t>(x - part.left)];
  }

  // Draws into a colour surface (15, 16 or 32 bits; colours are its pixel values) and an 8-bit
  // alpha surface within the cell (left, top, width, height); `drawn` gets the rectangle touched
  // (empty when the glyph has no bitmap).
  void DrawTo(TCustomDIBX& color, TCustomDIBX& alpha, bool clearFirst, TRect& drawn, std::uint32_t shadowColor,
              std::uint32_t borderColor, std::uint32_t textColor, bool isLast, bool isFirst, std::int32_t shadow,
              std::int32_t border, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);

  std::int32_t bitmapWidth = 0;
  std::int32_t bitmapHeight = 0;
  // The part of the box rendered, and its coverage in rows of its width.
  TRect part{};
  std::vector<std::uint8_t> bitmap;
  std::int32_t originX = 0;
  std::int32_t originY = 0;
  std::int32_t underline = 0;
  std::int32_t strikeTop = 0;
  std::int32_t strikeThickness = 0;
  std::int32_t advanceExtra = 0;

 private:
  friend class TFontPixelManager;
  std::int32_t CentringOffset(std::int32_t width);

  TFontPixelManager* owner_;
  TFontPixelKey key_;
  std::list<std::unique_ptr<TFontPixel>>::iterator self_;
  // Its place among the glyphs holding pixels, when it holds some.
  std::list<TFontPixel*>::iterator drawn_;
  bool holdsPixels_ = false;
};

// The glyph cache: at most kMaxEntries glyphs' numbers, the least recently used one going first,
// and the pixels of those drawn, at most kMaxPixelBytes together, the pixels of the least
// recently drawn going first. Measuring a glyph never renders it, so a text cycling over more
// glyphs than the cache keeps costs a glyph's outline each, whatever its size.
class TFontPixelManager {
 public:
  static constexpr int kMaxEntries = 4096;
  static constexpr std::int64_t kMaxPixelBytes = std::int64_t{32} << 20;
  // A glyph whose box holds at most this many pixels is rendered whole when any of it is drawn:
  // text of the usual sizes draws each glyph many times at many places.
  static constexpr std::int64_t kWholeGlyphPixels = 256 * 256;

  TFontPixelManager();
  ~TFontPixelManager();
  TFontPixelManager(const TFontPixelManager&) = delete;
  TFontPixelManager& operator=(const TFontPixelManager&) = delete;

  // Every user sets the quality before asking. Clamped to 0..3; after a failed glyph request
  // the cache stays at monochrome for the rest of the run, whatever is set.
  std::int32_t Quality() const { return quality_; }
  void SetQuality(std::int32_t quality);
  bool Failed() const { return failed_; }

  // The glyph of (code, face, size, flags, current quality), made on a miss. Raises
  // "Error:GetOutlineTextMetrics" when a newly selected font has no readable metrics.
  TFontPixel* GetGlyph(std::uint16_t code, const std::string& face, std::uint8_t flags, std::int32_t size);
  // Makes the entry's part cover `window` of its box (clipped to the box), rendering only what it
  // lacks; the part may be larger. The entry is the most recently drawn then.
  void Cover(TFontPixel& entry, const TRect& window);
  // ABC widths of a character as the measuring canvas gives them.
  gdi::AbcWidths MeasureAbc(std::uint16_t code, const std::string& face, std::uint8_t flags, std::int32_t size);
  // The measuring canvas's font of that face, style and size: the last kMeasureFonts asked for are
  // kept, so that the many labels of one style share one and a text that changes between many
  // styles glyph by glyph makes each once. The reference holds until the next call.
  const gdi::HFONT& MeasureFont(const std::string& face, std::uint8_t flags, std::int32_t size);

  int Count() const { return static_cast<int>(entries_.size()); }
  // Bytes of coverage the entries hold.
  std::int64_t PixelBytes() const { return pixelBytes_; }
  // Fonts selected so far (runs of one style select one).
  int FontSelections() const { return selections_; }
  const gdi::OutlineMetrics& Metrics() const { return metrics_; }

 private:
  void SelectFont(const std::string& face, std::uint8_t flags, std::int32_t size);
  void Measure(TFontPixel& entry);
  void DropPixels(TFontPixel& entry);
  static std::uint64_t BucketOf(std::uint16_t code, std::int32_t size, std::uint8_t flags, std::int32_t quality);

  std::unordered_map<std::uint64_t, std::vector<TFontPixel*>> buckets_;
  std::list<std::unique_ptr<TFontPixel>> entries_;  // front = newest
  std::list<TFontPixel*> drawn_;                    // those holding pixels, front = drawn last
  std::int64_t pixelBytes_ = 0;
  std::int32_t quality_ = 3;
  bool failed_ = false;

  gdi::HFONT font_;
  bool selected_ = false;
  std::string lastFace_;
  std::int32_t lastSize_ = 0;
  std::uint8_t lastFlags_ = 0;
  gdi::OutlineMetrics metrics_;
  int selections_ = 0;

  struct MeasureKey {
    std::string face;
    std::uint8_t flags = 0;
    std::int32_t size = 0;
    friend bool operator==(const MeasureKey&, const MeasureKey&) = default;
  };
  struct MeasureKeyHash {
    std::size_t operator()(const MeasureKey& key) const;
  };
  struct MeasureEntry {
    MeasureKey key;
    gdi::HFONT font;
  };
  // A font costs its record and the size of its face (the face itself is shared): a text cycling
  // over this many sizes and styles makes each once.
  static constexpr std::size_t kMeasureFonts = 256;
  std::list<MeasureEntry> measureFonts_;  // newest first
  std::unordered_map<MeasureKey, std::list<MeasureEntry>::iterator, MeasureKeyHash> measureIndex_;

  std::set<std::string> reportedFaces_;
};

// The font record for face at size with flags: the catalogue's record of the face, or of the
// fixed-pitch face when the catalogue lacks it. Glyphs and label measuring share it.
gdi::LogFont GlyphFontRecord(const std::string& face, std::uint8_t flags, std::int32_t size);
// The face whose record GlyphFontRecord gives for face: face itself, or the default face for a
// name longer than a record's face field holds (no font is found under it). The cache keeps and
// compares glyphs of such a face under that short name, not at the name's own length glyph by
// glyph: a message text's face may be megabytes long.
const std::string& GlyphFace(const std::string& face);

// The player's one cache (null until the player makes it; tests install their own).
TFontPixelManager* FontPixelManager();
TFontPixelManager* ExchangeFontPixelManager(TFontPixelManager* manager);

}  // namespace vorn
