// Drawing a cached glyph into a colour surface and its 8-bit alpha surface, with border, shadow,
// underline and strike-out. Colours are pixel values of the colour surface; mixing works on its
// channel bits so 15-, 16- and 32-bit surfaces blend alike.

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

#include "graphics/custom_dibx.h"
#include "text/font_pixel.h"

namespace vorn {
namespace {

// A rectangle in 64 bits, so that cell arithmetic with huge borders cannot overflow.
struct Box {
  // Edges are half-open: left and top lie inside, right and bottom do not, as Empty and every loop
  // over a box take them.
  std::int64_t left, top, right, bottom;
};

// A negative width or height counts as 0, so the box comes out empty rather than inverted:
// MakeBox(5, 5, -3, 2) is {5, 5, 5, 7}.
Box MakeBox(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height) {
  return Box{left, top, left + std::max<std::int64_t>(width, 0), top + std::max<std::int64_t>(height, 0)};
}

// The result is empty, with left ≥ right or top ≥ bottom, when the two do not meet; callers test
// it with Empty or let their loops run zero times.
Box Intersect(const Box& a, const TRect& clip) {
  return Box{std::max<std::int64_t>(a.left, clip.left), std::max<std::int64_t>(a.top, clip.top),
             std::min<std::int64_t>(a.right, clip.right), std::min<std::int64_t>(a.bottom, clip.bottom)};
}

bool Empty(const Box& b) { return b.left >= b.right || b.top >= b.bottom; }

TRect ToRect(const Box& b) {
  // Each edge is clamped into the int32 range, so a box reaching past it reports the largest
  // rectangle TRect holds instead of wrapping.
  auto c = [](std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); };
  return TRect{c(b.left), c(b.top), c(b.right), c(b.bottom)};
}

// The pair of surfaces one DrawTo writes. Pixels are reached from each surface's first row and
// pitch, locked once: a glyph with a wide border touches each pixel hundreds of times.
class Planes {
 public:
  // Colour access is set up only for 15-, 16- and 32-bit surfaces and alpha only for an 8-bit one;
  // otherwise that base stays null, every read of the surface gives 0 and every write is dropped.
  Planes(TCustomDIBX& color, TCustomDIBX& alpha) {
    bits_ = color.GetBitCount();
    colorClip_ = ClipOf(color);
    alphaClip_ = ClipOf(alpha);
    if ((bits_ == 15 || bits_ == 16 || bits_ == 32) && !RectIsEmpty(colorClip_)) {
      colorBase_ = color.Lock(0, 0);
      colorPitch_ = color.GetPitch();
    }
    if (alpha.GetBitCount() == 8 && !RectIsEmpty(alphaClip_)) {
      alphaBase_ = alpha.Lock(0, 0);
      alphaPitch_ = alpha.GetPitch();
    }
    const std::uint32_t masks[3] = {color.GetRedMask(), color.GetGreenMask(), color.GetBlueMask()};
    for (std::uint32_t mask : masks) {
      if (mask == 0) continue;
      // A zero mask is left out, so Mix blends only the channels the format reports; each
      // channel's shift is the position of its lowest set bit.
      channels_[channelCount_++] = Channel{mask, std::countr_zero(mask)};
    }
  }

  // Where any write can land: stamps outside it are skipped whole.
  TRect Reach() const {
    // An empty clip adds nothing, so with one clip empty the reach is the other's clip. The union
    // may hold pixels inside only one clip, where each write to the other surface is dropped by
    // its own test.
    if (RectIsEmpty(colorClip_)) return alphaClip_;
    if (RectIsEmpty(alphaClip_)) return colorClip_;
    return UnionRect(colorClip_, alphaClip_);
  }

