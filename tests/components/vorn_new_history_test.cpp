// The message backlog: list entries and formatted history pages from what the windows report,
// the range shown again in a window, and its record in game saves.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "components/drawn_control_fixture.h"
#include "components/mes_links.h"
#include "components/box.h"
#include "components/vorn_mes.h"
#include "components/vorn_new_history.h"
#include "engine/saved_entry_bound.h"
#include "engine/param_collection.h"
#include "fixture/glyph_stream_writer.h"
#include "fixture/page_writer.h"
#include "foundation/errors.h"
#include "foundation/scoped_seam.h"
#include "foundation/script_location.h"
#include "foundation/stream.h"
#include "support/growth.h"
#include "support/log_recorder.h"
#include "support/record_bytes.h"
#include "text/wd_row.h"

namespace vorn {
namespace {

using test::RecordBytes;

class HistoryTest : public ::testing::Test {
 protected:
  HistoryTest() {
    // Command 0: two 12-pixel rows; command 1 is no text command.
    drawn.world.engine.AddPage(
        "main.vsb", fixture::PageWriter()
                        .Add(fixture::PageWriter::TextIns(fixture::GlyphStreamFromMarkup("<WAIT VALUE=0>ab<BR>cd"),
                                                          "\"mes\"", "1", "0"))
                        .Add(fixture::PageWriter::Label("here")));
    // One text command that shows a variable.
    drawn.world.engine.AddPage(
        "vars.vsb", fixture::PageWriter().Add(fixture::PageWriter::TextIns(
                        fixture::GlyphStreamFromMarkup("<WAIT VALUE=0><VAR NAME=\"v\">"), "\"mes\"", "1", "0")));
    drawn.Start();
    backlog_.Install(&history);
    mes = drawn.Make<TVornMes>();
    mes->SetName("mes");
    mes->SetWidth(64);
    mes->SetHeight(12);
    mes->SetFontHeight(12);
    mes->SetDelay(0);
  }

  void Commit(const std::string& page, std::int32_t page_index, std::int32_t command = 0,
              std::int32_t start = 0, std::int32_t end = -1) {
    history.BeginEntry(*mes, page, "", page_index, start, end, command);
    history.CommitEntry("mes");
  }
  void SetFormat(std::int32_t width, std::int32_t height) {
    CurrentParams()->HistoryFormat() = {12, 0, 0, width, height, 0};
  }

