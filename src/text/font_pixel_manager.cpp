/*
 * Keeps one process-wide cache of glyphs, each keyed by code, face, size, flags and quality, in
 * two structures kept in step: hash buckets for lookup and a most-recent-first list that owns the
 * entries and caps their number. GetGlyph measures a new entry at once through SelectFont, which
 * creates the GDI font and reads its metrics. Cover fetches the glyph's pixels only when a draw
 * needs a window of them, and keeps them in a second recency list capped by total bytes;
 * DropPixels releases them. MeasureFont keeps a separate small recency cache of fonts for ABC
 * widths.
 */
#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <utility>

#include "foundation/errors.h"
#include "foundation/font_list.h"
#include "foundation/log_line.h"
#include "foundation/system_texts.h"
#include "platform/text_converter.h"
#include "text/font_pixel.h"

namespace vorn {
namespace {

// Null until ExchangeFontPixelManager installs a manager; the pointer does not own it.
TFontPixelManager* g_manager = nullptr;

constexpr char kMetricsError[] = "Error:GetOutlineTextMetrics";

// Grey level to coverage, per quality.
constexpr std::uint8_t kFiveLevels[] = {0, 79, 127, 207, 255};
// The index into each table is the grey level the chosen format reports; Cover clamps any higher
// level to the last entry.
constexpr std::uint8_t kSeventeenLevels[] = {0,   43,  55,  67,  79,  91,  103, 115, 159,
                                             171, 183, 195, 207, 219, 231, 243, 255};
constexpr std::uint8_t kSixtyFiveLevels[] = {
    0,   18,  21,  24,  27,  30,  33,  36,  55,  58,  61,  64,  67,  70,  73,  76,  79,
    82,  85,  88,  91,  94,  97,  100, 119, 122, 125, 128, 131, 134, 137, 140, 143, 146,
    149, 152, 155, 158, 161, 164, 183, 186, 189, 192, 195, 198, 201, 204, 207, 210, 213,
    216, 219, 222, 225, 228, 231, 234, 237, 240, 243, 246, 249, 252, 255};

// Quality 0 and any value outside 1 to 3 give the monochrome format.
unsigned FormatOf(std::int32_t quality) {
  switch (quality) {
    case 1: return gdi::GGO_GRAY2_BITMAP;
    case 2: return gdi::GGO_GRAY4_BITMAP;
    case 3: return gdi::GGO_GRAY8_BITMAP;
    default: return gdi::GGO_BITMAP;
  }
}

// A code above 255 becomes two bytes, high then low: 0x82A0 gives 0x82 and 0xA0. Otherwise it is
// one byte, so code 0 gives a single zero byte.
std::string CharText(std::uint16_t code) {
  std::string text;
  if (code > 255) text.push_back(static_cast<char>(code >> 8));
  text.push_back(static_cast<char>(code & 0xFF));
  return text;
}

}  // namespace

TFontPixelManager* FontPixelManager() { return g_manager; }

TFontPixelManager* ExchangeFontPixelManager(TFontPixelManager* manager) {
  // The previous manager is returned so the caller can put it back.
  TFontPixelManager* old = g_manager;
  g_manager = manager;
  return old;
}

TFontPixelManager::TFontPixelManager() = default;
TFontPixelManager::~TFontPixelManager() = default;

void TFontPixelManager::SetQuality(std::int32_t quality) {
  // Once a glyph request has failed, quality stays 0 whatever is asked; otherwise it is clamped,
  // so 7 becomes 3.
  quality_ = failed_ ? 0 : std::clamp(quality, 0, 3);
}

gdi::LogFont GlyphFontRecord(const std::string& face, std::uint8_t flags, std::int32_t size) {
  TLogFont found;
  // A face that is not listed, or is listed under another stored name, falls back to the default
  // face.
  if (!FindFontLogFont(face, found) || found.FaceName() != face) {
    const std::string_view fallback = texts::kDefaultTextFace;
    if (!FindFontLogFont(fallback, found)) {
      found = TLogFont{};
      found.lfCharSet = kShiftJisCharset;
      // With no listed default either, the zeroed record gets Shift-JIS and the face name, cut so
      // the last byte stays zero as a terminator.
      std::memcpy(found.lfFaceName, fallback.data(), std::min(fallback.size(), sizeof found.lfFaceName - 1));
    }
  }
  gdi::LogFont record = found;
  record.lfHeight = size;
  record.lfWidth = 0;
  record.lfWeight = (flags & kFontBold) != 0 ? 700 : 400;
  record.lfItalic = (flags & kFontItalic) != 0 ? 1 : 0;
  record.lfUnderline = (flags & kFontUnderline) != 0 ? 1 : 0;
  record.lfStrikeOut = (flags & kFontStrikeOut) != 0 ? 1 : 0;
  return record;
}

const std::string& GlyphFace(const std::string& face) {
  static const std::string fallback(texts::kDefaultTextFace);
  // A face that would not fit in lfFaceName with its terminator is replaced by the default. The
  // result may be the argument itself, so it lives only as long as face does.
  return face.size() < sizeof TLogFont{}.lfFaceName ? face : fallback;
}

void TFontPixelManager::SelectFont(const std::string& face, std::uint8_t flags, std::int32_t size) {
  if (selected_ && face == lastFace_ && size == lastSize_ && flags == lastFlags_) return;
  // Cleared before the font is made, so a throw below forces a fresh selection on the next call
  // instead of trusting a half-set state.
  selected_ = false;
  font_ = gdi::CreateFontIndirect(GlyphFontRecord(face, flags, size));
  ++selections_;
  if (!gdi::GetOutlineTextMetrics(*font_, metrics_)) throw Exception(kMetricsError);
  // The set makes the log line appear once per face.
  if (!gdi::FontUsable(*font_) && reportedFaces_.insert(face).second) {
    LogLine("no usable font for face \"" + platform::Cp932ToUtf8(face) + "\": its glyphs stay blank");
  }
  lastFace_ = face;
  lastSize_ = size;
  lastFlags_ = flags;
  selected_ = true;
}

std::uint64_t TFontPixelManager::BucketOf(std::uint16_t code, std::int32_t size, std::uint8_t flags,
                                          std::int32_t quality) {
  // Code fills bits 0 to 15, size 16 to 47, flags 48 to 55 and the low byte of quality 56 to 63.
  // The face is not in the key, so one bucket may hold several faces, told apart by comparing
  // names.
  return std::uint64_t{code} | std::uint64_t{static_cast<std::uint32_t>(size)} << 16 | std::uint64_t{flags} << 48 |
         std::uint64_t{static_cast<std::uint32_t>(quality) & 0xFF} << 56;
}

TFontPixel* TFontPixelManager::GetGlyph(std::uint16_t code, const std::string& asked, std::uint8_t flags,
                                        std::int32_t size) {
  const std::string& face = GlyphFace(asked);
  const auto home = buckets_.find(BucketOf(code, size, flags, quality_));
  if (home != buckets_.end()) {
    for (TFontPixel* entry : home->second) {
      if (entry->key_.face == face) {
        // A hit moves to the front of the recency list; splice keeps the entry's stored iterator
        // valid.
        entries_.splice(entries_.begin(), entries_, entry->self_);
        return entry;
      }
    }
  }
  auto made = std::make_unique<TFontPixel>(this, TFontPixelKey{code, face, size, flags, quality_});
  // A size of 0 or below leaves the entry unmeasured and blank.
  if (size > 0) Measure(*made);
  TFontPixel* entry = made.get();
  const TFontPixelKey& key = entry->key_;
  // Filed under the quality it was measured at: a failed request measures at monochrome.
  std::vector<TFontPixel*>& bucket = buckets_[BucketOf(key.code, key.size, key.flags, key.quality)];
  // Room is reserved before the entry enters the list, so the push_back after it cannot throw and
  // leave the list and bucket out of step.
  bucket.reserve(bucket.size() + 1);
  entries_.push_front(std::move(made));
  entry->self_ = entries_.begin();
  bucket.push_back(entry);
  if (entries_.size() > static_cast<std::size_t>(kMaxEntries)) {
    // The oldest entry leaves its bucket, then its pixels, then the list that owns it. DropPixels
    // must come first, or the pixel list would keep a pointer to a freed entry.
    TFontPixel* oldest = entries_.back().get();
    const TFontPixelKey& gone = oldest->key_;
    const auto filed = buckets_.find(BucketOf(gone.code, gone.size, gone.flags, gone.quality));
    filed->second.erase(std::find(filed->second.begin(), filed->second.end(), oldest));
    if (filed->second.empty()) buckets_.erase(filed);
    DropPixels(*oldest);
    entries_.pop_back();
  }
  return entry;
}

void TFontPixelManager::Measure(TFontPixel& entry) {
  const TFontPixelKey& key = entry.key_;
  SelectFont(key.face, key.flags, key.size);
  gdi::GlyphMetrics gm;
  // The format follows the manager's quality, which equals the key's quality when the entry is
  // new.
  if (!gdi::GetGlyphBox(*font_, key.code, FormatOf(quality_), gm)) {
    // The first failure turns grey levels off for good, since SetQuality then holds quality at 0.
    // If monochrome fails as well, the entry stays blank.
    failed_ = true;
    quality_ = 0;
    entry.key_.quality = 0;
    if (!gdi::GetGlyphBox(*font_, key.code, gdi::GGO_BITMAP, gm)) return;
  }
  const std::int64_t width = gm.gmBlackBoxX, height = gm.gmBlackBoxY;
  // Resource guard against absurd boxes: a box whose 8-bit store could not be held stays blank.
  if (width > 0 && height > 0 && (width + 3) / 4 * 4 * height <= INT32_MAX) {
    entry.bitmapWidth = static_cast<std::int32_t>(width);
    entry.bitmapHeight = static_cast<std::int32_t>(height);
    entry.originX = std::max(0, gm.originX);
    // originY counts rows from the top of the cell to the top of the box, as ascent less the
    // glyph's origin; values above the cell become 0.
    const std::int64_t below = static_cast<std::int64_t>(metrics_.ascent) - gm.originY;
    entry.originY = static_cast<std::int32_t>(std::clamp<std::int64_t>(below, 0, INT32_MAX));
    entry.underline = (key.flags & kFontUnderline) != 0 ? metrics_.underscoreSize : 0;
    entry.strikeTop = metrics_.ascent - metrics_.strikeoutPosition;
    entry.strikeThickness = (key.flags & kFontStrikeOut) != 0 ? metrics_.strikeoutSize : 0;
    // Trailing space is the cell advance less the box and its left offset: an advance of 12, a
    // width of 8 and originX 1 give 3.
    const std::int64_t extra = static_cast<std::int64_t>(gm.gmCellIncX) - entry.bitmapWidth - entry.originX;
    entry.advanceExtra = extra > 0 ? static_cast<std::int32_t>(extra) : 0;
    return;
  }
  // A blank glyph: its advance is the character's text width.
  gdi::TextSize extent;
  if (gdi::GetTextExtentPoint(*font_, CharText(key.code), extent)) entry.advanceExtra = extent.cx;
}

void TFontPixelManager::Cover(TFontPixel& entry, const TRect& window) {
  // The window is first cut to the bitmap's bounds, so an out-of-range request fetches nothing.
  TRect wanted = ClipRectTo(window, TRect{0, 0, entry.bitmapWidth, entry.bitmapHeight});
  if (!entry.HasBitmap() || RectIsEmpty(wanted)) return;
  const TRect& part = entry.part;
  const bool covered = !RectIsEmpty(part) && wanted.left >= part.left && wanted.top >= part.top &&
                       wanted.right <= part.right && wanted.bottom <= part.bottom;
  if (!covered) {
    // A small glyph is fetched whole, so later windows of it hit the held part.
    if (std::int64_t{entry.bitmapWidth} * entry.bitmapHeight <= kWholeGlyphPixels) {
      wanted = TRect{0, 0, entry.bitmapWidth, entry.bitmapHeight};
    }
    // Old pixels go first, so the byte count and pixel list are correct before the new part is
    // fetched. On a failed fetch the entry is left with no pixels.
    DropPixels(entry);
    const TFontPixelKey& key = entry.key_;
    SelectFont(key.face, key.flags, key.size);
    // The format comes from the key's quality, the one the box was measured at, not the manager's
    // current quality.
    const unsigned format = FormatOf(key.quality);
    const gdi::PixelWindow asked{wanted.left, wanted.top, wanted.right - wanted.left, wanted.bottom - wanted.top};
    std::vector<std::uint8_t> levels;
    // A glyph whose pixels cannot be had draws nothing.
    if (!gdi::GetGlyphPart(*font_, key.code, format, asked, levels) ||
        levels.size() != static_cast<std::size_t>(asked.width) * static_cast<std::size_t>(asked.height)) {
      return;
    }
    const std::uint8_t* table = nullptr;
    std::size_t count = 0;
    switch (format) {
      case gdi::GGO_GRAY2_BITMAP: table = kFiveLevels; count = std::size(kFiveLevels); break;
      case gdi::GGO_GRAY4_BITMAP: table = kSeventeenLevels; count = std::size(kSeventeenLevels); break;
      case gdi::GGO_GRAY8_BITMAP: table = kSixtyFiveLevels; count = std::size(kSixtyFiveLevels); break;
      default: break;
    }
    for (std::uint8_t& level : levels) {
      // Monochrome levels become 0 or 255; grey levels map through the table for their format.
      level = table == nullptr ? (level != 0 ? 255 : 0) : table[std::min<std::size_t>(level, count - 1)];
    }
    drawn_.push_front(&entry);
    entry.drawn_ = drawn_.begin();
    entry.bitmap = std::move(levels);
    entry.part = wanted;
    pixelBytes_ += static_cast<std::int64_t>(entry.bitmap.size());
    entry.holdsPixels_ = true;
  } else {
    drawn_.splice(drawn_.begin(), drawn_, entry.drawn_);
  }
  // The least recently drawn give their pixels back; the one drawn now keeps its own.
  while (pixelBytes_ > kMaxPixelBytes && drawn_.back() != &entry) DropPixels(*drawn_.back());
}

void TFontPixelManager::DropPixels(TFontPixel& entry) {
  // An entry without pixels is not in the pixel list, so there is nothing to erase or subtract.
  if (!entry.holdsPixels_) return;
  pixelBytes_ -= static_cast<std::int64_t>(entry.bitmap.size());
  drawn_.erase(entry.drawn_);
  entry.holdsPixels_ = false;
  entry.bitmap = {};
  entry.part = TRect{};
}

std::size_t TFontPixelManager::MeasureKeyHash::operator()(const MeasureKey& key) const {
  // Size fills the bits above the low 8 and flags the low 8. The pair is multiplied by a fixed odd
  // constant to spread its bits before the XOR with the face hash.
  const std::size_t style = (static_cast<std::size_t>(static_cast<std::uint32_t>(key.size)) << 8) | key.flags;
  return std::hash<std::string>{}(key.face) ^ (style * 0x9E3779B97F4A7C15ULL);
}

const gdi::HFONT& TFontPixelManager::MeasureFont(const std::string& asked, std::uint8_t flags, std::int32_t size) {
  const std::string& face = GlyphFace(asked);
  MeasureKey key{face, flags, size};
  const auto found = measureIndex_.find(key);
  if (found != measureIndex_.end()) {
    // The returned reference points into the list node and stays valid until a later call evicts
    // that entry.
    measureFonts_.splice(measureFonts_.begin(), measureFonts_, found->second);
    return measureFonts_.front().font;
  }
  // The font is made before anything is evicted, so a throw from creation leaves the cache
  // unchanged.
  gdi::HFONT font = gdi::CreateFontIndirect(GlyphFontRecord(face, flags, size));
  if (measureFonts_.size() >= kMeasureFonts) {
    measureIndex_.erase(measureFonts_.back().key);
    measureFonts_.pop_back();
  }
  measureFonts_.push_front(MeasureEntry{key, std::move(font)});
  try {
    measureIndex_.emplace(std::move(key), measureFonts_.begin());
  } catch (...) {
    measureFonts_.pop_front();
    throw;
  }
  return measureFonts_.front().font;
}

gdi::AbcWidths TFontPixelManager::MeasureAbc(std::uint16_t code, const std::string& asked, std::uint8_t flags,
                                             std::int32_t size) {
  const std::string& face = GlyphFace(asked);
  // The glyphs' font is made from the same record: a glyph being drawn is measured without
  // opening its font a second time.
  const bool drawing = selected_ && face == lastFace_ && size == lastSize_ && flags == lastFlags_;
  const gdi::HFONT& font = drawing ? font_ : MeasureFont(face, flags, size);
  gdi::AbcWidths abc;
  // A failed measure yields all-zero widths, which sends CentringOffset to its half-split path.
  if (!gdi::GetCharABCWidths(*font, code, abc)) abc = {};
  return abc;
}

}  // namespace vorn
