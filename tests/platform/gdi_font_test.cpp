// Fonts of the device-context layer on the FreeType back end, checked against IPA Gothic's own
// tables: OS/2 usWinAscent 1802 and usWinDescent 401 on a 2048 em, full-width advance 2048.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/scoped_seam.h"
#include "platform/cp932_codec.h"
#include "platform/font_catalog.h"
#include "platform/gdi/gdi_font.h"
#include "support/scripted_rasteriser.h"
#include "vorn_test_paths.h"

namespace vorn::gdi {
namespace {

constexpr const char* kIpaGothicFile = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

LogFont Record(const char* face, int height, int weight = 400) {
  LogFont record;
  record.lfHeight = height;
  record.lfWeight = weight;
  record.lfCharSet = 128;
  std::strncpy(record.lfFaceName, face, sizeof record.lfFaceName - 1);
  return record;
}

// A text's extent as the sum of its characters' ABC widths, each asked of a font of its own made
// for it: no answer kept from an earlier text. Nullopt where a character has none.
std::optional<std::int64_t> WidthAskedAfresh(const LogFont& record, const std::string& cp932) {
  std::int64_t width = 0;
  for (std::size_t i = 0; i < cp932.size(); ++i) {
    auto code = static_cast<std::uint16_t>(static_cast<unsigned char>(cp932[i]));
    const bool lead = (code >= 0x81 && code <= 0x9F) || (code >= 0xE0 && code <= 0xFC);
    if (lead && i + 1 < cp932.size()) code = static_cast<std::uint16_t>(code * 256 + static_cast<unsigned char>(cp932[++i]));
    HFONT fresh = CreateFontIndirect(record);
    AbcWidths abc;
    if (!GetCharABCWidths(*fresh, code, abc)) return std::nullopt;
    width += std::int64_t{abc.abcA} + abc.abcB + abc.abcC;
  }
  return width;
}

// One font measures every text twice, forwards then backwards, so that most answers come from
// what it kept: each extent is the one asked afresh.
void ExpectExtentsAsAskedAfresh(const LogFont& record, const std::vector<std::string>& texts) {
  HFONT font = CreateFontIndirect(record);
  std::vector<std::size_t> order(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) order[i] = i;
  for (std::size_t round = 0; round < 2; ++round) {
    for (const std::size_t i : order) {
      SCOPED_TRACE("text " + std::to_string(i) + " round " + std::to_string(round));
      const std::optional<std::int64_t> expected = WidthAskedAfresh(record, texts[i]);
      TextSize size;
      ASSERT_EQ(GetTextExtentPoint(*font, texts[i], size), expected.has_value());
      if (expected) {
        EXPECT_EQ(size.cx, *expected);
      }
    }
    std::reverse(order.begin(), order.end());
  }
}

// Texts over the faces' single-byte and double-byte codes: repeats, a missing glyph, a lead byte
// with no trail byte, a space, the empty text.
std::vector<std::string> ExtentTexts() {
  std::string repeated;
  for (int i = 0; i < 50; ++i) repeated += "Wi\x82\xA0 .\x93\x63";
  return {"A", "AAAA", "A\x82\xA0 f", "", " ", repeated, "\x7F\x01\x82\x9F", "AB\x82", "\x88\x9F\x88\x9F\x88\x9F"};
}

class IpaGothicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kIpaGothicFile)) GTEST_SKIP() << "IPA Gothic is not installed";
  }
};

TEST_F(IpaGothicTest, CellHeightIsTheSizeAndAscentComesFromTheWindowsMetrics) {
  HFONT dc = CreateFontIndirect(Record("IPAGothic", 24));
  OutlineMetrics metrics;
  ASSERT_TRUE(GetOutlineTextMetrics(*dc, metrics));
  EXPECT_EQ(metrics.height, 24);
  EXPECT_EQ(metrics.ascent, 20);  // round(1802 × 24 / 2203) = round(19.63)
  EXPECT_EQ(metrics.descent, 4);
  EXPECT_TRUE(FontUsable(*dc));
}

