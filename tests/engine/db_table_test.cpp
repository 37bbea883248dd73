#include "engine/db_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <functional>
#include <vector>

#include "engine/saved_entry_bound.h"
#include "engine/typed_params.h"
#include "foundation/memory_gate.h"
#include "foundation/sjis.h"
#include "foundation/stream_encoding.h"
#include "platform/thread_cpu_time.h"
#include "support/growth.h"
#include "support/log_recorder.h"

namespace vorn {
namespace {

std::unique_ptr<TParamStr> Strs(std::vector<std::string> items) {
  auto p = std::make_unique<TParamStr>();
  p->SetCount(static_cast<std::int32_t>(items.size()));
  for (std::size_t i = 0; i < items.size(); ++i) p->SetStrAt(static_cast<std::int32_t>(i), items[i]);
  return p;
}

std::unique_ptr<TParamInt> Ints(std::vector<std::int32_t> items) {
  auto p = std::make_unique<TParamInt>();
  p->SetCount(static_cast<std::int32_t>(items.size()));
  for (std::size_t i = 0; i < items.size(); ++i) p->SetIntAt(static_cast<std::int32_t>(i), items[i]);
  return p;
}

std::unique_ptr<TParamFlag> Flags(std::vector<bool> items) {
  auto p = std::make_unique<TParamFlag>();
  p->SetCount(static_cast<std::int32_t>(items.size()));
  for (std::size_t i = 0; i < items.size(); ++i) p->SetBoolAt(static_cast<std::int32_t>(i), items[i]);
  return p;
}

std::vector<std::uint8_t> Bytes(TMemoryStream& s) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(s.Size()));
  s.Seek(0, SeekOrigin::kBegin);
  if (!out.empty()) s.ReadBuffer(out.data(), static_cast<std::int64_t>(out.size()));
  return out;
}

TEST(DBFieldList, LayoutSizesAndRefusals) {
  TDBTable t;
  EXPECT_EQ(t.Fields().AddField("i", kDBFieldInt, 99), 0);
  EXPECT_EQ(t.Fields().AddField("f", kDBFieldFloat, 0), 1);
  EXPECT_EQ(t.Fields().AddField("b", kDBFieldBool, 0), 2);
  EXPECT_EQ(t.Fields().AddField("s", kDBFieldStr, 5), 3);
  EXPECT_EQ(t.Fields().AddField("x", 5, 5), -1);
  EXPECT_EQ(t.Fields().AddField("x", 0, 5), -1);
  EXPECT_EQ(t.Fields().AddField("neg", kDBFieldStr, -1), -1);
  EXPECT_EQ(t.Fields().AddField("huge", kDBFieldStr, kMaxDBRecordSize), -1);
  EXPECT_EQ(t.Fields().RecordSize(), 4 + 10 + 1 + 6);
  EXPECT_EQ(t.Fields().FieldOffset(3), 15);
  EXPECT_EQ(t.Fields().AddField("I", kDBFieldInt, 0), 4);
  EXPECT_EQ(t.Fields().IndexOfField("I"), 0);  // first of the repeated name, case ignored
  EXPECT_EQ(t.Fields().IndexOfField("none"), -1);
}

TEST(DBFieldList, AddFieldGrowsRecordsWithZeros) {
  TDBTable t;
  t.Fields().AddField("a", kDBFieldInt, 0);
  t.Append();
  t.SetIntAt(0, 0, -1);
  t.Fields().AddField("s", kDBFieldStr, 3);
  const std::uint8_t expected[] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  ASSERT_EQ(t.Fields().RecordSize(), 8);
  EXPECT_EQ(std::memcmp(t.RecordBytes(0).data(), expected, 8), 0);
}

TEST(DBFieldList, AssignAndSameStructure) {
  TDBFieldList a;
  a.AddField("Name", kDBFieldStr, 10);
  a.AddField("n", kDBFieldInt, 0);
  TDBFieldList b;
  b.Assign(a);
  EXPECT_TRUE(a.SameStructure(b));
  EXPECT_EQ(b.Field(0).size, 11);
  TDBFieldList c;
  c.AddField("name", kDBFieldStr, 10);
  c.AddField("n", kDBFieldInt, 0);
  EXPECT_FALSE(a.SameStructure(c));  // names compare case-sensitively here
}

// The first field whose name is the same ignoring case, as a walk of every field finds it: names
// drawn from a few pieces (ASCII letters of both cases, full-width and Cyrillic letters of both
// cases, a katakana whose trail byte is a letter's), so that many are the same but for case, looked
// for as fields are added (the index growing many times), after the list is emptied, read back and
// copied.
TEST(DBFieldList, ANameFindsTheFirstFieldAWalkOfEveryFieldFinds) {
  const std::vector<std::string> pieces = {"a", "A", "b", "\x82\x60", "\x82\x81", "\x84\x40", "\x84\x70", "\x83\x41",
                                           "\x83\x61", "_"};
  std::mt19937 random(7);
  const auto name = [&] {
    std::string made;
    for (std::size_t n = random() % 4; n > 0; --n) made += pieces[random() % pieces.size()];
    return made;
  };
  const auto walk = [](const TDBFieldList& list, std::string_view wanted) {
    for (int i = 0; i < list.Count(); ++i) {
      if (Cp932SameText(list.Field(i).name, wanted)) return i;
    }
    return -1;
  };
  const auto agree = [&](const TDBFieldList& list, const char* when) {
    for (int q = 0; q < 200; ++q) {
      const std::string wanted = name();
      ASSERT_EQ(list.IndexOfField(wanted), walk(list, wanted)) << when << ": \"" << wanted << "\"";
    }
    for (int i = 0; i < list.Count(); ++i) {
      ASSERT_EQ(list.IndexOfField(Cp932UpperCase(list.Field(i).name)), walk(list, list.Field(i).name)) << when;
    }
  };
  TDBTable t;
  for (int round = 0; round < 2; ++round) {
    for (int f = 0; f < 3000; ++f) {
      ASSERT_GE(t.Fields().AddField(name(), kDBFieldBool, 0), 0);
      if (f % 500 == 0) agree(t.Fields(), "adding");
    }
    agree(t.Fields(), "added");
    TMemoryStream saved;
    t.Fields().SaveToStream(saved);
    TDBFieldList read;
    saved.Seek(0, SeekOrigin::kBegin);
    read.LoadFromStream(saved);
    agree(read, "read back");
    TDBFieldList copy;
    copy.Assign(t.Fields());
    agree(copy, "copied");
    t.Fields().Clear();
    EXPECT_EQ(t.Fields().IndexOfField(""), -1);
    EXPECT_EQ(t.Fields().IndexOfField("a"), -1);
  }
}

// A name is found at the cost of the name, whatever the fields: the same lookups in sixteen times
// the fields cost about the same (each walked every field with a case-folding compare: 100 reads of
// a name missing from 20,000 fields named with 4 KB took 9.9 s).
TEST(DBFieldList, ALookupCostsTheNameNotTheFields) {
  struct Case {
    const char* what;
    std::function<std::string(int)> field;
    std::string last;  // a field added after the others, if any
    std::string wanted;
  };
  const std::string prefix(256, 'a');
  const std::vector<Case> cases = {
      {"one long name, another looked for", [&](int) { return prefix + "b"; }, "", prefix + "c"},
      {"one long name, the last field's looked for in other case", [&](int) { return prefix + "b"; }, prefix + "z",
       Cp932UpperCase(prefix) + "Z"},
      {"short distinct names, a missing one looked for", [](int i) { return "f" + std::to_string(i); }, "", "last"},
  };
  constexpr int kSmall = 2000;
  constexpr int kReads = 200;
  for (const Case& c : cases) {
    TDBFieldList small;
    TDBFieldList large;
    for (int i = 0; i < kSmall; ++i) small.AddField(c.field(i), kDBFieldInt, 0);
    for (int i = 0; i < 16 * kSmall; ++i) large.AddField(c.field(i), kDBFieldInt, 0);
    if (!c.last.empty()) {
      small.AddField(c.last, kDBFieldInt, 0);
      large.AddField(c.last, kDBFieldInt, 0);
    }
    int found = 0;
    const auto seconds = [&](const TDBFieldList& list) {
      return test::BestSeconds([] {}, [&] {
        for (int r = 0; r < kReads; ++r) found += list.IndexOfField(c.wanted);
      });
    };
    EXPECT_LT(test::GrowthRatio([&] { return seconds(small); }, [&] { return seconds(large); }), 4) << c.what;
    EXPECT_EQ(large.IndexOfField(c.wanted), c.last.empty() ? -1 : 16 * kSmall) << c.what;
  }
}

