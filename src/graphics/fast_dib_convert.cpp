/*
 * Converts a TFastDIB picture of 1, 4, 8, 16, 24 or 32 bits per pixel into a destination that
 * already has its size and depth. Each per-depth converter reads source pixels through ColorAt,
 * which turns palette indices, packed 16-bit words and BGR bytes into one Rgb value. It then
 * writes them in the destination's own layout. Palette targets fed from direct-colour sources
 * build their colour table as colours first appear. ConvertFastDIB either converts directly or
 * first quantises into an 8-bit temporary, judged by the source's colour count, the colour limit
 * and dithering.
 */
#include "graphics/fast_dib_convert.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vorn {
namespace {

// One colour as 8-bit channels. The defaulted equality compares all three fields, and a
// default-built value is black.
struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Fields of a 16-bit pixel shifted up, low bits 0.
Rgb Unpack16(const TFastDIB& dib, std::uint32_t w) {
  // Each field has 8 - Shr bits. With BShr 3, GShr 2, RShr 3, GShl 5 and RShl 11, the word 0xFFFF
  // gives b 248, g 252 and r 248.
  const std::uint32_t bBits = 8u - dib.BShr, gBits = 8u - dib.GShr, rBits = 8u - dib.RShr;
  Rgb c;
  c.b = static_cast<std::uint8_t>((w & ((1u << bBits) - 1)) << dib.BShr);
  c.g = static_cast<std::uint8_t>(((w >> dib.GShl) & ((1u << gBits) - 1)) << dib.GShr);
  c.r = static_cast<std::uint8_t>(((w >> dib.RShl) & ((1u << rBits) - 1)) << dib.RShr);
  return c;
}

// The inverse of Unpack16 in dst's layout: each channel loses its low Shr bits and moves up by its
// Shl. With the shifts above, r 248, g 252 and b 248 pack to 0xFFFF.
std::uint32_t Pack16(const TFastDIB& dib, Rgb c) {
  return (static_cast<std::uint32_t>(c.r >> dib.RShr) << dib.RShl) |
         (static_cast<std::uint32_t>(c.g >> dib.GShr) << dib.GShl) |
         static_cast<std::uint32_t>(c.b >> dib.BShr);
}

Rgb PaletteColor(const TFastDIB& dib, int index) {
  return Rgb{dib.ColorR(index), dib.ColorG(index), dib.ColorB(index)};
}

// The colour of pixel x of row y in any depth (palette depths through the colour table).
Rgb ColorAt(const TFastDIB& dib, int y, int x) {
  const std::uint8_t* p = dib.Rows[y];
  switch (dib.BitCount()) {
    case 1:
    case 4:
    case 8: return PaletteColor(dib, dib.GetPixelIndex(y, x));
    // Words are stored low byte first, so the bytes 0x1F, 0xF8 make the word 0xF81F.
    case 16: return Unpack16(dib, static_cast<std::uint32_t>(p[2 * x] | (p[2 * x + 1] << 8)));
    // Direct-colour rows hold blue, green, red; the fourth byte of a 32-bit pixel is not read.
    case 24: return Rgb{p[3 * x + 2], p[3 * x + 1], p[3 * x]};
    case 32: return Rgb{p[4 * x + 2], p[4 * x + 1], p[4 * x]};
    // Any other depth reads as black.
    default: return Rgb{};
  }
}

void Put16(std::uint8_t* row, int x, std::uint32_t w) {
  row[2 * x] = static_cast<std::uint8_t>(w);
  row[2 * x + 1] = static_cast<std::uint8_t>(w >> 8);
}

bool IsPaletteDepth(int bits) { return bits == 1 || bits == 4 || bits == 8; }

// Only the first entries are copied; dst's later entries keep what they held.
void CopyColorTable(TFastDIB& dst, const TFastDIB& src, int entries) {
  for (int i = 0; i < entries; ++i) dst.Colors[i] = src.Colors[i];
}

// Distinct colours in order of first appearance, for the 4- and 8-bit packers of direct-colour
// sources: the first `capacity` colours seen take the next entries, any later one entry 0. They
// live in a small open-addressed table, so that a picture of a few pixels costs a few pixels.
class FirstAppearancePalette {
 public:
  // Slots are the smallest power of two at least twice capacity: 32 for 16, 512 for 256. The table
  // is never more than half full, so a probe always reaches a free or matching slot.
  explicit FirstAppearancePalette(int capacity) : capacity_(capacity) {
    std::size_t slots = 1;
    while (slots < 2 * static_cast<std::size_t>(capacity)) slots <<= 1;
    keys_.assign(slots, kEmpty);
    indices_.resize(slots);
  }