  std::uint8_t Alpha(int x, int y) const {
    // With no alpha surface, or outside its clip, the pixel reads as 0, fully transparent, and
    // OverComposite then treats it as empty ground.
    if (alphaBase_ == nullptr || !Inside(alphaClip_, x, y)) return 0;
    return *AlphaAt(x, y);
  }
  void SetAlpha(int x, int y, std::uint8_t value) {
    if (alphaBase_ != nullptr && Inside(alphaClip_, x, y)) *AlphaAt(x, y) = value;
  }
  std::uint32_t Color(int x, int y) const {
    if (colorBase_ == nullptr || !Inside(colorClip_, x, y)) return 0;
    // 32-bit pixels are four bytes and the others two; memcpy reads them whatever the row
    // alignment.
    if (bits_ == 32) {
      std::uint32_t v;
      std::memcpy(&v, ColorAt(x, y), 4);
      return v;
    }
    std::uint16_t v;
    std::memcpy(&v, ColorAt(x, y), 2);
    return v;
  }
  void SetColor(int x, int y, std::uint32_t value) {
    if (colorBase_ == nullptr || !Inside(colorClip_, x, y)) return;
    if (bits_ == 32) {
      std::memcpy(ColorAt(x, y), &value, 4);
    } else {
      // For two-byte formats only the low 16 bits of value are stored.
      const auto v = static_cast<std::uint16_t>(value);
      std::memcpy(ColorAt(x, y), &v, 2);
    }
  }
  // Each channel (weight × a + (255 − weight) × b) / 256, on the format's channel bits.
  std::uint32_t Mix(std::uint32_t weight, std::uint32_t a, std::uint32_t b) const {
    // Only masked channel bits are ORed in, so bits outside the three masks, such as a 32-bit
    // format's spare byte, come out 0.
    std::uint32_t result = 0;
    for (int i = 0; i < channelCount_; ++i) {
      const Channel& channel = channels_[i];
      const std::uint32_t ca = (a & channel.mask) >> channel.shift, cb = (b & channel.mask) >> channel.shift;
      // Dividing by 256 rounds down a little: weight 128 with a = 31 and b = 0 gives 3968 / 256 =
      // 15, and weight 255 with a = 31 gives 30.
      const std::uint32_t mixed = (weight * ca + (255 - weight) * cb) / 256;
      result |= (mixed << channel.shift) & channel.mask;
    }
    return result;
  }

  // Coverage c laid over what the pair holds, in colour value.
  void OverComposite(int x, int y, std::uint32_t c, std::uint32_t value) {
    // Zero coverage changes nothing, and full coverage replaces colour and alpha outright,
    // skipping the arithmetic below.
    if (c == 0) return;
    if (c == 255) {
      SetColor(x, y, value);
      SetAlpha(x, y, 255);
      return;
    }
    const std::uint32_t a = Alpha(x, y);
    // The new coverage fills the part of the pixel still transparent. With a = 128 and c = 128,
    // combined = 128 + 128 × 127 / 255 = 191 and f = 128 × 255 / 191 = 170, so the new colour
    // takes 170 of 255 in the mix. With a = 0, combined is c and f is 255.
    const std::uint32_t combined = a + c * (255 - a) / 255;
    const std::uint32_t f = combined == 0 ? 255 : c * 255 / combined;
    SetColor(x, y, Mix(f, value, Color(x, y)));
    SetAlpha(x, y, static_cast<std::uint8_t>(combined));
  }

  // Whether both surfaces take writes within one clip: rows of coverage can then be laid over
  // them without a test a pixel.
  bool Uniform() const {
    // A point in the shared clip is then valid for both surfaces, so rows can be written through
    // raw pointers.
    return colorBase_ != nullptr && alphaBase_ != nullptr && colorClip_ == alphaClip_;
  }
  const TRect& UniformClip() const { return colorClip_; }
  // OverComposite of coverage[0 .. right - left) at (left .. right, y), all within the uniform clip.
  void OverCompositeRow(int left, int right, int y, const std::uint8_t* coverage, std::uint32_t value) {
    // The caller must keep left to right and y inside UniformClip: no bound is checked on this
    // path.
    if (bits_ == 32) {
      OverCompositeRowOf<std::uint32_t>(left, right, y, coverage, value);
    } else {
      OverCompositeRowOf<std::uint16_t>(left, right, y, coverage, value);
    }
  }