TEST(DBTable, FloatFieldBytes) {
  TDBTable t;
  t.Fields().AddField("f", kDBFieldFloat, 0);
  t.Append();
  t.SetFloatAt(0, 0, 1.5L);
  const std::uint8_t expected[] = {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F};
  EXPECT_EQ(std::memcmp(t.RecordBytes(0).data(), expected, 10), 0);
}

// Every request kind against every field type: set through one kind, read through all four.
TEST(DBTable, ConversionTable) {
  TDBTable t;
  t.Fields().AddField("i", kDBFieldInt, 0);
  t.Fields().AddField("f", kDBFieldFloat, 0);
  t.Fields().AddField("b", kDBFieldBool, 0);
  t.Fields().AddField("s", kDBFieldStr, 4);
  t.Append();
  struct Case {
    const char* what;
    int field;
    std::function<void()> set;
    std::int32_t i;
    TExtended f;
    bool b;
    std::string s;
  };
  const std::vector<Case> cases = {
      {"int into int", 0, [&] { t.SetIntAt(0, 0, -7); }, -7, -7, true, "-7"},
      {"float 2.5 into int", 0, [&] { t.SetFloatAt(0, 0, 2.5L); }, 2, 2, true, "2"},
      {"float 3.5 into int", 0, [&] { t.SetFloatAt(0, 0, 3.5L); }, 4, 4, true, "4"},
      {"bool into int", 0, [&] { t.SetBoolAt(0, 0, true); }, 1, 1, true, "1"},
      {"text into int", 0, [&] { t.SetStrAt(0, 0, "42"); }, 42, 42, true, "42"},
      {"no number into int", 0, [&] { t.SetStrAt(0, 0, "4x"); }, 0, 0, false, "0"},
      {"int into float", 1, [&] { t.SetIntAt(0, 1, 3); }, 3, 3, true, "3"},
      {"float into float", 1, [&] { t.SetFloatAt(0, 1, 2.5L); }, 2, 2.5L, true, "2.5"},
      {"float 3.5 read as int", 1, [&] { t.SetFloatAt(0, 1, 3.5L); }, 4, 3.5L, true, "3.5"},
      {"bool into float", 1, [&] { t.SetBoolAt(0, 1, false); }, 0, 0, false, "0"},
      {"text into float", 1, [&] { t.SetStrAt(0, 1, "0.25"); }, 0, 0.25L, true, "0.25"},
      {"int into bool", 2, [&] { t.SetIntAt(0, 2, -3); }, 1, 1, true, "TRUE"},
      {"float into bool", 2, [&] { t.SetFloatAt(0, 2, 0); }, 0, 0, false, "FALSE"},
      {"bool into bool", 2, [&] { t.SetBoolAt(0, 2, true); }, 1, 1, true, "TRUE"},
      {"TRUE into bool", 2, [&] { t.SetStrAt(0, 2, "TRUE"); }, 1, 1, true, "TRUE"},
      {"True into bool", 2, [&] { t.SetStrAt(0, 2, "True"); }, 0, 0, false, "FALSE"},
      {"int into text", 3, [&] { t.SetIntAt(0, 3, 12); }, 12, 12, false, "12"},
      {"float into text", 3, [&] { t.SetFloatAt(0, 3, 1.5L); }, 0, 1.5L, false, "1.5"},
      {"bool into text", 3, [&] { t.SetBoolAt(0, 3, true); }, 0, 0, true, "TRUE"},
      {"cut text", 3, [&] { t.SetStrAt(0, 3, "abcdefghij"); }, 0, 0, false, "abcd"},
      {"FALSE text", 3, [&] { t.SetStrAt(0, 3, "TRUX"); }, 0, 0, false, "TRUX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    std::int32_t i = -99;
    TExtended f = -99;
    bool b = !c.b;
    std::string s;
    ASSERT_TRUE(t.GetIntAt(0, c.field, i));
    ASSERT_TRUE(t.GetFloatAt(0, c.field, f));
    ASSERT_TRUE(t.GetBoolAt(0, c.field, b));
    ASSERT_TRUE(t.GetStrAt(0, c.field, s));
    EXPECT_EQ(i, c.i);
    EXPECT_EQ(f, c.f);
    EXPECT_EQ(b, c.b);
    EXPECT_EQ(s, c.s);
  }
  // The cut text is terminated right after its four bytes.
  EXPECT_EQ(t.RecordBytes(0)[4 + 10 + 1 + 4], 0);
}

TEST(DBTable, OutOfRangeAccessTouchesNothing) {
  TDBTable t;
  t.Fields().AddField("i", kDBFieldInt, 0);
  std::int32_t v = 5;
  EXPECT_FALSE(t.GetIntAt(0, 0, v));
  EXPECT_FALSE(t.GetInt("i", v));  // no current record
  t.Append();
  EXPECT_FALSE(t.SetIntAt(0, 1, 1));
  EXPECT_FALSE(t.SetIntAt(1, 0, 1));
  EXPECT_FALSE(t.SetInt("j", 1));
  EXPECT_TRUE(t.SetInt("I", 9));
  EXPECT_TRUE(t.GetInt("i", v));
  EXPECT_EQ(v, 9);
}

TEST(DBTable, Navigation) {
  TDBTable t;
  EXPECT_FALSE(t.First());
  EXPECT_FALSE(t.Last());
  EXPECT_FALSE(t.Next());
  EXPECT_FALSE(t.Prior());
  EXPECT_FALSE(t.Delete());
  t.Append();
  EXPECT_EQ(t.RecNo(), 0);
  t.Append();
  t.Append();
  EXPECT_EQ(t.RecNo(), 2);
  EXPECT_FALSE(t.Next());
  EXPECT_TRUE(t.Prior());
  EXPECT_TRUE(t.Prior());
  EXPECT_FALSE(t.Prior());
  EXPECT_EQ(t.RecNo(), 0);
  EXPECT_FALSE(t.SetRecNo(3));
  EXPECT_EQ(t.RecNo(), 0);
  EXPECT_TRUE(t.SetRecNo(-5));
  EXPECT_EQ(t.RecNo(), -1);
  EXPECT_FALSE(t.Next());
  EXPECT_TRUE(t.Last());
  EXPECT_TRUE(t.Delete());
  EXPECT_EQ(t.RecNo(), 1);
  EXPECT_TRUE(t.First());
  EXPECT_TRUE(t.Delete());
  EXPECT_EQ(t.RecNo(), 0);
  EXPECT_TRUE(t.Delete());
  EXPECT_EQ(t.RecNo(), -1);
  EXPECT_EQ(t.RecordCount(), 0);
}

class DBFind : public ::testing::Test {
 protected:
  void SetUp() override {
    t.Fields().AddField("name", kDBFieldStr, 20);
    t.Fields().AddField("n", kDBFieldInt, 0);
    t.Fields().AddField("x", kDBFieldFloat, 0);
    const char* names[] = {"apple", "Pear", "", "pea"};
    for (int i = 0; i < 4; ++i) {
      t.Append();
      t.SetStrAt(i, 0, names[i]);
      t.SetIntAt(i, 1, i % 2);
      t.SetFloatAt(i, 2, i * 0.5L);
    }
  }
  std::vector<std::int32_t> Run(const TCustomParam* names, bool partial, bool ignore_case, const TCustomParam* values) {
    TIntList r;
    t.Find(r, names, partial, ignore_case, values);
    return r.Items();
  }
  TDBTable t;
};

TEST_F(DBFind, Criteria) {
  using V = std::vector<std::int32_t>;
  EXPECT_EQ(Run(nullptr, false, false, nullptr), (V{0, 1, 2, 3}));
  EXPECT_EQ(Run(Strs({"N"}).get(), false, false, Ints({1}).get()), (V{1, 3}));
  // The values array's type picks the comparison: the text field read as an integer.
  EXPECT_EQ(Run(Strs({"name"}).get(), false, false, Ints({0}).get()), (V{0, 1, 2, 3}));
  // The float field read as an integer rounds: 0.5 -> 0, 1.0 -> 1, 1.5 -> 2.
  EXPECT_EQ(Run(Strs({"x"}).get(), false, false, Ints({2}).get()), (V{3}));
  EXPECT_EQ(Run(Strs({"name"}).get(), false, false, Strs({"pear"}).get()), (V{}));
  EXPECT_EQ(Run(Strs({"name"}).get(), false, true, Strs({"pear"}).get()), (V{1}));
  // Partial: the field's text occurs within the searched text; an empty field never matches.
  EXPECT_EQ(Run(Strs({"name"}).get(), true, false, Strs({"my pea pod"}).get()), (V{3}));
  EXPECT_EQ(Run(Strs({"name"}).get(), true, true, Strs({"PEARL"}).get()), (V{1, 3}));
  // Pairs up to the shorter array; a missing field empties the result.
  EXPECT_EQ(Run(Strs({"n", "name"}).get(), false, false, Ints({1}).get()), (V{1, 3}));
  EXPECT_EQ(Run(Strs({"n", "zz"}).get(), false, false, Ints({1, 1}).get()), (V{}));
}

// A partial search of a field of repeats within a value of repeats costs their lengths, not their
// product: 500,000 "a"s and a "b", looked for in a million "a"s and then in those with the "b",
// take a fraction of a second; compared at each place of the value they take ten seconds.
TEST(DBTable, PartialSearchOfRepeatsIsLinear) {
  constexpr std::size_t kField = 500000;
  TDBTable t;
  t.Fields().AddField("w", kDBFieldStr, static_cast<std::int32_t>(kField + 1));
  t.Append();
  const std::string field = std::string(kField, 'a') + "b";
  t.SetStrAt(0, 0, field);
  // Processor time: another process on the machine does not count against it.
  const double started = platform::ThreadCpuSeconds();
  TIntList none;
  t.Find(none, Strs({"w"}).get(), true, false, Strs({std::string(2 * kField, 'a')}).get());
  TIntList found;
  t.Find(found, Strs({"w"}).get(), true, true, Strs({std::string(kField, 'a') + field}).get());
  const double took = platform::ThreadCpuSeconds() - started;
  EXPECT_EQ(none.Count(), 0);
  ASSERT_EQ(found.Count(), 1);
  // Generous: only the product of the lengths reaches it.
  EXPECT_LT(took, 3.0);
}

TEST(DBTable, SortKeysAndDirections) {
  TDBTable t;
  t.Fields().AddField("s", kDBFieldStr, 8);
  t.Fields().AddField("n", kDBFieldInt, 0);
  const std::vector<std::pair<std::string, std::int32_t>> rows = {
      {"b", 2147483647}, {"a", -2147483647 - 1}, {"b", -5}, {"B", 0}};
  for (const auto& [s, n] : rows) {
    t.Append();
    t.SetStr("s", s);
    t.SetInt("n", n);
  }
  t.SetRecNo(1);
  t.Sort(Strs({"s", "none", "n"}).get(), Flags({true, false, false}).get());
  std::vector<std::string> order;
  for (int r = 0; r < t.RecordCount(); ++r) {
    std::string s;
    std::int32_t n = 0;
    t.GetStrAt(r, 0, s);
    t.GetIntAt(r, 1, n);
    order.push_back(s + std::to_string(n));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"b-5", "b2147483647", "a-2147483648", "B0"}));
  EXPECT_EQ(t.RecNo(), 1);
}

