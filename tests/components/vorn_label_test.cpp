// The label component on a scripted rasteriser: text and layout, bounds and zoom, the three paint
// paths, invalidation and hits of a turned label, films and the saved record.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "components/box.h"
#include "components/vorn_base_list.h"
#include "components/vorn_label.h"
#include "fixture/scene_record_writer.h"
#include "foundation/memory_gate.h"
#include "foundation/script_location.h"
#include "foundation/stream.h"
#include "foundation/system_texts.h"
#include "foundation/vr_errors.h"
#include "graphics/memory_dibx.h"
#include "support/record_bytes.h"
#include "support/log_recorder.h"
#include "support/recording_film.h"
#include "support/scripted_rasteriser.h"
#include "support/test_font_catalog.h"
#include "support/test_scene_screen.h"
#include "text/font_pixel.h"

namespace vorn {
namespace {

using test::ScriptedGlyph;

const std::string kGothic(texts::kDefaultTextFace);
const std::string kPGothic(texts::kDefaultLabelFace);

constexpr std::int32_t kRed = 0x0000FF;  // colours are 0x00BBGGRR
constexpr std::int32_t kGrey = 0x404040;
constexpr int kSize = 64;

// A glyph of one column: a full left edge, nothing else, in a box of 4 × 6 at x 1.
ScriptedGlyph LeftEdge() {
  ScriptedGlyph glyph;
  glyph.metrics.gmBlackBoxX = 4;
  glyph.metrics.gmBlackBoxY = 6;
  glyph.metrics.originX = 1;
  glyph.metrics.originY = 9;
  glyph.metrics.gmCellIncX = 6;
  glyph.coverage.assign(24, 0);
  for (int y = 0; y < 6; ++y) glyph.coverage[static_cast<std::size_t>(y) * 4] = 255;
  return glyph;
}

class LabelTest : public ::testing::Test {
 protected:
  LabelTest() : surface(kSize, kSize, 32), screen(&surface, 32) {
    installed_ = ExchangeFontPixelManager(&cache);
    scene.SetWidth(kSize);
    scene.SetHeight(kSize);
    scene.SetScreen(&screen);
    surface.Fill(Px(kGrey));
  }
  ~LabelTest() override {
    scene.ResetScene();
    ExchangeFontPixelManager(installed_);
  }

  std::uint32_t Px(std::int32_t color) { return static_cast<std::uint32_t>(surface.ColorToPixel(color)); }

  TVornLabel* NewLabel(const std::string& text, std::int32_t left = 0, std::int32_t top = 0) {
    auto* label = CreateObject<TVornLabel>(scene);
    label->SetParent(scene.ActiveLayer());
    label->SetLeft(left);
    label->SetTop(top);
    label->SetFontColor(kRed);
    label->SetText(text);
    return label;
  }

  void PaintScene() {
    surface.Fill(Px(kGrey));
    scene.ActiveLayer()->TVornControl::Paint();
  }

  // Pixels that are not the background, and their bounding box.
  int Inked(TRect* box = nullptr) {
    int count = 0;
    TRect found{};
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        if (surface.GetPixel(x, y) == Px(kGrey)) continue;
        ++count;
        const TRect pixel{x, y, x + 1, y + 1};
        found = RectIsEmpty(found) ? pixel : UnionRect(found, pixel);
      }
    }
    if (box != nullptr) *box = found;
    return count;
  }

  test::TestFontCatalog catalog{{kGothic, kPGothic}, {kGothic}};
  test::ScriptedRasteriser raster;
  TFontPixelManager cache;
  TMemoryDIBX surface;
  test::TTestSceneScreen screen;
  TVornBaseList scene;

 private:
  TFontPixelManager* installed_ = nullptr;
};

// ---- properties and text ----

