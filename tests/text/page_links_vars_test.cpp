// Link groups under the pointer, page surfaces, and variables expanded into glyphs.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/param_collection.h"
#include "foundation/scoped_seam.h"
#include "foundation/stream.h"
#include "foundation/script_location.h"
#include "support/growth.h"
#include "support/log_recorder.h"
#include "support/scripted_rasteriser.h"
#include "text/font_pixel.h"
#include "text/wd_char.h"
#include "text/wd_operators.h"
#include "text/wd_row.h"
#include "text/zk_word.h"

namespace vorn {
namespace {

// 15-pixel cells (12 for the character, 2 for its border, 1 for its shadow); the scripted
// rasteriser draws each one-byte character as a block.
class PageLinks : public ::testing::Test {
 protected:
  PageLinks() {
    installed_.Install(&cache_);
    doc_.VisibleWidth = 120;
    doc_.VisibleHeight = 24;
    doc_.Left = 10;
    doc_.Top = 20;
    doc_.BorderWidth = 1;
    doc_.ShadowOffset = 1;
  }

  TWdPage& Lay(const std::string& markup) {
    doc_.SetText({markup});
    pages_.clear();
    doc_.Layout(pages_, 0, -1);
    TWdPage& page = *pages_.at(0);
    page.Render(false);
    return page;
  }

  std::vector<std::uint32_t> Pixels() {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < doc_.ColorSurface.GetHeight(); ++y) {
      for (int x = 0; x < doc_.ColorSurface.GetWidth(); ++x) {
        pixels.push_back(doc_.ColorSurface.GetPixel(x, y));
        pixels.push_back(doc_.AlphaSurface.GetPixel(x, y));
      }
    }
    return pixels;
  }

  // Whether some pixel of the cell of glyph `index` has this colour at full alpha.
  bool CellHolds(int index, std::int32_t color) {
    const TWdGlyph& g = *doc_.GetGlyph(index);
    const auto pixel = static_cast<std::uint32_t>(doc_.ColorSurface.ColorToPixel(color));
    for (int y = g.GetSurfaceY(); y < g.GetSurfaceY() + g.GetHeight(); ++y) {
      for (int x = g.GetSurfaceX(); x < g.GetSurfaceX() + g.GetWidth(); ++x) {
        if (doc_.AlphaSurface.GetPixel(x, y) == 255 && doc_.ColorSurface.GetPixel(x, y) == pixel) return true;
      }
    }
    return false;
  }