// Float keys order by the sign of their difference, boolean keys by theirs. A float field can hold
// a NaN (a saved table is only bytes), which has no sign against anything: it sorts after every
// number, so the order stays a strict one and the sort cannot run off the records.
TEST(DBTable, SortFloatAndBooleanKeys) {
  const TExtended nan = std::numeric_limits<TExtended>::quiet_NaN();
  const TExtended inf = std::numeric_limits<TExtended>::infinity();
  TDBTable t;
  t.Fields().AddField("x", kDBFieldFloat, 0);
  t.Fields().AddField("b", kDBFieldBool, 0);
  std::vector<TExtended> values;
  for (int i = 0; i < 200; ++i) {
    values.push_back(i % 3 == 0 ? nan : i % 7 == 0 ? -inf : static_cast<TExtended>((i * 37) % 101) - 50.25L);
  }
  values.push_back(inf);
  for (std::size_t i = 0; i < values.size(); ++i) {
    t.Append();
    t.SetFloatAt(t.RecNo(), 0, values[i]);
    t.SetBoolAt(t.RecNo(), 1, i % 2 == 0);
  }
  for (bool descending : {false, true}) {
    SCOPED_TRACE(descending);
    t.Sort(Strs({"x"}).get(), Flags({descending}).get());
    std::vector<TExtended> numbers;
    int nans = 0;
    for (int r = 0; r < t.RecordCount(); ++r) {
      TExtended x = 0;
      ASSERT_TRUE(t.GetFloatAt(r, 0, x));
      if (std::isnan(x)) {
        ++nans;
        // NaNs come last ascending, first descending.
        EXPECT_TRUE(descending ? r < 67 : r >= t.RecordCount() - 67) << r;
      } else {
        numbers.push_back(x);
      }
    }
    EXPECT_EQ(nans, 67);
    EXPECT_TRUE(descending ? std::is_sorted(numbers.rbegin(), numbers.rend()) : std::is_sorted(numbers.begin(), numbers.end()));
  }
  t.Sort(Strs({"b", "x"}).get(), Flags({true, false}).get());
  bool b = false;
  ASSERT_TRUE(t.GetBoolAt(0, 1, b));
  EXPECT_TRUE(b);
  ASSERT_TRUE(t.GetBoolAt(t.RecordCount() - 1, 1, b));
  EXPECT_FALSE(b);
  TExtended first = 0;
  ASSERT_TRUE(t.GetFloatAt(0, 0, first));
  EXPECT_EQ(first, -inf);
}

TEST(DBTable, LoadTsvHeaderAndRows) {
  TDBTable t;
  // Cells: "id int", "\x96\xbc\x91\x4f" (a Japanese name alone), "rate float"; rows with escapes.
  const std::vector<std::string> lines = {
      "id int\t\x96\xbc\x91\x4f\trate float",
      "1\t\x88\xea\x97\x97\x95\x5c\t0.5\textra",
      "",
      "2\ta\\\\b\\n",
      "7",
  };
  ASSERT_TRUE(t.LoadTsv(lines));
  ASSERT_EQ(t.Fields().Count(), 3);
  EXPECT_EQ(t.Fields().Field(0).field_type, kDBFieldInt);
  EXPECT_EQ(t.Fields().Field(1).field_type, kDBFieldStr);
  EXPECT_EQ(t.Fields().Field(1).size, 81);
  EXPECT_EQ(t.Fields().Field(2).field_type, kDBFieldFloat);
  ASSERT_EQ(t.RecordCount(), 3);
  std::string s;
  t.GetStrAt(0, 1, s);
  EXPECT_EQ(s, "\x88\xea\x97\x97\x95\x5c");  // trail byte 5C is no escape
  t.GetStrAt(1, 1, s);
  EXPECT_EQ(s, "a\\b\r\n");
  TExtended x = 0;
  t.GetFloatAt(0, 2, x);
  EXPECT_EQ(x, 0.5L);
  std::int32_t v = 0;
  t.GetIntAt(2, 0, v);
  EXPECT_EQ(v, 7);
  t.GetStrAt(2, 1, s);
  EXPECT_EQ(s, "");
}

TEST(DBTable, LoadTsvFailures) {
  TDBTable t;
  EXPECT_FALSE(t.LoadTsv({}));
  EXPECT_FALSE(t.LoadTsv({"a int\t int\tc"}));
  EXPECT_EQ(t.Fields().Count(), 0);
  EXPECT_FALSE(t.LoadTsv({"a str -2"}));
  EXPECT_EQ(t.Fields().Count(), 0);
  // A record beyond the size bound would be refused by the field list: so is the whole header.
  EXPECT_FALSE(t.LoadTsv({"a int\tb str 16777216", "1\tx"}));
  EXPECT_EQ(t.Fields().Count(), 0);
  EXPECT_EQ(t.RecordCount(), 0);
  ASSERT_TRUE(t.LoadTsv({"a bool\tb text 3\tc x y"}));
  EXPECT_EQ(t.Fields().Field(0).field_type, kDBFieldBool);
  EXPECT_EQ(t.Fields().Field(1).size, 4);
  EXPECT_EQ(t.Fields().Field(2).size, 81);  // "y" is no number
}

