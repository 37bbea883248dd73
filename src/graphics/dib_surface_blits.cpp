// The blits of TDIBSurface: plain, keyed, translucent, through the alpha plane, and mapped by
// colour between depths and palettes.
#include <algorithm>
#include <cstring>

#include "foundation/little_endian.h"
#include "graphics/blit_common.h"
#include "graphics/blit_vector.h"
#include "graphics/dib_surface.h"
#include "graphics/surface_clip.h"
#include "graphics/vector_unit.h"
#include "platform/gdi/palette_match.h"

namespace vorn {

namespace {

// Where a blit reads and writes after clipping: destination x, y and the source rectangle.
struct BlitSpan {
  int x = 0;
  int y = 0;
  // The part of the requested source rectangle left after clipping; its width and height are the
  // size of the whole blit, and each method below walks it row by row.
  TRect source;
};

// Rows are walked at the destination's pixel size, so a source of another depth would be read
// past its row ends: such a blit draws nothing.
bool SameDepth(const TDIB& dest, const TDIB& source) { return dest.BitCount() == source.BitCount(); }

// The one-to-one clip every surface blit shares, against this picture's bounds.
bool ClipBlit(std::int64_t x, std::int64_t y, const TRect& sourceRect, int sourceWidth, int sourceHeight,
              const TRect& clip, BlitSpan& span) {
  // Receives the clipped destination rectangle. Only its top-left corner is kept, because the
  // blit's size is read from span.source.
  TRect dest;
  // When nothing of the source lands inside clip, this returns false and the caller draws nothing.
  if (!surface_clip::ClipOneToOne(clip, x, y, sourceWidth, sourceHeight, sourceRect, false, false, dest,
                                  span.source))
    return false;
  span.x = dest.left;
  span.y = dest.top;
  return true;
}

// Bits are packed most significant first, so pixel x sits in byte x/8 at bit 7-(x%8). For example,
// x=10 reads bit 5 of byte 1.
inline std::uint32_t GetBit(const std::uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
// Any nonzero v sets the bit and zero clears it; the other seven pixels in the byte are left as
// they were.
inline void PutBit(std::uint8_t* row, int x, std::uint32_t v) {
  const auto bit = static_cast<std::uint8_t>(128 >> (x & 7));
  row[x >> 3] = v ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
}
// Two pixels share a byte, with the even pixel in the high nibble. For example, x=3 reads the low
// nibble of byte 1.
inline std::uint32_t GetNibble(const std::uint8_t* row, int x) {
  return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
}
// Only the low four bits of v are written, and the neighbouring pixel's nibble is kept.
inline void PutNibble(std::uint8_t* row, int x, std::uint32_t v) {
  row[x >> 1] = (x & 1) ? static_cast<std::uint8_t>((row[x >> 1] & 0xF0) | (v & 0x0F))
                        : static_cast<std::uint8_t>((row[x >> 1] & 0x0F) | ((v & 0x0F) << 4));
}

// One row of 32-bit pixels weighted per pixel by al (0 keeps, 255 copies, between blends three
// channel bytes and clears the top one).
void AlphaRow32(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* al, int n, bool vector) {
  auto* dw = reinterpret_cast<std::uint32_t*>(d);
  const auto* sw = reinterpret_cast<const std::uint32_t*>(s);
  // The same default-built rule goes to either path, so the choice of vector or plain code does
  // not change which rule is applied.
  const blit::MaskRow rule;
  if (vector)
    blit::vec::MaskRow32(dw, sw, al, n, rule);
  else
    blit::MaskRow32Plain(dw, sw, al, n, rule);
}

// One row blended at a uniform opacity, three channel bytes kept; source words equal to the key
// are skipped.
void BlendRow32(std::uint8_t* d, const std::uint8_t* s, int n, std::uint32_t o, bool keyed, std::uint32_t k,
                bool vector) {
  auto* dw = reinterpret_cast<std::uint32_t*>(d);
  const auto* sw = reinterpret_cast<const std::uint32_t*>(s);
  // When vector is set, the whole row, including the key test, goes to the vector routine and the
  // loop below is skipped.
  if (vector) {
    blit::vec::BlendRowChannels32(dw, sw, n, o, keyed, k);
    return;
  }
  // A word equal to the key leaves the destination untouched, and the comparison uses the full
  // 32-bit source word, top byte included. Every other word is blended at opacity o, and its top
  // byte is cleared.
  for (int j = 0; j < n; ++j)
    if (!keyed || sw[j] != k) dw[j] = blit::Blend4(dw[j], sw[j], o) & 0x00FFFFFFu;
}

// A 4x4 ordered threshold pattern that holds each value from 0 to 15 exactly once. A palette-depth
// pixel is copied when its entry is at most level, so level L copies L+1 of every 16 pixels.
constexpr int kScreenDoor[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

}  // namespace

void TDIBSurface::DrawRect(int x, int y, TDIBSurface& source, const TRect& sourceRect) {
  if (!SameDepth(*this, source)) return;
  BlitSpan span;
  if (!ClipBlit(x, y, sourceRect, source.Width(), source.Height(), GetBoundsRect(), span)) return;
  const int depth = BitCount();
  const int w = span.source.Width();
  // Called only after both early returns have passed, so a blit that clips away to nothing makes
  // no such call.
  Changing(true);
  for (int i = 0; i < span.source.Height(); ++i) {
    const std::uint8_t* s = source.ReadScanLine(span.source.top + i);
    std::uint8_t* d = RowAddress(span.y + i);
    switch (depth) {
      // At 1 and 4 bits, pixels are moved one at a time, because the source and destination x can
      // start at different positions inside a byte.
      case 1:
        for (int j = 0; j < w; ++j) PutBit(d, span.x + j, GetBit(s, span.source.left + j));
        break;
      case 4:
        for (int j = 0; j < w; ++j) PutNibble(d, span.x + j, GetNibble(s, span.source.left + j));
        break;
      default: {
        // At byte-sized depths the pixel size is depth/8, e.g. 3 bytes at 24 bits. memmove keeps a
        // row correct when the source is this same surface and the two spans overlap.
        const int bytes = depth / 8;
        std::memmove(d + span.x * bytes, s + span.source.left * bytes, static_cast<std::size_t>(w) * bytes);
        break;
      }
    }
  }
}

// Draws the whole source at x, y.
void TDIBSurface::DrawSurface(int x, int y, TDIBSurface& source) { DrawRect(x, y, source, source.GetBoundsRect()); }

void TDIBSurface::DrawKeyed(int x, int y, TDIBSurface& source, const TRect& sourceRect, std::int32_t key) {
  if (!SameDepth(*this, source)) return;
  BlitSpan span;
  if (!ClipBlit(x, y, sourceRect, source.Width(), source.Height(), GetBoundsRect(), span)) return;
  const int depth = BitCount();
  const int w = span.source.Width();
  const bool keyed = key >= 0;
  // This value is compared only when keyed is true, so a negative key is never matched.
  const auto k = static_cast<std::uint32_t>(key);
  Changing(true);
  for (int i = 0; i < span.source.Height(); ++i) {
    const std::uint8_t* s = source.ReadScanLine(span.source.top + i);
    std::uint8_t* d = RowAddress(span.y + i);
    const int sx = span.source.left;
    switch (depth) {
      case 1: {
        // A bit is written when it differs from the truth value of key, so -1 skips set bits.
        const std::uint32_t truth = key != 0 ? 1 : 0;
        for (int j = 0; j < w; ++j) {
          const std::uint32_t v = GetBit(s, sx + j);
          if (v != truth) PutBit(d, span.x + j, v);
        }
        break;
      }
      case 4:
        for (int j = 0; j < w; ++j) {
          const std::uint32_t v = GetNibble(s, sx + j);
          if (!keyed || v != k) PutNibble(d, span.x + j, v);
        }
        break;
      case 8:
        for (int j = 0; j < w; ++j)
          if (!keyed || s[sx + j] != k) d[span.x + j] = s[sx + j];
        break;
      case 16:
        for (int j = 0; j < w; ++j) {
          // A 16-bit pixel is read as one little-endian word and compared with key as a whole.
          const std::uint32_t v = GetLE16(s + 2 * (sx + j));
          if (!keyed || v != k) PutLE16(d + 2 * (span.x + j), v);
        }
        break;
      case 24:
        for (int j = 0; j < w; ++j) {
          const std::uint8_t* p = s + 3 * (sx + j);
          // The three bytes are combined only for the key comparison; the bytes themselves are
          // then copied unchanged.
          const std::uint32_t v = GetLE24(p);
          if (!keyed || v != k) std::memcpy(d + 3 * (span.x + j), p, 3);
        }
        break;
      case 32:
        for (int j = 0; j < w; ++j) {
          const std::uint32_t v = GetLE32(s + 4 * (sx + j));
          if (!keyed || v != k) PutLE32(d + 4 * (span.x + j), v);
        }
        break;
      // A depth with no case returns on the first row, so nothing is written.
      default:
        return;
    }
  }
}

// Opacity 0 draws nothing, and opacity above 254 or below 0 becomes a plain keyed copy. At depths
// up to 8, pixels cannot be mixed, so opacity/16 selects a screen-door level. For example, 100
// gives level 6, which copies 7 of every 16 pixels, while 240 to 254 give level 15 and fall back
// to the keyed copy.
void TDIBSurface::DrawTranslucent(int x, int y, TDIBSurface& source, const TRect& sourceRect, std::int32_t key,
                                  int opacity) {
  if (opacity == 0) return;
  const int depth = BitCount();
  int level = 0;
  if (depth <= 8 && opacity > 0) level = opacity / 16;
  if (opacity > 254 || opacity < 0 || (depth <= 8 && level > 14)) {
    DrawKeyed(x, y, source, sourceRect, key);
    return;
  }
  if (!SameDepth(*this, source)) return;
  BlitSpan span;
  if (!ClipBlit(x, y, sourceRect, source.Width(), source.Height(), GetBoundsRect(), span)) return;
  const int w = span.source.Width();
  const bool keyed = key >= 0;
  const auto k = static_cast<std::uint32_t>(key);
  const auto o = static_cast<std::uint32_t>(opacity);
  // io and o always add up to 255, so each mix below divides by 255.
  const auto io = 255 - o;
  const std::uint32_t rm = static_cast<std::uint32_t>(NowPixelFormat().RedMask);
  const std::uint32_t gm = static_cast<std::uint32_t>(NowPixelFormat().GreenMask);
  const std::uint32_t bm = static_cast<std::uint32_t>(NowPixelFormat().BlueMask);
  // Decided once per blit rather than once per row.
  const bool vector = VectorUnitAvailable() && blit::vec::Compiled();
  Changing(true);
  for (int i = 0; i < span.source.Height(); ++i) {
    const std::uint8_t* s = source.ReadScanLine(span.source.top + i);
    const int dy = span.y + i;
    std::uint8_t* d = RowAddress(dy);
    const int sx = span.source.left;
    // The pattern row is chosen from the destination y, and the column from the destination x, so
    // the pattern is anchored to this surface's coordinates.
    const int* door = kScreenDoor[dy & 3];
    switch (depth) {
      case 1:
        for (int j = 0; j < w; ++j) {
          const std::uint32_t v = GetBit(s, sx + j);
          // A set bit is drawn unless key is 1, and a clear bit unless key is 0, so key -1 draws
          // both.
          const bool candidate = v ? key != 1 : key != 0;
          if (candidate && door[(span.x + j) & 3] <= level) PutBit(d, span.x + j, v);
        }
        break;
      case 4:
        for (int j = 0; j < w; ++j) {
          const std::uint32_t v = GetNibble(s, sx + j);
          if ((!keyed || v != k) && door[(span.x + j) & 3] <= level) PutNibble(d, span.x + j, v);
        }
        break;
      case 8:
        for (int j = 0; j < w; ++j) {
          const std::uint32_t v = s[sx + j];
          if ((!keyed || v != k) && door[(span.x + j) & 3] <= level) d[span.x + j] = static_cast<std::uint8_t>(v);
        }
        break;
      case 16:
        for (int j = 0; j < w; ++j) {
          const std::uint32_t v = GetLE16(s + 2 * (sx + j));
          if (keyed && v == k) continue;
          std::uint8_t* p = d + 2 * (span.x + j);
          const std::uint32_t t = GetLE16(p);
          // Each channel is mixed in place under its mask, and the final mask drops any bits that
          // carry out of the field. For example, with green mask 0x7E0, t green 0x7E0, v green 0
          // and o 128: 127*0x7E0/255 = 0x3EC, which masks to 0x3E0.
          const std::uint32_t r = ((io * (t & rm) + o * (v & rm)) / 255) & rm;
          const std::uint32_t g = ((io * (t & gm) + o * (v & gm)) / 255) & gm;
          const std::uint32_t b = ((io * (t & bm) + o * (v & bm)) / 255) & bm;
          PutLE16(p, r | g | b);
        }
        break;
      case 24:
        for (int j = 0; j < w; ++j) {
          const std::uint8_t* q = s + 3 * (sx + j);
          if (keyed && GetLE24(q) == k) continue;
          std::uint8_t* p = d + 3 * (span.x + j);
          // Each byte is mixed on its own. For example, p 200, q 0 and o 128 give 127*200/255 =
          // 99.
          for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((io * p[c] + o * q[c]) / 255);
        }
        break;
      case 32:
        // The whole clipped row is passed at once; the key and the vector choice are handled
        // inside BlendRow32.
        BlendRow32(d + 4 * span.x, s + 4 * sx, w, o, keyed, k, vector);
        break;
      default:
        return;
    }
  }
}

// Without an alpha plane, or with an empty one, this becomes an unkeyed translucent blit.
// Otherwise each pixel is weighted by the source's plane: at depths up to 8, a pixel is copied
// when its alpha is at least 128, and deeper pixels are mixed. Here opacity is used only at 24
// bits.
void TDIBSurface::DrawAlpha(int x, int y, TDIBSurface& source, const TRect& sourceRect, int opacity) {
  TDIBSurface* alpha = source.Alpha();
  if (alpha == nullptr || alpha->GetEmpty()) {
    DrawTranslucent(x, y, source, sourceRect, -1, opacity);
    return;
  }
  // The plane is read one byte per pixel, so it must be 8-bit.
  if (!SameDepth(*this, source) || alpha->BitCount() != 8) return;
  // A plane of another size than its picture is read only where both have pixels.
  BlitSpan span;
  if (!ClipBlit(x, y, sourceRect, std::min(source.Width(), alpha->Width()),
                std::min(source.Height(), alpha->Height()), GetBoundsRect(), span))
    return;
  const int depth = BitCount();
  const int w = span.source.Width();
  const std::uint32_t rm = static_cast<std::uint32_t>(NowPixelFormat().RedMask);
  const std::uint32_t gm = static_cast<std::uint32_t>(NowPixelFormat().GreenMask);
  const std::uint32_t bm = static_cast<std::uint32_t>(NowPixelFormat().BlueMask);
  const bool vector = VectorUnitAvailable() && blit::vec::Compiled();
  Changing(true);
  for (int i = 0; i < span.source.Height(); ++i) {
    const std::uint8_t* s = source.ReadScanLine(span.source.top + i);
    // Offset by the source left edge, so al[j] is the alpha of source pixel sx+j.
    const std::uint8_t* al = alpha->ReadScanLine(span.source.top + i) + span.source.left;
    std::uint8_t* d = RowAddress(span.y + i);
    const int sx = span.source.left;
    switch (depth) {
      case 1:
        for (int j = 0; j < w; ++j)
          if (al[j] >= 128) PutBit(d, span.x + j, GetBit(s, sx + j));
        break;
      case 4:
        for (int j = 0; j < w; ++j)
          if (al[j] >= 128) PutNibble(d, span.x + j, GetNibble(s, sx + j));
        break;
      case 8:
        for (int j = 0; j < w; ++j)
          if (al[j] >= 128) d[span.x + j] = s[sx + j];
        break;
      case 16:
        for (int j = 0; j < w; ++j) {
          const std::uint32_t a = al[j];
          if (a == 0) continue;
          std::uint8_t* p = d + 2 * (span.x + j);
          const std::uint32_t v = GetLE16(s + 2 * (sx + j));
          if (a == 255) {
            PutLE16(p, v);
            continue;
          }
          const std::uint32_t t = GetLE16(p);
          // The shift divides by 256. For example, with a=128, t green 0x7E0 and v green 0:
          // 0x7E0*127>>8 = 0x3E8, which masks to 0x3E0.
          const std::uint32_t r = (((t & rm) * (255 - a) + a * (v & rm)) >> 8) & rm;
          const std::uint32_t g = (((t & gm) * (255 - a) + a * (v & gm)) >> 8) & gm;
          const std::uint32_t b = (((t & bm) * (255 - a) + a * (v & bm)) >> 8) & bm;
          PutLE16(p, r | g | b);
        }
        break;
      case 24:
        for (int j = 0; j < w; ++j) {
          const std::uint32_t a = al[j];
          const std::uint8_t* q = s + 3 * (sx + j);
          std::uint8_t* p = d + 3 * (span.x + j);
          // At full opacity the plane alone sets the weight: alpha 0 skips the pixel and alpha 255
          // copies it.
          if (opacity >= 255) {
            if (a == 0) continue;
            if (a == 255) {
              std::memcpy(p, q, 3);
              continue;
            }
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((q[c] * a + p[c] * (255 - a)) >> 8);
          } else {
            // Otherwise the weight becomes opacity*a/256. For example, opacity 128 and a 255 give
            // e = 127. A product below 256 would give e = 0, so it is skipped, and so is any
            // product from a zero or negative opacity.
            const std::int64_t weighted = static_cast<std::int64_t>(opacity) * a;
            if (weighted < 256) continue;
            const auto e = static_cast<std::uint32_t>(weighted >> 8);
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((p[c] * (255 - e) + e * q[c]) >> 8);
          }
        }
        break;
      case 32:
        // The opacity argument is not applied on this path.
        AlphaRow32(d + 4 * span.x, s + 4 * sx, al, w, vector);
        break;
      default:
        return;
    }
  }
}

// Draws source at x, y, converting its colours to this surface. Above 8 bits, the drawing layer's
// StretchDIBits converts at 1:1. At palette depths, each pixel is written as the nearest entry of
// this palette and clipped one by one. key is honoured only when both surfaces are at palette
// depths.
void TDIBSurface::DrawMapped(int x, int y, TDIBSurface& source, std::int32_t key) {
  if (source.GetEmpty() || GetEmpty()) return;
  const int depth = BitCount();
  const int sourceDepth = source.BitCount();
  if (depth > 8) {
    Changing(true);
    // The source is made uncompressed before its pixels are handed to the drawing layer.
    source.EnsureUncompressed();
    gdi::MemoryDC dc(Image()->View());
    gdi::StretchDIBits(&dc, x, y, source.Width(), source.Height(), 0, 0, source.Width(), source.Height(),
                       source.Image()->View(), gdi::SRCCOPY);
    return;
  }
  const gdi::HPALETTE palette = GetPalette();
  // Only the top-left overlap of the two sizes is walked. Pixels that land outside this surface
  // are dropped by put.
  const int rows = std::min(source.Height(), Height());
  const int columns = std::min(source.Width(), Width());
  // Positions in 64 bits: a picture drawn near the int32 limits must not wrap back in.
  const auto put = [this](std::int64_t px, std::int64_t py, std::uint32_t value) {
    if (px >= 0 && py >= 0 && px < Width() && py < Height()) SetPixel(static_cast<int>(px), static_cast<int>(py), value);
  };
  if (sourceDepth > 8) {
    // A deep source is first drawn into a 24-bit copy, so each pixel can be read as red in bits
    // 16-23, green in bits 8-15 and blue in bits 0-7.
    TDIBSurface rgb;
    rgb.SetSize(source.Width(), source.Height(), 24);
    source.EnsureUncompressed();
    rgb.Changing(true);
    gdi::MemoryDC dc(rgb.Image()->View());
    gdi::StretchDIBits(&dc, 0, 0, source.Width(), source.Height(), 0, 0, source.Width(), source.Height(),
                       source.Image()->View(), gdi::SRCCOPY);
    // The matcher is built once per call. A negative match result below becomes index 0.
    gdi::PaletteMatch match = gdi::PaletteMatch::OfPalette(palette);
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < columns; ++j) {
        const std::uint32_t c = rgb.GetPixel(j, i);
        const int index = match.Nearest(static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                                        static_cast<std::uint8_t>(c));
        put(std::int64_t{x} + j, std::int64_t{y} + i, static_cast<std::uint32_t>(std::max(index, 0)));
      }
    return;
  }
  // When depths match and the tables are equal byte for byte (4 bytes per entry, e.g. 64 bytes at
  // 4 bits), indices can be copied directly without mapping.
  if (depth == sourceDepth &&
      std::memcmp(ColorTable, source.ColorTable, static_cast<std::size_t>(4) << depth) == 0) {
    if (key < 0)
      DrawRect(x, y, source, source.GetBoundsRect());
    else
      DrawKeyed(x, y, source, source.GetBoundsRect(), key);
    return;
  }
  // Each source colour is mapped once to its nearest palette index, so every pixel costs a single
  // lookup. A negative result becomes 0.
  std::uint32_t map[kColorTableEntries] = {};
  for (int i = 0; i < (1 << sourceDepth); ++i) {
    const std::uint32_t c = source.ColorTable[i];
    map[i] = static_cast<std::uint32_t>(std::max(
        0, gdi::GetNearestPaletteIndex(palette, gdi::RGB(static_cast<std::uint8_t>(c >> 16),
                                                         static_cast<std::uint8_t>(c >> 8),
                                                         static_cast<std::uint8_t>(c)))));
  }
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j) {
      const std::uint32_t index = source.GetPixel(j, i);
      // The key is compared with the source index before mapping.
      if (key >= 0 && index == static_cast<std::uint32_t>(key)) continue;
      // The mask keeps the lookup inside the 256-entry map.
      put(std::int64_t{x} + j, std::int64_t{y} + i, map[index & 0xFF]);
    }
}

}  // namespace vorn
