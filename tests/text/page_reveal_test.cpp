// The typewriter reveal of a laid-out page: how many glyphs each 16 ms frame uncovers, fading,
// event cues, the stop below the visible area and the page's reveal state record.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/scoped_seam.h"
#include "foundation/stream.h"
#include "support/hex_fixture.h"
#include "support/text/fake_image_source.h"
#include "text/wd_operators.h"
#include "text/wd_row.h"
#include "text/zk_word.h"
#include "vorn_test_paths.h"

namespace vorn {
namespace {

// The time one Step passes to RevealStep unless a test gives another, so a reveal of 200 ms ends
// after twelve or thirteen of these frames.
constexpr std::int32_t kFrameMs = 16;

// Each test gets one TZkWord document with a 240 × 240 visible area, no fade, DelayScale 256 and
// events on, a 4 × 4 picture "p" to load, a log of the event values and a count of finished
// reports.
class PageReveal : public ::testing::Test {
 protected:
  PageReveal() {
    pictures_.Add("p", {4, 4, {0x00FFFFFF}});
    // The fake becomes the image source, so the IMG tags laid out by the tests load "p" from
    // pictures_.
    seam_.Install(&pictures_);
    doc_.VisibleWidth = 240;
    doc_.VisibleHeight = 240;
    doc_.FadeTime = 0;
    doc_.DelayScale = 256;
    doc_.EventsOn = 1;
    // The handler checks that the document itself raised the event and keeps every value in order,
    // so tests can compare the sequence and the step it arrived in.
    doc_.OnEvent = [this](TZkWord& sender, const std::string& value) {
      EXPECT_EQ(&sender, &doc_);
      events_.push_back(value);
    };
  }

  // The first page of the markup, its variables (lines "name=value") expanded.
  TWdPage& Lay(const std::string& markup, const std::vector<std::string>& variables = {}) {
    doc_.SetText({markup});
    if (!variables.empty()) {
      doc_.VariableValues = variables;
      doc_.ExpandVars(0, -1);
    }
    // Cleared so that at(0) can only be a page of this layout.
    pages_.clear();
    doc_.Layout(pages_, 0, -1);
    TWdPage& page = *pages_.at(0);
    // Render(true) starts the glyphs at opacity 0, so Shown() counts only what the reveal has
    // uncovered.
    page.Render(true);
    return page;
  }

  // Visible glyphs with some opacity, in document order.
  int Shown() const {
    int shown = 0;
    for (int i = 0; i < doc_.GlyphCount(); ++i) {
      const TWdGlyph* g = doc_.GetGlyph(i);
      // Glyphs that show nothing, such as operators and event cues, are left out by
      // IsVisibleGlyph.
      if (g->IsVisibleGlyph() && g->GetOpacity() > 0) ++shown;
    }
    return shown;
  }

  // The shown count after each of `frames` steps of 16 ms.
  std::vector<int> Run(TWdPage& page, int frames) {
    std::vector<int> counts;
    for (int i = 0; i < frames; ++i) {
      Step(page);
      counts.push_back(Shown());
    }
    return counts;
  }

  // RevealStep returns the text uncovered in this step and raises `now` when it reports the end;
  // counting those reports lets a test check that the end is reported once.
  std::string Step(TWdPage& page, std::int32_t elapsed = kFrameMs) {
    std::string text;
    bool now = false;
    page.RevealStep(elapsed, now, text);
    if (now) ++finished_reports_;
    return text;
  }