// Little-endian pieces of a table record, for streams spelled out field by field.
void PutInt(std::vector<std::uint8_t>& out, std::int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}
void PutStr(std::vector<std::uint8_t>& out, std::string_view s) {
  PutInt(out, static_cast<std::int32_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}
void PutBytes(std::vector<std::uint8_t>& out, std::string_view s, std::size_t width) {
  out.insert(out.end(), s.begin(), s.end());
  out.insert(out.end(), width - s.size(), 0);
}

// A table of a packed integer, a string field wide enough to be held by what it stores (100
// characters, 101 bytes), a boolean and a packed string of 3: the saved records are the bytes
// of fixed-width fields, every byte where a packed field would have left it.
TEST(DBTable, WideStringFieldsSaveEveryByte) {
  TDBManager m;
  m.CreateTable("T", 0);
  TDBTable& t = *m.CurrentTable();
  t.Fields().AddField("n", kDBFieldInt, 0);
  t.Fields().AddField("w", kDBFieldStr, 100);
  t.Fields().AddField("b", kDBFieldBool, 0);
  t.Fields().AddField("s", kDBFieldStr, 3);
  ASSERT_GT(t.Fields().Field(1).size, kMaxPackedFieldBytes);
  t.Append();
  t.SetIntAt(0, 0, 258);
  t.SetStrAt(0, 1, "HELLO");
  t.SetStrAt(0, 1, "HI");  // the bytes after the terminator stay as they were
  t.SetBoolAt(0, 2, true);
  t.SetStrAt(0, 3, "abcdef");
  t.Append();
  std::vector<std::uint8_t> expected;
  PutStr(expected, "T");
  expected.push_back(0);                           // status
  PutInt(expected, 4);                             // fields: size, name, type
  PutInt(expected, 4), PutStr(expected, "n"), expected.push_back(1);
  PutInt(expected, 101), PutStr(expected, "w"), expected.push_back(4);
  PutInt(expected, 1), PutStr(expected, "b"), expected.push_back(3);
  PutInt(expected, 4), PutStr(expected, "s"), expected.push_back(4);
  PutInt(expected, 2);                             // records
  PutBytes(expected, "\x02\x01", 4);
  PutBytes(expected, std::string_view("HI\0LO", 5), 101);
  expected.push_back(1);
  PutBytes(expected, "abc", 4);
  PutBytes(expected, "", 110);                     // the second record: zeros
  PutInt(expected, 1);                             // current
  TMemoryStream out;
  t.SaveToStream(out);
  EXPECT_EQ(Bytes(out), expected);
  std::string text;
  ASSERT_TRUE(t.GetStrAt(0, 1, text));
  EXPECT_EQ(text, "HI");
  EXPECT_EQ(t.RecordBytes(0), std::vector<std::uint8_t>(expected.end() - 4 - 220, expected.end() - 4 - 110));

  // Bytes a saved game may hold past a terminator, up to the field's last byte, and a packed
  // string without one: read as far as the field reaches, saved again as they came.
  std::vector<std::uint8_t> stored(expected.begin(), expected.end() - 4 - 220);
  PutBytes(stored, "\xFF\xFF\xFF\x7F", 4);
  PutBytes(stored, std::string_view("AB\0CD", 5), 100), stored.push_back('Z');
  stored.push_back(7);
  PutBytes(stored, "wxyz", 4);
  PutBytes(stored, std::string(101 + 4 + 1, 'q') + "tuv", 110);
  PutInt(stored, -1);
  TDBTable loaded;
  TMemoryStream in(stored);
  loaded.LoadFromStream(in, 100);
  ASSERT_EQ(loaded.RecordCount(), 2);
  ASSERT_TRUE(loaded.GetStrAt(0, 1, text));
  EXPECT_EQ(text, "AB");
  ASSERT_TRUE(loaded.GetStrAt(0, 3, text));
  EXPECT_EQ(text, "wxy");
  ASSERT_TRUE(loaded.GetStrAt(1, 1, text));
  EXPECT_EQ(text, std::string(100, 'q'));
  bool b = false;
  ASSERT_TRUE(loaded.GetBoolAt(0, 2, b));
  EXPECT_TRUE(b);
  TMemoryStream again;
  loaded.SaveToStream(again);
  EXPECT_EQ(Bytes(again), stored);
}

// Fields added to a table that holds records, among inserts, deletes, copies, writes and a sort:
// every record reads, saves and reads back as a model of the record bytes has it (a new field adds
// zeros at the end of every record), whatever room the records keep for more fields.
TEST(DBTable, FieldsAddedAmongRecordsKeepEveryRecordAsSaved) {
  std::mt19937 random(11);
  TDBTable t("t", 1);
  std::vector<std::vector<std::uint8_t>> model;
  const auto put_int = [](std::vector<std::uint8_t>& record, std::int32_t at, std::int32_t v) {
    for (int b = 0; b < 4; ++b) {
      record[static_cast<std::size_t>(at + b)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * b));
    }
  };
  ASSERT_EQ(t.Fields().AddField("key", kDBFieldInt, 0), 0);
  for (int step = 0; step < 3000; ++step) {
    const int what = static_cast<int>(random() % 10);
    if (what < 3) {
      // A field: mostly one byte, sometimes wider, packed or in a column of its own.
      const std::uint32_t kind = random() % 8;
      const std::uint8_t type = kind < 4    ? kDBFieldBool
                                : kind == 4 ? kDBFieldInt
                                : kind == 5 ? kDBFieldFloat
                                            : kDBFieldStr;
      const std::int32_t size = kind == 6 ? 20 : 100;
      ASSERT_GE(t.Fields().AddField("f", type, size), 0);
      const auto added = static_cast<std::size_t>(t.Fields().Field(t.Fields().Count() - 1).size);
      for (auto& record : model) record.resize(record.size() + added, 0);
    } else if (what < 6) {
      ASSERT_TRUE(t.Append());
      model.emplace_back(static_cast<std::size_t>(t.Fields().RecordSize()), 0);
    } else if (what == 6 && !model.empty()) {
      const int r = static_cast<int>(random() % model.size());
      ASSERT_TRUE(t.SetRecNo(r));
      ASSERT_TRUE(t.Delete());
      model.erase(model.begin() + r);
    } else if (what == 7 && !model.empty()) {
      const int r = static_cast<int>(random() % model.size());
      ASSERT_TRUE(t.AppendCopyOf(t, r));
      model.push_back(model[static_cast<std::size_t>(r)]);
    } else if (!model.empty()) {
      // A write to a field of a record: the key, a flag, or a text.
      const int r = static_cast<int>(random() % model.size());
      const int f = static_cast<int>(random() % static_cast<std::uint32_t>(t.Fields().Count()));
      const TDBField& field = t.Fields().Field(f);
      std::vector<std::uint8_t>& record = model[static_cast<std::size_t>(r)];
      const std::int32_t at = t.Fields().FieldOffset(f);
      if (field.field_type == kDBFieldInt) {
        const auto v = static_cast<std::int32_t>(random());
        ASSERT_TRUE(t.SetIntAt(r, f, v));
        put_int(record, at, v);
      } else if (field.field_type == kDBFieldBool) {
        ASSERT_TRUE(t.SetBoolAt(r, f, true));
        record[static_cast<std::size_t>(at)] = 1;
      } else if (field.field_type == kDBFieldStr) {
        const std::string text(random() % static_cast<std::uint32_t>(field.size), 'x');
        ASSERT_TRUE(t.SetStrAt(r, f, text));
        std::copy(text.begin(), text.end(), record.begin() + at);
        record[static_cast<std::size_t>(at) + text.size()] = 0;
      }
    }
  }
  // A sort by keys all distinct moves the records as the model's sort does.
  for (std::size_t r = 0; r < model.size(); ++r) {
    ASSERT_TRUE(t.SetIntAt(static_cast<int>(r), 0, static_cast<std::int32_t>(model.size() - r)));
    put_int(model[r], 0, static_cast<std::int32_t>(model.size() - r));
  }
  t.Sort(Strs({"key"}).get(), Flags({false}).get());
  std::reverse(model.begin(), model.end());

  ASSERT_EQ(t.RecordCount(), static_cast<int>(model.size()));
  ASSERT_GT(t.RecordCount(), 100);
  ASSERT_GT(t.Fields().Count(), 500);
  for (int r = 0; r < t.RecordCount(); ++r) ASSERT_EQ(t.RecordBytes(r), model[static_cast<std::size_t>(r)]) << r;
  TMemoryStream saved;
  t.SaveToStream(saved);
  TMemoryStream expected;
  WriteStrToStream(expected, "t");
  WriteByteToStream(expected, 1);
  t.Fields().SaveToStream(expected);
  WriteIntToStream(expected, t.RecordCount());
  for (const auto& record : model) expected.WriteBuffer(record.data(), static_cast<std::int64_t>(record.size()));
  WriteIntToStream(expected, t.RecNo());
  EXPECT_EQ(Bytes(saved), Bytes(expected));
  TDBTable read;
  saved.Seek(0, SeekOrigin::kBegin);
  read.LoadFromStream(saved, 100);
  for (int r = 0; r < read.RecordCount(); ++r) ASSERT_EQ(read.RecordBytes(r), model[static_cast<std::size_t>(r)]) << r;
  // The same without wide fields, whose records are saved as the packed buffer holds them.
  TDBTable narrow("n", 0);
  narrow.Fields().AddField("a", kDBFieldInt, 0);
  for (int r = 0; r < 3; ++r) narrow.Append();
  for (int f = 0; f < 5; ++f) narrow.Fields().AddField("b", kDBFieldBool, 0);
  narrow.SetIntAt(1, 0, 0x01020304);
  narrow.SetBoolAt(2, 5, true);
  TMemoryStream narrow_saved;
  narrow.SaveToStream(narrow_saved);
  const std::vector<std::uint8_t> records = {0, 0, 0, 0, 0, 0, 0, 0, 0,   // record 0
                                             4, 3, 2, 1, 0, 0, 0, 0, 0,   // record 1
                                             0, 0, 0, 0, 0, 0, 0, 0, 1};  // record 2
  const std::vector<std::uint8_t> bytes = Bytes(narrow_saved);
  ASSERT_GE(bytes.size(), records.size() + 4);
  const auto saved_records = bytes.end() - 4 - static_cast<std::ptrdiff_t>(records.size());
  EXPECT_TRUE(std::equal(records.begin(), records.end(), saved_records));
}

