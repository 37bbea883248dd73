#include "engine/saved_entry_bound.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/param_collection.h"
#include "engine/save_data.h"
#include "engine/typed_params.h"
#include "foundation/archive.h"
#include "foundation/errors.h"
#include "foundation/memory_gate.h"
#include "foundation/stream.h"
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

// Each save writes save.dat anew: the saved games it keeps together are bounded, so that a game
// saving into ever new slots does not make each save cost more than the last. The status and other
// members leave the games' room alone, and the slot written again does not count against itself.
TEST(SaveEntryWriter, SavedGamesTogetherStayWithinTheirBound) {
  constexpr std::int64_t kMiB = 1 << 20;
  TVrFileCollection archive;
  const auto add = [&archive](const char* name, std::int64_t bytes) {
    archive.Add(name).size = static_cast<std::uint64_t>(bytes);
  };
  add("GAMESAVEDATA1", 300 * kMiB);
  add("GAMESAVEDATA2", 300 * kMiB);
  add("STATUSSAVEDATA", 200 * kMiB);
  add("GAMESAVEDATA-3", 100 * kMiB);  // no slot: not a saved game
  struct Case {
    const char* name;
    std::int64_t room;
  };
  const Case cases[] = {
      {"GAMESAVEDATA3", kMaxSavedGamesBytes - 600 * kMiB},
      {"GAMESAVEDATA1", kMaxSavedGamesBytes - 300 * kMiB},
      {"GAMESAVEDATA2", kMaxSavedGamesBytes - 300 * kMiB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SavedGamesRoom(archive, c.name), c.room);
  }
  add("GAMESAVEDATA7", 300 * kMiB);
  EXPECT_EQ(SavedGamesRoom(archive, "GAMESAVEDATA8"), 0);

  static const std::vector<std::uint8_t> kZeros(16, 0);
  TCountingStream file;
  TSaveEntryWriter entry(file, "GAMESAVEDATA8", 100);
  EXPECT_EQ(entry.Write(kZeros.data(), 100), 100u);
  try {
    entry.Write(kZeros.data(), 1);
    ADD_FAILURE() << "a byte past the room was written";
  } catch (const Exception& error) {
    EXPECT_NE(std::string(error.what()).find("GAMESAVEDATA8: entry too large: with the other saved games"),
              std::string::npos)
        << error.what();
  }
  EXPECT_EQ(file.Size(), 100);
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
  // Each "abc" is kept inside its string: what it holds read back is the string.
  constexpr std::int64_t kAbc = sizeof(std::string);
  EXPECT_EQ(status.Sum() - status_before, 65536 * kAbc);

  {
    test::LogRecorder log;
    // 65536 texts of 4000 bytes: 262 MB.
    EXPECT_THROW(lines.FillStr(std::string(4000, 'x')), ESavedEntryFull);
    EXPECT_TRUE(log.Contains("would take the status past the 256 MiB an entry of save.dat may hold: refused"));
  }
  EXPECT_EQ(lines.GetStrAt(65535), "abc");
  EXPECT_EQ(status.Sum() - status_before, 65536 * kAbc);

  lines.ApplyScope(TVarScope::kGlobal, params.CurrentFrameId());
  EXPECT_EQ(status.Sum(), status_before);
  EXPECT_EQ(game.Sum() - game_before, 65536 * kAbc);
  lines.SetCount(1);
  EXPECT_EQ(game.Sum() - game_before, kAbc);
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
  // The string, and its 1001 bytes on the heap as malloc rounds them (by at most 15).
  EXPECT_EQ(status.Sum() - status_before, static_cast<std::int64_t>(sizeof(std::string)) + 1001 + 15);
}

// What every element of a value counts, from scratch: it must equal the running total however the
// value got where it is.
template <typename Element>
std::int64_t Recount(const TCustomParam& value) {
  const auto& typed = dynamic_cast<const TTypedParam<Element>&>(value);
  std::int64_t bytes = 0;
  typed.Items().ForEach([&bytes](const auto& item) { bytes += Element::CountedBytes(item); });
  return bytes;
}

std::int64_t RecountAny(const TCustomParam& value) {
  switch (value.ParamType()) {
    case PT_INT:
      return Recount<param_detail::IntElement>(value);
    case PT_FLOAT:
      return Recount<param_detail::FloatElement>(value);
    case PT_BOOL:
      return Recount<param_detail::FlagElement>(value);
    default:
      return Recount<param_detail::StrElement>(value);
  }
}

