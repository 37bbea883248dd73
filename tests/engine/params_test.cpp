/*
 * Tests the script engine's parameter values. The four element classes made by type code cover
 * integers, floats, flags and strings, and the tests check how each converts on get and set, how
 * arrays are shaped and indexed, copying and conversion between classes, searching, and the binary
 * stream format and its load checks. A second group covers the by-name reference, which forwards
 * reads and writes to a value found through the current reference resolver. In those tests a
 * resolver installed for the test's lifetime maps names to holders. References can then resolve,
 * lose their target when a holder is erased, or end unresolved on a cycle.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/custom_param.h"
#include "engine/param_var.h"
#include "engine/script_error.h"
#include "engine/typed_params.h"
#include "foundation/stream.h"
#include "foundation/system_texts.h"

namespace {

using namespace vorn;

// Returns null for type codes the factory does not know; the factory test expects this for 5 and
// 0x7F.
std::unique_ptr<TCustomParam> Make(std::uint8_t type) { return CreateParamByType(type); }

// Gives the message of an EScriptError thrown by f, or "(none)" when f returns normally. Any other
// exception type passes through and fails the test.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EScriptError& e) {
    return e.what();
  }
  return "(none)";
}

// Writes the value into a fresh memory stream and returns every byte written, so tests can compare
// the exact stream layout.
std::vector<std::uint8_t> Saved(const TCustomParam& value) {
  TMemoryStream stream;
  value.SaveToStream(stream);
  return stream.Bytes();
}

// Type codes 1 to 4 each start as a single zero element in one dimension. DimSize past DimCount,
// as at 5, still reads 1.
TEST(Params, FreshValueHasOneZeroElement) {
  for (std::uint8_t type = 1; type <= 4; ++type) {
    auto value = Make(type);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->ParamType(), type);
    EXPECT_EQ(value->Count(), 1);
    EXPECT_EQ(value->DimCount(), 1);
    EXPECT_EQ(value->DimSize(0), 1);
    EXPECT_EQ(value->DimSize(5), 1);
    EXPECT_EQ(value->GetAsInt(), 0);
    EXPECT_EQ(value->GetAsString(), type == PT_BOOL ? "FALSE" : type == PT_STR ? "" : "0");
  }
}

// With the top bit masked, 0x81 and 0x84 give the same classes as 1 and 4. Code 0 gives a
// reference, not an element class.
TEST(Params, CreateParamByTypeIgnoresTheTopBit) {
  EXPECT_EQ(Make(0x81)->ParamType(), PT_INT);
  EXPECT_EQ(Make(0x84)->ParamType(), PT_STR);
  EXPECT_NE(dynamic_cast<TParamVar*>(Make(0).get()), nullptr);
  EXPECT_EQ(Make(5), nullptr);
  EXPECT_EQ(Make(0x7F), nullptr);
}

// Every getter of every element class, from one stored element.
TEST(Params, GettersConvertByTable) {
  struct Case {
    std::uint8_t type;
    const char* stored;  // set through SetAsString of a string, then converted by the table
    std::int32_t as_int;
    long double as_float;
    bool as_bool;
    const char* as_str;
  };
  // Float to int truncates toward zero, so 2.9 gives 2 and -2.9 gives -2. A flag parses only the
  // exact text "TRUE", so "true" stores FALSE. A string reads as an int only when it is
  // whole-number text ("1.5" gives 0) and as true only when it is "TRUE".
  const Case cases[] = {
      {PT_INT, "-7", -7, -7.0L, true, "-7"},
      {PT_INT, "0", 0, 0.0L, false, "0"},
      {PT_FLOAT, "2.9", 2, 2.9L, true, "2.9"},
      {PT_FLOAT, "-2.9", -2, -2.9L, true, "-2.9"},
      {PT_FLOAT, "0", 0, 0.0L, false, "0"},
      {PT_BOOL, "TRUE", 1, 1.0L, true, "TRUE"},
      {PT_BOOL, "true", 0, 0.0L, false, "FALSE"},
      {PT_STR, "1.5", 0, 1.5L, false, "1.5"},
      {PT_STR, "42", 42, 42.0L, false, "42"},
      {PT_STR, "TRUE", 0, 0.0L, true, "TRUE"},
      {PT_STR, "abc", 0, 0.0L, false, "abc"},
  };
  // The element-0 getters must agree with the scalar getters for every case.
  for (const auto& c : cases) {
    auto value = Make(c.type);
    value->SetAsString(c.stored);
    EXPECT_EQ(value->GetAsInt(), c.as_int) << int(c.type) << c.stored;
    EXPECT_EQ(value->GetAsFloat(), c.as_float) << int(c.type) << c.stored;
    EXPECT_EQ(value->GetAsBool(), c.as_bool) << int(c.type) << c.stored;
    EXPECT_EQ(value->GetAsString(), c.as_str) << int(c.type) << c.stored;
    EXPECT_EQ(value->GetIntAt(0), c.as_int);
    EXPECT_EQ(value->GetStrAt(0), c.as_str);
  }
}

// Every setter into every element class, read back in the class's own terms (as string).
TEST(Params, SettersConvertByTable) {
  enum Setter { kInt, kFloat, kBool, kStr };
  struct Case {
    std::uint8_t type;
    Setter setter;
    std::int32_t i;
    long double x;
    bool b;
    const char* s;
    const char* stored;
  };
  // Any non-zero int or float sets a flag (-3 and 0.1 give TRUE). An int parses only whole-number
  // text, and a float gives 0 for "x". A float of 1e15 prints in the engine's exponent form
  // "1E15".
  const Case cases[] = {
      {PT_INT, kInt, 5, 0, false, "", "5"},
      {PT_INT, kFloat, 0, 2.9L, false, "", "2"},
      {PT_INT, kFloat, 0, -2.9L, false, "", "-2"},
      {PT_INT, kBool, 0, 0, true, "", "1"},
      {PT_INT, kStr, 0, 0, false, "1.5", "0"},
      {PT_INT, kStr, 0, 0, false, "-12", "-12"},
      {PT_FLOAT, kInt, 3, 0, false, "", "3"},
      {PT_FLOAT, kFloat, 0, 0.25L, false, "", "0.25"},
      {PT_FLOAT, kBool, 0, 0, true, "", "1"},
      {PT_FLOAT, kStr, 0, 0, false, "1.5", "1.5"},
      {PT_FLOAT, kStr, 0, 0, false, "x", "0"},
      {PT_BOOL, kInt, -3, 0, false, "", "TRUE"},
      {PT_BOOL, kInt, 0, 0, false, "", "FALSE"},
      {PT_BOOL, kFloat, 0, 0.1L, false, "", "TRUE"},
      {PT_BOOL, kBool, 0, 0, true, "", "TRUE"},
      {PT_BOOL, kStr, 0, 0, false, "TRUE", "TRUE"},
      {PT_BOOL, kStr, 0, 0, false, "true", "FALSE"},
      {PT_STR, kInt, -5, 0, false, "", "-5"},
      {PT_STR, kFloat, 0, 1e15L, false, "", "1E15"},
      {PT_STR, kBool, 0, 0, false, "", "FALSE"},
      {PT_STR, kStr, 0, 0, false, "x y", "x y"},
  };
  // Each case is applied twice, once through the scalar setter and once through the indexed setter
  // at element 0, and both must store the same text.
  for (const auto& c : cases) {
    auto scalar = Make(c.type);
    auto indexed = Make(c.type);
    switch (c.setter) {
      case kInt: scalar->SetAsInt(c.i); indexed->SetIntAt(0, c.i); break;
      case kFloat: scalar->SetAsFloat(c.x); indexed->SetFloatAt(0, c.x); break;
      case kBool: scalar->SetAsBool(c.b); indexed->SetBoolAt(0, c.b); break;
      case kStr: scalar->SetAsString(c.s); indexed->SetStrAt(0, c.s); break;
    }
    EXPECT_EQ(scalar->GetAsString(), c.stored) << int(c.type) << "/" << c.setter;
    EXPECT_EQ(indexed->GetAsString(), c.stored) << int(c.type) << "/" << c.setter;
  }
}

TEST(Params, DimensionsShapeAndIndexChecks) {
  TParamInt value;
  const std::int32_t dims[] = {2, 3};
  // Extents {2, 3} multiply to 6 elements, all zero, and the flat indexes run from 0 to 5.
  value.SetDims(dims);
  EXPECT_EQ(value.Count(), 6);
  EXPECT_EQ(value.DimCount(), 2);
  EXPECT_EQ(value.DimSize(1), 3);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(value.GetIntAt(i), 0);
  value.SetIntAt(5, 9);
  EXPECT_EQ(value.GetIntAt(5), 9);
  // Index 6, one past the end, and -1 both raise the same script error; neither write nor read
  // changes the shape.
  EXPECT_EQ(ErrorOf([&] { value.SetIntAt(6, 1); }), texts::kArrayIndexInvalid);
  EXPECT_EQ(ErrorOf([&] { value.GetIntAt(-1); }), texts::kArrayIndexInvalid);
  EXPECT_EQ(value.Count(), 6);  // indexed writes keep the shape
  // On a dimensioned value the scalar setter drops the shape: one element, one dimension, no
  // extents.
  value.SetAsInt(1);
  EXPECT_EQ(value.Count(), 1);
  EXPECT_EQ(value.DimCount(), 1);
  EXPECT_TRUE(value.Extents().empty());
  EXPECT_EQ(value.GetAsInt(), 1);
}

// SetCount gives three elements but no extents, so the scalar setter leaves all three in place,
// unlike the dimensioned case above.
TEST(Params, ScalarSetterKeepsElementsOfAnUndimensionedValue) {
  TParamStr value;
  value.SetCount(3);
  value.SetStrAt(2, "c");
  value.SetAsString("a");
  EXPECT_EQ(value.Count(), 3);
  EXPECT_EQ(value.GetStrAt(2), "c");
}

// Each rejected extent list must leave the earlier shape [4] untouched, so validation happens
// before any resize.
TEST(Params, BadExtentsFailBeforeAnythingChanges) {
  TParamInt value;
  const std::int32_t ok[] = {4};
  value.SetDims(ok);
  const std::int32_t zero[] = {2, 0};
  // 配列の要素数[2,0]が不正です
  EXPECT_EQ(ErrorOf([&] { value.SetDims(zero); }),
            "\x94\x7a\x97\xf1\x82\xcc\x97\x76\x91\x66\x90\x94\x5b\x32\x2c\x30\x5d\x82\xaa\x95\x73\x90\xb3\x82\xc5\x82\xb7");
  EXPECT_EQ(value.Count(), 4);
  EXPECT_EQ(value.DimSize(0), 4);
  const std::int32_t negative[] = {-1};
  // ExtentErrorText builds the message for the given extents, so it matches whatever list was
  // refused.
  EXPECT_EQ(ErrorOf([&] { value.SetDims(negative); }), ExtentErrorText(negative));
  // The product must not wrap: 65536 x 65536 is 0 in 32 bits.
  const std::int32_t huge[] = {65536, 65536};
  EXPECT_EQ(ErrorOf([&] { value.SetDims(huge); }), ExtentErrorText(huge));
  // After the wrapping product is refused, the value still holds the four elements from [4].
  EXPECT_EQ(value.Count(), 4);
  const std::int32_t none[] = {0};
  // An empty extent list is no error. It resets the value to a single element.
  EXPECT_EQ(ErrorOf([&] { value.SetDims(std::span<const std::int32_t>(none, 0)); }), "(none)");
  EXPECT_EQ(value.Count(), 1);
}

// A fill of another type is ignored: the int, string and flag fills leave the floats at zero, and
// only FillFloat writes them.
TEST(Params, FillsOnlyTheirOwnType) {
  TParamFloat floats;
  floats.SetCount(3);
  floats.FillInt(3);
  floats.FillStr("x");
  floats.FillBool(true);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(floats.GetFloatAt(i), 0.0L);
  floats.FillFloat(1.5L);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(floats.GetFloatAt(i), 1.5L);
  TParamStr strs;
  strs.SetCount(2);
  strs.FillInt(3);
  EXPECT_EQ(strs.GetStrAt(1), "");
  strs.FillStr("z");
  EXPECT_EQ(strs.GetStrAt(1), "z");
}

// CopyMem takes both the elements and the extents from a source of the same class.
TEST(Params, CopyMemNeedsTheSameClassAndTakesTheShape) {
  TParamInt source;
  const std::int32_t dims[] = {2, 2};
  source.SetDims(dims);
  source.SetIntAt(3, 7);
  TParamInt target;
  target.CopyMem(source);
  EXPECT_EQ(target.Count(), 4);
  EXPECT_EQ(target.DimCount(), 2);
  EXPECT_EQ(target.GetIntAt(3), 7);
  TParamInt plain;
  plain.SetAsInt(4);
  target.CopyMem(plain);
  // Copying an undimensioned scalar leaves the target with extents [1], not with no extents.
  EXPECT_EQ(target.Extents(), std::vector<std::int32_t>{1});  // becomes dimensioned [1]
  EXPECT_EQ(target.GetAsInt(), 4);
  TParamFloat other;
  // A source of another class is refused with a script error, and the target keeps its value 4.
  EXPECT_EQ(ErrorOf([&] { target.CopyMem(other); }), texts::kCopyMemTypeMismatch);
  EXPECT_EQ(target.GetAsInt(), 4);
}

// ConvertFrom takes the source's shape and converts each element by the setter rules. Floats to
// ints truncate (1.9 gives 1, -2.5 gives -2), and the string "1.9" gives a false flag because only
// "TRUE" is true.
TEST(Params, ConvertFromTakesShapeAndConvertsEachElement) {
  TParamFloat source;
  const std::int32_t dims[] = {3};
  source.SetDims(dims);
  source.SetFloatAt(0, 1.9L);
  source.SetFloatAt(1, -2.5L);
  source.SetFloatAt(2, 0.5L);
  TParamStr text;
  text.ConvertFrom(source);
  EXPECT_EQ(text.Count(), 3);
  EXPECT_EQ(text.GetStrAt(1), "-2.5");
  TParamInt ints;
  ints.ConvertFrom(source);
  EXPECT_EQ(ints.GetIntAt(0), 1);
  EXPECT_EQ(ints.GetIntAt(1), -2);
  TParamFlag flags;
  flags.ConvertFrom(text);
  EXPECT_FALSE(flags.GetBoolAt(0));
}

// The second argument makes the match case-sensitive, and the third lets the text match anywhere
// inside an element. The first matching index is returned, or -1. "B" matches case-sensitively
// only inside "xBx" at 2.
TEST(Params, IndexOfModes) {
  TParamStr value;
  value.SetCount(3);
  value.SetStrAt(0, "zz");
  value.SetStrAt(1, "ab");
  value.SetStrAt(2, "xBx");
  EXPECT_EQ(value.IndexOf("AB", false, false), 1);
  EXPECT_EQ(value.IndexOf("AB", true, false), -1);
  EXPECT_EQ(value.IndexOf("ab", true, false), 1);
  EXPECT_EQ(value.IndexOf("b", false, true), 1);
  EXPECT_EQ(value.IndexOf("B", true, true), 2);
  EXPECT_EQ(value.IndexOf("q", false, true), -1);
  TParamInt numbers;
  numbers.SetCount(2);
  numbers.SetIntAt(1, 12);
  // Integers are searched through their string form, so "12" finds element 1.
  EXPECT_EQ(numbers.IndexOf("12", true, false), 1);
}

// Layout: a 32-bit little-endian extent count, the extents, a 32-bit element count, then the
// elements. Ints take 4 bytes in two's complement (-2 is FE FF FF FF), flags one byte, and strings
// a 4-byte length followed by their bytes. Floats take 10 bytes in the x87 80-bit extended format:
// 1.0 has mantissa 0x8000000000000000 and exponent 0x3FFF. An undimensioned value writes extent
// count 0 and element count 1.
TEST(Params, StreamFormatByClass) {
  TParamInt ints;
  const std::int32_t dims[] = {2};
  ints.SetDims(dims);
  ints.SetIntAt(1, -2);
  EXPECT_EQ(Saved(ints), (std::vector<std::uint8_t>{1, 0, 0, 0, 2, 0, 0, 0,  // one extent: 2
                                                    2, 0, 0, 0,              // two elements
                                                    0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
  TParamFloat floats;
  floats.SetAsFloat(1.0L);
  EXPECT_EQ(Saved(floats), (std::vector<std::uint8_t>{0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}));
  TParamFlag flags;
  flags.SetAsBool(true);
  EXPECT_EQ(Saved(flags), (std::vector<std::uint8_t>{0, 0, 0, 0, 1, 0, 0, 0, 1}));
  TParamStr strs;
  strs.SetAsString("ab");
  EXPECT_EQ(Saved(strs), (std::vector<std::uint8_t>{0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 'a', 'b'}));
  TParamVar ref("r");
  ref.SetFlag(3);
  ref.SetElementIndex(5);
  EXPECT_EQ(Saved(ref), (std::vector<std::uint8_t>{0, 0, 0, 0, 1, 0, 0, 0, 'r', 0, 0, 0, 0, 3, 5, 0, 0, 0}));
}

// The stream holds extent count 2, extents 1 and 2, count 3 and then 1, 2, 3. More elements than
// the product of 2 are kept as stored.
TEST(Params, LoadReplacesWholesaleAndAcceptsMoreElementsThanTheExtentsName) {
  // extents [1,2] but 3 elements: accepted as stored.
  TMemoryStream stream(std::vector<std::uint8_t>{2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0,
                                                 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0});
  TParamInt value;
  value.LoadFromStream(stream);
  EXPECT_EQ(value.Count(), 3);
  EXPECT_EQ(value.DimCount(), 2);
  EXPECT_EQ(value.GetIntAt(2), 3);
}

// Elements read back as the setters keep them: integers as stored, any non-zero flag byte as 1.
TEST(Params, LoadedElementsReadAsTheSettersKeepThem) {
  // No extents and three ints stored little-endian. 0x78 0x56 0x34 0x12 reads back as 0x12345678.
  TMemoryStream ints(std::vector<std::uint8_t>{0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF,
                                               0x78, 0x56, 0x34, 0x12});
  TParamInt int_value;
  int_value.LoadFromStream(ints);
  EXPECT_EQ(int_value.Items().Copy(), (std::vector<std::int32_t>{1, -2, 0x12345678}));
  // Flag bytes 0, 7, 1 and 0x80 load as 0, 1, 1, 1 and save back in that normalized form.
  TMemoryStream flags(std::vector<std::uint8_t>{0, 0, 0, 0, 4, 0, 0, 0, 0, 7, 1, 0x80});
  TParamFlag flag_value;
  flag_value.LoadFromStream(flags);
  EXPECT_EQ(flag_value.Items().Copy(), (std::vector<std::uint8_t>{0, 1, 1, 1}));
  EXPECT_EQ(Saved(flag_value), (std::vector<std::uint8_t>{0, 0, 0, 0, 4, 0, 0, 0, 0, 1, 1, 1}));
}

// A value grown one element at a time moves its elements a few times, not at every step.
TEST(Params, GrowingByStepsMovesTheElementsRarely) {
  // Growing one element at a time up to 4096 must change capacity at most 16 times. Doubling stays
  // near a dozen, while growth by one each step would give thousands.
  TParamInt value;
  int moves = 0;
  std::size_t room = value.Items().capacity();
  for (std::int32_t n = 1; n <= 4096; ++n) {
    value.SetCount(n);
    if (value.Items().capacity() != room) ++moves;
    room = value.Items().capacity();
  }
  EXPECT_LE(moves, 16);
}

// The records name [16777216] with one string "ab", [65536, 65536] with one empty string, and [2,
// 2] with three strings. Each names more elements than it stores; the loader refuses them, where
// the earlier [1, 2] record storing three was accepted.
TEST(Params, LoadRefusesExtentsBeyondTheStoredElements) {
  // A copy of the value would cost what its extents multiply to: 16,777,216 strings of one that
  // was stored would be half a gigabyte from a few bytes.
  const std::vector<std::vector<std::uint8_t>> claims = {
      {1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 2, 0, 0, 0, 'a', 'b'},              // [16777216], one
      {2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0},            // [65536,65536], one
      {2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // [2,2], three
  };
  for (std::size_t i = 0; i < claims.size(); ++i) {
    TMemoryStream stream(claims[i]);
    TParamStr value;
    // Every refused load must leave the fresh single-element value as it was.
    EXPECT_THROW(value.LoadFromStream(stream), EReadError) << i;
    EXPECT_EQ(value.Count(), 1) << i;
    EXPECT_EQ(value.DimCount(), 1) << i;
  }
  // As many as they name loads, and copies to as many.
  TMemoryStream exact(std::vector<std::uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 'a', 1, 0, 0, 0, 'b'});
  TParamStr value;
  value.LoadFromStream(exact);
  TParamStr copy;
  copy.ConvertFrom(value);
  EXPECT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.GetStrAt(1), "b");
}

TEST(Params, LoadRejectsBrokenRecords) {
  // The records hold zero elements, count -1, an extent of 0, an extent count of 0x7FFFFFFF with
  // no data behind it, a count of 65535 with one int, and a count of 2 with one int.
  const std::vector<std::vector<std::uint8_t>> broken = {
      {0, 0, 0, 0, 0, 0, 0, 0},                    // no elements
      {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},        // negative count
      {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},  // extent 0
      {0xFF, 0xFF, 0xFF, 0x7F},                    // extent count beyond the data
      {0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 1, 0, 0, 0},  // count beyond the data
      {0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0},        // second element missing
  };
  for (std::size_t i = 0; i < broken.size(); ++i) {
    TMemoryStream stream(broken[i]);
    TParamInt value;
    // Each one throws a read error and leaves the value at a single element.
    EXPECT_THROW(value.LoadFromStream(stream), EReadError) << i;
    EXPECT_EQ(value.Count(), 1) << i;
  }
}

// Owns a named value and exposes it to the resolver. Destroying the holder also destroys the value
// a reference may point at.
struct Holder : TValueHolder {
  Holder(std::string n, std::unique_ptr<TCustomParam> v) : name(std::move(n)), value(std::move(v)) {}
  TCustomParam* HeldValue() const override { return value.get(); }
  std::string_view HeldName() const override { return name; }
  std::string name;
  std::unique_ptr<TCustomParam> value;
};

// Installs itself as the reference resolver when built and restores the previous one when
// destroyed, so names live only for one test. Lookup is by exact name and yields null when the
// name is absent.
struct MapResolver : TReferenceResolver {
  MapResolver() { previous = SetReferenceResolver(this); }
  ~MapResolver() override { SetReferenceResolver(previous); }
  TValueHolder* FindForReference(std::string_view name) override {
    auto it = holders.find(std::string(name));
    return it == holders.end() ? nullptr : it->second.get();
  }
  // Adding a name that already exists replaces, and thereby destroys, the older holder.
  Holder& Add(const std::string& name, std::unique_ptr<TCustomParam> value) {
    auto& slot = holders[name];
    slot = std::make_unique<Holder>(name, std::move(value));
    return *slot;
  }
  std::map<std::string, std::unique_ptr<Holder>> holders;
  TReferenceResolver* previous;
};

// With no target a reference reports PT_NONE, reads as zero, empty or false, finds nothing, and
// drops every write.
TEST(ParamVar, UnresolvedReadsZeroAndIgnoresWrites) {
  TParamVar ref("nothing");
  EXPECT_EQ(ref.ParamType(), PT_NONE);
  EXPECT_EQ(ref.GetAsInt(), 0);
  EXPECT_EQ(ref.GetAsString(), "");
  EXPECT_FALSE(ref.GetAsBool());
  EXPECT_EQ(ref.IndexOf("", false, false), -1);
  ref.SetAsInt(5);
  ref.SetIntAt(3, 5);
  ref.FillInt(1);
  EXPECT_EQ(ref.GetIntAt(3), 0);
}

// Scalar access uses the stored element index (5 of a 2 by 3 array). Indexed access uses the
// caller's index as given, not offset by the stored one. Shape queries report the target's shape.
TEST(ParamVar, ForwardsScalarsAtTheStoredIndexAndIndexedAtTheCallers) {
  MapResolver resolver;
  auto& array = resolver.Add("arr", std::make_unique<TParamInt>());
  const std::int32_t dims[] = {2, 3};
  array.value->SetDims(dims);
  TParamVar ref("arr");
  ref.Resolve();
  ref.SetElementIndex(5);
  ref.SetAsInt(9);
  EXPECT_EQ(array.value->GetIntAt(5), 9);
  EXPECT_EQ(array.value->Count(), 6);  // the target keeps its dimensions
  EXPECT_EQ(ref.GetAsString(), "9");
  ref.SetIntAt(1, 4);  // not 5 + 1
  EXPECT_EQ(array.value->GetIntAt(1), 4);
  EXPECT_EQ(ref.ParamType(), PT_INT);
  EXPECT_EQ(ref.Count(), 6);
  EXPECT_EQ(ref.DimCount(), 2);
  // Index 6 is past the six elements, so the scalar read raises the index error.
  ref.SetElementIndex(6);
  EXPECT_EQ(ErrorOf([&] { ref.GetAsInt(); }), texts::kArrayIndexInvalid);
}

// Resolving to a holder that contains another reference follows it to the array and takes over its
// element index 2.
TEST(ParamVar, ResolvingTakesOverTheIndexOfAReference) {
  MapResolver resolver;
  auto& array = resolver.Add("arr", std::make_unique<TParamStr>());
  array.value->SetCount(4);
  array.value->SetStrAt(2, "two");
  auto element = std::make_unique<TParamVar>("arr");
  element->Resolve();
  element->SetElementIndex(2);
  resolver.Add("____d_0", std::move(element));
  TParamVar operand("____d_0");
  operand.Resolve();
  EXPECT_EQ(operand.ElementIndex(), 2);
  EXPECT_EQ(operand.GetAsString(), "two");
  // Resolving a name the resolver cannot find raises a script error rather than staying
  // unresolved.
  TParamVar missing("zz");
  // "zz" 変数がありません
  EXPECT_EQ(ErrorOf([&] { missing.Resolve(); }), "\x22\x7a\x7a\x22\x20\x95\xcf\x90\x94\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1");
}

// Erasing the holder destroys its value, and the reference then reports no target, reads 0 and
// ignores writes.
TEST(ParamVar, FreedTargetReadsAsUnresolved) {
  MapResolver resolver;
  resolver.Add("v", std::make_unique<TParamInt>()).value->SetAsInt(3);
  TParamVar ref("v");
  ref.Resolve();
  EXPECT_EQ(ref.GetAsInt(), 3);
  resolver.holders.erase("v");
  EXPECT_EQ(ref.Target(), nullptr);
  EXPECT_EQ(ref.GetAsInt(), 0);
  ref.SetAsInt(4);  // ignored, touches nothing
}

TEST(ParamVar, ReferenceCycleEndsAsUnresolved) {
  MapResolver resolver;
  resolver.Add("a", std::make_unique<TParamVar>("b"));
  resolver.Add("b", std::make_unique<TParamVar>("a"));
  // Both references in the cycle are resolved first, so the chain from "a" loops back to itself.
  static_cast<TParamVar*>(resolver.holders["a"]->value.get())->Resolve();
  static_cast<TParamVar*>(resolver.holders["b"]->value.get())->Resolve();
  TParamVar ref("a");
  ref.Resolve();
  EXPECT_EQ(ref.GetAsInt(), 0);
  ref.SetAsInt(1);
}

// Link attaches the reference straight to the holder "t", while its own name stays "r".
TEST(ParamVar, LoadLinksTheTargetByName) {
  MapResolver resolver;
  resolver.Add("t", std::make_unique<TParamInt>()).value->SetAsInt(8);
  TParamVar saved("r");
  saved.Link(resolver.holders["t"].get());
  saved.SetFlag(1);
  saved.SetElementIndex(0);
  TMemoryStream stream;
  saved.SaveToStream(stream);
  // The stream is rewound so the load reads from the first byte.
  stream.SetPosition(0);
  TParamVar loaded;
  loaded.LoadFromStream(stream);
  EXPECT_EQ(loaded.Name(), "r");
  EXPECT_EQ(loaded.Flag(), 1);
  // The load finds "t" again through the resolver, so the reference reads 8.
  EXPECT_EQ(loaded.GetAsInt(), 8);
  resolver.holders.erase("t");
  // Rewound again to load the same bytes after "t" has been erased.
  stream.SetPosition(0);
  TParamVar orphan;
  orphan.LoadFromStream(stream);  // missing target: stays unresolved, no error
  EXPECT_EQ(orphan.Target(), nullptr);
}

}  // namespace