TEST_F(LabelTest, DefaultsAreTheLabelsOwn) {
  auto* label = CreateObject<TVornLabel>(scene);
  EXPECT_EQ(label->GetCompoType(), 9);
  EXPECT_EQ(label->GetFontName(), kPGothic);
  EXPECT_EQ(label->GetFontHeight(), 12);
  EXPECT_EQ(label->GetAlpha(), 255);
  EXPECT_EQ(label->GetZoomX(), 256);
  EXPECT_EQ(label->GetZoomY(), 256);
  EXPECT_EQ(label->GetText(), "");
  EXPECT_EQ(label->GetFontStyle(), TFontStyleSet{});
  EXPECT_EQ(label->GetLineSpace(), 0);
  EXPECT_EQ(label->GetFontColor(), 0);
  EXPECT_EQ(label->GetHAlign(), 0);
  EXPECT_FALSE(label->GetAntiAlias());
  EXPECT_EQ(label->GetAngle(), 0);
  EXPECT_FALSE(label->GetFlipH());
  EXPECT_FALSE(label->GetFlipV());
  EXPECT_EQ(label->GetSource(), "");
  EXPECT_FALSE(label->GetRepeat());
  EXPECT_FALSE(label->GetAutoScrap());
  EXPECT_FALSE(label->GetPaused());
  EXPECT_EQ(label->GetOnPlayEnd(), "");
  EXPECT_EQ(label->GetOnIdle(), "");
  EXPECT_EQ(scene.CreateComponent(9)->GetCompoType(), 9);
}

TEST_F(LabelTest, TextSplitsAtEveryLineBreakAndReadsBackJoinedByCrLf) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
    std::string read_back;
  };
  const Case cases[] = {
      {"a\r\n", {"a"}, "a"},
      {"a\rb\nc\r\nd", {"a", "b", "c", "d"}, "a\r\nb\r\nc\r\nd"},
      {"a\n\nb", {"a", "", "b"}, "a\r\n\r\nb"},
      {"\r\n", {""}, ""},
      {"a\n\r", {"a", ""}, "a\r\n"},
      {"", {}, ""},
  };
  TVornLabel* label = NewLabel("x");
  for (const Case& c : cases) {
    label->SetText(c.text);
    EXPECT_EQ(label->Lines(), c.lines) << c.text;
    EXPECT_EQ(label->GetText(), c.read_back) << c.text;
  }
}

TEST_F(LabelTest, TheSameTextLaysOutNothing) {
  TVornLabel* label = NewLabel("AB");
  label->InkRects();
  const int measures = label->MeasureCount();
  const int layouts = label->LayoutCount();
  label->SetText("AB");
  label->SetText("AB\r\n");  // the same lines
  label->InkRects();
  EXPECT_EQ(label->MeasureCount(), measures);
  EXPECT_EQ(label->LayoutCount(), layouts);
  label->SetText("AC");
  label->InkRects();
  EXPECT_EQ(label->MeasureCount(), measures + 1);
  EXPECT_EQ(label->LayoutCount(), layouts + 1);
  label->SetFontColor(kRed);  // unchanged
  label->InkRects();
  EXPECT_EQ(label->LayoutCount(), layouts + 1);
}

// A motion writing the colour every frame, or several motions on one label, must not pass over
// every glyph once per write: the colour writes of a frame are settled once, at the paint, and
// measure nothing; the alignment and the line space draw at once but measure nothing either.
TEST_F(LabelTest, ColourWritesBeforeAPaintAreSettledOnceAndOnlyFontWritesMeasure) {
  for (const int writes : {1, 10, 1000}) {
    TVornLabel* label = NewLabel("AB\r\nA");
    PaintScene();
    const int measures = label->MeasureCount();
    const int layouts = label->LayoutCount();
    const int recolours = label->RecolourCount();
    for (int i = 0; i < writes; ++i) label->SetFontColor(i % 2 == 0 ? kGrey : 0x00FF00);
    EXPECT_EQ(label->RecolourCount(), recolours) << writes;
    PaintScene();
    // A whole drawing of glyphs only is recoloured, not drawn again.
    EXPECT_EQ(label->RecolourCount(), recolours + 1) << writes;
    PaintScene();
    EXPECT_EQ(label->RecolourCount(), recolours + 1) << writes;
    EXPECT_EQ(label->LayoutCount(), layouts) << writes;
    for (int i = 0; i < writes; ++i) {
      label->SetHAlign(static_cast<std::uint8_t>(i % 2 + 1));
      label->SetLineSpace(i % 2 + 1);
    }
    EXPECT_EQ(label->MeasureCount(), measures) << writes;
    // The advances depend on the font: its writes measure.
    for (int i = 0; i < writes; ++i) label->SetFontHeight(i % 2 == 0 ? 14 : 12);
    EXPECT_EQ(label->MeasureCount(), measures + writes) << writes;
    label->DeleteObject();
  }
}