TEST_F(IpaGothicTest, ANegativeHeightIsTheEmAndTheCellGrowsAroundIt) {
  HFONT dc = CreateFontIndirect(Record("IPAGothic", -24));
  OutlineMetrics metrics;
  ASSERT_TRUE(GetOutlineTextMetrics(*dc, metrics));
  EXPECT_EQ(metrics.height, 26);  // round(2203 × 24 / 2048) = round(25.8)
  EXPECT_EQ(metrics.ascent, 21);  // round(1802 × 24 / 2048) = round(21.1)
  EXPECT_EQ(metrics.descent, 5);
  GlyphMetrics gm;
  std::vector<std::uint8_t> buffer;
  ASSERT_NE(GetGlyphOutline(*dc, 0x82A0, GGO_GRAY8_BITMAP, gm, buffer), GDI_ERROR);
  EXPECT_EQ(gm.gmCellIncX, 24) << "a full-width character is one em wide";
}

TEST_F(IpaGothicTest, GlyphsComeInTheAskedFormatAndSpacesAreBlank) {
  HFONT dc = CreateFontIndirect(Record("IPAGothic", 24));
  GlyphMetrics gm;
  std::vector<std::uint8_t> buffer;
  ASSERT_NE(GetGlyphOutline(*dc, 0x82A0, GGO_GRAY8_BITMAP, gm, buffer), GDI_ERROR);  // あ
  EXPECT_EQ(gm.gmCellIncX, 22);  // 2048 × 24 / 2203 = 22.3
  ASSERT_GT(gm.gmBlackBoxX, 0u);
  const std::size_t stride = (gm.gmBlackBoxX + 3) / 4 * 4;
  EXPECT_EQ(buffer.size(), stride * gm.gmBlackBoxY);
  for (std::uint8_t level : buffer) EXPECT_LE(level, 64);

  ASSERT_NE(GetGlyphOutline(*dc, 0x82A0, GGO_BITMAP, gm, buffer), GDI_ERROR);
  EXPECT_EQ(buffer.size(), (gm.gmBlackBoxX + 31) / 32 * 4 * gm.gmBlackBoxY);

  EXPECT_EQ(GetGlyphOutline(*dc, ' ', GGO_GRAY8_BITMAP, gm, buffer), 0u);
  EXPECT_EQ(gm.gmBlackBoxX, 0u);
  EXPECT_GT(gm.gmCellIncX, 0);

  AbcWidths abc;
  ASSERT_TRUE(GetCharABCWidths(*dc, 0x82A0, abc));
  EXPECT_EQ(abc.abcA + static_cast<std::int32_t>(abc.abcB) + abc.abcC, 22);
}

TEST_F(IpaGothicTest, BoldIsOnePixelWiderAndProportionalFacesDifferInWidth) {
  HFONT plain = CreateFontIndirect(Record("IPAGothic", 24));
  HFONT bold = CreateFontIndirect(Record("IPAGothic", 24, 700));
  HFONT proportional = CreateFontIndirect(Record("IPAPGothic", 24));
  GlyphMetrics a, b;
  std::vector<std::uint8_t> buffer;
  GetGlyphOutline(*plain, 'W', GGO_GRAY8_BITMAP, a, buffer);
  GetGlyphOutline(*bold, 'W', GGO_GRAY8_BITMAP, b, buffer);
  EXPECT_EQ(b.gmCellIncX, a.gmCellIncX + 1);
  TextSize i, w, fixedI, fixedW;
  GetTextExtentPoint(*proportional, "i", i);
  GetTextExtentPoint(*proportional, "W", w);
  GetTextExtentPoint(*plain, "i", fixedI);
  GetTextExtentPoint(*plain, "W", fixedW);
  EXPECT_LT(i.cx, w.cx);
  EXPECT_EQ(fixedI.cx, fixedW.cx);
}

TEST_F(IpaGothicTest, TextExtentsFromKeptAdvancesAreThoseAskedAfresh) {
  for (const int size : {12, 24, -50, 1024}) {
    for (const int weight : {400, 700}) {
      SCOPED_TRACE(std::to_string(size) + " " + std::to_string(weight));
      LogFont record = Record("IPAPGothic", size, weight);
      record.lfItalic = weight == 700 ? 1 : 0;
      ExpectExtentsAsAskedAfresh(record, ExtentTexts());
      ExpectExtentsAsAskedAfresh(Record("IPAGothic", size, weight), ExtentTexts());
    }
  }
}

