// Text piled on one spot: a render covers its surface at most four times over, the characters
// after that left blank and told once with the command that gave the text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/scoped_seam.h"
#include "foundation/script_location.h"
#include "foundation/system_texts.h"
#include "support/log_recorder.h"
#include "support/scripted_rasteriser.h"
#include "support/test_font_catalog.h"
#include "text/font_pixel.h"
#include "text/ink_budget.h"
#include "text/wd_char.h"
#include "text/wd_row.h"
#include "text/zk_label_list.h"
#include "text/zk_word.h"

namespace vorn {
namespace {

TEST(InkBudget, ARenderSpendsFourSurfacesAndLeavesTheRestBlank) {
  test::LogRecorder recorder;
  TInkBudget ink;
  EXPECT_TRUE(ink.Spend(1'000'000)) << "no render open";
  {
    const ScopedScriptLocation running("start.vsb", 3);
    ink.NotePlace();
  }
  ink.Open(10, 10);
  EXPECT_TRUE(ink.Spend(0));
  EXPECT_TRUE(ink.Spend(300));
  EXPECT_TRUE(ink.Spend(100));
  EXPECT_FALSE(ink.IsSpent());
  EXPECT_FALSE(ink.Spend(1));
  EXPECT_TRUE(ink.IsSpent());
  EXPECT_FALSE(ink.Spend(5)) << "none after the first left blank";
  ink.Close("message text");
  EXPECT_FALSE(ink.IsOpen());
  ink.Open(10, 10);
  EXPECT_FALSE(ink.Spend(401));
  ink.Close("message text");
  EXPECT_EQ(recorder.Lines(), (std::vector<std::string>{
                                  "message text piled up on its surface: the characters after the first 2 left "
                                  "blank (start.vsb line 3)",
                                  "message text piled up on its surface: the characters after the first 0 left "
                                  "blank (start.vsb line 3)",
                              }));
}

// What the scene leaves a render bounds its work: pixels times passes, kept after the render.
TEST(InkBudget, ARenderDoesAtMostTheWorkItsSceneLeavesIt) {
  test::LogRecorder recorder;
  TInkBudget ink;
  {
    const ScopedScriptLocation running("start.vsb", 4);
    ink.NotePlace();
  }
  ink.Open(100, 100, 1000);
  EXPECT_TRUE(ink.Spend(100));
  EXPECT_TRUE(ink.Spend(50, 12));
  EXPECT_EQ(ink.Work(), 1000);
  EXPECT_FALSE(ink.Spend(1));
  EXPECT_FALSE(ink.Spend(1, 1)) << "none after the first left blank";
  ink.Close("label text");
  EXPECT_EQ(ink.Work(), 1000) << "held until the next render";
  ink.Open(100, 100, -5);
  EXPECT_FALSE(ink.Spend(1));
  ink.Close("label text");
  EXPECT_EQ(ink.Work(), 0);
  ink.Forget();
  EXPECT_EQ(recorder.Lines(), (std::vector<std::string>{
                                  "label text beyond what the scene may draw: the characters after the first 2 left "
                                  "blank (start.vsb line 4)",
                                  "label text beyond what the scene may draw: the characters after the first 0 left "
                                  "blank (start.vsb line 4)",
                              }));
}

// The glyph once; its border stamped at every offset of its square but the centre, twice with a
// shadow; a shadow alone is the glyph drawn twice.
TEST(InkBudget, PassesCountTheBorderStampsOnceOrTwiceWithAShadow) {
  const struct {
    std::int32_t border, shadow;
    std::int64_t passes;
  } cases[] = {{0, 0, 4}, {0, 3, 8}, {-2, -2, 4}, {1, 0, 4 + 8}, {1, 1, 4 + 16}, {8, 0, 4 + 288}, {8, 2, 4 + 576}};
  for (const auto& c : cases) EXPECT_EQ(GlyphPasses(c.border, c.shadow), c.passes) << c.border << "," << c.shadow;
}

// The glyph's box with its border twice and its shadow once, within the surface.
TEST(InkBudget, AGlyphCoversItsBoxWithBorderAndShadowWithinTheSurface) {
  TFontPixel glyph(nullptr, {});
  glyph.bitmapWidth = 4;
  glyph.bitmapHeight = 6;
  glyph.originX = 1;
  glyph.originY = 2;
  const struct {
    std::int64_t left, top;
    std::int32_t border, shadow;
    std::int64_t ink;
  } cases[] = {
      {0, 0, 0, 0, 24},          {0, 0, 1, 1, 7 * 9},      {0, 0, -5, -5, 24},
      {-3, 0, 0, 0, 2 * 6},      {18, 0, 0, 0, 1 * 6},     {0, 8, 0, 0, 4 * 2},
      {19, 0, 0, 0, 0},          {-10, -10, 0, 0, 0},      {0, 0, 8, 100, 19 * 10},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GlyphInk(glyph, c.left, c.top, c.border, c.shadow, 20, 12), c.ink) << c.left << "," << c.top;
  }
  TFontPixel blank(nullptr, {});
  EXPECT_EQ(GlyphInk(blank, 0, 0, 0, 0, 20, 12), 0);
}

// 12-pixel text in a text area of 120 x 24; each one-byte character a box of 4 x 6.
class PiledText : public ::testing::Test {
 protected:
  PiledText() {
    installed_.Install(&cache_);
    doc_.VisibleWidth = 120;
    doc_.VisibleHeight = 24;
  }