// What a label written to shows and reads is what a label made with the final values shows.
TEST_F(LabelTest, WhatIsReadAfterWritesIsWhatALayoutAtOnceGives) {
  struct Final {
    std::int32_t color;
    std::uint8_t align;
    std::int32_t line_space;
    std::int32_t height;
    bool anti_alias;
    std::int32_t zoom_x;
    bool underline = false;
    bool strike_out = false;
  };
  struct Seen {
    std::int32_t width, height, natural_width, natural_height;
    std::vector<std::vector<std::int32_t>> advances;
    std::vector<TRect> ink;
    std::int64_t ink_work;
    TRect screen;
    std::vector<std::uint32_t> alpha, color, painted;
  };
  const auto pixels = [](TCustomDIBX* dib) {
    std::vector<std::uint32_t> out;
    if (dib == nullptr) return out;
    for (int y = 0; y < dib->GetHeight(); ++y)
      for (int x = 0; x < dib->GetWidth(); ++x) out.push_back(dib->GetPixel(x, y));
    return out;
  };
  const auto see = [&](TVornLabel* label) {
    // The size and screen box before any paint: a script reads them straight after its writes.
    Seen seen{label->GetWidth(), label->GetHeight(), label->NaturalWidth(), label->NaturalHeight(),
              label->Advances(), label->InkRects(), label->InkWork(), label->GetScreenRect(),
              pixels(label->AlphaSurface()), pixels(label->ColorSurface()), {}};
    // The colour surface keeps what earlier drawings left where nothing is inked: only the inked
    // pixels are the text's.
    for (std::size_t i = 0; i < seen.color.size() && i < seen.alpha.size(); ++i) {
      if (seen.alpha[i] == 0) seen.color[i] = 0;
    }
    PaintScene();
    seen.painted = pixels(&surface);
    return seen;
  };
  const auto apply = [](TVornLabel* label, const Final& f) {
    TFontStyleSet style;
    style.underline = f.underline;
    style.strike_out = f.strike_out;
    label->SetFontStyle(style);
    label->SetFontHeight(f.height);
    label->SetAntiAlias(f.anti_alias);
    label->SetLineSpace(f.line_space);
    label->SetHAlign(f.align);
    label->SetFontColor(f.color);
    label->SetZoomX(f.zoom_x);
  };
  const Final cases[] = {
      {kGrey, 0, 0, 12, false, 256},   // the colour only
      {0x00FF00, 2, 3, 12, false, 256}, // align and line space
      {kRed, 1, -2, 16, true, 512},     // font height, quality and a zoom
      // The lines' pixels keep what the surface held: the colour is drawn again, not recoloured.
      {kGrey, 0, 0, 12, false, 256, true, false},
      {0x00FF00, 2, 0, 12, false, 256, false, true},
  };
  for (const Final& f : cases) {
    TVornLabel* written = NewLabel("AB\r\nA\r\n\x82\xA0", 5, 3);
    PaintScene();
    apply(written, {0x123456, 1, 7, 20, !f.anti_alias, 300, f.underline, f.strike_out});
    apply(written, f);
    const Seen after_writes = see(written);
    written->DeleteObject();
    PaintScene();

    auto* fresh = CreateObject<TVornLabel>(scene);
    fresh->SetParent(scene.ActiveLayer());
    fresh->SetLeft(5);
    fresh->SetTop(3);
    apply(fresh, f);
    fresh->SetText("AB\r\nA\r\n\x82\xA0");
    const Seen at_once = see(fresh);
    const std::string named = std::to_string(f.color) + " " + std::to_string(f.align) + " " + std::to_string(f.height);
    EXPECT_EQ(after_writes.width, at_once.width) << named;
    EXPECT_EQ(after_writes.height, at_once.height) << named;
    EXPECT_EQ(after_writes.natural_width, at_once.natural_width) << named;
    EXPECT_EQ(after_writes.natural_height, at_once.natural_height) << named;
    EXPECT_EQ(after_writes.advances, at_once.advances) << named;
    EXPECT_EQ(after_writes.ink, at_once.ink) << named;
    EXPECT_EQ(after_writes.ink_work, at_once.ink_work) << named;
    EXPECT_EQ(after_writes.screen, at_once.screen) << named;
    EXPECT_TRUE(after_writes.alpha == at_once.alpha) << named;
    EXPECT_TRUE(after_writes.color == at_once.color) << named;
    EXPECT_TRUE(after_writes.painted == at_once.painted) << named;
    fresh->DeleteObject();
  }
}