// The box and the pixels of a glyph had without rendering it whole are those of the whole render:
// over faces, sizes (up to the 1024 of the message text), styles, formats and characters (a space
// among them), and over windows cut at every side and at one pixel.
TEST_F(IpaGothicTest, BoxesAndWindowsAreThoseOfTheWholeGlyph) {
  struct Style {
    const char* face;
    int weight;
    bool italic;
  };
  const Style styles[] = {{"IPAGothic", 400, false}, {"IPAGothic", 700, true}, {"IPAPGothic", 400, true}};
  const int sizes[] = {1, 3, 7, 12, 24, 37, 100, 1024, -50};
  const std::uint16_t codes[] = {'.', 'i', 'W', ' ', '-', 0x82A0, 0x9363, 0x8140, 0x815B};
  const unsigned formats[] = {GGO_BITMAP, GGO_GRAY2_BITMAP, GGO_GRAY8_BITMAP};
  for (const Style& style : styles) {
    for (int size : sizes) {
      LogFont record = Record(style.face, size, style.weight);
      record.lfItalic = style.italic ? 1 : 0;
      HFONT font = CreateFontIndirect(record);
      for (std::uint16_t code : codes) {
        AbcWidths abc;
        ASSERT_TRUE(GetCharABCWidths(*font, code, abc));
        for (unsigned format : formats) {
          SCOPED_TRACE(std::string(style.face) + " " + std::to_string(size) + " code " + std::to_string(code) +
                       " format " + std::to_string(format));
          GlyphMetrics whole, box;
          std::vector<std::uint8_t> buffer;
          ASSERT_NE(GetGlyphOutline(*font, code, format, whole, buffer), GDI_ERROR);
          ASSERT_TRUE(GetGlyphBox(*font, code, format, box));
          EXPECT_EQ(box.gmCellIncX, whole.gmCellIncX);
          const std::uint32_t w = buffer.empty() ? 0 : whole.gmBlackBoxX, h = buffer.empty() ? 0 : whole.gmBlackBoxY;
          ASSERT_EQ(box.gmBlackBoxX, w);
          ASSERT_EQ(box.gmBlackBoxY, h);
          if (w == 0) continue;
          EXPECT_EQ(box.originX, whole.originX);
          EXPECT_EQ(box.originY, whole.originY);
          if (format == GGO_GRAY8_BITMAP) {
            EXPECT_EQ(abc.abcA, whole.originX);
            EXPECT_EQ(abc.abcB, w);
          }
          const std::size_t stride = format == GGO_BITMAP ? (w + 31) / 32 * 4 : (w + 3) / 4 * 4;
          const auto level = [&](std::uint32_t x, std::uint32_t y) -> std::uint8_t {
            const std::uint8_t byte = buffer[y * stride + (format == GGO_BITMAP ? x / 8 : x)];
            return format == GGO_BITMAP ? ((byte & (0x80 >> (x % 8))) != 0 ? 1 : 0) : byte;
          };
          const auto iw = static_cast<std::int32_t>(w), ih = static_cast<std::int32_t>(h);
          const PixelWindow windows[] = {{0, 0, iw, ih},
                                         {iw / 3, ih / 4, iw - iw / 3, ih / 2},
                                         {0, ih - 1, iw, 1},
                                         {iw - 1, 0, 1, ih},
                                         {iw / 2, ih / 2, 1, 1}};
          for (const PixelWindow& window : windows) {
            std::vector<std::uint8_t> part;
            ASSERT_TRUE(GetGlyphPart(*font, code, format, window, part));
            ASSERT_EQ(part.size(), static_cast<std::size_t>(window.width) * window.height);
            int differing = 0;
            for (std::int32_t y = 0; y < window.height; ++y) {
              for (std::int32_t x = 0; x < window.width; ++x) {
                differing += part[static_cast<std::size_t>(y * window.width + x)] != level(window.left + x, window.top + y);
              }
            }
            EXPECT_EQ(differing, 0) << "window " << window.left << "," << window.top << " " << window.width << "x"
                                    << window.height;
          }
        }
      }
    }
  }
}

TEST(GdiFont, UnknownFacesHaveNoUsableFont) {
  HFONT dc = CreateFontIndirect(Record("No Such Face", 24));
  EXPECT_FALSE(FontUsable(*dc));
  GlyphMetrics gm;
  std::vector<std::uint8_t> buffer;
  EXPECT_EQ(GetGlyphOutline(*dc, 'A', GGO_GRAY8_BITMAP, gm, buffer), 0u);
}