  TWdPage& Lay(const std::string& markup) {
    {
      const ScopedScriptLocation running("story.vsb", 9);
      doc_.SetText({markup});
    }
    pages_.clear();
    doc_.Layout(pages_, 0, -1);
    TWdPage& page = *pages_.at(0);
    page.Render(false);
    return page;
  }

  const TWdChar& Char(int index) { return dynamic_cast<const TWdChar&>(*doc_.GetGlyph(index)); }

  test::ScriptedRasteriser raster_;
  TFontPixelManager cache_;
  ScopedSeam<TFontPixelManager> installed_{ExchangeFontPixelManager};
  TZkWord doc_;
  TWdPageList pages_;
};

// A page of text drawn apart, border and shadow included, is drawn whole: two rows of 15-pixel
// cells fill it.
TEST_F(PiledText, TextLaidApartIsDrawnWhole) {
  test::LogRecorder recorder;
  doc_.VisibleHeight = 30;
  doc_.BorderWidth = 1;
  doc_.ShadowOffset = 1;
  Lay("abcdefgh<BR>abcdefgh");
  for (int i = 0; i < doc_.GlyphCount(); ++i) {
    if (doc_.GetGlyph(i)->GetKind() == 1) {
      EXPECT_FALSE(RectIsEmpty(Char(i).DrawnRect)) << i;
    }
  }
  EXPECT_TRUE(recorder.Lines().empty());
}

// A border of -6 makes every cell 0 x 0: 500 characters on one spot, each covering 24 pixels of
// the 2880 the surface has. 480 of them cover it four times; the rest are left blank, and stay
// so when drawn again alone (as a link's highlight draws its group).
TEST_F(PiledText, TextPiledOnOneSpotIsDrawnFourSurfacesDeep) {
  test::LogRecorder recorder;
  doc_.BorderWidth = -6;
  TWdPage& page = Lay(std::string(500, 'a'));
  ASSERT_EQ(doc_.GetGlyph(0)->GetWidth(), 0);
  EXPECT_FALSE(RectIsEmpty(Char(479).DrawnRect));
  EXPECT_TRUE(RectIsEmpty(Char(480).DrawnRect));
  EXPECT_TRUE(RectIsEmpty(Char(499).DrawnRect));
  doc_.GetGlyph(0)->Render(false);
  doc_.GetGlyph(499)->Render(false);
  EXPECT_FALSE(RectIsEmpty(Char(0).DrawnRect));
  EXPECT_TRUE(RectIsEmpty(Char(499).DrawnRect));
  page.Render(false);
  EXPECT_EQ(recorder.Lines(), std::vector<std::string>{"message text piled up on its surface: the characters "
                                                       "after the first 480 left blank (story.vsb line 9)"});
  // Laid apart again, the same text is drawn whole.
  doc_.BorderWidth = 0;
  Lay(std::string(20, 'a'));
  EXPECT_FALSE(RectIsEmpty(Char(19).DrawnRect));
}

// A document holds what its owner's scene leaves it: markup beyond is left out as it is read.
TEST_F(PiledText, TextBeyondTheRoomItsSceneLeavesIsLeftOut) {
  test::LogRecorder recorder;
  doc_.GlyphRoom = 10;
  Lay(std::string(30, 'a') + "<BR>" + std::string(30, 'b'));
  EXPECT_EQ(doc_.GlyphCount(), 10);
  EXPECT_EQ(recorder.Lines(), std::vector<std::string>{"message text beyond what the scene may hold: the characters "
                                                       "after the first 10 left out (story.vsb line 9)"});
  doc_.GlyphRoom = TInkBudget::kNoLimit;
  Lay(std::string(30, 'a'));
  EXPECT_EQ(doc_.GlyphCount(), 30);
}

// Tags and comments that make no glyph hold the room as characters do, so that a flood of them
// costs no more than the room; a tag that makes a glyph counts once, a variable's with its
// expression.
TEST_F(PiledText, TagsHoldTheRoomAsCharactersDo) {
  const std::string beyond = "message text beyond what the scene may hold: ";
  const std::string place = " (story.vsb line 9)";
  std::string flood;
  for (int i = 0; i < 100; ++i) flood += "<B></B>";
  const struct {
    const char* what;
    std::string markup;
    std::int64_t room;
    int glyphs;
    std::int64_t held;
    std::string told;  // empty: nothing left out
  } cases[] = {
      {"a flood of tags", flood, 10, 0, 10, beyond + "the markup after the first 0 characters and 10 tags left out"},
      {"tags and comments between characters", "a<B>b<!-- c -->d", 4, 2, 4,
       beyond + "the markup after the first 2 characters and 2 tags left out"},
      {"markup that fits", "a<B>b<!-- c -->d", 5, 3, 5, ""},
      {"line breaks are glyphs", "<BR><BR><BR><BR><BR>", 3, 3, 3,
       beyond + "the characters after the first 3 left out"},
      // A variable holds its expression's characters besides its own.
      {"a variable of a long expression", "ab<VAR NAME=1+1+1+1+1+1+1+1+1>c", 12, 2, 2,
       beyond + "the characters after the first 2 left out"},
      {"a variable that fits", "ab<VAR NAME=1+1+1>c", 20, 4, 9, ""},
  };
  for (const auto& c : cases) {
    test::LogRecorder recorder;
    doc_.GlyphRoom = c.room;
    {
      const ScopedScriptLocation running("story.vsb", 9);
      doc_.SetText({c.markup});
    }
    EXPECT_EQ(doc_.GlyphCount(), c.glyphs) << c.what;
    EXPECT_EQ(doc_.HeldCharacters(), c.held) << c.what;
    EXPECT_EQ(recorder.Lines(), c.told.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.told + place})
        << c.what;
  }
  doc_.GlyphRoom = TInkBudget::kNoLimit;
  doc_.SetText({"a"});
  EXPECT_EQ(doc_.HeldCharacters(), 1) << "new text holds no tags of the old";
}