  int IndexOf(TFastDIB& dst, Rgb c) {
    // The key packs the colour as 0xRRGGBB, so no key can equal kEmpty.
    const std::uint32_t key = (static_cast<std::uint32_t>(c.r) << 16) | (c.g << 8) | c.b;
    // A run of one colour, as along a row, skips the probe.
    if (key == lastKey_) return lastIndex_;
    const std::size_t mask = keys_.size() - 1;
    // The hash's bits from 12 up pick the first slot; a collision probes linearly onward, wrapping
    // through the mask.
    std::size_t slot = ((key * 2654435761u) >> 12) & mask;
    while (keys_[slot] != kEmpty && keys_[slot] != key) slot = (slot + 1) & mask;
    lastKey_ = key;
    if (keys_[slot] == key) return lastIndex_ = indices_[slot];
    // Once every entry is taken, a new colour maps to entry 0 and is not stored, so it probes
    // again each time it follows another colour.
    if (count_ == capacity_) return lastIndex_ = 0;
    // New colours take the next free entry of dst's table, so entry order is first appearance in
    // scan order, row 0 first.
    dst.SetColor(count_, c.r, c.g, c.b);
    keys_[slot] = key;
    // count_ is below capacity_ here, at most 255, so a byte holds it.
    indices_[slot] = static_cast<std::uint8_t>(count_);
    return lastIndex_ = count_++;
  }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;  // no 24-bit colour
  int capacity_;
  int count_ = 0;
  std::vector<std::uint32_t> keys_;
  std::vector<std::uint8_t> indices_;
  std::uint32_t lastKey_ = kEmpty;
  int lastIndex_ = 0;
};

// Sizes temp like src at the given depth and fills it with the plain converter, with no colour
// limit.
void ExpandInto(TFastDIB& temp, const TFastDIB& src, int bits) {
  temp.SetSize(src.Width(), src.Height(), 0, bits);
  if (bits == 8) {
    ConvertTo8Bit(temp, src);
  } else {
    ConvertTo24Bit(temp, src);
  }
}

// Quantises src into the 8-bit temporary t (4-bit sources through an 8-bit expansion, 16-bit
// ones through a 24-bit one).
void QuantizeVia(TFastDIB& t, const TFastDIB& src, std::uint8_t limit, bool dither) {
  const int s = src.BitCount();
  // 1-bit sources also go through the 8-bit expansion.
  if (s == 4 || s == 16 || s == 1) {
    TFastDIB expanded;
    ExpandInto(expanded, src, s == 16 ? 24 : 8);
    QuantizeFastDIB(t, expanded, limit, dither);
  } else {
    QuantizeFastDIB(t, src, limit, dither);
  }
}

}  // namespace

void ConvertTo1Bit(TFastDIB& dst, const TFastDIB& src) {
  const int s = src.BitCount();
  const int w = src.Width(), h = src.Height();
  // A 1-bit source copies its two table entries and its raw rows byte for byte, padding included.
  if (s == 1) {
    CopyColorTable(dst, src, 2);
    for (int y = 0; y < h; ++y) std::memcpy(dst.Rows[y], src.Rows[y], static_cast<std::size_t>(src.RowBytes));
    return;
  }
  if (IsPaletteDepth(s)) {
    CopyColorTable(dst, src, 2);
    for (int y = 0; y < h; ++y) {
      // Any nonzero index becomes 1, so pixels with index 2 or more take entry 1 of the copied
      // table.
      for (int x = 0; x < w; ++x) dst.SetPixelIndex(y, x, src.GetPixelIndex(y, x) != 0 ? 1 : 0);
    }
    return;
  }
  // An empty picture leaves dst untouched, since there is no pixel (0, 0) to read.
  if (w == 0 || h == 0) return;
  const Rgb first = ColorAt(src, 0, 0);
  Rgb second;
  bool haveSecond = false;
  // Looks for the first pixel that differs from pixel (0, 0); the outer test ends the scan once
  // one is found.
  for (int y = 0; y < h && !haveSecond; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgb c = ColorAt(src, y, x);
      if (!(c == first)) {
        second = c;
        haveSecond = true;
        break;
      }
    }
  }
  dst.SetColor(0, first.r, first.g, first.b);
  // With a single colour, entry 1 is black from the default Rgb and every pixel gets index 0.
  dst.SetColor(1, second.r, second.g, second.b);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Colours other than the first two also get index 0. ConvertFastDIB comes here only with at
      // most two colours or a quantised temporary.
      dst.SetPixelIndex(y, x, haveSecond && ColorAt(src, y, x) == second ? 1 : 0);
    }
  }
}

