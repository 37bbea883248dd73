/*
 * Tests the fast DIB's memory layout and pixel access, then its conversions between depths.
 * SetSize fills Info, the Rows pointers, RowBytes and Gap. Given format 0, it asks the display for
 * the 16-bit layout. Called again with the same size and format, it keeps its buffer. The
 * conversion tests cover several paths: the plain packers, which number colours by first
 * appearance; the quantiser, which splits the colour cube into boxes of cells and uses their
 * centres; and error-diffusing dithering to 16 bits.
 */
#include "graphics/fast_dib.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "foundation/memory_gate.h"
#include "graphics/fast_dib_convert.h"
#include "platform/display_format.h"

namespace vorn {
namespace {

// Restores the display answer a test changed.
class DisplayFormatScope {
 public:
  // Saves the current display format before replacing it, and the destructor puts it back. A
  // test's change therefore stays within its scope even when an assertion returns early.
  explicit DisplayFormatScope(platform::DisplayFormat format)
      : saved_(platform::CurrentDisplayFormat()) {
    platform::SetDisplayFormat(format);
  }
  ~DisplayFormatScope() { platform::SetDisplayFormat(saved_); }

 private:
  platform::DisplayFormat saved_;
};

void Put24(TFastDIB& dib, int x, int y, int r, int g, int b) {
  // Rows[y] points at the first byte of row y. A 24-bit pixel stores blue, green and red at byte 3
  // * x.
  std::uint8_t* p = dib.Rows[y] + 3 * x;
  p[0] = static_cast<std::uint8_t>(b);
  p[1] = static_cast<std::uint8_t>(g);
  p[2] = static_cast<std::uint8_t>(r);
}

std::uint16_t Word(const TFastDIB& dib, int x, int y) {
  // Reads a 16-bit pixel little-endian from bytes 2x and 2x + 1.
  return static_cast<std::uint16_t>(dib.Rows[y][2 * x] | (dib.Rows[y][2 * x + 1] << 8));
}

TEST(TFastDIB, RowBytesGapAndInfo) {
  TFastDIB dib;
  EXPECT_EQ(dib.Info.biSize, 40u);
  EXPECT_EQ(dib.Info.biPlanes, 1);
  EXPECT_EQ(dib.Info.biBitCount, 0);
  // Gap counts the bytes after the last whole byte of pixels. At 1 bit, width 10 fills 1 byte plus
  // 2 bits, leaving 3 of the 4. At 24 bits, 30 bytes leave 2 of 32.
  dib.SetSize(10, 1, 0, 1);
  EXPECT_EQ(dib.RowBytes, 4);
  EXPECT_EQ(dib.Gap, 3);
  EXPECT_EQ(dib.Info.biCompression, kBiRgb);
  struct Case {
    int width, bits, rowBytes, gap;
  };
  for (const Case c : {Case{10, 4, 8, 3}, Case{10, 8, 12, 2}, Case{10, 16, 20, 0},
                       Case{10, 24, 32, 2}, Case{3, 32, 12, 0}}) {
    TFastDIB d;
    d.SetSize(c.width, 5, 0, c.bits);
    EXPECT_EQ(d.RowBytes, c.rowBytes) << c.bits;
    EXPECT_EQ(d.Gap, c.gap) << c.bits;
    // A negative height marks rows stored top-down, so Rows[0] is Bits itself.
    EXPECT_EQ(d.Info.biHeight, -5);
    EXPECT_EQ(d.Info.biSizeImage, static_cast<std::uint32_t>(c.rowBytes * 5));
    EXPECT_EQ(d.Rows[1] - d.Rows[0], c.rowBytes);
    EXPECT_EQ(d.Rows[0], d.Bits);
  }
}

TEST(TFastDIB, FormatZeroAsksTheDisplay) {
  {
    DisplayFormatScope display({32, 565});
    TFastDIB dib;
    dib.SetSize(4, 4, 0, 16);
    EXPECT_EQ(dib.Format, 565);
    EXPECT_EQ(dib.Info.biCompression, kBiBitfields);
    EXPECT_EQ(dib.Info.colors[0], 0xF800u);
    EXPECT_EQ(dib.Info.colors[1], 0x07E0u);
    EXPECT_EQ(dib.Info.colors[2], 0x001Fu);
    EXPECT_EQ(dib.RShl, 11);
    EXPECT_EQ(dib.GShr, 2);
  }
  {
    DisplayFormatScope display({16, 555});
    TFastDIB dib;
    dib.SetSize(4, 4, 0, 16);
    EXPECT_EQ(dib.Format, 555);
    EXPECT_EQ(dib.Info.colors[0], 0x7C00u);
    EXPECT_EQ(dib.Info.colors[1], 0x03E0u);
    EXPECT_EQ(dib.Info.colors[2], 0x001Fu);
    TFastDIB screen;
    screen.SetSize(2, 2, 0, 0);
    // Asking for 0 bits takes the display's depth, here 16.
    EXPECT_EQ(screen.BitCount(), 16);
  }
  TFastDIB wide;
  wide.SetSize(2, 2, 0, 32);
  // 32 bits gets 888 regardless of the display.
  EXPECT_EQ(wide.Format, 888);
  EXPECT_EQ(wide.Info.colors[0], 0xFF0000u);
  EXPECT_EQ(wide.Info.colors[2], 0xFFu);
  EXPECT_EQ(platform::Display16FormatFor(15), 555);
  EXPECT_EQ(platform::Display16FormatFor(24), 565);
}

TEST(TFastDIB, RepeatedSetSizeKeepsPixelsFormatZeroAgainRebuilds) {
  TFastDIB dib;
  dib.SetSize(3, 2, 0, 16);
  dib.Rows[1][3] = 0xAB;
  const std::uint8_t* before = dib.Bits;
  // The same size and format keeps Bits and its contents. Passing format 0 again rebuilds the
  // buffer, and the byte reads 0.
  dib.SetSize(3, 2, dib.Format, 16);
  EXPECT_EQ(dib.Bits, before);
  EXPECT_EQ(dib.Rows[1][3], 0xAB);
  dib.SetSize(3, 2, 0, 16);
  EXPECT_EQ(dib.Rows[1][3], 0);
}

TEST(TFastDIB, PixelIndicesAtPaletteDepths) {
  for (int bits : {1, 4, 8}) {
    TFastDIB dib;
    dib.SetSize(11, 2, 0, bits);
    const int top = (1 << bits) - 1;
    // SetPixelIndex and GetPixelIndex take the row first. Row 0 must stay zero after row 1 is
    // written.
    for (int x = 0; x < 11; ++x) dib.SetPixelIndex(1, x, (x * 5) & top);
    for (int x = 0; x < 11; ++x) EXPECT_EQ(dib.GetPixelIndex(1, x), (x * 5) & top) << bits;
    for (int x = 0; x < 11; ++x) EXPECT_EQ(dib.GetPixelIndex(0, x), 0);
  }
  TFastDIB one;
  one.SetSize(8, 1, 0, 1);
  one.SetPixelIndex(0, 0, 1);
  one.SetPixelIndex(0, 6, 1);
  // At 1 bit, pixel 0 is the top bit, so pixels 0 and 6 give 0x80 | 0x02 = 0x82. At 4 bits, pixel
  // 0 is the high nibble, giving 0xA5.
  EXPECT_EQ(one.Rows[0][0], 0x82);
  TFastDIB four;
  four.SetSize(2, 1, 0, 4);
  four.SetPixelIndex(0, 0, 0xA);
  four.SetPixelIndex(0, 1, 0x5);
  EXPECT_EQ(four.Rows[0][0], 0xA5);
}

TEST(TFastDIB, CountColorsPerDepth) {
  TFastDIB flat;
  flat.SetSize(5, 3, 0, 24);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) Put24(flat, x, y, 10, 20, 30);
  }
  EXPECT_EQ(flat.CountColors(), 1);
  Put24(flat, 4, 2, 255, 255, 255);
  Put24(flat, 0, 0, 0, 0, 0);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) Put24(flat, x, y, (x + y) % 2 ? 255 : 0, (x + y) % 2 ? 255 : 0, (x + y) % 2 ? 255 : 0);
  }
  EXPECT_EQ(flat.CountColors(), 2);
  TFastDIB wide;
  wide.SetSize(3, 1, 888, 32);
  wide.Rows[0][3] = 7;  // the fourth byte is not a colour
  EXPECT_EQ(wide.CountColors(), 1);
  TFastDIB one;
  one.SetSize(4, 1, 0, 1);
  // At 1 bit the count follows the two table entries rather than the pixels. All pixels are index
  // 0, yet setting entry 1 to white raises the count to 2.
  EXPECT_EQ(one.CountColors(), 1);
  one.SetColor(1, 255, 255, 255);
  EXPECT_EQ(one.CountColors(), 2);
  TFastDIB eight;
  eight.SetSize(7, 1, 0, 8);
  for (int x = 0; x < 7; ++x) eight.Rows[0][x] = static_cast<std::uint8_t>(x % 3);
  // At 8 bits the distinct indices 0, 1 and 2 count as three colours.
  EXPECT_EQ(eight.CountColors(), 3);
  TFastDIB sixteen;
  sixteen.SetSize(3, 1, 565, 16);
  sixteen.Rows[0][0] = 1;
  EXPECT_EQ(sixteen.CountColors(), 2);
}

