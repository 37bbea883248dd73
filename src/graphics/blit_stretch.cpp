/*
 * Scales one surface onto another by nearest-sample stepping, and reduces blocks of source pixels
 * onto a destination, with each drawing method supplying only a per-pixel rule. StretchDraw,
 * StretchDrawMask, StretchDrawAdd and StretchDrawMaskAdd each hand a lambda to RunStretch.
 * RunStretch clips through the destination, walks destination rows in 16.16 fixed point and calls
 * the rule for every sample inside the requested source rectangle. Byte-addressed surfaces take a
 * row-pointer path, whose word-run branch may pass a whole masked run to a vector row loop; other
 * surfaces take a Get/Set path. DrawShrinkMono and DrawShrinkQuad give RunShrink a rule that turns
 * each factor x factor source block into one destination pixel.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

#include "graphics/blit_driver.h"
#include "graphics/blit_vector.h"
#include "graphics/blit_vector_stretch.h"
#include "graphics/custom_dibx.h"
#include "graphics/vector_unit.h"

namespace vorn {

using namespace blit;

namespace {

// No row loop: every row goes through the per-pixel rule.
struct NoRow {
  // Returning false hands the run back to RunStretch's per-pixel loop, so NoRow changes no pixel
  // itself.
  bool operator()(std::uint32_t*, const std::uint32_t*, const std::uint8_t*, int) const {
    return false;
  }
};

// Walks a stretched blit with 16.16 source stepping. op(d, s, m) returns true when it changed d.
// Samples outside the source rectangle (or the source itself) leave the destination pixel.
// row(d, s, m, n) may take over a masked run of n adjacent 32-bit pixels at one source pixel a
// destination pixel; it returns false to leave the run to op.
// copies: op writes every sample it is given unchanged, so a row that samples the same source row
// as the one before it is that row's copy.
template <class Op, class Row = NoRow>
void RunStretch(TCustomDIBX& dest, const TRect& destRect, TCustomDIBX& source,
                const TRect& srcRect, bool flipH, bool flipV, TCustomDIBX* mask, Op&& op,
                Row&& row = Row{}, bool copies = false) {
  TRect d = destRect;
  TRect s = srcRect;
  double stepX = 0, stepY = 0, fracX = 0, fracY = 0;
  // ClipStretchBlit may narrow d and s and fills in the steps and fractions used below; when it
  // returns false, nothing is drawn.
  if (!dest.ClipStretchBlit(d, s, flipH, flipV, stepX, stepY, fracX, fracY)) return;
  // Samples must come from the rectangle asked for and from inside the source.
  const TRect sampleLimit =
      surface_clip::Intersect(srcRect, TRect{0, 0, source.GetWidth(), source.GetHeight()});
  // If the limit is empty, or MaskCovers rejects the mask for it, the call ends before any pixel
  // is read.
  if (surface_clip::IsEmptyRect(sampleLimit)) return;
  if (mask != nullptr && !MaskCovers(mask, sampleLimit)) return;

  // Steps and fractions become 16.16 fixed point, truncated toward zero. A step of 1.5 becomes
  // 98304, so sample columns from 0 run 0, 1, 3, 4, 6 (positions 0, 1.5, 3, 4.5, 6).
  const auto sx16 = static_cast<std::int64_t>(std::trunc(stepX * 65536.0));
  const auto sy16 = static_cast<std::int64_t>(std::trunc(stepY * 65536.0));
  const auto fx = static_cast<std::int64_t>(std::trunc(fracX * 65536.0));
  const auto fy = static_cast<std::int64_t>(std::trunc(fracY * 65536.0));
  // Unflipped, the walk starts fx past the left edge of s. Flipped, it starts fx before the right
  // edge and one 16.16 unit inside it, so x >> 16 is s.right - 1 when fx is 0.
  const std::int64_t x0 = flipH ? static_cast<std::int64_t>(s.right) * 65536 - 1 - fx
                                : static_cast<std::int64_t>(s.left) * 65536 + fx;
  // The vertical start follows the same rule, using s.top, s.bottom and fy.
  std::int64_t y = flipV ? static_cast<std::int64_t>(s.bottom) * 65536 - 1 - fy
                         : static_cast<std::int64_t>(s.top) * 65536 + fy;

  // If any view is not Valid, the call ends with nothing drawn. The mask view is built only when a
  // mask is given, so mv stays empty otherwise.
  PixelView dv(dest);
  if (!dv.Valid()) return;
  PixelView sv(source);
  if (!sv.Valid()) return;
  std::optional<PixelView> mv;
  if (mask != nullptr) {
    mv.emplace(*mask);
    if (!mv->Valid()) return;
  }
  // This path runs only when none of the three surfaces is Packed; any Packed surface sends the
  // whole draw to the Get/Set loop at the end.
  if (!dv.Packed() && !sv.Packed() && (!mv || !mv->Packed())) {
    // Byte-addressed surfaces: the same walk over row pointers, with the common 32-bit pair
    // read and written as whole words.
    const auto rows = [&](auto destBytes, auto sourceBytes) {
      // The integral_constant arguments fix the pixel sizes at compile time. The pair 4 and 4 lets
      // the word-run branch and the fixed-size reads be chosen statically, while 0 means the sizes
      // are read from the views at run time.
      constexpr int kDest = decltype(destBytes)::value;
      constexpr int kSource = decltype(sourceBytes)::value;
      const int db = kDest != 0 ? kDest : dv.BytesPerPixel();
      const int sb = kSource != 0 ? kSource : sv.BytesPerPixel();
      const int mb = mv ? mv->BytesPerPixel() : 0;
      // The columns a row writes (those sampling inside the limit: one run, the steps being
      // monotonic), for rows copied from the row above.
      const bool copyRows = copies && mask == nullptr && &dest != &source && d.bottom - d.top > 1;
      // runLeft starts past runRight, so if no column samples inside the limit the run stays empty
      // and the copy below writes nothing. Row copying needs no mask, distinct surfaces (so the
      // copied row was never a source row) and at least two rows.
      int runLeft = d.right, runRight = d.left;
      if (copyRows) {
        std::int64_t x = x0;
        // One pass over the columns finds the first and one-past-last columns that sample inside
        // the limit. For example, limit.left 8, x0 at source column 5 and step 1 give runLeft =
        // d.left + 3.
        for (int dx = d.left; dx < d.right; ++dx, x += sx16) {
          const std::int64_t sx = x >> 16;
          if (sx < sampleLimit.left || sx >= sampleLimit.right) continue;
          runLeft = std::min(runLeft, dx);
          runRight = dx + 1;
        }
      }
      // lastRow is the last destination row drawn by the per-pixel rule, and lastSy is its source
      // row. Copied rows never replace it, so a run of repeated rows all copy from the same drawn
      // row.
      const std::uint8_t* lastRow = nullptr;
      std::int64_t lastSy = -1;
      for (int dy = d.top; dy < d.bottom; ++dy, y += sy16) {
        const std::int64_t sy = y >> 16;
        // A row whose source row falls outside the limit is left untouched and is not remembered
        // as lastRow.
        if (sy < sampleLimit.top || sy >= sampleLimit.bottom) continue;
        std::uint8_t* drow = dv.Row(dy);
        // Vertical stretching repeats source rows: with step 0.5 from a start of 0, destination
        // rows sample source rows 0, 0, 1, 1. Each repeat takes a memcpy of the columns the drawn
        // row wrote instead of being resampled.
        if (copyRows && lastRow != nullptr && sy == lastSy) {
          if (runRight > runLeft) {
            std::memcpy(drow + static_cast<std::ptrdiff_t>(runLeft) * db, lastRow + static_cast<std::ptrdiff_t>(runLeft) * db,
                        static_cast<std::size_t>(runRight - runLeft) * static_cast<std::size_t>(db));
          }
          continue;
        }
        lastRow = drow;
        lastSy = sy;
        const std::uint8_t* srow = sv.Row(static_cast<int>(sy));
        const std::uint8_t* mrow = mv ? mv->Row(static_cast<int>(sy)) : nullptr;
        // Word-run branch: 32-bit pixels on both sides, a step of exactly one source pixel to the
        // right, and a mask (if any) of one byte a pixel. The fraction then never changes, so
        // column k samples first + k and the row is one contiguous run.
        if (kDest == 4 && kSource == 4 && sx16 == 0x10000 && (mrow == nullptr || mb == 1)) {
          // One source pixel a destination pixel, left to right: a run of adjacent words.
          const std::int64_t first = x0 >> 16;
          const std::int64_t width = std::int64_t{d.right} - d.left;
          // from and to clip the run to the limit, as offsets from d.left. With first 5, a limit
          // of 8..50 and width 100, from is 3 and to is min(100, 45) = 45, so 42 pixels are drawn
          // from d.left + 3 onward.
          const std::int64_t from = std::max<std::int64_t>(0, sampleLimit.left - first);
          const std::int64_t to = std::min<std::int64_t>(width, sampleLimit.right - first);
          std::uint8_t* dp = drow + (std::int64_t{d.left} + from) * 4;
          const std::uint8_t* sp = srow + (first + from) * 4;
          // Here the mask has one byte a pixel, so it is indexed by source column directly.
          const std::uint8_t* mp = mrow != nullptr ? mrow + first + from : nullptr;
          // Only masked, non-empty runs are offered to row. If row declines, or there is no mask,
          // the loop below applies op, passing 255 for an absent mask.
          if (mp != nullptr && to > from &&
              row(reinterpret_cast<std::uint32_t*>(dp), reinterpret_cast<const std::uint32_t*>(sp),
                  mp, static_cast<int>(to - from)))
            continue;
          for (std::int64_t k = 0; k < to - from; ++k) {
            std::uint32_t dpix;
            std::uint32_t spix;
            // memcpy reads and writes the words without assuming the row pointers are 4-byte
            // aligned.
            std::memcpy(&dpix, dp + k * 4, 4);
            std::memcpy(&spix, sp + k * 4, 4);
            // When op returns false, for example for a keyed or zero-mask sample, the destination
            // word is not written back.
            if (op(dpix, spix, mp != nullptr ? mp[k] : 255u)) std::memcpy(dp + k * 4, &dpix, 4);
          }
          continue;
        }
        std::int64_t x = x0;
        for (int dx = d.left; dx < d.right; ++dx, x += sx16) {
          const std::int64_t sx = x >> 16;
          if (sx < sampleLimit.left || sx >= sampleLimit.right) continue;
          // Only the low byte of a mask pixel is used as the weight, whatever the mask's pixel
          // size; with no mask, every sample gets 255.
          const std::uint32_t m = mrow != nullptr ? (ReadPixel(mrow + sx * mb, mb) & 0xFFu) : 255u;
          std::uint8_t* dp = drow + static_cast<std::ptrdiff_t>(dx) * db;
          std::uint32_t dpix = ReadPixel(dp, db);
          if (op(dpix, ReadPixel(srow + sx * sb, sb), m)) WritePixel(dp, db, dpix);
        }
      }
    };
    // Only 4-byte pixels on both sides get the compile-time variant; any other mix, including one
    // 4-byte side, uses run-time sizes.
    if (dv.BytesPerPixel() == 4 && sv.BytesPerPixel() == 4) {
      rows(std::integral_constant<int, 4>{}, std::integral_constant<int, 4>{});
    } else {
      rows(std::integral_constant<int, 0>{}, std::integral_constant<int, 0>{});
    }
    return;
  }
  // Packed surfaces use the same 16.16 walk and limit checks with one Get and one Set per pixel,
  // and get no row copying and no row loop.
  for (int dy = d.top; dy < d.bottom; ++dy, y += sy16) {
    const std::int64_t sy = y >> 16;
    if (sy < sampleLimit.top || sy >= sampleLimit.bottom) continue;
    std::int64_t x = x0;
    for (int dx = d.left; dx < d.right; ++dx, x += sx16) {
      const std::int64_t sx = x >> 16;
      if (sx < sampleLimit.left || sx >= sampleLimit.right) continue;
      const int isx = static_cast<int>(sx), isy = static_cast<int>(sy);
      const std::uint32_t m = mv ? (mv->Get(isx, isy) & 0xFFu) : 255u;
      std::uint32_t dp = dv.Get(dx, dy);
      if (op(dp, sv.Get(isx, isy), m)) dv.Set(dx, dy, dp);
    }
  }
}

}  // namespace

void TCustomDIBX::StretchDraw(const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
                              bool useKey, bool flipH, bool flipV, std::uint32_t opacity) {
  // Opacity 0 draws nothing. At 255 or above, each unkeyed sample replaces the destination
  // outright. With no active key, op then writes every sample unchanged, so RunStretch may copy
  // repeated rows.
  if (opacity == 0) return;
  const Key key = Key::Of(source, useKey);
  if (opacity >= 255) {
    RunStretch(
        *this, destRect, source, srcRect, flipH, flipV, nullptr,
        [&](std::uint32_t& d, std::uint32_t s, std::uint32_t) {
          if (key.Skips(s)) return false;
          d = s;
          return true;
        },
        NoRow{}, !key.active);
    return;
  }
  // At depths IsVectorDepth accepts, a sample equal to the destination is skipped, the same skip
  // BlendRow32 and BlendRow16 apply.
  const bool vectorRules = IsVectorDepth(GetBitCount());
  const Channels c = Channels::Of(*this);
  RunStretch(*this, destRect, source, srcRect, flipH, flipV, nullptr,
             [&](std::uint32_t& d, std::uint32_t s, std::uint32_t) {
               if (key.Skips(s)) return false;
               if (vectorRules && d == s) return false;
               d = Blend(d, s, opacity, c);
               return true;
             });
}

void TCustomDIBX::StretchDrawMask(const TRect& destRect, TCustomDIBX& source,
                                  const TRect& srcRect, bool flipH, bool flipV,
                                  TCustomDIBX* mask, std::uint32_t opacity) {
  if (opacity == 0 || mask == nullptr) return;
  const bool vectorRules = IsVectorDepth(GetBitCount());
  // Each sample's Blend weight is full scaled by its mask byte. Full 200 and mask 128 give (200 x
  // 128) >> 8 = 100, and mask 0 leaves the pixel.
  const std::uint32_t full = Weight(opacity);
  const Channels c = Channels::Of(*this);
  // The row loop reads ahead of what it writes, so not for a surface drawn onto itself.
  const bool rows = GetBitCount() == 32 && LowByteChannels(c) && this != &source &&
                    VectorUnitAvailable() && vec::Compiled();
  // wide only matters when rows holds. The row lambda below is reached only from RunStretch's
  // word-run branch, and it receives full and wide unchanged.
  const bool wide = rows && VectorUnitWideAvailable();
  RunStretch(
      *this, destRect, source, srcRect, flipH, flipV, mask,
      [&](std::uint32_t& d, std::uint32_t s, std::uint32_t m) {
        if (m == 0) return false;
        if (vectorRules && d == s) return false;
        d = Blend(d, s, (full * m) >> 8, c);
        return true;
      },
      [&](std::uint32_t* d, const std::uint32_t* s, const std::uint8_t* m, int n) {
        // Declining hands the run back to the per-pixel rule above, which then does the whole run.
        if (!rows) return false;
        vec::StretchMaskRow32(d, s, m, n, full, wide);
        return true;
      });
}

void TCustomDIBX::StretchDrawAdd(const TRect& destRect, TCustomDIBX& source,
                                 const TRect& srcRect, bool useKey, bool flipH, bool flipV,
                                 std::uint32_t opacity) {
  if (opacity == 0) return;
  const Key key = Key::Of(source, useKey);
  // AddWeight converts opacity once, and WeightedAdd then adds the weighted sample to each channel
  // of c, skipping key matches. Unlike StretchDraw, there is no separate full-opacity path and no
  // row copying.
  const std::uint32_t w = AddWeight(opacity);
  const Channels c = Channels::Of(*this);
  RunStretch(*this, destRect, source, srcRect, flipH, flipV, nullptr,
             [&](std::uint32_t& d, std::uint32_t s, std::uint32_t) {
               if (key.Skips(s)) return false;
               d = WeightedAdd(d, s, w, c);
               return true;
             });
}

void TCustomDIBX::StretchDrawMaskAdd(const TRect& destRect, TCustomDIBX& source,
                                     const TRect& srcRect, bool flipH, bool flipV,
                                     TCustomDIBX* mask, std::uint32_t opacity) {
  if (opacity == 0 || mask == nullptr) return;
  // Mask bytes scale the add weight the same way StretchDrawMask scales its blend weight. There is
  // no key and no row loop here.
  const std::uint32_t full = AddWeight(opacity);
  const Channels c = Channels::Of(*this);
  RunStretch(*this, destRect, source, srcRect, flipH, flipV, mask,
             [&](std::uint32_t& d, std::uint32_t s, std::uint32_t m) {
               if (m == 0) return false;
               d = WeightedAdd(d, s, (full * m) >> 8, c);
               return true;
             });
}

namespace {

// The offsets [from, to) within a block of factor samples starting at start and walking in dir
// whose positions fall inside [low, high).
void BlockRange(std::int64_t start, int dir, int factor, std::int64_t low, std::int64_t high,
                std::int64_t& from, std::int64_t& to) {
  if (dir > 0) {
    // Walking forward, offset u is position start + u. Start 8, factor 4 and a limit of 10..100
    // give offsets 2 and 3 (positions 10 and 11).
    from = std::max<std::int64_t>(0, low - start);
    to = std::min<std::int64_t>(factor, high - start);
  } else {
    // Walking backward, offset u is position start - u, which lies inside the limit when start -
    // high < u <= start - low. Start 11, factor 4 and a limit of 0..10 give offsets 2 and 3
    // (positions 9 and 8).
    from = std::max<std::int64_t>(0, start - (high - 1));
    to = std::min<std::int64_t>(factor, start - low + 1);
  }
  // A block wholly outside the limit gets an empty range (to equal to from) rather than a negative
  // count.
  if (to < from) to = from;
}

// The reductions share their geometry: factor x factor source blocks per destination pixel,
// walked from the clipped start in the drawing direction.
template <class Pixel>
void RunShrink(TCustomDIBX& dest, int x, int y, TCustomDIBX& source, const TRect& srcRect,
               bool flipH, bool flipV, int factor, Pixel&& pixel) {
  // A factor outside 1..256, or a destination depth IsVectorDepth rejects, draws nothing.
  if (factor < 1 || factor > 256) return;
  const int bits = dest.GetBitCount();
  if (!IsVectorDepth(bits)) return;
  // The destination size is the source size divided by factor, rounded down, so a partial block at
  // the right or bottom is dropped: a 10-wide source at factor 4 gives 2 pixels. x + w and y + h
  // are computed in 64 bits and passed through Saturate32.
  const std::int64_t w = (static_cast<std::int64_t>(srcRect.right) - srcRect.left) / factor;
  const std::int64_t h = (static_cast<std::int64_t>(srcRect.bottom) - srcRect.top) / factor;
  TRect d{x, y, surface_clip::Saturate32(x + w), surface_clip::Saturate32(y + h)};
  TRect s = srcRect;
  int stepX = 0, stepY = 0;
  if (!dest.ClipShrinkBlit(d, s, flipH, flipV, stepX, stepY)) return;
  PixelView dv(dest);
  if (!dv.Valid()) return;
  PixelView sv(source);
  if (!sv.Valid()) return;
  const int dirX = flipH ? -1 : 1;
  const int dirY = flipV ? -1 : 1;
  // Blocks start at the clipped left or top edge, or at the last column or row when flipped, and
  // advance factor pixels a block in dirX and dirY.
  const std::int64_t sx0 = flipH ? static_cast<std::int64_t>(s.right) - 1 : s.left;
  const std::int64_t sy0 = flipV ? static_cast<std::int64_t>(s.bottom) - 1 : s.top;
  // Blocks are read only from the rectangle asked for, inside the source.
  const TRect limit =
      surface_clip::Intersect(srcRect, TRect{0, 0, source.GetWidth(), source.GetHeight()});
  // block is reused for every pixel. Reserving factor squared up front means clear and push_back
  // do not reallocate during a draw.
  std::vector<std::uint32_t> block;
  block.reserve(static_cast<std::size_t>(factor) * factor);
  for (int j = 0; j < d.bottom - d.top; ++j) {
    const std::int64_t by = sy0 + static_cast<std::int64_t>(j) * factor * dirY;
    for (int i = 0; i < d.right - d.left; ++i) {
      const std::int64_t bx = sx0 + static_cast<std::int64_t>(i) * factor * dirX;
      block.clear();
      std::int64_t u0, u1, v0, v1;
      // Offsets outside limit are not read, so at the edges a block can hold fewer than factor x
      // factor values; the pixel rules must allow for that.
      BlockRange(bx, dirX, factor, limit.left, limit.right, u0, u1);
      BlockRange(by, dirY, factor, limit.top, limit.bottom, v0, v1);
      for (std::int64_t v = v0; v < v1; ++v) {
        const std::int64_t sy = by + v * dirY;
        for (std::int64_t u = u0; u < u1; ++u)
          block.push_back(sv.Get(static_cast<int>(bx + u * dirX), static_cast<int>(sy)));
      }
      const int dx = d.left + i, dy = d.top + j;
      std::uint32_t dp = dv.Get(dx, dy);
      // pixel receives the current destination value and the block, and returns whether it changed
      // dp.
      if (pixel(dp, block)) dv.Set(dx, dy, dp);
    }
  }
}

}  // namespace

void TCustomDIBX::DrawShrinkMono(int x, int y, TCustomDIBX& source, const TRect& srcRect,
                                 std::uint32_t color, bool flipH, bool flipV,
                                 std::uint32_t opacity, int factor) {
  if (factor < 1) return;
  const std::uint64_t area = static_cast<std::uint64_t>(factor) * factor;
  const bool wide = GetBitCount() == 32;
  const Channels c = Channels::Of(*this);
  RunShrink(*this, x, y, source, srcRect, flipH, flipV, factor,
            [&](std::uint32_t& d, const std::vector<std::uint32_t>& block) {
              std::uint64_t n = 0;
              // n counts the block pixels whose low bit is 0; these are the ones painted with
              // color.
              for (std::uint32_t bit : block) n += (bit & 1u) == 0;
              // g is the painted weight out of area. Factor 2 (area 4), three such pixels and
              // opacity 128 give g = (128 x 3) >> 8 = 1. h = area - g keeps the rest for the
              // destination, including unread edge pixels.
              const std::uint64_t g = opacity >= 255 ? n : (opacity * n) >> 8;
              const std::uint64_t h = area - g;
              auto channel = [&](std::uint32_t m) {
                return static_cast<std::uint32_t>(((color & m) * g + (d & m) * h) / area) & m;
              };
              // At 32 bits, all four bytes are mixed separately: color byte 200, destination byte
              // 0, g 3 and h 1 give (600 + 0) / 4 = 150.
              if (wide) {
                std::uint32_t out = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                  const std::uint64_t v = (((color >> shift) & 0xFFu) * g +
                                           ((d >> shift) & 0xFFu) * h) / area;
                  out |= static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 255)) << shift;
                }
                d = out;
              } else {
                // Other depths mix under the channel masks of c, so any bits outside r, g and b
                // come out 0.
                d = channel(c.r) | channel(c.g) | channel(c.b);
              }
              return true;
            });
}

void TCustomDIBX::DrawShrinkQuad(int x, int y, TCustomDIBX& source, const TRect& srcRect,
                                 const TShrinkColors& colors, int, bool flipH, bool flipV,
                                 std::uint32_t opacity, int factor) {
  if (factor < 1) return;
  const std::uint64_t area = static_cast<std::uint64_t>(factor) * factor;
  // whole is the total weight, 256 per block pixel, so the opacity weights and the counts share
  // one scale.
  const std::uint64_t whole = 256 * area;
  const bool wide = GetBitCount() == 32;
  const Channels c = Channels::Of(*this);
  // The low two bits of each block pixel select an entry: 0 is background and keeps the
  // destination, and 1 to 3 select the three colours.
  const std::uint32_t cs[4] = {0, colors.Color1, colors.Color2, colors.Color3};
  RunShrink(*this, x, y, source, srcRect, flipH, flipV, factor,
            [&](std::uint32_t& d, const std::vector<std::uint32_t>& block) {
              std::uint64_t q[4] = {area - block.size(), 0, 0, 0};  // unread counts as background
              for (std::uint32_t v : block) ++q[v & 3u];
              // A block that is all background leaves the pixel unchanged.
              if (q[0] == area) return false;
              // At opacity exactly 255, a block made wholly of class 1 or wholly of class 2 takes
              // that colour directly. A block made wholly of class 3 goes through the weighting
              // below.
              if (opacity == 255 && q[1] == area) {
                d = cs[1];
                return true;
              }
              if (opacity == 255 && q[2] == area) {
                d = cs[2];
                return true;
              }
              // per is the weight of each counted pixel: 256 at opacity 255, otherwise the low
              // byte of opacity. With factor 2, opacity 255 and counts {1, 2, 1, 0}, wk is {0,
              // 512, 256, 0} and rest is 1024 - 768 = 256. Each channel is then (256 x d + 512 x
              // c1 + 256 x c2) / 1024.
              const std::uint64_t per = opacity == 255 ? 256 : (opacity & 255u);
              const std::uint64_t wk[4] = {0, q[1] * per, q[2] * per, q[3] * per};
              const std::uint64_t rest = whole - wk[1] - wk[2] - wk[3];
              if (wide) {
                std::uint32_t out = 0;
                // The 32-bit path mixes only the three low bytes, so the top byte of the result is
                // 0.
                for (int shift = 0; shift < 24; shift += 8) {
                  std::uint64_t t = rest * ((d >> shift) & 0xFFu);
                  for (int k = 1; k <= 3; ++k) t += wk[k] * ((cs[k] >> shift) & 0xFFu);
                  out |= static_cast<std::uint32_t>(std::min<std::uint64_t>(t / whole, 255))
                         << shift;
                }
                d = out;
                return true;
              }
              // Above 255, the destination keeps its full weight, the colours are added on top,
              // and each channel is capped at its mask before dividing. At 255 or below, the
              // destination gets whatever weight the colours leave.
              const std::uint64_t b = opacity > 255 ? whole : rest;
              auto channel = [&](std::uint32_t m) {
                std::uint64_t t = b * (d & m);
                for (int k = 1; k <= 3; ++k) t += wk[k] * (cs[k] & m);
                if (opacity > 255) t = std::min<std::uint64_t>(t, static_cast<std::uint64_t>(m) * whole);
                return static_cast<std::uint32_t>(t / whole) & m;
              };
              d = channel(c.r) | channel(c.g) | channel(c.b);
              return true;
            });
}

}  // namespace vorn
