// The glyph bitmap cache on a scripted rasteriser: keys, eviction, quality formats, failures and
// the values an entry carries.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/system_texts.h"
#include "platform/font_catalog.h"
#include "support/log_recorder.h"
#include "support/scripted_rasteriser.h"
#include "support/test_font_catalog.h"
#include "text/font_pixel.h"

namespace vorn {
namespace {

using test::ScriptedGlyph;
using test::ScriptedRasteriser;

// The default text face is the one the catalogue marks fixed-pitch, and it is what unknown or
// over-long faces fall back to.
const std::string kGothic(texts::kDefaultTextFace);
const std::string kFaceA = "FaceA";

// A catalogue with the fixed-pitch face and one other, for the time of a test.
class CatalogForTest {
 public:
  // Only one catalogue is active at a time; the destructor clears it so that no later test sees a
  // catalogue that has gone out of scope.
  CatalogForTest() : catalog_(Faces()) { platform::SetActiveFontCatalog(&catalog_); }
  ~CatalogForTest() { platform::SetActiveFontCatalog(nullptr); }

 private:
  // The default face is flagged japanese and fixed-pitch; FaceA keeps the default flags.
  static std::vector<platform::FontFace> Faces() {
    platform::FontFace gothic;
    gothic.family = kGothic;
    gothic.japanese = true;
    gothic.fixed_pitch = true;
    platform::FontFace a;
    a.family = kFaceA;
    return {gothic, a};
  }
  platform::FixedFontCatalog catalog_;
};

// A 4 × 3 glyph whose first row is 255, 255, 128, 64 and the rest 255, at origin (1, ascent - 2).
ScriptedGlyph Block() {
  ScriptedGlyph glyph;
  glyph.metrics.gmBlackBoxX = 4;
  glyph.metrics.gmBlackBoxY = 3;
  glyph.metrics.originX = 1;
  glyph.metrics.originY = 7;  // ascent of size 12 is 9: the box starts 2 below the cell top
  glyph.metrics.gmCellIncX = 8;
  glyph.coverage = {255, 255, 128, 64, 255, 255, 255, 255, 255, 255, 255, 255};
  return glyph;
}

class FontPixelTest : public ::testing::Test {
 protected:
  // The entry's whole box, rendered.
  const std::vector<std::uint8_t>& Pixels(TFontPixel* entry) {
    cache.Cover(*entry, TRect{0, 0, entry->bitmapWidth, entry->bitmapHeight});
    return entry->bitmap;
  }