// Fields added one after another to a table of records cost in proportion to what they add: each
// new field copied every record at its new width (640,000 fields added to one record took 74 s).
TEST(DBTable, AddingFieldsToRecordsCostsWhatTheyAdd) {
  struct Case {
    const char* what;
    int records;
    int fields;
  };
  for (const Case& c : {Case{"one record", 1, 4000}, Case{"64 records", 64, 1000}}) {
    const auto seconds = [&](int fields) {
      TDBTable t;
      return test::BestSeconds(
          [&] {
            t.Clear();
            t.Fields().AddField("a", kDBFieldInt, 0);
            for (int r = 0; r < c.records; ++r) t.Append();
          },
          [&] {
            for (int f = 0; f < fields; ++f) t.Fields().AddField("f", kDBFieldBool, 0);
          });
    };
    // Sixteen times the fields: about sixteen times the work, 256 times when each copies the records.
    EXPECT_LT(test::GrowthRatio([&] { return seconds(c.fields); }, [&] { return seconds(16 * c.fields); }), 48)
        << c.what;
  }
}

// The room records keep for fields added later is counted with what the tables hold, as the gate
// counts it, and never refuses a field that fits without it: fields added one after another to a
// table of records beside another that holds most of the bound are taken up to the last byte the
// bound leaves.
TEST(DBTable, RoomForFieldsIsCountedAndLeavesTheBoundWhole) {
  constexpr int kRecords = 100000;
  TDBManager m;
  m.CreateTable("big", 0);
  TDBTable& big = *m.CurrentTable();
  big.Fields().AddField("n", kDBFieldInt, 0);
  while (big.HeldBytes() < kMaxDBTableBytes - 16 * kRecords) ASSERT_TRUE(big.Append());
  m.CreateTable("t", 0);
  TDBTable& t = *m.CurrentTable();
  t.Fields().AddField("a", kDBFieldInt, 0);
  for (int r = 0; r < kRecords; ++r) ASSERT_TRUE(t.Append());
  if (TAllocationDrill::GateActive()) {
    const std::int64_t gate_before = HeldBytes();
    const std::int64_t held_before = t.HeldBytes();
    ASSERT_EQ(t.Fields().AddField("b", kDBFieldBool, 0), 1);
    // What the table counts it holds more, room included, is at least what the gate saw it take
    // more (the field list's own few bytes aside); less where the records' buffer had room of its
    // own before.
    EXPECT_LE(HeldBytes() - gate_before, t.HeldBytes() - held_before + 4096);
  }
  test::LogRecorder log;
  const std::int64_t most_width = (kMaxDBTableBytes - big.HeldBytes()) / kRecords;
  while (t.Fields().AddField("b", kDBFieldBool, 0) >= 0) {
  }
  EXPECT_EQ(t.Fields().RecordSize(), most_width);
  EXPECT_LE(big.HeldBytes() + t.HeldBytes(), kMaxDBTableBytes);
  EXPECT_GE(t.HeldBytes(), std::int64_t{kRecords} * t.Fields().RecordSize());
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.Contains("bytes pass the 64 MiB the tables may hold: refused"));
  // Without records the table keeps no room.
  t.ClearRecords();
  EXPECT_EQ(t.HeldBytes(), 0);
  ASSERT_TRUE(t.Append());
  EXPECT_EQ(t.HeldBytes(), t.Fields().RecordSize());
}

// Records keep their wide and packed fields together through everything that moves them.
TEST(DBTable, WideFieldsMoveWithTheirRecords) {
  TDBManager m;
  m.CreateTable("dst", 0);
  m.CreateTable("src", 0);
  TDBTable& t = *m.CurrentTable();
  t.Fields().AddField("k", kDBFieldInt, 0);
  t.Fields().AddField("w", kDBFieldStr, 200);
  for (int i = 0; i < 4; ++i) {
    t.Append();
    t.SetIntAt(i, 0, i);
    t.SetStrAt(i, 1, std::string(static_cast<std::size_t>(70 + i), static_cast<char>('a' + i)));
  }
  auto wide = [](const TDBTable& table, int r) {
    std::string s;
    table.GetStrAt(r, table.Fields().IndexOfField("w"), s);
    return s.empty() ? '-' : s[0];
  };
  t.Sort(Strs({"w"}).get(), Flags({true}).get());
  EXPECT_EQ(std::string({wide(t, 0), wide(t, 1), wide(t, 2), wide(t, 3)}), "dcba");
  std::int32_t k = -1;
  ASSERT_TRUE(t.GetIntAt(0, 0, k));
  EXPECT_EQ(k, 3);
  ASSERT_TRUE(t.SetRecNo(1));
  ASSERT_TRUE(t.Delete());  // "c" goes
  ASSERT_TRUE(m.CopyRecordsTo("dst", std::vector<std::int32_t>{2, 0}));
  TDBTable& dst = *m.FindTable("dst");
  EXPECT_EQ(std::string({wide(dst, 0), wide(dst, 1)}), "ad");
  EXPECT_EQ(dst.RecordBytes(1), t.RecordBytes(0));
  ASSERT_TRUE(m.AppendRecordsFrom("src", std::vector<std::int32_t>{0, 2}));  // from itself
  EXPECT_EQ(std::string({wide(t, 3), wide(t, 4)}), "da");
  EXPECT_EQ(t.RecordBytes(4), t.RecordBytes(2));
  // A new packed field and a new wide one grow every record with zeros.
  t.Fields().AddField("b", kDBFieldBool, 0);
  t.Fields().AddField("v", kDBFieldStr, 100);
  ASSERT_TRUE(t.SetStrAt(4, 3, "tail"));
  const std::vector<std::uint8_t> bytes = t.RecordBytes(4);
  ASSERT_EQ(bytes.size(), 4u + 201 + 1 + 101);
  EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 4 + 70), std::string(70, 'a'));
  EXPECT_EQ(bytes[4 + 201], 0);
  EXPECT_EQ(std::string(bytes.begin() + 206, bytes.begin() + 211), std::string("tail\0", 5));
}

