// The masked stretched draw at one source pixel a destination pixel between 32-bit surfaces, on
// short rows at odd offsets with masks made of runs of 0 and 255: each result against a
// per-channel model written here, with the vector loops on and off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "graphics/dibx.h"
#include "graphics/vector_unit.h"
#include "surface_test_util.h"
#include "support/pixel_picture.h"

namespace vorn {
namespace {

using u32 = std::uint32_t;

using Picture = test::PixelPicture;

Picture RandomPicture(int w, int h, std::mt19937& gen) {
  Picture p{w, h, std::vector<u32>(static_cast<std::size_t>(w * h))};
  for (auto& v : p.px) v = static_cast<u32>(gen());
  return p;
}

// Runs of 0, of 255 and of other values (1, 254 and random ones), each 1 to 9 long.
Picture RunMask(int w, int h, std::mt19937& gen) {
  Picture p{w, h, {}};
  while (p.px.size() < static_cast<std::size_t>(w * h)) {
    const int kind = static_cast<int>(gen() % 3);
    const int length = 1 + static_cast<int>(gen() % 9);
    for (int i = 0; i < length; ++i) {
      static const u32 kOdd[] = {1, 254, 128};
      const u32 other = gen() % 2 ? kOdd[gen() % 3] : gen() & 0xFF;
      p.px.push_back(kind == 0 ? 0u : kind == 1 ? 255u : other);
    }
  }
  p.px.resize(static_cast<std::size_t>(w * h));
  return p;
}

void Load(TDIBX& surface, const Picture& p, int bits) {
  surface.SetSize(p.w, p.h, bits);
  const auto row = [&](int y) { return p.px.begin() + static_cast<std::ptrdiff_t>(y) * p.w; };
  for (int y = 0; y < p.h; ++y) test::SetRow(surface, y, std::vector<u32>(row(y), row(y + 1)));
}

// Mask 0 and a destination equal to its source leave it; every other pixel, 255 included, gets
// floor(((255 - w) x d + w x s) / 256) in its three low bytes with w = floor(full x m / 256),
// and a top byte of 0.
void ModelPixel(u32& d, u32 s, u32 m, u32 full) {
  if (m == 0 || d == s) return;
  const u32 w = full * m / 256;
  u32 out = 0;
  for (int b = 0; b < 3; ++b) {
    const u32 dv = (d >> (8 * b)) & 0xFF;
    const u32 sv = (s >> (8 * b)) & 0xFF;
    out |= ((dv * (255 - w) + sv * w) / 256) << (8 * b);
  }
  d = out;
}

struct Placement {
  int destX;    // left of the destination rectangle; negative or far right cuts the row
  int srcLeft;  // left of the source rectangle; beyond the source's right edge cuts the row
};

TEST(BlitStretchRows, OneToOneMaskedRowsMatchTheModel) {
  std::mt19937 gen(3131);
  const Placement kPlacements[] = {{1, 1}, {3, 5}, {-3, 3}, {7, 1}, {5, 7}};
  for (u32 opacity : {1u, 128u, 255u, 400u})
    for (int width = 1; width <= 17; ++width)
      for (const Placement& at : kPlacements) {
        const int height = 3;
        const int sourceWidth = width + 4;  // so that srcLeft 5 and 7 run past the right edge
        Picture src = RandomPicture(sourceWidth, height + 1, gen);
        Picture mask = RunMask(sourceWidth, height + 1, gen);
        Picture dst = RandomPicture(width + 8, height + 2, gen);
        // Some destination pixels equal the source pixel drawn onto them.
        for (int i = 0; i < width; i += 3)
          if (at.destX + i >= 0 && at.destX + i < dst.w && at.srcLeft + i < sourceWidth)
            dst.at(at.destX + i, 2) = src.at(at.srcLeft + i, 1);
        const TRect destRect{at.destX, 1, at.destX + width, 1 + height};
        const TRect srcRect{at.srcLeft, 0, at.srcLeft + width, height};

        Picture want = dst;
        const u32 full = std::min(opacity, 255u);
        for (int j = 0; j < height; ++j)
          for (int i = 0; i < width; ++i) {
            const int dx = at.destX + i, sx = at.srcLeft + i;
            if (dx < 0 || dx >= dst.w || sx >= sourceWidth) continue;
            ModelPixel(want.at(dx, 1 + j), src.at(sx, j), mask.at(sx, j), full);
          }

        for (bool vector : {true, false}) {
          TDIBX d, s, m;
          Load(d, dst, 32);
          Load(s, src, 32);
          Load(m, mask, 8);
          {
            ScopedVectorUnitOverride flag(vector);
            d.StretchDrawMask(destRect, s, srcRect, false, false, &m, opacity);
          }
          ASSERT_EQ(test::All(d), want.px) << "vector " << vector << " width " << width << " opacity "
                                         << opacity << " at " << at.destX << "/" << at.srcLeft;
        }
      }
}

// A surface drawn onto itself one pixel to the right: each pixel blends with what the pixel
// before it has just become, with the vector loops on as well.
TEST(BlitStretchRows, SurfaceDrawnOntoItselfTakesEachPixelInTurn) {
  std::mt19937 gen(99);
  for (int width : {5, 9, 17, 33}) {
    Picture pic = RandomPicture(width + 1, 2, gen);
    Picture mask = RunMask(width + 1, 2, gen);
    Picture want = pic;
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < width; ++i) ModelPixel(want.at(i + 1, j), want.at(i, j), mask.at(i, j), 200);
    for (bool vector : {true, false}) {
      TDIBX d, m;
      Load(d, pic, 32);
      Load(m, mask, 8);
      {
        ScopedVectorUnitOverride flag(vector);
        d.StretchDrawMask(TRect{1, 0, width + 1, 2}, d, TRect{0, 0, width, 2}, false, false, &m, 200);
      }
      ASSERT_EQ(test::All(d), want.px) << "vector " << vector << " width " << width;
    }
  }
}

}  // namespace
}  // namespace vorn
