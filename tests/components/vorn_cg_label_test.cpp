/*
 * Tests for a bitmap-font label and the helpers it rests on. The first group checks TGlyphCellMap,
 * which turns text into lines of cell indices. The second checks ItemsMeeting, which finds the run
 * of evenly spaced items that meet a range, against a brute-force search. The label then goes onto
 * a TPictureWorld scene, run once for each of the two instantiated parameters, for size, drawing,
 * alpha, animation, partial paints, paint work and the scene's text room. The last group loads
 * records built byte by byte with Int, Str and the fixture's control record. Scene tests call
 * Start before Make, and each Paint clears to kBack and invalidates before painting.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "components/component_area.h"
#include "components/component_factory.h"
#include "components/picture_fixture.h"
#include "components/vorn_cg_label.h"
#include "components/vorn_label.h"
#include "engine/engine_values.h"
#include "foundation/stream.h"
#include "foundation/vocabulary_codes.h"
#include "fixture/scene_record_writer.h"
#include "foundation/script_location.h"
#include "support/log_recorder.h"

namespace vorn {
namespace {

using test::Rgb;
using test::TPictureFrame;
using test::TPictureWorld;
using test::TRgb;
using Lines = std::vector<std::vector<std::int32_t>>;

// ---- lines ----

Lines LinesOf(const std::string& text, const std::string& map) {
  // A fresh map for each call, so every case sees only its own map text; the map is set before
  // Lines looks characters up in it.
  TGlyphCellMap cells;
  cells.SetMapText(map);
  return cells.Lines(text);
}

// Each expected line lists one cell index per character, or -1 where the map lacks it: "AxB"
// against "AB" gives A at 0, x at -1 and B at 1.
TEST(GlyphCellMap, SplitsLinesAndLooksUpCharacters) {
  struct Case {
    const char* what;
    std::string text, map;
    Lines lines;
  };
  // CP932 bytes as Python's codecs give them: "ア" b'\x83A', "ソ" b'\x83\\', half-width "ｱ" b'\xb1'.
  const std::string a_kana = "\x83\x41", so = "\x83\x5C", half_a = "\xB1";
  const Case cases[] = {
      {"map order decides the cell", "AB", "BA", {{1, 0}}},
      {"absent character", "AxB", "AB", {{0, -1, 1}}},
      {"first occurrence wins", "B", "ABB", {{1}}},
      {"empty text has no lines", "", "AB", {}},
      {"a break at the end adds no line", "A\n", "A", {{0}}},
      {"CR LF is one break", "A\r\nB", "AB", {{0}, {1}}},
      {"CR alone and LF alone", "A\rB\nA", "AB", {{0}, {1}, {0}}},
      {"empty line between breaks", "A\n\nB", "AB", {{0}, {}, {1}}},
      {"LF CR is two breaks", "A\n\rB", "AB", {{0}, {}, {1}}},
      {"two-byte characters count once", a_kana + "A" + half_a, "A" + a_kana + so + half_a, {{1, 0, 3}}},
      {"the trail byte of a kana is no backslash", "\\", "A" + so, {{-1}}},
      {"a backslash finds only itself", "\\" + so, so + "\\", {{1, 0}}},
      {"a lone lead byte at a line end is a gap", "A\x83\nA", "A" + a_kana, {{0, -1}, {0}}},
      {"a lone lead byte at the text end", "A\x83", "A" + a_kana, {{0, -1}}},
      {"a lone lead byte ending the map matches nothing", "\x83", "A\x83", {{-1}}},
  };
  // The cases all run in one test, so each failure names its case.
  for (const Case& c : cases) EXPECT_EQ(LinesOf(c.text, c.map), c.lines) << c.what;
}

// A megabyte of one character on one line, checked only by its result: one line of 2^20 indices.
TEST(GlyphCellMap, AMegabyteOfTextIndexesOnce) {
  std::string map;
  // The map holds 0x20 to 0x7E in order, so a character c lands in cell c - 0x20.
  for (int c = 0x20; c < 0x7F; ++c) map.push_back(static_cast<char>(c));
  const std::string text(1 << 20, 'z');
  const Lines lines = LinesOf(text, map);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), std::size_t{1} << 20);
  // 'z' is 0x7A, so its cell is 0x7A - 0x20 = 90.
  EXPECT_EQ(lines[0].back(), 'z' - 0x20);
}

// ---- the glyphs a paint walks ----

TEST(GlyphWalk, ItemsMeetingARangeAreThoseEachTestedAloneFinds) {
  // Item k starts at origin + k * step and is size long; step may be zero (all items at one place)
  // or negative (items going upward).
  struct Case {
    const char* what;
    std::int64_t origin, step, size, count;
  };
  const Case cases[] = {
      {"glyphs side by side", -7, 4, 4, 40},
      {"lines spaced apart", 3, 9, 5, 12},
      {"lines closer than their height", -20, 3, 5, 30},
      {"lines drawn over one another", 2, 0, 5, 6},
      {"lines drawn upward", 60, -7, 5, 20},
      {"lines drawn upward over one another", 60, -2, 5, 40},
      {"one pixel each", -30, 1, 1, 100},
      {"no items", 0, 4, 4, 0},
  };
  // Half-open ranges: {0, 0} is empty, and {200, 300} and {-100, -50} lie beyond some layouts
  // altogether.
  const std::int64_t ranges[][2] = {{0, 64}, {5, 6}, {-100, -50}, {13, 14}, {0, 0}, {40, 48}, {200, 300}};
  for (const Case& c : cases) {
    for (const auto& range : ranges) {
      // The brute-force answer: the first item that meets and one past the last, each -1 while
      // none has met.
      std::int64_t first = -1, end = -1;
      for (std::int64_t k = 0; k < c.count; ++k) {
        const std::int64_t at = c.origin + k * c.step;
        // Half-open overlap, so items that only touch an edge don't meet. With origin 3, step 9
        // and size 5, item 1 covers [12, 17) and meets [13, 14), while item 0 at [3, 8) does not.
        if (at < range[1] && at + c.size > range[0]) {
          if (first < 0) first = k;
          // With any step sign the meeting items have to be consecutive in k, or a first and end
          // pair could not describe them.
          EXPECT_TRUE(end < 0 || end == k) << c.what << ": the items meeting are not one run";
          end = k + 1;
        }
      }
      const TItemsMeeting found = ItemsMeeting(c.origin, c.step, c.size, c.count, range[0], range[1]);
      const std::int64_t shown = found.end - found.first;
      // When nothing meets, any empty or inverted pair is accepted, so only end - first <= 0 is
      // required.
      if (first < 0) {
        EXPECT_LE(shown, 0) << c.what << " in [" << range[0] << ", " << range[1] << ")";
      } else {
        EXPECT_EQ(found.first, first) << c.what << " in [" << range[0] << ", " << range[1] << ")";
        EXPECT_EQ(found.end, end) << c.what << " in [" << range[0] << ", " << range[1] << ")";
      }
    }
  }
}

TEST(GlyphWalk, ItemsFarBeyondThe32BitRangeMeetNothingAndNeverWrap) {
  // A line of 2^31 - 1 pixels, each 2^31 - 1 apart: only the first meets a screen at 0.
  const std::int64_t huge = 0x7FFFFFFF;
  // Item 0 covers [0, 2^31 - 1) and meets [0, 640); item 1 starts at 2^31 - 1, past it. Positions
  // up to 2^20 * (2^31 - 1) need 64 bits.
  TItemsMeeting found = ItemsMeeting(0, huge, huge, 1 << 20, 0, 640);
  EXPECT_EQ(found.first, 0);
  EXPECT_EQ(found.end, 1);
  // Item k starts at (k - 1000) * huge, so item 1000 starts at 0 and meets; item 999 ends at 0 and
  // does not.
  found = ItemsMeeting(-huge * 1000, huge, huge, 2000, 0, 640);
  EXPECT_EQ(found.first, 1000);
  EXPECT_EQ(found.end, 1001);
  // A step of -2^31: item 0 at huge lies past 480, item 1 at -1 covers [-1, 2^31 - 2) and meets,
  // and item 2 ends at -2.
  found = ItemsMeeting(huge, -huge - 1, huge, 4, 0, 480);
  EXPECT_EQ(found.first, 1);
  EXPECT_EQ(found.end, 2);
}

// ---- the label on a scene ----

// A sheet of 4 x 2 cells of 4 x 5 pixels, cell i filled with colour kCell[i].
constexpr int kCellW = 4, kCellH = 5;
// Eight distinct colours, so the colour sampled at a cell's centre tells which cell was drawn.
const TRgb kCell[8] = {Rgb(255, 0, 0),   Rgb(0, 255, 0),   Rgb(0, 0, 255),   Rgb(255, 255, 0),
                       Rgb(255, 0, 255), Rgb(0, 255, 255), Rgb(255, 255, 255), Rgb(0, 0, 0)};
// Differs from every cell colour, so gaps and undrawn pixels can be told apart.
constexpr TRgb kBack = Rgb(16, 16, 16);

// A 16 x 10 frame whose cell at row r, column c shows kCell[(r * 4 + c + shift) % 8]; with shift
// 1, cell 0 shows kCell[1].
TPictureFrame Sheet(std::int32_t delay = 100, int shift = 0) {
  TPictureFrame frame;
  frame.width = 4 * kCellW;
  frame.height = 2 * kCellH;
  frame.delay = delay;
  frame.colour = [shift](int x, int y) { return kCell[(y / kCellH * 4 + x / kCellW + shift) % 8]; };
  return frame;
}

// The parameter goes to TPictureWorld; the suite is instantiated with 32 and 16.
class CGLabelTest : public ::testing::TestWithParam<int> {
 protected:
  CGLabelTest() : world(GetParam()) {}
  // Deletes every scene object, from the last index down to 0.
  ~CGLabelTest() override {
    if (world.scene) {
      for (int i = world.scene->GetObjectCount() - 1; i >= 0; --i) world.scene->GetObject(i)->DeleteObject();
    }
  }
  // Pictures are registered before world.Start. The layer colour is kBack, so whatever the label
  // leaves undrawn shows kBack.
  void Start() {
    world.AddPicture("sheet.pel", {Sheet()});
    world.AddPicture("anim.pel", {Sheet(50, 0), Sheet(50, 1)});
    world.Start();
    world.scene->ActiveLayer()->SetColor(kBack);
  }
  // The default map puts A to H in cells 0 to 7. Alpha is set to 255 because the factory's alpha
  // of 0 draws nothing, as AlphaModes shows.
  TVornCGLabel* Make(const std::string& text, const std::string& map = "ABCDEFGH") {
    auto* label = static_cast<TVornCGLabel*>(CreateComponentByType(*world.scene, LT_CGLABEL));
    label->SetParent(world.scene->ActiveLayer());
    label->SetSource("sheet.pel");
    label->SetGlyphWidth(kCellW);
    label->SetGlyphHeight(kCellH);
    label->SetMapText(map);
    label->SetText(text);
    label->SetAlpha(255);
    return label;
  }
  // Invalidating the whole layer makes the paint cover every pixel, not only the dirty rectangles
  // left by earlier calls.
  void Paint() {
    world.Clear(kBack);
    world.scene->ActiveLayer()->InvalidateAll();
    world.scene->Paint();
  }
  // The colour of the cell drawn at (x, y), taken at its centre.
  TRgb CellAt(int x, int y) { return world.At(x + kCellW / 2, y + kCellH / 2); }

  TPictureWorld world;
};

// The factory sets its own defaults; glyph sizes below 1 are stored as 1.
TEST(CGLabel, MadeByTheFactoryWithItsOwnDefaults) {
  TPictureWorld world;
  world.Start();
  auto* label = dynamic_cast<TVornCGLabel*>(CreateComponentByType(*world.scene, LT_CGLABEL));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetCompoType(), 24);
  EXPECT_EQ(label->GetGlyphWidth(), 1);
  EXPECT_EQ(label->GetGlyphHeight(), 1);
  EXPECT_EQ(label->GetLineSpace(), 0);
  EXPECT_EQ(label->GetAlpha(), 0);
  EXPECT_EQ(label->GetOrigWidth(), 0);
  EXPECT_TRUE(label->GetPlaying());
  label->SetGlyphWidth(0);
  label->SetGlyphHeight(-5);
  EXPECT_EQ(label->GetGlyphWidth(), 1);
  EXPECT_EQ(label->GetGlyphHeight(), 1);
  // Either pause flag, set alone, stops playing.
  label->SetPaused(true);
  EXPECT_FALSE(label->GetPlaying());
  label->SetPaused(false);
  label->SetAniPaused(true);
  EXPECT_FALSE(label->GetPlaying());
  label->DeleteObject();
}

TEST_P(CGLabelTest, SizeFollowsLinesCellsAndSpacing) {
  Start();
  TVornCGLabel* label = Make("ABC\nABCDE");
  label->SetGlyphWidth(16);
  label->SetGlyphHeight(20);
  label->SetLineSpace(4);
  // The longest line, 5 cells of 16, gives 80; two lines of 20 with one spacing of 4 give 44.
  EXPECT_EQ(label->GetWidth(), 80);
  EXPECT_EQ(label->GetHeight(), 44);
  label->SetText("AB");
  EXPECT_EQ(label->GetWidth(), 32);
  EXPECT_EQ(label->GetHeight(), 20);  // one line: no spacing
  label->SetText("");
  EXPECT_EQ(label->GetWidth(), 0);
  EXPECT_EQ(label->GetHeight(), 0);
  // The original size is the sheet's own 16 x 10, whatever the text.
  EXPECT_EQ(label->GetOrigWidth(), 16);
  EXPECT_EQ(label->GetOrigHeight(), 10);
}

TEST_P(CGLabelTest, SizesSaturateInsteadOfWrapping) {
  Start();
  TVornCGLabel* label = Make("AB\nA");
  label->SetGlyphWidth(0x7FFFFFFF);
  label->SetGlyphHeight(0x7FFFFFFF);
  // One line of two cells of 2^31 - 1 stops at 2^31 - 1 instead of wrapping negative.
  EXPECT_EQ(label->GetWidth(), 0x7FFFFFFF);
  EXPECT_EQ(label->GetHeight(), 0x7FFFFFFF);
  // 2 x (2^31 - 1) - (2^31 - 1) is formed in 64 bits, not wrapped on the way.
  label->SetLineSpace(-0x7FFFFFFF);
  EXPECT_EQ(label->GetHeight(), 0x7FFFFFFF);
  label->SetLineSpace(-0x7FFFFFFF - 1);
  // 2 * (2^31 - 1) - 2^31 = 2^31 - 2.
  EXPECT_EQ(label->GetHeight(), 0x7FFFFFFE);
}

TEST_P(CGLabelTest, CellsAreDrawnInMapOrderWithGapsForAbsentCharacters) {
  Start();
  Make("BxA", "AB");
  Paint();
  // "BxA" against the map "AB": B draws cell 1, x leaves a gap and A draws cell 0.
  EXPECT_EQ(CellAt(0, 0), kCell[1]);
  EXPECT_EQ(CellAt(kCellW, 0), kBack);  // the gap
  EXPECT_EQ(CellAt(2 * kCellW, 0), kCell[0]);
  EXPECT_EQ(CellAt(3 * kCellW, 0), kBack);  // past the label
  // The second row of the sheet: cells 4..7.
  world.scene->GetObject(0)->SetText("FH");
  world.scene->GetObject(0)->SetMapText("ABCDEFGH");
  Paint();
  EXPECT_EQ(CellAt(0, 0), kCell[5]);
  EXPECT_EQ(CellAt(kCellW, 0), kCell[7]);
}

TEST_P(CGLabelTest, AlignmentsAndLineSpacing) {
  Start();
  // Width 12 comes from "BCD", three cells of 4.
  TVornCGLabel* label = Make("A\nBCD");
  label->SetLineSpace(2);
  struct Case {
    std::uint8_t align;
    int first_x;
  };
  // Width 12; the one-character line is placed at 0, (12 - 4) div 2 = 4 or 12 - 4 = 8; other
  // values draw as left.
  for (const Case& c : {Case{HA_LEFT, 0}, Case{HA_CENTER, 4}, Case{HA_RIGHT, 8}, Case{7, 0}}) {
    label->SetHAlign(c.align);
    Paint();
    EXPECT_EQ(CellAt(c.first_x, 0), kCell[0]) << int{c.align};
    for (int x = 0; x < 12; x += kCellW) {
      if (x != c.first_x) {
        EXPECT_EQ(CellAt(x, 0), kBack) << int{c.align} << " at " << x;
      }
    }
    // The second line starts at kCellH + 2. It fills the width, so B stays at 0 and D at 8 under
    // every alignment.
    EXPECT_EQ(CellAt(0, kCellH + 2), kCell[1]) << int{c.align};
    EXPECT_EQ(CellAt(8, kCellH + 2), kCell[3]) << int{c.align};
    EXPECT_EQ(world.At(0, kCellH), kBack);  // the spacing rows
  }
}

// The expected reds: at 128, 16 + 239 * 128 / 255 = 135; at 300, 16 + 11220 / 256 = 59.
TEST_P(CGLabelTest, AlphaModes) {
  Start();
  TVornCGLabel* label = Make("A");
  struct Case {
    std::int32_t alpha;
    int red;  // the red channel expected over the background's 16
  };
  // Nothing at 0 and 512; a blend of 255 over 16 at 128 / 255; 255 * 44 / 256 added at 300.
  for (const Case& c : {Case{0, 16}, Case{255, 255}, Case{128, 16 + (255 - 16) * 128 / 255}, Case{300, 16 + 255 * 44 / 256},
                        Case{512, 16}}) {
    label->SetAlpha(c.alpha);
    Paint();
    EXPECT_NEAR(CellAt(0, 0) & 0xFF, c.red, 9) << c.alpha;
  }
}

TEST_P(CGLabelTest, NothingAtAllWithoutASheetOrCellsWiderThanIt) {
  Start();
  TVornCGLabel* label = Make("A");
  auto* child = static_cast<TVornCGLabel*>(CreateComponentByType(*world.scene, LT_CGLABEL));
  child->SetParent(label);
  child->SetSource("sheet.pel");
  child->SetGlyphWidth(kCellW);
  child->SetGlyphHeight(kCellH);
  child->SetMapText("AB");
  child->SetText("B");
  child->SetAlpha(255);
  Paint();
  // The child sits at the same place, is drawn after its parent and covers the parent's A with B.
  EXPECT_EQ(CellAt(0, 0), kCell[1]);  // the child is drawn over its parent
  // A glyph 100 wide fits no column of the 16-wide sheet. The expectation at (1, 1), under the
  // child's glyph as well, is that nothing at all is drawn there.
  label->SetGlyphWidth(100);          // wider than the sheet: no columns
  Paint();
  EXPECT_EQ(world.At(1, 1), kBack);
  label->SetGlyphWidth(kCellW);
  // Without a source there is no sheet, so nothing is drawn and the original width reads 0.
  label->SetSource("");
  Paint();
  EXPECT_EQ(world.At(1, 1), kBack);
  EXPECT_EQ(label->GetOrigWidth(), 0);
}

TEST_P(CGLabelTest, AnimatedSheetRepaintsAtItsFrameChange) {
  Start();
  TVornCGLabel* label = Make("A");
  label->SetSource("anim.pel");
  // A delta of 30 against frames of 50: the first tick reaches 30 and changes nothing, and the
  // second reaches 60 and moves to frame 1.
  FrameDelta = 30;
  world.Clear(kBack);
  EXPECT_FALSE(label->Tick());
  EXPECT_EQ(world.scene->ActiveLayer()->DirtyRects().Count(), 0);
  EXPECT_FALSE(label->Tick());
  EXPECT_GT(world.scene->ActiveLayer()->DirtyRects().Count(), 0);
  Paint();
  // Frame 1 is Sheet(50, 1), so cell 0 shows kCell[1].
  EXPECT_EQ(CellAt(0, 0), kCell[1]);
  label->SetAniPaused(true);
  world.Clear(kBack);
  // Five ticks of 30 would pass several frames, yet paused animation dirties nothing.
  for (int i = 0; i < 5; ++i) label->Tick();
  EXPECT_EQ(world.scene->ActiveLayer()->DirtyRects().Count(), 0);
  // Deleting the label dirties the area it covered.
  label->DeleteObject();  // a freed label leaves no cells behind
  EXPECT_GT(world.scene->ActiveLayer()->DirtyRects().Count(), 0);
  // FrameDelta is shared beyond this test, so it goes back to 0.
  FrameDelta = 0;
}

// A paint of part of the scene sets, within that part, the pixels a paint of the whole sets, and
// nothing outside it: glyphs cut at the part's edges, lines drawn over one another and upward,
// a label standing partly off the surface.
TEST_P(CGLabelTest, APaintOfPartDrawsWhatTheWholePaintDrawsThere) {
  Start();
  struct Layout {
    const char* what;
    std::string text;
    std::int32_t left, top, line_space;
    std::uint8_t align;
  };
  const Layout layouts[] = {
      {"lines spaced apart, centred", "ABCDEFGH\nHxGF\n\nEDCBA\nABCDEFGHABCDEFGH", 3, 2, 2, HA_CENTER},
      {"lines drawn over one another", "ABCDEF\nGHx\nBCDEFGHAB", 1, 4, -3, HA_RIGHT},
      {"lines drawn upward", "ABCD\nEFGH\nABCD\nEFGH\nAB", 5, 10, -kCellH - 2, HA_LEFT},
      {"partly off the surface", "HGFEDCBAHGFEDCBAHGFEDCBA\nABCDEFGH\nA\nB\nC\nD\nE\nF\nG\nH", -37, -6, 1, HA_LEFT},
  };
  // The whole surface, thin strips, a band across the middle and a single pixel at (2, 1).
  const TRect parts[] = {{0, 0, TPictureWorld::kWidth, TPictureWorld::kHeight}, {6, 3, 7, 40}, {9, 7, 30, 19},
                         {0, 20, 64, 21}, {33, 0, 64, 48}, {2, 1, 3, 2}};
  for (const Layout& layout : layouts) {
    TVornCGLabel* label = Make(layout.text);
    label->SetLeft(layout.left);
    label->SetTop(layout.top);
    label->SetLineSpace(layout.line_space);
    label->SetHAlign(layout.align);
    Paint();
    std::vector<TRgb> whole;
    for (int y = 0; y < TPictureWorld::kHeight; ++y) {
      for (int x = 0; x < TPictureWorld::kWidth; ++x) whole.push_back(world.At(x, y));
    }
    for (const TRect& part : parts) {
      world.Clear(kBack);
      // Only the part is invalidated, so every pixel outside it must keep the kBack from Clear.
      world.scene->ActiveLayer()->InvalidateRect(part);
      world.scene->Paint();
      int differ = 0;
      for (int y = 0; y < TPictureWorld::kHeight; ++y) {
        for (int x = 0; x < TPictureWorld::kWidth; ++x) {
          const bool inside = x >= part.left && x < part.right && y >= part.top && y < part.bottom;
          // Inside the part, the pixel the whole paint drew there.
          const TRgb expected = inside ? whole[static_cast<std::size_t>(y * TPictureWorld::kWidth + x)] : kBack;
          if (world.At(x, y) != expected) ++differ;
        }
      }
      EXPECT_EQ(differ, 0) << layout.what << " in (" << part.left << ", "
                           << part.top << ", " << part.right << ", " << part.bottom << ")";
    }
    label->DeleteObject();
  }
}

// The glyphs drawn count toward the paint's work, each by its pixels in the part painted: lines
// drawn over one another count once each, though they cover one rectangle. Past the work the
// glyph and the rest are drawn as nothing, told once.
TEST_P(CGLabelTest, EachGlyphDrawnCountsItsPixelsTowardThePaintsWork) {
  Start();
  TVornCGLabel* label = Make("A\nB\nC");
  label->SetName("cap");
  // A line space of -kCellH puts all three lines in one place; C is drawn last and so shows on
  // top.
  label->SetLineSpace(-kCellH);
  ASSERT_EQ(label->GetHeight(), kCellH);
  // 20 pixels for a whole glyph. Painting two columns of each glyph counts 10 per glyph, 30 for
  // the three.
  const std::int64_t glyph = kCellW * kCellH;
  struct Case {
    const char* what;
    TRect part;
    std::int64_t work;
    TRgb shown;
    bool told;
  };
  // With 59 only A and B fit and B shows; the half-width cases work the same way from 30.
  const Case cases[] = {
      {"room for the three", {0, 0, 64, 48}, 3 * glyph, kCell[2], false},
      {"room for two and a pixel of the third", {0, 0, 64, 48}, 3 * glyph - 1, kCell[1], true},
      {"half of each glyph painted", {0, 0, kCellW / 2, 48}, 3 * glyph / 2, kCell[2], false},
      {"half of each glyph, room for less", {0, 0, kCellW / 2, 48}, 3 * glyph / 2 - 1, kCell[1], true},
  };
  for (const Case& c : cases) {
    test::LogRecorder log;
    world.Clear(kBack);
    world.scene->ActiveLayer()->InvalidateRect(c.part);
    {
      // The work limit is scoped to the block around this one Paint.
      const TScenePaintWork work(c.work);
      world.scene->Paint();
    }
    EXPECT_EQ(world.At(0, 0), c.shown) << c.what;
    EXPECT_EQ(log.Contains("component cap and those painted after it pass"), c.told) << c.what;
  }
}

// The text is held to what the scene may hold, together with the other components' text: cut at
// a character, told once for the command, and counted in the scene's text.
TEST_P(CGLabelTest, TextBeyondTheScenesRoomIsCutAndToldOnce) {
  Start();
  test::LogRecorder log;
  const ScopedScriptLocation running("start.vsb", 9);
  auto* other = static_cast<TVornLabel*>(CreateComponentByType(*world.scene, LT_LABEL));
  other->SetText(std::string(1000, 'a'));
  const std::string line = std::string(300, 'A') + "\r\n";
  std::string text;
  while (text.size() < kMaxSceneCharacters) text += line;
  TVornCGLabel* label = Make(text);
  // Each line costs its bytes and 16 for each of CR and LF; the first line 16 more.
  const std::int64_t room = kMaxSceneCharacters - (1000 + kLabelLineCharacters) - kLabelLineCharacters;
  // Each whole line costs its 302 bytes plus a line charge for each of CR and LF.
  const std::int64_t whole_lines = room / (302 + 2 * kLabelLineCharacters);
  // The bytes of the whole lines, plus whatever room remains, spent one character at a time on the
  // line that is cut.
  const std::int64_t kept = whole_lines * 302 + (room - whole_lines * (302 + 2 * kLabelLineCharacters));
  EXPECT_EQ(label->GetText(), text.substr(0, static_cast<std::size_t>(kept)));
  EXPECT_EQ(world.scene->TextCharacters(), kMaxSceneCharacters);
  EXPECT_EQ(world.scene->Holdings(), world.scene->RecountHoldings());
  label->SetText(text + "A");
  const std::string told = "bitmap-font label text beyond what the scene may hold: the characters after the first " +
                           std::to_string(kept) + " left out (start.vsb line 9)";
  EXPECT_EQ(log.Lines(), std::vector<std::string>{told});
  // Its lines and size follow the text it keeps.
  EXPECT_EQ(static_cast<std::int64_t>(label->Lines().size()), whole_lines + 1);
  EXPECT_EQ(label->GetWidth(), 300 * kCellW);
  // Shorter, it leaves the room to the others.
  label->SetText("AB");
  // "AB" costs 2 plus its first-line charge.
  EXPECT_EQ(world.scene->TextCharacters(), 1000 + kLabelLineCharacters + 2 + kLabelLineCharacters);
  other->SetText(std::string(5000, 'a'));
  EXPECT_EQ(other->GetText().size(), 5000u);
  label->DeleteObject();
  other->DeleteObject();
  EXPECT_EQ(world.scene->TextCharacters(), 0);
}

// Each scene test runs once at 32 and once at 16.
INSTANTIATE_TEST_SUITE_P(Depths, CGLabelTest, ::testing::Values(32, 16));

// ---- record ----

using Bytes = std::vector<std::uint8_t>;

// Four bytes, low byte first.
void Int(Bytes& out, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int s = 0; s < 32; s += 8) out.push_back(static_cast<std::uint8_t>(u >> s));
}
// A 32-bit length, then the bytes with no terminator.
void Str(Bytes& out, const std::string& s) {
  Int(out, static_cast<std::int32_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}

// The label's fields after the control record: source, text, map text, glyph width and height,
// line space, paused, alignment, alpha, then (above 124) the idle label.
Bytes LabelFields(std::int32_t version, std::int32_t glyph_width) {
  Bytes out;
  Str(out, "sheet.pel");
  Str(out, "AB\nB");
  Str(out, "AB");
  Int(out, glyph_width);
  Int(out, kCellH);
  Int(out, 3);
  // Paused and the alignment take one byte each.
  out.push_back(1);        // paused
  out.push_back(HA_RIGHT);
  Int(out, 200);
  if (version > 124) Str(out, "p.vsb:idle");
  return out;
}

TEST(CGLabelRecord, FieldsFollowTheControlRecord) {
  TPictureWorld world;
  world.AddPicture("sheet.pel", {Sheet()});
  world.Start();
  for (std::int32_t version : {107, 124, 125, 134}) {
    fixture::SavedComponent component;
    component.kind = LT_CGLABEL;
    component.name = "lab";
    component.control.left = 3;
    // Set to what the loader computes, so the bytes saved again at 134 match the record.
    component.control.width = 2 * kCellW;  // what the loader computes again
    component.control.height = 2 * kCellH + 3;
    Bytes record = fixture::ComponentRecordBytes(component, version);
    const Bytes fields = LabelFields(version, kCellW);
    record.insert(record.end(), fields.begin(), fields.end());
    auto* loaded = CreateObject<TVornCGLabel>(*world.scene);
    TMemoryStream stream(record);
    loaded->LoadFromStream(stream, version);
    // Nothing left over: each version reads exactly its own fields, the idle label only above 124.
    EXPECT_EQ(stream.Remaining(), 0) << version;
    EXPECT_EQ(loaded->GetName(), "lab");
    EXPECT_EQ(loaded->GetLeft(), 3);
    EXPECT_EQ(loaded->GetSource(), "sheet.pel");
    EXPECT_EQ(loaded->GetText(), "AB\nB");
    EXPECT_EQ(loaded->GetMapText(), "AB");
    EXPECT_EQ(loaded->GetGlyphWidth(), kCellW);
    EXPECT_EQ(loaded->GetGlyphHeight(), kCellH);
    EXPECT_EQ(loaded->GetLineSpace(), 3);
    EXPECT_TRUE(loaded->GetPaused());
    EXPECT_EQ(loaded->GetHAlign(), HA_RIGHT);
    EXPECT_EQ(loaded->GetAlpha(), 200);
    EXPECT_EQ(loaded->GetOnIdle(), version > 124 ? "p.vsb:idle" : "");
    // Lines and size rebuilt: two lines of 2 and 1 characters.
    EXPECT_EQ(loaded->Lines(), (Lines{{0, 1}, {1}}));
    EXPECT_EQ(loaded->GetWidth(), 2 * kCellW);
    // Two lines of 5 with a line space of 3: 13.
    EXPECT_EQ(loaded->GetHeight(), 2 * kCellH + 3);
    if (version == 134) {
      TMemoryStream again;
      loaded->SaveToStream(again);
      // Saving after loading gives back the same bytes, checked at 134 only.
      EXPECT_EQ(again.Bytes(), record);
    }
    loaded->DeleteObject();
  }
}

TEST(CGLabelRecord, ASavedTextBeyondTheScenesRoomLoadsCut) {
  TPictureWorld world;
  world.AddPicture("sheet.pel", {Sheet()});
  world.Start();
  fixture::SavedComponent component;
  component.kind = LT_CGLABEL;
  Bytes record = fixture::ComponentRecordBytes(component, 134);
  // A single line of 3 MiB, far beyond the scene's room.
  const std::string text(std::size_t{3} << 20, 'B');
  Str(record, "sheet.pel");
  Str(record, text);
  const Bytes fields = LabelFields(134, kCellW);
  // The fields after the text, as LabelFields lays them out after its own source and text.
  record.insert(record.end(), fields.begin() + 4 + 9 + 4 + 4, fields.end());
  test::LogRecorder log;
  auto* loaded = CreateObject<TVornCGLabel>(*world.scene);
  TMemoryStream stream(record);
  loaded->LoadFromStream(stream, 134);
  EXPECT_EQ(stream.Remaining(), 0);
  // One line, so only the first-line charge comes off the room.
  const std::size_t kept = kMaxSceneCharacters - kLabelLineCharacters;
  EXPECT_EQ(loaded->GetText(), text.substr(0, kept));
  EXPECT_EQ(loaded->GetMapText(), "AB");
  // The kept characters all lie on one line, each kCellW wide.
  EXPECT_EQ(loaded->GetWidth(), static_cast<std::int32_t>(kept) * kCellW);
  EXPECT_EQ(world.scene->TextCharacters(), kMaxSceneCharacters);
  EXPECT_TRUE(log.Contains("bitmap-font label text beyond what the scene may hold: the characters after the first " +
                           std::to_string(kept) + " left out"));
  loaded->DeleteObject();
}

TEST(CGLabelRecord, GlyphSizesBelowOneLoadAsOne) {
  TPictureWorld world;
  world.AddPicture("sheet.pel", {Sheet()});
  world.Start();
  fixture::SavedComponent component;
  component.kind = LT_CGLABEL;
  Bytes record = fixture::ComponentRecordBytes(component, 134);
  // A saved width of -7 loads as 1, so the line "AB" is 2 wide.
  const Bytes fields = LabelFields(134, -7);
  record.insert(record.end(), fields.begin(), fields.end());
  auto* loaded = CreateObject<TVornCGLabel>(*world.scene);
  TMemoryStream stream(record);
  loaded->LoadFromStream(stream, 134);
  EXPECT_EQ(loaded->GetGlyphWidth(), 1);
  EXPECT_EQ(loaded->GetWidth(), 2);
  loaded->DeleteObject();
}

}  // namespace
}  // namespace vorn