  test::ScriptedRasteriser raster_;
  TFontPixelManager cache_;
  ScopedSeam<TFontPixelManager> installed_{ExchangeFontPixelManager};
  TZkWord doc_;
  TWdPageList pages_;
};

TEST_F(PageLinks, RenderSizesTheSurfacesToTheAreaAndAtLeastThePage) {
  doc_.SurfaceBitCount = 16;
  Lay("ab");
  EXPECT_EQ(doc_.ColorSurface.GetWidth(), 120);
  EXPECT_EQ(doc_.ColorSurface.GetHeight(), 24);
  EXPECT_EQ(doc_.ColorSurface.GetBitCount(), 16);
  EXPECT_EQ(doc_.AlphaSurface.GetBitCount(), 8);
  doc_.Paging = 0;
  doc_.SurfaceBitCount = 32;
  TWdPage& page = Lay("a<BR>b<BR>c<BR>d");
  EXPECT_EQ(page.GetHeight(), 60);
  EXPECT_EQ(doc_.ColorSurface.GetHeight(), 60) << "rows scrolled into view need pixels";
  EXPECT_TRUE(CellHolds(doc_.GlyphCount() - 1, 0));
}

// Rows that can only be scrolled into view take the surfaces down to their bound, and no further:
// a saved page of text 999999 pixels high made surfaces of 2 GB. The line names the command that
// gave the text, though pages are drawn long after it ran.
TEST_F(PageLinks, RenderTakesTheRowsBelowTheAreaDownToTheSurfaceBoundAndTellsIt) {
  test::LogRecorder recorder;
  doc_.Paging = 0;
  doc_.VisibleWidth = 1024;
  doc_.BorderWidth = 0;
  doc_.ShadowOffset = 0;
  {
    const ScopedScriptLocation running("story.vsb", 4);
    doc_.SetText({"<FONT SIZE=1024>a<BR>a<BR>a"});
  }
  pages_.clear();
  doc_.Layout(pages_, 0, -1);
  TWdPage& page = *pages_.at(0);
  page.Render(false);
  const std::int64_t reach = TWdPage::kMaxSurfacePixels / 1024;
  ASSERT_GT(page.GetHeight(), reach);
  EXPECT_EQ(doc_.ColorSurface.GetWidth(), 1024);
  EXPECT_EQ(doc_.ColorSurface.GetHeight(), reach);
  EXPECT_EQ(doc_.AlphaSurface.GetHeight(), reach);
  EXPECT_TRUE(CellHolds(0, 0));
  EXPECT_EQ(recorder.Lines(), std::vector<std::string>{"text page of 1024 x " + std::to_string(page.GetHeight()) +
                                                        " pixels drawn down to " + std::to_string(reach) +
                                                        " (story.vsb line 4)"});
  // A text area beyond the bound is drawn whole.
  doc_.VisibleHeight = static_cast<std::int32_t>(reach + 100);
  Lay("a");
  EXPECT_EQ(doc_.ColorSurface.GetHeight(), reach + 100);
}

TEST_F(PageLinks, RenderOfASizeBeyondTheGraphicsLayerDrawsNothing) {
  doc_.VisibleWidth = 2'000'000'000;
  TWdPage& page = Lay("ab");
  EXPECT_TRUE(doc_.ColorSurface.IsEmpty());
  page.Render(true);
  EXPECT_EQ(doc_.GetGlyph(0)->GetOpacity(), 0) << "a reset still hides the glyphs";
}

TEST_F(PageLinks, HoverFindsTheWholeGroupOnlyOverFullyUncoveredGlyphs) {
  TWdPage& page = Lay("x<A HREF=\"go\">ab</A>y");
  // b's cell: screen x 10 + 30 .. 45, y 20 .. 35
  page.SetHoverLink(42, 25);
  ASSERT_EQ(page.HoverGlyph(), doc_.GetGlyph(1)) << "the group's first glyph";
  EXPECT_EQ(page.GetHoverLinkText(), "ab");
  EXPECT_TRUE(doc_.GetGlyph(1)->GetHover());
  EXPECT_TRUE(doc_.GetGlyph(2)->GetHover());
  EXPECT_FALSE(doc_.GetGlyph(3)->GetHover());
  page.SetHoverLink(12, 25);  // over x: no link
  EXPECT_EQ(page.HoverGlyph(), nullptr);
  EXPECT_FALSE(doc_.GetGlyph(1)->GetHover());
  doc_.GetGlyph(2)->SetOpacity(254);
  page.SetHoverLink(42, 25);
  EXPECT_EQ(page.HoverGlyph(), nullptr) << "a glyph still fading does not answer";
  page.SetHoverLink(25, -1);
  EXPECT_EQ(page.HoverGlyph(), nullptr);
}

TEST_F(PageLinks, HitTestKeepsToTheTextArea) {
  doc_.VisibleHeight = 30;
  TWdPage& page = Lay("ab<BR>c");
  EXPECT_EQ(page.HitTest(10, 20), doc_.GetGlyph(0));
  EXPECT_EQ(page.HitTest(9, 20), nullptr);
  EXPECT_EQ(page.HitTest(10, 19), nullptr);
  EXPECT_EQ(page.HitTest(10, 35), doc_.GetGlyph(3));
  EXPECT_EQ(page.HitTest(130, 20), nullptr) << "beyond the text area's width";
  doc_.VisibleHeight = 15;
  EXPECT_EQ(page.HitTest(10, 35), nullptr);
}

TEST_F(PageLinks, HoveredCharactersDrawInTheHoverColourAndSwitchingKeepsThePixels) {
  doc_.LinkColor = 0x0000FF;
  doc_.LinkHoverColor = 0x00FF00;
  TWdPage& page = Lay("x<A HREF=\"go\">ab</A>y");
  EXPECT_TRUE(CellHolds(1, 0x0000FF));
  const std::vector<std::uint32_t> before = Pixels();
  page.SetHoverLink(27, 25);
  EXPECT_TRUE(CellHolds(1, 0x00FF00));
  EXPECT_TRUE(CellHolds(2, 0x00FF00));
  EXPECT_FALSE(CellHolds(1, 0x0000FF));
  EXPECT_FALSE(doc_.DirtyRects.empty());
  const std::vector<std::uint32_t> once = Pixels();
  for (int i = 0; i < 10; ++i) {
    page.SetHoverLink(-1, -1);
    page.SetHoverLink(27, 25);
  }
  EXPECT_EQ(Pixels(), once) << "bordered and shadowed glyphs must not darken";
  page.SetHoverLink(-1, -1);
  EXPECT_EQ(Pixels(), before);
}

// ---- variables ----

class Variables : public ::testing::Test {
 protected:
  TWdOpeVar& Var(int index) { return *static_cast<TWdOpeVar*>(doc_.GetGlyph(index)); }
  std::string Glyphs() const {
    std::string listing;
    for (int i = 0; i < doc_.GlyphCount(); ++i) {
      const TWdGlyph& g = *doc_.GetGlyph(i);
      if (dynamic_cast<const TWdVarChar*>(&g) != nullptr) {
        listing += "[" + g.GetText() + "]";
      } else if (dynamic_cast<const TWdVarReturn*>(&g) != nullptr) {
        listing += "[CR]";
      } else if (g.GetKind() == kGlyphVar) {
        listing += "V";
      } else {
        listing += g.GetText();
      }
    }
    return listing;
  }