  test::TDrawnWorld drawn;
  TVornNewHistory history;
  ScopedSeam<TMesBacklog> backlog_{ExchangeMesBacklog};
  TVornMes* mes = nullptr;
};

TEST_F(HistoryTest, ListModeKeepsOneEntryPerPageAndEachNameOnce) {
  Commit("Main.vsb", 0);
  Commit("main.vsb", 1);
  Commit("b.vsb", 0);
  history.BeginEntry(*mes, "c.vsb", "", 0, 0, -1, 0);
  history.CommitEntry("other");
  history.CommitEntry("mes2");
  ASSERT_EQ(history.ListEntries().size(), 3U);
  EXPECT_EQ(history.ListEntries()[0].page_name, "Main.vsb");
  EXPECT_EQ(history.ListEntries()[1].page_name, "");
  EXPECT_EQ(history.ListName(1), "Main.vsb");
  EXPECT_EQ(history.ListEntries()[2].page_name, "b.vsb");
  EXPECT_EQ(history.ListEntries()[1].page_index, 1);
  EXPECT_EQ(history.ListEntries()[1].height, 12);
  EXPECT_EQ(history.TotalSize(), 3);
  EXPECT_EQ(history.PendingPage(), "c.vsb") << "another window's commit leaves it pending";
}

// A trail byte in the range of ASCII letters is part of its character: ア (83 41) and ヂ (83 61)
// name different pages, while full-width Ａ and ａ fold alike.
TEST_F(HistoryTest, DoubleByteNamesAreComparedCharacterByCharacter) {
  Commit("\x83\x41.vsb", 0);
  Commit("\x83\x61.vsb", 0);
  Commit("\x82\x60.vsb", 0);
  Commit("\x82\x81.vsb", 0);
  ASSERT_EQ(history.ListEntries().size(), 4U);
  EXPECT_EQ(history.ListEntries()[1].page_name, "\x83\x61.vsb");
  EXPECT_EQ(history.ListEntries()[3].page_name, "");
  EXPECT_EQ(history.ListName(3), "\x82\x60.vsb");
}

TEST_F(HistoryTest, TheLimitRemovesTheOldestAndKeepsTheNextNameResolvable) {
  history.SetMaxCount(3);
  for (int i = 0; i < 4; ++i) Commit("main.vsb", i);
  ASSERT_EQ(history.ListEntries().size(), 3U);
  EXPECT_EQ(history.ListEntries()[0].page_index, 1);
  EXPECT_EQ(history.ListName(0), "main.vsb");
  EXPECT_EQ(history.ListName(2), "main.vsb");
}

// A backlog saved without a limit and loaded under a lower one: the next commit drops many at once.
TEST_F(HistoryTest, ALowerLimitDropsTheOldestTogetherAtACostInProportion) {
  for (int i = 0; i < 5; ++i) Commit("main.vsb", i);
  history.SetMaxCount(2);
  Commit("main.vsb", 5);
  ASSERT_EQ(history.ListEntries().size(), 2U);
  EXPECT_EQ(history.ListEntries()[0].page_index, 4);
  EXPECT_EQ(history.ListEntries()[0].page_name, "main.vsb");
  EXPECT_EQ(history.ListName(1), "main.vsb");

  const auto seconds = [&](int entries) {
    return test::BestSeconds(
        [&] {
          history.Clear();
          history.SetMaxCount(0);
          // Each entry names its page, so that filling the backlog walks back no names.
          for (int i = 0; i < entries; ++i) Commit(i % 2 == 0 ? "a.vsb" : "b.vsb", i);
          history.SetMaxCount(1);
        },
        [&] { Commit("c.vsb", entries); });
  };
  const double ratio = test::GrowthRatio([&] { return seconds(2000); }, [&] { return seconds(32000); });
  ASSERT_EQ(history.ListEntries().size(), 1U);
  EXPECT_EQ(history.ListName(0), "c.vsb");
  // Sixteen times the entries: about sixteen times the work when the dropped go at once, 256 times
  // when each goes from the front alone.
  EXPECT_LT(ratio, 64);
}

TEST_F(HistoryTest, ShowingAListRangeReferencesItsEntries) {
  for (int i = 0; i < 8; ++i) Commit("main.vsb", i % 2);
  auto* hist = drawn.Make<TVornMes>();
  hist->SetName("hist");
  hist->SetWidth(64);
  hist->SetHeight(24);
  hist->SetOffsetY(7);
  history.ShowInWindow(5, 3, *hist);
  EXPECT_EQ(hist->SourceKind(), kMesSourceHistory);
  ASSERT_EQ(hist->MesData().Refs().size(), 3U);
  EXPECT_EQ(hist->MesData().Refs()[0].page_name, "main.vsb");
  EXPECT_EQ(hist->MesData().Refs()[0].page_index, 1);
  EXPECT_EQ(hist->MesData().Refs()[1].page_index, 0);
  EXPECT_EQ(hist->GetOffsetY(), 0);
  EXPECT_EQ(hist->GetIndex(), 0);
  // Each reference takes the 12 pixels it was shown at: "cd", "ab", "cd".
  const TWdPage& view = *hist->CurrentPage();
  ASSERT_EQ(view.GetChildCount(), 3);
  EXPECT_EQ(view.GetChild(2)->y, 24);
  for (int i = 0; i < 5; ++i) hist->Tick();
  EXPECT_EQ(hist->GetText(), "cdab\r\ncd");
  history.ShowInWindow(0, 1, *drawn.Make<TVornBox>());  // no message window: nothing
}

// Each shown entry takes the name of the last named entry at or before it, wherever the range
// starts; a commit names its page only when it differs from that of the last entry, also after a
// load or a limit.
TEST_F(HistoryTest, ShownRangesAndCommitsResolveNamesOverUnnamedEntries) {
  auto* hist = drawn.Make<TVornMes>();
  hist->SetName("hist");
  const auto shown = [&](std::int32_t start, std::int32_t count) {
    history.ShowInWindow(start, count, *hist);
    std::vector<std::string> names;
    for (const auto& ref : hist->MesData().Refs()) names.push_back(ref.page_name);
    return names;
  };
  // Stored names: a.vsb, "", b.vsb, "", "", a.vsb, "".
  for (const char* page : {"a.vsb", "A.VSB", "b.vsb", "b.vsb", "B.vsb", "a.vsb", "a.vsb"}) Commit(page, 0);
  ASSERT_EQ(history.ListEntries().size(), 7U);
  struct Case {
    std::int32_t start;
    std::int32_t count;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {0, 7, {"a.vsb", "a.vsb", "b.vsb", "b.vsb", "b.vsb", "a.vsb", "a.vsb"}},
      {1, 2, {"a.vsb", "b.vsb"}},
      {4, 100, {"b.vsb", "a.vsb", "a.vsb"}},
      {-3, 5, {"a.vsb", "a.vsb"}},
      {6, 1, {"a.vsb"}},
      {7, 3, {}},
      {3, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.start << "," << c.count);
    EXPECT_EQ(shown(c.start, c.count), c.names);
  }

  TMemoryStream saved;
  history.SaveToStream(saved);
  history.Clear();
  Commit("b.vsb", 0);
  saved.SetPosition(0);
  history.LoadFromStream(saved, 134);
  Commit("a.vsb", 1);
  EXPECT_EQ(history.ListEntries().back().page_name, "") << "a load resolves the last name";
  Commit("b.vsb", 1);
  EXPECT_EQ(history.ListEntries().back().page_name, "b.vsb");
  history.SetMaxCount(2);
  Commit("b.vsb", 2);
  ASSERT_EQ(history.ListEntries().size(), 2U);
  EXPECT_EQ(history.ListEntries().back().page_name, "") << "the limit keeps the last name";
  EXPECT_EQ(shown(0, 2), (std::vector<std::string>{"b.vsb", "b.vsb"}));
}

// One page's many messages leave a backlog of unnamed entries: a commit costs the same however
// many there are, and showing them costs in proportion to the entries shown. The page is one the
// project does not hold, so that a shown entry lays out no text and the names are what is measured.
TEST_F(HistoryTest, CommitsAndShowsOverUnnamedEntriesCostInProportion) {
  auto* hist = drawn.Make<TVornMes>();
  hist->SetName("hist");
  const auto fill = [&](int entries) {
    history.Clear();
    for (int i = 0; i < entries; ++i) Commit("gone.vsb", 0);
  };
  constexpr int kCommits = 1000;
  const auto commit_seconds = [&](int entries) {
    return test::BestSeconds([&] { fill(entries); },
                             [&] {
                               for (int i = 0; i < kCommits; ++i) Commit("gone.vsb", 0);
                             });
  };
  const auto show_seconds = [&](int entries) {
    return test::BestSeconds([&] { fill(entries); }, [&] { history.ShowInWindow(0, entries, *hist); });
  };
  // Sixteen times the entries before them: the commits cost about the same, sixteen times as
  // much when each walks back over them.
  EXPECT_LT(test::GrowthRatio([&] { return commit_seconds(1000); }, [&] { return commit_seconds(16000); }), 6);
  // Sixteen times the entries shown: about sixteen times the work, 256 times when each walks back.
  EXPECT_LT(test::GrowthRatio([&] { return show_seconds(1000); }, [&] { return show_seconds(16000); }), 64);
  EXPECT_EQ(hist->MesData().Refs().size(), 16000U);
  EXPECT_EQ(hist->MesData().Refs().back().page_name, "gone.vsb");
}

TEST_F(HistoryTest, FormattedPagesPackEntriesUpToTheFormatHeight) {
  SetFormat(64, 48);
  Commit("main.vsb", 0);  // "ab" "cd": one 24-pixel page
  EXPECT_TRUE(history.Formatted());
  Commit("main.vsb", 0);  // joins: 48 >= 24 + 24
  Commit("main.vsb", 0);  // starts a page
  ASSERT_EQ(history.Pages().size(), 2U);
  EXPECT_EQ(history.Pages()[0].Count(), 2);
  EXPECT_EQ(history.Pages()[0].Entry(0).page_name, "main.vsb");
  EXPECT_EQ(history.Pages()[0].Entry(1).page_name, "");
  EXPECT_EQ(history.Pages()[1].Entry(0).page_name, "main.vsb") << "each page's first entry names its page";
  EXPECT_EQ(history.Pages()[0].Entry(0).height, 24);
  EXPECT_EQ(history.Pages()[0].Entry(0).end, 4);
  EXPECT_EQ(history.TotalSize(), 72);
  SetFormat(64, 47);
  Commit("main.vsb", 0);
  EXPECT_EQ(history.Pages().size(), 2U) << "the format is frozen once formatted pages exist";
  EXPECT_EQ(history.Pages()[1].Count(), 2);
}

// A formatted entry is laid out with the variable values its page was shown with, the ones it
// keeps for showing it again, so its stored range and height match what the history shows.
TEST_F(HistoryTest, FormattedEntriesAreLaidOutWithTheValuesTheyWereShownWith) {
  SetFormat(64, 48);
  std::string wide = "v=";
  for (int i = 0; i < 8; ++i) wide += "\x82\xa0";  // eight 12-pixel characters: two rows
  wide += "\r\n";
  history.BeginEntry(*mes, "vars.vsb", wide, 0, 0, -1, 0);
  history.CommitEntry("mes");
  history.BeginEntry(*mes, "vars.vsb", "v=ab\r\n", 0, 0, -1, 0);  // one row
  history.CommitEntry("mes");
  ASSERT_EQ(history.Pages().size(), 1U);
  ASSERT_EQ(history.Pages()[0].Count(), 2);
  EXPECT_EQ(history.Pages()[0].Entry(0).height, 24);
  EXPECT_EQ(history.Pages()[0].Entry(0).var_text, wide);
  EXPECT_EQ(history.Pages()[0].Entry(1).height, 12);
  EXPECT_EQ(history.Pages()[0].Entry(1).var_text, "v=ab\r\n");
}

TEST_F(HistoryTest, FormattedCommitsNeedAProjectPageAndATextCommand) {
  SetFormat(64, 48);
  Commit("absent.vsb", 0);
  Commit("main.vsb", 0, 1);
  Commit("main.vsb", 0, 9);
  EXPECT_TRUE(history.Pages().empty());
  EXPECT_TRUE(history.PendingPage().empty());
}

TEST_F(HistoryTest, ShowingAFormattedRangeStartsAtTheEntryHoldingTheStart) {
  SetFormat(64, 48);
  for (int i = 0; i < 3; ++i) Commit("main.vsb", 0);
  auto* hist = drawn.Make<TVornMes>();
  hist->SetWidth(64);
  hist->SetHeight(48);
  history.ShowInWindow(30, 20, *hist);  // pixels 30 .. 50: the second entry and the third
  EXPECT_EQ(hist->MesData().ViewPage().Count(), 2);
  EXPECT_EQ(hist->MesData().ViewPage().Entry(0).page_name, "main.vsb");
  EXPECT_EQ(hist->Offset(), -6);
  ASSERT_NE(hist->CurrentPage(), nullptr);
  EXPECT_EQ(hist->CurrentPage()->GetChild(0)->y, -6);
}

// ---- what it counts toward the saved game ----

// What the backlog counts is what it writes, through commits, drops, a clear and a load.
void ExpectCountedAsWritten(const TVornNewHistory& history) {
  TMemoryStream out;
  history.SaveToStream(out);
  EXPECT_EQ(history.SavedSize().Own(), static_cast<std::int64_t>(out.Bytes().size()));
}

// Fills the saved game's counted room but `room` bytes while it lives.
class SavedGameFiller {
 public:
  explicit SavedGameFiller(const TRunningTotal& history, std::int64_t room) {
    filler_.JoinTo(&SavedEntryTotal(TSavedEntry::kGame));
    filler_.SetOwn(SavedEntryRoom(history) - room);
  }