  // A solid rectangle at alpha 255, in a colour or leaving the colour surface alone.
  void Fill(const Box& box, const std::uint32_t* value) {
    // The box is clipped to the reach, then each pixel still goes through SetAlpha and SetColor,
    // which drop writes outside their own surface's clip. A null value leaves colour as it is and
    // only makes the pixels opaque.
    const Box clipped = Intersect(box, Reach());
    for (std::int64_t y = clipped.top; y < clipped.bottom; ++y) {
      for (std::int64_t x = clipped.left; x < clipped.right; ++x) {
        SetAlpha(static_cast<int>(x), static_cast<int>(y), 255);
        if (value != nullptr) SetColor(static_cast<int>(x), static_cast<int>(y), *value);
      }
    }
  }

  void ClearAlpha(const Box& box) {
    // Only alpha is cleared; the colour underneath stays but is hidden by alpha 0.
    const Box clipped = Intersect(box, alphaClip_);
    for (std::int64_t y = clipped.top; y < clipped.bottom; ++y) {
      for (std::int64_t x = clipped.left; x < clipped.right; ++x) SetAlpha(static_cast<int>(x), static_cast<int>(y), 0);
    }
  }

 private:
  struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
  };

  template <class Pixel>
  void OverCompositeRowOf(int left, int right, int y, const std::uint8_t* coverage, std::uint32_t value) {
    // Gives the same result as OverComposite, pixel by pixel, but walks one pointer per surface:
    // alpha steps one byte and colour the pixel size.
    std::uint8_t* alpha = AlphaAt(left, y);
    std::uint8_t* color = ColorAt(left, y);
    const auto pixel = static_cast<Pixel>(value);
    for (int i = 0; i < right - left; ++i, color += sizeof(Pixel)) {
      const std::uint32_t c = coverage[i];
      if (c == 0) continue;
      if (c == 255) {
        std::memcpy(color, &pixel, sizeof(Pixel));
        alpha[i] = 255;
        continue;
      }
      const std::uint32_t a = alpha[i];
      const std::uint32_t combined = a + c * (255 - a) / 255;
      const std::uint32_t f = combined == 0 ? 255 : c * 255 / combined;
      Pixel old;
      std::memcpy(&old, color, sizeof(Pixel));
      const auto mixed = static_cast<Pixel>(Mix(f, value, old));
      std::memcpy(color, &mixed, sizeof(Pixel));
      alpha[i] = static_cast<std::uint8_t>(combined);
    }
  }