// The scripted font: a one-byte character at size s is a box of s / 2 − 2 at x 1 with 1 to spare.
TEST_F(LabelTest, NaturalSizeIsTheWidestLineByTheLineHeight) {
  TVornLabel* label = NewLabel("AB\r\nA\r\n\x82\xA0" "A", 3, 4);
  EXPECT_EQ(label->Advances(), (std::vector<std::vector<std::int32_t>>{{6, 6}, {6}, {12, 6}}));
  EXPECT_EQ(label->LineWidths(), (std::vector<std::int32_t>{12, 6, 18}));
  EXPECT_EQ(label->NaturalWidth(), 18);
  EXPECT_EQ(label->NaturalHeight(), 36);
  label->SetLineSpace(2);
  EXPECT_EQ(label->NaturalHeight(), 42);
  EXPECT_EQ(label->GetBoundsRect(), (TRect{3, 4, 21, 46}));
  label->SetLineSpace(-12);  // no height left: no surfaces
  EXPECT_EQ(label->NaturalHeight(), 0);
  EXPECT_EQ(label->ColorSurface(), nullptr);
  label->SetLineSpace(0);
  label->SetFontHeight(0);
  EXPECT_EQ(label->NaturalWidth(), 0);
  EXPECT_EQ(label->ColorSurface(), nullptr);
  PaintScene();
  EXPECT_EQ(Inked(), 0);
}

TEST_F(LabelTest, ZoomScalesTheBoundsAndStoresOneForZeroOrLess) {
  TVornLabel* label = NewLabel("ABC");  // 18 × 12
  struct Case {
    std::int32_t zoom;
    std::int32_t stored;
    std::int32_t width;
  };
  const Case cases[] = {{512, 512, 36}, {128, 128, 9}, {300, 300, 21}, {0, 1, 0}, {-5, 1, 0},
                        {INT32_MAX, INT32_MAX, static_cast<std::int32_t>(std::int64_t{18} * INT32_MAX / 256)}};
  for (const Case& c : cases) {
    label->SetZoomX(c.zoom);
    EXPECT_EQ(label->GetZoomX(), c.stored) << c.zoom;
    EXPECT_EQ(label->GetWidth(), c.width) << c.zoom;
  }
  label->SetZoomY(512);
  EXPECT_EQ(label->GetHeight(), 24);
}

TEST_F(LabelTest, AntiAliasPicksTheCacheQuality) {
  TVornLabel* label = NewLabel("A");
  EXPECT_EQ(cache.Quality(), 0);
  label->SetAntiAlias(true);
  EXPECT_EQ(cache.Quality(), 3);
  cache.SetQuality(1);
  label->SetText("B");  // every layout sets it again
  EXPECT_EQ(cache.Quality(), 3);
}

TEST_F(LabelTest, AnEmptyFaceLaysOutWithTheFixedPitchFace) {
  ScriptedGlyph narrow;
  narrow.metrics.gmBlackBoxX = 1;
  narrow.metrics.gmBlackBoxY = 6;
  narrow.metrics.originX = 1;
  narrow.metrics.originY = 9;
  narrow.metrics.gmCellIncX = 3;
  narrow.coverage.assign(6, 255);
  raster.faceGlyphs[kPGothic]['i'] = narrow;
  TVornLabel* label = NewLabel("iW");
  EXPECT_EQ(label->Advances()[0], (std::vector<std::int32_t>{3, 6}));
  label->SetFontName("");
  EXPECT_EQ(label->Advances()[0], (std::vector<std::int32_t>{6, 6}));
  EXPECT_EQ(raster.records.back().FaceName(), kGothic);
}

TEST_F(LabelTest, HAlignPlacesEachLineWithinTheWidestAndInkRectanglesFollowTheLines) {
  struct Case {
    std::uint8_t align;
    std::int32_t second_left;
  };
  // Line two is 6 of 12 wide; its box starts 1 into its cell.
  for (const Case& c : {Case{0, 1}, Case{1, 4}, Case{2, 7}, Case{5, 1}}) {
    TVornLabel* label = NewLabel("AB\r\nA");
    label->SetHAlign(c.align);
    ASSERT_EQ(label->InkRects().size(), 2u) << int(c.align);
    EXPECT_EQ(label->InkRects()[0], (TRect{1, 0, 11, 6}));
    EXPECT_EQ(label->InkRects()[1], (TRect{c.second_left, 12, c.second_left + 4, 18})) << int(c.align);
    label->DeleteObject();
  }
  // A line of spaces inks nothing and has no rectangle.
  TVornLabel* label = NewLabel("A\r\n  \r\nA");
  ASSERT_EQ(label->InkRects().size(), 2u);
  EXPECT_EQ(label->InkRects()[1].top, 24);
}

