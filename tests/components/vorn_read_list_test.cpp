// The already-read registry: marks by exact (command, page) pair under case-insensitive page
// names, committed only by the window that set them, and its status record.

#include <gtest/gtest.h>

#include "components/vorn_read_list.h"
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "support/record_bytes.h"

namespace vorn {
namespace {

using test::RecordBytes;

// Marks are set as (window, page name, page, command) but IsRead takes (name, command, page), so
// the mark set here reads back as IsRead(name, 4, 0). The name is kept as given and matched
// without regard to case.
TEST(ReadList, MarksAreExactPairsUnderCaseInsensitiveNames) {
  TVornReadList read;
  read.SetPending("mes", "Main.vsb", 0, 4);
  read.CommitPending("mes");
  EXPECT_TRUE(read.IsRead("main.vsb", 4, 0));
  EXPECT_TRUE(read.IsRead("MAIN.VSB", 4, 0));
  EXPECT_FALSE(read.IsRead("main.vsb", 5, 0)) << "the same page of another TextIns";
  EXPECT_FALSE(read.IsRead("main.vsb", 4, 1));
  EXPECT_FALSE(read.IsRead("other.vsb", 4, 0));
  // A second pair under the same name, in any case, joins the item already held for that name, so
  // Count stays 1 while both pairs read as set.
  read.SetPending("mes", "main.vsb", 1, 4);
  read.CommitPending("mes");
  EXPECT_EQ(read.Count(), 1) << "one item per page name";
  EXPECT_TRUE(read.IsRead("main.vsb", 4, 1));
}

TEST(ReadList, OnlyTheWindowThatSetTheMarkCommitsItAndAHeldPairStaysPending) {
  TVornReadList read;
  read.SetPending("mes", "main.vsb", 0, 4);
  // CommitPending acts only for the window named when the mark was set; any other name leaves the
  // mark pending and nothing read.
  read.CommitPending("other");
  EXPECT_FALSE(read.IsRead("main.vsb", 4, 0));
  EXPECT_EQ(read.PendingPage(), "main.vsb");
  read.CommitPending("mes");
  EXPECT_TRUE(read.PendingPage().empty());
  read.CommitPending("mes");  // nothing pending
  read.SetPending("mes", "main.vsb", 0, 4);
  read.CommitPending("mes");
  // Committing a pair the item already holds adds no second entry and, unlike a fresh commit,
  // leaves the mark pending.
  EXPECT_EQ(read.PendingPage(), "main.vsb") << "a pair already held leaves the mark pending";
  EXPECT_EQ(read.ItemAs<TVornRead>(0).Commands().size(), 1U);
  // Clear drops the items and the pending mark together.
  read.Clear();
  EXPECT_FALSE(read.IsRead("main.vsb", 4, 0));
  EXPECT_TRUE(read.PendingPage().empty());
}

TEST(ReadList, LeavingAPageDropsOnlyTheMarkOfThatWindow) {
  TVornReadList read;
  read.SetPending("mes", "main.vsb", 1, 4);
  // DropPending follows the same window rule as CommitPending: another window's name leaves the
  // mark in place.
  read.DropPending("other");
  EXPECT_EQ(read.PendingPage(), "main.vsb");
  read.DropPending("mes");
  EXPECT_TRUE(read.PendingPage().empty());
  // Once the mark is dropped, a later commit by the same window finds nothing, so the page never
  // becomes read.
  read.CommitPending("mes");
  EXPECT_FALSE(read.IsRead("main.vsb", 4, 1));
}

// Each item lists its commands as one run and its pages as a second run of the same length, paired
// by position: commands 4 7 with pages 0 1 give (4, 0) and (7, 1), never (4, 1).
std::vector<std::uint8_t> StatusRecord() {
  RecordBytes r;
  r.I32(2);                                        // items
  r.Str("main.vsb").I32(2).I32(4).I32(7).I32(0).I32(1);  // name, 2 pairs: commands 4 7, pages 0 1
  r.Str("b.vsb").I32(0);                           // name, no pairs
  r.Str("b.vsb").I32(3).I32(2).Str("mes");         // pending page, command, page, window
  return r.bytes;
}

TEST(ReadList, TheStatusRecordReadsAndWritesTheHandWrittenBytes) {
  TVornReadList read;
  TMemoryStream in(StatusRecord());
  read.LoadFromStream(in, 134);
  EXPECT_EQ(in.Remaining(), 0);
  EXPECT_TRUE(read.IsRead("main.vsb", 4, 0));
  EXPECT_TRUE(read.IsRead("main.vsb", 7, 1));
  EXPECT_FALSE(read.IsRead("main.vsb", 4, 1));
  EXPECT_EQ(read.PendingPage(), "b.vsb");
  // The loaded mark names window "mes", so that window can commit it, and command 3, page 2 on
  // b.vsb then reads as set.
  read.CommitPending("mes");
  EXPECT_TRUE(read.IsRead("b.vsb", 3, 2));
  TVornReadList again;
  TMemoryStream in2(StatusRecord());
  again.LoadFromStream(in2, 134);
  TMemoryStream out;
  again.SaveToStream(out);
  // Saving what was loaded gives back the same bytes, the empty b.vsb item and the pending mark
  // included.
  EXPECT_EQ(out.Bytes(), StatusRecord());
}

TEST(ReadList, OldOrDamagedRecordsLeaveItEmpty) {
  TVornReadList read;
  read.SetPending("mes", "a.vsb", 0, 0);
  read.CommitPending("mes");
  TMemoryStream old(StatusRecord());
  // Below version 100 nothing is read from the stream, yet the list is still emptied of the item
  // committed above.
  read.LoadFromStream(old, 99);
  EXPECT_EQ(read.Count(), 0);
  EXPECT_EQ(old.Position(), 0) << "a record before version 100 is not read";
  RecordBytes huge;
  // A pair count larger than the bytes that follow is refused with EReadError, and the list is
  // left empty.
  huge.I32(1).Str("a.vsb").I32(0x10000000);
  TMemoryStream bad(huge.bytes);
  EXPECT_THROW(read.LoadFromStream(bad, 134), EReadError);
  EXPECT_EQ(read.Count(), 0);
  const std::vector<std::uint8_t> whole = StatusRecord();
  // Cutting the last three bytes cuts into the pending mark at the end; the read fails and leaves
  // nothing loaded.
  TMemoryStream short_record(std::vector<std::uint8_t>(whole.begin(), whole.end() - 3));
  EXPECT_THROW(read.LoadFromStream(short_record, 134), EReadError);
  EXPECT_EQ(read.Count(), 0);
}

}  // namespace
}  // namespace vorn