TEST(TFastDIB, BitBltThroughItsDC) {
  TFastDIB src;
  src.SetSize(2, 2, 0, 24);
  Put24(src, 1, 0, 200, 100, 50);
  TFastDIB dst;
  dst.SetSize(2, 2, 888, 32);
  // After the 24-bit to 32-bit blit, pixel 1 starts at byte 4, with blue 50 there and red 200 at
  // byte 6.
  ASSERT_TRUE(gdi::BitBlt(dst.DC(), 0, 0, 2, 2, src.DC(), 0, 0, gdi::SRCCOPY));
  EXPECT_EQ(dst.Rows[0][4], 50);
  EXPECT_EQ(dst.Rows[0][6], 200);
  EXPECT_EQ(dst.Rows[1][4], 0);
}

// --- conversion ---

TEST(ConvertFastDIB, TwoColourPictureTo1BitKeepsBothColours) {
  TFastDIB src;
  src.SetSize(5, 2, 0, 24);
  for (int x = 0; x < 5; ++x) {
    Put24(src, x, 0, 12, 34, 56);
    Put24(src, x, 1, x % 2 ? 200 : 12, x % 2 ? 150 : 34, x % 2 ? 100 : 56);
  }
  TFastDIB dst;
  dst.SetSize(5, 2, 0, 1);
  ConvertFastDIB(dst, src, 0, true);
  // 12, 34, 56 is 0x0C2238, the first colour met. It becomes entry 0 and the other colour entry 1.
  EXPECT_EQ(dst.Colors[0], 0x0C2238u);
  EXPECT_EQ(dst.Colors[1], 0xC89664u);
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(dst.GetPixelIndex(0, x), 0);
    EXPECT_EQ(dst.GetPixelIndex(1, x), x % 2);
  }
}