TEST_F(LabelTest, SurfacesFollowTheLayersDepth) {
  TMemoryDIBX shallow(kSize, kSize, 16);
  screen.surface = &shallow;
  screen.bit_count = 16;
  scene.SetScreen(&screen);
  TVornLabel* label = NewLabel("A");
  ASSERT_NE(label->ColorSurface(), nullptr);
  EXPECT_EQ(label->ColorSurface()->GetBitCount(), scene.ActiveLayer()->GetSurface() != nullptr
                                                      ? scene.ActiveLayer()->ChildSurface()->GetBitCount()
                                                      : 16);
  EXPECT_EQ(label->AlphaSurface()->GetBitCount(), 8);
}

// ---- paint ----

TEST_F(LabelTest, AtNaturalSizeTheTextColourGoesThroughTheAlphaSurface) {
  NewLabel("A", 10, 20);
  PaintScene();
  TRect box{};
  EXPECT_EQ(Inked(&box), 24);
  EXPECT_EQ(box, (TRect{11, 20, 15, 26}));
  // The colour mask's pixel at full coverage: the colour weighed by 255 / 256, none of the grey.
  EXPECT_EQ(surface.GetPixel(11, 20), Px(0x0000FE));
}

TEST_F(LabelTest, AtNaturalSizeFlipsAreIgnoredAndAlphaAbove255IsNoAddition) {
  raster.glyphs['L'] = LeftEdge();
  TVornLabel* label = NewLabel("L", 10, 20);
  // The ink box from the label's corner (a flip moves the corner about the anchor).
  const auto ink_from_corner = [&] {
    TRect box{};
    Inked(&box);
    const TRect bounds = label->GetScreenRect();
    return TRect{box.left - bounds.left, box.top - bounds.top, box.right - bounds.left, box.bottom - bounds.top};
  };
  PaintScene();
  EXPECT_EQ(Inked(), 6);
  const TRect plain = ink_from_corner();
  EXPECT_EQ(plain, (TRect{1, 0, 2, 6}));
  TRect at{};
  Inked(&at);
  const std::uint32_t opaque = surface.GetPixel(at.left, at.top);
  label->SetFlipH(true);
  label->SetFlipV(true);
  PaintScene();
  EXPECT_EQ(Inked(), 6);
  EXPECT_EQ(ink_from_corner(), plain) << "drawn unmirrored";
  label->SetFlipH(false);
  label->SetFlipV(false);
  label->SetAlpha(300);
  PaintScene();
  // The colour mask draws 300 as opaque: the grey is replaced, not added to.
  EXPECT_EQ(surface.GetPixel(at.left, at.top), opaque);
}

TEST_F(LabelTest, ZoomedLabelsStretchWithTheFlipsAndAddAbove255) {
  raster.glyphs['L'] = LeftEdge();
  TVornLabel* label = NewLabel("L", 10, 20);  // 6 × 12, its edge at x 1, 6 high
  label->SetZoomX(512);
  PaintScene();
  TRect box{};
  EXPECT_EQ(Inked(&box), 12);
  EXPECT_EQ(box, (TRect{12, 20, 14, 26}));
  label->SetFlipH(true);
  PaintScene();
  EXPECT_EQ(Inked(&box), 12);
  const TRect bounds = label->GetScreenRect();
  EXPECT_GE(box.left - bounds.left, 8) << "mirrored within the bounds";
  EXPECT_LE(box.right, bounds.right);
  label->SetFlipH(false);
  label->SetAlpha(384);
  PaintScene();
  ASSERT_EQ(Inked(&box), 12);
  // Added at half strength: the grey stays in green and blue, red rises.
  const std::uint32_t added = surface.GetPixel(box.left, box.top);
  EXPECT_EQ(added & 0x00FF00u, Px(kGrey) & 0x00FF00u);
  EXPECT_GT((added >> 16) & 0xFF, 0x40u);
}