 private:
  TRunningTotal filler_;
};

TEST_F(HistoryTest, PagesNearTheSavedGamesBoundDropTheOldestAndCountWhatTheyWrite) {
  test::LogRecorder recorder;
  SetFormat(64, 24);  // one message a history page
  const std::string text = "v=" + std::string(10000, 'a') + "\r\n";
  const auto show = [&](std::int32_t page_index) {
    history.BeginEntry(*mes, "vars.vsb", text, page_index, 0, -1, 0);
    history.CommitEntry("mes");
  };
  show(0);
  ExpectCountedAsWritten(history);
  EXPECT_EQ(history.SavedSize().Total(), &SavedEntryTotal(TSavedEntry::kGame));
  // Room for the pending text and three pages beside what the backlog holds.
  const SavedGameFiller filler(history.SavedSize(), 3 * (static_cast<std::int64_t>(text.size()) + 40));
  for (std::int32_t i = 1; i <= 6; ++i) show(i);
  ExpectCountedAsWritten(history);
  EXPECT_TRUE(SavedEntryFits(history.SavedSize(), 0));
  std::size_t entries = 0;
  for (const TVornHistData& page : history.Pages()) entries += static_cast<std::size_t>(page.Count());
  EXPECT_GE(entries, 2U);
  EXPECT_LT(entries, 7U) << "the oldest went to make room";
  ASSERT_FALSE(history.Pages().empty());
  EXPECT_EQ(history.Pages()[0].Entry(0).page_name, "vars.vsb") << "the first page kept names its page";
  EXPECT_EQ(history.Pages().back().Entry(history.Pages().back().Count() - 1).var_text.str(), text);
  // The pages of one text share it, with the pending one.
  EXPECT_EQ(&history.Pages()[0].Entry(0).var_text.str(), &history.PendingVarText());
  EXPECT_EQ(recorder.Lines(), (std::vector<std::string>{"the backlog dropped its oldest pages: with them a saved game "
                                                        "would pass the 256 MiB an entry of save.dat may hold"}));

  // One text too large for the room even alone: the page is kept without it.
  const std::string huge = "v=" + std::string(200000, 'b') + "\r\n";
  history.BeginEntry(*mes, "vars.vsb", huge, 9, 0, -1, 0);
  history.CommitEntry("mes");
  ExpectCountedAsWritten(history);
  EXPECT_TRUE(SavedEntryFits(history.SavedSize(), 0));
  EXPECT_TRUE(history.PendingVarText().empty());
  ASSERT_FALSE(history.Pages().empty());
  EXPECT_TRUE(history.Pages().back().Entry(history.Pages().back().Count() - 1).var_text.empty());
  const std::vector<std::string> lines = recorder.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "a backlog page kept without its variables' text: with it a saved game would pass the 256 MiB "
                       "an entry of save.dat may hold"),
            1);
}

