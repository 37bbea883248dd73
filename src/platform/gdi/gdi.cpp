/*
 * Drawing calls over pixel stores: a palette registry keyed by handles, conversion between the raw
 * pixels of 1-, 4-, 8-, 16-, 24- and 32-bit stores and 0xRRGGBB, and the block transfers. BitBlt,
 * StretchBlt and StretchDIBits all end in StretchStores, which tries CopyRows for an unscaled copy
 * and otherwise walks the destination pixel by pixel, copying raw values between equal formats and
 * converting through 0xRRGGBB between others. WHITENESS and BLACKNESS skip the source and go to
 * PatBlt, which fills through FillSolidRect. The registry is one static shared by every call, with
 * no lock around it.
 */
#include "platform/gdi/gdi.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "platform/gdi/palette_match.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorn::gdi {

namespace {

struct PaletteRegistry {
  std::map<HPALETTE, std::vector<PaletteEntry>> palettes;
  // Handles count up from 1 and are not handed out again after deletion, so 0 stays the value
  // CreatePalette returns for nothing made.
  HPALETTE next = 1;
};

PaletteRegistry& Registry() {
  static PaletteRegistry registry;
  return registry;
}

// Null for a handle the registry does not hold, deleted ones included.
const std::vector<PaletteEntry>* FindPalette(HPALETTE palette) {
  auto& map = Registry().palettes;
  const auto it = map.find(palette);
  return it == map.end() ? nullptr : &it->second;
}

// Widens a mask field to 8 bits by repeating its bits from the top down.
std::uint32_t FieldToByte(std::uint32_t pixel, std::uint32_t mask) {
  // A channel with no mask reads as 0.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const std::uint32_t value = (pixel & mask) >> shift;
  // A field of 8 bits or more keeps its top 8.
  if (bits >= 8) return (value >> (bits - 8)) & 0xFF;
  std::uint32_t result = 0;
  // Example: a 5-bit value 22 (10110) gives 22 << 3 = 176, then 22 >> 2 = 5, so 181; the loop
  // stops at b = -7.
  for (int b = 8 - bits; b > -bits; b -= bits) result |= b >= 0 ? value << b : value >> -b;
  return result & 0xFF;
}

std::uint32_t ByteToField(std::uint32_t byte, std::uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  // A narrower field keeps the byte's top bits (181 into 5 bits is 22); a wider one puts the byte
  // at its top with zeros below.
  const std::uint32_t value = bits >= 8 ? byte << (bits - 8) : byte >> (8 - bits);
  return (value << shift) & mask;
}

std::uint32_t ReadRaw(const PixelStore& s, int x, int y) { return ReadRawPixel(s.Row(y), s.bitCount, x); }

void WriteRaw(const PixelStore& s, int x, int y, std::uint32_t v) { WriteRawPixel(s.Row(y), s.bitCount, x, v); }

bool SameFormat(const PixelStore& a, const PixelStore& b) {
  if (a.bitCount != b.bitCount) return false;
  // Packed formats are alike when their three masks match.
  if (a.bitCount == 16 || a.bitCount == 32)
    return a.redMask == b.redMask && a.greenMask == b.greenMask && a.blueMask == b.blueMask;
  if (a.bitCount <= 8) {
    const int n = 1 << a.bitCount;
    // The same table pointer is the same colours, whatever colorCount says.
    if (a.colorTable == b.colorTable) return true;
    // A table shorter than 2^bitCount is not compared and the formats count as different.
    if (a.colorTable == nullptr || b.colorTable == nullptr || a.colorCount < n || b.colorCount < n)
      return false;
    return std::memcmp(a.colorTable, b.colorTable, static_cast<std::size_t>(n) * 4) == 0;
  }
  // Any other bit count, 24 included, is alike by bit count alone.
  return true;
}

// Maps colours to the destination's pixels, through one palette match for all of them.
class ColourWriter {
 public:
  explicit ColourWriter(const PixelStore& store) : store_(store) {
    // The match is built only over a table, on at most 2^bitCount entries and never a negative
    // count.
    if (store.bitCount <= 8 && store.colorTable != nullptr) {
      match_.emplace(std::span<const std::uint32_t>(
          store.colorTable, static_cast<std::size_t>(std::max(std::min(store.colorCount, 1 << store.bitCount), 0))));
    }
  }
  void Write(int x, int y, std::uint32_t rgb) {
    if (store_.bitCount <= 8) {
      // Without a table the index is -1, and it is written as index 0.
      const int index = match_ ? match_->Nearest(static_cast<std::uint8_t>(rgb >> 16),
                                                 static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb))
                               : -1;
      WriteRaw(store_, x, y, static_cast<std::uint32_t>(std::max(index, 0)));
    } else {
      WritePixelRGB(store_, x, y, rgb);
    }
  }

