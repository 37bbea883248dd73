// The message window: properties, the reveal driven by its tick, the events it posts, what it
// tells the backlog and the read registry, links under the pointer and its saved record.

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "components/drawn_control_fixture.h"
#include "components/mes_links.h"
#include "components/vorn_mes.h"
#include "components/vorn_read_list.h"
#include "engine/build_vorn_parser.h"
#include "engine/engine_values.h"
#include "engine/param_collection.h"
#include "engine/script_scene.h"
#include "engine/sys_func_man.h"
#include "fixture/glyph_stream_writer.h"
#include "fixture/page_writer.h"
#include "fixture/scene_record_writer.h"
#include "foundation/errors.h"
#include "foundation/font_size_ceiling.h"
#include "foundation/scoped_seam.h"
#include "foundation/script_location.h"
#include "foundation/vocabulary_codes.h"
#include "support/log_recorder.h"
#include "support/record_bytes.h"
#include "support/scripted_rasteriser.h"
#include "text/font_pixel.h"
#include "foundation/stream.h"
#include "foundation/system_texts.h"
#include "text/wd_row.h"

namespace vorn {
namespace {

// The backlog and the registry as one recorder of the calls the window makes.
class RecordingLinks final : public TMesBacklog, public TMesReadMarks {
 public:
  // Records the call as one string that tests compare exactly. The text command appears as
  // page:command, followed by the page index and the start..end range. The VAR text is appended
  // only when it is non-empty.
  void BeginEntry(TVornMes& window, const std::string& page_name, const std::string& var_text,
                  std::int32_t page_index, std::int32_t start, std::int32_t end, std::int32_t command_index) override {
    calls.push_back("begin " + window.GetName() + " " + page_name + ":" + std::to_string(command_index) + " page " +
                    std::to_string(page_index) + " " + std::to_string(start) + ".." + std::to_string(end) +
                    (var_text.empty() ? "" : " " + var_text));
  }
  void CommitEntry(const std::string& window_name) override { calls.push_back("commit " + window_name); }
  // Answers only from `read`, which the tests fill directly. Its key order is page name, command
  // index, page index; {"main.vsb", 4, 0} means page 0 of command 4.
  bool IsRead(const std::string& page_name, std::int32_t command_index, std::int32_t page_index) const override {
    return read.count({page_name, command_index, page_index}) != 0;
  }
  // Uses the same page:command layout as BeginEntry, so a begin and its pending line can be read
  // side by side.
  void SetPending(const std::string& window_name, const std::string& page_name, std::int32_t page_index,
                  std::int32_t command_index) override {
    calls.push_back("pending " + window_name + " " + page_name + ":" + std::to_string(command_index) + " page " +
                    std::to_string(page_index));
  }
  // When `queue` is set, the line ends with the number of events queued at the moment the mark is
  // committed. "read mes queued 0" therefore shows that nothing was waiting in the scene's queue
  // then.
  void CommitPending(const std::string& window_name) override {
    calls.push_back("read " + window_name + (queue != nullptr ? " queued " + std::to_string(queue->Count()) : ""));
  }
  void DropPending(const std::string& window_name) override { calls.push_back("drop " + window_name); }

  // Every backlog and registry call, in the order the window made them; tests clear it to look at
  // one step only.
  std::vector<std::string> calls;
  // Marks a test declares as already read; IsRead consults nothing else.
  std::set<std::tuple<std::string, std::int32_t, std::int32_t>> read;
  // Stays null until the fixture points it at the scene's event list; while null, CommitPending
  // records no count.
  const TTimerList* queue = nullptr;
};

// Builds a 64 by 48 message window named "mes" with 12-pixel rows, so four rows make a page. Its
// backlog and read-mark calls go to `links`.
class MesTest : public ::testing::Test {
 protected:
  // The page "main.vsb" holds one text command, at index 0. Its two rows give two pages once the
  // window is 12 pixels high.
  MesTest() {
    // From here on the window's backlog calls and read-mark calls both reach `links`.
    backlog_.Install(&links);
    marks_.Install(&links);
    // One text command, two rows: "ab" and "cd".
    drawn.world.engine.AddPage(
        "main.vsb", fixture::PageWriter().Add(fixture::PageWriter::TextIns(
                        fixture::GlyphStreamFromMarkup("<WAIT VALUE=0>ab<BR>cd"), "\"mes\"", "1", "0")));
    // The world must be started before the scene's event list can be taken and before any window
    // is made.
    drawn.Start();
    links.queue = &drawn.Scene().Events();
    // The window is reached through this pointer; the fixture never deletes it.
    mes = drawn.Make<TVornMes>();
    mes->SetName("mes");
    mes->SetWidth(64);
    mes->SetHeight(48);
    mes->SetFontHeight(12);
    // Delay is the document's FadeTime (see the property table); 0 reads back as 0, and a negative
    // value reads back as 0 too.
    mes->SetDelay(0);
  }

  // Ticks until the current page stops revealing (at most `limit` ticks); the events queued.
  std::vector<std::string> TickToEnd(int limit = 100) {
    // Events are taken after every tick, so the result lists them in the order they were posted,
    // across all ticks.
    std::vector<std::string> posted;
    for (int i = 0; i < limit; ++i) {
      mes->Tick();
      for (std::string& e : drawn.TakeEvents()) posted.push_back(std::move(e));
      const TWdPage* page = mes->CurrentPage();
      // The check follows the tick, so at least one tick always runs, even on a finished page.
      if (page == nullptr || page->Finished()) break;
    }
    return posted;
  }
  // Events are taken once, after all `count` ticks, so the result holds everything those ticks
  // posted.
  std::vector<std::string> Tick(int count = 1) {
    for (int i = 0; i < count; ++i) mes->Tick();
    return drawn.TakeEvents();
  }