TEST_F(HistoryTest, WhatTheBacklogCountsLeavesWithTheLimitAClearAndALoad) {
  const TRunningTotal& game = SavedEntryTotal(TSavedEntry::kGame);
  const std::int64_t before = game.Sum() - history.SavedSize().Own();
  SetFormat(64, 24);
  const std::string text = "v=" + std::string(5000, 'a') + "\r\n";
  for (std::int32_t i = 0; i < 6; ++i) {
    history.BeginEntry(*mes, "vars.vsb", text, i, 0, -1, 0);
    history.CommitEntry("mes");
  }
  ExpectCountedAsWritten(history);
  EXPECT_GT(history.SavedSize().Own(), 6 * 5000);
  EXPECT_EQ(game.Sum() - before, history.SavedSize().Own());
  history.SetMaxCount(2);
  history.BeginEntry(*mes, "vars.vsb", text, 6, 0, -1, 0);
  history.CommitEntry("mes");
  EXPECT_LE(history.Pages().size(), 2U);
  ExpectCountedAsWritten(history);

  TMemoryStream saved;
  history.SaveToStream(saved);
  history.Clear();
  ExpectCountedAsWritten(history);
  EXPECT_LT(history.SavedSize().Own(), 200);
  {
    TVornNewHistory loaded;
    TMemoryStream in(saved.Bytes());
    loaded.LoadFromStream(in, 134);
    ExpectCountedAsWritten(loaded);
    EXPECT_EQ(loaded.SavedSize().Own(), static_cast<std::int64_t>(saved.Bytes().size()));
    // Loading over a fuller backlog counts what was read, not what was there.
    for (std::int32_t i = 0; i < 4; ++i) {
      history.BeginEntry(*mes, "vars.vsb", text, i, 0, -1, 0);
      history.CommitEntry("mes");
    }
    TMemoryStream again(saved.Bytes());
    history.LoadFromStream(again, 134);
    ExpectCountedAsWritten(history);
  }
  history.Clear();
  EXPECT_EQ(game.Sum() - before, history.SavedSize().Own()) << "the loaded backlog left with it";

  // List mode counts its entries likewise, and its limit's drops.
  CurrentParams()->HistoryFormat() = {0, 0, 0, 0, 0, 0};
  history.Clear();
  history.SetMaxCount(3);
  for (std::int32_t i = 0; i < 5; ++i) Commit(i % 2 == 0 ? "main.vsb" : "vars.vsb", i);
  EXPECT_EQ(history.ListEntries().size(), 3U);
  ExpectCountedAsWritten(history);
}