 private:
  // Only a reference: the store must outlive the writer.
  const PixelStore& store_;
  std::optional<PaletteMatch> match_;
};

// A contiguous colour field of a 16- or 32-bit pixel.
struct MaskField {
  int shift = 0;
  int bits = 0;
};

MaskField FieldOf(std::uint32_t mask) {
  if (mask == 0) return {};
  return MaskField{std::countr_zero(mask), std::popcount(mask)};
}

// Example: 0x07E0 >> 5 = 0x3F, plus 1 is 0x40, a single bit; 0x00A0 >> 5 = 5, plus 1 is 6, so its
// bits have a hole.
bool Contiguous(std::uint32_t mask) { return mask != 0 && std::has_single_bit((mask >> std::countr_zero(mask)) + 1); }

// Packs an 8-bit channel into a field, keeping its top bits.
std::uint32_t Pack(std::uint32_t channel, const MaskField& field) {
  // Example: 0xC8 into a 5-bit field at shift 11 is (0xC8 >> 3) << 11 = 25 << 11; a wider field
  // gets the channel at its top with zeros below.
  return field.bits >= 8 ? channel << (field.shift + field.bits - 8) : (channel >> (8 - field.bits)) << field.shift;
}

// 32-bit pixels of 8-bit fields into 5-6-5 ones, each channel keeping its top bits.
void NarrowRowTo565(const std::uint32_t* from, std::uint16_t* to, std::size_t count) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Eight pixels a step: each packed in its 32-bit lane, then the lanes' low halves joined (the
  // halves are sign-extended first, so the signed saturation of the pack leaves them as they are).
  const auto narrow = [](__m128i p) {
    // Red's top five bits (23..19) land in 15..11, green's top six in 10..5 and blue's top five in
    // 4..0.
    const __m128i r = _mm_and_si128(_mm_srli_epi32(p, 8), _mm_set1_epi32(0xF800));
    const __m128i g = _mm_and_si128(_mm_srli_epi32(p, 5), _mm_set1_epi32(0x07E0));
    const __m128i b = _mm_and_si128(_mm_srli_epi32(p, 3), _mm_set1_epi32(0x001F));
    return _mm_srai_epi32(_mm_slli_epi32(_mm_or_si128(_mm_or_si128(r, g), b), 16), 16);
  };
  for (; i + 8 <= count; i += 8) {
    const __m128i low = narrow(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
    const __m128i high = narrow(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 4)));
    // The low four and high four 16-bit results make eight stored pixels.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_packs_epi32(low, high));
  }
#endif
  // The pixels left after the eight-pixel steps, or all of them without SSE2.
  for (; i < count; ++i) {
    const std::uint32_t p = from[i];
    to[i] = static_cast<std::uint16_t>(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F));
  }
}

// Whether the rows of two stores share memory (a surface drawn onto itself).
bool StoresOverlap(const PixelStore& a, const PixelStore& b) {
  // Rows may run either way in memory, so the span runs from the lower of the first and last row
  // addresses to the higher one plus one row's bytes.
  const auto span = [](const PixelStore& s) {
    const auto top = reinterpret_cast<std::uintptr_t>(s.Row(0));
    const auto bottom = reinterpret_cast<std::uintptr_t>(s.Row(s.height - 1));
    const std::uintptr_t row = static_cast<std::uintptr_t>(std::abs(s.widthBytes));
    return std::pair{std::min(top, bottom), std::max(top, bottom) + row};
  };
  const auto [a_first, a_end] = span(a);
  const auto [b_first, b_end] = span(b);
  return a_first < b_end && b_first < a_end;
}

