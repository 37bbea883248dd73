/*
 * Tests of the image glyph against a fake picture source. They cover how glyph and document
 * opacity combine, measuring from the first frame or staying empty, and invalidating the document
 * when an animated frame changes. Release and restore of surfaces pass through to the pictures,
 * and each range of opacity picks one blit, checked pixel for pixel against that blit run
 * directly. A page's render stops drawing pictures once their area passes four times the page's.
 */
#include "text/wd_img.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "graphics/memory_dibx.h"
#include "foundation/scoped_seam.h"
#include "support/log_recorder.h"
#include "support/text/fake_image_source.h"
#include "text/text_values.h"
#include "text/zk_word.h"

namespace vorn {
namespace {

TEST(TWdImg, EffectiveOpacity) {
  struct Case {
    std::int32_t glyph;
    std::int32_t document;
    std::int32_t effective;
  };
  // From this table: a document opacity of zero or less gives 0, the results never pass 511, and
  // INT_MIN and INT_MAX stay within 0 to 511. Values up to 255 scale down, as with 255 and 128
  // giving 127.
  const std::vector<Case> cases = {
      {255, 255, 255}, {200, 255, 200}, {0, 255, 0},     {255, 128, 127},      {128, 100, 50},
      {255, 0, 0},     {255, 256, 256}, {255, 300, 299}, {255, 511, 510},      {255, -5, 0},
      {255, INT_MIN, 0}, {255, INT_MAX, 511}, {10, 100000, 511}, {255, 767, 511}, {128, 512, 384},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TWdImg::EffectiveOpacity(c.glyph, c.document), c.effective) << c.glyph << " " << c.document;
  }
}

// Both pictures are 4 × 3. keyed.png has two colour entries, which make it animated, and a colour
// key equal to its first colour. masked.pel has one colour and a mask value of 128.
class ImageGlyph : public ::testing::Test {
 protected:
  ImageGlyph() {
    test::FakeImageSource::Picture keyed{4, 3, {0x00204060, 0x00102030}};
    keyed.color_key = 0x00204060;
    pictures_.Add("keyed.png", keyed);
    test::FakeImageSource::Picture masked{4, 3, {0x00204060}};
    masked.mask_value = 128;
    pictures_.Add("masked.pel", masked);
    installed_.Install(&pictures_);
  }

  // The glyph is owned by the document, and Measure is what loads its picture from the installed
  // source.
  TWdImg& Image(const std::string& name) {
    auto& img = static_cast<TWdImg&>(*doc_.AddGlyph(std::make_unique<TWdImg>(&doc_)));
    img.SetFileName(name);
    img.Measure();
    return img;
  }