TEST_F(LabelTest, NothingIsPaintedWithoutLinesOrAtAlphaZeroChildrenIncluded) {
  for (const bool no_lines : {true, false}) {
    TVornLabel* label = NewLabel(no_lines ? "" : "A", 5, 5);
    label->SetWidth(30);
    label->SetHeight(30);
    auto* child = CreateObject<TVornBox>(scene);
    child->SetParent(label);
    child->SetBounds(0, 0, 10, 10);
    child->SetColor(kRed);
    if (!no_lines) label->SetAlpha(0);
    PaintScene();
    EXPECT_EQ(Inked(), 0) << no_lines;
    scene.ResetScene();
  }
}

TEST_F(LabelTest, ATurnedLabelDrawsRotatedAndInvalidatesItsTurnedBox) {
  TVornLabel* label = NewLabel("AAAA", 20, 20);  // 24 × 12
  label->SetOffsetX(12);
  label->SetOffsetY(6);
  const TRect upright = label->GetScreenRect();
  EXPECT_EQ(upright, (TRect{8, 14, 32, 26}));
  label->SetAngle(64);  // a quarter turn about the centre
  const TRect turned = label->GetScreenRect();
  EXPECT_NEAR(turned.right - turned.left, 12, 2);
  EXPECT_NEAR(turned.bottom - turned.top, 24, 2);
  PaintScene();
  TRect box{};
  EXPECT_GT(Inked(&box), 0);
  EXPECT_TRUE(RectIsEmpty(box) || (box.left >= turned.left && box.right <= turned.right && box.top >= turned.top &&
                                   box.bottom <= turned.bottom));
  EXPECT_GT(box.bottom - box.top, box.right - box.left) << "standing upright after a quarter turn";
  // The low byte alone turns.
  label->SetAngle(256);
  EXPECT_EQ(label->GetScreenRect(), upright);
}

TEST_F(LabelTest, HitsTurnThePointBackAboutTheCentre) {
  TVornLabel* label = NewLabel("AAAA", 20, 20);  // 24 × 12 at (8, 14) with the centre on (20, 20)
  label->SetOffsetX(12);
  label->SetOffsetY(6);
  const TPoint near_left{9, 20};
  EXPECT_EQ(label->HitTest(near_left, 1), label);
  EXPECT_EQ(label->HitTest(TPoint{20, 20}, 1), label);
  label->SetAngle(64);
  EXPECT_EQ(label->HitTest(near_left, 1), nullptr) << "the turned label is narrow";
  EXPECT_EQ(label->HitTest(TPoint{20, 20}, 1), label);
  EXPECT_EQ(label->HitTest(TPoint{21, 15}, 1), label);
}

// ---- motion ----

TEST_F(LabelTest, AMotionFileAsSourceBecomesItsFilmAndRepeatRestartsAnEndedOne) {
  testing::TRecordingFilmMaker films;
  films.missing = {"gone.vmn"};
  TVornLabel* label = NewLabel("A");
  label->SetName("l");
  label->SetSource("move.VMN");
  ASSERT_TRUE(label->HasMotion());
  EXPECT_EQ(films.log, (std::vector<std::string>{"0 create l", "0 load move.VMN"}));
  films.films[0]->ended = true;
  label->SetRepeat(true);
  EXPECT_EQ(films.log.back(), "0 restart");
  label->SetSource("still.txt");
  EXPECT_FALSE(label->HasMotion());
  EXPECT_EQ(label->GetSource(), "still.txt");
  EXPECT_THROW(label->SetSource("gone.vmn"), EVrFileNotFound);
  EXPECT_FALSE(label->HasMotion());
  scene.ResetScene();  // the films go before their maker
}

// ---- fonts missing ----

TEST(LabelWithoutFonts, AnEmptyCatalogueLogsOnceAndLeavesTheGlyphsBlank) {
  platform::FixedFontCatalog none(std::vector<platform::FontFace>{});
  platform::SetActiveFontCatalog(&none);
  test::LogRecorder log;
  TFontPixelManager cache;
  TFontPixelManager* installed = ExchangeFontPixelManager(&cache);
  {
    TMemoryDIBX surface(32, 32, 32);
    test::TTestSceneScreen screen(&surface, 32);
    TVornBaseList scene;
    scene.SetScreen(&screen);
    auto* label = CreateObject<TVornLabel>(scene);
    label->SetParent(scene.ActiveLayer());
    label->SetFontHeight(24);
    label->SetText("\x82\xA0" "A");
    label->SetText("A\x82\xA0");
    EXPECT_TRUE(label->InkRects().empty());
    EXPECT_GT(label->NaturalWidth(), 0);
    surface.Fill(0);
    EXPECT_NO_THROW(scene.ActiveLayer()->TVornControl::Paint());
    scene.ResetScene();
  }
  ExchangeFontPixelManager(installed);
  platform::SetActiveFontCatalog(nullptr);
  EXPECT_EQ(log.Lines().size(), 1u);
}