  TParamCollection params_;
  TZkWord doc_;
};

TEST_F(Variables, StoredValuesWinOverEvaluation) {
  doc_.SetText({"a<VAR NAME=\"1+2\">b"});
  doc_.VariableValues = {"1+2=x\x01y"};
  doc_.ExpandVars(0, -1);
  EXPECT_EQ(Glyphs(), "aV[x][CR][y]b");
  doc_.CollapseVars(0, -1);
  doc_.VariableValues.clear();
  doc_.ExpandVars(0, -1);
  EXPECT_EQ(Glyphs(), "aV[3]b");
}

TEST_F(Variables, ValueGlyphsTakeTheOperatorsStyleAndControlCodesAreDropped) {
  doc_.SetText({"<A HREF=\"h\"><WAIT VALUE=7><FONT SIZE=20 COLOR=#112233><VAR NAME=\"v\"></FONT>"});
  doc_.VariableValues = {"v=p\tq\x82\xa0"};
  doc_.ExpandVars(0, -1);
  EXPECT_EQ(Glyphs(), "V[p][q][\x82\xa0]");
  const TWdGlyph& q = *doc_.GetGlyph(2);
  const TWdOpeVar& var = Var(0);
  EXPECT_EQ(q.GetFontSize(), 20);
  EXPECT_EQ(q.GetColor(), var.GetColor());
  EXPECT_EQ(q.GetLink(), "h");
  EXPECT_EQ(q.GetWait(), 7);
  EXPECT_EQ(q.GetUnits(), 0);
}

TEST_F(Variables, FailingOrEmptyExpressionsInsertNothingAndRaiseNothing) {
  for (const std::string expression : {"1+", "  ", "undefined_function(3)"}) {
    SCOPED_TRACE(expression);
    test::LogRecorder log;
    doc_.Clear();
    doc_.SetText({"a<VAR NAME=\"" + expression + "\">b"});
    ASSERT_EQ(doc_.GlyphCount(), 3);
    EXPECT_NO_THROW(doc_.ExpandVars(0, -1));
    EXPECT_EQ(Glyphs(), "aVb");
  }
}

// A page of many tags whose expressions fail tells each failure once, with the command that laid
// the page out.
TEST_F(Variables, AFailingExpressionRepeatedIsToldOnceWithItsPlace) {
  params_.AddParam(PT_INT).SetName("n");
  const struct {
    const char* expression;
    std::int32_t line;
    std::string told;
  } cases[] = {
      {"n=n+1", 3, "VAR: the expression has no value (start.vsb line 3)"},
      {"m+1", 4, "VAR: \"m\" \xE5\xA4\x89\xE6\x95\xB0\xE3\x81\x8C\xE3\x81\x82\xE3\x82\x8A\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93 (start.vsb line 4)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    test::LogRecorder log;
    std::string markup;
    for (int i = 0; i < 1000; ++i) markup += std::string("<VAR NAME=\"") + c.expression + "\">";
    doc_.Clear();
    doc_.SetText({markup});
    {
      const ScopedScriptLocation running("start.vsb", c.line);
      doc_.ExpandVars(0, -1);
    }
    EXPECT_EQ(log.Lines(), std::vector<std::string>{c.told});
  }
}

TEST_F(Variables, CollapseFreesOnlyItsOwnGlyphsStillInTheDocument) {
  doc_.SetText({"<VAR NAME=\"v\">z<VAR NAME=\"w\">"});
  doc_.VariableValues = {"v=ab", "w=cd"};
  doc_.ExpandVars(0, -1);
  ASSERT_EQ(Glyphs(), "V[a][b]zV[c][d]");
  doc_.DeleteGlyph(1);
  Var(0).CollapseVar();
  EXPECT_EQ(Glyphs(), "VzV[c][d]");
}

TEST_F(Variables, CollectedLinesKeepTheFirstOccurrenceAndBecomeThePagesSnapshot) {
  doc_.SetText({"<VAR NAME=\"v\"><VAR NAME=\"w\"><VAR NAME=\"v\">"});
  doc_.VariableValues = {"v=a\x01" "b", "w=c"};
  doc_.ExpandVars(0, -1);
  doc_.VariableValues = {"v=other"};
  doc_.VisibleHeight = 100;
  TWdPageList pages;
  doc_.Layout(pages, 0, -1);
  pages.at(0)->UpdateVarText();
  EXPECT_EQ(pages.at(0)->VarText(), "v=a\x01" "b\r\nw=c\r\n");
}

// The snapshot keeps a name's first line, where a line counts as the name's when it begins with
// the name and "=": names holding "=" meet the values of shorter ones. Against a plain walk of the
// earlier lines.
TEST_F(Variables, CollectedLinesAgreeWithAWalkOfTheEarlierLines) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> stored;
  };
  const Case cases[] = {
      {{"a", "a=b"}, {"a=b=c"}},
      {{"a", "a=b"}, {"a=x", "a=b=z"}},
      {{"a=b", "a"}, {"a=b=z", "a=y"}},
      {{"ab", "a", "ab", "a"}, {"ab=1", "a=2"}},
      {{"a", "a", "b"}, {"a=", "b=a"}},
      {{"x=", "x"}, {"x==", "x=q"}},
  };
  for (const Case& c : cases) {
    std::string markup;
    for (const std::string& name : c.names) markup += "<VAR NAME=\"" + name + "\">";
    doc_.Clear();
    doc_.SetText({markup});
    doc_.VariableValues = c.stored;
    doc_.ExpandVars(0, -1);
    std::vector<std::string> reference;
    for (int i = 0; i < doc_.GlyphCount(); ++i) {
      if (doc_.GetGlyph(i)->GetKind() != kGlyphVar) continue;
      const TWdOpeVar& var = Var(i);
      const std::string prefix = var.ExpressionText() + "=";
      bool known = false;
      for (const std::string& line : reference) known = known || line.compare(0, prefix.size(), prefix) == 0;
      if (!known) reference.push_back(prefix + var.ShownValue());
    }
    std::string expected;
    for (const std::string& line : reference) expected += line + "\r\n";
    doc_.VisibleHeight = 100;
    TWdPageList pages;
    doc_.Layout(pages, 0, -1);
    pages.at(0)->UpdateVarText();
    EXPECT_EQ(pages.at(0)->VarText(), expected) << markup;
  }
}