// Unscaled copies a row at a time: the stored bytes between equal formats, one conversion per
// pixel from 32-bit pixels of 8-bit fields into 16- or 32-bit ones. False for the pairs it does
// not know. A store copied onto itself takes its rows in the order that reads every source row
// before it is overwritten, and the bytes of a row may overlap.
bool CopyRows(const PixelStore& dst, int x, int y, int w, int h, const PixelStore& src, int xs, int ys) {
  const bool raw = SameFormat(dst, src);
  const bool bytes = dst.bitCount >= 8 && dst.bitCount % 8 == 0;
  const bool source_fields = src.bitCount == 32 && src.redMask == 0xFF0000 && src.greenMask == 0x00FF00 &&
                             src.blueMask == 0x0000FF;
  const bool target_fields = (dst.bitCount == 16 || dst.bitCount == 32) && Contiguous(dst.redMask) &&
                             Contiguous(dst.greenMask) && Contiguous(dst.blueMask);
  // Only two cases are handled: byte-sized pixels of the same format, or 32-bit 8-8-8 fields into
  // 16- or 32-bit stores with contiguous masks.
  if (!(raw && bytes) && !(source_fields && target_fields)) return false;
  const bool overlap = StoresOverlap(dst, src);
  // Shared memory laid out differently is left to the pixel-by-pixel copy.
  if (overlap && !(raw && bytes && dst.bits == src.bits && dst.widthBytes == src.widthBytes &&
                   dst.height == src.height)) {
    return false;
  }
  // Example: y = -3, ys = 0, h = 10, a destination 5 rows high and a source 20 rows high give rows
  // 3 to 7, drawn onto destination rows 0 to 4.
  const std::int64_t firstRow = std::max<std::int64_t>({0, -static_cast<std::int64_t>(y), -static_cast<std::int64_t>(ys)});
  const std::int64_t endRow = std::min<std::int64_t>(
      {h, static_cast<std::int64_t>(dst.height) - y, static_cast<std::int64_t>(src.height) - ys});
  const std::int64_t firstColumn =
      std::max<std::int64_t>({0, -static_cast<std::int64_t>(x), -static_cast<std::int64_t>(xs)});
  const std::int64_t endColumn = std::min<std::int64_t>(
      {w, static_cast<std::int64_t>(dst.width) - x, static_cast<std::int64_t>(src.width) - xs});
  // No columns left is a finished copy, not one handed on to the pixel walk.
  if (firstColumn >= endColumn) return true;
  const auto count = static_cast<std::size_t>(endColumn - firstColumn);
  const MaskField red = FieldOf(dst.redMask);
  const MaskField green = FieldOf(dst.greenMask);
  const MaskField blue = FieldOf(dst.blueMask);
  // When the destination rows lie below the source rows in shared memory, a top-down copy would
  // overwrite source rows before reading them, so the rows go bottom first; memmove covers overlap
  // inside a row.
  const bool bottom_first = overlap && y > ys;
  for (std::int64_t step = firstRow; step < endRow; ++step) {
    const std::int64_t dy = bottom_first ? endRow - 1 - (step - firstRow) : step;
    std::uint8_t* out = dst.Row(static_cast<int>(y + dy));
    const std::uint8_t* in = src.Row(static_cast<int>(ys + dy));
    const std::int64_t tx = x + firstColumn;
    const std::int64_t sx = xs + firstColumn;
    if (raw && bytes) {
      const std::size_t pixel = static_cast<std::size_t>(dst.bitCount / 8);
      std::memmove(out + tx * static_cast<std::int64_t>(pixel), in + sx * static_cast<std::int64_t>(pixel), count * pixel);
      continue;
    }
    const auto* from = reinterpret_cast<const std::uint32_t*>(in) + sx;
    // The exact 5-6-5 masks take the vector narrowing; other 16-bit masks, such as 5-5-5, pack
    // each channel by itself.
    if (dst.bitCount == 16 && dst.redMask == 0xF800 && dst.greenMask == 0x07E0 && dst.blueMask == 0x001F) {
      NarrowRowTo565(from, reinterpret_cast<std::uint16_t*>(out) + tx, count);
    } else if (dst.bitCount == 16) {
      auto* to = reinterpret_cast<std::uint16_t*>(out) + tx;
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t p = from[i];
        to[i] = static_cast<std::uint16_t>(Pack((p >> 16) & 0xFF, red) | Pack((p >> 8) & 0xFF, green) |
                                           Pack(p & 0xFF, blue));
      }
    } else {
      // 32-bit targets with other field positions are packed channel by channel.
      auto* to = reinterpret_cast<std::uint32_t*>(out) + tx;
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t p = from[i];
        to[i] = Pack((p >> 16) & 0xFF, red) | Pack((p >> 8) & 0xFF, green) | Pack(p & 0xFF, blue);
      }
    }
  }
  return true;
}

