/*
 * Checks Framebuffer, a grid of 32-bit pixels. The tests cover construction with a fill, Resize
 * keeping the pixels that still fit and filling the rest, copies, moves and FillRect. StretchBlit
 * is checked as it copies a source rectangle into a target with nearest-pixel scaling and
 * clipping. BlitSourcePixels is checked as it widens 16-bit 5-5-5 and 5-6-5 rows to 8 bits a
 * channel.
 */
#include "platform/framebuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace vorn::platform {
namespace {

TEST(Framebuffer, ResizeKeepsThePixelsThatFitAndFillsTheRest) {
  struct Case {
    int width, height;
  };
  // From 3 x 2: same width taller and shorter, wider, narrower, both, nothing, and back from nothing.
  const Case cases[] = {{3, 2}, {3, 4}, {3, 1}, {5, 2}, {2, 2}, {4, 3}, {1, 1}, {0, 0}, {3, 0}};
  for (const Case& c : cases) {
    Framebuffer buffer(3, 2, 0);
    for (int y = 0; y < 2; ++y) {
      // Row 0 holds 1, 2, 3 and row 1 holds 11, 12, 13, so each kept pixel shows where it came
      // from.
      for (int x = 0; x < 3; ++x) buffer.row(y)[x] = static_cast<std::uint32_t>(10 * y + x + 1);
    }
    buffer.Resize(c.width, c.height, 99);
    ASSERT_EQ(buffer.width(), c.width);
    ASSERT_EQ(buffer.height(), c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const std::uint32_t kept = x < 3 && y < 2 ? static_cast<std::uint32_t>(10 * y + x + 1) : 99;
        EXPECT_EQ(buffer.Pixel(x, y), kept) << c.width << "x" << c.height << " at " << x << "," << y;
      }
    }
    buffer.Resize(2, 1, 5);
    // Pixel (1, 0) survives only if the first resize kept it. After 1 x 1 or any zero size it is
    // refilled with 5; otherwise it is still 2.
    EXPECT_EQ(buffer.Pixel(1, 0), c.width >= 2 && c.height >= 1 ? 2u : 5u) << c.width << "x" << c.height;
  }
}

// A buffer still all zero skips the copy on a resize and a zero fill; each way of writing to it
// (a row, the data pointer taken before the write, a fill) must still carry its pixels over.
TEST(Framebuffer, WritesThroughAnyAccessSurviveResizeAndZeroFill) {
  struct Case {
    const char* what;
    void (*write)(Framebuffer&);
    std::uint32_t at_2_1;  // what the write leaves at (2, 1)
  };
  const Case cases[] = {
      {"nothing", [](Framebuffer&) {}, 0},
      {"a row", [](Framebuffer& b) { b.row(1)[2] = 7; }, 7},
      {"the data pointer", [](Framebuffer& b) {
         std::uint32_t* pixels = b.data();
         // Index 3 + 2 is (2, 1) with rows packed three pixels apart, the same pixel the other
         // writes reach.
         pixels[3 + 2] = 7;
       },
       7},
      {"a fill", [](Framebuffer& b) { b.FillRect(Rect{2, 1, 1, 1}, 7); }, 7},
  };
  for (const Case& c : cases) {
    const std::uint32_t expected = c.at_2_1;
    Framebuffer buffer(3, 2);
    c.write(buffer);
    // The copy is taken before any resize, so it checks that copying carries the write over.
    Framebuffer copy(buffer);
    EXPECT_EQ(copy.Pixel(2, 1), expected) << c.what;
    buffer.Resize(5, 4);
    EXPECT_EQ(buffer.Pixel(2, 1), expected) << c.what;
    EXPECT_EQ(buffer.Pixel(4, 3), 0u) << c.what;
    // Growing with a fill of 9 puts 9 in the new rows. The next grow, without a fill, must keep
    // them.
    buffer.Resize(5, 6, 9);
    EXPECT_EQ(buffer.Pixel(2, 1), expected) << c.what;
    EXPECT_EQ(buffer.Pixel(4, 5), 9u) << c.what;
    buffer.Resize(6, 6);
    EXPECT_EQ(buffer.Pixel(4, 5), 9u) << c.what;
    // The buffer now holds nonzero pixels, so a zero fill must clear every one of them.
    buffer.FillRect(buffer.bounds(), 0);
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 6; ++x) ASSERT_EQ(buffer.Pixel(x, y), 0u) << c.what << " at " << x << "," << y;
    }
  }
}

// A copy owns pixels of its own; a buffer moved from is left empty; a filled buffer is filled
// everywhere and a zeroed one zero everywhere.
TEST(Framebuffer, CopiesAreIndependentAndMovesLeaveAnEmptyBuffer) {
  Framebuffer filled(3, 2, 7);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) ASSERT_EQ(filled.Pixel(x, y), 7u);
  }
  // A buffer built without a fill starts at zero.
  EXPECT_EQ(Framebuffer(4, 4).Pixel(3, 3), 0u);
  Framebuffer copy(filled);
  copy.row(1)[2] = 9;
  EXPECT_EQ(filled.Pixel(2, 1), 7u);
  Framebuffer assigned;
  assigned = copy;
  EXPECT_EQ(assigned.Pixel(2, 1), 9u);
  Framebuffer moved(std::move(assigned));
  EXPECT_EQ(moved.Pixel(2, 1), 9u);
  EXPECT_EQ(assigned.width(), 0);
  EXPECT_EQ(assigned.height(), 0);
  EXPECT_EQ(assigned.data(), nullptr);
  assigned = std::move(moved);
  EXPECT_EQ(assigned.Pixel(2, 1), 9u);
  EXPECT_EQ(moved.data(), nullptr);
  // A buffer of zero width holds no pixels, and neither does its copy.
  Framebuffer empty(0, 5);
  EXPECT_EQ(Framebuffer(empty).data(), nullptr);
}

