/*
 * Changes a picture's size or depth. Resize either stretches with the drawing layer or works on a
 * 24-bit copy, which is enlarged bilinearly or reduced by box averaging and then brought back
 * toward its former depth. The alpha plane is resized on its own and reattached afterwards.
 * ConvertTo copies the pixels into a fast DIB, converts that to the wanted depth and colour count
 * with optional dithering, and writes the result back.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/dib_surface.h"
#include "graphics/fast_dib.h"
#include "graphics/fast_dib_convert.h"

namespace vorn {
namespace {

// Rounds halves to even, like the original's Round.
int RoundChannel(double value) {
  // nearbyint follows the current rounding mode, which rounds halves to even by default: 126.5
  // becomes 126 and 127.5 becomes 128. The result is then clamped to 0..255.
  return std::clamp(static_cast<int>(std::nearbyint(value)), 0, 255);
}

// Bytes are stored in blue, green, red order.
void Put24(std::uint8_t* row, int x, int r, int g, int b) {
  row[3 * x] = static_cast<std::uint8_t>(b);
  row[3 * x + 1] = static_cast<std::uint8_t>(g);
  row[3 * x + 2] = static_cast<std::uint8_t>(r);
}

// A 24-bit copy of any picture, made by the drawing layer's colour-converting copy.
void CopyTo24(TDIBSurface& source, TDIBSurface& rgb) {
  rgb.PixelFormat = PixelFormat888();
  rgb.SetSize(source.Width(), source.Height(), 24);
  // An empty source leaves rgb sized but unfilled.
  if (source.GetEmpty()) return;
  // A 24-bit source is copied row by row, width*3 bytes per row, without the drawing layer; row
  // padding is not copied.
  if (source.BitCount() == 24) {
    for (int y = 0; y < source.Height(); ++y) {
      std::memcpy(rgb.GetScanLine(y), source.ReadScanLine(y), static_cast<std::size_t>(source.Width()) * 3);
    }
    return;
  }
  source.EnsureUncompressed();
  rgb.Changing(true);
  gdi::MemoryDC to(rgb.Image()->View());
  gdi::MemoryDC from(source.Image()->View());
  gdi::BitBlt(&to, 0, 0, source.Width(), source.Height(), &from, 0, 0, gdi::SRCCOPY);
}

// Gives the fast DIB format code for a depth: 15 maps to 555, 16 to 565, 32 to 888, and palette
// depths and 24 map to 0.
int FastFormatFor(int bitCount) {
  switch (bitCount) {
    case 15: return 555;
    case 16: return 565;
    case 32: return 888;
    default: return 0;
  }
}

}  // namespace

void TDIBSurface::SetSizeAndFormat(int width, int height, int bitCount) {
  SetSize(width, height, bitCount);
}

void TDIBSurface::Resize(int width, int height, bool smooth, std::int32_t key) {
  // An unchanged size returns at once, leaving the alpha plane untouched as well.
  if (width == Width() && height == Height()) return;
  std::unique_ptr<TDIBSurface> alpha;
  // The plane is resized with key -1, so no value counts as transparent. It is then freed here, so
  // the work below handles colour only, and it is reattached at the end.
  if (Alpha()) {
    alpha = std::make_unique<TDIBSurface>();
    alpha->CopyFrom(*Alpha());
    alpha->Resize(width, height, smooth, -1);
    FreeAlphaPlane();
  }
  TDIBSurface copy;
  // Holds the old pixels, because this picture is re-sized in place.
  copy.CopyFrom(*this);
  const int oldWidth = copy.Width(), oldHeight = copy.Height();

  if (!smooth) {
    // The table is saved around SetSize and restored after it, so the stretched picture keeps its
    // colours.
    std::uint32_t table[kColorTableEntries];
    std::memcpy(table, ColorTable, sizeof table);
    // A picture that was never sized has no depth: it becomes a 24-bit one.
    SetSize(width, height, GetBitCount() > 0 ? GetBitCount() : 24);
    std::memcpy(ColorTable, table, sizeof table);
    UpdatePalette();
    if (!GetEmpty() && !copy.GetEmpty()) {
      copy.EnsureUncompressed();
      Changing(true);
      gdi::MemoryDC to(Image()->View());
      // In COLORONCOLOR mode, rows and columns are dropped or repeated rather than mixed.
      to.SetStretchBltMode(gdi::COLORONCOLOR);
      gdi::MemoryDC from(copy.Image()->View());
      gdi::StretchBlt(&to, 0, 0, width, height, &from, 0, 0, oldWidth, oldHeight, gdi::SRCCOPY);
    }
  } else {
    // Remembered because all smooth work happens at 24 bits.
    const int initialDepth = GetBitCount() > 0 ? GetBitCount() : 24;
    std::uint32_t table[kColorTableEntries];
    std::memcpy(table, ColorTable, sizeof table);
    TDIBSurface source;
    CopyTo24(copy, source);
    PixelFormat = PixelFormat888();
    SetSize(width, height, 24);
    // An empty picture has no pixels to scale: the result is the fresh picture of the new size.
    if (!GetEmpty() && oldWidth > 0 && oldHeight > 0) {
      const double sx = static_cast<double>(width) / oldWidth;
      const double sy = static_cast<double>(height) / oldHeight;
      // If either dimension grows, both are scaled bilinearly.
      if (width > oldWidth || height > oldHeight) {
        // Where each column of the result reads, worked out once instead of at every pixel. The
        // sums are formed in the same order as per pixel, so the result is the same to the bit;
        // a pixel beyond the last column or row reads black and adds nothing.
        struct Tap {
          int at;
          double weight[2];
          bool inside[2];
        };
        std::vector<Tap> columns(static_cast<std::size_t>(width));
        for (int s = 0; s < width; ++s) {
          // Example: old width 4 and new width 10 give sx = 2.5. Column 3 then has fx = 1.2, so it
          // reads old columns 1 and 2 with weights 0.8 and 0.2.
          const double fx = s / sx;
          const int ix = static_cast<int>(fx);
          columns[static_cast<std::size_t>(s)] = {ix, {1 - (fx - ix), fx - ix}, {ix < oldWidth, ix + 1 < oldWidth}};
        }
        for (int r = 0; r < height; ++r) {
          const double fy = r / sy;
          const int iy = static_cast<int>(fy);
          const double wy[2] = {1 - (fy - iy), fy - iy};
          // A row past the end is null and skipped, which matches reading black.
          const std::uint8_t* rows[2] = {iy < oldHeight ? source.ReadScanLine(iy) : nullptr,
                                         iy + 1 < oldHeight ? source.ReadScanLine(iy + 1) : nullptr};
          std::uint8_t* out = GetScanLine(r);
          for (int s = 0; s < width; ++s) {
            const Tap& column = columns[static_cast<std::size_t>(s)];
            double sum[3] = {0, 0, 0};
            for (int j = 0; j < 2; ++j) {
              if (rows[j] == nullptr) continue;
              for (int i = 0; i < 2; ++i) {
                if (!column.inside[i]) continue;
                const std::uint8_t* p = rows[j] + 3 * (column.at + i);
                sum[0] += p[2] * column.weight[i] * wy[j];
                sum[1] += p[1] * column.weight[i] * wy[j];
                sum[2] += p[0] * column.weight[i] * wy[j];
              }
            }
            Put24(out, s, RoundChannel(sum[0]), RoundChannel(sum[1]), RoundChannel(sum[2]));
          }
        }
      } else {
        for (int r = 0; r < height; ++r) {
          // Example: old height 10 and new height 4 give sy = 0.4, so r=0 averages rows 0..1, r=1
          // rows 2..4, r=2 rows 5..6 and r=3 rows 7..9.
          const int y0 = static_cast<int>(r / sy);
          const int y1 = std::min(static_cast<int>((r + 1) / sy) - 1, oldHeight - 1);
          std::uint8_t* out = GetScanLine(r);
          for (int s = 0; s < width; ++s) {
            const int x0 = static_cast<int>(s / sx);
            const int x1 = std::min(static_cast<int>((s + 1) / sx) - 1, oldWidth - 1);
            long sum[3] = {0, 0, 0};
            long count = 0;
            for (int y = y0; y <= y1; ++y) {
              const std::uint8_t* row = source.ReadScanLine(y);
              for (int x = x0; x <= x1; ++x) {
                const std::uint8_t* p = row + 3 * x;
                // The packed value is 0xRRGGBB and never negative, so key -1 matches nothing.
                const std::int32_t value = p[0] | (p[1] << 8) | (p[2] << 16);
                if (value == key) continue;
                sum[0] += p[2];
                sum[1] += p[1];
                sum[2] += p[0];
                ++count;
              }
            }
            // When every pixel in the box equals key, the result is written in the key colour, so
            // transparency survives the reduction.
            if (count == 0) {
              const auto k = static_cast<std::uint32_t>(key);
              Put24(out, s, (k >> 16) & 0xFF, (k >> 8) & 0xFF, k & 0xFF);
            } else {
              Put24(out, s, RoundChannel(static_cast<double>(sum[0]) / count),
                    RoundChannel(static_cast<double>(sum[1]) / count),
                    RoundChannel(static_cast<double>(sum[2]) / count));
            }
          }
        }
      }
    }
    // The 24-bit result is mapped back through DrawMapped to the nearest entries of the saved
    // table. A former depth of 24 or 32 keeps the 24-bit result.
    if (initialDepth <= 8) {
      TDIBSurface result;
      result.CopyFrom(*this);
      SetSizeAndFormat(width, height, initialDepth);
      std::memcpy(ColorTable, table, sizeof table);
      UpdatePalette();
      DrawMapped(0, 0, result, -1);
    } else if (initialDepth == 15 || initialDepth == 16) {
      TDIBSurface result;
      result.CopyFrom(*this);
      SetSizeAndFormat(width, height, initialDepth);
      if (!GetEmpty()) {
        Changing(true);
        gdi::MemoryDC to(Image()->View());
        gdi::MemoryDC from(result.Image()->View());
        gdi::BitBlt(&to, 0, 0, width, height, &from, 0, 0, gdi::SRCCOPY);
      }
    }
  }
  if (alpha) {
    SetAlphaPlane(*alpha);
    Alpha()->DetachHandle();
  }
  DetachHandle();
}

void TDIBSurface::ConvertTo(int bitCount, int colorCount, bool dither) {
  const int width = Width(), height = Height();
  const int depth = GetBitCount();
  // A picture with no depth or no pixels simply gets the new size and depth.
  if (depth <= 0 || GetEmpty()) {
    SetSize(width, height, bitCount);
    return;
  }
  TFastDIB source;
  // Depth 15 is held as 16 bits in the 555 format.
  source.SetSize(width, height, FastFormatFor(depth), depth == 15 ? 16 : depth);
  if (depth <= 8) {
    // Palette entries are copied with the top byte cleared, and rows are copied raw.
    for (int i = 0; i < (1 << depth); ++i) source.Colors[i] = ColorTable[i] & 0xFFFFFF;
    for (int y = 0; y < height; ++y) {
      std::memcpy(source.Rows[y], ReadScanLine(y), static_cast<std::size_t>(source.RowBytes));
    }
  } else if (!GetEmpty()) {
    EnsureUncompressed();
    gdi::MemoryDC from(Image()->View());
    gdi::BitBlt(source.DC(), 0, 0, width, height, &from, 0, 0, gdi::SRCCOPY);
    DetachHandle();
  }
  TFastDIB target;
  target.SetSize(width, height, FastFormatFor(bitCount), bitCount == 15 ? 16 : bitCount);
  // Clamped before narrowing to a byte, so 256 becomes 255.
  const auto limit = static_cast<std::uint8_t>(std::clamp(colorCount, 0, 255));
  // Going to 1 bit from 8 bits or more passes first through 4 bits with a limit of 15, then down
  // to 1 bit.
  if (bitCount == 1 && depth > 7) {
    TFastDIB four;
    four.SetSize(width, height, 0, 4);
    ConvertFastDIB(four, source, 15, dither);
    ConvertFastDIB(target, four, limit, dither);
  } else {
    ConvertFastDIB(target, source, limit, dither);
  }

  if (bitCount == 32) PixelFormat = PixelFormat888();
  SetSize(width, height, bitCount);
  if (bitCount <= 8) {
    // The new table is 2^bitCount entries taken from the target, with the top byte cleared.
    for (int i = 0; i < (1 << bitCount); ++i) ColorTable[i] = target.Colors[i] & 0xFFFFFF;
    UpdatePalette();
  }
  if (GetEmpty()) return;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = GetScanLine(y);
    const std::uint8_t* in = target.Rows[y];
    if (bitCount <= 16) {
      // At up to 16 bits, rows are copied raw, using the shorter of the two row lengths.
      std::memcpy(row, in, static_cast<std::size_t>(std::min(target.RowBytes, WidthBytes())));
      continue;
    }
    const int step = bitCount / 8;
    for (int x = 0; x < width; ++x, in += step) {
      // Each pixel is rebuilt from the fast DIB's blue, green and red bytes and stored
      // little-endian. At 32 bits the top byte is set to 0xFF.
      std::uint32_t pixel = RGB8ToPixel(in[2], in[1], in[0]);
      if (bitCount == 32) pixel |= 0xFF000000u;
      for (int k = 0; k < step; ++k) row[step * x + k] = static_cast<std::uint8_t>(pixel >> (8 * k));
    }
  }
}

}  // namespace vorn