TEST(Quantizer, BlackAndWhiteWithLimitOne) {
  TFastDIB src;
  src.SetSize(2, 1, 0, 24);
  Put24(src, 1, 0, 255, 255, 255);
  for (bool dither : {false, true}) {
    TFastDIB dst;
    dst.SetSize(2, 1, 0, 8);
    // A limit of 1 yields only entries 0 and 1, and entry 2 stays 0. White comes out as 248, 252,
    // 248, keeping 5 bits of red and blue and 6 of green.
    QuantizeFastDIB(dst, src, 1, dither);
    EXPECT_EQ(dst.Colors[0], 0x000000u);
    EXPECT_EQ(dst.Colors[1], 0xF8FCF8u);
    EXPECT_EQ(dst.Colors[2], 0u);
    EXPECT_EQ(dst.Rows[0][0], 0);
    EXPECT_EQ(dst.Rows[0][1], 1);
  }
}

TEST(Quantizer, ThreeHundredColoursGiveAtMost256BoxCentres) {
  TFastDIB src;
  src.SetSize(300, 1, 0, 24);
  // The formula gives 300 distinct colours, more than an 8-bit table holds, so conversion must
  // quantise.
  for (int x = 0; x < 300; ++x) Put24(src, x, 0, (x * 37) & 255, (x >> 8) * 128 + (x & 7) * 9, (x * 73) & 255);
  ASSERT_EQ(src.CountColors(), 300);
  TFastDIB dst;
  dst.SetSize(300, 1, 0, 8);
  ConvertFastDIB(dst, src, 255, false);
  std::set<int> used;
  for (int x = 0; x < 300; ++x) used.insert(dst.Rows[0][x]);
  EXPECT_LE(used.size(), 256u);
  EXPECT_GT(used.size(), 200u);
  for (int k : used) {
    // Box centres: red and blue are multiples of 4, green of 2.
    EXPECT_EQ(dst.ColorR(k) % 4, 0);
    EXPECT_EQ(dst.ColorG(k) % 2, 0);
    EXPECT_EQ(dst.ColorB(k) % 4, 0);
  }
  // A limit of 0 means the target's size.
  TFastDIB zero;
  zero.SetSize(300, 1, 0, 8);
  ConvertFastDIB(zero, src, 0, true);
  std::set<int> usedZero;
  for (int x = 0; x < 300; ++x) usedZero.insert(zero.Rows[0][x]);
  EXPECT_GT(usedZero.size(), 100u);
}