  static TRect ClipOf(TCustomDIBX& surface) {
    // Every write is confined to the surface's dirty rectangle cut to its bounds, so that
    // rectangle decides which pixels a draw can touch.
    return ClipRectTo(surface.GetDirtyRect(), TRect{0, 0, surface.GetWidth(), surface.GetHeight()});
  }
  static bool Inside(const TRect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
  // The pitch is the byte step from row to row; ColorAt widens x to ptrdiff_t before scaling it by
  // the pixel size.
  std::uint8_t* AlphaAt(int x, int y) const { return alphaBase_ + alphaPitch_ * y + x; }
  std::uint8_t* ColorAt(int x, int y) const {
    return colorBase_ + colorPitch_ * y + static_cast<std::ptrdiff_t>(x) * (bits_ == 32 ? 4 : 2);
  }

  // Read by ColorAt and the row writer to choose 2- or 4-byte pixels.
  int bits_ = 0;
  TRect colorClip_{};
  TRect alphaClip_{};
  std::uint8_t* colorBase_ = nullptr;
  std::ptrdiff_t colorPitch_ = 0;
  std::uint8_t* alphaBase_ = nullptr;
  std::ptrdiff_t alphaPitch_ = 0;
  // Only the first channelCount_ entries are set, one for each non-zero colour mask.
  Channel channels_[3] = {};
  int channelCount_ = 0;
};

// The rendered part of the glyph placed with its box at (gx, gy).
Box PartAt(const TFontPixel& glyph, std::int64_t gx, std::int64_t gy) {
  // part is the held window in bitmap coordinates; DropPixels zeroes it, so a glyph without pixels
  // gives an empty box.
  return Box{gx + glyph.part.left, gy + glyph.part.top, gx + glyph.part.right, gy + glyph.part.bottom};
}

// Calls visit(x, y, coverage) for each covered pixel of the glyph placed at (gx, gy) that lies
// within the reach of the planes.
template <class Visit>
void ForEachCovered(const TFontPixel& glyph, Planes& planes, std::int64_t gx, std::int64_t gy, Visit visit) {
  const TRect reach = planes.Reach();
  // Only the held part, cut to the reach, is walked; coverage is read in bitmap coordinates by
  // taking away the placement.
  const Box box = Intersect(PartAt(glyph, gx, gy), reach);
  for (std::int64_t y = box.top; y < box.bottom; ++y) {
    for (std::int64_t x = box.left; x < box.right; ++x) {
      const std::uint8_t c = glyph.Coverage(static_cast<int>(x - gx), static_cast<int>(y - gy));
      if (c != 0) visit(static_cast<int>(x), static_cast<int>(y), c);
    }
  }
}

// The glyph's coverage stamped at every offset of the (2k + 1) square but the centre. Offsets
// whose stamp lies wholly outside the reach are skipped without visiting their pixels.
void DrawBordered(const TFontPixel& glyph, Planes& planes, std::int64_t gx, std::int64_t gy, std::int64_t k,
                  std::uint32_t value) {
  const TRect reach = planes.Reach();
  if (RectIsEmpty(reach)) return;
  // Offsets are cut to those whose stamp can touch the reach, a stamp at gx + dx spanning gx + dx
  // to gx + dx + bitmapWidth − 1. With k = 2, gx = 10, bitmapWidth = 5 and reach 0 to 12, dx runs
  // from max(−2, −14) = −2 to min(2, 1) = 1. Rows are cut the same way.
  const std::int64_t dxLow = std::max(-k, reach.left - (gx + glyph.bitmapWidth) + 1);
  const std::int64_t dxHigh = std::min(k, reach.right - 1 - gx);
  const std::int64_t dyLow = std::max(-k, reach.top - (gy + glyph.bitmapHeight) + 1);
  const std::int64_t dyHigh = std::min(k, reach.bottom - 1 - gy);
  const bool uniform = planes.Uniform();
  for (std::int64_t dy = dyLow; dy <= dyHigh; ++dy) {
    for (std::int64_t dx = dxLow; dx <= dxHigh; ++dx) {
      // The centre is where the caller lays the glyph itself.
      if (dx == 0 && dy == 0) continue;
      const std::int64_t sx = gx + dx, sy = gy + dy;
      // Without a shared clip, each pixel goes through the clip tests of OverComposite.
      if (!uniform) {
        ForEachCovered(glyph, planes, sx, sy,
                       [&](int x, int y, std::uint8_t c) { planes.OverComposite(x, y, c, value); });
        continue;
      }
      const Box part = PartAt(glyph, sx, sy);
      const Box box = Intersect(part, planes.UniformClip());
      for (std::int64_t y = box.top; y < box.bottom; ++y) {
        // The bitmap holds only the part, row-major at the part's width, so the row begins at y's
        // row within the part and the column where the clipped box starts.
        const std::uint8_t* row = glyph.bitmap.data() + (y - part.top) * (part.right - part.left) + (box.left - part.left);
        planes.OverCompositeRow(static_cast<int>(box.left), static_cast<int>(box.right), static_cast<int>(y), row,
                                value);
      }
    }
  }
}

}  // namespace

