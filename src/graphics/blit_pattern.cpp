/*
 * Tiles a pattern surface over a destination rectangle, either at its own size (FillPattern) or
 * zoomed, with zoom counted in 256ths (the zoomed tilings). Both first clip through ClipTiledBlit,
 * whose adjusted offsets set the pattern phase. Both compute the pattern column of every
 * destination column once and reuse it on each row. FillPattern copies raw pixels and doubles byte
 * runs where the formats allow. The zoomed tilings step 16.16 positions that wrap inside the
 * pattern and pass each pixel to an op chosen from TileMode.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "graphics/blit_driver.h"
#include "graphics/custom_dibx.h"

namespace vorn {

using namespace blit;

namespace {

// offset mod size, made non-negative.
std::int64_t WrapNonNegative(std::int64_t offset, std::int64_t size) {
  // size must be positive. Example: offset -3 and size 5 give -3 % 5 = -3 in C++, plus 5 gives 2.
  std::int64_t r = offset % size;
  if (r < 0) r += size;
  return r;
}

}  // namespace

void TCustomDIBX::FillPattern(const TRect& destRect, TCustomDIBX& pattern, int offsetX,
                              int offsetY, bool flipH, bool flipV) {
  TRect d = destRect;
  int ox = offsetX, oy = offsetY;
  // ClipTiledBlit narrows d and may change ox and oy; the adjusted offsets are the ones wrapped
  // below.
  if (!ClipTiledBlit(d, flipH, flipV, ox, oy)) return;
  const std::int64_t w = pattern.GetWidth(), h = pattern.GetHeight();
  if (w <= 0 || h <= 0) return;
  PixelView dv(*this);
  if (!dv.Valid()) return;
  PixelView pv(pattern);
  if (!pv.Valid()) return;
  // The starting column and row inside the pattern, in [0, w) and [0, h).
  const std::int64_t cx = WrapNonNegative(ox, w);
  const std::int64_t cy = WrapNonNegative(oy, h);
  const int columns = d.right - d.left;
  // The pattern column of each destination column; a flipped pattern is the mirror image of the
  // whole pattern, repeated (never alternately mirrored).
  std::vector<int> column(static_cast<std::size_t>(columns));
  for (int i = 0; i < columns; ++i) {
    const std::int64_t k = (cx + i) % w;
    // Example with w 4 and cx 1: columns 1, 2, 3, 0, 1, and so on; flipped, they are 2, 1, 0, 3,
    // 2.
    column[static_cast<std::size_t>(i)] = static_cast<int>(flipH ? w - 1 - k : k);
  }
  // Pixels move as they are stored, so where both hold whole bytes of one width a run of pattern
  // columns is one copy.
  const bool runs = !flipH && !dv.Packed() && !pv.Packed() && dv.BytesPerPixel() == pv.BytesPerPixel();
  const std::size_t bpp = runs ? static_cast<std::size_t>(dv.BytesPerPixel()) : 0;
  for (int j = 0; j < d.bottom - d.top; ++j) {
    const std::int64_t k = (cy + j) % h;
    // Rows wrap and mirror the same way as columns.
    const int row = static_cast<int>(flipV ? h - 1 - k : k);
    if (runs) {
      // The pattern's columns once (two runs at most), then the row repeats itself: each copy
      // doubles what is written, a whole number of patterns wide.
      std::uint8_t* out = dv.Row(d.top + j) + static_cast<std::size_t>(d.left) * bpp;
      const std::uint8_t* in = pv.Row(row);
      // Without flipH, column[0] is cx, where the row starts inside the pattern.
      const auto from = static_cast<std::size_t>(column[0]);
      const auto once = static_cast<std::size_t>(std::min<std::int64_t>(columns, w));
      // first covers the part up to the pattern's right edge; the rest of once comes from its left
      // edge.
      const std::size_t first = std::min(once, static_cast<std::size_t>(w) - from);
      // memmove tolerates the pattern row and the destination overlapping, as when the pattern is
      // this surface.
      std::memmove(out, in + from * bpp, first * bpp);
      std::memmove(out + first * bpp, in, (once - first) * bpp);
      const auto total = static_cast<std::size_t>(columns);
      for (std::size_t done = once; done < total;) {
        // period is done rounded down to whole patterns, so every copy keeps the phase, and count
        // never exceeds what is already written, so memcpy does not overlap. Example: w 3, columns
        // 10 and cx 2 write 2, 0, 1 first, then copies of 3 and 4 pixels bring done to 6 and 10.
        const std::size_t period = done - done % static_cast<std::size_t>(w);
        const std::size_t count = std::min(period, total - done);
        std::memcpy(out + done * bpp, out, count * bpp);
        done += count;
      }
      continue;
    }
    for (int i = 0; i < columns; ++i)
      dv.Set(d.left + i, d.top + j, pv.Get(column[static_cast<std::size_t>(i)], row));
  }
}

namespace {

// Opacity modes of the zoomed tilings.
struct TileMode {
  enum Kind { kCopy, kBlend, kAdd } kind = kCopy;
  std::uint32_t weight = 0;

  // False when nothing is to be drawn.
  static bool Of(std::uint32_t opacity, TileMode& mode) {
    // Opacity 0 draws nothing, below 255 blends at weight opacity, 255 copies, and above 255 adds
    // at weight opacity - 256, capped at 255. Example: 300 adds at 44, while 256 gives weight 0
    // and draws nothing.
    if (opacity == 0) return false;
    if (opacity < 255) {
      mode = TileMode{kBlend, opacity};
    } else if (opacity == 255) {
      mode = TileMode{kCopy, 255};
    } else {
      mode = TileMode{kAdd, std::min<std::uint32_t>(opacity - 256, 255)};
      if (mode.weight == 0) return false;
    }
    return true;
  }
};

// The 16.16 start position of the zoomed tiling along one axis.
std::int64_t ScaledTileStart(int offset, int zoom, std::int64_t size, bool flip) {
  // zw is one zoomed tile's width in destination pixels: size 8 and zoom 512 give 16.
  const double zw = static_cast<double>(size) * zoom / 256.0;
  const double q = offset / zw;
  // f is the fraction of a tile that the offset covers, with the offset's sign.
  const double f = q - std::trunc(q);
  double u = f * static_cast<double>(size);
  // A negative offset leaves u in (-size, 0], so one pattern width is added; a result equal to
  // size wraps below. Example: size 8, zoom 512 and offset 3 give q 0.1875 and u 1.5, so start is
  // 98304; flipped, u is 6.5.
  if (offset < 0) u += static_cast<double>(size);
  if (flip) u = static_cast<double>(size) - u;
  if (u >= static_cast<double>(size)) u -= static_cast<double>(size);
  std::int64_t start = static_cast<std::int64_t>(std::nearbyint(u * 65536.0));
  // Rounding may land on the wrap point itself.
  const std::int64_t span = size * 65536;
  start = WrapNonNegative(start, span);
  return start;
}

template <class Op>
void RunScaledTiled(TCustomDIBX& dest, const TRect& destRect, int zoomX, int zoomY,
                    TCustomDIBX& pattern, int offsetX, int offsetY, bool flipH, bool flipV,
                    TCustomDIBX* mask, Op&& op) {
  // Non-positive zoom draws nothing and keeps the divisions below away from zero.
  if (zoomX <= 0 || zoomY <= 0) return;
  TRect d = destRect;
  int ox = offsetX, oy = offsetY;
  if (!dest.ClipTiledBlit(d, flipH, flipV, ox, oy)) return;
  const std::int64_t w = pattern.GetWidth(), h = pattern.GetHeight();
  if (w <= 0 || h <= 0) return;
  // The mask is read at pattern coordinates, so it must be 8-bit and cover the whole pattern.
  if (mask != nullptr && !MaskCovers(mask, TRect{0, 0, static_cast<int>(w), static_cast<int>(h)}))
    return;
  const std::int64_t spanX = w * 65536, spanY = h * 65536;
  // The pattern distance per destination pixel in 16.16: zoom 256 gives 65536 (one pixel) and zoom
  // 512 gives 32768.
  std::int64_t ax = static_cast<std::int64_t>(std::trunc(256.0 / zoomX * 65536.0));
  std::int64_t ay = static_cast<std::int64_t>(std::trunc(256.0 / zoomY * 65536.0));
  // Capped at one pattern, so a single add or subtract of the span in the walks keeps positions in
  // [0, span).
  ax = std::min(ax, spanX);
  ay = std::min(ay, spanY);
  // Flipped axes walk backwards from the mirrored start.
  if (flipH) ax = -ax;
  if (flipV) ay = -ay;
  const std::int64_t startX = ScaledTileStart(ox, zoomX, w, flipH);
  std::int64_t posY = ScaledTileStart(oy, zoomY, h, flipV);

  PixelView dv(dest);
  if (!dv.Valid()) return;
  PixelView pv(pattern);
  if (!pv.Valid()) return;
  std::optional<PixelView> mv;
  if (mask != nullptr) {
    mv.emplace(*mask);
    if (!mv->Valid()) return;
  }
  const int columns = d.right - d.left;
  std::vector<int> column(static_cast<std::size_t>(columns));
  std::int64_t posX = startX;
  for (int i = 0; i < columns; ++i) {
    column[static_cast<std::size_t>(i)] = static_cast<int>(posX >> 16);
    posX += ax;
    if (posX >= spanX) posX -= spanX;
    if (posX < 0) posX += spanX;
  }
  for (int dy = d.top; dy < d.bottom; ++dy) {
    // posY stays in [0, spanY), so row is always a pattern row.
    const int row = static_cast<int>(posY >> 16);
    for (int i = 0; i < columns; ++i) {
      const int col = column[static_cast<std::size_t>(i)];
      // The mask is read at the pattern position, not the destination position; it is 255 without
      // a mask.
      const std::uint32_t m = mv ? (mv->Get(col, row) & 0xFFu) : 255u;
      std::uint32_t dp = dv.Get(d.left + i, dy);
      if (op(dp, pv.Get(col, row), m)) dv.Set(d.left + i, dy, dp);
    }
    posY += ay;
    if (posY >= spanY) posY -= spanY;
    if (posY < 0) posY += spanY;
  }
}

}  // namespace

void TCustomDIBX::DrawScaledTiled(const TRect& destRect, int zoomX, int zoomY,
                                  TCustomDIBX& pattern, int offsetX, int offsetY, bool useKey,
                                  bool flipH, bool flipV, std::uint32_t opacity) {
  TileMode mode;
  if (!TileMode::Of(opacity, mode)) return;
  const Key key = Key::Of(pattern, useKey);
  const Channels c = Channels::Of(*this);
  RunScaledTiled(*this, destRect, zoomX, zoomY, pattern, offsetX, offsetY, flipH, flipV, nullptr,
                 [&](std::uint32_t& d, std::uint32_t s, std::uint32_t) {
                   // Source pixels equal to the pattern's key are skipped in every mode.
                   if (key.Skips(s)) return false;
                   switch (mode.kind) {
                     case TileMode::kCopy:
                       // Copy stores the pattern's raw value as is.
                       d = s;
                       break;
                     case TileMode::kBlend:
                       d = Blend(d, s, mode.weight, c);
                       break;
                     case TileMode::kAdd:
                       d = WeightedAdd(d, s, mode.weight, c);
                       break;
                   }
                   return true;
                 });
}

void TCustomDIBX::DrawScaledTiledMask(const TRect& destRect, int zoomX, int zoomY,
                                      TCustomDIBX& pattern, int offsetX, int offsetY, bool flipH,
                                      bool flipV, TCustomDIBX* mask, std::uint32_t opacity) {
  TileMode mode;
  if (mask == nullptr || !TileMode::Of(opacity, mode)) return;
  const Channels c = Channels::Of(*this);
  RunScaledTiled(*this, destRect, zoomX, zoomY, pattern, offsetX, offsetY, flipH, flipV, mask,
                 [&](std::uint32_t& d, std::uint32_t s, std::uint32_t m) {
                   if (m == 0) return false;
                   // The mask scales the mode weight: m 128 and weight 200 give 100, and m and
                   // weight both 255 give 254. Copy mode blends here too, at weight 255.
                   const std::uint32_t w = (m * mode.weight) >> 8;
                   d = mode.kind == TileMode::kAdd ? WeightedAdd(d, s, w, c) : Blend(d, s, w, c);
                   return true;
                 });
}

}  // namespace vorn