void ConvertTo4Bit(TFastDIB& dst, const TFastDIB& src) {
  const int s = src.BitCount();
  const int w = src.Width(), h = src.Height();
  if (IsPaletteDepth(s)) {
    // 1-bit sources bring two entries, 4- and 8-bit ones sixteen. Indices keep their low four
    // bits, so the 8-bit index 17 becomes 1.
    CopyColorTable(dst, src, s == 1 ? 2 : 16);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) dst.SetPixelIndex(y, x, src.GetPixelIndex(y, x) & 15);
    }
    return;
  }
  // Direct-colour sources get a table of their first 16 distinct colours; later colours fall to
  // entry 0.
  FirstAppearancePalette palette(16);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) dst.SetPixelIndex(y, x, palette.IndexOf(dst, ColorAt(src, y, x)));
  }
}

void ConvertTo8Bit(TFastDIB& dst, const TFastDIB& src) {
  const int s = src.BitCount();
  const int w = src.Width(), h = src.Height();
  if (s == 8) {
    CopyColorTable(dst, src, 256);
    // Copies w bytes a row, one per pixel, so dst's row padding stays as it was.
    for (int y = 0; y < h; ++y) std::memcpy(dst.Rows[y], src.Rows[y], static_cast<std::size_t>(w));
    return;
  }
  if (IsPaletteDepth(s)) {
    // 1 << s gives 2 or 16 entries; the rest of dst's table is unchanged.
    CopyColorTable(dst, src, 1 << s);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) dst.Rows[y][x] = static_cast<std::uint8_t>(src.GetPixelIndex(y, x));
    }
    return;
  }
  if (s == 16) {
    // One slot per possible word, -1 until seen; int16 holds both the -1 mark and indices up to
    // 255.
    std::vector<std::int16_t> index(65536, -1);
    int count = 0;
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* p = src.Rows[y];
      for (int x = 0; x < w; ++x) {
        const int v = p[2 * x] | (p[2 * x + 1] << 8);
        if (index[v] < 0) {
          if (count < 256) {
            const Rgb c = Unpack16(src, static_cast<std::uint32_t>(v));
            dst.SetColor(count, c.r, c.g, c.b);
            index[v] = static_cast<std::int16_t>(count++);
          } else {
            // Past 256 distinct words, a new word is fixed to entry 0, and every later pixel of it
            // stays 0.
            index[v] = 0;
          }
        }
        dst.Rows[y][x] = static_cast<std::uint8_t>(index[v]);
      }
    }
    return;
  }
  FirstAppearancePalette palette(256);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      dst.Rows[y][x] = static_cast<std::uint8_t>(palette.IndexOf(dst, ColorAt(src, y, x)));
    }
  }
}