  // Members are built in declaration order, so the catalogue is active before the cache exists and
  // is removed only after the cache is destroyed.
  CatalogForTest catalog;
  ScriptedRasteriser raster;
  TFontPixelManager cache;
};

// The first lookup uses the cache's starting quality of 3, the value checked again in the test on
// sizes of zero or less.
TEST_F(FontPixelTest, HitsNeedTheWholeKeyAndMoveToTheFront) {
  TFontPixel* first = cache.GetGlyph('A', kFaceA, 0, 12);
  const int requests = raster.requests;
  struct Case {
    std::uint16_t code;
    std::string face;
    std::uint8_t flags;
    std::int32_t size;
    std::int32_t quality;
    bool hit;
  };
  // Only the first case matches code, face bytes, flags, size and quality; each other case changes
  // exactly one of them.
  const Case cases[] = {
      {'A', kFaceA, 0, 12, 3, true},
      {'B', kFaceA, 0, 12, 3, false},
      {'A', "facea", 0, 12, 3, false},  // faces compare by exact bytes
      {'A', kFaceA, 0, 13, 3, false},
      {'A', kFaceA, kFontBold, 12, 3, false},  // bold and plain are two entries
      {'A', kFaceA, 0, 12, 2, false},
  };
  for (const Case& c : cases) {
    cache.SetQuality(c.quality);
    TFontPixel* got = cache.GetGlyph(c.code, c.face, c.flags, c.size);
    EXPECT_EQ(got == first, c.hit) << c.code << " " << c.face << " " << int(c.flags) << " " << c.size;
    // A returned entry always carries the quality that was set when it was looked up.
    EXPECT_EQ(got->Key().quality, c.quality);
  }
  // Five misses each cost one rasteriser request, and the single hit costs none.
  EXPECT_EQ(raster.requests, requests + 5);
}

TEST_F(FontPixelTest, TheEntryAfterTheLastEvictsTheLeastRecentlyUsed) {
  // Codes 0x8800 and up fill the cache to its limit, leaving 0x8800 as the oldest entry.
  for (int i = 0; i < TFontPixelManager::kMaxEntries; ++i) cache.GetGlyph(static_cast<std::uint16_t>(0x8800 + i), kFaceA, 0, 12);
  EXPECT_EQ(cache.Count(), TFontPixelManager::kMaxEntries);
  cache.GetGlyph(0x8800, kFaceA, 0, 12);  // now the newest: 0x8801 is the oldest
  const int requests = raster.requests;
  // A new code at the limit evicts the least recently used entry, 0x8801, so the count stays at
  // the maximum.
  cache.GetGlyph(0xE000, kFaceA, 0, 12);
  EXPECT_EQ(cache.Count(), TFontPixelManager::kMaxEntries);
  cache.GetGlyph(0x8800, kFaceA, 0, 12);
  // The re-touched 0x8800 is still cached, so asking for it again needs no new request.
  EXPECT_EQ(raster.requests, requests + 1) << "0x8800 stayed";
  cache.GetGlyph(0x8801, kFaceA, 0, 12);
  EXPECT_EQ(raster.requests, requests + 2) << "0x8801 was evicted and is made anew";
}

// Measuring asks a glyph's box and none of its pixels; pixels asked for are rendered once for a
// glyph small enough to be kept whole, wherever it is drawn next; and a cache whose pixels pass
// their bytes gives back those of the glyphs drawn longest ago, keeping their numbers.
TEST_F(FontPixelTest, GlyphsAreMeasuredWithoutPixelsAndPixelsHeldStayWithinTheirBytes) {
  TFontPixel* small = cache.GetGlyph('s', kFaceA, 0, 12);
  // Looking a glyph up asks only for its box; parts stays empty until pixels are covered.
  EXPECT_EQ(raster.boxes, 1);
  EXPECT_TRUE(raster.parts.empty());
  // HasBitmap is already true with no pixels held, because it reflects a non-blank box rather than
  // rendered pixels.
  ASSERT_TRUE(small->HasBitmap());
  cache.Cover(*small, TRect{1, 0, 2, 1});
  cache.Cover(*small, TRect{0, 1, small->bitmapWidth, small->bitmapHeight});
  // Two covers of different areas cause a single render, and part records that render as the whole
  // box.
  ASSERT_EQ(raster.parts.size(), 1u) << "a small glyph is rendered whole at once";
  EXPECT_EQ(small->part, (TRect{0, 0, small->bitmapWidth, small->bitmapHeight}));

  // A 512 × 512 box holds 262144 bytes of coverage.
  constexpr std::uint32_t kSide = 512;  // a quarter of a MiB of coverage
  ScriptedGlyph large;
  large.metrics.gmBlackBoxX = large.metrics.gmBlackBoxY = kSide;
  large.metrics.gmCellIncX = static_cast<std::int16_t>(kSide);
  large.raw.assign(kSide * kSide, 64);  // rows of 512 need no padding
  // Eight more glyphs than the byte budget holds force pixels to be given back while the loop
  // runs.
  const int count = static_cast<int>(TFontPixelManager::kMaxPixelBytes / (kSide * kSide)) + 8;
  std::vector<TFontPixel*> drawn;
  for (int i = 0; i < count; ++i) {
    const auto code = static_cast<std::uint16_t>(0x8900 + i);
    raster.glyphs[code] = large;
    TFontPixel* glyph = cache.GetGlyph(code, kFaceA, 0, 12);
    cache.Cover(*glyph, TRect{0, 0, static_cast<std::int32_t>(kSide), static_cast<std::int32_t>(kSide)});
    drawn.push_back(glyph);
    // The budget holds after every cover, so each render over the limit frees the pixels of the
    // glyphs drawn longest ago.
    EXPECT_LE(cache.PixelBytes(), TFontPixelManager::kMaxPixelBytes);
  }
  EXPECT_EQ(drawn.back()->bitmap.size(), std::size_t{kSide} * kSide);
  EXPECT_TRUE(drawn.front()->bitmap.empty()) << "the first drawn gave its pixels back";
  // An entry that gave its pixels back keeps its measured size for layout.
  EXPECT_EQ(drawn.front()->bitmapWidth, static_cast<std::int32_t>(kSide)) << "and kept its numbers";
  EXPECT_TRUE(small->bitmap.empty());
  // Entries themselves stay cached: the large glyphs plus the small one.
  EXPECT_EQ(cache.Count(), count + 1);
}

// Consecutive glyphs of one face, flags and size reuse the selected font, so 26 letters need one
// selection and a change to bold needs one more.
TEST_F(FontPixelTest, ARunOfOneStyleSelectsTheFontOnce) {
  for (std::uint16_t code = 'a'; code <= 'z'; ++code) cache.GetGlyph(code, kFaceA, 0, 12);
  EXPECT_EQ(cache.FontSelections(), 1);
  cache.GetGlyph('a', kFaceA, kFontBold, 12);
  cache.GetGlyph('b', kFaceA, kFontBold, 12);
  EXPECT_EQ(cache.FontSelections(), 2);
}

TEST_F(FontPixelTest, FontRecordFollowsFlagsAndFallsBackToTheFixedFace) {
  cache.GetGlyph('a', kFaceA, kFontBold | kFontItalic | kFontUnderline | kFontStrikeOut, 20);
  cache.GetGlyph('a', "NoSuchFace", 0, 16);
  // One font record is captured per font selection, so two styles give two records.
  ASSERT_EQ(raster.records.size(), 2u);
  const gdi::LogFont& styled = raster.records[0];
  EXPECT_EQ(styled.FaceName(), kFaceA);
  EXPECT_EQ(styled.lfHeight, 20);
  EXPECT_EQ(styled.lfWidth, 0);
  // Bold maps to weight 700 and plain to 400; italic, underline and strike-out each map to 1 when
  // their flag is set.
  EXPECT_EQ(styled.lfWeight, 700);
  EXPECT_EQ(styled.lfItalic, 1);
  EXPECT_EQ(styled.lfUnderline, 1);
  EXPECT_EQ(styled.lfStrikeOut, 1);
  const gdi::LogFont& fallback = raster.records[1];
  // A face missing from the catalogue is drawn with the default face's name, and the fallback
  // keeps no bold or italic.
  EXPECT_EQ(fallback.FaceName(), kGothic);
  EXPECT_EQ(fallback.lfWeight, 400);
  EXPECT_EQ(fallback.lfItalic, 0);
}

// A face name longer than a font record's face field names no font: its record is the fixed
// face's, whether the catalogue has that face or not, and whether some family bears the long name.
// The cache keeps such glyphs under the fixed face's name.
TEST(GlyphFace, ANameTooLongForAFontRecordGivesTheFixedFacesRecord) {
  const std::string thirty_one(31, 'F');
  const std::string forty(40, 'G');
  const std::vector<std::string> faces = {
      kFaceA, thirty_one, forty, std::string(32, 'x'), kGothic + forty, std::string(1 << 20, 'x'), "",
      std::string(31, '\x82') + "\xA0"};
  for (const bool with_gothic : {true, false}) {
    std::vector<std::string> names = {kFaceA, thirty_one, forty};
    if (with_gothic) names.push_back(kGothic);
    test::TestFontCatalog catalog(names, {kGothic});
    for (const std::string& face : faces) {
      const std::string& shown = GlyphFace(face);
      // Names of up to 31 bytes are shown unchanged, and longer ones are replaced by a name of at
      // most 31 bytes.
      EXPECT_EQ(shown == face, face.size() <= 31) << face.size();
      EXPECT_LE(shown.size(), 31u);
      const gdi::LogFont asked = GlyphFontRecord(face, kFontBold, 20);
      const gdi::LogFont drawn = GlyphFontRecord(shown, kFontBold, 20);
      // Comparing raw bytes, padding included, requires the record built from the name as asked to
      // equal the one built from the name as shown.
      EXPECT_EQ(std::memcmp(&asked, &drawn, sizeof asked), 0) << face.size() << " " << with_gothic;
    }
  }
}

// The long name, the default face and a different long name all map to one entry, one font
// selection and one record.
TEST_F(FontPixelTest, GlyphsOfAFaceTooLongForAFontRecordAreTheFixedFaces) {
  const std::string long_face(1 << 20, 'x');
  TFontPixel* entry = cache.GetGlyph('a', long_face, 0, 12);
  EXPECT_EQ(cache.GetGlyph('a', kGothic, 0, 12), entry);
  EXPECT_EQ(cache.GetGlyph('a', long_face + "y", 0, 12), entry);
  EXPECT_EQ(cache.FontSelections(), 1);
  ASSERT_EQ(raster.records.size(), 1u);
  EXPECT_EQ(raster.records[0].FaceName(), kGothic);
}

TEST_F(FontPixelTest, UnreadableMetricsRaise) {
  raster.failMetrics = true;
  try {
    cache.GetGlyph('a', kFaceA, 0, 12);
    FAIL() << "no error";
  } catch (const Exception& error) {
    // A metrics failure raises an Exception whose text names the failing call.
    EXPECT_STREQ(error.what(), "Error:GetOutlineTextMetrics");
  }
}

// Each quality's format and level table, from buffers made by hand: one row of every level.
TEST_F(FontPixelTest, GreyLevelsMapThroughTheTableOfTheirQuality) {
  struct Case {
    std::int32_t quality;
    unsigned format;
    std::vector<std::uint8_t> expected;
  };
  // Qualities 1, 2 and 3 ask for 5, 17 and 65 grey levels; each row maps level i to entry i of its
  // table.
  const Case cases[] = {
      {1, gdi::GGO_GRAY2_BITMAP, {0, 79, 127, 207, 255}},
      {2, gdi::GGO_GRAY4_BITMAP, {0, 43, 55, 67, 79, 91, 103, 115, 159, 171, 183, 195, 207, 219, 231, 243, 255}},
      {3, gdi::GGO_GRAY8_BITMAP, {0,   18,  21,  24,  27,  30,  33,  36,  55,  58,  61,  64,  67,  70,  73,  76,  79,
                                  82,  85,  88,  91,  94,  97,  100, 119, 122, 125, 128, 131, 134, 137, 140, 143, 146,
                                  149, 152, 155, 158, 161, 164, 183, 186, 189, 192, 195, 198, 201, 204, 207, 210, 213,
                                  216, 219, 222, 225, 228, 231, 234, 237, 240, 243, 246, 249, 252, 255}},
  };
  std::uint16_t code = 0x8900;
  for (const Case& c : cases) {
    const auto levels = static_cast<std::uint32_t>(c.expected.size());
    ScriptedGlyph glyph;
    glyph.metrics.gmBlackBoxX = levels;
    glyph.metrics.gmBlackBoxY = 1;
    glyph.metrics.gmCellIncX = static_cast<std::int16_t>(levels);
    for (std::uint32_t level = 0; level < levels; ++level) glyph.raw.push_back(static_cast<std::uint8_t>(level));
    // For example, 17 levels pad to a 20-byte row.
    glyph.raw.resize((levels + 3) / 4 * 4, 0);  // rows padded to 4 bytes
    raster.glyphs[code] = glyph;
    cache.SetQuality(c.quality);
    raster.formats.clear();
    TFontPixel* entry = cache.GetGlyph(code, kFaceA, 0, 12);
    // A glyph at each quality costs exactly one request, in that quality's format.
    ASSERT_EQ(raster.formats, std::vector<unsigned>{c.format});
    ASSERT_EQ(entry->bitmapWidth, static_cast<std::int32_t>(levels));
    EXPECT_EQ(Pixels(entry), c.expected) << "quality " << c.quality;
    ++code;
  }
}

TEST_F(FontPixelTest, MonochromeExpandsMostSignificantBitFirstWithRowsOf32Bits) {
  ScriptedGlyph glyph;
  glyph.metrics.gmBlackBoxX = 10;
  glyph.metrics.gmBlackBoxY = 2;
  glyph.metrics.gmCellIncX = 12;
  // Bits are read most significant first, so 0xA0 sets pixels 0 and 2, 0x40 sets pixel 9, and the
  // 0xFF bytes fall past pixel 9.
  glyph.raw = {0xA0, 0x40, 0xFF, 0xFF,   // row 0: 1010 0000 01.. (the rest is padding)
               0x01, 0x80, 0x00, 0x00};  // row 1: 0000 0001 10..
  raster.glyphs['m'] = glyph;
  cache.SetQuality(0);
  TFontPixel* entry = cache.GetGlyph('m', kFaceA, 0, 12);
  EXPECT_EQ(raster.formats.back(), gdi::GGO_BITMAP);
  // A set bit becomes 255 and a clear bit becomes 0; row 1 sets pixels 7 and 8 from 0x01 and 0x80.
  const std::vector<std::uint8_t> expected = {255, 0, 255, 0, 0, 0, 0, 0, 0, 255,
                                              0,   0, 0,   0, 0, 0, 0, 255, 255, 0};
  EXPECT_EQ(Pixels(entry), expected);
}

TEST_F(FontPixelTest, ALargerBufferThanTheBoxGivesMoreRows) {
  ScriptedGlyph glyph;
  glyph.metrics.gmBlackBoxX = 2;
  glyph.metrics.gmBlackBoxY = 1;
  // The stride for width 2 is (2 + 3) / 4 × 4 = 4, so 12 bytes make three rows even though the box
  // says one.
  glyph.raw = {64, 64, 0, 0, 32, 0, 0, 0, 0, 16, 0, 0};  // three rows of stride 4
  raster.glyphs['h'] = glyph;
  TFontPixel* entry = cache.GetGlyph('h', kFaceA, 0, 12);
  EXPECT_EQ(entry->bitmapHeight, 3);
  // Through the 65-level table, level 64 gives 255, 32 gives 143 and 16 gives 79, and the padding
  // bytes are dropped.
  EXPECT_EQ(Pixels(entry), (std::vector<std::uint8_t>{255, 255, 143, 0, 0, 79}));  // levels 64, 32, 16 at quality 3
}

TEST_F(FontPixelTest, EntryValuesComeFromMetricsAndFlags) {
  raster.glyphs['A'] = Block();
  raster.underscoreSize = 2;
  raster.strikeoutSize = 3;
  const TFontPixel* plain = cache.GetGlyph('A', kFaceA, 0, 12);
  EXPECT_EQ(plain->originX, 1);
  EXPECT_EQ(plain->originY, 2);  // ascent 9 − origin y 7
  EXPECT_EQ(plain->underline, 0);
  EXPECT_EQ(plain->strikeThickness, 0);
  // The strike-out top is filled in even for an entry without the strike-out flag; only the
  // thickness depends on the flag.
  EXPECT_EQ(plain->strikeTop, 6);  // ascent 9 − strike-out position 3
  EXPECT_EQ(plain->advanceExtra, 3);  // advance 8 − width 4 − origin 1
  const TFontPixel* lined = cache.GetGlyph('A', kFaceA, kFontUnderline | kFontStrikeOut, 12);
  EXPECT_EQ(lined->underline, 2);
  EXPECT_EQ(lined->strikeThickness, 3);

  ScriptedGlyph negative = Block();
  negative.metrics.originX = -2;
  negative.metrics.originY = 20;
  negative.metrics.gmCellIncX = 3;
  raster.glyphs['N'] = negative;
  // Any value below zero is floored at 0: originY would be 9 − 20 = −11, and the advance extra
  // would also fall below zero.
  const TFontPixel* clamped = cache.GetGlyph('N', kFaceA, 0, 12);
  EXPECT_EQ(clamped->originX, 0);
  EXPECT_EQ(clamped->originY, 0);
  EXPECT_EQ(clamped->advanceExtra, 0);
}

TEST_F(FontPixelTest, ASpaceIsBlankWithItsTextWidthAsAdvance) {
  const TFontPixel* space = cache.GetGlyph(' ', kFaceA, 0, 12);
  EXPECT_FALSE(space->HasBitmap());
  // A space is blank, and its advance is half the size of 12; code 0x8140 gets the full 12.
  EXPECT_EQ(space->advanceExtra, 6);
  const TFontPixel* wide = cache.GetGlyph(0x8140, kFaceA, 0, 12);
  EXPECT_EQ(wide->advanceExtra, 12);
}

TEST_F(FontPixelTest, SizesOfZeroOrLessAreBlankWithoutAskingTheRasteriser) {
  for (std::int32_t size : {0, -5, INT32_MIN}) {
    const TFontPixel* entry = cache.GetGlyph('A', kFaceA, 0, size);
    EXPECT_FALSE(entry->HasBitmap());
  }
  // A blank entry for a size of zero or less never calls the rasteriser, and it leaves the quality
  // at 3.
  EXPECT_EQ(raster.requests, 0);
  EXPECT_EQ(cache.Quality(), 3);
}

TEST_F(FontPixelTest, AFailedRequestDropsToMonochromeForTheRestOfTheRun) {
  const TFontPixel* before = cache.GetGlyph('a', kFaceA, 0, 12);
  raster.failFormats = {gdi::GGO_GRAY8_BITMAP};
  raster.formats.clear();
  const TFontPixel* failed = cache.GetGlyph('b', kFaceA, 0, 12);
  // A failed grey request is retried once in monochrome, and the entry is stored with quality 0.
  EXPECT_EQ(raster.formats, (std::vector<unsigned>{gdi::GGO_GRAY8_BITMAP, gdi::GGO_BITMAP}));
  EXPECT_TRUE(failed->HasBitmap());
  EXPECT_EQ(failed->Key().quality, 0);
  EXPECT_EQ(before->Key().quality, 3);
  EXPECT_TRUE(cache.Failed());
  cache.SetQuality(3);
  // After a failure the cache ignores later quality changes, so every new glyph stays monochrome.
  EXPECT_EQ(cache.Quality(), 0);
  raster.formats.clear();
  EXPECT_EQ(cache.GetGlyph('c', kFaceA, 0, 12)->Key().quality, 0);
  EXPECT_EQ(raster.formats, std::vector<unsigned>{gdi::GGO_BITMAP});
}

TEST_F(FontPixelTest, ASecondFailureLeavesAnEntryWithoutBitmap) {
  raster.failAll = true;
  TFontPixel* entry = cache.GetGlyph('a', kFaceA, 0, 12);
  EXPECT_FALSE(entry->HasBitmap());
  // With every request failing, the glyph costs exactly two requests, the grey try and the
  // monochrome retry, and ends blank.
  EXPECT_EQ(raster.requests, 2);
}

TEST_F(FontPixelTest, NoUsableFontLogsOnceAndGivesBlankGlyphs) {
  raster.usable = false;
  test::LogRecorder log;
  const TFontPixel* a = cache.GetGlyph('a', kFaceA, 0, 12);
  const TFontPixel* b = cache.GetGlyph(0x88A0, kFaceA, kFontBold, 12);
  EXPECT_FALSE(a->HasBitmap());
  EXPECT_FALSE(b->HasBitmap());
  // Blank entries still advance by half or all of the size, as they do for a usable font.
  EXPECT_EQ(a->advanceExtra, 6);
  EXPECT_EQ(b->advanceExtra, 12);
  // Two glyphs of different flags add only one log line, and that line names the face.
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.Contains("FaceA"));
}

TEST(FontPixelEmptyCatalog, BlankGlyphsAndOneLogLineWithoutRaising) {
  platform::FixedFontCatalog empty(std::vector<platform::FontFace>{});
  platform::SetActiveFontCatalog(&empty);
  test::LogRecorder log;
  {
    // This cache uses no scripted rasteriser; the inner scope destroys it before the catalogue is
    // cleared.
    TFontPixelManager cache;  // the FreeType back end: it finds no face at all
    EXPECT_FALSE(cache.GetGlyph(0x82A0, kGothic, 0, 24)->HasBitmap());
    EXPECT_FALSE(cache.GetGlyph('A', kGothic, 0, 24)->HasBitmap());
  }
  platform::SetActiveFontCatalog(nullptr);
  // Both lookups on a catalogue with no faces produce a single log line and no exception.
  EXPECT_EQ(log.Lines().size(), 1u);
}

}  // namespace
}  // namespace vorn
