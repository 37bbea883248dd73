// The message windows' cache of text-command documents: a few script pages, a few documents each,
// the most recently used kept.

#include <gtest/gtest.h>

#include <string>

#include "components/drawn_control_fixture.h"
#include "components/mes_data.h"
#include "fixture/glyph_stream_writer.h"
#include "fixture/page_writer.h"

namespace vorn {
namespace {

constexpr int kPages = static_cast<int>(TMesDataCacheList::kMaxPages) + 1;
constexpr int kCommands = static_cast<int>(TMesDataCacheList::kMaxDocuments) + 1;

std::string PageName(int i) { return "p" + std::to_string(i) + ".vsb"; }

class MesDataCacheTest : public ::testing::Test {
 protected:
  MesDataCacheTest() {
    // Each page: one text command more than the cache keeps documents of a page.
    for (int p = 0; p < kPages; ++p) {
      fixture::PageWriter page;
      for (int c = 0; c < kCommands; ++c) {
        page.Add(fixture::PageWriter::TextIns(fixture::GlyphStreamFromMarkup("t" + std::to_string(c)), "\"mes\"", "1",
                                              "0"));
      }
      drawn.world.engine.AddPage(PageName(p), page);
    }
    drawn.Start();
  }

  test::TDrawnWorld drawn;
  TMesDataCacheList cache;
};

TEST_F(MesDataCacheTest, KeepsTheMostRecentlyUsedPagesAndDocuments) {
  // Documents of one page: the seventeenth pushes out the one used longest ago.
  for (int c = 0; c < kCommands - 1; ++c) ASSERT_NE(cache.Lookup(PageName(0), c), nullptr) << c;
  ASSERT_NE(cache.Lookup(PageName(0), 0), nullptr);  // used again: now the newest
  ASSERT_NE(cache.Lookup(PageName(0), kCommands - 1), nullptr);
  EXPECT_TRUE(cache.Holds(PageName(0), 0));
  EXPECT_FALSE(cache.Holds(PageName(0), 1)) << "the least recently used document goes";
  for (int c = 2; c < kCommands; ++c) EXPECT_TRUE(cache.Holds(PageName(0), c)) << c;

  // Pages: the fifth pushes out the one used longest ago, with its documents.
  for (int p = 1; p < kPages - 1; ++p) ASSERT_NE(cache.Lookup(PageName(p), 0), nullptr) << p;
  ASSERT_NE(cache.Lookup("P0.VSB", 2), nullptr) << "names are compared without regard to case";
  EXPECT_EQ(cache.PageCount(), TMesDataCacheList::kMaxPages);
  ASSERT_NE(cache.Lookup(PageName(kPages - 1), 0), nullptr);
  EXPECT_EQ(cache.PageCount(), TMesDataCacheList::kMaxPages);
  EXPECT_FALSE(cache.Holds(PageName(1), 0)) << "the least recently used page goes";
  EXPECT_TRUE(cache.Holds(PageName(0), 0));
  EXPECT_TRUE(cache.Holds(PageName(0), kCommands - 1));
  for (int p = 2; p < kPages; ++p) EXPECT_TRUE(cache.Holds(PageName(p), 0)) << p;
}

TEST_F(MesDataCacheTest, WhatIsNoTextCommandOrNoPageGivesNothing) {
  EXPECT_EQ(cache.Lookup(PageName(0), kCommands), nullptr);
  EXPECT_EQ(cache.Lookup(PageName(0), -1), nullptr);
  EXPECT_EQ(cache.Lookup("missing.vsb", 0), nullptr);
  EXPECT_FALSE(cache.Holds("missing.vsb", 0));
}

}  // namespace
}  // namespace vorn
