/*
 * Fills, blends, adds and subtracts over rectangles, draws frames from those rectangles, and draws
 * a colour through an 8-bit mask. Each rectangle operation first clips with ClipFillRect. FillRect
 * then writes rows directly; the other operations hand RunFill a per-pixel op that returns true
 * when it changed the pixel. 32-bit surfaces use the four-channel helpers, and other depths use
 * the channel masks read from the surface. DrawFrameBands splits a frame into up to four bands,
 * and each band goes back through the matching rectangle operation, so each band is clipped on its
 * own. DrawColorMask clips like a blit and walks the mask as the source through RunBlit.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/blit_driver.h"
#include "graphics/blit_vector.h"
#include "graphics/vector_unit.h"
#include "graphics/custom_dibx.h"

namespace vorn {

using namespace blit;

namespace {

// Clips with the blit clipper, using a copy of the same rectangle as the source and no flips, then
// cuts the result to the draw limit. Returns false when nothing is left; area is only meaningful
// when it returns true.
bool ClipFillRect(TCustomDIBX& dest, const TRect& rect, TRect& area) {
  area = rect;
  TRect src = rect;
  if (!dest.ClipBlit(area, src, false, false)) return false;
  // ClipBlit keeps an uncut right or bottom side as given; a fill needs the cut rectangle.
  const TRect limit = surface_clip::DrawLimit(dest);
  area = surface_clip::Intersect(area, limit);
  return !surface_clip::IsEmptyRect(area);
}

}  // namespace

void TCustomDIBX::FillRect(const TRect& rect, std::uint32_t value) {
  TRect area;
  if (!ClipFillRect(*this, rect, area)) return;
  const int bits = GetBitCount();
  if (!IsByteDepth(bits)) return;
  LockGuard guard;
  std::uint8_t* p = guard.Lock(*this, area.left, area.top);
  if (p == nullptr) return;
  const int bpp = GetBytesPerPixel();
  const std::ptrdiff_t pitch = GetPitch();
  const int w = area.right - area.left;
  // The byte width of one row, computed in size_t so that w times bpp cannot overflow int.
  const auto row_bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(bpp);
  for (int j = 0; j < area.bottom - area.top; ++j) {
    std::uint8_t* row = p + pitch * j;
    // Every row after the first is a copy of it.
    if (j > 0) {
      std::memcpy(row, p, row_bytes);
      continue;
    }
    switch (bpp) {
      case 1:
        // At one byte per pixel, the low byte of value is the whole pixel, so memset fills the
        // row.
        std::memset(row, static_cast<int>(value & 0xFFu), static_cast<std::size_t>(w));
        break;
      case 4:
        // A zero 4-byte pixel is all zero bytes, so one memset does the row; any other 4-byte
        // value falls through to the doubling copy.
        if (value == 0) {
          std::memset(row, 0, row_bytes);
          break;
        }
        [[fallthrough]];
      default: {
        // One pixel, then what is filled copied after itself: a long row costs block copies.
        WritePixel(row, bpp, value);
        // Each copy takes no more than is already filled, so source and target never overlap.
        // Example: bpp 3 and w 5 give row_bytes 15; copies of 3, 6 and 3 bytes bring filled to 6,
        // 12 and 15.
        for (std::size_t filled = static_cast<std::size_t>(bpp); filled < row_bytes;) {
          const std::size_t copy = std::min(filled, row_bytes - filled);
          std::memcpy(row + filled, row, copy);
          filled += copy;
        }
        break;
      }
    }
  }
}

void TCustomDIBX::FillRectOpacity(const TRect& rect, std::uint32_t color, std::uint32_t opacity) {
  // Zero opacity draws nothing.
  if (opacity == 0) return;
  TRect area;
  if (!ClipFillRect(*this, rect, area)) return;
  const std::uint32_t w = Weight(opacity);
  const int bpp = GetBytesPerPixel();
  // The colour cut to the surface's raw pixel width. The per-pixel loops leave pixels already
  // equal to it untouched.
  const std::uint32_t same = color & RawPixelMask(bpp > 0 ? bpp : 4);
  if (GetBitCount() == 32) {
    if (VectorUnitAvailable() && vec::Compiled()) {
      // A source row of the colour turns the fill into the blend row loop.
      const int width = area.right - area.left;
      // One row of the colour serves as the source for every destination row.
      const std::vector<std::uint32_t> colors(static_cast<std::size_t>(width), color);
      LockGuard guard;
      std::uint8_t* p = guard.Lock(*this, area.left, area.top);
      if (p == nullptr) return;
      const std::ptrdiff_t pitch = GetPitch();
      for (int j = 0; j < area.bottom - area.top; ++j)
        vec::BlendRow32(reinterpret_cast<std::uint32_t*>(p + pitch * j), colors.data(), width, w, false, 0);
      return;
    }
    // Without the vector unit, the 32-bit blend goes pixel by pixel through Blend4.
    RunFill(*this, area, [&](std::uint32_t& d) {
      if (d == same) return false;
      d = Blend4(d, color, w);
      return true;
    });
    return;
  }
  // Other depths blend through the channel masks read from this surface.
  const Channels c = Channels::Of(*this);
  RunFill(*this, area, [&](std::uint32_t& d) {
    if (d == same) return false;
    d = Blend(d, color, w, c);
    return true;
  });
}

void TCustomDIBX::AddColorRect(const TRect& rect, std::uint32_t color) {
  TRect area;
  if (!ClipFillRect(*this, rect, area)) return;
  if (GetBitCount() == 32) {
    // Every pixel is rewritten, so the op always returns true.
    RunFill(*this, area, [&](std::uint32_t& d) {
      d = AddSaturate4(d, color);
      return true;
    });
    return;
  }
  const Channels c = Channels::Of(*this);
  RunFill(*this, area, [&](std::uint32_t& d) {
    d = AddSaturate(d, color, c);
    return true;
  });
}

void TCustomDIBX::SubColorRect(const TRect& rect, std::uint32_t color) {
  TRect area;
  if (!ClipFillRect(*this, rect, area)) return;
  if (GetBitCount() == 32) {
    RunFill(*this, area, [&](std::uint32_t& d) {
      d = SubFloor4(d, color);
      return true;
    });
    return;
  }
  const Channels c = Channels::Of(*this);
  RunFill(*this, area, [&](std::uint32_t& d) {
    d = SubFloor(d, color, c);
    return true;
  });
}

namespace {

// Top and bottom bands over the full width, then the sides between them when there is room.
template <class Band>
void DrawFrameBands(const TRect& r, int width, std::int64_t minSideHeight, Band&& band) {
  // The bands are computed in 64 bits so that sums such as r.top + w cannot overflow int before
  // Saturate32. Example: rect 0,0,10,10 with width 2 gives top rows 0-2, bottom rows 8-10 and h 6,
  // with sides at x 0-2 and 8-10 over rows 2-8.
  const std::int64_t w = width;
  auto rect = [](std::int64_t l, std::int64_t t, std::int64_t rr, std::int64_t b) {
    return TRect{surface_clip::Saturate32(l), surface_clip::Saturate32(t),
                 surface_clip::Saturate32(rr), surface_clip::Saturate32(b)};
  };
  band(rect(r.left, r.top, r.right, r.top + w));
  band(rect(r.left, r.bottom - w, r.right, r.bottom));
  const std::int64_t h = static_cast<std::int64_t>(r.bottom) - r.top - 2 * w;
  // When twice the width reaches the height, the top and bottom bands meet or overlap, h is below
  // 1 and no sides are drawn.
  if (h >= minSideHeight) {
    band(rect(r.left, r.top + w, r.left + w, r.top + w + h));
    band(rect(r.right - w, r.top + w, r.right, r.top + w + h));
  }
}

}  // namespace

void TCustomDIBX::FrameRect(const TRect& rect, int width, std::uint32_t color) {
  // FillRect clips each band on its own, so bands partly or wholly outside the surface are fine.
  DrawFrameBands(rect, width, 1, [&](const TRect& band) { FillRect(band, color); });
}

void TCustomDIBX::FrameRectOpacity(const TRect& rect, int width, std::uint32_t color,
                                   std::uint32_t opacity) {
  if (opacity == 0) return;
  DrawFrameBands(rect, width, 1,
                 [&](const TRect& band) { FillRectOpacity(band, color, opacity); });
}

void TCustomDIBX::FrameRectAdd(const TRect& rect, int width, std::uint32_t color) {
  DrawFrameBands(rect, width, 1, [&](const TRect& band) { AddColorRect(band, color); });
}

void TCustomDIBX::DrawColorMask(int x, int y, TCustomDIBX* mask, const TRect& srcRect,
                                bool flipH, bool flipV, std::uint32_t color,
                                std::uint32_t opacity) {
  if (opacity == 0 || mask == nullptr) return;
  TRect s = srcRect;
  // A destination rectangle the size of srcRect at x, y, summed in 64 bits before Saturate32.
  TRect d{x, y, surface_clip::Saturate32(static_cast<std::int64_t>(x) + s.right - s.left),
          surface_clip::Saturate32(static_cast<std::int64_t>(y) + s.bottom - s.top)};
  if (!ClipBlit(d, s, flipH, flipV)) return;
  // Only a non-empty source rectangle at non-negative coordinates goes on, since it indexes the
  // mask.
  if (s.left < 0 || s.top < 0 || s.left >= s.right || s.top >= s.bottom) return;
  // MaskCovers also requires 8 bits, so RunBlit reads the mask as one byte per pixel.
  if (!MaskCovers(mask, s)) return;
  const int bits = GetBitCount();
  const bool vectorRules = IsVectorDepth(bits);
  const Channels c = Channels::Of(*this);
  const int bpp = GetBytesPerPixel();
  const std::uint32_t same = color & RawPixelMask(bpp > 0 ? bpp : 4);
  BlitArea area{d, s};
  // The mask is the source: the op receives the mask value as s.
  RunBlit(*this, *mask, nullptr, area, flipH, flipV,
          [&](std::uint32_t& dv, std::uint32_t v, std::uint32_t) {
            v &= 0xFFu;
            // A mask value of 0 leaves the pixel as it is.
            if (v == 0) return false;
            std::uint32_t w;
            if (vectorRules) {
              if (dv == same) return false;
              // Example under the vector rules: opacity 128 and mask 200 give w = 25600 >> 8 =
              // 100. Opacity 255 or more uses the mask value itself, and a full mask on a 32-bit
              // surface uses the opacity unchanged.
              if (opacity >= 255) w = v;
              else if (bits == 32 && v == 255) w = opacity;
              else w = (opacity * v) >> 8;
            } else {
              w = (Weight(opacity) * v) >> 8;
            }
            dv = Blend(dv, color, w, c);
            return true;
          });
}

}  // namespace vorn