// ---- the record ----

std::vector<std::uint8_t> BacklogRecord(std::int32_t version, std::int32_t font_height = 12, std::int32_t border = 0,
                                        std::int32_t shadow = 0) {
  RecordBytes r;
  if (version < 113) r.Str("lead");
  if (version >= 113) {
    r.I32(2).Str("main.vsb").I32(0).I32(0).I32(64).I32(12).Str("").I32(0).I32(1).I32(64).I32(12);
  } else {
    r.I32(2).Str("main.vsb").Str("").I32(0).I32(0).I32(0).I32(1).I32(64).I32(12).I32(64).I32(12);
  }
  r.Str("main.vsb").I32(0).I32(1).I32(64).I32(12).Str("mes");  // pending entry
  if (version >= 113) {
    r.I32(3);                                     // limit
    r.I32(font_height).I32(border).I32(shadow).I32(0).I32(24).I32(0);  // format (width 0: list mode)
    r.I32(0).I32(2);                              // pending start, end
    r.I32(1).I32(1).Str("main.vsb").I32(0).I32(0).I32(2).I32(12);  // one page of one entry
    if (version >= 124) r.Str("v=1\r\n");
    r.I32(12);                                    // its total height
  }
  if (version >= 124) r.Str("v=2\r\n");           // pending variable text
  return r.bytes;
}