// ---- the saved record ----

using test::RecordBytes;

// The label's own fields after its control record.
std::vector<std::uint8_t> LabelFields(bool later_fields, std::int32_t zoom_y, std::int32_t font_height = 12) {
  RecordBytes r;
  r.Str("");                  // font name: the fixed-pitch face
  r.I32(font_height);         // font height
  r.I32(2);                   // line space
  r.U8(1);                    // font style: bold
  r.I32(200);                 // alpha
  r.I32(0x0000FF);            // font colour
  r.U8(1);                    // horizontal alignment: centre
  r.U8(1);                    // anti-alias
  r.U8(1);                    // flip h
  r.U8(0);                    // flip v
  r.I32(3);                   // angle
  r.I32(512);                 // zoom x
  r.Str("AB\r\nA");           // text
  if (later_fields) {
    r.Str("p.vsb:idle");      // on idle
    r.Str("");                // source
    r.U8(1);                  // repeat
    r.U8(1);                  // auto scrap
    r.Str("p.vsb:end");       // on play end
    r.U8(1);                  // paused
    r.I32(zoom_y);            // zoom y
  }
  return r.bytes;
}

std::vector<std::uint8_t> LabelScene(std::int32_t version, std::int32_t zoom_y, std::int32_t font_height = 12) {
  fixture::SavedScene saved;
  saved.width = kSize;
  saved.height = kSize;
  fixture::SavedComponent label;
  label.kind = 9;
  label.name = "l";
  label.control.left = 4;
  label.control.top = 5;
  // The bounds the fields below give: 12 × 28 at natural size, zoomed.
  label.control.width = 24;
  label.control.height = zoom_y >= 1 ? 28 * zoom_y / 256 : 28;
  label.class_bytes = LabelFields(version >= 104, zoom_y, font_height);
  saved.layers[0].children.push_back(label);
  return fixture::SceneRecordBytes(saved, version);
}

TEST_F(LabelTest, TheRecordLoadsEveryFieldAndSavesTheSameBytes) {
  const std::vector<std::uint8_t> bytes = LabelScene(134, 512);
  TMemoryStream in(bytes);
  scene.LoadFromStream(in, 134);
  auto* label = dynamic_cast<TVornLabel*>(scene.FindControl("l"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetFontName(), "");
  EXPECT_EQ(label->GetFontHeight(), 12);
  EXPECT_EQ(label->GetLineSpace(), 2);
  EXPECT_EQ(label->GetFontStyle().ToBits(), 1);
  EXPECT_EQ(label->GetAlpha(), 200);
  EXPECT_EQ(label->GetFontColor(), 0x0000FF);
  EXPECT_EQ(label->GetHAlign(), 1);
  EXPECT_TRUE(label->GetAntiAlias());
  EXPECT_TRUE(label->GetFlipH());
  EXPECT_FALSE(label->GetFlipV());
  EXPECT_EQ(label->GetAngle(), 3);
  EXPECT_EQ(label->GetZoomX(), 512);
  EXPECT_EQ(label->GetText(), "AB\r\nA");
  EXPECT_EQ(label->GetOnIdle(), "p.vsb:idle");
  EXPECT_TRUE(label->GetRepeat());
  EXPECT_TRUE(label->GetAutoScrap());
  EXPECT_EQ(label->GetOnPlayEnd(), "p.vsb:end");
  EXPECT_TRUE(label->GetPaused());
  EXPECT_EQ(label->GetZoomY(), 512);
  // Laid out by the text: 12 × 28 at natural size, both zooms applied to the bounds.
  EXPECT_EQ(label->NaturalWidth(), 12);
  EXPECT_EQ(label->NaturalHeight(), 28);
  EXPECT_EQ(label->GetWidth(), 24);
  EXPECT_EQ(label->GetHeight(), 56);
  TMemoryStream out;
  scene.SaveToStream(out);
  EXPECT_EQ(out.Bytes(), bytes);
}

// A font beyond the font ceiling is the ceiling whether a script sets it or a saved game holds it.
TEST_F(LabelTest, AFontHeightBeyondTheCeilingIsTheCeilingAsSetAndAsLoaded) {
  test::LogRecorder recorder;
  TVornLabel* title = NewLabel("A");
  title->SetName("title");
  {
    const ScopedScriptLocation running("start.vsb", 3);
    title->SetFontHeight(35000);
  }
  EXPECT_EQ(title->GetFontHeight(), 1024);
  EXPECT_EQ(title->NaturalHeight(), 1024);
  {
    const ScriptLocation loading{{}, 0, "loading saved game 1"};
    const ScopedScriptLocation place(loading);
    TMemoryStream in(LabelScene(134, 256, 35000));
    scene.LoadFromStream(in, 134);
  }
  auto* loaded = dynamic_cast<TVornLabel*>(scene.FindControl("l"));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetFontHeight(), 1024);
  EXPECT_EQ(loaded->NaturalHeight(), 2 * (1024 + 2)) << "two lines and their line space";
  for (const gdi::LogFont& record : raster.records) EXPECT_LE(record.lfHeight, 1024);
  EXPECT_EQ(recorder.Lines(), (std::vector<std::string>{
                                  "font size 35000 of label title drawn at 1024 (start.vsb line 3)",
                                  "font size 35000 of label l drawn at 1024 (loading saved game 1)",
                              }));
}