TEST(Quantizer, CellsWithinOneStepStopEarly) {
  // Red 0 and 8 (cells 0 and 1), green 0 and 4 (cells 0 and 1): no side longer than one step.
  TFastDIB src;
  src.SetSize(4, 1, 0, 24);
  Put24(src, 0, 0, 0, 0, 0);
  Put24(src, 1, 0, 8, 0, 0);
  Put24(src, 2, 0, 0, 4, 0);
  Put24(src, 3, 0, 8, 4, 8);
  TFastDIB dst;
  dst.SetSize(4, 1, 0, 8);
  QuantizeFastDIB(dst, src, 255, false);
  // The box spans cells 0 to 1 on red and green, so its centre is 4, 2, 4. One box covers all four
  // pixels.
  EXPECT_EQ(dst.Colors[0], (4u << 16) | (2u << 8) | 4u);
  EXPECT_EQ(dst.Colors[1], 0u);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.Rows[0][x], 0);
}

TEST(Quantizer, SplitsTheLongestSideEarliestBoxFirst) {
  // Red spans cells 0..31, green 0..1: red is split at 15.
  TFastDIB src;
  src.SetSize(2, 1, 0, 24);
  Put24(src, 0, 0, 0, 0, 0);
  Put24(src, 1, 0, 255, 4, 0);
  TFastDIB dst;
  dst.SetSize(2, 1, 0, 8);
  QuantizeFastDIB(dst, src, 1, false);
  EXPECT_EQ(dst.Colors[0], 0u);
  // With limit 1 there are two boxes. The second holds the bright pixel, and its centre is 248, 4,
  // 0.
  EXPECT_EQ(dst.Colors[1], (248u << 16) | (4u << 8));
}

TEST(Quantizer, DitheringSearchesUncoveredCellsAndStaysInsideRows) {
  // A gradient quantised to 4 colours with dithering: every index is a palette index below 4.
  TFastDIB src;
  src.SetSize(17, 9, 0, 32);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 17; ++x) {
      std::uint8_t* p = src.Rows[y] + 4 * x;
      p[0] = static_cast<std::uint8_t>(x * 15);
      p[1] = static_cast<std::uint8_t>(y * 28);
      p[2] = static_cast<std::uint8_t>(255 - x * 15);
    }
  }
  TFastDIB dst;
  dst.SetSize(17, 9, 0, 8);
  // Limit 3 keeps indices under 4, so dithered error must never pick an entry beyond the palette.
  QuantizeFastDIB(dst, src, 3, true);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 17; ++x) EXPECT_LT(dst.Rows[y][x], 4);
  }
}