// What a table holds is what its rows store, not what its fields declare: 70,000 rows of a field
// declared 1,024 characters wide load, and texts that fill wide fields beyond kMaxDBTableBytes
// together are refused, told, and leave the table as it was.
TEST(DBTable, TablesCountWhatTheirRowsHold) {
  std::vector<std::string> dialogue = {"id int\tline str 1024"};
  for (int i = 0; i < 70000; ++i) dialogue.push_back(std::to_string(i) + "\tline " + std::to_string(i));
  TDBTable lines;
  ASSERT_TRUE(lines.LoadTsv(dialogue));
  EXPECT_EQ(lines.RecordCount(), 70000);
  EXPECT_LT(lines.HeldBytes(), 8 << 20);
  // The records at their width, the table's frame and its fields' names.
  EXPECT_EQ(lines.SavedBytes(), 70000 * std::int64_t{4 + 1025} + kSavedTableBytes + (9 + 2) + (9 + 4));

  constexpr std::int32_t kWidth = 2000000;
  const std::string text(kWidth, 'w');
  TDBManager m;
  m.CreateTable("held", 0);
  TDBTable& t = *m.CurrentTable();
  ASSERT_EQ(t.Fields().AddField("w", kDBFieldStr, kWidth), 0);
  test::LogRecorder log;
  int filled = 0;
  while (filled < 64 && t.Append() && t.SetStrAt(filled, 0, text)) ++filled;
  EXPECT_EQ(filled, kMaxDBTableBytes / kWidth);
  EXPECT_TRUE(log.Contains("bytes pass the 64 MiB the tables may hold: refused"));
  std::string cell;
  ASSERT_TRUE(t.GetStrAt(filled, 0, cell));
  EXPECT_EQ(cell, "");
  EXPECT_LE(t.HeldBytes(), kMaxDBTableBytes);
  // Another table gets only what this one leaves.
  m.CreateTable("other", 1);
  TDBTable& other = *m.CurrentTable();
  EXPECT_FALSE(other.LoadTsv({"c str 3000000", std::string(2999999, 'c')}));
  ASSERT_TRUE(m.DeleteTable("held"));
  EXPECT_TRUE(other.LoadTsv({"c str 3000000", std::string(2999999, 'c')}));
}

// Records count toward the entry of save.dat their table is saved in at their full width, as they
// are written there: a claimed width that rows would fill past what an entry may hold is refused
// wherever it comes from, and nothing changes. A status table counts toward the status, a game
// table toward the saved game.
TEST(DBTable, RecordsAtTheirWidthCountTowardTheirEntry) {
  constexpr std::int32_t kClaim = 16000000;  // 16000001 bytes a record: fifteen fit, sixteen do not
  constexpr int kFit = static_cast<int>(kMaxCountedEntryBytes / (kClaim + 1));
  TDBManager m;
  m.CreateTable("a", 0);
  TDBTable& a = *m.CurrentTable();
  ASSERT_EQ(a.Fields().AddField("s", kDBFieldStr, kClaim), 0);
  test::LogRecorder log;
  for (int i = 0; i < kFit; ++i) {
    ASSERT_TRUE(a.Append());
    a.SetStrAt(i, 0, "row");
  }
  EXPECT_EQ(a.SavedBytes(), kFit * std::int64_t{kClaim + 1} + kSavedTableBytes + 2 + (9 + 1));
  EXPECT_FALSE(a.Append());
  EXPECT_TRUE(log.Contains("table a: 16 records of 16000001 bytes would take a saved game past the 256 MiB an "
                           "entry of save.dat may hold: refused"));
  EXPECT_EQ(a.RecordCount(), kFit);
  EXPECT_EQ(a.RecNo(), kFit - 1);
  EXPECT_FALSE(a.AppendCopyOf(a, 0));
  EXPECT_EQ(a.Fields().AddField("more", kDBFieldStr, 1000000), -1);
  EXPECT_EQ(a.Fields().Count(), 1);
  EXPECT_EQ(a.RecordBytes(kFit - 1).size(), std::size_t{kClaim + 1});

  // The status has room of its own; a second game table has none.
  m.CreateTable("b", 1);
  TDBTable& b = *m.CurrentTable();
  b.Fields().AddField("w", kDBFieldStr, kClaim);
  EXPECT_TRUE(b.Append());
  m.CreateTable("c", 0);
  TDBTable& c = *m.CurrentTable();
  EXPECT_FALSE(c.LoadTsv({"c str 4000000", "x", "y", "z"}));
  EXPECT_EQ(c.Fields().Count(), 0);
  ASSERT_TRUE(m.DeleteTable("a"));
  EXPECT_TRUE(c.LoadTsv({"c str 4000000", "x", "y", "z"}));

  // A table file of a few bytes whose rows would fill 16 records of 16 MB, in a table of no entry.
  TDBTable alone;
  std::vector<std::string> claim = {"a str 16000000"};
  claim.insert(claim.end(), 16, "x");
  EXPECT_FALSE(alone.LoadTsv(claim));
  EXPECT_EQ(alone.Fields().Count(), 0);
  EXPECT_EQ(alone.RecordCount(), 0);
  claim.resize(1 + kFit);
  EXPECT_TRUE(alone.LoadTsv(claim));
  EXPECT_EQ(alone.RecordCount(), kFit);
}

// What a table counts toward its entry of save.dat is what the entry holds of it, byte for byte:
// its frame, its name (a game table's twice: the saved game ends with the current table's name),
// its fields' names and its records at their width.
TEST(DBTable, WhatATableCountsIsWhatItsEntryHolds) {
  struct Case {
    const char* what;
    std::string name;
    std::uint8_t status;
    std::vector<std::pair<std::string, std::int32_t>> strings;  // fields: name, declared size
    int records;
  };
  const std::vector<Case> cases = {
      {"an empty status table", "s", 1, {}, 0},
      {"an empty game table", "game", 0, {}, 0},
      {"fields of long names", std::string(300, 't'), 1, {{std::string(5000, 'f'), 3}, {"\x82\xa0", 0}}, 0},
      {"packed and wide fields holding records", "g", 0, {{"narrow", 10}, {"wide", 500}, {"", 64}}, 3},
      {"records of the status", "\x95\x5c", 1, {{"a", 1}, {"b", 2000}}, 5},
  };
  for (const Case& c : cases) {
    const TRunningTotal& entry_total = SavedEntryTotal(c.status != 0 ? TSavedEntry::kStatus : TSavedEntry::kGame);
    const std::int64_t before = entry_total.Sum();
    TDBManager m;
    ASSERT_TRUE(m.CreateTable(c.name, c.status)) << c.what;
    TDBTable& t = *m.CurrentTable();
    ASSERT_EQ(t.Fields().AddField("n", kDBFieldInt, 0), 0) << c.what;
    for (const auto& [name, size] : c.strings) ASSERT_GE(t.Fields().AddField(name, kDBFieldStr, size), 0) << c.what;
    for (int r = 0; r < c.records; ++r) {
      ASSERT_TRUE(t.Append()) << c.what;
      for (int f = 1; f < t.Fields().Count(); ++f) t.SetStrAt(r, f, std::string(static_cast<std::size_t>(r + f), 'x'));
    }
    TMemoryStream entry;
    m.SaveToStream(entry, c.status);
    // The version and the table count, and in a saved game the current table's name's length.
    const std::int64_t uncounted = 8 + (c.status == 0 ? 4 : 0);
    EXPECT_EQ(entry.Size() - uncounted, t.SavedBytes()) << c.what;
    EXPECT_EQ(entry_total.Sum() - before, t.SavedBytes()) << c.what;
  }
}

// A table's name and its fields' names count toward the entry the table is saved in: a field or a
// table whose name would take the entry past its bound is refused, told with the request's place,
// and nothing changes; a shorter name still fits the room left, and the other entry has its own.
TEST(DBTable, NamesCountTowardTheirEntry) {
  constexpr std::int32_t kWide = 16000000;
  constexpr std::int64_t kName = 4000000;
  constexpr int kRecords = 14;
  TDBManager m;
  ASSERT_TRUE(m.CreateTable("s", 1));
  TDBTable& s = *m.CurrentTable();
  // Most of the status taken by records at their width, which hold next to nothing.
  ASSERT_EQ(s.Fields().AddField("w", kDBFieldStr, kWide), 0);
  for (int r = 0; r < kRecords; ++r) ASSERT_TRUE(s.Append());
  TRunningTotal& status = SavedEntryTotal(TSavedEntry::kStatus);
  const std::int64_t room = kMaxCountedEntryBytes - status.Sum();
  ASSERT_GT(room, 4 * kName);
  // A field of an integer: 4 bytes a record, its size, name length and type, and its name.
  const std::int64_t field_cost = kRecords * 4 + kSavedFieldBytes + kName;
  test::LogRecorder log;
  std::string name(kName, 'a');
  int added = 0;
  while (added < 100 && s.Fields().AddField(name, kDBFieldInt, 0) >= 0) {
    ++added;
    name[0] = static_cast<char>('a' + added);
  }
  EXPECT_EQ(added, room / field_cost);
  EXPECT_EQ(s.Fields().Count(), 1 + added);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"table s: a field named with 4000000 bytes would take the status "
                                                   "past the 256 MiB an entry of save.dat may hold: refused"});
  EXPECT_LE(status.Sum(), kMaxCountedEntryBytes);
  EXPECT_EQ(s.Fields().IndexOfField(name), -1);
  EXPECT_EQ(s.Fields().AddField("short", kDBFieldInt, 0), 1 + added);

  // A table's name: refused in the status, which has no room for it, made in a saved game, where
  // it counts twice.
  const std::string table_name(kName, 'T');
  EXPECT_FALSE(m.CreateTable(table_name, 1));
  EXPECT_TRUE(log.Contains("table TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT... (4000000 bytes): a name of "
                           "4000000 bytes would take the status past the 256 MiB an entry of save.dat may hold: "
                           "refused"));
  EXPECT_EQ(m.FindTable(table_name), nullptr);
  EXPECT_EQ(m.CurrentTable(), &s);
  ASSERT_TRUE(m.CreateTable(table_name, 0));
  EXPECT_EQ(m.CurrentTable()->SavedBytes(), kSavedTableBytes + 2 * kName);
  // The status's room comes back with the table that took it.
  ASSERT_TRUE(m.DeleteTable("s"));
  EXPECT_TRUE(m.CreateTable(table_name + "s", 1));
}