TEST_F(HistoryTest, TheRecordOfEachVersionLoads) {
  for (const std::int32_t version : {112, 113, 123, 124, 134}) {
    SCOPED_TRACE(version);
    TVornNewHistory loaded;
    TMemoryStream in(BacklogRecord(version));
    loaded.LoadFromStream(in, version);
    EXPECT_EQ(in.Remaining(), 0);
    ASSERT_EQ(loaded.ListEntries().size(), 2U);
    EXPECT_EQ(loaded.ListName(1), "main.vsb");
    EXPECT_EQ(loaded.ListEntries()[1].page_index, 1);
    EXPECT_EQ(loaded.ListEntries()[1].height, 12);
    EXPECT_EQ(loaded.GetMaxCount(), version >= 113 ? 3 : 0);
    EXPECT_EQ(loaded.Pages().size(), version >= 113 ? 1U : 0U);
    if (version >= 124) {
      EXPECT_EQ(loaded.Pages()[0].Entry(0).var_text, "v=1\r\n");
    }
    EXPECT_EQ(loaded.PendingPage(), "main.vsb");
  }
  TVornNewHistory newest;
  TMemoryStream in(BacklogRecord(134));
  newest.LoadFromStream(in, 134);
  TMemoryStream out;
  newest.SaveToStream(out);
  EXPECT_EQ(out.Bytes(), BacklogRecord(134));
}

// The pages' format is held as the FormatHist settings it came from were: within the font ceilings.
TEST_F(HistoryTest, AFormatFontBeyondTheCeilingsLoadsAsTheCeilings) {
  test::LogRecorder recorder;
  const ScriptLocation loading{{}, 0, "loading saved game 1"};
  const ScopedScriptLocation place(loading);
  TVornNewHistory loaded;
  TMemoryStream in(BacklogRecord(134, 999999, 300, 2000000000));
  loaded.LoadFromStream(in, 134);
  EXPECT_EQ(loaded.Document().FontSize, 1024);
  EXPECT_EQ(loaded.Document().BorderWidth, 8);
  EXPECT_EQ(loaded.Document().ShadowOffset, 64);
  EXPECT_EQ(recorder.Lines(), (std::vector<std::string>{
                                  "font size 999999 of backlog drawn at 1024 (loading saved game 1)",
                                  "font border 300 of backlog drawn at 8 (loading saved game 1)",
                                  "font shadow 2000000000 of backlog drawn at 64 (loading saved game 1)",
                              }));
}

TEST_F(HistoryTest, CountsBeyondTheRecordAreRefused) {
  RecordBytes r;
  r.I32(0x10000000);
  TMemoryStream in(r.bytes);
  EXPECT_THROW(history.LoadFromStream(in, 134), EReadError);
}

}  // namespace
}  // namespace vorn