TEST(StretchBlit, CopiesOneToOneClippedToTheTarget) {
  const std::uint32_t src[] = {1, 2, 3, 4, 5, 6};  // 3 x 2
  Framebuffer target(4, 4, 0);
  const PixelView view{src, 3, 2, 3};
  // Destination {2, 3, 3, 2} on a 4 x 4 target keeps only columns 2 and 3 of row 3. The touched
  // rectangle is therefore {2, 3, 2, 1}, and only source pixels 1 and 2 land.
  const Rect touched = StretchBlit(target, view, Rect{0, 0, 3, 2}, Rect{2, 3, 3, 2}, target.bounds());
  EXPECT_EQ(touched, (Rect{2, 3, 2, 1}));
  EXPECT_EQ(target.Pixel(2, 3), 1u);
  EXPECT_EQ(target.Pixel(3, 3), 2u);
  EXPECT_EQ(target.Pixel(1, 3), 0u);
}

TEST(StretchBlit, DoublesWithNearestPixelInsideTheClip) {
  const std::uint32_t src[] = {1, 2, 3, 4};  // 2 x 2
  Framebuffer target(4, 4, 0);
  // Each source pixel covers a 2 x 2 block. The clip ends before row 3, which stays 0.
  StretchBlit(target, PixelView{src, 2, 2, 2}, Rect{0, 0, 2, 2}, Rect{0, 0, 4, 4}, Rect{0, 0, 4, 3});
  const std::uint32_t expected[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {0, 0, 0, 0}};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(target.Pixel(x, y), expected[y][x]) << x << "," << y;
  }
}

TEST(StretchBlit, SourceRectangleOutsideThePixelsReadsNothingOutside) {
  const std::uint32_t src[] = {7, 8};  // 2 x 1
  Framebuffer target(3, 1, 0);
  // Target column 0 maps to source column -1, outside the pixels, so it stays 0; columns 1 and 2
  // take 7 and 8.
  StretchBlit(target, PixelView{src, 2, 1, 2}, Rect{-1, 0, 3, 1}, Rect{0, 0, 3, 1}, target.bounds());
  EXPECT_EQ(target.Pixel(0, 0), 0u);
  EXPECT_EQ(target.Pixel(1, 0), 7u);
  EXPECT_EQ(target.Pixel(2, 0), 8u);
}

// 16-bit rows widened one to one, at every length around the vector step and at odd source
// offsets: each pixel by the channel rule spelled out here, bit 15 of 5-5-5 ignored.
TEST(BlitSourcePixels, WidensSixteenBitRowsChannelByChannel) {
  const auto widen = [](std::uint32_t v, int greenBits) {
    // Each channel widens by repeating its top bits below it. For example, 31 in five bits gives
    // (31 << 3) | (31 >> 2) = 255, and 16 gives 132.
    const std::uint32_t b = v & 31, g = (v >> 5) & ((1u << greenBits) - 1), r = (v >> (5 + greenBits)) & 31;
    const std::uint32_t g8 = greenBits == 5 ? (g << 3) | (g >> 2) : (g << 2) | (g >> 4);
    return (((r << 3) | (r >> 2)) << 16) | (g8 << 8) | ((b << 3) | (b >> 2));
  };
  std::vector<std::uint16_t> row(70);
  std::uint32_t seed = 3;
  for (auto& v : row) {
    // A linear congruential sequence gives varied 16-bit values that stay the same from run to
    // run.
    seed = seed * 1103515245u + 12345u;
    v = static_cast<std::uint16_t>(seed >> 12);
  }
  // All bits set is white in both formats. 0x8000 has only bit 15, so it is black in 5-5-5 but red
  // 16 in 5-6-5, which widens to 132.
  row[0] = 0xFFFF;
  row[1] = 0x8000;
  for (SourceFormat format : {SourceFormat::kRgb555, SourceFormat::kRgb565})
    for (int offset : {0, 1, 3})
      for (int width = 1; width <= 40; ++width) {
        SourcePixels src;
        src.top = reinterpret_cast<const std::uint8_t*>(row.data());
        src.pitch = static_cast<std::ptrdiff_t>(row.size() * 2);
        src.width = static_cast<int>(row.size());
        src.height = 1;
        src.format = format;
        // One guard word on each side of the target catches a write past either end of the row.
        std::vector<std::uint32_t> target(static_cast<std::size_t>(width) + 2, 0xDEADBEEF);
        // Offset plus width stays within the 70-pixel row: at most 3 + 40.
        BlitSourcePixels(target.data() + 1, width, width, 1, src, Rect{offset, 0, width, 1}, Rect{0, 0, width, 1},
                         Rect{0, 0, width, 1});
        EXPECT_EQ(target.front(), 0xDEADBEEFu);
        EXPECT_EQ(target.back(), 0xDEADBEEFu);
        for (int i = 0; i < width; ++i)
          ASSERT_EQ(target[static_cast<std::size_t>(i) + 1],
                    widen(row[static_cast<std::size_t>(offset + i)], format == SourceFormat::kRgb555 ? 5 : 6))
              << "width " << width << " offset " << offset << " pixel " << i;
      }
}

}  // namespace
}  // namespace vorn::platform