// Values of many characters, shown and saved: the snapshot and the reveal state cost in proportion
// to the glyphs.
TEST_F(Variables, LongValuesShownAndSavedCostInProportion) {
  TWdPageList pages;
  std::string snapshot;
  const auto seconds = [&](std::size_t length) {
    return test::BestSeconds(
        [&] {
          pages.clear();
          doc_.Clear();
          doc_.SetText({"a<VAR NAME=\"v\">b<VAR NAME=\"w\">"});
          doc_.VariableValues = {"v=" + std::string(length, 'x'), "w=" + std::string(length, 'y')};
          doc_.ExpandVars(0, -1);
          doc_.VisibleHeight = 100;
          doc_.Layout(pages, 0, -1);
        },
        [&] {
          TWdPage& page = *pages.at(0);
          page.UpdateVarText();
          TMemoryStream saved;
          page.SaveState(saved);
          saved.SetPosition(0);
          page.LoadState(saved);
          snapshot = page.VarText();
        });
  };
  // Sixteen times the characters: about sixteen times the work, not 256 times.
  EXPECT_LT(test::GrowthRatio([&] { return seconds(4000); }, [&] { return seconds(64000); }), 64);
  EXPECT_EQ(snapshot, "v=" + std::string(64000, 'x') + "\r\nw=" + std::string(64000, 'y') + "\r\n");
}