TEST(DitherTo16, FlatGrey128IsExactAndGrey127Diffuses) {
  for (int grey : {128, 127}) {
    TFastDIB src;
    src.SetSize(8, 4, 0, 24);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 8; ++x) Put24(src, x, y, grey, grey, grey);
    }
    TFastDIB dst;
    dst.SetSize(8, 4, 565, 16);
    ConvertFastDIB(dst, src, 0, true);
    // Grey 128 in 565 is red 16 << 11, green 32 << 5 and blue 16, giving 0x8410 exactly with no
    // error left to spread. 127 falls between levels, so some pixels differ.
    EXPECT_EQ(Word(dst, 0, 0), 0x8410) << grey;
    int below = 0;
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 8; ++x) {
        const std::uint16_t w = Word(dst, x, y);
        if (grey == 128) {
          EXPECT_EQ(w, 0x8410);
        }
        if (w != 0x8410) ++below;
      }
    }
    if (grey == 127) {
      EXPECT_GT(below, 0);
    }
  }
}

TEST(DitherTo16, RoundsToNearestLevelWith555) {
  TFastDIB src;
  src.SetSize(1, 1, 0, 24);
  Put24(src, 0, 0, 255, 4, 3);  // red saturates at its maximum; 4 rounds up, 3 stays down
  TFastDIB dst;
  dst.SetSize(1, 1, 555, 16);
  DitherTo16(dst, src);
  // (31 << 10) | (1 << 5) is 0x7C20. Green 4 is half of an 8-step and rounds up, and blue 3 rounds
  // down.
  EXPECT_EQ(Word(dst, 0, 0), (31 << 10) | (1 << 5) | 0);
}

// The plain packers, source depth by target depth.
TEST(ConvertFastDIB, PlainPackersAcrossDepths) {
  // Source: a 24-bit picture of three colours.
  TFastDIB src;
  src.SetSize(3, 1, 0, 24);
  Put24(src, 0, 0, 255, 0, 0);
  Put24(src, 1, 0, 0, 255, 0);
  Put24(src, 2, 0, 255, 0, 0);
  TFastDIB eight;
  eight.SetSize(3, 1, 0, 8);
  ConvertFastDIB(eight, src, 0, false);
  // Entries follow first appearance: red, then green. The third pixel, red again, reuses entry 0.
  EXPECT_EQ(eight.Colors[0], 0xFF0000u);
  EXPECT_EQ(eight.Colors[1], 0x00FF00u);
  EXPECT_EQ(eight.Rows[0][2], 0);
  TFastDIB four;
  four.SetSize(3, 1, 0, 4);
  ConvertFastDIB(four, src, 0, false);
  // Pixel 0 takes index 0 in the high nibble and pixel 1 takes index 1 in the low nibble.
  EXPECT_EQ(four.Rows[0][0], 0x01);
  EXPECT_EQ(four.Colors[1], 0x00FF00u);
  TFastDIB w565;
  w565.SetSize(3, 1, 565, 16);
  ConvertFastDIB(w565, eight, 0, false);
  EXPECT_EQ(Word(w565, 0, 0), 0xF800);
  EXPECT_EQ(Word(w565, 1, 0), 0x07E0);
  TFastDIB w555;
  w555.SetSize(3, 1, 555, 16);
  ConvertFastDIB(w555, w565, 0, false);
  EXPECT_EQ(Word(w555, 0, 0), 0x7C00);
  EXPECT_EQ(Word(w555, 1, 0), 0x03E0);
  TFastDIB back;
  back.SetSize(3, 1, 0, 24);
  ConvertFastDIB(back, w555, 0, false);
  // Red 31 from 555 shifted up by 3 gives 248, with the low bits zero.
  EXPECT_EQ(back.Rows[0][2], 248);  // fields shifted up, low bits 0
  TFastDIB wide;
  wide.SetSize(3, 1, 888, 32);
  ConvertFastDIB(wide, src, 0, false);
  EXPECT_EQ(wide.Rows[0][2], 255);
  EXPECT_EQ(wide.Rows[0][3], 0);
  TFastDIB from8;
  from8.SetSize(3, 1, 0, 24);
  ConvertFastDIB(from8, eight, 0, false);
  EXPECT_EQ(from8.Rows[0][4], 255);
  TFastDIB fromFour;
  fromFour.SetSize(3, 1, 0, 8);
  ConvertFastDIB(fromFour, four, 0, false);
  EXPECT_EQ(fromFour.Rows[0][1], 1);
  EXPECT_EQ(fromFour.Colors[1], 0x00FF00u);
  // 16-bit to 8-bit: palette of distinct words, fields shifted up.
  TFastDIB eightFrom16;
  eightFrom16.SetSize(3, 1, 0, 8);
  ConvertFastDIB(eightFrom16, w565, 0, false);
  // 565 red 31 << 3 = 0xF8 and green 63 << 2 = 0xFC, so fields are shifted up rather than widened.
  EXPECT_EQ(eightFrom16.Colors[0], 0xF80000u);
  EXPECT_EQ(eightFrom16.Colors[1], 0x00FC00u);
}

