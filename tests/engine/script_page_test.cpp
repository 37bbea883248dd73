/*
 * Checks how TPage reads a compiled script page from bytes. It covers field-by-field decoding of a
 * known page and rejection of truncated or oversized input. It also covers version gates, the mask
 * table that selects which component properties carry expressions, memory limits per page, and the
 * small state header. PageTest installs an in-memory TScriptFiles before each test and puts the
 * previous one back afterwards, so LoadPage reads whatever bytes a test stored under a name.
 * PageWriter builds the pages, and the test at 450 checks that it reproduces kGoldenPage exactly,
 * so the writer's output can stand in for hand-made bytes elsewhere.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <string>
#include <vector>

#include "engine/command.h"
#include "engine/commands/component_command.h"
#include "engine/engine_values.h"
#include "engine/param_collection.h"
#include "engine/script_error.h"
#include "engine/script_files.h"
#include "engine/script_host.h"
#include "engine/script_page.h"
#include "fixture/page_writer.h"
#include "foundation/memory_gate.h"
#include "foundation/system_texts.h"
#include "foundation/vr_file_manager.h"
#include "support/log_recorder.h"
#include "support/temp_folder.h"

namespace vorn {
namespace {

using fixture::OpOperand;
using fixture::OpRecord;
using fixture::PageCommand;
using fixture::PageWriter;

// A version 110 page spelled out from the layout table: result type 4, a 9 x 2 mask table with
// properties 0 and 2 in the BoxNew row, then Label "L1", BoxNew (code byte with the high bit) and
// Wait with its three expressions.
const std::vector<std::uint8_t> kGoldenPage = {
    0x6E, 0x00, 0x00, 0x00,  // version 110
    0x04,                    // result type: text
    0x09, 0x00, 0x00, 0x00,  // 9 mask rows
    0x02, 0x00, 0x00, 0x00,  // of 2 bytes
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // rows 0..3
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // rows 4..7
    0x05, 0x00,                                      // row 8: properties 0 and 2
    0x03, 0x00, 0x00, 0x00,  // 3 commands
    // Label: indent 0, skip 0, run 1, line 1, "L1"
    0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 'L', '1',
    // BoxNew (0x88): indent 1, skip 0, run 0, line 2
    0x88, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
    // property 0: one operation "x" := 7
    0x01, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 'x', 0x01, 0x00, 0x00, 0x00, 0x01, 0x07, 0x00, 0x00, 0x00,
    // property 2: no operations
    0x00, 0x00, 0x00, 0x00,
    // Wait: indent 0, skip 1, run 1, line 3; hold, time and (version above 106) event block
    0x07, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x03, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

// The property indices a component command stores expressions for.
std::vector<int> StoredSlots(const TCommand* command) {
  // A non-component command yields {-1}, so it cannot be confused with a component that stores no
  // expressions, which yields an empty vector.
  std::vector<int> out;
  const auto* component = dynamic_cast<const TComComponent*>(command);
  if (component == nullptr) return {-1};
  for (int i = 0; i < kPropertyCount; ++i) {
    if (component->HasSlot(i)) out.push_back(i);
  }
  return out;
}

// Each Ops call appends one expression block in property order, so BoxNew gets two, for mask bits
// 0 and 2, and Wait gets three. The Header arguments follow the order indent, skip, run, line
// given in kGoldenPage's comments.
PageWriter GoldenWriter() {
  PageWriter writer(110, 4);
  writer.MaskTable(9, 2).MaskBit(8, 0).MaskBit(8, 2);
  writer.Add(PageWriter::Label("L1").Header(0, 0, 1, 1));
  writer.Add(PageCommand(8).HighBit().Header(1, 0, 0, 2).Ops({OpRecord{1, "x", {OpOperand::Int(7)}, 0}}).Ops({}));
  writer.Add(PageCommand(7).Header(0, 1, 1, 3).Ops({}).Ops({}).Ops({}));
  return writer;
}

class PageTest : public ::testing::Test {
 protected:
  // The script-files hook and StopFlag are process-wide. Both are saved or reset here and restored
  // in TearDown, so a test that stops the player or swaps the files does not leak into the next
  // one.
  void SetUp() override {
    previous_ = SetScriptFiles(&files_);
    StopFlag = false;
  }
  void TearDown() override {
    SetScriptFiles(previous_);
    StopFlag = false;
  }

  // The bytes are stored before LoadPage runs, and any EPageError passes straight out to the
  // caller. The returned page is destroyed when the caller drops it, which
  // FreeingAPageFreesOnlyItsBoundVariable relies on.
  std::unique_ptr<TPage> Load(const std::string& name, std::vector<std::uint8_t> bytes) {
    files_.files[name] = std::move(bytes);
    auto page = std::make_unique<TPage>();
    page->LoadPage(name);
    return page;
  }

  TMemoryScriptFiles files_;
  TScriptFiles* previous_ = nullptr;
};

TEST_F(PageTest, GoldenPageLoadsFieldByField) {
  auto page = Load("golden.vsb", kGoldenPage);
  EXPECT_EQ(page->GetName(), "golden.vsb");
  EXPECT_EQ(page->Version(), 110);
  EXPECT_EQ(page->ResultType(), 4);
  // The row-8 mask byte is 0x05, so bits 0 and 2 are set and bit 1 is clear. Row 0 has no bits
  // set.
  EXPECT_TRUE(page->MaskHas(8, 0));
  EXPECT_FALSE(page->MaskHas(8, 1));
  EXPECT_TRUE(page->MaskHas(8, 2));
  EXPECT_FALSE(page->MaskHas(0, 0));
  ASSERT_EQ(page->Count(), 3);

  const TCommand* label = page->GetCommand(0);
  EXPECT_EQ(label->GetCode(), 3);
  EXPECT_TRUE(label->GetRunFlag());
  EXPECT_EQ(label->Line(), 1);
  EXPECT_TRUE(label->IsLabel("L1"));
  // Label lookup is case-sensitive, and IndexOfLabel returns -1 for a name no command answers to.
  EXPECT_FALSE(label->IsLabel("l1"));
  EXPECT_EQ(page->IndexOfLabel("L1"), 0);
  EXPECT_EQ(page->IndexOfLabel("L2"), -1);

  const auto* box = dynamic_cast<const TComComponent*>(page->GetCommand(1));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetCode(), 8);
  EXPECT_EQ(box->Indent(), 1);
  EXPECT_FALSE(box->GetRunFlag());
  EXPECT_EQ(box->Line(), 2);
  EXPECT_EQ(StoredSlots(box), (std::vector<int>{0, 2}));
  ASSERT_EQ(box->Slot(0)->Operations().size(), 1u);
  EXPECT_EQ(box->Slot(0)->Operations()[0]->target, "x");
  EXPECT_TRUE(box->Slot(2)->Empty());

  const auto* wait = dynamic_cast<const TComRecord*>(page->GetCommand(2));
  ASSERT_NE(wait, nullptr);
  EXPECT_TRUE(wait->GetSkip());
  EXPECT_EQ(wait->Expressions().size(), 3u);
  // The record keeps the twelve bytes of hold, time and event block as read, separately from the
  // three expressions.
  EXPECT_EQ(wait->Record().size(), 12u);
  EXPECT_EQ(page->IndexOf(wait), 2);
}

TEST_F(PageTest, WriterReproducesTheGoldenPage) { EXPECT_EQ(GoldenWriter().Bytes(), kGoldenPage); }

TEST_F(PageTest, EveryTruncationFailsNamingThePage) {
  // Every proper prefix, from zero bytes up to one short of the whole page, must fail. rfind with
  // position 0 acts as a starts-with test on the page name.
  for (std::size_t length = 0; length < kGoldenPage.size(); ++length) {
    std::vector<std::uint8_t> cut(kGoldenPage.begin(), kGoldenPage.begin() + static_cast<std::ptrdiff_t>(length));
    try {
      Load("cut.vsb", cut);
      ADD_FAILURE() << "length " << length << " loaded";
    } catch (const EPageError& error) {
      EXPECT_EQ(std::string(error.what()).rfind("cut.vsb:", 0), 0u) << error.what();
    }
  }
}

TEST_F(PageTest, WideAndLongMaskTablesStillFindTheCommands) {
  PageWriter writer(110);
  // Each row is 30 bytes, which is 240 bits. Only bit 1 of row 8 survives, because bits past 167
  // are dropped, and row 65 lies outside the command rows. The loader must still step over the
  // full declared table to reach the commands.
  writer.MaskTable(70, 30).MaskBit(8, 1).MaskBit(8, 200).MaskBit(65, 0);
  writer.Add(PageCommand(8).Ops({}));  // only property 1: bits past 167 are not kept
  writer.Add(PageWriter::Label("end"));
  auto page = Load("wide.vsb", writer.Bytes());
  ASSERT_EQ(page->Count(), 2);
  EXPECT_EQ(StoredSlots(page->GetCommand(0)), (std::vector<int>{1}));
  EXPECT_EQ(page->IndexOfLabel("end"), 1);
}

TEST_F(PageTest, PropertiesAbove161NeverSelectAnExpression) {
  PageWriter writer(110);
  // Bits 160 to 167 are all set, but only 160 and 161 select expressions. The writer supplies just
  // two blocks, so reading more would eat into bytes that are not there.
  for (int p = 160; p < 168; ++p) writer.MaskBit(9, p);
  writer.Add(PageCommand(9).Ops({}).Ops({}));
  auto page = Load("high.vsb", writer.Bytes());
  EXPECT_EQ(StoredSlots(page->GetCommand(0)), (std::vector<int>{160, 161}));
}

// Records each message request and answers OK, and counts main-window closes, so the version test
// can inspect the warning without any real UI.
class RecordingHost : public TScriptHost {
 public:
  platform::MessageAnswer ShowMessage(platform::MessageBoxRequest request) override {
    shown.push_back(std::move(request));
    return platform::MessageAnswer::kOk;
  }
  void CloseMainWindow() override { ++closed; }
  std::vector<platform::MessageBoxRequest> shown;
  int closed = 0;
};

TEST_F(PageTest, VersionsOutsideTheKnownRange) {
  RecordingHost host;
  TScriptHost* previous = SetScriptHost(&host);
  PageWriter newer(111);
  newer.Add(PageWriter::Label("a"));
  // A newer version loads as an empty page without a message or a stop.
  auto page = Load("new.vsb", newer.Bytes());
  EXPECT_EQ(page->Count(), 0);
  EXPECT_TRUE(host.shown.empty());
  EXPECT_FALSE(StopFlag);

  PageWriter older(102);
  older.Add(PageWriter::Label("a"));
  // An older version also loads empty, but it sets StopFlag, shows one warning made of the rebuild
  // text, CRLF and the page name, and closes the main window once.
  page = Load("old.vsb", older.Bytes());
  EXPECT_EQ(page->Count(), 0);
  EXPECT_TRUE(StopFlag);
  ASSERT_EQ(host.shown.size(), 1u);
  EXPECT_EQ(host.shown[0].text, std::string(texts::kRebuildPage) + "\r\nold.vsb");
  EXPECT_EQ(host.shown[0].caption, std::string(texts::kWarningCaption));
  EXPECT_EQ(host.shown[0].icon, platform::MessageIcon::kWarning);
  EXPECT_EQ(host.closed, 1);

  StopFlag = false;
  PageWriter oldest_known(103);
  oldest_known.Add(PageWriter::Label("a"));
  // Version 103 is the oldest that loads normally.
  EXPECT_EQ(Load("103.vsb", oldest_known.Bytes())->Count(), 1);
  EXPECT_FALSE(StopFlag);
  SetScriptHost(previous);
}

TEST_F(PageTest, CodeByteHighBitIsIgnoredAndUnknownCodesFail) {
  PageWriter call(110);
  // The code byte 0x85 masked to its low seven bits is 5, so the record that follows is read as
  // command 5.
  call.Add(PageCommand(0x85).Str("sub.vsb").Int(0).Str("").Ops({}).Int(1).Ops({}));
  auto page = Load("call.vsb", call.Bytes());
  EXPECT_EQ(page->GetCommand(0)->GetCode(), 5);

  // 0xBD with its high bit dropped is 61, the same code as the first case. All three are unknown
  // and raise EBadCommand with the fixed text.
  for (std::uint8_t code : {std::uint8_t{61}, std::uint8_t{0x7F}, std::uint8_t{0xBD}}) {
    PageWriter bad(110);
    bad.Add(PageCommand(code));
    try {
      Load("bad.vsb", bad.Bytes());
      ADD_FAILURE() << int(code);
    } catch (const EBadCommand& error) {
      EXPECT_EQ(std::string(error.what()), std::string(texts::kBadCommand));
    }
  }
}

// Fields that exist only from some page version on: the command after them must still be found.
TEST_F(PageTest, VersionDependentFields) {
  struct Case {
    std::int32_t version;
    std::uint8_t code;
    int expressions;
    int ints;
  };
  // Each pair brackets the version at which a field first appears, with the expression and integer
  // counts expected on either side.
  const Case cases[] = {
      {106, 7, 2, 0}, {107, 7, 3, 0},    // Wait: event-block flag
      {103, 13, 9, 1}, {107, 13, 10, 1},  // Flip: transition text, event-block flag
      {104, 38, 2, 0}, {105, 38, 2, 1},  // GameSave: resume index
      {107, 57, 6, 0}, {108, 57, 7, 0},  // PropMotion: paused flag
      {106, 21, 3, 0}, {107, 21, 4, 0},  // MovieStop
  };
  for (const Case& c : cases) {
    PageCommand command(c.code);
    int ints = c.ints;
    // Spell the record by the expected counts: GameSave is E S [I] E, Flip has its count in the middle.
    if (c.code == 38) {
      command.Ops({}).Str("resume.vsb");
      if (ints) command.Int(4);
      command.Ops({});
    } else if (c.code == 13) {
      // For Flip, four expressions come before its integer and the rest after it. With nine
      // expressions the loop adds four more, since 4 + 4 = 8 expressions plus the one after the
      // integer makes nine. With ten it adds five.
      command.Ops({}).Ops({}).Ops({}).Ops({}).Int(1).Ops({});
      for (int i = 5; i < c.expressions; ++i) command.Ops({});
    } else {
      for (int i = 0; i < c.expressions; ++i) command.Ops({});
    }
    PageWriter writer(c.version);
    writer.Add(std::move(command)).Add(PageWriter::Label("after"));
    auto page = Load("v.vsb", writer.Bytes());
    // The label written after the command is found only if the version-dependent fields were
    // consumed exactly.
    ASSERT_EQ(page->Count(), 2) << c.version << " " << int(c.code);
    const auto* record = dynamic_cast<const TComRecord*>(page->GetCommand(0));
    EXPECT_EQ(static_cast<int>(record->Expressions().size()), c.expressions) << c.version << " " << int(c.code);
    EXPECT_EQ(static_cast<int>(record->Ints().size()), ints) << c.version << " " << int(c.code);
    EXPECT_EQ(page->IndexOfLabel("after"), 1);
  }
}

TEST_F(PageTest, OversizedAndNegativeCountsFailBeforeAllocating) {
  // Takes the page by value and overwrites four bytes at `at` as a little-endian 32-bit value, so
  // each broken page is an independent copy.
  auto put = [](std::vector<std::uint8_t> bytes, std::size_t at, std::int32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
    return bytes;
  };
  // These offsets come from the golden page's field comments: 4 version bytes plus 1 result byte
  // gives 5 for the row count, 4 more gives 9 for the row size, and 4 plus 18 mask bytes gives 31
  // for the command count.
  const std::size_t kRows = 5, kRowSize = 9, kCount = 13 + 18;
  // The doubled 0x10000 entry multiplies to 2^32 bytes, which wraps a 32-bit product to zero. The
  // last entry sits past the command count, the code byte and the ten header bytes, on the label
  // length.
  const std::vector<std::vector<std::uint8_t>> broken = {
      put(kGoldenPage, kRows, 0x7FFFFFFF),      put(kGoldenPage, kRows, -1),
      put(kGoldenPage, kRowSize, 0x7FFFFFFF),   put(kGoldenPage, kRowSize, -5),
      put(put(kGoldenPage, kRows, 0x10000), kRowSize, 0x10000),  // product far past the file
      put(kGoldenPage, kCount, 0x7FFFFFFF),     put(kGoldenPage, kCount, -1),
      put(kGoldenPage, kCount + 4 + 1 + 10, 0x7FFFFFF0),  // label length
  };
  for (std::size_t i = 0; i < broken.size(); ++i) {
    EXPECT_THROW(Load("broken.vsb", broken[i]), EPageError) << i;
  }

  // Each bad count goes into the count field of Call, TextIns and command 59. Each load must throw
  // EPageError before any blocks that count claims are read.
  for (std::int32_t count : {-1, 0x7FFFFFFF, 0x40000000}) {
    PageWriter call(110);
    call.Add(PageCommand(5).Str("sub.vsb").Int(0).Str("").Ops({}).Int(count));
    EXPECT_THROW(Load("call.vsb", call.Bytes()), EPageError) << count;
    PageWriter text(110);
    text.Add(PageCommand(20).Int(count).Ops({}).Ops({}).Ops({}).Ops({}));
    EXPECT_THROW(Load("text.vsb", text.Bytes()), EPageError) << count;
    PageWriter cabinet(110);
    cabinet.Add(PageCommand(59).Ops({}).Int(count));
    EXPECT_THROW(Load("cabinet.vsb", cabinet.Bytes()), EPageError) << count;
  }
}

// Pages many times the size of any a game holds, each made of one of the shapes whose objects cost
// the most for their bytes, are read within what a page may hold: none is refused.
TEST_F(PageTest, PagesOfTheDearestCommandsAreHeld) {
  const std::vector<OpRecord> empty_operations(2000, OpRecord{1, "", {}});
  const std::vector<OpRecord> one_of_many_operands{OpRecord{1, "", std::vector<OpOperand>(2000, OpOperand::Int(0))}};
  struct Shape {
    const char* what;
    std::function<void(PageWriter&)> add;
  };
  const Shape shapes[] = {
      {"empty Calc commands", [](PageWriter& page) { page.Add(PageWriter::Calc("", 1)); }},
      {"BoxNew of every property, each expression empty",
       [](PageWriter& page) {
         PageCommand box(8);
         for (int property = 0; property < 162; ++property) box.Ops({});
         page.Add(std::move(box));
       }},
      {"Call of 500 empty arguments",
       [](PageWriter& page) {
         PageCommand call(5);
         call.Str("").Int(0).Str("").Ops({}).Int(500);
         for (int i = 0; i < 500; ++i) call.Ops({});
         page.Add(std::move(call));
       }},
      {"Calc of 2000 empty operations", [&](PageWriter& page) { page.Add(PageCommand(14).Ops(empty_operations)); }},
      {"Calc of an operation of 2000 operands",
       [&](PageWriter& page) { page.Add(PageCommand(14).Ops(one_of_many_operands)); }},
      {"empty labels", [](PageWriter& page) { page.Add(PageWriter::Label("")); }},
  };
  // With count = 262144 / command.size() + 1, the repeated command always exceeds 256 KiB. A
  // 20-byte command gives 13107 + 1 = 13108 copies.
  constexpr std::size_t kPageBytes = 256 << 10;
  for (const Shape& shape : shapes) {
    PageWriter writer(110);
    writer.MaskTable(kMaskRows, kMaskRowBytes);
    for (int property = 0; property < 162; ++property) writer.MaskBit(8, property);
    // The size of the page with no commands marks where the single written command's bytes begin.
    const std::size_t empty = writer.Bytes().size();
    shape.add(writer);
    // The one command written, then its bytes again and again after it.
    const std::vector<std::uint8_t> one = writer.Bytes();
    const std::vector<std::uint8_t> command(one.begin() + static_cast<std::ptrdiff_t>(empty), one.end());
    const std::size_t count = kPageBytes / command.size() + 1;
    std::vector<std::uint8_t> more;
    for (std::size_t i = 1; i < count; ++i) more.insert(more.end(), command.begin(), command.end());
    // The header claims `count` commands: the one written plus count - 1 copies appended as
    // trailer.
    writer.CountOverride(static_cast<std::int32_t>(count)).Trailer(more);
    const std::vector<std::uint8_t> bytes = writer.Bytes();
    try {
      const TMemoryScope measuring(TMemoryScopeKind::kCommand);
      auto page = Load("dear.vsb", bytes);
      EXPECT_GT(page->Count(), 0) << shape.what;
      // Records the memory held per byte of page as a test property, so the cost of each shape
      // shows up in the test output without being asserted.
      RecordProperty(shape.what, std::to_string(measuring.Held() / static_cast<std::int64_t>(bytes.size())) +
                                     " bytes held for each byte of the page");
    } catch (const EPageError& error) {
      ADD_FAILURE() << shape.what << ": " << error.what();
    }
  }
}

// What a page's commands are made of is read in a scope of its own: a refusal anywhere in it is the
// page's fault with its name, and none of its commands stay.
TEST_F(PageTest, APageThatCannotBeHeldIsThePagesFault) {
  if (!TAllocationDrill::GateActive()) GTEST_SKIP() << "the sanitizer's runtime owns operator new";
  const std::vector<std::uint8_t> bytes = GoldenWriter().Bytes();
  std::int64_t allocations = 0;
  {
    // The first pass is made only to count the allocations a successful load of this page makes.
    const TAllocationDrill counting(TMemoryScopeKind::kPage, 0);
    Load("held.vsb", bytes);
    allocations = counting.Counted();
  }
  ASSERT_GT(allocations, 2);
  // Fails the first, a middle and the last allocation. Each must surface as the same page error,
  // with no space after the colon, and leave exactly one log line, which has the space.
  for (const std::int64_t fail_at : {std::int64_t{1}, allocations / 2, allocations}) {
    test::LogRecorder log;
    const TAllocationDrill drill(TMemoryScopeKind::kPage, fail_at);
    try {
      Load("drilled.vsb", bytes);
      ADD_FAILURE() << "allocation " << fail_at << " of " << allocations << ": the page loaded";
    } catch (const EPageError& error) {
      EXPECT_STREQ(error.what(), "drilled.vsb:more memory than the player gives one page") << fail_at;
    }
    EXPECT_TRUE(drill.Fired()) << fail_at;
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"drilled.vsb: more memory than the player gives one page"})
        << fail_at;
  }
}

// Rows past the codes this player knows are skipped whole, however many the table claims.
TEST_F(PageTest, MaskRowsPastTheKnownCodesAreSkipped) {
  PageWriter wide(110);
  // Bits in the last known row are kept, and a row past kMaskRows is skipped even when its bits
  // are set.
  wide.MaskTable(kMaskRows + 3, 30).MaskBit(kMaskRows - 1, 7).MaskBit(kMaskRows + 2, 0).MaskBit(kMaskRows + 2, 239);
  wide.Add(PageWriter::Label("after"));
  auto page = Load("wide.vsb", wide.Bytes());
  EXPECT_TRUE(page->MaskHas(kMaskRows - 1, 7));
  EXPECT_FALSE(page->MaskHas(kMaskRows + 2, 0));
  ASSERT_EQ(page->Count(), 1);
  EXPECT_EQ(page->IndexOfLabel("after"), 0);

  PageWriter empty_rows(110);
  // A table of 0x7FFFFFFF rows of zero bytes holds nothing, so the command after it is read at
  // once.
  empty_rows.MaskTable(0x7FFFFFFF, 0).Add(PageWriter::Label("after"));
  page = Load("empty_rows.vsb", empty_rows.Bytes());
  ASSERT_EQ(page->Count(), 1);
  EXPECT_EQ(page->IndexOfLabel("after"), 0);
}

TEST_F(PageTest, StringLengthZeroOrNegativeIsEmpty) {
  PageWriter writer(110);
  // Label lengths of -7 and 0 both read as empty and consume no text bytes, so the label "x" still
  // lands at index 2.
  writer.Add(PageCommand(3).Int(-7)).Add(PageCommand(3).Int(0)).Add(PageWriter::Label("x"));
  auto page = Load("empty.vsb", writer.Bytes());
  ASSERT_EQ(page->Count(), 3);
  EXPECT_TRUE(page->GetCommand(0)->IsLabel(""));
  EXPECT_EQ(page->IndexOfLabel("x"), 2);
}

TEST_F(PageTest, TextInsKeepsItsDocumentBytes) {
  PageWriter writer(107);
  // At version 107, TextIns stores its byte count, the raw bytes as given, then four expressions.
  writer.Add(PageCommand(20).Int(3).Raw({'a', 'b', 'c'}).Ops({}).Ops({}).Ops({}).Ops({}));
  auto page = Load("text.vsb", writer.Bytes());
  const auto* record = dynamic_cast<const TComRecord*>(page->GetCommand(0));
  EXPECT_EQ(record->Bytes(), (std::vector<std::uint8_t>{'a', 'b', 'c'}));
  EXPECT_EQ(record->Expressions().size(), 4u);
}

TEST_F(PageTest, CommentsAreSkippedButAnswerForTheirText) {
  PageWriter writer(110);
  // The header gives skip 0 and run 1, but a comment reports skip true and run false whatever its
  // header says.
  writer.Add(PageWriter::Comment("here").Header(0, 0, 1, 1)).Add(PageWriter::Label("here"));
  auto page = Load("comment.vsb", writer.Bytes());
  const TCommand* comment = page->GetCommand(0);
  EXPECT_EQ(comment->GetCode(), 27);
  EXPECT_TRUE(comment->GetSkip());
  EXPECT_FALSE(comment->GetRunFlag());
  // The comment inherits the label's test, so it is found first.
  EXPECT_EQ(page->IndexOfLabel("here"), 0);
}

TEST_F(PageTest, LabelPresetsItsRunFlagUntilTheHeaderIsRead) {
  // A label built without a page starts with its run flag set, and the run flag read from the
  // header replaces it.
  TComLabel label(nullptr);
  EXPECT_TRUE(label.GetRunFlag());
  PageWriter writer(110);
  writer.Add(PageWriter::Label("a", 0));
  auto page = Load("label.vsb", writer.Bytes());
  EXPECT_FALSE(page->GetCommand(0)->GetRunFlag());
}

TEST_F(PageTest, MissingFileRaisesTheFileManagersMessage) {
  TPage page;
  try {
    // Nothing is stored under this name, so the file layer's not-found message reaches the caller
    // unchanged.
    page.LoadPage("none.vsb");
    FAIL();
  } catch (const Exception& error) {
    EXPECT_EQ(std::string(error.what()), FormatText(texts::kFileNotFoundFormat, "none.vsb"));
  }
}

TEST(StateHeaderTest, ReadsTheNumberOrRewinds) {
  struct Case {
    std::string bytes;
    std::int32_t version;
    std::int64_t position;
  };
  // A version is read only after the exact, case-sensitive "vorn" prefix and three more bytes.
  // Then the position is 7, and the version is 0 when those bytes are not digits. A wrong prefix
  // or fewer than seven bytes rewinds to 0.
  const Case cases[] = {
      {"vorn100x", 100, 7}, {"vorn107", 107, 7}, {"vornabcx", 0, 7},
      {"Vorn100x", 0, 0},   {"xyz", 0, 0},       {"vorn10", 0, 0}, {"", 0, 0},
  };
  for (const Case& c : cases) {
    TMemoryStream stream(std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end()));
    EXPECT_EQ(ReadStateHeader(stream), c.version) << c.bytes;
    EXPECT_EQ(stream.Position(), c.position) << c.bytes;
  }
  TMemoryStream written;
  // What WriteStateHeader writes reads back as version 100.
  WriteStateHeader(written);
  written.SetPosition(0);
  EXPECT_EQ(ReadStateHeader(written), 100);
}

TEST_F(PageTest, FreeingAPageFreesOnlyItsBoundVariable) {
  TParamCollection params;
  const int before = params.Count();
  // Only the \x01-prefixed name that matches the page name exactly, with the same case, belongs to
  // the page. The other three survive the page's destruction at the end of the block below.
  for (const char* name : {"\x01page.vsb", "\x01PAGE.vsb", "\x01other.vsb", "page.vsb"}) {
    params.AddParam(PT_INT).SetName(name);
  }
  {
    PageWriter writer(110);
    auto page = Load("page.vsb", writer.Bytes());
  }
  EXPECT_EQ(params.Count(), before + 3);
  for (int i = 0; i < params.Count(); ++i) EXPECT_NE(params.GetItem(i).Name(), "\x01page.vsb");
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// Writes a real page into a temporary folder and reads it through TVrFileManager. This checks that
// TVrScriptFiles both answers FileExists and feeds LoadPage, and that a missing page throws. The
// previous script-files hook is restored before the manager goes out of scope.
TEST(VrScriptFilesTest, PagesLoadThroughTheVirtualFileManager) {
  const testing::TempFolder folder;
  const std::filesystem::path& dir = folder.path();
  fixture::PageWriter writer(110);
  writer.Add(fixture::PageWriter::Label("here"));
  writer.WriteTo(dir.string(), "start.vsb");
  {
    TVrFileManager manager;
    manager.SetBaseDir(dir.string());
    TVrScriptFiles files(manager);
    TScriptFiles* previous = SetScriptFiles(&files);
    EXPECT_TRUE(files.FileExists("start.vsb"));
    EXPECT_FALSE(files.FileExists("other.vsb"));
    TPage page;
    page.LoadPage("start.vsb");
    EXPECT_EQ(page.IndexOfLabel("here"), 0);
    EXPECT_THROW(page.LoadPage("other.vsb"), Exception);
    SetScriptFiles(previous);
  }
}

}  // namespace
}  // namespace vorn
