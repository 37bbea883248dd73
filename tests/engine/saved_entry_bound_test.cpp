#include "engine/saved_entry_bound.h"

#include <gtest/gtest.h>

#include "engine/param_collection.h"
#include "engine/typed_params.h"
#include "foundation/errors.h"
#include "support/log_recorder.h"

namespace {

using namespace vorn;

// Takes what is written and keeps only its count, so that entries of the bound's size cost nothing.
class TCountingStream final : public TStream {
 public:
  std::size_t Read(void*, std::size_t) override { return 0; }
  std::size_t Write(const void*, std::size_t count) override {
    size_ += static_cast<std::int64_t>(count);
    return count;
  }
  std::int64_t Seek(std::int64_t, SeekOrigin) override { return size_; }
  std::int64_t Size() const override { return size_; }
  void SetSize(std::int64_t size) override { size_ = size; }

 private:
  std::int64_t size_ = 0;
};

// Whatever way an entry is written, the writer lets through exactly the entries the reader takes:
// an entry refused on the way out never reaches the file, and one that reaches it reads back.
TEST(SaveEntryWriter, WritesWhatTheReaderTakes) {
  constexpr std::int64_t kBound = kMaxSaveEntryBytes;
  struct Case {
    const char* what;
    std::vector<std::int64_t> writes;
  };
  const Case cases[] = {
      {"one write of the bound", {kBound}},
      {"one write a byte past it", {kBound + 1}},
      {"the bound in pieces", {kBound - 5, 4, 1}},
      {"a last byte past it", {kBound, 1}},
      {"a piece past it after many", {kBound / 2, kBound / 2 - 2, 3}},
      {"far below it", {100, 200}},
  };
  static const std::vector<std::uint8_t> kZeros(16, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCountingStream file;
    TSaveEntryWriter entry(file, "STATUSSAVEDATA");
    bool refused = false;
    std::int64_t meant = 0;
    for (const std::int64_t bytes : c.writes) {
      meant += bytes;
      try {
        // The stream below counts only; the bytes written are the first of a short buffer.
        entry.Write(kZeros.data(), static_cast<std::size_t>(bytes));
      } catch (const Exception& error) {
        refused = true;
        EXPECT_NE(std::string(error.what()).find("STATUSSAVEDATA: entry too large"), std::string::npos);
        break;
      }
    }
    EXPECT_EQ(refused, !SaveEntryReadable(static_cast<std::uint64_t>(meant)));
    EXPECT_TRUE(SaveEntryReadable(static_cast<std::uint64_t>(file.Size())));
    EXPECT_EQ(static_cast<std::uint64_t>(file.Size()), entry.Written());
  }
}

TParamCollectionItem& Declare(TParamCollection& params, std::string_view name, std::uint8_t type, TVarScope scope) {
  auto& item = params.AddParam(type);
  item.SetName(name);
  item.ApplyScope(scope, params.CurrentFrameId());
  return item;
}

// A status string array whose elements would together take the status past the bound: the fill
// is refused with a line before any of it is made, and the array keeps its texts. What the
// status counts follows the variable as it changes, moves to a game, and goes.
TEST(SavedEntryTotals, StatusVariablesCountTowardTheStatus) {
  TParamCollection params;
  TRunningTotal& status = SavedEntryTotal(TSavedEntry::kStatus);
  TRunningTotal& game = SavedEntryTotal(TSavedEntry::kGame);
  const std::int64_t status_before = status.Sum();
  const std::int64_t game_before = game.Sum();
  auto& lines = Declare(params, "lines", PT_STR, TVarScope::kStatus);
  const std::int32_t extents[] = {65536};
  lines.SetDims(extents);
  lines.FillStr("abc");
  EXPECT_EQ(status.Sum() - status_before, 65536 * (4 + 3));

  {
    test::LogRecorder log;
    // 65536 texts of 4000 bytes: 262 MB.
    EXPECT_THROW(lines.FillStr(std::string(4000, 'x')), ESavedEntryFull);
    EXPECT_TRUE(log.Contains("would take the status past the 256 MiB an entry of save.dat may hold: refused"));
  }
  EXPECT_EQ(lines.GetStrAt(65535), "abc");
  EXPECT_EQ(status.Sum() - status_before, 65536 * (4 + 3));

  lines.ApplyScope(TVarScope::kGlobal, params.CurrentFrameId());
  EXPECT_EQ(status.Sum(), status_before);
  EXPECT_EQ(game.Sum() - game_before, 65536 * (4 + 3));
  lines.SetCount(1);
  EXPECT_EQ(game.Sum() - game_before, 4 + 3);
  params.FreeItem(lines);
  EXPECT_EQ(game.Sum(), game_before);
}

// An expression's temporaries are saved nowhere: they count toward no entry and may grow past the
// bound; the variable they are copied into may not.
TEST(SavedEntryTotals, TemporariesCountTowardNone) {
  TParamCollection params;
  TRunningTotal& status = SavedEntryTotal(TSavedEntry::kStatus);
  const std::int64_t status_before = status.Sum();
  auto& temporary = Declare(params, "____1", PT_STR, TVarScope::kStatus);
  temporary.SetAsString(std::string(1000, 't'));
  EXPECT_EQ(status.Sum(), status_before);
  auto& kept = Declare(params, "kept", PT_STR, TVarScope::kStatus);
  kept.SetAsString(temporary.GetAsString());
  EXPECT_EQ(status.Sum() - status_before, 4 + 1000);
}

}  // namespace