  test::FakeImageSource pictures_;
  ScopedSeam<TWdImageSource> seam_{SetWdImageSource};
  TZkWord doc_;
  TWdPageList pages_;
  std::vector<std::string> events_;
  int finished_reports_ = 0;
};

// Each case lays a page of twenty glyphs behind a WAIT tag and records the shown count over
// sixteen 16 ms frames. With wait 50 and scale 256 a glyph appears about every 3 frames (48 ms),
// and scale 128 roughly doubles the rate. Scale 0 shows all twenty at once for a positive wait. A
// negative wait gives one glyph about every 6 or 7 frames whatever non-negative scale is set,
// while a negative scale shows all twenty at once.
TEST_F(PageReveal, GlyphsUncoveredPerFrameFollowWaitAndDelayScale) {
  const std::string text(20, 'a');
  struct Case {
    const char* name;
    std::int32_t wait;
    std::int32_t scale;
    bool reset;
    std::vector<int> counts;
  };
  const std::vector<Case> cases = {
      {"wait 50 scale 256", 50, 256, true, {1, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5}},
      {"wait 50 scale 128", 50, 128, true, {1, 1, 2, 2, 3, 4, 4, 5, 6, 6, 7, 8, 8, 9, 9, 10}},
      {"scale 0", 50, 0, true, std::vector<int>(16, 20)},
      {"wait -100 scale 256", -100, 256, true, {1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3}},
      {"wait -100 scale 0", -100, 0, true, {1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3}},
      {"wait -100 scale 1000", -100, 1000, true, {1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3}},
      {"wait -100 negative scale", -100, -5, true, std::vector<int>(16, 20)},
      {"fresh page skips a step", 50, 256, false, {0, 1, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc_.DelayScale = c.scale;
    TWdPage& page = Lay("<WAIT VALUE=" + std::to_string(c.wait) + ">" + text);
    // With FadeTime 0 a reset page has no skipped step. A page left as laid out keeps its skip, so
    // every count lags one frame behind the first case.
    if (c.reset) page.ResetReveal();
    EXPECT_EQ(Run(page, 16), c.counts);
  }
}

// A page starts with one step to skip. ResetWait clears it, and ResetReveal with a fade set brings
// it back.
TEST_F(PageReveal, SkipCountOfAFreshAndOfAResetPage) {
  TWdPage& page = Lay("ab");
  EXPECT_EQ(page.SkipCount(), 1);
  page.ResetWait();
  EXPECT_EQ(page.SkipCount(), 0);
  doc_.FadeTime = 200;
  page.ResetReveal();
  EXPECT_EQ(page.SkipCount(), 1);
}

// The opacity holds at 0 through two steps, the skip and a first revealing step in which no time
// passes, then rises strictly each frame. The 1000 ms limit ends the loop even if 255 is never
// reached, and 192 to 208 allows one frame either side of 200 ms.
TEST_F(PageReveal, FadeTimeSpreadsTheOpacityOverItsMilliseconds) {
  doc_.FadeTime = 200;
  doc_.DelayScale = 0;
  TWdPage& page = Lay("a");
  page.ResetReveal();
  TWdGlyph& a = *doc_.GetGlyph(0);
  Step(page);
  EXPECT_EQ(a.GetOpacity(), 0) << "a reset page skips one step first";
  Step(page);
  EXPECT_EQ(a.GetOpacity(), 0) << "no time passes in the first revealing step";
  int elapsed = 0;
  std::int32_t last = 0;
  while (a.GetOpacity() < 255 && elapsed < 1000) {
    Step(page);
    elapsed += kFrameMs;
    EXPECT_GT(a.GetOpacity(), last);
    last = a.GetOpacity();
  }
  EXPECT_GE(elapsed, 192);
  EXPECT_LE(elapsed, 208);
  EXPECT_FALSE(page.IsRevealing());
}

// With DelayScale 0 the first step uncovers everything, the picture standing as "*" in the step's
// text. The end is reported in the next step, whose text is empty, and later steps report nothing.
TEST_F(PageReveal, FinishedIsReportedExactlyOnceAndTextHoldsTheStep) {
  doc_.DelayScale = 0;
  TWdPage& page = Lay("ab<IMG SRC=\"p\">c");
  page.ResetReveal();
  EXPECT_EQ(Step(page), "ab*c");
  EXPECT_EQ(finished_reports_, 0);
  EXPECT_EQ(Step(page), "");
  EXPECT_EQ(finished_reports_, 1);
  Run(page, 5);
  EXPECT_EQ(finished_reports_, 1);
}

// The caret is given within the text area, so Left and Top are not added to it. WAIT 16 uncovers
// one glyph per frame. After one step the caret is right of the first cell at x 12; after three
// glyphs the row of three is full and the caret opens the second row at (0, 12).
TEST_F(PageReveal, ACaretFollowsTheNextGlyphAndEndsRightOfTheLast) {
  doc_.Left = 100;
  doc_.Top = 50;
  doc_.VisibleWidth = 36;
  doc_.DelayScale = 256;
  // 12-pixel cells, three to a row
  TWdPage& page = Lay("<WAIT VALUE=16>\x82\xa0\x82\xa0\x82\xa0\x82\xa0");
  page.ResetReveal();
  Step(page);
  EXPECT_EQ(doc_.CaretX, 12);
  EXPECT_EQ(doc_.CaretY, 0);
  EXPECT_EQ(doc_.CaretHeight, 12);
  Run(page, 2);
  EXPECT_EQ(doc_.CaretX, 0) << "the next glyph opens the second row";
  EXPECT_EQ(doc_.CaretY, 12);
  Step(page);
  EXPECT_EQ(doc_.CaretX, 12);
  EXPECT_EQ(doc_.CaretY, 12);
}

// Both cues are raised in the step that uncovers "a", and that step ends after them. The next step
// uncovers "b" and "c" and raises no cue again.
TEST_F(PageReveal, EventRunsArePassedInOneStepOnceNothingFades) {
  doc_.DelayScale = 0;
  TWdPage& page = Lay("a<EVENT VALUE=\"x\"><EVENT VALUE=\"y\">bc");
  page.ResetReveal();
  EXPECT_EQ(Step(page), "a");
  EXPECT_EQ(events_, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(Shown(), 1) << "the glyphs after the cues wait for a later step";
  EXPECT_EQ(Step(page), "bc");
  EXPECT_EQ(events_.size(), 2U);
}

// While "a" fades, the cue waits in PendingEvents and the glyph after it stays hidden; "x" is
// raised only once "a" reaches 255.
TEST_F(PageReveal, EventsWaitForTheGlyphsBeforeThemToFadeIn) {
  doc_.DelayScale = 0;
  doc_.FadeTime = 100;
  TWdPage& page = Lay("a<EVENT VALUE=\"x\">b");
  page.ResetReveal();
  Step(page);  // skipped
  Step(page);
  EXPECT_EQ(page.PendingEvents(), "x");
  while (doc_.GetGlyph(0)->GetOpacity() < 255) {
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(doc_.GetGlyph(2)->GetOpacity(), 0);
    Step(page);
  }
  EXPECT_EQ(events_, std::vector<std::string>{"x"});
}

TEST_F(PageReveal, AnEndFlagFromAStreamEndsTheStepAndMarkupEndDoesNot) {
  doc_.DelayScale = 0;
  {
    doc_.SetText({"a<EVENT VALUE=\"x\"><EVENT VALUE=\"y\">b"});
    // The flag is set on the first cue after SetText and before layout. The reveal stops after
    // "x", passes "y" alone in the next step and uncovers "b" in the third.
    static_cast<TWdOpeEvent*>(doc_.GetGlyph(1))->SetEndFlag(true);
    pages_.clear();
    doc_.Layout(pages_, 0, -1);
    TWdPage& page = *pages_.at(0);
    page.Render(true);
    page.ResetReveal();
    EXPECT_EQ(Step(page), "a");
    EXPECT_EQ(events_, std::vector<std::string>{"x"});
    EXPECT_EQ(Step(page), "");
    EXPECT_EQ(events_, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(Step(page), "b");
  }
  events_.clear();
  // The END attribute instead reaches the handler as a 0x01 byte before the value, and both cues
  // still pass in one step.
  TWdPage& page = Lay("a<EVENT VALUE=\"x\" END><EVENT VALUE=\"y\">b");
  page.ResetReveal();
  EXPECT_EQ(Step(page), "a");
  EXPECT_EQ(events_, (std::vector<std::string>{"\x01x", "y"}));
}

// With events off the cues are passed without calling the handler, and the step goes on to "b".
TEST_F(PageReveal, EventsOffUncoverCuesSilently) {
  doc_.DelayScale = 0;
  doc_.EventsOn = 0;
  TWdPage& page = Lay("a<EVENT VALUE=\"x\">b");
  page.ResetReveal();
  EXPECT_EQ(Step(page), "ab");
  EXPECT_TRUE(events_.empty());
}

// A stopped document leaves the reveal idle. Clearing Stopped makes it revealing again before any
// step runs.
TEST_F(PageReveal, StoppedDocumentUncoversNothing) {
  doc_.DelayScale = 0;
  TWdPage& page = Lay("ab");
  page.ResetReveal();
  doc_.Stopped = 1;
  EXPECT_EQ(Step(page), "");
  EXPECT_FALSE(page.IsRevealing());
  doc_.Stopped = 0;
  EXPECT_TRUE(page.IsRevealing());
  EXPECT_EQ(Step(page), "ab");
}

// The four rows of "a" to "d" are consistent with tops at 0, 12, 24 and 36. With a visible height
// of 12, rows with tops 0 and 12 are uncovered; after a scroll of 24, "c" and "d" fall at 0 and 12
// and are uncovered too.
TEST_F(PageReveal, WithoutPagingARowBelowTheVisibleHeightWaitsForTheScroll) {
  doc_.Paging = 0;
  doc_.VisibleHeight = 12;
  doc_.DelayScale = 0;
  TWdPage& page = Lay("a<BR>b<BR>c<BR>d");
  ASSERT_EQ(page.GetChildCount(), 4);
  page.ResetReveal();
  EXPECT_TRUE(page.IsRevealing());
  EXPECT_EQ(Step(page), "ab") << "the row at the bottom edge is uncovered, the one below it not";
  EXPECT_FALSE(page.IsRevealing());
  page.ScrollOffset = 24;
  EXPECT_TRUE(page.IsRevealing());
  EXPECT_EQ(Step(page), "cd");
}

// A long fade keeps both glyphs in the fading list, so deleting one and then clearing the document
// can be seen to shrink it.
TEST_F(PageReveal, FreedGlyphsLeaveTheFadingListAndTheHover) {
  doc_.FadeTime = 1000;
  doc_.DelayScale = 0;
  TWdPage& page = Lay("ab");
  page.ResetReveal();
  Run(page, 2);
  ASSERT_EQ(page.FadingCount(), 2U);
  doc_.DeleteGlyph(1);
  EXPECT_EQ(page.FadingCount(), 1U);
  doc_.Clear();
  EXPECT_EQ(page.FadingCount(), 0U);
  Run(page, 3);  // would touch freed glyphs
}

// Glyphs that show nothing (a variable's operator, an event cue) join the fading list as the
// characters do, and leave it at the first fade step that moves the opacity.
TEST_F(PageReveal, EveryUncoveredGlyphJoinsTheFadingList) {
  doc_.FadeTime = 1000;
  doc_.DelayScale = 0;
  // "v=xy" expands into the operator and the glyphs "x" and "y", so the page holds a, the
  // operator, x, y and b.
  TWdPage& page = Lay("a<VAR NAME=\"v\">b", {"v=xy"});
  page.ResetReveal();
  Step(page);  // skipped
  Step(page);  // uncovers all five; no time passes in this step
  EXPECT_EQ(page.FadingCount(), 5U);
  Step(page);
  EXPECT_EQ(page.FadingCount(), 4U) << "the operator left at the first step";
}

// ---- the reveal state record ----

std::vector<std::uint8_t> Fixture(const std::string& name) {
  // Fixtures are read from the source tree, so the build directory needs no copies.
  return testing::ReadHexFixture(std::string(VORN_SOURCE_DIR) + "/tests/text/data/" + name);
}

// The page holds seven glyphs: a, the operator, x, y, b, the event and c. WAIT 16 at scale 256
// uncovers one per step, so the fourth step leaves the glyph index at 3.
TEST_F(PageReveal, StateRecordMatchesTheHandWrittenBytes) {
  doc_.DelayScale = 256;
  doc_.FadeTime = 100;
  TWdPage& page = Lay("<WAIT VALUE=16>a<VAR NAME=\"v\">b<EVENT VALUE=\"e\">c", {"v=xy"});
  page.ResetReveal();
  // Each step uncovers one glyph: skip, a, the variable, x; a and x still fade.
  Run(page, 4);
  ASSERT_EQ(page.GlyphIndex(), 3);
  page.ScrollOffset = 5;
  // Glyph 4 is "b"; an opacity of 7 and a scroll of 5 give the record values that stand out in the
  // hex.
  doc_.GetGlyph(4)->SetOpacity(7);
  TMemoryStream stream;
  page.SaveState(stream);
  EXPECT_EQ(stream.Bytes(), Fixture("reveal-state-var-fading.hex"));
}

TEST_F(PageReveal, StateRecordLoadsOpacitiesAndPosition) {
  TWdPage& page = Lay("a<VAR NAME=\"v\">b<EVENT VALUE=\"e\">c", {"v=xy"});
  // The bytes are those the save test checks, so the record is pinned from both sides.
  TMemoryStream stream(Fixture("reveal-state-var-fading.hex"));
  page.LoadState(stream);
  EXPECT_EQ(page.RowIndex(), 0);
  EXPECT_EQ(page.GlyphIndex(), 3);
  EXPECT_EQ(page.ScrollOffset, 5);
  EXPECT_EQ(page.PendingEvents(), "");
  EXPECT_FALSE(page.Finished());
  std::vector<std::int32_t> opacities;
  for (int i = 0; i < doc_.GlyphCount(); ++i) opacities.push_back(doc_.GetGlyph(i)->GetOpacity());
  // a, the variable, x, y, b, the event, c (operators always answer 255)
  EXPECT_EQ(opacities, (std::vector<std::int32_t>{255, 255, 255, 255, 7, 255, 0}));
}

TEST_F(PageReveal, StateRecordCutShortOrOutOfRangeLoadsWhatItCan) {
  doc_.SetText({"abc"});
  pages_.clear();
  doc_.Layout(pages_, 0, -1);
  TWdPage& page = *pages_.at(0);
  page.Render(true);
  // scroll 0, row 9, glyph 0, not finished, no events, a 255, then half a value
  TMemoryStream stream({0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0});
  // The bytes read as little-endian 32-bit values with one byte for the finished flag: 17 bytes up
  // to the first opacity, four for a's 255, then only two of the next value. Row 9 lies beyond the
  // single row of "abc".
  page.LoadState(stream);
  EXPECT_FALSE(page.GlyphsRemain()) << "a row beyond the page means the page is uncovered";
  EXPECT_EQ(doc_.GetGlyph(0)->GetOpacity(), 255);
  EXPECT_EQ(doc_.GetGlyph(1)->GetOpacity(), 0) << "a value cut short is not read";
  EXPECT_EQ(doc_.GetGlyph(2)->GetOpacity(), 0);
}

}  // namespace
}  // namespace vorn