// Pushes the glyph right so it sits centred in a cell as wide as the smaller of width and the font
// size. Nothing is added when originX and the trailing space already fill the free room, or when
// there is no manager to measure with.
std::int32_t TFontPixel::CentringOffset(std::int32_t width) {
  const std::int64_t g = std::min<std::int64_t>(width, key_.size);
  const std::int64_t free = g - bitmapWidth;
  if (static_cast<std::int64_t>(originX) + advanceExtra >= free || owner_ == nullptr) return 0;
  const gdi::AbcWidths abc = owner_->MeasureAbc(key_.code, key_.face, key_.flags, key_.size);
  const std::int64_t a = abc.abcA, b = abc.abcB, c = abc.abcC;
  std::int64_t offset = 0;
  // A negative C can bring the sum to 0 or below: the proportional split then means nothing.
  if (a + c != 0 && a + b + c > 0) {
    // With free = 24 − 10 = 14, originX 1 and widths 2, 10 and 2, this gives round(14 × 7 / 14) =
    // 7, and 7 − 1 = 6 is returned.
    offset = static_cast<std::int64_t>(
        std::nearbyint(static_cast<double>(free) * (static_cast<double>(a) + static_cast<double>(b) / 2.0) /
                       static_cast<double>(a + b + c)));
  } else {
    // All-zero widths from a failed measure also land here: free 14 gives 7.
    offset = free / 2;
  }
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(offset - originX, 0, INT32_MAX));
}