TEST_F(LabelTest, AnOlderRecordHasNoLaterFieldsAndKeepsTheVerticalZoom) {
  TMemoryStream in(LabelScene(103, 0));
  scene.LoadFromStream(in, 103);
  auto* label = dynamic_cast<TVornLabel*>(scene.FindControl("l"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(in.Remaining(), 0);
  EXPECT_EQ(label->GetZoomY(), 256);
  EXPECT_EQ(label->GetHeight(), 28);
  EXPECT_EQ(label->GetOnIdle(), "");
}

TEST_F(LabelTest, ASourceInTheRecordLoadsItsFilm) {
  testing::TRecordingFilmMaker films;
  fixture::SavedScene saved;
  fixture::SavedComponent label;
  label.kind = 9;
  label.name = "l";
  // The fields of LabelFields with the source "a.vmn".
  RecordBytes head;
  head.Str("").I32(12).I32(2).U8(1).I32(200).I32(0xFF).U8(1).U8(1).U8(1).U8(0).I32(3).I32(512).Str("AB\r\nA");
  head.Str("p.vsb:idle").Str("a.vmn").U8(0).U8(0).Str("").U8(0).I32(256);
  label.class_bytes = head.bytes;
  saved.layers[0].children.push_back(label);
  TMemoryStream in(fixture::SceneRecordBytes(saved, 134));
  scene.LoadFromStream(in, 134);
  auto* loaded = dynamic_cast<TVornLabel*>(scene.FindControl("l"));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->HasMotion());
  EXPECT_EQ(films.log.back(), "0 load a.vmn");
  scene.ResetScene();  // the film goes before its maker
}

// A label laid out again at a frame (a property motion: no command's scope is open) makes its
// surfaces in a scope of its own: past the process's cap it is made empty and told, and a later
// layout that fits draws again.
TEST_F(LabelTest, SurfacesMadeAtAFramePastTheCapLeaveTheLabelEmptyAndTold) {
  if (!TAllocationDrill::GateActive()) GTEST_SKIP() << "the gate counts nothing in this build";
  TVornLabel* label = NewLabel(std::string(100, 'A'));
  label->SetName("title");
  test::LogRecorder log;
  struct RestoreCap {
    ~RestoreCap() { SetHeldBytesCap(kMaxHeldBytes); }
  } restore;
  SetHeldBytesCap(HeldBytes() + (std::int64_t{1} << 20));
  label->SetFontHeight(1000);
  SetHeldBytesCap(kMaxHeldBytes);
  PaintScene();
  EXPECT_EQ(Inked(), 0);
  EXPECT_TRUE(log.Contains("label title: ")) << "told with the label's name";
  EXPECT_TRUE(log.Contains(" take more memory than the player has left: made empty"));
  label->SetFontHeight(12);
  PaintScene();
  EXPECT_GT(Inked(), 0);
}

}  // namespace
}  // namespace vorn
