/*
 * Checks the software drawing layer against hand-built expectations: reading and writing pixels
 * through channel masks, nearest-colour palette lookup, and BitBlt, StretchBlt, PatBlt,
 * FillSolidRect and StretchDIBits drawing into memory stores. Memory builds a PixelStore over
 * buffers it owns, and MemoryDC wraps a store so the blit calls can draw into it. Most blit tests
 * work out the expected bytes pixel by pixel, through ReadPixelRGB and WritePixelRGB or a raw
 * memcpy, and then compare whole buffers. Together they cover clipping, a store drawn onto itself
 * and coordinates at the int32 limits.
 */
#include "platform/gdi/gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vorn::gdi {
namespace {

// Owns the pixel bytes and, at 8 bits or fewer, a 256-entry grey ramp where entry i holds i in all
// three channels, and points store at both. Rows are padded to a multiple of four bytes: 9 pixels
// at 24 bits take 216 bits, (216 + 31) >> 5 gives 7 words, so each row is 28 bytes. A copy of a
// Memory duplicates the vectors, but its store still points at the original's buffers.
struct Memory {
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint32_t> table;
  PixelStore store;
  Memory(int width, int height, int bits, std::uint32_t r = 0xFF0000, std::uint32_t g = 0xFF00, std::uint32_t b = 0xFF) {
    store.width = width;
    store.height = height;
    store.bitCount = bits;
    store.widthBytes = ((bits * width + 31) >> 5) * 4;
    bytes.assign(static_cast<std::size_t>(store.widthBytes) * height, 0);
    store.bits = bytes.data();
    store.redMask = r;
    store.greenMask = g;
    store.blueMask = b;
    if (bits <= 8) {
      table.assign(256, 0);
      for (std::uint32_t i = 0; i < 256; ++i) table[i] = i * 0x010101;
      store.colorTable = table.data();
      store.colorCount = 1 << bits;
    }
  }
};

// Widening repeats a field's top bits in its low bits. For 0x8410 in 5-6-5, red is 16, giving (16
// << 3) | (16 >> 2) = 132, and green is 32, giving (32 << 2) | (32 >> 4) = 130. Writing the
// widened colour back must give the original pixel again.
TEST(Gdi, FieldsWidenWithTheirTopBitsRepeated) {
  struct Case {
    std::uint32_t r, g, b, pixel, rgb;
  };
  const Case cases[] = {
      {0xF800, 0x07E0, 0x001F, 0xFFFF, 0xFFFFFF},  // white stays white
      {0xF800, 0x07E0, 0x001F, 0x8410, 0x848284},  // 16 -> 132, 32 -> 130
      {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0xFFFFFF},
      {0x7C00, 0x03E0, 0x001F, 0x0001, 0x000008},
  };
  for (const auto& c : cases) {
    Memory m(1, 1, 16, c.r, c.g, c.b);
    // 16-bit pixels are stored low byte first.
    m.bytes[0] = static_cast<std::uint8_t>(c.pixel);
    m.bytes[1] = static_cast<std::uint8_t>(c.pixel >> 8);
    EXPECT_EQ(ReadPixelRGB(m.store, 0, 0), c.rgb) << std::hex << c.pixel;
    WritePixelRGB(m.store, 0, 0, c.rgb);
    EXPECT_EQ(m.bytes[0] | (m.bytes[1] << 8), static_cast<int>(c.pixel));
  }
}

// Entries 1 and 2 are equal, and 5 lies as far from 0 as from 10, so each tie must resolve to the
// lower index.
TEST(Gdi, NearestPaletteIndexTakesTheLowestOnTies) {
  const PaletteEntry entries[3] = {{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 0, 0, 0}};
  const HPALETTE palette = CreatePalette(entries, 3);
  EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(9, 0, 0)), 1);
  EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(5, 0, 0)), 0);
  EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(200, 0, 0)), 1);
  EXPECT_TRUE(DeletePalette(palette));
  // A deleted palette answers -1 and cannot be deleted a second time.
  EXPECT_EQ(GetNearestPaletteIndex(palette, 0), -1);
  EXPECT_FALSE(DeletePalette(palette));
}

TEST(Gdi, StretchBltPicksNearestSourcePixelsAndConvertsByColour) {
  Memory source(4, 1, 24);
  for (int x = 0; x < 4; ++x) source.bytes[3 * x + 2] = static_cast<std::uint8_t>(x * 80);  // red 0, 80, 160, 240
  Memory target(2, 1, 8);
  MemoryDC src(source.store), dst(target.store);
  // destination x 0, 1 take source x 0, 2
  EXPECT_TRUE(StretchBlt(&dst, 0, 0, 2, 1, &src, 0, 0, 4, 1, SRCCOPY));
  // grey ramp: red 160 alone is nearest to grey 53 (3 x 53 = 160 minimises the distance)
  EXPECT_EQ(target.bytes[0], 0);
  EXPECT_EQ(target.bytes[1], 53);
  // WHITENESS writes index 255, the white end of the grey ramp.
  EXPECT_TRUE(PatBlt(&dst, 0, 0, 2, 1, WHITENESS));
  EXPECT_EQ(target.bytes[0], 255);
  // The rectangle reaches the 2 by 1 store only at column 0, so the fill is clipped to that pixel
  // and column 1 keeps its white; grey 1 is palette index 1 of the ramp.
  FillSolidRect(&dst, -5, -5, 1, 9, RGB(1, 1, 1));
  EXPECT_EQ(target.bytes[0], 1);
  EXPECT_EQ(target.bytes[1], 255);
}