// A ruby of many characters over one character piles them up too.
TEST_F(PiledText, ALongRubyIsDrawnFourSurfacesDeep) {
  test::LogRecorder recorder;
  Lay("<RUBY VALUE=" + std::string(5000, 'r') + ">a</RUBY>");
  ASSERT_EQ(recorder.Lines().size(), 1U);
  EXPECT_EQ(recorder.Lines()[0].rfind("message text piled up on its surface", 0), 0U) << recorder.Lines()[0];
}

// The items of a list: characters of no width over the first one.
TEST(PiledLabel, CharactersOfNoWidthAreDrawnFourLabelsDeep) {
  test::LogRecorder recorder;
  const std::string face(texts::kDefaultLabelFace);
  test::TestFontCatalog catalog{{face}, {face}};
  test::ScriptedRasteriser raster;
  test::ScriptedGlyph thin;
  thin.metrics.gmBlackBoxX = 4;
  thin.metrics.gmBlackBoxY = 6;
  thin.metrics.originX = 1;
  thin.metrics.originY = 9;
  thin.coverage.assign(24, 255);
  thin.abc = {1, 0, -1};
  thin.abcSet = true;
  raster.glyphs['i'] = thin;
  TFontPixelManager cache;
  ScopedSeam<TFontPixelManager> installed(ExchangeFontPixelManager);
  installed.Install(&cache);
  TZkLabelList list;
  TZkLabelDIB* label = list.AddLabel();
  {
    const ScopedScriptLocation running("menu.vsb", 2);
    label->SetText(std::string(100, 'i') + "A");
  }
  list.Measure();
  ASSERT_EQ(label->Width(), 6);
  ASSERT_EQ(label->Height(), 12);
  label->Render();
  EXPECT_EQ(recorder.Lines(), std::vector<std::string>{"list item text piled up on its surface: the characters "
                                                       "after the first 12 left blank (menu.vsb line 2)"});
  // What the owner's scene leaves the labels bounds them too; a render gives back what its label
  // held before.
  std::int64_t room = 2 * 24 * kPlainInkWork;
  list.ink_room = [&room, &list] { return room - list.InkWork(); };
  label->Render();
  EXPECT_EQ(list.InkWork(), 2 * 24 * kPlainInkWork);
  label->Render();
  EXPECT_EQ(list.InkWork(), 2 * 24 * kPlainInkWork);
  EXPECT_EQ(recorder.Lines().back(), "list item text beyond what the scene may draw: the characters after the first 2 "
                                     "left blank (menu.vsb line 2)");
}

}  // namespace
}  // namespace vorn