// A saved game whose tables pass the bound together is damaged, though its bytes hold every
// record: two tables of integers, each within the bound alone (which the status of 60 million
// records, tests/app/headless_run_tables.py, shows loading).
TEST(DBManager, TablesPastTheBoundAreDamage) {
  constexpr std::int32_t kRecords = kMaxDBTableBytes / 4 / 2 + 1;
  TMemoryStream s;
  WriteIntToStream(s, 100);
  WriteIntToStream(s, 2);
  for (const char* name : {"x", "y"}) {
    WriteByteToStream(s, 0);
    WriteStrToStream(s, name);
    WriteByteToStream(s, 1);
    WriteIntToStream(s, 1);
    WriteIntToStream(s, 4);
    WriteStrToStream(s, "n");
    WriteByteToStream(s, kDBFieldInt);
    WriteIntToStream(s, kRecords);
    const std::vector<std::uint8_t> records(std::size_t{kRecords} * 4, 1);
    s.WriteBuffer(records.data(), static_cast<std::int64_t>(records.size()));
    WriteIntToStream(s, -1);
  }
  TDBManager m;
  m.CreateTable("Keep", 1);
  s.Seek(0, SeekOrigin::kBegin);
  EXPECT_THROW(m.LoadFromStream(s, 1), EDBError);
  EXPECT_NE(m.FindTable("Keep"), nullptr);
  EXPECT_EQ(m.FindTable("x"), nullptr);
}

// A table stream of one-field integer tables, each of `records` records.
void WriteIntTables(TStream& s, const std::vector<std::string>& names, std::int32_t records) {
  WriteIntToStream(s, 100);
  WriteIntToStream(s, static_cast<std::int32_t>(names.size()));
  for (const std::string& name : names) {
    WriteByteToStream(s, 0);
    WriteStrToStream(s, name);
    WriteByteToStream(s, 1);
    WriteIntToStream(s, 1);
    WriteIntToStream(s, 4);
    WriteStrToStream(s, "n");
    WriteByteToStream(s, kDBFieldInt);
    WriteIntToStream(s, records);
    const std::vector<std::uint8_t> bytes(std::size_t{static_cast<std::uint32_t>(records)} * 4, 1);
    s.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    WriteIntToStream(s, -1);
  }
}

// The status's tables and a saved game's are held to the bound together: a game whose tables fit
// alone but not beside the status's is damage, and the status's stay.
TEST(DBManager, TheOtherKindsTablesCountTowardTheBound) {
  constexpr std::int32_t kRecords = kMaxDBTableBytes / 4 / 2 + 1;
  TDBManager m;
  TMemoryStream status;
  WriteIntTables(status, {"x"}, kRecords);
  status.Seek(0, SeekOrigin::kBegin);
  m.LoadFromStream(status, 1);
  TMemoryStream game;
  WriteIntTables(game, {"y"}, kRecords);
  WriteStrToStream(game, "");  // the current table's name
  game.Seek(0, SeekOrigin::kBegin);
  EXPECT_THROW(m.LoadFromStream(game, 0), EDBError);
  EXPECT_NE(m.FindTable("x"), nullptr);
  EXPECT_EQ(m.FindTable("y"), nullptr);
}

TEST(DBManager, TablesByName) {
  TDBManager m;
  EXPECT_FALSE(m.CreateTable("", 0));
  EXPECT_TRUE(m.CreateTable("A", 0));
  EXPECT_FALSE(m.CreateTable("a", 1));
  EXPECT_TRUE(m.CreateTable("B", 0x101));
  ASSERT_EQ(m.Count(), 2);
  EXPECT_EQ(m.Tables().back().Name(), "B");
  EXPECT_EQ(m.Tables().back().Status(), 1);
  EXPECT_EQ(m.CurrentTable(), &m.Tables().back());
  EXPECT_TRUE(m.SelectTable("a"));
  EXPECT_EQ(m.CurrentTable()->Name(), "A");
  m.CreateTable("C", 0);
  m.SelectTable("B");
  EXPECT_TRUE(m.DeleteTable("a"));
  EXPECT_EQ(m.CurrentTable(), &m.Tables().front());
  EXPECT_EQ(m.CurrentTable()->Name(), "B");
  EXPECT_TRUE(m.DeleteTable("b"));
  EXPECT_EQ(m.CurrentTable(), nullptr);
  m.CreateTable("S", 1);
  m.ClearGameTables();
  ASSERT_EQ(m.Count(), 1);
  EXPECT_EQ(m.Tables().front().Name(), "S");
  EXPECT_EQ(m.CurrentTable(), nullptr);
}

// A name finds the first table of the list whose name is the same ignoring case, however the list
// came to be: tables made, deleted, loaded beside the other kind's (a loaded list may bear a name
// twice) and the game's cleared. Full-width letters fold too; a lead byte is no letter.
TEST(DBManager, ANameFindsTheFirstTableOfThatNameInTheList) {
  const std::vector<std::string> pool = {"a", "A", "b", "t1", "T1", "\x82\x60", "\x82\x81", "x\x81", "X\x81", "\x81" "a"};
  TDBManager m;
  std::mt19937 generator(7);
  const auto pick = [&generator](std::size_t size) { return static_cast<std::size_t>(generator() % size); };
  for (int step = 0; step < 2000; ++step) {
    switch (pick(8)) {
      case 0:
      case 1:
      case 2:
        m.CreateTable(pool[pick(pool.size())], static_cast<std::int32_t>(pick(2)));
        break;
      case 3:
      case 4:
        m.DeleteTable(pool[pick(pool.size())]);
        break;
      case 5:
      case 6: {
        std::vector<std::string> names;
        for (std::size_t n = pick(5); n > 0; --n) names.push_back(pool[pick(pool.size())]);
        const auto status = static_cast<std::uint8_t>(pick(2));
        TMemoryStream s;
        WriteIntTables(s, names, 0);
        if (status == 0) WriteStrToStream(s, names.empty() ? std::string() : names[pick(names.size())]);
        s.Seek(0, SeekOrigin::kBegin);
        m.LoadFromStream(s, status);
        break;
      }
      default:
        m.ClearGameTables();
        break;
    }
    for (const std::string& name : pool) {
      const TDBTable* expected = nullptr;
      for (const TDBTable& table : m.Tables()) {
        if (Cp932SameText(table.Name(), name)) {
          expected = &table;
          break;
        }
      }
      ASSERT_EQ(m.FindTable(name), expected) << "step " << step << ", " << name;
    }
  }
}