// Every way a value grows or shrinks keeps the status's running total equal to a recount of what
// its values hold, through growth, shrinking and growth again, texts short and long.
TEST(SavedEntryTotals, RunningTotalEqualsARecountAfterAnyChange) {
  const std::string long_text(100, 'L');
  const std::string in_place(15, 's');
  const std::string just_past(16, 'p');
  struct Step {
    const char* what;
    std::function<void(TCustomParam& value, TCustomParam& other)> apply;
  };
  const Step steps[] = {
      {"extents of 1000", [](TCustomParam& v, TCustomParam&) { v.SetDims(std::vector<std::int32_t>{10, 100}); }},
      {"fill with a long text", [&](TCustomParam& v, TCustomParam&) { v.FillStr(long_text); }},
      {"one element longer", [&](TCustomParam& v, TCustomParam&) { v.SetStrAt(7, long_text + long_text); }},
      {"one element taken", [&](TCustomParam& v, TCustomParam&) { v.TakeStrAt(8, std::string(just_past)); }},
      {"shrunk to 10", [](TCustomParam& v, TCustomParam&) { v.SetCount(10); }},
      {"grown to 500", [](TCustomParam& v, TCustomParam&) { v.SetCount(500); }},
      {"fill with texts kept in place", [&](TCustomParam& v, TCustomParam&) { v.FillStr(in_place); }},
      {"fill just past them", [&](TCustomParam& v, TCustomParam&) { v.FillStr(just_past); }},
      {"numbers written", [](TCustomParam& v, TCustomParam&) { v.SetIntAt(3, 12345); }},
      {"new extents", [](TCustomParam& v, TCustomParam&) { v.SetDims(std::vector<std::int32_t>{3, 7}); }},
      {"assigned from another", [](TCustomParam& v, TCustomParam& o) { v.Assign(o); }},
      {"copied from another", [](TCustomParam& v, TCustomParam& o) { v.CopyMem(o); }},
      {"made a scalar", [&](TCustomParam& v, TCustomParam&) { v.SetAsString(long_text); }},
      {"grown again to 2000", [](TCustomParam& v, TCustomParam&) { v.SetCount(2000); }},
      {"the other shrunk", [](TCustomParam&, TCustomParam& o) { o.SetCount(1); }},
      {"copied from it", [](TCustomParam& v, TCustomParam& o) { v.CopyMem(o); }},
      {"emptied", [](TCustomParam& v, TCustomParam&) { v.SetCount(0); }},
      {"read from a stream", [](TCustomParam& v, TCustomParam& o) {
         o.SetDims(std::vector<std::int32_t>{40});
         o.FillStr("a text of more than fifteen characters");
         TMemoryStream stream;
         o.SaveToStream(stream);
         stream.SetPosition(0);
         v.LoadFromStream(stream);
       }},
      {"shape dropped", [](TCustomParam& v, TCustomParam&) { v.DropDims(); }},
  };
  const std::pair<std::uint8_t, const char*> classes[] = {
      {PT_STR, "texts"}, {PT_INT, "integers"}, {PT_FLOAT, "floats"}, {PT_BOOL, "flags"}};
  for (const auto& [type, class_name] : classes) {
    SCOPED_TRACE(class_name);
    TParamCollection params;
    TRunningTotal& status = SavedEntryTotal(TSavedEntry::kStatus);
    const std::int64_t before = status.Sum();
    auto& value = Declare(params, "v", type, TVarScope::kStatus);
    auto& other = Declare(params, "w", type, TVarScope::kStatus);
    other.Value().SetDims(std::vector<std::int32_t>{64});
    other.Value().FillStr(long_text);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      step.apply(value.Value(), other.Value());
      EXPECT_EQ(status.Sum() - before, RecountAny(value.Value()) + RecountAny(other.Value()));
    }
    params.FreeItem(value);
    params.FreeItem(other);
    EXPECT_EQ(status.Sum(), before);
  }
}

// A value read back from what it saved holds no more than its elements counted toward its entry
// while it grew: values of every class, texts kept inside their string, just past it and long. The
// value's own few bytes (its extents and count stored, its block's rounding held) are left to the
// entry's uncounted share.
TEST(SavedEntryTotals, ReadingBackHoldsNoMoreThanWasCounted) {
  if (!TAllocationDrill::GateActive()) GTEST_SKIP() << "the gate sees no allocations in this build";
  struct Case {
    const char* what;
    std::uint8_t type;
    std::string text;
  };
  const Case cases[] = {
      {"integers", PT_INT, ""},
      {"floats", PT_FLOAT, ""},
      {"flags", PT_BOOL, ""},
      {"empty texts", PT_STR, ""},
      {"texts of one character", PT_STR, "x"},
      {"texts kept inside their string", PT_STR, std::string(15, 'i')},
      {"texts just past it", PT_STR, std::string(16, 'j')},
      {"texts of 23 characters", PT_STR, std::string(23, 'k')},
      {"texts of 24 characters", PT_STR, std::string(24, 'k')},
      {"long texts", PT_STR, std::string(1000, 'l')},
  };
  constexpr std::int32_t kElements = 20000;
  constexpr std::int64_t kValueOwnBytes = 32;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<TCustomParam> made = CreateParamByType(c.type);
    made->SetDims(std::vector<std::int32_t>{kElements});
    if (c.type == PT_STR) made->FillStr(c.text);
    const std::int64_t counted = made->SavedSize()->Own();
    TMemoryStream stream;
    made->SaveToStream(stream);
    EXPECT_LE(stream.Size(), counted + kValueOwnBytes);
    stream.SetPosition(0);
    const std::unique_ptr<TCustomParam> read = CreateParamByType(c.type);
    std::int64_t held = 0;
    {
      const TMemoryScope reading(TMemoryScopeKind::kSavedGame);
      read->LoadFromStream(stream);
      held = reading.Held();
    }
    EXPECT_EQ(read->Count(), kElements);
    EXPECT_LE(held, counted + kValueOwnBytes);
  }
}

}  // namespace
