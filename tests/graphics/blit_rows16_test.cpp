// DrawOpacity and DrawAdd between 15- and 16-bit surfaces on rows long enough for every vector
// step: each result against a per-channel model written here, with the vector loops on and off,
// with and without a colour key, including pixels equal to their destination and 5-5-5 pixels
// whose unused top bit is set.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "graphics/dibx.h"
#include "graphics/vector_unit.h"

namespace vorn {
namespace {

using u32 = std::uint32_t;

// Where red sits and how far green reaches: 16 bits is 5-6-5 (red at 11, green up to 63), 15 bits
// is 5-5-5 (red at 10, green up to 31).
struct Layout {
  int bits;
  int redShift;
  u32 greenMax;
};

const Layout kLayouts[] = {{16, 11, 63}, {15, 10, 31}};

// Each channel shifted down, combined by f, shifted back; the 5-5-5 top bit ends up 0.
template <class F>
u32 PerChannel(const Layout& l, u32 d, u32 s, F f) {
  const u32 shifts[] = {static_cast<u32>(l.redShift), 5, 0};
  const u32 maxima[] = {31, l.greenMax, 31};
  u32 out = 0;
  for (int c = 0; c < 3; ++c)
    out |= f((d >> shifts[c]) & maxima[c], (s >> shifts[c]) & maxima[c], maxima[c]) << shifts[c];
  return out;
}

enum class Op { Opacity, Add };

TEST(BlitRows16, OpacityAndAddMatchTheModelWithAndWithoutVectors) {
  std::mt19937 gen(1616);
  for (const Layout& layout : kLayouts)
    for (Op op : {Op::Opacity, Op::Add})
      for (u32 amount : {1u, 100u, 128u, 255u, 256u, 999u})
        for (bool keyed : {false, true})
          for (bool vector : {true, false})
            for (int width : {1, 7, 8, 9, 15, 16, 17, 23, 31, 33, 64, 131}) {
              const int height = 3;
              TDIBX src, dst;
              src.SetSize(width, height, layout.bits);
              dst.SetSize(width + 5, height, layout.bits);
              // 0x1234 fits both depths; the mask keeps it a valid 15-bit key.
              const u32 key = 0x1234 & (layout.bits == 15 ? 0x7FFFu : 0xFFFFu);
              src.ColorKey = keyed ? static_cast<std::int32_t>(key) : -1;
              std::vector<u32> before;
              for (int y = 0; y < height; ++y)
                for (int x = 0; x < width + 5; ++x) {
                  const u32 v = gen() & 0xFFFF;
                  dst.SetPixel(x, y, v);
                  // Random 16-bit values may set the unused 5-5-5 top bit; the model starts from
                  // what GetPixel returns after each SetPixel.
                  before.push_back(dst.GetPixel(x, y));
                }
              for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                  const int pick = static_cast<int>(gen() % 8);
                  // Pick 0 writes the key, pick 1 copies the destination pixel it will land on
                  // (offset 2), the rest are random.
                  const u32 v = pick == 0 ? key : pick == 1 ? before[static_cast<std::size_t>(y * (width + 5) + x + 2)]
                                                            : gen() & 0xFFFF;
                  src.SetPixel(x, y, v);
                }
              std::vector<u32> want = before;
              // Add clamps at 256, opacity at 255: 999 becomes 256 or 255.
              const u32 w = op == Op::Add ? std::min(amount, 256u) : std::min(amount, 255u);
              for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                  u32& d = want[static_cast<std::size_t>(y * (width + 5) + x + 2)];
                  const u32 s = src.GetPixel(x, y);
                  if (keyed && s == key) continue;
                  if (op == Op::Opacity) {
                    // Only opacity skips equal pixels, compared as whole 16-bit values, so 5-5-5
                    // pixels differing only in the top bit are still blended.
                    if (s == d) continue;
                    // Worked example at w 128: dc 31 and sc 0 give 127 x 31 / 256 = 3937 / 256 =
                    // 15.
                    d = PerChannel(layout, d, s, [&](u32 dc, u32 sc, u32) { return ((255 - w) * dc + w * sc) / 256; });
                  } else {
                    d = PerChannel(layout, d, s,
                                   [&](u32 dc, u32 sc, u32 top) { return std::min(dc + sc * w / 256, top); });
                  }
                }
              {
                ScopedVectorUnitOverride flag(vector);
                if (op == Op::Opacity) {
                  // The blit lands at x 2, matching the model's offset of 2.
                  dst.DrawOpacity(2, 0, src, src.GetBoundsRect(), keyed, false, false, amount);
                } else {
                  dst.DrawAdd(2, 0, src, src.GetBoundsRect(), keyed, false, false, amount);
                }
              }
              std::vector<u32> got;
              for (int y = 0; y < height; ++y)
                for (int x = 0; x < width + 5; ++x) got.push_back(dst.GetPixel(x, y));
              ASSERT_EQ(got, want) << "bits " << layout.bits << (op == Op::Add ? " add " : " opacity ") << amount
                                   << " keyed " << keyed << " vector " << vector << " width " << width;
            }
}

}  // namespace
}  // namespace vorn