// Nearest-pixel copy of source rectangle (top-down coordinates) into the destination rectangle.
bool StretchStores(const PixelStore& dst, int x, int y, int w, int h, const PixelStore& src, int xs, int ys,
                   int ws, int hs) {
  // Invalid stores or any size of zero or less draw nothing and return false.
  if (!dst.Valid() || !src.Valid() || w <= 0 || h <= 0 || ws <= 0 || hs <= 0) return false;
  // A false from CopyRows falls through to the pixel walk, which handles any pair of formats.
  if (w == ws && h == hs && CopyRows(dst, x, y, w, h, src, xs, ys)) return true;
  const bool raw = SameFormat(dst, src);
  ColourWriter writer(dst);
  // Only the rows and columns that land inside the destination are walked, in 64 bits, so a
  // rectangle near the int32 limits neither wraps nor spins over pixels it cannot draw.
  const std::int64_t firstRow = std::max<std::int64_t>(0, -static_cast<std::int64_t>(y));
  const std::int64_t endRow = std::min<std::int64_t>(h, static_cast<std::int64_t>(dst.height) - y);
  const std::int64_t firstColumn = std::max<std::int64_t>(0, -static_cast<std::int64_t>(x));
  const std::int64_t endColumn = std::min<std::int64_t>(w, static_cast<std::int64_t>(dst.width) - x);
  for (std::int64_t dy = firstRow; dy < endRow; ++dy) {
    const auto ty = static_cast<int>(y + dy);
    // Example: h = 4 and hs = 2 read source rows ys, ys, ys + 1, ys + 1; h = 2 and hs = 4 read ys
    // and ys + 2.
    const std::int64_t sy = ys + dy * hs / h;
    // A destination pixel whose source lies outside the source store is left as it was.
    if (sy < 0 || sy >= src.height) continue;
    for (std::int64_t dx = firstColumn; dx < endColumn; ++dx) {
      const auto tx = static_cast<int>(x + dx);
      const std::int64_t sx = xs + dx * ws / w;
      if (sx < 0 || sx >= src.width) continue;
      // Equal formats copy the stored value, palette indices included, with no colour lookup.
      if (raw)
        WriteRaw(dst, tx, ty, ReadRaw(src, static_cast<int>(sx), static_cast<int>(sy)));
      else
        writer.Write(tx, ty, ReadPixelRGB(src, static_cast<int>(sx), static_cast<int>(sy)));
    }
  }
  return true;
}

}  // namespace

// The entries are copied; entries must hold count of them.
HPALETTE CreatePalette(const PaletteEntry* entries, int count) {
  if (count <= 0) return 0;
  auto& registry = Registry();
  const HPALETTE handle = registry.next++;
  registry.palettes[handle] = std::vector<PaletteEntry>(entries, entries + count);
  return handle;
}

// True only when the handle was live.
bool DeletePalette(HPALETTE palette) { return Registry().palettes.erase(palette) != 0; }

bool IsPalette(HPALETTE palette) { return FindPalette(palette) != nullptr; }

int GetPaletteEntryCount(HPALETTE palette) {
  const auto* entries = FindPalette(palette);
  return entries ? static_cast<int>(entries->size()) : 0;
}

int GetPaletteEntries(HPALETTE palette, int start, int count, PaletteEntry* out) {
  const auto* entries = FindPalette(palette);
  // A negative start copies nothing; out needs room for at most count entries, fewer when the
  // palette ends first.
  if (!entries || start < 0) return 0;
  int copied = 0;
  for (int i = start; i < static_cast<int>(entries->size()) && copied < count; ++i) out[copied++] = (*entries)[i];
  return copied;
}