void ConvertTo16Bit(TFastDIB& dst, const TFastDIB& src) {
  const int s = src.BitCount();
  const int w = src.Width(), h = src.Height();
  if (IsPaletteDepth(s)) {
    // 256 entries cover 1 << 8; each table colour is packed once in dst's layout, so a pixel costs
    // one lookup.
    std::uint32_t packed[256];
    for (int i = 0; i < (1 << s); ++i) packed[i] = Pack16(dst, PaletteColor(src, i));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) Put16(dst.Rows[y], x, packed[src.GetPixelIndex(y, x)]);
    }
    return;
  }
  if (s == 16) {
    // Every possible source word is repacked once through both layouts, so each pixel then costs
    // one lookup.
    std::vector<std::uint16_t> table(65536);
    for (std::uint32_t v = 0; v < 65536; ++v) {
      table[v] = static_cast<std::uint16_t>(Pack16(dst, Unpack16(src, v)));
    }
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* p = src.Rows[y];
      for (int x = 0; x < w; ++x) Put16(dst.Rows[y], x, table[p[2 * x] | (p[2 * x + 1] << 8)]);
    }
    return;
  }
  // 24- and 32-bit sources take this path, and any other depth reads as black.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) Put16(dst.Rows[y], x, Pack16(dst, ColorAt(src, y, x)));
  }
}

// step is the destination's bytes per pixel, 3 or 4.
static void ConvertToDirect(TFastDIB& dst, const TFastDIB& src, int step) {
  const int s = src.BitCount();
  const int w = src.Width(), h = src.Height();
  for (int y = 0; y < h; ++y) {
    std::uint8_t* out = dst.Rows[y];
    // At an equal depth of 24 or 32, the w * step pixel bytes of a row are copied unchanged.
    if ((s == 24 || s == 32) && s == dst.BitCount()) {
      std::memcpy(out, src.Rows[y], static_cast<std::size_t>(w) * step);
      continue;
    }
    for (int x = 0; x < w; ++x, out += step) {
      const Rgb c = ColorAt(src, y, x);
      out[0] = c.b;
      out[1] = c.g;
      out[2] = c.r;
      // The fourth byte of a 32-bit pixel is always written as 0.
      if (step == 4) out[3] = 0;
    }
  }
}

void ConvertTo24Bit(TFastDIB& dst, const TFastDIB& src) { ConvertToDirect(dst, src, 3); }

void ConvertTo32Bit(TFastDIB& dst, const TFastDIB& src) { ConvertToDirect(dst, src, 4); }

void ConvertFastDIB(TFastDIB& dst, const TFastDIB& src, std::uint8_t colourLimit, bool dither) {
  const int d = dst.BitCount(), s = src.BitCount();
  // A limit of 0 asks for as many colours as the target holds.
  const std::uint8_t limit = colourLimit == 0 ? 255 : colourLimit;
  // 4-bit targets cap the limit at 15, so with colourLimit 0 up to 16 colours convert directly.
  const std::uint8_t limit4 = std::min<std::uint8_t>(limit, 15);
  switch (d) {
    case 1:
      // Up to two colours convert directly. Otherwise src is quantised with limit 1 into an 8-bit
      // temporary of its size, which is then reduced.
      if (src.CountColors() <= 2) {
        ConvertTo1Bit(dst, src);
      } else {
        TFastDIB t;
        t.SetSize(src.Width(), src.Height(), 0, 8);
        QuantizeVia(t, src, 1, dither);
        ConvertTo1Bit(dst, t);
      }
      break;
    case 4:
      // 8-bit sources always take the quantising path; the direct one would keep only each index's
      // low four bits.
      if (s != 8 && src.CountColors() <= limit4 + 1) {
        ConvertTo4Bit(dst, src);
      } else {
        TFastDIB t;
        t.SetSize(src.Width(), src.Height(), 0, 8);
        QuantizeVia(t, src, limit4, dither);
        ConvertTo4Bit(dst, t);
      }
      break;
    case 8:
      // With limit 255 (colourLimit 0 or 255), up to 256 colours convert directly; more are
      // quantised straight into dst.
      if (src.CountColors() <= limit + 1) {
        ConvertTo8Bit(dst, src);
      } else {
        QuantizeVia(dst, src, limit, dither);
      }
      break;
    case 16:
      // Dithering applies only to 24- and 32-bit sources; palette and 16-bit sources use the plain
      // packer.
      if (dither && (s == 24 || s == 32)) {
        DitherTo16(dst, src);
      } else {
        ConvertTo16Bit(dst, src);
      }
      break;
    case 24: ConvertTo24Bit(dst, src); break;
    case 32: ConvertTo32Bit(dst, src); break;
    // Other destination depths leave dst untouched.
    default: break;
  }
}

}  // namespace vorn