TEST(GdiFont, Cp932CodesMapToUnicode) {
  struct Case {
    std::uint16_t code;
    char32_t unicode;
  };
  const Case cases[] = {
      {'A', U'A'},      {0x5C, U'\\'},    {0x7E, U'~'},     {0xB1, U'\uFF71'},  // half-width ｱ
      {0x82A0, U'あ'},  {0x8160, U'\uFF5E'},  // the code page's wave dash
      {0x1F, 0},        {0x80, 0},        {0xA0, 0},        {0x8100, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp932CodeToUnicode(c.code), c.unicode) << std::hex << c.code;
}

// Every code, read as the strict converter reads the code alone: the table converts whole rows
// with one converter, so a failed code must not change how the next one reads.
TEST(GdiFont, EveryCp932CodeMapsAsTheStrictConverterReadsIt) {
  int mismatches = 0;
  for (unsigned code = 0x20; code < 0x10000 && mismatches < 10; ++code) {
    std::string bytes;
    if (code >= 0x100) bytes.push_back(static_cast<char>(code >> 8));
    bytes.push_back(static_cast<char>(code & 0xFF));
    const std::optional<std::string> utf8 = platform::StrictCp932ToUtf8(bytes);
    std::u32string expected;
    if (utf8) {
      // The strict converter's UTF-8 of the code, decoded; a code of two characters maps to none.
      for (std::size_t i = 0; i < utf8->size();) {
        const auto lead = static_cast<unsigned char>((*utf8)[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t value = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) value = value << 6 | (static_cast<unsigned char>((*utf8)[i + k]) & 0x3F);
        expected.push_back(value);
        i += static_cast<std::size_t>(length);
      }
    }
    const char32_t want = expected.size() == 1 ? expected[0] : 0;
    if (Cp932CodeToUnicode(static_cast<std::uint16_t>(code)) != want) {
      ++mismatches;
      ADD_FAILURE() << std::hex << "code " << code;
    }
  }
}

TEST(GdiFont, OutlineTextMetricFieldsSitAtTheirOffsets) {
  std::uint8_t record[kOutlineTextMetricSize] = {};
  OutlineMetrics m{24, 20, 4, 0, 2, 8, 1, -3};
  WriteOutlineTextMetric(m, record);
  EXPECT_EQ(record[0], 212);
  EXPECT_EQ(record[4], 24);
  EXPECT_EQ(record[8], 20);
  EXPECT_EQ(record[12], 4);
  EXPECT_EQ(record[180], 2);
  EXPECT_EQ(record[184], 8);
  EXPECT_EQ(record[188], 1);
  EXPECT_EQ(record[192], 0xFD);
  EXPECT_EQ(record[195], 0xFF);
  const OutlineMetrics back = ReadOutlineTextMetric(record);
  EXPECT_EQ(back.underscorePosition, -3);
  EXPECT_EQ(back.height, 24);
}

// The FreeType back end on a font of rectangles whose edges fall on whole pixels at 8, 16 and 32
// pixels (tests/platform/data/make_box_glyphs.py), so every pixel is fully inked or blank and the
// expected buffers can be spelled out exactly.
class BoxGlyphsTest : public ::testing::Test {
 protected:
  static constexpr const char* kFace = "Box Glyphs";

  BoxGlyphsTest() { seam_.Install(&catalog_); }

  platform::FixedFontCatalog catalog_{std::vector<platform::FontFace>{
      {kFace, false, false, VORN_SOURCE_DIR "/tests/platform/data/box_glyphs.ttf", 0, ""}}};
  ScopedSeam<platform::FontCatalog> seam_{platform::ExchangeActiveFontCatalog};
};

// A glyph's expected buffer in one format: `inked(x, y)` says which pixels of the black box are
// covered; covered pixels take the format's top level (or a set bit), padding stays 0.
template <typename Inked>
std::vector<std::uint8_t> Expected(unsigned format, std::uint32_t width, std::uint32_t height, Inked inked) {
  if (format == GGO_BITMAP) {
    const std::size_t stride = (width + 31) / 32 * 4;
    std::vector<std::uint8_t> bytes(stride * height, 0);
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < width; ++x)
        if (inked(x, y)) bytes[y * stride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    return bytes;
  }
  const std::uint8_t top = format == GGO_GRAY2_BITMAP ? 4 : format == GGO_GRAY4_BITMAP ? 16 : 64;
  const std::size_t stride = (width + 3) / 4 * 4;
  std::vector<std::uint8_t> bytes(stride * height, 0);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      if (inked(x, y)) bytes[y * stride + x] = top;
  return bytes;
}

bool Solid(std::uint32_t, std::uint32_t) { return true; }
// The missing-glyph shape at 16 pixels: a 6 x 10 frame two pixels thick around a 2 x 6 hole.
bool Frame(std::uint32_t x, std::uint32_t y) { return !(x >= 2 && x < 4 && y >= 2 && y < 8); }

TEST_F(BoxGlyphsTest, MetricsScaleTheWindowsCellToTheAskedHeight) {
  HFONT font = CreateFontIndirect(Record(kFace, 16));
  ASSERT_TRUE(FontUsable(*font));
  OutlineMetrics m;
  ASSERT_TRUE(GetOutlineTextMetrics(*font, m));
  EXPECT_EQ(m.height, 16);
  EXPECT_EQ(m.ascent, 12);
  EXPECT_EQ(m.descent, 4);
  EXPECT_EQ(m.underscorePosition, -2);
  EXPECT_EQ(m.underscoreSize, 1);
  EXPECT_EQ(m.strikeoutPosition, 5);
  EXPECT_EQ(m.strikeoutSize, 1);
  EXPECT_EQ(m.overhang, 0);
}

TEST_F(BoxGlyphsTest, GlyphBoxesOriginsAdvancesAndWidthsAt16Pixels) {
  struct Case {
    const char* what;
    std::uint16_t code;
    std::uint32_t width, height;
    std::int32_t originX, originY;
    std::int16_t advance;
    std::int32_t a, c;
    bool (*inked)(std::uint32_t, std::uint32_t);
  };
  const Case cases[] = {
      {"A", 'A', 6, 10, 2, 10, 10, 2, 2, Solid},
      {"g below the baseline", 'g', 6, 10, 2, 6, 10, 2, 2, Solid},
      {"f past its advance", 'f', 10, 10, 2, 10, 10, 2, -2, Solid},
      {"full-width", 0x82A0, 12, 14, 2, 12, 16, 2, 2, Solid},
      {"unmapped code", 0x80, 6, 10, 2, 10, 10, 2, 2, Frame},
      {"control code", 0x01, 6, 10, 2, 10, 10, 2, 2, Frame},
      {"code the font lacks", 'B', 6, 10, 2, 10, 10, 2, 2, Frame},
  };
  HFONT font = CreateFontIndirect(Record(kFace, 16));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (unsigned format : {GGO_BITMAP, GGO_GRAY2_BITMAP, GGO_GRAY4_BITMAP, GGO_GRAY8_BITMAP}) {
      SCOPED_TRACE(format);
      GlyphMetrics gm;
      std::vector<std::uint8_t> buffer;
      const std::uint32_t size = GetGlyphOutline(*font, c.code, format, gm, buffer);
      EXPECT_EQ(gm.gmBlackBoxX, c.width);
      EXPECT_EQ(gm.gmBlackBoxY, c.height);
      EXPECT_EQ(gm.originX, c.originX);
      EXPECT_EQ(gm.originY, c.originY);
      EXPECT_EQ(gm.gmCellIncX, c.advance);
      EXPECT_EQ(buffer, Expected(format, c.width, c.height, c.inked));
      EXPECT_EQ(size, buffer.size());
    }
    AbcWidths abc;
    ASSERT_TRUE(GetCharABCWidths(*font, c.code, abc));
    EXPECT_EQ(abc.abcA, c.a);
    EXPECT_EQ(abc.abcB, c.width);
    EXPECT_EQ(abc.abcC, c.c);
  }
}

TEST_F(BoxGlyphsTest, MonochromeRowsAreSpelledOutMsbFirst) {
  HFONT font = CreateFontIndirect(Record(kFace, 16));
  GlyphMetrics gm;
  std::vector<std::uint8_t> buffer;
  ASSERT_EQ(GetGlyphOutline(*font, 0x80, GGO_BITMAP, gm, buffer), 40u);
  // Six pixels a row in one 32-bit row: the frame's top and bottom rows, then the rows of the hole.
  const std::uint8_t full[4] = {0xFC, 0, 0, 0};
  const std::uint8_t hole[4] = {0xCC, 0, 0, 0};
  for (std::size_t y = 0; y < 10; ++y) {
    const std::uint8_t* want = y >= 2 && y < 8 ? hole : full;
    EXPECT_TRUE(std::equal(want, want + 4, buffer.begin() + static_cast<std::ptrdiff_t>(4 * y))) << "row " << y;
  }
}

TEST_F(BoxGlyphsTest, SpaceIsBlankWithItsAdvance) {
  HFONT font = CreateFontIndirect(Record(kFace, 16));
  GlyphMetrics gm;
  std::vector<std::uint8_t> buffer;
  EXPECT_EQ(GetGlyphOutline(*font, ' ', GGO_GRAY8_BITMAP, gm, buffer), 0u);
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(gm.gmBlackBoxX, 0u);
  EXPECT_EQ(gm.gmCellIncX, 8);
  AbcWidths abc;
  ASSERT_TRUE(GetCharABCWidths(*font, ' ', abc));
  EXPECT_EQ(abc.abcA + static_cast<std::int32_t>(abc.abcB) + abc.abcC, 8);
}

TEST_F(BoxGlyphsTest, BoxesScaleWithTheCellHeight) {
  struct Case {
    int size;
    std::uint32_t width, height;
    std::int32_t originX, originY;
    std::int16_t advance;
    std::int32_t ascent;
  };
  const Case cases[] = {
      {8, 3, 5, 1, 5, 5, 6},
      {16, 6, 10, 2, 10, 10, 12},
      {32, 12, 20, 4, 20, 20, 24},
      {-32, 12, 20, 4, 20, 20, 24},  // a negative height is the em, here as tall as the cell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    HFONT font = CreateFontIndirect(Record(kFace, c.size));
    OutlineMetrics m;
    ASSERT_TRUE(GetOutlineTextMetrics(*font, m));
    EXPECT_EQ(m.ascent, c.ascent);
    GlyphMetrics gm;
    std::vector<std::uint8_t> buffer;
    GetGlyphOutline(*font, 'A', GGO_GRAY8_BITMAP, gm, buffer);
    EXPECT_EQ(gm.gmBlackBoxX, c.width);
    EXPECT_EQ(gm.gmBlackBoxY, c.height);
    EXPECT_EQ(gm.originX, c.originX);
    EXPECT_EQ(gm.originY, c.originY);
    EXPECT_EQ(gm.gmCellIncX, c.advance);
    EXPECT_EQ(buffer, Expected(GGO_GRAY8_BITMAP, c.width, c.height, Solid));
  }
}

// Fonts of one face share it: each answers at its own size whichever was asked last, also after
// another of them has gone.
TEST_F(BoxGlyphsTest, FontsOfOneFaceAnswerAtTheirOwnSizeWhicheverWasAskedLast) {
  struct Case {
    int size;
    std::uint32_t width;
    std::int16_t advance;
  };
  const Case cases[] = {{8, 3, 5}, {16, 6, 10}, {32, 12, 20}};
  std::vector<HFONT> fonts;
  for (const Case& c : cases) fonts.push_back(CreateFontIndirect(Record(kFace, c.size)));
  HFONT gone = CreateFontIndirect(Record(kFace, 64));
  const auto expect = [&](std::size_t i) {
    SCOPED_TRACE(cases[i].size);
    GlyphMetrics gm;
    std::vector<std::uint8_t> buffer;
    GetGlyphOutline(*fonts[i], 'A', GGO_GRAY8_BITMAP, gm, buffer);
    EXPECT_EQ(gm.gmBlackBoxX, cases[i].width);
    EXPECT_EQ(gm.gmCellIncX, cases[i].advance);
    AbcWidths abc;
    ASSERT_TRUE(GetCharABCWidths(*fonts[i], 'A', abc));
    EXPECT_EQ(abc.abcB, cases[i].width);
  };
  for (std::size_t i : {0, 2, 1, 0, 1, 2}) expect(i);
  GlyphMetrics gm;
  std::vector<std::uint8_t> buffer;
  GetGlyphOutline(*gone, 'A', GGO_GRAY8_BITMAP, gm, buffer);
  EXPECT_EQ(gm.gmCellIncX, 40);
  gone.reset();
  for (std::size_t i : {1, 0, 2}) expect(i);
}

TEST_F(BoxGlyphsTest, TextExtentSumsAdvancesOfSingleAndDoubleByteCodes) {
  HFONT font = CreateFontIndirect(Record(kFace, 16));
  TextSize size;
  ASSERT_TRUE(GetTextExtentPoint(*font, "A\x82\xA0 f", size));
  EXPECT_EQ(size.cx, 10 + 16 + 8 + 10);
  EXPECT_EQ(size.cy, 16);
}

TEST_F(BoxGlyphsTest, TextExtentsFromKeptAdvancesAreThoseAskedAfresh) {
  for (const int size : {8, 16, 32, 40000}) {
    SCOPED_TRACE(size);
    LogFont italic = Record(kFace, size, 700);
    italic.lfItalic = 1;
    ExpectExtentsAsAskedAfresh(Record(kFace, size), ExtentTexts());
    ExpectExtentsAsAskedAfresh(italic, ExtentTexts());
  }
}

// A font asks the rasteriser for a character's widths once, however often texts repeat it; a
// character without them fails every text that holds it, also asked once.
TEST(GdiFont, TextExtentsAskEachCharacterOnce) {
  test::ScriptedRasteriser raster;
  raster.glyphs['q'].abc = {-2, 9, 1};
  raster.glyphs['q'].abcSet = true;
  raster.failAbcCodes = {0x889F};
  HFONT font = CreateFontIndirect(Record("Any", 12));
  struct Case {
    std::string text;
    bool measured;
    std::int32_t width;  // 'a' 6, 'q' 8, a double-byte code 12
    int asked;           // widths asked of the rasteriser since the case before
  };
  const Case cases[] = {
      {"aq", true, 14, 2},
      {std::string(100000, 'q'), true, 800000, 0},
      {"\x82\xA0qa\x82\x61", true, 38, 2},  // the last shares its low byte with 'a'
      {"a\x88\x9F", false, 0, 1},
      {"\x88\x9F" + std::string(1000, 'a'), false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 8));
    raster.abcs = 0;
    TextSize size;
    ASSERT_EQ(GetTextExtentPoint(*font, c.text, size), c.measured);
    if (c.measured) {
      EXPECT_EQ(size.cx, c.width);
    }
    EXPECT_EQ(raster.abcs, c.asked);
  }
  // Another font asks afresh.
  HFONT other = CreateFontIndirect(Record("Any", 12));
  raster.abcs = 0;
  TextSize size;
  ASSERT_TRUE(GetTextExtentPoint(*other, std::string(1000, 'q'), size));
  EXPECT_EQ(raster.abcs, 1);
}