// The 4- and 8-bit packers give the colours of a direct-colour picture entries in the order they
// first appear; past the table's size a new colour takes entry 0. A small picture asks for
// nothing near the size of the colour cube.
TEST(ConvertFastDIB, PackersNumberColoursByFirstAppearance) {
  constexpr int kColours = 300, kWidth = 2 * kColours;
  TFastDIB src;
  src.SetSize(kWidth, 1, 0, 24);
  // Each colour twice, the second time after all of them; colours share their low bits.
  const auto colour = [](int i) { return std::tuple<int, int, int>(i % 7 * 32, i / 7 % 8 * 32, i / 56 * 32); };
  for (int x = 0; x < kWidth; ++x) {
    const auto [r, g, b] = colour(x % kColours);
    Put24(src, x, 0, r, g, b);
  }
  for (const int depth : {4, 8}) {
    SCOPED_TRACE(depth);
    const int entries = 1 << depth;
    TFastDIB dst;
    dst.SetSize(kWidth, 1, 0, depth);
    // Tracks the largest allocation during the conversion. It is checked only when the allocation
    // gate is active.
    WatchLargestAllocation();
    if (depth == 4) {
      ConvertTo4Bit(dst, src);
    } else {
      ConvertTo8Bit(dst, src);
    }
    if (TAllocationDrill::GateActive()) {
      EXPECT_LT(LargestAllocationSeen(), std::size_t{64} << 10);
    }
    for (int x = 0; x < kWidth; ++x) {
      const int i = x % kColours;
      // The first 16 or 256 colours take their own index, and every later colour falls to 0.
      ASSERT_EQ(dst.GetPixelIndex(0, x), i < entries ? i : 0) << x;
    }
    for (int i = 0; i < entries; ++i) {
      const auto [r, g, b] = colour(i);
      EXPECT_EQ(dst.Colors[i], static_cast<std::uint32_t>(r << 16 | g << 8 | b)) << i;
    }
  }
}

TEST(ConvertFastDIB, OneBitFromManyColoursGoesThroughTheQuantiser) {
  TFastDIB src;
  src.SetSize(4, 1, 0, 24);
  Put24(src, 0, 0, 0, 0, 0);
  Put24(src, 1, 0, 250, 250, 250);
  Put24(src, 2, 0, 10, 10, 10);
  Put24(src, 3, 0, 240, 240, 240);
  TFastDIB dst;
  dst.SetSize(4, 1, 0, 1);
  // Four distinct colours at 1 bit go through the quantiser. The two dark pixels must share an
  // index, and the two light pixels the other.
  ConvertFastDIB(dst, src, 0, false);
  EXPECT_EQ(dst.GetPixelIndex(0, 0), dst.GetPixelIndex(0, 2));
  EXPECT_EQ(dst.GetPixelIndex(0, 1), dst.GetPixelIndex(0, 3));
  EXPECT_NE(dst.GetPixelIndex(0, 0), dst.GetPixelIndex(0, 1));
}

}  // namespace
}  // namespace vorn