TEST(DBManager, CopyAppendAndLookup) {
  TDBManager m;
  m.CreateTable("dst", 0);
  m.CreateTable("src", 0);
  TDBTable& src = *m.CurrentTable();
  src.Fields().AddField("k", kDBFieldStr, 4);
  src.Fields().AddField("v", kDBFieldInt, 0);
  for (int i = 0; i < 3; ++i) {
    src.Append();
    src.SetStr("k", std::string(1, static_cast<char>('a' + i)));
    src.SetInt("v", i * 10);
  }
  EXPECT_FALSE(m.CopyRecordsTo("src", std::vector<std::int32_t>{0}));
  EXPECT_FALSE(m.CopyRecordsTo("none", std::vector<std::int32_t>{0}));
  ASSERT_TRUE(m.CopyRecordsTo("dst", std::vector<std::int32_t>{2, 0, 9}));
  TDBTable& dst = *m.FindTable("dst");
  ASSERT_EQ(dst.RecordCount(), 2);
  EXPECT_EQ(dst.RecordBytes(0), src.RecordBytes(2));
  ASSERT_TRUE(m.AppendRecordsFrom("SRC", std::vector<std::int32_t>{1, 1}));  // from itself
  EXPECT_EQ(src.RecordCount(), 5);
  EXPECT_EQ(src.RecordBytes(4), src.RecordBytes(1));
  m.SelectTable("dst");
  dst.Fields().AddField("w", kDBFieldBool, 0);
  EXPECT_FALSE(m.AppendRecordsFrom("src", std::vector<std::int32_t>{0}));

  auto names = Strs({"k"});
  auto values = Strs({"c"});
  EXPECT_EQ(m.LookupInt("src", names.get(), false, false, values.get(), "V", -1), 20);
  EXPECT_EQ(m.LookupInt("src", names.get(), false, false, values.get(), "nope", -1), -1);
  EXPECT_EQ(m.LookupStr("none", names.get(), false, false, values.get(), "v", "d"), "d");
  EXPECT_TRUE(m.LookupSetFloat("src", names.get(), false, false, values.get(), "v", 7.5L));
  EXPECT_EQ(m.LookupInt("src", names.get(), false, false, values.get(), "v", -1), 8);
  EXPECT_FALSE(m.LookupSetBool("src", names.get(), false, false, Strs({"zz"}).get(), "v", true));
}

TEST(DBManager, StreamBytesSpelledOut) {
  TDBManager m;
  m.CreateTable("S", 1);
  m.CreateTable("G", 0);
  TDBTable& g = *m.CurrentTable();
  g.Fields().AddField("n", kDBFieldInt, 0);
  g.Fields().AddField("s", kDBFieldStr, 2);
  g.Append();
  g.SetIntAt(0, 0, 258);
  g.SetStrAt(0, 1, "xyz");
  TMemoryStream out;
  m.SaveToStream(out, 0);
  const std::vector<std::uint8_t> expected = {
      100, 0, 0, 0,  1, 0, 0, 0,                   // version, one game table
      0,                                           // kind
      1, 0, 0, 0, 'G', 0,                          // name, status
      2, 0, 0, 0,                                  // fields
      4, 0, 0, 0, 1, 0, 0, 0, 'n', 1,              //
      3, 0, 0, 0, 1, 0, 0, 0, 's', 4,              //
      1, 0, 0, 0,                                  // records
      2, 1, 0, 0, 'x', 'y', 0,                     //
      0, 0, 0, 0,                                  // current
      1, 0, 0, 0, 'G'};                            // current table
  EXPECT_EQ(Bytes(out), expected);

  TMemoryStream status;
  m.SaveToStream(status, 1);
  EXPECT_EQ(status.Size(), 4 + 4 + 1 + 5 + 1 + 4 + 4 + 4);
}

TEST(DBManager, GameLoadKeepsStatusTables) {
  TDBManager saved;
  saved.CreateTable("G1", 0);
  saved.CreateTable("G2", 0);
  saved.SelectTable("G1");
  TMemoryStream game;
  saved.SaveToStream(game, 0);

  TDBManager m;
  m.CreateTable("S", 1);
  m.CreateTable("Old", 0);
  game.Seek(0, SeekOrigin::kBegin);
  m.LoadFromStream(game, 0);
  ASSERT_EQ(m.Count(), 3);
  EXPECT_EQ(m.Tables().front().Name(), "S");
  EXPECT_EQ(m.FindTable("Old"), nullptr);
  EXPECT_EQ(m.CurrentTable()->Name(), "G1");
}

// The status entry's stream holds status tables, but a table whose own flag says game table is
// taken as it is: from then on it belongs to the game.
TEST(DBManager, StatusStreamTableFlaggedAsGameBecomesAGameTable) {
  const std::vector<std::uint8_t> stream = {
      100, 0, 0, 0, 2, 0, 0, 0,              // version, two tables
      0, 1, 0, 0, 0, 'S', 1, 0, 0, 0, 0,     // kind, "S", status 1, no fields
      0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,    // no records, no current record
      0, 1, 0, 0, 0, 'G', 0, 0, 0, 0, 0,     // kind, "G", status 0, no fields
      0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};   // (no current table name: a status stream)
  TDBManager m;
  m.CreateTable("OldStatus", 1);
  m.CreateTable("Game", 0);
  TMemoryStream s(stream);
  m.LoadFromStream(s, 1);
  EXPECT_EQ(m.FindTable("OldStatus"), nullptr);
  ASSERT_EQ(m.Count(), 3);
  EXPECT_EQ(m.FindTable("S")->Status(), 1);
  EXPECT_EQ(m.FindTable("G")->Status(), 0);
  m.ClearGameTables();
  ASSERT_EQ(m.Count(), 1);
  EXPECT_EQ(m.Tables().front().Name(), "S");
}

// The smallest table record: no name, no fields, no records, 18 bytes with its kind byte. What
// loads must load again once saved.
TEST(DBManager, SmallestTableRecordLoadsAndReloads) {
  const std::vector<std::uint8_t> stream = {
      100, 0, 0, 0, 1, 0, 0, 0,                        // version, one table
      0, 0, 0, 0, 0, 1, 0, 0, 0, 0,                    // kind, "", status 1, no fields
      0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};             // no records, no current record
  TDBManager m;
  TMemoryStream s(stream);
  m.LoadFromStream(s, 1);
  ASSERT_EQ(m.Count(), 1);
  TMemoryStream saved;
  m.SaveToStream(saved, 1);
  EXPECT_EQ(Bytes(saved), stream);
  saved.Seek(0, SeekOrigin::kBegin);
  TDBManager again;
  again.LoadFromStream(saved, 1);
  EXPECT_EQ(again.Count(), 1);
}

TEST(DBManager, DamagedStreamsRaiseAndKeepTables) {
  auto table_bytes = [](std::int32_t size, std::uint8_t type, std::int32_t records, std::int32_t current,
                        std::int32_t pad) {
    TMemoryStream s;
    WriteIntToStream(s, 100);
    WriteIntToStream(s, 1);
    WriteByteToStream(s, 0);
    WriteStrToStream(s, "T");
    WriteByteToStream(s, 0);
    WriteIntToStream(s, 1);
    WriteIntToStream(s, size);
    WriteStrToStream(s, "f");
    WriteByteToStream(s, type);
    WriteIntToStream(s, records);
    for (std::int32_t i = 0; i < pad; ++i) WriteByteToStream(s, 'a');
    WriteIntToStream(s, current);
    WriteStrToStream(s, "T");
    return Bytes(s);
  };
  struct Case {
    const char* what;
    std::int32_t size;
    std::uint8_t type;
    std::int32_t records;
    std::int32_t current;
    std::int32_t pad;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"sound", 4, kDBFieldInt, 2, 1, 8, true},
      {"string without terminator", 3, kDBFieldStr, 1, 0, 3, true},
      {"type 5", 4, 5, 1, 0, 4, false},
      {"type 0", 4, 0, 1, 0, 4, false},
      {"integer of size 8", 8, kDBFieldInt, 1, 0, 8, false},
      {"float of size 4", 4, kDBFieldFloat, 1, 0, 4, false},
      {"string of size 0", 0, kDBFieldStr, 1, 0, 0, false},
      {"huge string", 0x7FFFFFFF, kDBFieldStr, 0, -1, 0, false},
      {"records beyond the bytes", 4, kDBFieldInt, 0x10000000, 0, 8, false},
      {"negative records", 4, kDBFieldInt, -1, -1, 0, false},
      {"current past the end", 4, kDBFieldInt, 1, 1, 4, false},
      {"current below -1", 4, kDBFieldInt, 1, -2, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDBManager m;
    m.CreateTable("Keep", 0);
    TMemoryStream s(table_bytes(c.size, c.type, c.records, c.current, c.pad));
    if (c.ok) {
      EXPECT_NO_THROW(m.LoadFromStream(s, 0));
      EXPECT_EQ(m.FindTable("Keep"), nullptr);
    } else {
      EXPECT_THROW(m.LoadFromStream(s, 0), EReadError);
      EXPECT_NE(m.FindTable("Keep"), nullptr);
    }
  }
  TDBManager m;
  TMemoryStream s(table_bytes(3, kDBFieldStr, 1, 0, 3));
  m.LoadFromStream(s, 0);
  std::string text;
  ASSERT_TRUE(m.CurrentTable()->GetStrAt(0, 0, text));
  EXPECT_EQ(text, "aa");
}

}  // namespace
}  // namespace vorn