TEST_F(BoxGlyphsTest, BoldWidensByOnePixelAndItalicLeansRight) {
  HFONT plain = CreateFontIndirect(Record(kFace, 16));
  HFONT bold = CreateFontIndirect(Record(kFace, 16, 700));
  LogFont italicRecord = Record(kFace, 16);
  italicRecord.lfItalic = 1;
  HFONT italic = CreateFontIndirect(italicRecord);
  GlyphMetrics a, b, i;
  std::vector<std::uint8_t> buffer;
  GetGlyphOutline(*plain, 'A', GGO_GRAY8_BITMAP, a, buffer);
  GetGlyphOutline(*bold, 'A', GGO_GRAY8_BITMAP, b, buffer);
  EXPECT_EQ(b.gmCellIncX, a.gmCellIncX + 1);
  EXPECT_EQ(b.gmBlackBoxX, a.gmBlackBoxX + 1);
  EXPECT_EQ(b.gmBlackBoxY, a.gmBlackBoxY);
  GetGlyphOutline(*italic, 'A', GGO_GRAY8_BITMAP, i, buffer);
  EXPECT_EQ(i.gmCellIncX, a.gmCellIncX);
  EXPECT_EQ(i.gmBlackBoxY, a.gmBlackBoxY);
  // A shear of 0.2 over 10 rows moves the top two pixels right of the bottom.
  EXPECT_EQ(i.gmBlackBoxX, a.gmBlackBoxX + 2);
}

TEST_F(BoxGlyphsTest, SizesTheRasteriserCannotRepresentAreBlankButUsable) {
  for (int size : {0, 40000, INT32_MAX}) {
    SCOPED_TRACE(size);
    HFONT font = CreateFontIndirect(Record(kFace, size));
    EXPECT_TRUE(FontUsable(*font));
    GlyphMetrics gm;
    std::vector<std::uint8_t> buffer;
    EXPECT_EQ(GetGlyphOutline(*font, 'A', GGO_GRAY8_BITMAP, gm, buffer), 0u);
    EXPECT_TRUE(buffer.empty());
  }
}

}  // namespace
}  // namespace vorn::gdi
