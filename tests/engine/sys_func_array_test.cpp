/*
 * Tests the array and variable system functions by running them through TSysFuncMan::Execute, the
 * way compiled expressions call them. The fixture declares variables in its TParamCollection and
 * builds argument objects that it owns until the test ends. Each call writes into one shared text
 * item named "result", and script errors are caught as their message text. The cases cover
 * shaping, filling, copying, joining and splitting, searching, sorting (including a sort stopped
 * midway), adding, inserting and deleting elements, variable lookup and type, temp binding, and
 * dropping a call-stack frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/call_man.h"
#include "engine/number_text.h"
#include "engine/param_collection.h"
#include "engine/param_var.h"
#include "engine/script_error.h"
#include "engine/sys_func_man.h"
#include "engine/script_host.h"
#include "engine/typed_params.h"
#include "foundation/scoped_seam.h"
#include "foundation/sjis.h"
#include "foundation/system_texts.h"
#include "support/stopping_host.h"

namespace vorn {
namespace {

// Runs array and variable functions the way compiled expressions do: a bare variable name is a
// resolved reference, anything else a temporary value.
class ArrayFunctionsTest : public ::testing::Test {
 public:
  // The result item is added before any test variable, and every Run writes into this same item,
  // so a result must be read before the next Run replaces it.
  ArrayFunctionsTest() {
    // A text target: every result type reads back through it unchanged.
    result_ = &params.AddParam(PT_STR);
    result_->SetName("result");
  }

  // Returns the new item by reference so tests can inspect the variable directly after functions
  // change it.
  TParamCollectionItem& Declare(const std::string& name, std::uint8_t type) {
    TParamCollectionItem& item = params.AddParam(type);
    item.SetName(name);
    return item;
  }
  // Shapes a one-dimensional array with one element per value, then stores the values in order;
  // for example {1, 2} gives extents {2}, with element 1 holding 2.
  TParamCollectionItem& Ints(const std::string& name, const std::vector<std::int32_t>& values) {
    TParamCollectionItem& item = Declare(name, PT_INT);
    const std::int32_t extents[] = {static_cast<std::int32_t>(values.size())};
    item.SetDims(extents);
    for (std::size_t i = 0; i < values.size(); ++i) item.SetIntAt(static_cast<std::int32_t>(i), values[i]);
    return item;
  }
  // Same as Ints, but for a text array filled through SetStrAt.
  TParamCollectionItem& Strs(const std::string& name, const std::vector<std::string>& values) {
    TParamCollectionItem& item = Declare(name, PT_STR);
    const std::int32_t extents[] = {static_cast<std::int32_t>(values.size())};
    item.SetDims(extents);
    for (std::size_t i = 0; i < values.size(); ++i) item.SetStrAt(static_cast<std::int32_t>(i), values[i]);
    return item;
  }

  // Argument builders.
  TCustomParam* Ref(const std::string& name) {
    // Resolve runs here rather than at Run, so the name should be declared before Ref is called; a
    // reference left unresolved ends in the not-found error, as TheVariableChecksNameTheFunction
    // shows.
    auto ref = std::make_unique<TParamVar>(name);
    ref->Resolve();
    return Keep(std::move(ref));
  }
  TCustomParam* Int(std::int32_t v) {
    // A temporary integer value: where a function needs a variable, this counts as no variable.
    auto p = std::make_unique<TParamInt>();
    p->SetAsInt(v);
    return Keep(std::move(p));
  }
  TCustomParam* Str(std::string_view s) {
    // A temporary text value: even if it spells a declared name, it is not taken as a reference to
    // that variable.
    auto p = std::make_unique<TParamStr>();
    p->SetAsString(s);
    return Keep(std::move(p));
  }
  TCustomParam* Bool(bool b) {
    // A temporary flag, used for the optional switches of IndexOfStr and for GetVarType.
    auto p = std::make_unique<TParamFlag>();
    p->SetAsBool(b);
    return Keep(std::move(p));
  }

  TParamCollectionItem& Run(TSysFunc function, std::vector<TCustomParam*> args) {
    // Execute takes the function's id as one byte, so the enum is cast down; the result lands in
    // result_, which is returned for reading.
    sysfunc.Execute(*result_, static_cast<std::uint8_t>(function), args);
    return *result_;
  }
  std::string RunError(TSysFunc function, std::vector<TCustomParam*> args) {
    // Only EScriptError is caught; any other exception propagates and fails the test.
    try {
      Run(function, std::move(args));
    } catch (const EScriptError& e) {
      return e.what();
    }
    // A distinct text, so that a call that should fail reads clearly as a mismatch in the
    // comparison.
    return "(no error)";
  }

  static std::vector<std::string> Elements(const TParamCollectionItem& item) {
    // Reads every element as text, whatever the variable's type; for example ints {10, 9} give
    // "10", "9".
    std::vector<std::string> texts;
    for (std::int32_t i = 0; i < item.Count(); ++i) texts.push_back(item.GetStrAt(i));
    return texts;
  }

  // Public so tests can declare, find and free variables between runs.
  TParamCollection params;
  TSysFuncMan sysfunc;

 private:
  TCustomParam* Keep(std::unique_ptr<TCustomParam> p) {
    // Every argument lives in args_ until the fixture is destroyed, so raw pointers stored in case
    // tables built before a loop stay valid through all of it.
    args_.push_back(std::move(p));
    return args_.back().get();
  }
  std::vector<std::unique_ptr<TCustomParam>> args_;
  TParamCollectionItem* result_ = nullptr;
};

using Texts = std::vector<std::string>;

// The messages in CP932, spelled out with Python's cp932 codec.
constexpr std::string_view kVariableNotFound =
    "\x95\xCF\x90\x94\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1";  // 変数が見つかりません
// The extents go between the brackets exactly as the test passes them, for example "2,0,3".
std::string ExtentError(std::string_view extents) {
  // 配列の要素数[...]が不正です
  return "\x94\x7A\x97\xF1\x82\xCC\x97\x76\x91\x66\x90\x94[" + std::string(extents) +
         "]\x82\xAA\x95\x73\x90\xB3\x82\xC5\x82\xB7";
}
// Error texts begin with the name of the function that raised them, then a colon.
std::string NotFound(std::string_view function) { return std::string(function) + ":" + std::string(kVariableNotFound); }

// Three and five give 15 elements; index 0 counts from the last extent (5), index 1 gives 3, and
// any index outside the two dimensions, including the smallest int, gives 1.
TEST_F(ArrayFunctionsTest, SetArrayShapesAndGetArraySizeReadsTheExtentsFromTheLast) {
  Declare("a", PT_INT);
  Run(TSysFunc::SetArray, {Ref("a"), Int(3), Int(5)});
  EXPECT_EQ(Run(TSysFunc::GetArraySize, {Ref("a")}).GetAsInt(), 15);
  EXPECT_EQ(Run(TSysFunc::GetArraySize, {Ref("a"), Int(0)}).GetAsInt(), 5);
  EXPECT_EQ(Run(TSysFunc::GetArraySize, {Ref("a"), Int(1)}).GetAsInt(), 3);
  EXPECT_EQ(Run(TSysFunc::GetArraySize, {Ref("a"), Int(2)}).GetAsInt(), 1);
  EXPECT_EQ(Run(TSysFunc::GetArraySize, {Ref("a"), Int(-1)}).GetAsInt(), 1);
  EXPECT_EQ(Run(TSysFunc::GetArraySize, {Ref("a"), Int(-2147483647 - 1)}).GetAsInt(), 1);
}

// 65536 times 65536 is 2^32, which is 0 in 32 bits; the last two checks show that neither refused
// call reshaped or cleared the array.
TEST_F(ArrayFunctionsTest, SetArrayRefusesBadExtentsBeforeChangingAnything) {
  TParamCollectionItem& a = Ints("a", {1, 2});
  EXPECT_EQ(RunError(TSysFunc::SetArray, {Ref("a"), Int(2), Int(0), Int(3)}), ExtentError("2,0,3"));
  // A product that would wrap 32 bits or exceed the engine's element limit.
  EXPECT_EQ(RunError(TSysFunc::SetArray, {Ref("a"), Int(65536), Int(65536)}), ExtentError("65536,65536"));
  EXPECT_EQ(a.Count(), 2);
  EXPECT_EQ(a.GetIntAt(1), 2);
}

TEST_F(ArrayFunctionsTest, TheVariableChecksNameTheFunction) {
  Declare("a", PT_INT);
  // Never resolved, and owned here rather than by the fixture, so it lives only for this test.
  auto unresolved = std::make_unique<TParamVar>("nothing");
  TCustomParam* dangling = unresolved.get();
  struct Case {
    TSysFunc function;
    std::vector<TCustomParam*> args;
    std::string message;
  };
  // Each case passes something other than a resolved variable where one is needed: a temporary, a
  // dangling reference, or a text naming the declared "a".
  const std::vector<Case> cases = {
      {TSysFunc::GetArraySize, {Int(1)}, NotFound("GetArraySize")},
      {TSysFunc::GetArraySize, {dangling}, NotFound("GetArraySize")},
      {TSysFunc::SetArray, {Str("a"), Int(2)}, NotFound("SetArray")},
      {TSysFunc::FillMem, {Int(0), Int(2)}, NotFound("FillMem")},
      {TSysFunc::CopyMem, {Int(0), Ref("a")}, NotFound("CopyMem")},
      {TSysFunc::CopyMem, {Ref("a"), Int(0)}, NotFound("CopyMem")},
  };
  for (const Case& c : cases) EXPECT_EQ(RunError(c.function, c.args), c.message);
}

// The fill value is converted to the variable's type: text "2.5" into floats gives 2.5, integer 7
// into texts gives "7", and 3 into a scalar flag reads as true.
TEST_F(ArrayFunctionsTest, FillMemFillsByTheVariablesType) {
  TParamCollectionItem& f = Declare("f", PT_FLOAT);
  Run(TSysFunc::SetArray, {Ref("f"), Int(3)});
  Run(TSysFunc::FillMem, {Ref("f"), Str("2.5")});
  EXPECT_EQ(f.GetFloatAt(2), 2.5L);
  TParamCollectionItem& s = Strs("s", {"x", "y"});
  Run(TSysFunc::FillMem, {Ref("s"), Int(7)});
  EXPECT_EQ(Elements(s), (Texts{"7", "7"}));
  TParamCollectionItem& b = Declare("b", PT_BOOL);
  Run(TSysFunc::FillMem, {Ref("b"), Int(3)});
  EXPECT_TRUE(b.GetAsBool());
}

// CopyMem reshapes b to the three elements of a; copying a text array into an integer array raises
// the type-mismatch message instead.
TEST_F(ArrayFunctionsTest, CopyMemNeedsTheSameClass) {
  Ints("a", {1, 2, 3});
  TParamCollectionItem& b = Declare("b", PT_INT);
  Strs("s", {"x"});
  Run(TSysFunc::CopyMem, {Ref("b"), Ref("a")});
  EXPECT_EQ(b.Count(), 3);
  EXPECT_EQ(b.GetIntAt(2), 3);
  EXPECT_EQ(RunError(TSysFunc::CopyMem, {Ref("b"), Ref("s")}), texts::kCopyMemTypeMismatch);
}

// With no separator the elements are joined by CR LF; a single element gets no separator at all.
TEST_F(ArrayFunctionsTest, ArrayToStringJoins) {
  Ints("a", {1, 2, 3});
  Strs("one", {"only"});
  EXPECT_EQ(Run(TSysFunc::ArrayToString, {Ref("a")}).GetAsString(), "1\r\n2\r\n3");
  EXPECT_EQ(Run(TSysFunc::ArrayToString, {Ref("a"), Str(", ")}).GetAsString(), "1, 2, 3");
  EXPECT_EQ(Run(TSysFunc::ArrayToString, {Ref("one"), Str(",")}).GetAsString(), "only");
}

TEST_F(ArrayFunctionsTest, StringToArraySplits) {
  struct Case {
    std::string text;
    std::vector<TCustomParam*> separator;
    Texts expected;
  };
  // The separator text is a set of single characters (",;" splits on either); a trailing separator
  // adds no empty piece but a leading one does; empty text still gives one empty element; with no
  // separator the text is split at line breaks, CR LF counting as one.
  const std::vector<Case> cases = {
      {"a,b,,c", {Str(",")}, {"a", "b", "", "c"}},
      {"x;y,z", {Str(",;")}, {"x", "y", "z"}},
      {"a,b,", {Str(",")}, {"a", "b"}},
      {",a", {Str(",")}, {"", "a"}},
      {"", {Str(",")}, {""}},
      {"", {}, {""}},
      {"l1\r\nl2\nl3\rl4\r\n", {}, {"l1", "l2", "l3", "l4"}},
      {"l1\n\nl3", {}, {"l1", "", "l3"}},
      {"a\r\nb", {Str("\r\n")}, {"a", "b"}},
      // The trail byte 0x5C of a double-byte character is no "\" separator.
      {"\x83\x5C\\b", {Str("\\")}, {"\x83\x5C", "b"}},
      // A delimiter that is a lead byte ends its piece alone: counting starts again after it.
      {"\x83\x83" "a\x83", {Str("\x83")}, {"", "", "a"}},
  };
  // v is recreated with three old elements each time, so every case shows the old contents
  // replaced and one dimension left, then freed so the next case can declare the name again.
  for (const Case& c : cases) {
    TParamCollectionItem& v = Strs("v", {"old1", "old2", "old3"});
    std::vector<TCustomParam*> args = {Str(c.text), Ref("v")};
    args.insert(args.end(), c.separator.begin(), c.separator.end());
    Run(TSysFunc::StringToArray, args);
    EXPECT_EQ(Elements(v), c.expected) << c.text;
    EXPECT_EQ(v.DimCount(), 1);
    params.FreeItem(v);
  }
}

// Pieces become integers, and a piece that reads as no number ("x") becomes 0.
TEST_F(ArrayFunctionsTest, StringToArrayIntoAnIntegerVariableConvertsEachPiece) {
  TParamCollectionItem& v = Declare("v", PT_INT);
  Run(TSysFunc::StringToArray, {Str("1,x,3"), Ref("v"), Str(",")});
  EXPECT_EQ(v.Count(), 3);
  EXPECT_EQ(v.GetIntAt(0), 1);
  EXPECT_EQ(v.GetIntAt(1), 0);
  EXPECT_EQ(v.GetIntAt(2), 3);
}

TEST_F(ArrayFunctionsTest, IndexOfStrFlags) {
  Strs("v", {"abc", "ab", "xBx"});
  struct Case {
    const char* text;
    std::vector<TCustomParam*> flags;
    std::int32_t expected;
  };
  // With no flags the match is whole and case-sensitive ("ab" at 1); a false first flag ignores
  // case; a true second flag matches parts, so "B" case-sensitively is found first in "xBx" at 2,
  // but ignoring case in "abc" at 0.
  const std::vector<Case> cases = {
      {"ab", {}, 1},
      {"AB", {}, -1},
      {"AB", {Bool(false)}, 1},
      {"b", {Bool(true), Bool(true)}, 0},
      {"B", {Bool(true), Bool(true)}, 2},
      {"B", {Bool(false), Bool(true)}, 0},
      {"zz", {Bool(false), Bool(true)}, -1},
  };
  for (const Case& c : cases) {
    std::vector<TCustomParam*> args = {Ref("v"), Str(c.text)};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    EXPECT_EQ(Run(TSysFunc::IndexOfStr, args).GetAsInt(), c.expected) << c.text;
  }
}

// Integers sort by their texts, so "100" comes before "9"; texts ignore case and keep equal ones
// in input order, so "b" stays before "B".
TEST_F(ArrayFunctionsTest, SortStrSortsAsTextIgnoringCase) {
  TParamCollectionItem& n = Ints("n", {10, 9, 100});
  Run(TSysFunc::SortStr, {Ref("n")});
  EXPECT_EQ(Elements(n), (Texts{"10", "100", "9"}));
  TParamCollectionItem& s = Strs("s", {"b", "C", "a", "B"});
  Run(TSysFunc::SortStr, {Ref("s")});
  EXPECT_EQ(Elements(s), (Texts{"a", "b", "B", "C"}));
}

// A stop asked for while the texts are sorted ends the sort: the array is as it was, whole.
TEST_F(ArrayFunctionsTest, SortStrStoppedMidSortLeavesTheArrayAsItWas) {
  // Texts sharing a long start: reading what they share alone is work enough for a look.
  const std::string start(4000, 'x');
  Texts texts;
  // Since 37 and 100 share no factor, (i * 37) % 100 visits each number from 0 to 99 once, in a
  // scattered order (1 gives 37, 3 gives 11).
  for (int i = 0; i < 100; ++i) texts.push_back(start + std::to_string((i * 37) % 100));
  TParamCollectionItem& s = Strs("s", texts);
  testing::StoppingHost host;
  // The seam routes script-host calls to StoppingHost while installed; host.asked counts how often
  // the sort checked in with it.
  ScopedSeam<TScriptHost> seam{SetScriptHost};
  seam.Install(&host);
  Run(TSysFunc::SortStr, {Ref("s")});
  EXPECT_GT(host.asked, 0);
  EXPECT_EQ(Elements(s), texts);

  // With the host removed the sort runs to its end; byte order equals the case-ignoring order here
  // because only the digits after the shared start differ.
  seam.Remove();
  Run(TSysFunc::SortStr, {Ref("s")});
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(Elements(s), texts);
}

// Every kind of array SortStr sorts without a text per element, against the plain sort of the
// elements' texts: the same order, each element afterwards what its text reads as.
TEST_F(ArrayFunctionsTest, SortStrOfNumbersAndFlagsFollowsTheirTexts) {
  constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
  // All values are held as TExtended, so one table serves integer, float and flag arrays.
  constexpr TExtended kHuge = std::numeric_limits<TExtended>::max();
  constexpr TExtended kTiny = std::numeric_limits<TExtended>::denorm_min();
  constexpr TExtended kInf = std::numeric_limits<TExtended>::infinity();
  const TExtended nan = std::numeric_limits<TExtended>::quiet_NaN();
  // Integers of many lengths from a fixed seed: every digit of the keys differs somewhere.
  std::vector<TExtended> spread;
  // A fixed linear congruential sequence, so every run sorts the same 3000 numbers.
  std::uint32_t seed = 12345;
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 1103515245u + 12345u;
    // Shifting by seed % 31 gives numbers from ten digits down to the range -2 to 1 at the largest
    // shift of 30.
    spread.push_back(static_cast<std::int32_t>(seed) >> (seed % 31));
  }
  struct Case {
    const char* what;
    std::uint8_t type;
    std::vector<TExtended> values;
  };
  const std::vector<Case> cases = {
      {"integers of different lengths", PT_INT, {10, 9, 100, 1, 99, 1000000000, 0, 5}},
      {"negative integers and zero", PT_INT, {-1, -10, -2, 0, -9, 3, -100, -19}},
      {"the integer extremes", PT_INT, {kIntMax, kIntMin, 0, kIntMin + 1, -214748364, 214748364, kIntMax - 1}},
      {"equal integers", PT_INT, {7, 7, -7, 7, 0, 0, -7, 70}},
      {"one integer", PT_INT, {-3}},
      {"integers from a seed", PT_INT, spread},
      {"floats of every shape", PT_FLOAT,
       {1.5, -1.5, 0, -0.0, 10, 9, 2.5, 1e15, 1e14, 123456789012345678.0L, 1e-5, 1e-6, -1e-300, 1e300, kHuge, kTiny,
        -kTiny, 0.1L, 1 / 3.0L, -2 / 3.0L, 1e-4931L, 99999999999999.95L, nan, kInf, -kInf}},
      {"floats whose texts are equal", PT_FLOAT, {1 / 3.0L, 0.333333333333333L, 1 / 3.0L + 1e-18L, 0.25, 0.25, -0.0, 0}},
      {"flags", PT_BOOL, {1, 0, 1, 1, 0, 0, 1}},
      {"flags all true", PT_BOOL, {1, 1, 1}},
  };
  // How an element's text is read back for each type: integers and floats parse or become 0, and a
  // flag is true only for "TRUE".
  const auto read_as = [](std::uint8_t type, const std::string& text) -> TExtended {
    if (type == PT_INT) return TextToIntOrZero(text);
    if (type == PT_BOOL) return text == "TRUE" ? 1 : 0;
    return TextToFloatOrZero(text);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case's index makes each name unique, so the variables v0, v1 and so on never clash.
    const std::string name = "v" + std::to_string(&c - cases.data());
    TParamCollectionItem& v = Declare(name, c.type);
    const std::int32_t extents[] = {static_cast<std::int32_t>(c.values.size())};
    v.SetDims(extents);
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      const auto at = static_cast<std::int32_t>(i);
      if (c.type == PT_INT) v.SetIntAt(at, static_cast<std::int32_t>(c.values[i]));
      if (c.type == PT_FLOAT) v.SetFloatAt(at, c.values[i]);
      if (c.type == PT_BOOL) v.SetBoolAt(at, c.values[i] != 0);
    }
    // The expected order is a stable sort of the elements' texts with the same comparison the sort
    // uses.
    Texts texts = Elements(v);
    std::stable_sort(texts.begin(), texts.end(),
                     [](const std::string& a, const std::string& b) { return Cp932CompareText(a, b) < 0; });
    Run(TSysFunc::SortStr, {Ref(name)});
    Texts expected;
    for (const std::string& text : texts) {
      // Each text is round-tripped through a fresh param of the variable's type, since floats
      // whose texts are equal all come back as the value that text reads as.
      std::unique_ptr<TCustomParam> read = CreateParamByType(c.type);
      read->SetAsString(text);
      expected.push_back(read->GetAsString());
    }
    EXPECT_EQ(Elements(v), expected);
    // Every element is compared as a float, which covers integers and flags too through read_as.
    for (std::size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(v.GetFloatAt(static_cast<std::int32_t>(i)), read_as(c.type, texts[i])) << i << ": " << texts[i];
    }
  }
}

TEST_F(ArrayFunctionsTest, VarExistsAndGetVarType) {
  // Lookup ignores case, so "known" finds "Known"; "@Pi" exists without being declared here.
  Declare("Known", PT_FLOAT);
  EXPECT_TRUE(Run(TSysFunc::VarExists, {Str("known")}).GetAsBool());
  EXPECT_FALSE(Run(TSysFunc::VarExists, {Str("unknown")}).GetAsBool());
  EXPECT_TRUE(Run(TSysFunc::VarExists, {Str("@Pi")}).GetAsBool());
  // A reference reports its variable's declared type; a temporary reports the type of its own
  // value.
  EXPECT_EQ(Run(TSysFunc::GetVarType, {Ref("known")}).GetAsInt(), PT_FLOAT);
  EXPECT_EQ(Run(TSysFunc::GetVarType, {Str("x")}).GetAsInt(), PT_STR);
  EXPECT_EQ(Run(TSysFunc::GetVarType, {Bool(true)}).GetAsInt(), PT_BOOL);
}

TEST_F(ArrayFunctionsTest, AddInsertAndDeleteElements) {
  struct Case {
    const char* what;
    TSysFunc function;
    std::vector<std::int32_t> start;
    std::vector<std::int32_t> numbers;  // pos / count arguments
    std::vector<std::int32_t> expected;
    std::int32_t result;
  };
  // The functions return the new element count; insert positions are clamped (-5 to the front, 99
  // to the end), and delete clips a count running past the end; a negative position acts as the
  // front, and a position past the end removes the last element.
  const std::vector<Case> cases = {
      {"add", TSysFunc::AddArray, {1, 2}, {}, {1, 2, 8, 9}, 4},
      {"insert in the middle", TSysFunc::InsertArray, {1, 2, 3}, {1}, {1, 8, 9, 2, 3}, 5},
      {"insert before the front", TSysFunc::InsertArray, {1, 2}, {-5}, {8, 9, 1, 2}, 4},
      {"insert past the end", TSysFunc::InsertArray, {1, 2}, {99}, {1, 2, 8, 9}, 4},
      {"delete two", TSysFunc::DeleteArray, {0, 1, 2, 3, 4}, {1, 2}, {0, 3, 4}, 3},
      {"delete past the end", TSysFunc::DeleteArray, {0, 1, 2, 3, 4}, {1, 99}, {0}, 1},
      {"delete from a negative position", TSysFunc::DeleteArray, {0, 1, 2}, {-3, 1}, {1, 2}, 2},
      {"delete at a position past the end", TSysFunc::DeleteArray, {0, 1, 2}, {7, 1}, {0, 1}, 2},
      {"delete none", TSysFunc::DeleteArray, {0, 1, 2}, {1, 0}, {0, 1, 2}, 3},
  };
  for (const Case& c : cases) {
    TParamCollectionItem& v = Ints("v", c.start);
    Ints("w", {8, 9});
    std::vector<TCustomParam*> args = {Ref("v")};
    for (std::int32_t n : c.numbers) args.push_back(Int(n));
    if (c.function != TSysFunc::DeleteArray) args.push_back(Ref("w"));
    EXPECT_EQ(Run(c.function, args).GetAsInt(), c.result) << c.what;
    std::vector<std::int32_t> got;
    for (std::int32_t i = 0; i < v.Count(); ++i) got.push_back(v.GetIntAt(i));
    EXPECT_EQ(got, c.expected) << c.what;
    // Both arrays are freed each round, so the next case can declare v and w again from scratch.
    params.FreeItem(*params.FindParam("w"));
    params.FreeItem(v);
  }
}

// Source elements are converted to the destination's type; adding s to itself doubles 3 to 6
// elements, and inserting a plain value adds one element.
TEST_F(ArrayFunctionsTest, AddArrayConvertsToTheDestinationsTypeAndMayAddToItself) {
  TParamCollectionItem& s = Strs("s", {"a"});
  Ints("n", {1, 2});
  EXPECT_EQ(Run(TSysFunc::AddArray, {Ref("s"), Ref("n")}).GetAsInt(), 3);
  EXPECT_EQ(Elements(s), (Texts{"a", "1", "2"}));
  EXPECT_EQ(Run(TSysFunc::AddArray, {Ref("s"), Ref("s")}).GetAsInt(), 6);
  EXPECT_EQ(Elements(s), (Texts{"a", "1", "2", "a", "1", "2"}));
  EXPECT_EQ(Run(TSysFunc::InsertArray, {Ref("s"), Int(1), Str("x")}).GetAsInt(), 7);
  EXPECT_EQ(Elements(s), (Texts{"a", "x", "1", "2", "a", "1", "2"}));
}

// Each call returns the count it left unchanged: the grid keeps 4 elements and 2 dimensions, and
// w, when it is the destination, keeps its 2.
TEST_F(ArrayFunctionsTest, TwoDimensionalArraysAreLeftAlone) {
  TParamCollectionItem& grid = Declare("grid", PT_INT);
  Run(TSysFunc::SetArray, {Ref("grid"), Int(2), Int(2)});
  Ints("w", {8, 9});
  EXPECT_EQ(Run(TSysFunc::AddArray, {Ref("grid"), Ref("w")}).GetAsInt(), 4);
  EXPECT_EQ(Run(TSysFunc::InsertArray, {Ref("w"), Int(0), Ref("grid")}).GetAsInt(), 2);
  EXPECT_EQ(Run(TSysFunc::DeleteArray, {Ref("grid"), Int(0), Int(1)}).GetAsInt(), 4);
  EXPECT_EQ(grid.Count(), 4);
  EXPECT_EQ(grid.DimCount(), 2);
}

// A negative count raises the index error before any element is removed; the smallest int does the
// same.
TEST_F(ArrayFunctionsTest, DeleteArrayWithANegativeCountRaisesTheIndexError) {
  TParamCollectionItem& v = Ints("v", {0, 1, 2, 3, 4});
  EXPECT_EQ(RunError(TSysFunc::DeleteArray, {Ref("v"), Int(2), Int(-1)}), texts::kArrayIndexInvalid);
  EXPECT_EQ(v.Count(), 5);
  EXPECT_EQ(RunError(TSysFunc::DeleteArray, {Ref("v"), Int(0), Int(-2147483647 - 1)}), texts::kArrayIndexInvalid);
}

// CopyArray takes the source's 2 by 3 shape and converts each float 1.5 to the text "1.5".
TEST_F(ArrayFunctionsTest, CopyArrayTakesShapeAndConvertsElements) {
  Declare("f", PT_FLOAT);
  Run(TSysFunc::SetArray, {Ref("f"), Int(2), Int(3)});
  Run(TSysFunc::FillMem, {Ref("f"), Str("1.5")});
  TParamCollectionItem& s = Declare("s", PT_STR);
  EXPECT_TRUE(Run(TSysFunc::CopyArray, {Ref("s"), Ref("f")}).GetAsBool());
  EXPECT_EQ(s.Count(), 6);
  EXPECT_EQ(s.DimCount(), 2);
  EXPECT_EQ(s.DimSize(1), 3);
  EXPECT_EQ(s.GetStrAt(5), "1.5");
}

// The call returns false for an empty or unknown name and keeps the earlier binding, so TempName
// is still "x"; writes through @Temp then reach x itself.
TEST_F(ArrayFunctionsTest, AssignTempBindsOnlyExistingNames) {
  TParamCollectionItem& x = Declare("x", PT_INT);
  x.SetAsInt(4);
  EXPECT_TRUE(Run(TSysFunc::AssignTemp, {Str("x")}).GetAsBool());
  EXPECT_EQ(params.FindParam("@Temp")->GetAsInt(), 4);
  EXPECT_FALSE(Run(TSysFunc::AssignTemp, {Str("")}).GetAsBool());
  EXPECT_FALSE(Run(TSysFunc::AssignTemp, {Str("missing")}).GetAsBool());
  EXPECT_EQ(params.TempName(), "x");
  params.FindParam("@Temp")->SetAsInt(9);
  EXPECT_EQ(x.GetAsInt(), 9);
  // Bound to itself it reads as no variable instead of recursing.
  EXPECT_TRUE(Run(TSysFunc::AssignTemp, {Str("@Temp")}).GetAsBool());
  EXPECT_EQ(params.FindParam("@Temp")->GetAsInt(), 0);
}

TEST_F(ArrayFunctionsTest, DeleteStackDropsAFrameAndLowersTheLaterFrameIds) {
  // Three pushes make the current frame id 3; locals are tied to frame ids 1, 2 and 3.
  TCallMan call_man;
  TStackList& stack = call_man.Stack();
  stack.Push().page_name = "p0";
  stack.Push().page_name = "p1";
  stack.Push().page_name = "p2";
  ASSERT_EQ(params.CurrentFrameId(), 3);
  const auto local = [&](const char* name, std::int32_t frame) -> TParamCollectionItem& {
    TParamCollectionItem& item = Declare(name, PT_INT);
    item.ApplyScope(TVarScope::kLocal, frame);
    return item;
  };
  local("at1", 1);
  TParamCollectionItem& at2 = local("at2", 2);
  TParamCollectionItem& mine = local("mine", 3);
  Declare("global", PT_INT);

  // Arguments -1 and 3 are refused and leave the stack's three entries in place.
  EXPECT_FALSE(Run(TSysFunc::DeleteStack, {Int(-1)}).GetAsBool());
  EXPECT_FALSE(Run(TSysFunc::DeleteStack, {Int(3)}).GetAsBool());
  EXPECT_EQ(stack.Count(), 3);

  // Argument 1 removes the entry "p1" and frees the locals of frame 1, while the frames after it
  // move down one id: at2 becomes frame 1 and mine frame 2.
  EXPECT_TRUE(Run(TSysFunc::DeleteStack, {Int(1)}).GetAsBool());
  EXPECT_EQ(stack.Count(), 2);
  EXPECT_EQ(stack.Get(0).page_name, "p0");
  EXPECT_EQ(stack.Get(1).page_name, "p2");
  EXPECT_EQ(params.FindParam("at1"), nullptr);
  EXPECT_EQ(at2.FrameId(), 1);
  EXPECT_EQ(mine.FrameId(), 2);
  // The running page still sees its own locals.
  EXPECT_EQ(params.CurrentFrameId(), 2);
  EXPECT_EQ(params.FindParam("mine"), &mine);
  EXPECT_NE(params.FindParam("global"), nullptr);
}

}  // namespace
}  // namespace vorn