// Unscaled copies, whole rows at a time, give what the pixel-by-pixel conversion gives, clipped
// to both stores.
TEST(Gdi, BitBltCopiesLikeThePixelConversionAtEveryDepthAndClip) {
  // x and y place the 7 by 5 copy in the 8 by 6 target, and xs and ys pick its corner in the 9 by
  // 7 source; a negative origin pushes part of the copy off the target.
  struct Case {
    const char* label;
    int source_bits;
    int target_bits;
    std::uint32_t r, g, b;
    int x, y, xs, ys;
    bool raw;  // one format on both sides: the stored bytes are copied
  };
  const Case cases[] = {
      {"32 to 5-6-5", 32, 16, 0xF800, 0x07E0, 0x001F, 0, 0, 0, 0, false},
      {"32 to 5-5-5", 32, 16, 0x7C00, 0x03E0, 0x001F, 2, 1, 0, 0, false},
      {"32 to 32 blue first", 32, 32, 0x0000FF, 0x00FF00, 0xFF0000, -3, 2, 1, 0, false},
      {"32 to 32 same", 32, 32, 0xFF0000, 0x00FF00, 0x0000FF, 4, -2, 0, 3, true},
      {"16 to 16 same", 16, 16, 0x7C00, 0x03E0, 0x001F, 1, 1, 2, 2, true},
      {"24 to 24 same", 24, 24, 0xFF0000, 0x00FF00, 0x0000FF, -1, 0, 0, 1, true},
      {"32 to 24", 32, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0, 3, 3, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Only raw cases give the source the target's masks. The others read the source with the
    // default 8-8-8 masks, so every pixel has to be converted.
    Memory source(9, 7, c.source_bits, c.raw ? c.r : 0xFF0000, c.raw ? c.g : 0xFF00, c.raw ? c.b : 0xFF);
    std::uint32_t seed = 12345;
    // A fixed linear congruential sequence fills the source with noise that repeats from run to
    // run.
    for (auto& byte : source.bytes) byte = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
    Memory target(8, 6, c.target_bits, c.r, c.g, c.b);
    Memory expected(8, 6, c.target_bits, c.r, c.g, c.b);
    // Both buffers start at 0x5A, so any pixel written outside the clipped rectangle shows up as a
    // difference.
    std::fill(target.bytes.begin(), target.bytes.end(), 0x5A);
    std::fill(expected.bytes.begin(), expected.bytes.end(), 0x5A);
    for (int ty = 0; ty < 6; ++ty) {
      for (int tx = 0; tx < 8; ++tx) {
        const int sx = tx - c.x + c.xs;
        const int sy = ty - c.y + c.ys;
        // A target pixel is expected only if it lies inside the 7 by 5 rectangle and its source
        // pixel lies inside the source. With x = -3 and xs = 1, target column 0 reads source
        // column 4, and columns stop at 3 because column 4 minus -3 reaches 7.
        if (tx < c.x || ty < c.y || sx < 0 || sy < 0 || sx >= 9 || sy >= 7 || sx - c.xs >= 7 || sy - c.ys >= 5) continue;
        if (c.raw) {
          const int bytes = c.source_bits / 8;
          std::memcpy(expected.store.Row(ty) + tx * bytes, source.store.Row(sy) + sx * bytes, static_cast<std::size_t>(bytes));
        } else {
          WritePixelRGB(expected.store, tx, ty, ReadPixelRGB(source.store, sx, sy));
        }
      }
    }
    MemoryDC src(source.store), dst(target.store);
    EXPECT_TRUE(BitBlt(&dst, c.x, c.y, 7, 5, &src, c.xs, c.ys, SRCCOPY));
    EXPECT_EQ(target.bytes, expected.bytes);
  }
}

// Rows long enough for the eight-pixel steps of the 5-6-5 copy, with a tail after them, give what
// the pixel-by-pixel conversion gives.
TEST(Gdi, BitBltInto565RowsOfEveryLengthMatchesThePixelConversion) {
  constexpr int kWidth = 45;
  // Widths below, equal to and above multiples of eight exercise the stepped part alone, the tail
  // alone, or both.
  for (const int width : {1, 7, 8, 9, 16, 23, 40}) {
    SCOPED_TRACE(width);
    Memory source(kWidth, 3, 32, 0xFF0000, 0xFF00, 0xFF);
    std::uint32_t seed = 777;
    for (auto& byte : source.bytes) byte = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
    Memory target(kWidth, 3, 16, 0xF800, 0x07E0, 0x001F);
    Memory expected(kWidth, 3, 16, 0xF800, 0x07E0, 0x001F);
    for (int y = 0; y < 3; ++y) {
      // The destination starts at column 3 and the source at column 1, so no row starts on an
      // eight-pixel boundary.
      for (int x = 0; x < width; ++x) WritePixelRGB(expected.store, x + 3, y, ReadPixelRGB(source.store, x + 1, y));
    }
    MemoryDC src(source.store), dst(target.store);
    EXPECT_TRUE(BitBlt(&dst, 3, 0, width, 3, &src, 1, 0, SRCCOPY));
    EXPECT_EQ(target.bytes, expected.bytes);
  }
}

// Rectangles near the int32 limits draw only what lands inside, without wrapping back in and
// without walking the billions of pixels outside.
TEST(Gdi, StretchBltAtTheIntLimitsDrawsOnlyWhatLandsInside) {
  Memory source(2, 1, 8);
  source.bytes[0] = 7;
  source.bytes[1] = 9;
  Memory target(2, 1, 8);
  MemoryDC src(source.store), dst(target.store);
  // Rectangles starting at either end of the int range lie wholly outside the store, and adding
  // their width must not wrap them back onto columns 0 and 1.
  EXPECT_TRUE(StretchBlt(&dst, INT32_MAX, 0, 2, 1, &src, 0, 0, 2, 1, SRCCOPY));
  EXPECT_TRUE(StretchBlt(&dst, INT32_MIN, 0, 2, 1, &src, 0, 0, 2, 1, SRCCOPY));
  EXPECT_TRUE(StretchBlt(&dst, 0, INT32_MAX, 2, 1, &src, 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(target.bytes[0], 0);
  EXPECT_EQ(target.bytes[1], 0);
  // Two billion columns ending at x = 1: only the last reaches the picture, from the source's
  // right half.
  EXPECT_TRUE(StretchBlt(&dst, -(INT32_MAX - 1), 0, INT32_MAX, 1, &src, 0, 0, 2, 1, SRCCOPY));
  // -(INT32_MAX - 1) plus INT32_MAX is 1, so column 0 is the last destination column; it samples
  // source column 1, which holds 9.
  EXPECT_EQ(target.bytes[0], 9);
  EXPECT_EQ(target.bytes[1], 0);
}

// Source rows are stored bottom row first at a 4-byte stride, so the source y given to
// StretchDIBits counts up from the first stored row.
TEST(Gdi, StretchDIBitsCountsSourceRowsFromTheBottom) {
  Memory source(1, 3, 8);
  source.bytes[0] = 10;  // bottom row
  source.bytes[4] = 20;
  source.bytes[8] = 30;  // top row
  Memory target(1, 1, 8);
  MemoryDC dst(target.store);
  StretchDIBits(&dst, 0, 0, 1, 1, 0, 0, 1, 1, source.store, SRCCOPY);
  EXPECT_EQ(target.bytes[0], 10);
  StretchDIBits(&dst, 0, 0, 1, 1, 0, 2, 1, 1, source.store, SRCCOPY);
  EXPECT_EQ(target.bytes[0], 30);
}

// A picture drawn onto itself (a surface given itself as the source) lands as if the source had
// been copied first, whichever way the rows and columns overlap.
TEST(Gdi, AStoreCopiedOntoItselfMovesAsFromACopy) {
  const struct {
    int x, y;
  } shifts[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {2, 3}, {-2, -1}, {3, -2}, {0, 0}};
  for (const int bits : {8, 16, 24, 32}) {
    for (const auto& shift : shifts) {
      SCOPED_TRACE(::testing::Message() << bits << " bits, moved by " << shift.x << ", " << shift.y);
      Memory picture(9, 7, bits);
      std::uint32_t seed = 4242;
      for (auto& byte : picture.bytes) byte = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
      // before keeps the untouched pixels to build the expectation from. Its store still points at
      // picture's bytes, so only its bytes vector is read.
      const Memory before = picture;
      Memory expected = picture;
      const int bytes = bits / 8;
      for (int ty = 0; ty < 7; ++ty) {
        for (int tx = 0; tx < 9; ++tx) {
          const int sx = tx - shift.x, sy = ty - shift.y;
          if (sx < 0 || sy < 0 || sx >= 9 || sy >= 7) continue;
          // Rows are stored bottom row first, so picture row ty sits at stored row 6 - ty.
          std::memcpy(expected.bytes.data() + (6 - ty) * picture.store.widthBytes + tx * bytes,
                      before.bytes.data() + (6 - sy) * picture.store.widthBytes + sx * bytes,
                      static_cast<std::size_t>(bytes));
        }
      }
      MemoryDC dc(picture.store);
      // The same store is passed as both destination and source, with the destination moved by
      // (shift.x, shift.y).
      EXPECT_TRUE(StretchDIBits(&dc, shift.x, shift.y, 9, 7, 0, 0, 9, 7, picture.store, SRCCOPY));
      EXPECT_EQ(picture.bytes, expected.bytes);
    }
  }
}

}  // namespace
}  // namespace vorn::gdi