  test::FakeImageSource pictures_;
  ScopedSeam<TWdImageSource> installed_{SetWdImageSource};
  TZkWord doc_;
};

TEST_F(ImageGlyph, MeasureTakesTheFirstFrameOrStaysEmpty) {
  TWdImg& found = Image("keyed.png");
  EXPECT_TRUE(found.HasImage());
  EXPECT_TRUE(found.IsAnimated());
  EXPECT_EQ(found.GetWidth(), 4);
  EXPECT_EQ(found.GetHeight(), 3);

  TWdImg& missing = Image("missing.png");
  EXPECT_FALSE(missing.HasImage());
  EXPECT_FALSE(missing.IsAnimated());
  EXPECT_EQ(missing.GetWidth(), 0);
  EXPECT_EQ(missing.GetHeight(), 0);
  // The failed name leaves the fake's load count at one.
  EXPECT_EQ(pictures_.loads, 1);

  ScopedSeam<TWdImageSource> none{SetWdImageSource};
  // With no source installed, measuring leaves the glyph without a picture even for a known name.
  none.Install(nullptr);
  TWdImg& unsourced = Image("keyed.png");
  EXPECT_FALSE(unsourced.HasImage());
}

TEST_F(ImageGlyph, AnimateInvalidatesWhenTheFrameChangesAndSurfacesPassThrough) {
  TWdImg& img = Image("keyed.png");
  img.x = 5;
  img.Animate();
  ASSERT_EQ(doc_.DirtyRects.size(), 1u);
  // The rectangle runs from x 5 to 5 plus the width 4, and from 0 to the height 3.
  EXPECT_EQ(doc_.DirtyRects[0], (TRect{5, 0, 9, 3}));
  TWdImg& still = Image("masked.pel");
  // The one-frame picture has no frame to change, so no rectangle is added.
  still.Animate();
  EXPECT_EQ(doc_.DirtyRects.size(), 1u);
  doc_.ReleaseSurfaces();
  doc_.RestoreSurfaces();
  EXPECT_EQ(pictures_.releases, 2);
  EXPECT_EQ(pictures_.restores, 2);
}

// Each range of the effective opacity picks one blit; the expected picture is that blit run
// directly on a second target.
TEST_F(ImageGlyph, DrawPicksTheBlitForTheOpacity) {
  using Blit = std::function<void(TCustomDIBX& target, TCustomDIBX& source, TCustomDIBX* mask)>;
  struct Case {
    const char* name;
    const char* file;
    std::int32_t glyph;
    std::int32_t document;
    Blit expected;
  };
  const TRect src{0, 0, 4, 3};
  // An effective opacity below 255 blends, 255 copies, and above 255 adds. The add amount reaches
  // 255 once the effective value is capped at 511. Masked pictures go through their mask, while
  // keyed ones pass true where the masked blits pass false.
  const std::vector<Case> cases = {
      {"masked blend", "masked.pel", 100, 255,
       [&](TCustomDIBX& t, TCustomDIBX& s, TCustomDIBX* m) { t.DrawMaskOpacity(2, 1, s, src, false, false, m, 100); }},
      {"masked copy", "masked.pel", 255, 255,
       [&](TCustomDIBX& t, TCustomDIBX& s, TCustomDIBX* m) { t.DrawMask(2, 1, s, src, false, false, m); }},
      {"masked add", "masked.pel", 255, 356,
       [&](TCustomDIBX& t, TCustomDIBX& s, TCustomDIBX* m) { t.DrawMaskAdd(2, 1, s, src, false, false, m, 99); }},
      {"blend", "keyed.png", 100, 255,
       [&](TCustomDIBX& t, TCustomDIBX& s, TCustomDIBX*) { t.DrawOpacity(2, 1, s, src, true, false, false, 100); }},
      {"keyed copy", "keyed.png", 255, 255,
       [&](TCustomDIBX& t, TCustomDIBX& s, TCustomDIBX*) { t.DrawRect(2, 1, s, src, true, false, false); }},
      {"add", "keyed.png", 255, 356,
       [&](TCustomDIBX& t, TCustomDIBX& s, TCustomDIBX*) { t.DrawAdd(2, 1, s, src, true, false, false, 99); }},
      {"beyond 511 adds fully", "keyed.png", 255, INT_MAX,
       [&](TCustomDIBX& t, TCustomDIBX& s, TCustomDIBX*) { t.DrawAdd(2, 1, s, src, true, false, false, 255); }},
      {"below 1 draws nothing", "keyed.png", 255, 1, [](TCustomDIBX&, TCustomDIBX&, TCustomDIBX*) {}},
  };
  for (const Case& c : cases) {
    TWdImg& img = Image(c.file);
    img.x = 2;
    img.y = 1;
    img.SetOpacity(c.glyph);
    // An effective opacity below 1 draws nothing, as the last case checks.
    doc_.Opacity = c.document;

    TMemoryDIBX drawn(8, 6, 32);
    // The grey fill makes any pixel the draw leaves untouched match the expected target.
    drawn.Fill(0x00808080);
    doc_.Target = &drawn;
    img.Draw();
    // The document keeps no pointer to this loop's surface once it is destroyed.
    doc_.Target = nullptr;

    TMemoryDIBX expected(8, 6, 32);
    expected.Fill(0x00808080);
    // The same picture is loaded again for its current surface and mask, so the direct blit uses
    // what the glyph drew.
    auto picture = pictures_.Load(c.file);
    c.expected(expected, *picture->CurrentSurface(), picture->CurrentMask());
    EXPECT_EQ(drawn.Bits(), expected.Bits()) << c.name;
  }
  // The keyed copy skipped the key colour: the background shows where the frame had it.
  TMemoryDIBX check(8, 6, 32);
  check.Fill(0x00808080);
  doc_.Target = &check;
  doc_.Opacity = 255;
  TWdImg& keyed = Image("keyed.png");
  keyed.x = 2;
  keyed.y = 1;
  keyed.Draw();
  EXPECT_EQ(check.GetPixel(2, 1), 0x00808080u);
  doc_.Target = nullptr;
}

// Pictures piled on one spot: the page's render takes each one's area from its ink, four times
// the page's; those beyond are laid on the screen no more.
TEST_F(ImageGlyph, PicturesBeyondFourPagesOfInkAreNotDrawn) {
  // Each 4 × 3 picture fills the 4 × 3 page, and a line space of −3 piles them on one spot. Four
  // pages of ink are 4 × 12 = 48 pixels, room for four pictures of 12, so the fifth and sixth are
  // not drawn.
  constexpr std::uint32_t kGrey = 0x00808080;
  test::LogRecorder recorder;
  doc_.VisibleWidth = 4;
  doc_.VisibleHeight = 3;
  doc_.LineSpace = -3;
  std::string markup;
  for (int i = 0; i < 6; ++i) markup += "<IMG SRC=masked.pel>";
  doc_.SetText({markup});
  TWdPageList pages;
  doc_.Layout(pages, 0, -1);
  ASSERT_EQ(pages.size(), 1U);
  pages[0]->Render(false);
  std::vector<bool> drawn;
  for (int i = 0; i < doc_.GlyphCount(); ++i) {
    // Only the image glyphs are checked; any other glyph of the layout is skipped.
    if (doc_.GetGlyph(i)->GetKind() != kGlyphImage) continue;
    TMemoryDIBX target(8, 6, 32);
    target.Fill(kGrey);
    doc_.Target = &target;
    // Every picture is set fully opaque, so only the render's limit can leave one undrawn.
    doc_.GetGlyph(i)->SetOpacity(255);
    doc_.GetGlyph(i)->Draw();
    doc_.Target = nullptr;
    bool any = false;
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 8; ++x) any = any || target.GetPixel(x, y) != kGrey;
    }
    drawn.push_back(any);
  }
  EXPECT_EQ(drawn, (std::vector<bool>{true, true, true, true, false, false}));
  // The limit is logged once for the page, not once per picture left out.
  EXPECT_EQ(recorder.Lines(), std::vector<std::string>{"message text piled up on its surface: the characters after "
                                                       "the first 4 left blank"});
}

}  // namespace
}  // namespace vorn