// A reading over many characters: laid out and drawn in proportion to the reading and the text.
TEST_F(PageLinks, ALongReadingOverManyCharactersCostsInProportion) {
  const auto seconds = [&](std::size_t length) {
    const std::string markup = "<RUBY VALUE=" + std::string(length, 'r') + ">" + std::string(length, 'b') + "</RUBY>";
    return test::BestSeconds([] {}, [&] { Lay(markup); });
  };
  EXPECT_LT(test::GrowthRatio([&] { return seconds(2000); }, [&] { return seconds(32000); }), 64);
  EXPECT_EQ(doc_.GlyphCount(), 32000);
  EXPECT_EQ(doc_.GetGlyph(31999)->GetRuby(), std::string(32000, 'r'));
  // One group: no break inside it.
  EXPECT_EQ(pages_.at(0)->GetChildCount(), 1);
}

// A long font name or reading over many runs of text, each glyph in another style than the one
// before: laid out and drawn in proportion to the value and the runs together. Each run copied,
// hashed and compared the value to find its style record, a font tag without a name copied the
// face, neighbours of two records compared their reading, and each glyph drawn copied its face
// and compared it to find its font.
TEST_F(PageLinks, ALongFaceOrReadingOverManyRunsCostsInProportion) {
  struct Shape {
    const char* what;
    std::string open;  // the value goes at the "@"
    const char* run;
    int glyphs_per_run;
    bool document_face;
  };
  const std::vector<Shape> shapes = {
      {"a glyph's font name", "<FONT NAME=@>", "a<B>", 1, false},
      {"a font name kept by fonts without one", "<FONT NAME='@'>", "<FONT SIZE=12>a", 1, false},
      {"a reading over two styles in turn", "<RUBY VALUE=@>", "<B>a</B>a", 2, false},
      {"the document's font name", "", "a<B>", 1, true},
  };
  // A page that shows most of the large case's glyphs.
  doc_.VisibleWidth = 1920;
  doc_.VisibleHeight = 1080;
  for (const Shape& shape : shapes) {
    const auto seconds = [&](std::size_t length) {
      const std::string value(length, 'x');
      std::string markup = shape.open;
      if (const std::size_t at = markup.find('@'); at != std::string::npos) markup.replace(at, 1, value);
      for (std::size_t i = 0; i < length / 4; ++i) markup += shape.run;
      doc_.FontName = shape.document_face ? value : std::string();
      return test::BestSeconds([] {}, [&] { Lay(markup); });
    };
    EXPECT_LT(test::GrowthRatio([&] { return seconds(4000); }, [&] { return seconds(64000); }), 64) << shape.what;
    EXPECT_EQ(doc_.GlyphCount(), 16000 * shape.glyphs_per_run) << shape.what;
  }
}

}  // namespace
}  // namespace vorn