int GetNearestPaletteIndex(HPALETTE palette, COLORREF colour) {
  const auto* entries = FindPalette(palette);
  if (!entries || entries->empty()) return -1;
  // The colour holds red in its low byte and blue in bits 16 to 23.
  const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  int best = 0;
  int bestDistance = 0x7FFFFFFF;
  for (int i = 0; i < static_cast<int>(entries->size()); ++i) {
    const auto& e = (*entries)[i];
    const int dr = e.red - r, dg = e.green - g, db = e.blue - b;
    const int distance = dr * dr + dg * dg + db * db;
    // A strict comparison keeps the first of equally near entries; the largest distance, 3 × 255²,
    // fits an int.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

int LivePaletteCount() { return static_cast<int>(Registry().palettes.size()); }

int NearestColorTableIndex(const std::uint32_t* table, int count, std::uint8_t red, std::uint8_t green,
                           std::uint8_t blue) {
  // -1 when there is no table or no entries.
  if (table == nullptr || count <= 0) return -1;
  int best = 0;
  int bestDistance = 0x7FFFFFFF;
  for (int i = 0; i < count; ++i) {
    const int dr = static_cast<int>((table[i] >> 16) & 0xFF) - red;
    const int dg = static_cast<int>((table[i] >> 8) & 0xFF) - green;
    const int db = static_cast<int>(table[i] & 0xFF) - blue;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
      // An exact match ends the search.
      if (distance == 0) break;
    }
  }
  return best;
}

std::uint32_t ReadPixelRGB(const PixelStore& store, int x, int y) {
  const std::uint32_t raw = ReadRaw(store, x, y);
  switch (store.bitCount) {
    case 1:
    case 4:
    case 8:
      // With no table, or an index past colorCount, the pixel reads as black.
      if (store.colorTable == nullptr || static_cast<int>(raw) >= store.colorCount) return 0;
      return store.colorTable[raw] & 0xFFFFFF;
    case 16:
    case 32:
      return (FieldToByte(raw, store.redMask) << 16) | (FieldToByte(raw, store.greenMask) << 8) |
             FieldToByte(raw, store.blueMask);
    case 24:
      return raw;
    default:
      return 0;
  }
}

void WritePixelRGB(const PixelStore& store, int x, int y, std::uint32_t rgb) {
  const std::uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  switch (store.bitCount) {
    case 1:
    case 4:
    case 8: {
      // The search covers at most 2^bitCount entries; with no table index 0 is written.
      const int index = NearestColorTableIndex(store.colorTable, std::min(store.colorCount, 1 << store.bitCount),
                                               static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                               static_cast<std::uint8_t>(b));
      WriteRaw(store, x, y, index < 0 ? 0 : static_cast<std::uint32_t>(index));
      break;
    }
    case 16:
    case 32:
      WriteRaw(store, x, y,
               ByteToField(r, store.redMask) | ByteToField(g, store.greenMask) | ByteToField(b, store.blueMask));
      break;
    case 24:
      WriteRaw(store, x, y, rgb & 0xFFFFFF);
      break;
    default:
      break;
  }
}

bool BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int xSource, int ySource,
            std::uint32_t rop) {
  if (destination == nullptr) return false;
  // The fills need no source, so they are taken before the source check; every other rop copies
  // the source.
  if (rop == WHITENESS || rop == BLACKNESS) return PatBlt(destination, x, y, width, height, rop);
  if (source == nullptr) return false;
  return StretchStores(destination->Store(), x, y, width, height, source->Store(), xSource, ySource, width, height);
}

bool StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int xSource, int ySource,
                int widthSource, int heightSource, std::uint32_t rop) {
  if (destination == nullptr) return false;
  if (rop == WHITENESS || rop == BLACKNESS) return PatBlt(destination, x, y, width, height, rop);
  if (source == nullptr) return false;
  return StretchStores(destination->Store(), x, y, width, height, source->Store(), xSource, ySource,
                       widthSource, heightSource);
}

bool StretchDIBits(HDC destination, int x, int y, int width, int height, int xSource, int ySource,
                   int widthSource, int heightSource, const PixelStore& source, std::uint32_t rop) {
  if (destination == nullptr) return false;
  if (rop == WHITENESS || rop == BLACKNESS) return PatBlt(destination, x, y, width, height, rop);
  // The source rectangle's ySource counts from the store's bottom row; example: a 100-row store,
  // ySource 10 and heightSource 20 give top-down rows 70 to 89.
  const int topSource = source.height - ySource - heightSource;
  return StretchStores(destination->Store(), x, y, width, height, source, xSource, topSource, widthSource,
                       heightSource);
}

bool PatBlt(HDC destination, int x, int y, int width, int height, std::uint32_t rop) {
  if (destination == nullptr || width <= 0 || height <= 0) return false;
  // PatBlt takes a width and height, FillSolidRect an exclusive right and bottom.
  FillSolidRect(destination, x, y, x + width, y + height, rop == WHITENESS ? RGB(255, 255, 255) : RGB(0, 0, 0));
  return true;
}

void FillSolidRect(HDC destination, int left, int top, int right, int bottom, COLORREF colour) {
  if (destination == nullptr) return;
  const PixelStore& s = destination->Store();
  if (!s.Valid()) return;
  // Clipped to the store; an empty range after clipping draws nothing.
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, s.width);
  bottom = std::min(bottom, s.height);
  // The low and third bytes swap, so red in the low byte becomes red in bits 16 to 23 of 0xRRGGBB.
  const std::uint32_t rgb = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
  ColourWriter writer(s);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) writer.Write(x, y, rgb);
}

}  // namespace vorn::gdi