// Layers go down in order: shadow with its lines, then underline, then border and glyph, then
// strike-out, so each later layer covers the earlier ones. drawn gets the unclipped box of
// everything laid.
void TFontPixel::DrawTo(TCustomDIBX& color, TCustomDIBX& alpha, bool clearFirst, TRect& drawn,
                        std::uint32_t shadowColor, std::uint32_t borderColor, std::uint32_t textColor, bool isLast,
                        bool isFirst, std::int32_t shadow, std::int32_t border, std::int32_t left, std::int32_t top,
                        std::int32_t width, std::int32_t height) {
  // Reset first, so a glyph without a bitmap reports an empty rectangle.
  drawn = TRect{};
  if (!HasBitmap()) return;
  // Negative border and shadow widths count as none.
  const std::int64_t k = std::max(border, 0), d = std::max(shadow, 0);
  const std::int64_t l = left, t = top, w = width, h = height;
  const std::int64_t u = underline, st = strikeTop, sth = strikeThickness;
  const std::int64_t gx = l + originX + CentringOffset(width);
  const std::int64_t gy = t + originY;
  Planes planes(color, alpha);
  if (owner_ != nullptr) {
    // The box's pixels any stamp below lays within reach: stamps lie from 0 to 2k + d right of
    // and below (gx, gy).
    const TRect reach = planes.Reach();
    const std::int64_t spread = 2 * k + d;
    const auto local = [](std::int64_t v) {
      return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    if (!RectIsEmpty(reach)) {
      // A bitmap pixel p lands at gx + o + p for stamp offsets o from 0 to spread, so it can reach
      // the surfaces only when reach.left − gx − spread ≤ p < reach.right − gx. Cover fetches that
      // window, which must happen before any Coverage read below.
      owner_->Cover(*this, TRect{local(reach.left - gx - spread), local(reach.top - gy - spread),
                                 local(reach.right - gx), local(reach.bottom - gy)});
    }
  }
  // Starts as the glyph's full cell with border on both sides plus shadow: a 10 × 12 bitmap with k
  // = 2 and d = 3 gives 17 × 19 at (gx, gy).
  Box reported = MakeBox(gx, gy, bitmapWidth + 2 * k + d, bitmapHeight + 2 * k + d);
  auto line = [&](const Box& box, const std::uint32_t* value) {
    // Empty boxes are skipped so they cannot stretch the reported box.
    if (Empty(box)) return;
    planes.Fill(box, value);
    reported = Box{std::min(reported.left, box.left), std::min(reported.top, box.top),
                   std::max(reported.right, box.right), std::max(reported.bottom, box.bottom)};
  };

  if (k == 0 && d == 0) {
    if (clearFirst) {
      // The whole bitmap box is made text-coloured, then its alpha is overwritten with coverage,
      // so coverage alone decides what shows, 0 included.
      planes.Fill(MakeBox(gx, gy, bitmapWidth, bitmapHeight), &textColor);
      const Box box = Intersect(MakeBox(gx, gy, bitmapWidth, bitmapHeight), planes.Reach());
      for (std::int64_t y = box.top; y < box.bottom; ++y) {
        for (std::int64_t x = box.left; x < box.right; ++x) {
          planes.SetAlpha(static_cast<int>(x), static_cast<int>(y),
                          Coverage(static_cast<int>(x - gx), static_cast<int>(y - gy)));
        }
      }
    } else {
      ForEachCovered(*this, planes, gx, gy, [&](int x, int y, std::uint8_t c) {
        planes.SetColor(x, y, textColor);
        // Alpha keeps the larger value, so a glyph laid over earlier pixels never makes them more
        // transparent.
        planes.SetAlpha(x, y, std::max(planes.Alpha(x, y), c));
      });
    }
    // The underline takes the box's bottom u rows and strike-out starts st rows below its top; a
    // null colour makes them opaque in whatever colour the surface already holds.
    if (u > 0) line(MakeBox(l, t + h - u, w, u), nullptr);
    if (sth > 0) line(MakeBox(l, t + st, w, sth), nullptr);
    drawn = ToRect(reported);
    return;
  }

  // Clears only the cell box as it stands now, before any line widens it.
  if (clearFirst) planes.ClearAlpha(reported);
  if (d > 0) {
    // On the first glyph of a run the shadow lines start d to the right.
    const std::int64_t shift = isFirst ? d : 0;
    if (u > 0) line(MakeBox(l + shift, t + h - 2 * k - u, w, 2 * k + u), &shadowColor);
    if (k == 0) {
      const Box box = Intersect(MakeBox(gx + d, gy + d, bitmapWidth, bitmapHeight), planes.Reach());
      for (std::int64_t y = box.top; y < box.bottom; ++y) {
        for (std::int64_t x = box.left; x < box.right; ++x) {
          // Without a border the shadow is copied, not composited: alpha is set to the coverage, 0
          // included, and colour changes only where covered.
          const std::uint8_t c = Coverage(static_cast<int>(x - gx - d), static_cast<int>(y - gy - d));
          planes.SetAlpha(static_cast<int>(x), static_cast<int>(y), c);
          if (c != 0) planes.SetColor(static_cast<int>(x), static_cast<int>(y), shadowColor);
        }
      }
    } else {
      // The shadow lies d further right and down than the bordered glyph, which is placed at gx +
      // k.
      DrawBordered(*this, planes, gx + k + d, gy + k + d, k, shadowColor);
    }
    if (sth > 0) line(MakeBox(l + shift, t + d + st, w, 2 * k + sth), &shadowColor);
  }
  if (u > 0) {
    // On the last glyph the text underline is shortened by d.
    const std::int64_t uw = w - (isLast ? d : 0);
    // With its k-row borders above and below, the underline band spans t + h − d − 2k − u to t + h
    // − d: the shadow underline's band raised by d.
    const std::int64_t uy = t + h - d - k - u;
    line(MakeBox(l, uy, uw, u), &textColor);
    if (k > 0) {
      line(MakeBox(l, uy - k, uw, k), &borderColor);
      line(MakeBox(l, uy + u, uw, k), &borderColor);
    }
  }
  if (k == 0) {
    ForEachCovered(*this, planes, gx, gy,
                   [&](int x, int y, std::uint8_t c) { planes.OverComposite(x, y, c, textColor); });
  } else {
    // The border is stamped around the glyph's own place at gx + k before the glyph goes on top.
    DrawBordered(*this, planes, gx + k, gy + k, k, borderColor);
    ForEachCovered(*this, planes, gx + k, gy + k, [&](int x, int y, std::uint8_t c) {
      planes.SetAlpha(x, y, 255);
      // Covered pixels become opaque, and partial coverage blends text into the border colour
      // rather than into the background: c = 128 gives Mix(128, text, border), about half of each.
      planes.SetColor(x, y, c == 255 ? textColor : planes.Mix(c, textColor, borderColor));
    });
  }
  if (sth > 0) {
    // Strike-out is moved down by k, the border's top width, and gets k rows of border above and
    // below.
    const std::int64_t sy = t + k + st;
    line(MakeBox(l, sy, w, sth), &textColor);
    if (k > 0) {
      line(MakeBox(l, sy - k, w, k), &borderColor);
      line(MakeBox(l, sy + sth, w, k), &borderColor);
    }
  }
  drawn = ToRect(reported);
}

}  // namespace vorn