  // Declared before the seams and the world, so it is built first and destroyed last. Anything the
  // window reports while being torn down still reaches a live recorder.
  RecordingLinks links;
  ScopedSeam<TMesBacklog> backlog_{ExchangeMesBacklog};
  // The seams are destroyed after `drawn` (members go in reverse order), so the window's teardown
  // still sees `links` installed.
  ScopedSeam<TMesReadMarks> marks_{ExchangeMesReadMarks};
  test::TDrawnWorld drawn;
  TVornMes* mes = nullptr;
};

TEST_F(MesTest, PropertiesReadBackAndReachTheDocument) {
  TZkWord& doc = mes->Document();
  // The same kind number that MesScene gives the saved component.
  EXPECT_EQ(mes->GetCompoType(), 13);
  EXPECT_EQ(doc.VisibleWidth, 64);
  EXPECT_EQ(doc.VisibleHeight, 48);
  // Quality is 3 while anti-aliasing is on; turning it off gives 0, as checked below.
  EXPECT_EQ(doc.Quality, 3);
  EXPECT_TRUE(mes->GetPaging());
  // Each case holds a setter, a getter, the document field it reaches, the value written and the
  // value expected back from both. Only "delay" differs between written and read: -5 comes back as
  // 0.
  struct Case {
    const char* name;
    void (TVornMes::*set)(std::int32_t);
    std::int32_t (TVornMes::*get)() const;
    std::int32_t TZkWord::*field;
    std::int32_t written;
    std::int32_t read;
  };
  const std::vector<Case> cases = {
      {"font height", &TVornMes::SetFontHeight, &TVornMes::GetFontHeight, &TZkWord::FontSize, 20, 20},
      {"line space", &TVornMes::SetLineSpace, &TVornMes::GetLineSpace, &TZkWord::LineSpace, 3, 3},
      {"border", &TVornMes::SetFontBorder, &TVornMes::GetFontBorder, &TZkWord::BorderWidth, 2, 2},
      {"shadow", &TVornMes::SetFontShadow, &TVornMes::GetFontShadow, &TZkWord::ShadowOffset, 1, 1},
      {"colour", &TVornMes::SetFontColor, &TVornMes::GetFontColor, &TZkWord::TextColor, 0x123456, 0x123456},
      {"link colour", &TVornMes::SetFontLinkColor, &TVornMes::GetFontLinkColor, &TZkWord::LinkColor, 7, 7},
      {"hover colour", &TVornMes::SetFontHoverColor, &TVornMes::GetFontHoverColor, &TZkWord::LinkHoverColor, 8, 8},
      {"border colour", &TVornMes::SetFontBorderColor, &TVornMes::GetFontBorderColor, &TZkWord::BorderColor, 9, 9},
      {"shadow colour", &TVornMes::SetFontShadowColor, &TVornMes::GetFontShadowColor, &TZkWord::ShadowColor, 5, 5},
      {"alpha", &TVornMes::SetAlpha, &TVornMes::GetAlpha, &TZkWord::Opacity, 100, 100},
      {"delay", &TVornMes::SetDelay, &TVornMes::GetDelay, &TZkWord::FadeTime, -5, 0},
      {"text delay", &TVornMes::SetTextDelay, &TVornMes::GetTextDelay, &TZkWord::DelayScale, 128, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (mes->*c.set)(c.written);
    // Checking both the getter and the document field shows the property lives in the document,
    // not in a copy on the window.
    EXPECT_EQ((mes->*c.get)(), c.read);
    EXPECT_EQ(doc.*c.field, c.read);
  }
  mes->SetAntiAlias(false);
  EXPECT_EQ(doc.Quality, 0);
  EXPECT_FALSE(mes->GetAntiAlias());
  // EventsOn follows whether the notify label is empty: any label gives 1, the empty label gives
  // 0.
  mes->SetOnNotify("p:n");
  EXPECT_EQ(doc.EventsOn, 1);
  mes->SetOnNotify("");
  EXPECT_EQ(doc.EventsOn, 0);
  mes->SetPaging(false);
  EXPECT_FALSE(mes->GetPaging());
}

TEST_F(MesTest, ASizeChangeKeepsTheLayout) {
  // Five rows at 12 pixels in a 48-pixel page make two pages: a to d on the first, e on the
  // second.
  mes->SetText("a<BR>b<BR>c<BR>d<BR>e");
  ASSERT_EQ(mes->GetCount(), 2);  // four 12-pixel rows to a 48-pixel page
  // The document takes the new height, but the pages already laid out are not redone, so the count
  // stays 2.
  mes->SetHeight(12);
  EXPECT_EQ(mes->Document().VisibleHeight, 12);
  EXPECT_EQ(mes->GetCount(), 2);
}

TEST_F(MesTest, TextDuringTheRevealIsWhatIsUncovered) {
  // WAIT VALUE=16 reveals one glyph per tick here. Immediately after the setter, nothing is
  // uncovered yet and the page is playing.
  mes->SetText("<WAIT VALUE=16>abc");
  EXPECT_EQ(mes->GetIndex(), 0);
  EXPECT_EQ(mes->GetText(), "");
  EXPECT_EQ(mes->GetPlayState(), LP_PLAY);
  EXPECT_TRUE(mes->GetPlaying());
  Tick();  // a page shown through TEXT skips its first step
  EXPECT_EQ(mes->GetText(), "");
  Tick();
  EXPECT_EQ(mes->GetText(), "a");
  Tick();
  EXPECT_EQ(mes->GetText(), "ab");
  // The first of these three ticks uncovers "c" and finishes the page, after which the state is
  // LP_STOP.
  Tick(3);
  EXPECT_EQ(mes->GetText(), "abc");
  EXPECT_EQ(mes->GetPlayState(), LP_STOP);
  EXPECT_FALSE(mes->GetPlaying());
  mes->AppendText("x");
  Tick(3);
  EXPECT_EQ(mes->GetText(), "x") << "appending replaces";
}

// A VAR expression runs script functions while the window's document expands: one that sets the
// TEXT of that very window would free the glyphs being expanded, so it is refused with one log
// line; another window takes its text as usual.
TEST_F(MesTest, AVariableMayChangeAnotherWindowButNotItsOwn) {
  // Installs the scene so that SetProp in a VAR finds windows by name; the seam puts the previous
  // scene back when the test ends.
  ScopedSeam<TScriptScene> scene{GetScriptScene, SetScriptScene};
  scene.Install(&drawn.Scene());
  // Kept in scope while the VAR expressions in the text run.
  TSysFuncMan functions;
  TVornMes* other = drawn.Make<TVornMes>();
  other->SetName("other");
  other->SetWidth(64);
  other->SetHeight(48);
  other->SetFontHeight(12);
  other->SetDelay(0);
  test::LogRecorder log;
  // The first VAR targets this very window and is refused; the second gives the window "other" the
  // text "y". The glyphs around both VARs still reveal as "ab".
  mes->SetText("<WAIT VALUE=0>a<VAR NAME='SetProp(\"mes\", 50, \"x\")'><VAR NAME='SetProp(\"other\", 50, \"y\")'>b");
  TickToEnd();
  EXPECT_EQ(mes->GetText(), "ab");
  // LastText keeps the markup as it was given, wait tag included, not the revealed text.
  EXPECT_EQ(mes->LastText().substr(0, 15), "<WAIT VALUE=0>a");
  int refusals = 0;
  // Counts every log line holding "refused"; exactly one is expected, for the VAR that named its
  // own window.
  for (const std::string& line : log.Lines()) refusals += line.find("refused") != std::string::npos ? 1 : 0;
  EXPECT_EQ(refusals, 1);
  // Five ticks are enough for "other" to skip its first step and uncover its single glyph.
  for (int i = 0; i < 5; ++i) other->Tick();
  EXPECT_EQ(other->GetText(), "y");
}

// Each window's VAR gives the next window the same text, so every expansion starts another one
// inside it: the nesting stops at the bound, where the VARs insert nothing and one line is logged.
TEST_F(MesTest, VariablesThatFillTheNextWindowStopAtTheNestingBound) {
  // Every window in the chain is looked up by name through the installed scene.
  ScopedSeam<TScriptScene> scene{GetScriptScene, SetScriptScene};
  scene.Install(&drawn.Scene());
  TSysFuncMan functions;
  // Eight windows more than the bound, so the test can see windows past the bound left without
  // text.
  const int windows = kMaxCalcNesting + 8;
  std::vector<TVornMes*> chain;
  for (int i = 1; i <= windows; ++i) {
    TVornMes* window = drawn.Make<TVornMes>();
    window->SetName("w" + std::to_string(i));
    window->SetWidth(64);
    window->SetHeight(48);
    window->SetFontHeight(12);
    chain.push_back(window);
  }
  // Expanded from the last VAR down: k counts up, then the window of that number gets the text.
  const std::string text = "z<VAR NAME='SetProp(\"w\" ++ k, 50, t)'><VAR NAME='k = k + 1'>";
  TParamCollection& params = drawn.world.engine.params();
  // k starts at 0; each expansion raises it before SetProp runs, so the first window filled is w1,
  // then w2, and so on.
  TParamCollectionItem& k = params.AddParam(PT_INT);
  k.SetName("k");
  k.SetAsInt(0);
  // t holds the same text, so each window given t expands it and fills the next one in turn.
  TParamCollectionItem& t = params.AddParam(PT_STR);
  t.SetName("t");
  t.SetAsString(text);
  test::LogRecorder log;
  // Setting the text starts the first expansion, and the whole chain of nested expansions runs
  // inside this call.
  mes->SetText(text);
  int filled = 0;
  while (filled < windows && !chain[static_cast<std::size_t>(filled)]->LastText().empty()) ++filled;
  // Counting stops at the first window with no LastText, so exactly kMaxCalcNesting windows were
  // reached before the bound refused more.
  EXPECT_EQ(filled, kMaxCalcNesting);
  for (int i = filled; i < windows; ++i) EXPECT_EQ(chain[static_cast<std::size_t>(i)]->LastText(), "") << i;
  EXPECT_TRUE(log.Contains("nested too deeply"));
}

TEST_F(MesTest, WithoutAPageThePlayStateIsStop) {
  EXPECT_EQ(mes->GetPlayState(), LP_STOP);
  EXPECT_FALSE(mes->GetPlaying());
  EXPECT_EQ(mes->GetText(), "");
}

TEST_F(MesTest, IndexIgnoresTheCurrentPageMinusOneAndTheCount) {
  // At 12 pixels each row is its own page, so "a", "b" and "c" make three pages.
  mes->SetHeight(12);
  mes->SetText("a<BR>b<BR>c");
  ASSERT_EQ(mes->GetCount(), 3);
  // A start label makes any page start visible as an event; the queue is emptied first so that
  // only the SetIndex calls are seen.
  mes->SetOnPlayStart("p:start");
  drawn.TakeEvents();
  // 0 is the current page, -1 is below the range and 3 equals the count. None of them moves the
  // index or posts anything.
  for (std::int32_t ignored : {0, -1, 3}) {
    mes->SetIndex(ignored);
    EXPECT_EQ(mes->GetIndex(), 0) << ignored;
  }
  EXPECT_TRUE(drawn.TakeEvents().empty());
  mes->SetIndex(2);
  EXPECT_EQ(mes->GetIndex(), 2);
  // The last field is 0 because read tracking is off for this window.
  EXPECT_EQ(drawn.TakeEvents(), std::vector<std::string>{"p:start 101 0"});
  EXPECT_TRUE(mes->GetPlaying());
  TickToEnd();
  EXPECT_FALSE(mes->GetPlaying()) << "the last page, revealed";
}

TEST_F(MesTest, PauseStopsTheRevealAndClearingItRestartsTheWait) {
  // With VALUE=100, two ticks (the skipped first step, then "a") leave "b" covered.
  mes->SetText("<WAIT VALUE=100>ab");
  Tick(2);
  ASSERT_EQ(mes->GetText(), "a");
  mes->SetPaused(true);
  // Pausing sets the document's Stopped flag, and no tick uncovers more while it is set.
  EXPECT_EQ(mes->Document().Stopped, 1);
  Tick(20);
  EXPECT_EQ(mes->GetText(), "a");
  // Text pause is set before pause is cleared, to show that either flag alone keeps Stopped at 1.
  mes->SetTextPaused(true);
  mes->SetPaused(false);
  EXPECT_EQ(mes->Document().Stopped, 1) << "either flag stops the document";
  mes->SetTextPaused(false);
  EXPECT_EQ(mes->Document().Stopped, 0);
  // Clearing the last flag resets the page's wait budget to 0.
  EXPECT_EQ(mes->CurrentPage()->WaitBudget(), 0);
  Tick();
  EXPECT_EQ(mes->GetText(), "ab") << "the wait starts again from 0";
}

TEST_F(MesTest, StartPlayingAndEndEventsInOrder) {
  mes->SetOnPlayStart("p:start");
  mes->SetOnPlaying("p:playing");
  mes->SetOnPlayEnd("p:end");
  // Read tracking, the source main.vsb:4 and a mark for its page 0 together make the start event
  // carry 1 in place of 0.
  mes->SetReadTracking(true);
  mes->SetReadSource("main.vsb", 4);
  links.read.insert({"main.vsb", 4, 0});
  mes->SetText("<WAIT VALUE=16>ab");
  EXPECT_EQ(drawn.TakeEvents(), std::vector<std::string>{"p:start 101 1"});
  // A start delay of 1 holds the reveal for one tick after the start event.
  EXPECT_EQ(mes->StartDelay(), 1);
  EXPECT_TRUE(Tick().empty()) << "the start delay";
  // Posts the window's own start event again, so its label is waiting in the queue while the next
  // ticks run.
  drawn.Scene().Events().PostEvent(mes, "p:start", nullptr, PR_ONPLAYSTART);
  Tick(3);
  // As long as that start event stays queued, no glyph is uncovered, whatever the number of ticks.
  EXPECT_EQ(mes->GetText(), "") << "waits while its start event is queued";
  // Taking the events empties the queue and lets the reveal go on; the call log is cleared so that
  // only the end of the reveal is recorded.
  drawn.TakeEvents();
  links.calls.clear();
  EXPECT_TRUE(Tick().empty()) << "the first step of a page shown through TEXT";
  // One playing event per uncovered glyph, carrying that glyph.
  EXPECT_EQ(Tick(), std::vector<std::string>{"p:playing 32 a"});
  EXPECT_EQ(Tick(), std::vector<std::string>{"p:playing 32 b"});
  EXPECT_EQ(Tick(), std::vector<std::string>{"p:end 43"});
  // The page is committed read exactly once, with no event queued at the moment of the commit.
  EXPECT_EQ(links.calls, std::vector<std::string>{"read mes queued 0"});
  // After the end event a finished page posts nothing more.
  EXPECT_TRUE(Tick(3).empty());
}

TEST_F(MesTest, TextOfAnotherSourceStartsUnread) {
  mes->SetOnPlayStart("p:start");
  links.read.insert({"main.vsb", 4, 0});
  // With read tracking off, the source kind stays 0, so the existing mark for main.vsb:4 is not
  // consulted.
  mes->SetReadSource("main.vsb", 4);
  mes->SetText("a");
  EXPECT_EQ(drawn.TakeEvents(), std::vector<std::string>{"p:start 101 0"}) << "source kind 0";
  mes->SetReadTracking(true);
  // Tracking is now on, but command 5 has no mark, so the page still starts as unread.
  mes->SetReadSource("main.vsb", 5);
  mes->SetText("a");
  EXPECT_EQ(drawn.TakeEvents(), std::vector<std::string>{"p:start 101 0"}) << "another text command";
}

TEST_F(MesTest, NotifyCuesPostEachValueAndNothingWithoutALabel) {
  mes->SetText("a<EVENT VALUE=\"x\"><EVENT VALUE=\"y\\nz\">b");
  // Without a notify label, EVENT cues neither post anything nor hold the reveal back, so the
  // whole text comes out.
  EXPECT_EQ(TickToEnd(), std::vector<std::string>{}) << "cues without a label neither post nor stop";
  EXPECT_EQ(mes->GetText(), "ab");
  mes->SetOnNotify("p:note");
  // WAIT VALUE=0 uncovers the glyph and the cues that follow it on one tick.
  mes->SetText("<WAIT VALUE=0>a<EVENT VALUE=\"x\"><EVENT VALUE=\"y\\nz\">b");
  Tick();
  // Both cues post in their order on the same tick; the \n escape inside a value comes out as a
  // space.
  EXPECT_EQ(Tick(), (std::vector<std::string>{"p:note 33 x", "p:note 33 y z"}));
  // The tick that posts cues uncovers nothing past them, so "b" waits for the next tick.
  EXPECT_EQ(mes->GetText(), "a");
  Tick();
  EXPECT_EQ(mes->GetText(), "ab");
}

// Markup the document refuses raises from the text setter before anything is laid out: the
// window keeps no page of the refused text and starts none.
TEST_F(MesTest, TextWithAnALinkWithoutHrefRaisesAndShowsNothing) {
  mes->SetOnPlayStart("p:start");
  mes->SetText("ab");
  drawn.TakeEvents();
  // A page exists beforehand, so the checks below show that the refused text also removed it.
  ASSERT_EQ(mes->GetCount(), 1);
  try {
    mes->SetText("x<A>ab</A>");
    ADD_FAILURE() << "no error";
  } catch (const Exception& error) {
    // The error text is the system text for a link with no HREF.
    EXPECT_EQ(std::string(error.what()), std::string(texts::kLinkHrefMissing));
  }
  // No pages are left and there is no current page, so GetText falls back to the empty string.
  EXPECT_EQ(mes->GetCount(), 0);
  EXPECT_EQ(mes->CurrentPage(), nullptr);
  EXPECT_TRUE(drawn.TakeEvents().empty()) << "no page started";
  EXPECT_EQ(mes->GetText(), "");
}

class MesLinkTest : public MesTest {
 protected:
  // A link label, then "x" followed by a link over "ab" whose HREF holds a \n escape, revealed in
  // full so the link can be lit.
  MesLinkTest() {
    mes->SetOnLink("p:link");
    mes->SetText("x<A HREF=\"go\\nnow\">ab</A>");
    TickToEnd();
  }
};

TEST_F(MesLinkTest, AClickOnALinkPostsItsCharactersAndLinesAndTakesThePress) {
  // x 14 lies in the second 12-pixel cell, the link's first glyph "a"; the window sits at the
  // origin.
  drawn.Move(14, 4);
  mes->MouseMove();
  ASSERT_NE(mes->CurrentPage()->HoverGlyph(), nullptr);
  drawn.Mouse().left_pressed = 1;
  mes->LBtnDown();
  // A press on a link is taken: the pointer's left press is cleared, and one link event is queued.
  EXPECT_EQ(drawn.Mouse().left_pressed, 0);
  EXPECT_EQ(drawn.world.scene->Events().Count(), 1);
  drawn.Mouse().left_pressed = 1;
  // The press is set again to show that a second click, while the first link event is queued, adds
  // no event.
  mes->LBtnDown();  // one link event of the window at a time
  // The event carries the link's glyphs and its HREF, with the \n escape as a space.
  EXPECT_EQ(drawn.TakeEvents(), std::vector<std::string>{"p:link 46 ab go now"});
}

TEST_F(MesLinkTest, NoLinkLightsWhilePausedOrRevealing) {
  drawn.Move(14, 4);
  // The pointer is over the link, but while paused nothing lights.
  mes->SetPaused(true);
  mes->MouseMove();
  EXPECT_EQ(mes->CurrentPage()->HoverGlyph(), nullptr);
  mes->SetPaused(false);
  // New text restarts the reveal, and no glyph lights until TickToEnd finishes it.
  mes->SetText("x<A HREF=\"go\">ab</A>");
  mes->MouseMove();
  EXPECT_EQ(mes->CurrentPage()->HoverGlyph(), nullptr);
  TickToEnd();
  mes->MouseMove();
  EXPECT_NE(mes->CurrentPage()->HoverGlyph(), nullptr);
  // Leaving the window clears the lit glyph.
  mes->MouseOut(nullptr);
  EXPECT_EQ(mes->CurrentPage()->HoverGlyph(), nullptr);
}

TEST_F(MesLinkTest, WithCaptureLinkOnlyLinkedGlyphsHit) {
  // Passed as the mode in every hit test below.
  constexpr std::uint32_t kAnyMode = 0xFF;
  // x 2 is over the plain glyph "x"; without capture, the whole window takes the hit.
  EXPECT_EQ(mes->HitTest({2, 4}, kAnyMode), mes);
  mes->SetCaptureLink(true);
  // With capture on, only a point over a linked glyph (x 14, the "a") hits the window.
  EXPECT_EQ(mes->HitTest({2, 4}, kAnyMode), nullptr) << "beside the link the click falls through";
  EXPECT_EQ(mes->HitTest({14, 4}, kAnyMode), mes);
}

// ---- what the backlog and the registry hear ----

TEST_F(MesTest, PageChangesReportInTheirOrder) {
  // Single-row pages: "ab" is page 0 and "c" is page 1.
  mes->SetHeight(12);
  mes->SetReadTracking(true);
  mes->SetReadSource("main.vsb", 4);
  mes->SetText("ab<BR>c");
  // Text set through TEXT commits and drops what came before, but begins no backlog entry and sets
  // no pending mark.
  EXPECT_EQ(links.calls, (std::vector<std::string>{"commit mes", "drop mes"})) << "text set through TEXT is not begun";
  links.calls.clear();
  // Moving to page 1 first closes the current entry and mark, then begins and marks page 1 of
  // main.vsb:4 with the range 3..3.
  mes->SetIndex(1);
  EXPECT_EQ(links.calls, (std::vector<std::string>{"commit mes", "drop mes", "begin mes main.vsb:4 page 1 3..3",
                                                   "pending mes main.vsb:4 page 1"}));
  links.calls.clear();
  // NextPage(false) reports the same sequence and leaves the index at -1.
  mes->NextPage(false);
  EXPECT_EQ(links.calls, (std::vector<std::string>{"commit mes", "drop mes", "begin mes main.vsb:4 page 1 3..3",
                                                   "pending mes main.vsb:4 page 1"}));
  EXPECT_EQ(mes->GetIndex(), -1);
}

TEST_F(MesTest, APageLeftEarlyIsNeverCommittedRead) {
  mes->SetHeight(12);
  // With VALUE=100, two ticks leave page 0 half revealed when the index moves on.
  mes->SetText("<WAIT VALUE=100>ab<BR>c");
  Tick(2);
  mes->SetIndex(1);
  TickToEnd();
  // Only page 1, revealed to its end, is committed; the mark of page 0 is dropped when the page is
  // left.
  EXPECT_EQ(std::count(links.calls.begin(), links.calls.end(), "read mes queued 0"), 1);
}

// ---- painting ----

// The scripted rasteriser draws a one-byte character of size 12 as a 4 × 6 block one pixel into
// its 12-pixel cell, from the cell's top.
class MesPaintTest : public MesTest {
 protected:
  // The font cache is installed so that painting goes through the scripted rasteriser. The window
  // is moved to (8, 4), so all pixel positions are offset by that amount.
  MesPaintTest() {
    installed_.Install(&cache_);
    mes->SetLeft(8);
    mes->SetTop(4);
  }
  test::ScriptedRasteriser raster_;
  TFontPixelManager cache_;
  // Declared last, so it is destroyed first and takes the cache out of use before the cache itself
  // goes.
  ScopedSeam<TFontPixelManager> installed_{ExchangeFontPixelManager};
};

TEST_F(MesPaintTest, RevealFramesInvalidateOnlyWhatTheyUncover) {
  mes->SetText("<WAIT VALUE=16>abc");
  // The skipped first step, then "a". Clearing the dirty rectangles afterwards leaves only what
  // the next tick adds.
  Tick(2);
  drawn.world.scene->ActiveLayer()->DirtyRects().Clear();
  Tick();
  const auto& dirty = drawn.world.scene->ActiveLayer()->DirtyRects();
  ASSERT_GT(dirty.Count(), 0);
  // The tick uncovers "b", whose cell begins one 12-pixel cell to the right of the window's left
  // edge at 8.
  const TRect first = dirty.GetRect(0);
  EXPECT_EQ(first.left, 8 + 12);
  EXPECT_EQ(first.top, 4);
}

// Surfaces given up (a lost display) and made again: the current page renders without a reset, so
// what was uncovered draws the same pixels and what was not stays hidden.
TEST_F(MesPaintTest, RestoredSurfacesDrawTheUncoveredGlyphsAgainAndKeepTheRestHidden) {
  mes->SetText("<WAIT VALUE=16>abc");
  // Three ticks uncover "ab" and leave "c" hidden.
  Tick(3);
  ASSERT_EQ(mes->GetText(), "ab");
  // Paints the scene on white and copies the window's 64 by 48 area row by row, so pixel (x, y) of
  // the window is at index y * 64 + x.
  const auto window_pixels = [this] {
    drawn.PaintAll(0xFFFFFF);
    std::vector<test::TRgb> pixels;
    for (int y = 4; y < 4 + 48; ++y) {
      for (int x = 8; x < 8 + 64; ++x) pixels.push_back(drawn.At(x, y));
    }
    return pixels;
  };
  // A cell counts as drawn when any pixel in its 12 by 12 square is not white.
  const auto inked = [](const std::vector<test::TRgb>& pixels, int cell) {
    for (int y = 0; y < 12; ++y) {
      for (int x = cell * 12; x < cell * 12 + 12; ++x) {
        if (pixels[static_cast<std::size_t>(y * 64 + x)] != 0xFFFFFF) return true;
      }
    }
    return false;
  };
  const std::vector<test::TRgb> before = window_pixels();
  ASSERT_TRUE(inked(before, 0) && inked(before, 1));
  mes->ReleaseSurfaces();
  mes->RestoreSurfaces();
  // The whole area must match, so the hidden "c" in cell 2 stays blank after the surfaces are made
  // again.
  EXPECT_EQ(window_pixels(), before);
  EXPECT_EQ(mes->GetText(), "ab") << "no reset";
}

// ---- content from text commands ----

// What the TextIns command does to its window.
void ShowTextCommand(TVornMes& window, const std::string& page, std::int32_t command) {
  // Tracking is turned on and the source is set before the history is rebuilt, so the pages that
  // follow report under page:command.
  window.SetReadTracking(true);
  window.SetReadSource(page, command);
  window.SetPageMode(0);
  window.SetPageStart(0);
  window.ClearHistData();
  window.AddHistEntry(page, command);
  // NextPage leaves the index at -1, so SetIndex(0) is not the ignored current page, and it begins
  // page 0. It is skipped when the command produced no page.
  window.NextPage();
  if (window.GetCount() > 0) window.SetIndex(0);
}

TEST_F(MesTest, ATextCommandIsLaidOutWholeAndPagedThrough) {
  mes->SetHeight(12);
  ShowTextCommand(*mes, "main.vsb", 0);
  // At 12 pixels, the command's two rows "ab" and "cd" become two pages.
  ASSERT_EQ(mes->GetCount(), 2);
  EXPECT_EQ(mes->GetIndex(), 0);
  // Page 0 covers the range 0..2, and its begin is followed by its pending mark.
  EXPECT_EQ(links.calls, (std::vector<std::string>{"commit mes", "drop mes", "begin mes main.vsb:0 page 0 0..2",
                                                   "pending mes main.vsb:0 page 0"}));
  TickToEnd();
  // The row break of page 0 is part of its text, as \r\n.
  EXPECT_EQ(mes->GetText(), "ab\r\n");
  mes->SetIndex(1);
  TickToEnd();
  EXPECT_EQ(mes->GetText(), "cd");
}

// Page 0 of a text command is left early for text without read tracking; that text's end must not
// mark page 0 (its mark was dropped when the page was left).
TEST_F(MesTest, TheEndOfLaterTextDoesNotMarkAPageLeftEarly) {
  // A real registry replaces the recording one for this test only. The local seam is destroyed
  // before the fixture's, so it puts back `links`.
  TVornReadList registry;
  ScopedSeam<TMesReadMarks> installed{ExchangeMesReadMarks};
  installed.Install(&registry);
  mes->SetHeight(12);
  ShowTextCommand(*mes, "main.vsb", 0);
  // Page 0 is still revealing when the new text arrives, so it is left early.
  ASSERT_FALSE(mes->CurrentPage()->Finished());
  mes->SetReadTracking(false);
  mes->SetText("<WAIT VALUE=0>x");
  TickToEnd();
  EXPECT_EQ(mes->GetText(), "x");
  EXPECT_FALSE(registry.IsRead("main.vsb", 0, 0));
  // Nothing stays pending: the mark of page 0 was dropped, and the new text without tracking sets
  // none.
  EXPECT_TRUE(registry.PendingPage().empty());
}

TEST_F(MesTest, AnIndexOrCommandThatIsNoTextCommandShowsNothing) {
  // Command 1 and command -1 do not exist in main.vsb, and absent.vsb has no pages. Each call
  // clears the history first, so a count of 0 comes from the request alone.
  for (const auto& [page, command] : std::vector<std::pair<std::string, std::int32_t>>{
           {"main.vsb", 1}, {"main.vsb", -1}, {"absent.vsb", 0}}) {
    ShowTextCommand(*mes, page, command);
    EXPECT_EQ(mes->GetCount(), 0) << page << " " << command;
  }
}

TEST_F(MesTest, ReferencesTakeTheHeightTheyWereShownAtUnlessPacked) {
  mes->SetHeight(12);
  for (const bool pack : {false, true}) {
    SCOPED_TRACE(pack);
    mes->ClearHistData();
    // Two references to main.vsb:0, each shown 64 by 20, for page 1 and then page 0.
    mes->MesData().AddRef("main.vsb", 0, 64, 20, 1);
    mes->MesData().AddRef("main.vsb", 0, 64, 20, 0);
    // Mode 1 packs the references at row height; mode 0 keeps the 20 pixels each was shown at.
    mes->SetPageMode(pack ? 1 : 0);
    mes->NextPage(true);
    mes->SetIndex(0);
    ASSERT_EQ(mes->GetCount(), 1);
    const TWdPage& view = *mes->CurrentPage();
    ASSERT_EQ(view.GetChildCount(), 2);
    EXPECT_EQ(view.GetChild(0)->y, 0);
    // The second reference starts at 20 when kept at its shown height, and at 12 when packed.
    EXPECT_EQ(view.GetChild(1)->y, pack ? 12 : 20);
    // The window's height of 12 is back after a layout that used the references' heights.
    EXPECT_EQ(mes->Document().VisibleHeight, 12) << "the window's size comes back";
    TickToEnd();
    // Pages come in the order they were added: page 1's "cd", then page 0's "ab\r\n".
    EXPECT_EQ(mes->GetText(), "cdab\r\n");
  }
}

// ---- the saved record ----

using test::RecordBytes;

// The window's own fields after its control record, as a save of `version` holds them.
std::vector<std::uint8_t> MesFields(std::int32_t version, std::int32_t font_size = 12, std::int32_t border = 1,
                                    std::int32_t shadow = 1) {
  // Each field is written only from the save version that holds it, so one builder serves every
  // version the tests load.
  RecordBytes r;
  // document settings
  r.I32(3).I32(4).I32(font_size).Str("face").I32(0x112233).I32(12).I32(64).I32(3).I32(1).U8(1);
  r.I32(0xFF).I32(0x8000).I32(0).I32(0x808080).I32(255).U8(0).I32(0).I32(0).I32(128).U8(1);
  // The shadow colour, present from version 110 onward; it is the 0x445566 that the full load
  // checks.
  if (version >= 110) r.I32(0x445566);
  // Border and shadow offset, present from version 111 onward.
  if (version >= 111) r.I32(border).I32(shadow);
  // message data: one reference, column by column, then the view page
  r.I32(1).Str("main.vsb").I32(0).I32(1).I32(64).I32(12);
  // The view page exists from version 113 onward; each entry's VAR text exists only from version
  // 124.
  if (version >= 113) {
    r.I32(1).Str("main.vsb").I32(0).I32(0).I32(-1).I32(0);
    if (version >= 124) r.Str("v=1\r\n");
    r.I32(0);
  }
  r.U8(1);                         // pack
  if (version > 112) r.I32(5);     // offset
  r.Str("last");                   // last text
  r.I32(0).I32(0).I32(9);          // index, scroll y, spare integer
  r.Str("s1").Str("s2").Str("s3");
  r.Str("p:playing").Str("p:start").Str("p:end").Str("p:link").Str("p:note");
  r.U8(0).U8(1).I32(128);          // paused, text paused, text delay
  r.U8(1).Str("main.vsb").I32(0);  // source kind, page, command
  if (version > 103) r.Str("p:idle");
  if (version >= 120) r.U8(1);     // capture link
  // A 0 here means no reveal state follows.
  r.I32(0);                        // no reveal state
  return r.bytes;
}

std::vector<std::uint8_t> MesScene(std::int32_t version, std::int32_t font_size = 12, std::int32_t border = 1,
                                   std::int32_t shadow = 1) {
  // A scene with one message window of kind 13, named "saved" and sized 64 by 12, whose class
  // bytes come from MesFields.
  fixture::SavedScene saved;
  fixture::SavedComponent window;
  window.kind = 13;
  window.name = "saved";
  window.control.width = 64;
  window.control.height = 12;
  window.class_bytes = MesFields(version, font_size, border, shadow);
  saved.layers[0].children.push_back(window);
  return fixture::SceneRecordBytes(saved, version);
}

TEST_F(MesTest, TheRecordLoadsEveryFieldAndSavesTheSameBytes) {
  // Version 134 is past every gate in MesFields, so every optional field is present.
  const std::vector<std::uint8_t> bytes = MesScene(134);
  TVornBaseList scene;
  TMemoryStream in(bytes);
  scene.LoadFromStream(in, 134);
  auto* saved = dynamic_cast<TVornMes*>(scene.FindControl("saved"));
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->GetFontName(), "face");
  EXPECT_EQ(saved->GetFontShadowColor(), 0x445566);
  EXPECT_TRUE(saved->Pack());
  EXPECT_EQ(saved->Offset(), 5);
  EXPECT_EQ(saved->LastText(), "last");
  EXPECT_EQ(saved->GetOnPlayStart(), "p:start");
  EXPECT_EQ(saved->GetOnNotify(), "p:note");
  EXPECT_EQ(saved->Document().EventsOn, 1);
  EXPECT_TRUE(saved->GetTextPaused());
  EXPECT_EQ(saved->GetTextDelay(), 128);
  EXPECT_EQ(saved->SourceKind(), kMesSourceTextCommand);
  EXPECT_EQ(saved->SourcePageName(), "main.vsb");
  EXPECT_EQ(saved->GetOnIdle(), "p:idle");
  EXPECT_TRUE(saved->GetCaptureLink());
  ASSERT_EQ(saved->MesData().Refs().size(), 1U);
  EXPECT_EQ(saved->MesData().Refs()[0].page_index, 1);
  EXPECT_EQ(saved->MesData().ViewPage().Entry(0).var_text, "v=1\r\n");
  TMemoryStream out;
  scene.SaveToStream(out);
  // The saved bytes are identical to the loaded ones, so every field is written back in the same
  // order and at the same gates.
  EXPECT_EQ(out.Bytes(), bytes);
  scene.ResetScene();
}

TEST_F(MesTest, OlderRecordsLackTheLaterFields) {
  // Each version sits just past or just before a gate: idle label, shadow colour, offset, capture
  // link, VAR text.
  for (const std::int32_t version : {103, 110, 112, 119, 123}) {
    SCOPED_TRACE(version);
    TVornBaseList scene;
    TMemoryStream in(MesScene(version));
    scene.LoadFromStream(in, version);
    // Nothing is left unread, so the reader skips exactly the fields that the version lacks.
    EXPECT_EQ(in.Remaining(), 0);
    auto* saved = dynamic_cast<TVornMes*>(scene.FindControl("saved"));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->Offset(), version > 112 ? 5 : 0);
    EXPECT_EQ(saved->GetOnIdle(), version > 103 ? "p:idle" : "");
    EXPECT_EQ(saved->GetCaptureLink(), version >= 120);
    EXPECT_EQ(saved->MesData().ViewPage().Count(), version >= 113 ? 1 : 0);
    scene.ResetScene();
  }
}

// A window's font beyond the font ceiling is the ceiling whether a script sets it or a saved game
// holds it: a saved font of 35000 refused the save, and drawn would have taken 1.8 GB.
TEST_F(MesTest, AFontHeightBeyondTheCeilingIsTheCeilingAsSetAndAsLoaded) {
  test::LogRecorder recorder;
  {
    const ScopedScriptLocation running("main.vsb", 7);
    mes->SetFontHeight(35000);
  }
  EXPECT_EQ(mes->GetFontHeight(), 1024);
  mes->SetText("a");
  // A one-byte glyph is as wide as the font size, so its width shows the layout used 1024.
  EXPECT_EQ(mes->Document().GetGlyph(0)->GetWidth(), 1024) << "laid out at the ceiling";
  const ScriptLocation loading{{}, 0, "loading saved game 1"};
  // Both loads below log this location in place of a script line.
  const ScopedScriptLocation place(loading);
  for (const std::int32_t size : {35000, INT32_MIN}) {
    TVornBaseList scene;
    TMemoryStream in(MesScene(134, size));
    scene.LoadFromStream(in, 134);
    auto* saved = dynamic_cast<TVornMes*>(scene.FindControl("saved"));
    ASSERT_NE(saved, nullptr);
    // Only the size's magnitude is capped: INT32_MIN loads as -1024, and the log records the raw
    // value.
    EXPECT_EQ(saved->GetFontHeight(), size < 0 ? -1024 : 1024);
    scene.ResetScene();
  }
  EXPECT_EQ(recorder.Lines(),
            (std::vector<std::string>{
                "font size 35000 of message window mes drawn at 1024 (main.vsb line 7)",
                "font size 35000 of message window saved drawn at 1024 (loading saved game 1)",
                "font size -2147483648 of message window saved drawn at -1024 (loading saved game 1)",
            }));
}

// Its border beyond the border ceiling likewise, and the text is laid out with the border drawn.
TEST_F(MesTest, AFontBorderBeyondTheCeilingIsTheCeilingAsSetAndAsLoaded) {
  test::LogRecorder recorder;
  {
    const ScopedScriptLocation running("main.vsb", 8);
    mes->SetFontBorder(300);
  }
  EXPECT_EQ(mes->GetFontBorder(), 8);
  mes->SetText("a");
  // The border widens a glyph on both sides: 12 + 2 * 8 = 28.
  EXPECT_EQ(mes->Document().GetGlyph(0)->GetWidth(), 12 + 2 * 8) << "laid out at the ceiling";
  const ScriptLocation loading{{}, 0, "loading saved game 1"};
  const ScopedScriptLocation place(loading);
  for (const std::int32_t border : {INT32_MAX, -5}) {
    TVornBaseList scene;
    TMemoryStream in(MesScene(134, 12, border));
    scene.LoadFromStream(in, 134);
    auto* saved = dynamic_cast<TVornMes*>(scene.FindControl("saved"));
    ASSERT_NE(saved, nullptr);
    // A negative border loads unchanged and logs nothing; only INT32_MAX is capped.
    EXPECT_EQ(saved->GetFontBorder(), border < 0 ? border : 8);
    scene.ResetScene();
  }
  EXPECT_EQ(recorder.Lines(),
            (std::vector<std::string>{
                "font border 300 of message window mes drawn at 8 (main.vsb line 8)",
                "font border 2147483647 of message window saved drawn at 8 (loading saved game 1)",
            }));
}

// A shadow offset beyond its ceiling likewise: SHADOW=2000000000 made every cell as high.
TEST_F(MesTest, AFontShadowBeyondTheCeilingIsTheCeilingAsSetAndAsLoaded) {
  test::LogRecorder recorder;
  {
    const ScopedScriptLocation running("main.vsb", 9);
    // The log shows that the ceiling, kMaxFontShadow, is 64.
    mes->SetFontShadow(2000000000);
  }
  EXPECT_EQ(mes->GetFontShadow(), kMaxFontShadow);
  mes->SetText("a");
  // The shadow adds its offset once to a glyph's height: 12 + 64 = 76.
  EXPECT_EQ(mes->Document().GetGlyph(0)->GetHeight(), 12 + kMaxFontShadow) << "laid out at the ceiling";
  const ScriptLocation loading{{}, 0, "loading saved game 1"};
  const ScopedScriptLocation place(loading);
  for (const std::int32_t shadow : {INT32_MAX, -5}) {
    TVornBaseList scene;
    TMemoryStream in(MesScene(134, 12, 1, shadow));
    scene.LoadFromStream(in, 134);
    auto* saved = dynamic_cast<TVornMes*>(scene.FindControl("saved"));
    ASSERT_NE(saved, nullptr);
    // As with the border, a negative offset is kept and not logged.
    EXPECT_EQ(saved->GetFontShadow(), shadow < 0 ? shadow : kMaxFontShadow);
    scene.ResetScene();
  }
  EXPECT_EQ(recorder.Lines(),
            (std::vector<std::string>{
                "font shadow 2000000000 of message window mes drawn at 64 (main.vsb line 9)",
                "font shadow 2147483647 of message window saved drawn at 64 (loading saved game 1)",
            }));
}

TEST_F(MesTest, SaveAndLoadMidRevealKeepsTheUncoveredGlyphs) {
  // Two rows of height and a text delay of 256. After four ticks, "abc" is uncovered and "def" is
  // still hidden.
  mes->SetHeight(24);
  mes->SetTextDelay(256);
  mes->SetText("<WAIT VALUE=16>abcdef");
  Tick(4);
  ASSERT_EQ(mes->GetText(), "abc");
  TMemoryStream out;
  // The whole scene is saved, then rewound and loaded into a separate list as version 134.
  drawn.Scene().SaveToStream(out);
  TVornBaseList scene;
  out.SetPosition(0);
  scene.LoadFromStream(out, 134);
  auto* loaded = dynamic_cast<TVornMes*>(scene.FindControl("mes"));
  ASSERT_NE(loaded, nullptr);
  // RestoreAfterLoad rebuilds the page with the glyphs uncovered so far, and ten ticks then finish
  // the rest.
  loaded->RestoreAfterLoad();
  EXPECT_EQ(loaded->GetText(), "abc");
  for (int i = 0; i < 10; ++i) loaded->Tick();
  EXPECT_EQ(loaded->GetText(), "abcdef");
  scene.ResetScene();
}

TEST_F(MesTest, TextAfterATextCommandIsWhatALoadShowsAgain) {
  mes->SetHeight(12);
  // A reference is shown first, then the text command, then plain text without tracking.
  mes->MesData().AddRef("main.vsb", 0, 64, 12, 1);
  mes->NextPage(true);
  mes->SetIndex(0);
  ShowTextCommand(*mes, "main.vsb", 0);
  mes->SetReadTracking(false);
  mes->SetText("xyz");
  // Text set through TEXT empties the message data, so the references do not go into the save.
  EXPECT_TRUE(mes->MesData().IsEmpty());
  TMemoryStream out;
  drawn.Scene().SaveToStream(out);
  TVornBaseList scene;
  out.SetPosition(0);
  scene.LoadFromStream(out, 134);
  auto* loaded = dynamic_cast<TVornMes*>(scene.FindControl("mes"));
  ASSERT_NE(loaded, nullptr);
  loaded->RestoreAfterLoad();
  for (int i = 0; i < 10; ++i) loaded->Tick();
  // After the load, the window shows the plain text, not the reference or the text command shown
  // before it.
  EXPECT_EQ(loaded->GetText(), "xyz");
  scene.ResetScene();
}

}  // namespace
}  // namespace vorn
