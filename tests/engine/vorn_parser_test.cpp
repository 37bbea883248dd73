#include "engine/vorn_parser.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>

#include "engine/param_collection.h"
#include "engine/script_error.h"
#include "engine/typed_params.h"
#include "fixture/oplist_writer.h"
#include "foundation/errors.h"
#include "foundation/memory_gate.h"
#include "foundation/system_texts.h"
#include "foundation/vocabulary.h"

namespace {

using namespace vorn;
using fixture::OpOperand;
using fixture::OpRecord;

OpOperand I(std::int32_t v) { return OpOperand::Int(v); }
OpOperand F(long double x) { return OpOperand::Float(x); }
OpOperand B(bool b) { return OpOperand::Flag(b); }
OpOperand S(std::string s) { return OpOperand::Str(std::move(s)); }
OpOperand V(std::string n) { return OpOperand::Var(std::move(n)); }

std::unique_ptr<TVornParser> Load(const std::vector<OpRecord>& operations) {
  TMemoryStream stream(fixture::WriteOperationList(operations));
  auto parser = std::make_unique<TVornParser>();
  parser->LoadFromStream(stream);
  EXPECT_EQ(stream.Remaining(), 0);
  return parser;
}

// The value of a two-operand expression, computed into "____0" and handed out through "____arg".
std::string Binary(std::uint8_t op, OpOperand a, OpOperand b) {
  auto parser = Load({{op, "____0", {a, b}}, {ocTo, "____arg", {V("____0")}}});
  parser->Execute();
  if (parser->Result() == nullptr) return "(none: " + parser->LastError() + ")";
  return parser->Result()->GetAsString();
}

TParamCollectionItem& Declare(TParamCollection& params, std::string_view name, std::uint8_t type) {
  auto& item = params.AddParam(type);
  item.SetName(name);
  return item;
}

TEST(VornParser, GoldenListSpelledOutByHand) {
  const std::vector<std::uint8_t> golden = {
      3, 0, 0, 0,                                                  // three operations
      2,                                                           // ocPlus
      5, 0, 0, 0, '_', '_', '_', '_', '0',                         // target ____0
      2, 0, 0, 0,                                                  // two operands
      2, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F,                    // float 1.0
      2, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0,                    // float -2.5
      11,                                                          // ocFunc
      5, 0, 0, 0, '_', '_', '_', '_', '1',                         // target ____1
      3, 0, 0, 0,                                                  // three arguments
      136,                                                         // function index (Calc)
      2, 0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F,  // float 0.1
      3, 1,                                                        // flag true
      4, 2, 0, 0, 0, 'h', 'i',                                     // string "hi"
      1,                                                           // ocTo
      1, 0, 0, 0, 'x',                                             // target x
      2, 0, 0, 0,                                                  // two operands
      1, 0xFE, 0xFF, 0xFF, 0xFF,                                   // int -2
      0, 5, 0, 0, 0, '_', '_', '_', '_', '0',                      // variable ____0
  };
  TMemoryStream in(golden);
  TVornParser parser;
  parser.LoadFromStream(in);
  ASSERT_EQ(parser.Operations().size(), 3u);
  const auto& plus = *parser.Operations()[0];
  EXPECT_EQ(plus.op, ocPlus);
  EXPECT_EQ(plus.target, "____0");
  EXPECT_EQ(plus.operands[0]->GetAsFloat(), 1.0L);
  EXPECT_EQ(plus.operands[1]->GetAsFloat(), -2.5L);
  const auto& call = *parser.Operations()[1];
  EXPECT_EQ(call.func_index, 136);
  EXPECT_EQ(call.operands[0]->GetAsFloat(), 0.1L);
  EXPECT_EQ(call.operands[1]->ParamType(), PT_BOOL);
  EXPECT_EQ(call.operands[2]->GetAsString(), "hi");
  const auto& to = *parser.Operations()[2];
  EXPECT_EQ(to.operands[0]->GetAsInt(), -2);
  ASSERT_NE(dynamic_cast<TParamVar*>(to.operands[1].get()), nullptr);
  EXPECT_EQ(static_cast<TParamVar&>(*to.operands[1]).Name(), "____0");
  TMemoryStream out;
  parser.SaveToStream(out);
  EXPECT_EQ(out.Bytes(), golden);
  TVornParser copy;
  copy.Assign(parser);
  TMemoryStream copied;
  copy.SaveToStream(copied);
  EXPECT_EQ(copied.Bytes(), golden);
}

TEST(VornParser, TruncatedListsFailCleanly) {
  const auto bytes = fixture::WriteOperationList({{ocFunc, "____1", {F(0.5L), S("abc"), B(true)}, 136},
                                                  {ocTo, "x", {I(3), V("____1")}}});
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    TMemoryStream stream(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)));
    TVornParser parser;
    EXPECT_THROW(parser.LoadFromStream(stream), EReadError) << length;
  }
}

TEST(VornParser, UnknownOperandCodesReadAsNamesAndEmptyStringsAreFine) {
  auto parser = Load({{ocTo, "x", {OpOperand::Named(9, "y"), S("")}}});
  const auto& operands = parser->Operations()[0]->operands;
  ASSERT_NE(dynamic_cast<TParamVar*>(operands[0].get()), nullptr);
  EXPECT_EQ(static_cast<TParamVar&>(*operands[0]).Name(), "y");
  // A string whose stored length is negative is the empty string.
  TMemoryStream stream(std::vector<std::uint8_t>{1, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 4, 0xF0, 0xFF, 0xFF, 0xFF});
  TVornParser negative;
  negative.LoadFromStream(stream);
  EXPECT_EQ(negative.Operations()[0]->target, "");
  EXPECT_EQ(negative.Operations()[0]->operands[0]->GetAsString(), "");
}

TEST(VornParser, OversizedCountsFailBeforeAllocating) {
  const std::vector<std::vector<std::uint8_t>> broken = {
      {0xFF, 0xFF, 0xFF, 0x7F},                                  // operation count
      {0xFF, 0xFF, 0xFF, 0xFF},                                  // negative count
      {1, 0, 0, 0, 1, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F},       // operand count
      {1, 0, 0, 0, 1, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0},             // target length
      {1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0},          // float cut short
  };
  for (std::size_t i = 0; i < broken.size(); ++i) {
    TMemoryStream stream(broken[i]);
    TVornParser parser;
    EXPECT_THROW(parser.LoadFromStream(stream), EReadError) << i;
  }
}

TEST(VornParser, ArithmeticAndComparisonRules) {
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  struct Case {
    std::uint8_t op;
    OpOperand a, b;
    const char* expected;
  };
  const Case cases[] = {
      {ocPlus, I(1), F(2.5L), "3"},          // operand a decides: integer
      {ocPlus, F(2.5L), I(1), "3.5"},
      {ocPlus, S("1"), S("2"), "3"},         // strings add numerically into a string
      {ocPlus, I(2147483647), I(1), "-2147483648"},
      {ocMinus, I(INT32_MIN), I(1), "2147483647"},
      {ocMul, I(65536), I(65536), "0"},
      {ocDiv, I(7), I(2), "3"},
      {ocDiv, F(7), I(2), "3.5"},
      {ocDiv, I(7), F(2), "3"},
      {ocDiv, I(-7), I(2), "-3"},
      {ocDiv, I(INT32_MIN), I(-1), "-2147483648"},
      {ocMod, I(-7), I(2), "-1"},
      {ocMod, I(7), I(-2), "1"},
      {ocMod, I(INT32_MIN), I(-1), "0"},
      {ocOr, I(12), I(3), "15"},
      {ocAnd, I(12), I(10), "8"},
      {ocXor, I(12), I(10), "6"},
      {ocShiftR, I(-1), I(28), "15"},
      {ocShiftL, I(1), I(33), "2"},          // by b mod 32
      {ocShiftL, I(1), I(31), "-2147483648"},
      {ocComboStr, S("a"), I(1), "a1"},
      {ocComboStr, F(0.5L), B(true), "0.5TRUE"},
      {ocSmall, I(1), F(1.5L), "FALSE"},     // 1 < 1 by the integer rule
      {ocBig, F(1.5L), I(1), "TRUE"},
      {ocSmall, S("10"), S("9"), "TRUE"},    // bytes, not numbers
      {ocSmall, S("a"), S("\x83\x41"), "TRUE"},  // unsigned bytes
      {ocEqual, S("a"), S("A"), "FALSE"},
      {ocNEqual, I(3), I(3), "FALSE"},
      {ocEBig, I(3), I(3), "TRUE"},
      {ocESmall, I(4), I(3), "FALSE"},
      {ocSmall, B(false), B(true), "TRUE"},
      {ocEqual, F(nan), F(1), "TRUE"},
      {ocSmall, F(nan), F(1), "TRUE"},
      {ocESmall, F(1), F(nan), "TRUE"},
      {ocBig, F(nan), F(1), "FALSE"},
      {ocEBig, F(nan), F(1), "FALSE"},
      {ocNEqual, F(nan), F(nan), "FALSE"},
  };
  TParamCollection params;
  for (const auto& c : cases) {
    EXPECT_EQ(Binary(c.op, c.a, c.b), c.expected) << vocabulary::kOperationNames[c.op] << " " << c.a.int_value
                                                  << "/" << static_cast<double>(c.a.float_value) << c.a.text;
  }
  EXPECT_EQ(params.Count(), 50);  // every temporary removed
}

TEST(VornParser, FailuresEndTheRunSilentlyAndKeepEarlierAssignments) {
  TParamCollection params;
  Declare(params, "x", PT_INT);
  Declare(params, "y", PT_INT);
  Declare(params, "f", PT_FLOAT);
  struct Case {
    std::vector<OpRecord> failing;
    std::string why;  // empty: any message
  };
  const Case cases[] = {
      {{{ocDiv, "____0", {I(1), I(0)}}}, ""},
      {{{ocMod, "____0", {I(1), I(0)}}}, ""},
      {{{ocDiv, "f", {F(1), F(0)}}}, ""},
      {{{ocMul, "f", {F(1e4000L), F(1e4000L)}}}, ""},   // overflow to infinity
      {{{ocMinus, "f", {F(std::numeric_limits<long double>::quiet_NaN()), F(0)}}}, ""},
      {{{ocTo, "x", {V("missing")}}}, FormatText(texts::kVariableMissingFormat, "missing")},
      {{{ocTo, "nowhere", {I(1)}}}, FormatText(texts::kVariableMissingFormat, "nowhere")},
      {{{ocPlus, "____0", {I(1)}}}, ""},                  // too few operands
      {{{ocTo, "____0", {}}}, ""},
      {{{ocFunc, "____0", {I(1)}, 0}}, "system function 0 is not available"},
      {{{ocFunc, "____0", {V("x")}, 2}}, ""},             // GetProp without its second argument
      {{{ocFunc, "____0", {V("x"), I(0x1A2)}, 2}}, std::string(texts::kGetPropArgumentInvalid)},
      {{{ocFunc, "____0", {}, 143}}, ""},                 // no type for an unknown function
      {{{ocNone, "____0", {I(1), S("s")}},},
       std::string(texts::kExpressionInvalidHead) + "____0" + std::string(texts::kExpressionInvalidOperation) +
           "ocNone\r\n1\r\ns"},
      {{{25, "____0", {}}},
       std::string(texts::kExpressionInvalidHead) + "____0" + std::string(texts::kExpressionInvalidOperation) + "25"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    params.FindParam("x")->SetAsInt(0);
    params.FindParam("y")->SetAsInt(0);
    std::vector<OpRecord> operations = {{ocTo, "x", {I(7)}}};
    operations.insert(operations.end(), cases[i].failing.begin(), cases[i].failing.end());
    operations.push_back({ocTo, "y", {I(9)}});
    operations.push_back({ocTo, "____arg", {I(1)}});
    auto parser = Load(operations);
    EXPECT_NO_THROW(parser->Execute()) << i;
    EXPECT_EQ(parser->Result(), nullptr) << i;
    EXPECT_FALSE(parser->LastError().empty()) << i;
    if (!cases[i].why.empty()) {
      EXPECT_EQ(parser->LastError(), cases[i].why) << i;
    }
    EXPECT_EQ(params.FindParam("x")->GetAsInt(), 7) << i;
    EXPECT_EQ(params.FindParam("y")->GetAsInt(), 0) << i;
    EXPECT_EQ(params.Count(), 53) << i;
  }
}

TEST(VornParser, UnknownFunctionsAndOpCodesOnExistingTargetsDoNothing) {
  TParamCollection params;
  Declare(params, "x", PT_INT).SetAsInt(4);
  auto parser = Load({{ocFunc, "x", {I(1)}, 200}, {30, "x", {I(1), I(2)}}, {ocTo, "____arg", {V("x")}}});
  parser->Execute();
  ASSERT_NE(parser->Result(), nullptr) << parser->LastError();
  EXPECT_EQ(parser->Result()->GetAsInt(), 4);
}

TEST(VornParser, TemporariesAreTypedByOperationAndRemoved) {
  TParamCollection params;
  struct Case {
    OpRecord operation;
    std::uint8_t type;
  };
  const Case cases[] = {
      {{ocTo, "____0", {S("s")}}, PT_STR},
      {{ocPlus, "____0", {S("1"), I(2)}}, PT_STR},
      {{ocMinus, "____0", {F(1), I(2)}}, PT_FLOAT},
      {{ocMinus, "____0", {S("1"), F(2)}}, PT_INT},
      {{ocShiftL, "____0", {F(1), I(2)}}, PT_INT},
      {{ocEqual, "____0", {I(1), I(2)}}, PT_BOOL},
      {{ocComboStr, "____0", {I(1), I(2)}}, PT_STR},
      {{ocFunc, "____0", {S("obj"), I(140)}, 2}, PT_INT},     // GetProp of PR_COMPOTYPE
      {{ocFunc, "____0", {S("obj"), I(0x100)}, 2}, PT_STR},   // low 8 bits: PR_NAME
      {{ocFunc, "____0", {S("obj"), I(25)}, 2}, PT_BOOL},
      {{ocFunc, "____0", {S("x")}, 38}, PT_FLOAT},            // Float
  };
  struct Recorder : TSysFuncDispatcher {
    void CallFunction(TParamCollectionItem& target, int, std::span<TCustomParam* const>) override {
      type = target.ParamType();
    }
    std::uint8_t type = 0;
  } recorder;
  SetSysFuncDispatcher(&recorder);
  for (const auto& c : cases) {
    auto parser = Load({c.operation, {ocTo, "____arg", {V("____0")}}});
    parser->Execute();
    ASSERT_NE(parser->Result(), nullptr) << parser->LastError();
    EXPECT_EQ(parser->Result()->ParamType(), c.type) << int(c.operation.op);
    EXPECT_EQ(params.Count(), 50);
  }
  SetSysFuncDispatcher(nullptr);
}

TEST(VornParser, ElementReferences) {
  TParamCollection params;
  auto& array = Declare(params, "a", PT_INT);
  const std::int32_t dims[] = {2, 3};
  array.SetDims(dims);
  auto parser = Load({{ocDimTo, "____d_0", {V("a"), I(1), I(2)}},
                      {ocTo, "____d_0", {I(5)}},
                      {ocDimTo, "____d_1", {V("a"), I(1), I(2)}},
                      {ocPlus, "____0", {V("____d_1"), I(1)}},
                      {ocTo, "____arg", {V("____0")}}});
  parser->Execute();
  ASSERT_NE(parser->Result(), nullptr) << parser->LastError();
  EXPECT_EQ(array.GetIntAt(5), 5);
  EXPECT_EQ(array.Count(), 6);
  EXPECT_EQ(parser->Result()->GetAsInt(), 6);

  struct Case {
    std::vector<OpOperand> operands;
    std::string why;
  };
  const Case cases[] = {
      {{V("a"), I(1)}, "a[1]\r\n" + std::string(texts::kElementSubscriptInvalidSuffix)},
      {{V("a"), I(1), I(2), I(0)}, "a[1,2,0]\r\n" + std::string(texts::kElementSubscriptInvalidSuffix)},
      {{V("a"), I(2), I(0)}, "a[2,0]\r\n" + std::string(texts::kElementIndexOverflowSuffix)},
      {{V("a"), I(0), I(-1)}, std::string(texts::kArrayIndexInvalid)},
      {{V("nope"), I(0)}, FormatText(texts::kVariableMissingFormat, "nope")},
  };
  for (const auto& c : cases) {
    auto bad = Load({{ocDimTo, "____d_0", c.operands}, {ocTo, "____d_0", {I(1)}}});
    bad->Execute();
    EXPECT_EQ(bad->LastError(), c.why);
    EXPECT_EQ(params.Count(), 51);
  }
}

TEST(VornParser, ScalarWriteDropsDimensionsButElementWritesKeepThem) {
  TParamCollection params;
  auto& array = Declare(params, "a", PT_INT);
  const std::int32_t dims[] = {4};
  array.SetDims(dims);
  Load({{ocTo, "a", {I(3)}}})->Execute();
  EXPECT_EQ(array.Count(), 1);
  EXPECT_EQ(array.GetAsInt(), 3);
}

TEST(VornParser, ArgOfAnotherTypeRaisesAndStillRemovesTemporaries) {
  TParamCollection params;
  auto& reference = Declare(params, "r", PT_NONE);
  (void)reference;
  auto parser = Load({{ocTo, "____arg", {V("r")}}});
  try {
    parser->Execute();
    ADD_FAILURE() << "no error";
  } catch (const EScriptError& e) {
    EXPECT_EQ(std::string(e.what()), FormatText(texts::kVariableInvalidFormat, "____arg"));
  }
  EXPECT_EQ(params.FindParam("____arg"), nullptr);
  EXPECT_EQ(params.Count(), 51);
}

TEST(VornParser, ResultIsACopyAndRunsRepeat) {
  TParamCollection params;
  auto& counter = Declare(params, "n", PT_INT);
  auto parser = Load({{ocPlus, "____0", {V("n"), I(1)}}, {ocTo, "n", {V("____0")}}, {ocTo, "____arg", {V("n")}}});
  parser->Execute();
  ASSERT_NE(parser->Result(), nullptr);
  EXPECT_EQ(parser->Result()->GetAsInt(), 1);
  parser->Execute();
  EXPECT_EQ(parser->Result()->GetAsInt(), 2);
  EXPECT_EQ(counter.GetAsInt(), 2);
  // The references hold only names again, so the list saves as it loaded.
  TMemoryStream saved;
  parser->SaveToStream(saved);
  EXPECT_EQ(saved.Bytes(), fixture::WriteOperationList({{ocPlus, "____0", {V("n"), I(1)}},
                                                        {ocTo, "n", {V("____0")}},
                                                        {ocTo, "____arg", {V("n")}}}));
  // An assignment as the last operation leaves no result.
  auto assignment = Load({{ocTo, "n", {I(5)}}});
  assignment->Execute();
  EXPECT_EQ(assignment->Result(), nullptr);
}

// Lookups kept from an earlier run must follow every change of what a name stands for.
TEST(VornParser, RepeatedRunsFollowVariablesMadeFreedRenamedOrScoped) {
  TParamCollection params;
  auto& first = Declare(params, "n", PT_INT);
  first.SetAsInt(1);
  auto parser = Load({{ocPlus, "____0", {V("n"), I(10)}}, {ocTo, "____arg", {V("____0")}}});
  const auto run = [&] {
    parser->Execute();
    return parser->Result() == nullptr ? std::string("none") : parser->Result()->GetAsString();
  };
  EXPECT_EQ(run(), "11");
  const std::uint64_t settled = params.Generation();
  EXPECT_EQ(run(), "11");
  EXPECT_EQ(params.Generation(), settled);  // the run's temporaries leave the lookups alone

  auto& local = Declare(params, "N", PT_INT);  // a local of the current depth hides the global
  local.SetAsInt(2);
  local.SetLocalFlag(1);
  local.SetFrameId(params.CurrentFrameId());
  EXPECT_EQ(run(), "12");
  params.SetCurrentFrameId(params.CurrentFrameId() + 1);  // another depth sees the global again
  EXPECT_EQ(run(), "11");
  params.SetCurrentFrameId(params.CurrentFrameId() - 1);
  local.SetLocalFlag(0);  // no longer local: the global linked first wins
  EXPECT_EQ(run(), "11");
  first.SetName("m");
  EXPECT_EQ(run(), "12");
  params.FreeItem(local);
  EXPECT_EQ(run(), "none");
  EXPECT_NE(parser->LastError(), "");
  auto& again = Declare(params, "n", PT_INT);
  again.SetAsInt(5);
  EXPECT_EQ(run(), "15");
  params.Delete(again.Index());  // through the plain collection too
  EXPECT_EQ(run(), "none");
  TParamCollection other;  // another variable set in its place is never mistaken for the old one
  Declare(other, "n", PT_INT).SetAsInt(7);
  EXPECT_EQ(run(), "17");
}

// A variable read straight from its value is kept with that value: a value replaced in the
// same item must be read afresh (the old one is gone).
TEST(VornParser, RepeatedRunsFollowAValueReplacedInItsVariable) {
  TParamCollection params;
  auto& n = Declare(params, "n", PT_INT);
  n.SetAsInt(1);
  auto parser = Load({{ocPlus, "____0", {V("n"), I(10)}}, {ocTo, "____arg", {V("____0")}}});
  const auto run = [&] {
    parser->Execute();
    return parser->Result() == nullptr ? std::string("none") : parser->Result()->GetAsString();
  };
  EXPECT_EQ(run(), "11");
  EXPECT_EQ(run(), "11");
  n.SetType(PT_FLOAT);
  n.SetAsFloat(2.5L);
  EXPECT_EQ(run(), "12.5");
  auto value = std::make_unique<TParamInt>();
  value->SetAsInt(7);
  n.SetValue(std::move(value));
  EXPECT_EQ(run(), "17");
}

// A condition reads the value of the run in place; Result() still hands out a copy of the same
// value, which outlives the next run and a cleared list.
TEST(VornParser, ValueReadInPlaceMatchesTheCopiedResult) {
  TParamCollection params;
  auto& n = Declare(params, "n", PT_INT);
  auto parser = Load({{ocPlus, "____0", {V("n"), I(1)}}, {ocTo, "n", {V("____0")}}, {ocBig, "____1", {V("n"), I(1)}},
                      {ocTo, "____arg", {V("____1")}}});
  const TCustomParam* in_place = parser->ResultOfRun();
  ASSERT_NE(in_place, nullptr);
  EXPECT_EQ(in_place->ParamType(), PT_BOOL);
  EXPECT_FALSE(in_place->GetAsBool());
  TCustomParam* copy = parser->Result();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, in_place);
  EXPECT_FALSE(copy->GetAsBool());
  in_place = parser->ResultOfRun();
  ASSERT_NE(in_place, nullptr);
  EXPECT_TRUE(in_place->GetAsBool());
  EXPECT_EQ(n.GetAsInt(), 2);
  parser->Clear();
  ASSERT_NE(parser->Result(), nullptr);
  EXPECT_TRUE(parser->Result()->GetAsBool());
  // A run that ends before "____arg" has no value either way.
  auto failing = Load({{ocDiv, "____0", {I(1), I(0)}}, {ocTo, "____arg", {V("____0")}}});
  EXPECT_EQ(failing->ResultOfRun(), nullptr);
  EXPECT_EQ(failing->Result(), nullptr);
  // A value that cannot be a result raises as the copy would.
  Declare(params, "r", PT_NONE);
  auto reference = Load({{ocTo, "____arg", {V("r")}}});
  try {
    reference->ResultOfRun();
    ADD_FAILURE() << "no error";
  } catch (const EScriptError& e) {
    EXPECT_EQ(std::string(e.what()), FormatText(texts::kVariableInvalidFormat, "____arg"));
  }
}

// A renamed variable is a different name for kept lookups, whether or not its new name is a
// temporary's.
TEST(VornParser, KeptLookupsFollowARenameToATemporaryName) {
  TParamCollection params;
  auto& n = Declare(params, "n", PT_INT);
  n.SetAsInt(4);
  auto parser = Load({{ocTo, "____arg", {V("n")}}});
  parser->Execute();
  ASSERT_NE(parser->Result(), nullptr);
  n.SetName("____n");
  EXPECT_TRUE(params.HasTemporaries());
  parser->Execute();
  EXPECT_EQ(parser->Result(), nullptr);
  EXPECT_EQ(parser->LastError(), FormatText(texts::kVariableMissingFormat, "n"));
  n.SetName("n");
  EXPECT_FALSE(params.HasTemporaries());
  parser->Execute();
  ASSERT_NE(parser->Result(), nullptr) << parser->LastError();
  EXPECT_EQ(parser->Result()->GetAsInt(), 4);
}

// What a list run twice leaves: results, errors and the variables.
struct AloneOrShared {
  std::string result;
  std::string error;
  std::string variables;
  bool operator==(const AloneOrShared&) const = default;
};

// How a list is run against the variables: how often, and whether the array m takes another
// shape and values (its item and value staying the same) before the last run.
struct Rounds {
  int count = 2;
  bool reshape_before_last = false;
};

// Runs the list against a set of plain, reference and array variables, keeping its temporaries
// to itself or (with a temporary already in the set) putting them there.
AloneOrShared RunAgainstVariables(const std::vector<OpRecord>& list, bool with_foreign_temporary,
                                  Rounds rounds = {}) {
  TParamCollection params;
  Declare(params, "a", PT_INT).SetAsInt(17);
  Declare(params, "b", PT_INT).SetAsInt(5);
  Declare(params, "c", PT_INT).SetAsInt(23);
  Declare(params, "r", PT_INT);
  Declare(params, "f", PT_FLOAT).SetAsFloat(1.25L);
  Declare(params, "g", PT_BOOL).SetAsBool(true);
  Declare(params, "s", PT_STR).SetAsString("abc");
  Declare(params, "r0", PT_NONE);
  auto& m = Declare(params, "m", PT_INT);
  const std::int32_t dims[] = {2, 3};
  m.SetDims(dims);
  m.SetIntAt(0, 3);
  m.SetIntAt(4, 40);
  const auto refer = [&](std::string_view name, TParamCollectionItem& to, std::int32_t index) {
    TParamVar& reference = *Declare(params, name, PT_NONE).Value().AsReference();
    reference.SetName(std::string(to.Name()));
    reference.Link(&to);
    reference.SetElementIndex(index);
  };
  refer("p", m, 4);
  refer("q", *params.FindParam("p"), 4);
  refer("c1", m, 4);
  for (int k = 2; k <= 17; ++k) refer("c" + std::to_string(k), *params.FindParam("c" + std::to_string(k - 1)), 4);
  params.SetTempName("c16");
  if (with_foreign_temporary) Declare(params, "____zz", PT_INT);
  auto parser = Load(list);
  AloneOrShared outcome;
  for (int round = 0; round < rounds.count; ++round) {
    if (rounds.reshape_before_last && round == rounds.count - 1) {
      const std::int32_t other[] = {3, 1};
      m.SetDims(other);
      m.SetIntAt(2, -6);
    }
    const std::uint64_t before = params.Generation();
    try {
      parser->Execute();
    } catch (const EScriptError& e) {
      outcome.result += std::string("raised ") + e.what();
    }
    // A run alone makes no item in the set.
    if (!with_foreign_temporary) {
      EXPECT_EQ(params.Generation(), before);
    }
    outcome.result += parser->Result() == nullptr
                          ? std::string("none;")
                          : std::to_string(parser->Result()->ParamType()) + ":" + parser->Result()->GetAsString() + ";";
    outcome.error += parser->LastError() + ";";
  }
  for (int i = 50; i < params.Count(); ++i) {
    const auto& item = params.GetItem(i);
    outcome.variables += std::string(item.Name()) + "=";
    for (std::int32_t k = 0; k < item.Count(); ++k) outcome.variables += item.GetStrAt(k) + ",";
  }
  EXPECT_EQ(params.Count(), with_foreign_temporary ? 79 : 78);
  return outcome;
}

// "op target operands; ..." for a failure's message.
std::string Describe(const std::vector<OpRecord>& list) {
  std::string text;
  for (const OpRecord& record : list) {
    text += std::to_string(record.op) + " " + record.target;
    for (const OpOperand& operand : record.operands) {
      switch (operand.type) {
        case 1:
          text += " i" + std::to_string(operand.int_value);
          break;
        case 2:
          text += " f" + std::to_string(static_cast<double>(operand.float_value));
          break;
        case 3:
          text += operand.flag_byte != 0 ? " TRUE" : " FALSE";
          break;
        case 4:
          text += " '" + operand.text + "'";
          break;
        default:
          text += " " + operand.text;
          break;
      }
    }
    text += "; ";
  }
  return text;
}

void ExpectAloneMatchesShared(const std::vector<std::vector<OpRecord>>& lists, Rounds rounds = {}) {
  for (std::size_t i = 0; i < lists.size(); ++i) {
    const AloneOrShared alone = RunAgainstVariables(lists[i], false, rounds);
    AloneOrShared shared = RunAgainstVariables(lists[i], true, rounds);
    shared.variables.resize(shared.variables.rfind("____zz="));
    EXPECT_EQ(alone, shared) << "list " << i << " (" << Describe(lists[i]) << "): " << alone.result << " / " << shared.result << "; "
                             << alone.error << " / " << shared.error;
  }
}

// Runs that keep their temporaries to themselves against runs that put them in the variable set
// (forced by a temporary already there): the same result, error and variables.
TEST(VornParser, RunsAloneMatchRunsInTheVariableSet) {
  const std::vector<std::vector<OpRecord>> lists = {
      {{ocMul, "____0", {V("a"), I(3)}}, {ocPlus, "____1", {V("____0"), V("b")}}, {ocDiv, "____2", {V("____1"), I(7)}},
       {ocMod, "____3", {V("c"), I(5)}}, {ocMinus, "____4", {V("____2"), V("____3")}}, {ocTo, "r", {V("____4")}}},
      {{ocPlus, "____0", {V("f"), I(1)}}, {ocTo, "____arg", {V("____0")}}},
      {{ocPlus, "____0", {I(1), V("f")}}, {ocTo, "____0", {F(2.5L)}}, {ocTo, "____arg", {V("____0")}}},
      {{ocComboStr, "____0", {V("s"), S("x")}}, {ocEqual, "____1", {V("____0"), S("abcx")}},
       {ocTo, "____arg", {V("____1")}}},
      {{ocDimTo, "____d_0", {V("m"), I(1), I(2)}}, {ocPlus, "____0", {V("____d_0"), I(1)}},
       {ocTo, "____d_0", {V("____0")}}, {ocDimTo, "____D_0", {V("m"), I(0), I(0)}}, {ocTo, "____arg", {V("____d_0")}}},
      {{ocDimTo, "____d_0", {V("m"), I(3), I(0)}}, {ocTo, "____arg", {V("____d_0")}}},
      {{ocDimTo, "____d_0", {V("m"), I(0), I(-1)}}, {ocTo, "____arg", {V("____d_0")}}},
      {{ocTo, "____1", {I(1)}}, {ocDiv, "____arg", {V("____1"), I(0)}}, {ocTo, "____arg", {V("____1")}}},
      {{ocTo, "____arg", {I(9)}}, {ocDiv, "____0", {I(1), I(0)}}, {ocTo, "____arg", {I(3)}}},
      {{ocTo, "____arg", {V("____9")}}},
      {{ocTo, "____arg", {V("nope")}}},
      {{ocTo, "nope", {I(1)}}},
      {{ocTo, "____0", {V("a")}}, {ocTo, "____ARG", {V("____0")}}, {ocTo, "____arg", {V("____Arg")}}},
      {{ocNone, "____0", {I(1)}}, {ocTo, "____arg", {I(1)}}},
      {{ocTo, "____arg", {V("r0")}}},
      // Through reference variables: one element of m, a reference to that reference, and the
      // ends of a chain at the depth limit.
      {{ocPlus, "____0", {V("p"), I(1)}}, {ocTo, "p", {V("____0")}}, {ocTo, "____arg", {V("p")}}},
      {{ocComboStr, "____0", {V("q"), V("s")}}, {ocTo, "q", {I(7)}}, {ocTo, "____arg", {V("____0")}}},
      {{ocPlus, "____0", {V("c15"), V("c16")}}, {ocTo, "____arg", {V("____0")}}},
      {{ocTo, "____arg", {V("c17")}}},
      {{ocDimTo, "____d_0", {V("m"), I(1), I(1)}},
       {ocTo, "____d_0", {V("p")}},
       {ocEqual, "____arg", {V("____d_0"), V("p")}}},
      // "@Temp" stands for the end of the chain that the depth limit cuts short.
      {{ocPlus, "____0", {V("@Temp"), I(1)}}, {ocTo, "____arg", {V("____0")}}},
      {{ocDimTo, "____d_0", {V("@Temp"), I(0), I(1)}}, {ocTo, "____arg", {V("____d_0")}}},
      // Elements picked through a reference, by computed and float indices, of a literal, and
      // with more indices than the array has extents.
      {{ocDimTo, "____d_0", {V("p"), I(1), I(1)}}, {ocTo, "____d_0", {I(8)}}, {ocTo, "____arg", {V("____d_0")}}},
      {{ocPlus, "____0", {V("f"), I(0)}}, {ocDimTo, "____d_0", {V("m"), V("____0"), F(2.7L)}},
       {ocMul, "____d_0", {V("____d_0"), V("c")}}, {ocTo, "____arg", {V("____d_0")}}},
      {{ocDimTo, "____d_0", {I(3), I(0)}}, {ocTo, "____arg", {V("____d_0")}}},
      {{ocDimTo, "____d_0", {V("m"), I(0), I(0), I(0), I(0), I(1)}}, {ocTo, "____arg", {V("____d_0")}}},
      // Wraparound, shifts, mixed comparisons and logic.
      {{ocMul, "____0", {V("a"), I(2147483647)}}, {ocShiftL, "____1", {V("____0"), I(33)}},
       {ocXor, "____2", {V("____1"), V("c")}}, {ocShiftR, "____3", {V("____2"), I(-1)}},
       {ocSmall, "____4", {V("f"), V("____3")}}, {ocTo, "____arg", {V("____4")}}},
      {{ocBig, "____0", {V("s"), S("abd")}}, {ocNEqual, "____1", {V("f"), F(1.25L)}},
       {ocOr, "____2", {V("____0"), V("____1")}}, {ocEBig, "____3", {V("s"), V("a")}},
       {ocAnd, "____arg", {V("____2"), V("____3")}}},
      {{ocMod, "____0", {I(-7), V("b")}}, {ocMinus, "____1", {V("____0"), V("f")}},
       {ocDiv, "____2", {V("____1"), F(0.5L)}}, {ocTo, "____arg", {V("____2")}}},
      // A temporary that failed its first write on the second run reads as new, not as the first
      // run left it.
      {{ocDiv, "____arg", {I(10), V("b")}}, {ocMinus, "b", {V("b"), I(5)}}, {ocTo, "____arg", {V("____arg")}}},
      {{ocPlus, "____0", {V("s"), V("b")}}, {ocMinus, "b", {V("b"), I(5)}}, {ocDiv, "____1", {V("____0"), V("b")}},
       {ocComboStr, "____arg", {V("____1"), V("____0")}}},
  };
  ExpectAloneMatchesShared(lists);
}

// Random lists of every operation but function calls, over the same variables: a temporary made
// by one kind of operation and read by another, missing operands and names, element references
// to anything.
TEST(VornParser, RandomListsRunAloneMatchRunsInTheVariableSet) {
  std::mt19937 rng(12345);
  const auto pick = [&](std::initializer_list<const char*> names) {
    return std::string(names.begin()[rng() % names.size()]);
  };
  const auto operand = [&]() -> OpOperand {
    switch (rng() % 6) {
      case 0:
        return I(static_cast<std::int32_t>(rng() % 7) - 2);
      case 1:
        return F(static_cast<long double>(static_cast<int>(rng() % 9) - 3) / 2);
      case 2:
        return S(pick({"", "abc", "1", "2.5", "TRUE"}));
      case 3:
        return B(rng() % 2 != 0);
      default:
        return V(pick({"a", "b", "c", "r", "f", "g", "s", "p", "q", "m", "c15", "c16", "@Temp", "r0", "@MouseX", "____0",
                       "____1", "____2", "____d_0", "____d_1", "____arg"}));
    }
  };
  std::vector<std::vector<OpRecord>> lists(1500);
  for (auto& list : lists) {
    for (std::size_t count = 1 + rng() % 6; list.size() < count;) {
      const auto op = static_cast<std::uint8_t>(rng() % 21);
      if (op == ocFunc) continue;
      std::size_t arity = op == ocTo ? 1 : op == ocDimTo ? 2 + rng() % 2 : 2;
      if (rng() % 20 == 0) arity = rng() % 3;
      std::vector<OpOperand> operands;
      if (op == ocDimTo && arity > 0) {
        operands.push_back(rng() % 5 == 0 ? operand() : V(pick({"m", "p", "q", "@Temp", "____0", "____d_0"})));
      }
      while (operands.size() < arity) operands.push_back(operand());
      const std::string target =
          op == ocDimTo ? pick({"____d_0", "____d_1", "____arg"})
                        : pick({"____0", "____1", "____2", "____d_0", "____arg", "a", "f", "g", "s", "p", "r"});
      list.push_back({op, target, std::move(operands)});
    }
    if (rng() % 2 != 0) list.push_back({ocTo, "____arg", {operand()}});
  }
  ExpectAloneMatchesShared(lists);
}

// Random lists of numbers, flags, plain variables (the flag g among them), elements of m and
// temporaries, the kind a list that runs again in one generation of the variable set runs as
// typed steps: every class converted into every other, failed arithmetic and element links,
// temporaries read before they are made and written twice, and m reshaped under a compiled list
// before its last run.
TEST(VornParser, RandomNumericListsRunAloneMatchRunsInTheVariableSet) {
  std::mt19937 rng(4242);
  const auto pick = [&](std::initializer_list<const char*> names) {
    return std::string(names.begin()[rng() % names.size()]);
  };
  const auto operand = [&]() -> OpOperand {
    switch (rng() % 5) {
      case 0:
        return I(static_cast<std::int32_t>(rng() % 9) - 3 + (rng() % 8 == 0 ? 2147483640 : 0));
      case 1:
        return F(static_cast<long double>(static_cast<int>(rng() % 9) - 3) / 2);
      case 2:
        return B(rng() % 2 != 0);
      default:
        return V(pick({"a", "b", "c", "r", "f", "g", "____0", "____1", "____2", "____d_0", "____d_1", "____arg"}));
    }
  };
  const std::uint8_t ops[] = {ocTo,  ocPlus, ocMinus, ocMul, ocDiv, ocMod,    ocOr,     ocAnd,    ocXor,
                              ocDimTo, ocEqual, ocBig, ocSmall, ocEBig, ocESmall, ocShiftL, ocShiftR, ocNEqual};
  std::vector<std::vector<OpRecord>> lists(3000);
  for (auto& list : lists) {
    for (std::size_t count = 1 + rng() % 7; list.size() < count;) {
      const std::uint8_t op = ops[rng() % std::size(ops)];
      std::vector<OpOperand> operands;
      if (op == ocDimTo) {
        operands.push_back(V("m"));
        for (std::size_t k = rng() % 8 == 0 ? 1 : 2; k > 0; --k) {
          operands.push_back(rng() % 2 != 0 ? I(static_cast<std::int32_t>(rng() % 4) - 1) : operand());
        }
      } else {
        for (std::size_t k = op == ocTo ? 1 : 2; k > 0; --k) operands.push_back(operand());
      }
      const std::string target = op == ocDimTo ? pick({"____d_0", "____d_1"})
                                               : pick({"____0", "____1", "____2", "____d_0", "a", "f", "g", "r", "____arg"});
      list.push_back({op, target, std::move(operands)});
    }
    list.push_back({ocTo, "____arg", {operand()}});
  }
  ExpectAloneMatchesShared(lists, {4, false});
  ExpectAloneMatchesShared(lists, {4, true});
}

// A system function that runs another expression while the first is still going, as Calc does.
struct NestedRunner : TSysFuncDispatcher {
  void CallFunction(TParamCollectionItem& target, int, std::span<TCustomParam* const>) override {
    auto inner = Load(inner_list);
    inner->Execute();
    if (inner->Result() != nullptr) target.SetAsString(inner->Result()->GetAsString());
  }
  std::vector<OpRecord> inner_list;
};

TEST(VornParser, NestedRunsShareTemporaries) {
  TParamCollection params;
  Declare(params, "x", PT_STR);
  NestedRunner runner;
  // The inner "1 + 1" finds the outer "____0" (a string holding "a") and reuses it untyped.
  runner.inner_list = {{ocPlus, "____0", {I(1), I(1)}}, {ocTo, "____arg", {V("____0")}}};
  SetSysFuncDispatcher(&runner);
  auto outer = Load({{ocTo, "____0", {S("a")}},
                     {ocFunc, "____1", {S("1+1")}, 136},
                     {ocComboStr, "____2", {V("____0"), V("____1")}},
                     {ocTo, "x", {V("____2")}}});
  outer->Execute();
  SetSysFuncDispatcher(nullptr);
  EXPECT_EQ(outer->LastError(), "");
  EXPECT_EQ(params.FindParam("x")->GetAsString(), "22");
  EXPECT_EQ(params.Count(), 51);
}

// Keeps a reference to the temporary a function call writes, past the end of the run.
struct Keeper : TSysFuncDispatcher {
  void CallFunction(TParamCollectionItem& target, int, std::span<TCustomParam* const>) override {
    target.SetAsInt(42);
    kept.Link(&target);
  }
  TParamVar kept;
};

TEST(VornParser, TemporariesAreGoneForReferencesAfterTheRun) {
  TParamCollection params;
  Keeper keeper;
  SetSysFuncDispatcher(&keeper);
  auto parser = Load({{ocFunc, "____0", {I(1)}, 37}, {ocTo, "____arg", {V("____0")}}});
  for (int run = 0; run < 3; ++run) {
    parser->Execute();
    ASSERT_NE(parser->Result(), nullptr) << parser->LastError();
    EXPECT_EQ(parser->Result()->GetAsInt(), 42);
    EXPECT_EQ(keeper.kept.Target(), nullptr) << run;  // the item may live on for reuse, unseen
    EXPECT_EQ(keeper.kept.GetAsInt(), 0);
    EXPECT_EQ(params.FindParam("____0"), nullptr);
    EXPECT_EQ(params.Count(), 50);
  }
  SetSysFuncDispatcher(nullptr);
}

// Operands hold only names between runs, whichever way the run kept its temporaries, and a
// variable freed between runs is missing on the next one instead of read through a stale link.
TEST(VornParser, OperandsAreUnlinkedAfterEveryRun) {
  for (const bool with_foreign_temporary : {false, true}) {
    TParamCollection params;
    auto& a = Declare(params, "a", PT_INT);
    a.SetAsInt(4);
    Declare(params, "r", PT_INT);
    if (with_foreign_temporary) Declare(params, "____zz", PT_INT);
    auto parser = Load({{ocMul, "____0", {V("a"), V("a")}},
                        {ocPlus, "____1", {V("____0"), V("a")}},
                        {ocTo, "r", {V("____1")}},
                        {ocTo, "____arg", {V("r")}}});
    const auto all_unlinked = [&] {
      for (const auto& operation : parser->Operations()) {
        for (const auto& operand : operation->operands) {
          const TParamVar* reference = operand->AsReference();
          if (reference != nullptr && reference->Target() != nullptr) return false;
        }
      }
      return true;
    };
    for (int run = 0; run < 2; ++run) {
      parser->Execute();
      ASSERT_NE(parser->Result(), nullptr) << parser->LastError();
      EXPECT_EQ(parser->Result()->GetAsInt(), 20);
      EXPECT_TRUE(all_unlinked()) << with_foreign_temporary << run;
    }
    params.FreeItem(a);
    parser->Execute();
    EXPECT_EQ(parser->Result(), nullptr);
    EXPECT_EQ(parser->LastError(), FormatText(texts::kVariableMissingFormat, "a"));
    EXPECT_TRUE(all_unlinked()) << with_foreign_temporary;
    EXPECT_EQ(params.FindParam("r")->Value().GetAsInt(), 20);
  }
}

struct Deleter : TSysFuncDispatcher {
  void CallFunction(TParamCollectionItem&, int, std::span<TCustomParam* const>) override {
    auto& params = *CurrentParams();
    params.FreeItem(*params.FindParam("a"));
  }
};

TEST(VornParser, ElementReferenceToAFreedArrayReadsAsUnresolved) {
  TParamCollection params;
  auto& array = Declare(params, "a", PT_INT);
  const std::int32_t dims[] = {3};
  array.SetDims(dims);
  array.SetIntAt(2, 8);
  Deleter deleter;
  SetSysFuncDispatcher(&deleter);
  auto parser = Load({{ocDimTo, "____d_0", {V("a"), I(2)}},
                      {ocFunc, "____0", {}, 142},
                      {ocTo, "____d_0", {I(5)}},
                      {ocTo, "____arg", {V("____d_0")}}});
  // The write through the dead reference is ignored; "____arg" copies its type, which is now none.
  EXPECT_THROW(parser->Execute(), EScriptError);
  SetSysFuncDispatcher(nullptr);
  EXPECT_EQ(params.FindParam("a"), nullptr);
  EXPECT_EQ(params.Count(), 50);
}

}  // namespace

// "V = V ++ x" (and "V = V ++ x ++ y") adds to V where V holds its text: with room already made,
// a join onto a text of megabytes takes no new block (a copy of it would pass the scope's budget).
// Where V is not a plain text of one element, a join is read again, or another operation runs
// between, the joins are made and copied as written.
TEST(VornParser, AJoinCopiedBackIntoItsVariableAddsInPlace) {
  TParamCollection params;
  auto& s = Declare(params, "s", PT_STR);
  constexpr std::size_t kLong = std::size_t{4} << 20;
  s.SetAsString(std::string(kLong, 'a'));
  const std::vector<OpRecord> join = {{ocComboStr, "____0", {V("s"), S("b")}}, {ocTo, "s", {V("____0")}}};
  auto parser = Load(join);
  parser->Execute();
  {
    TMemoryScope scope(TMemoryScopeKind::kCommand, 1 << 20);
    for (int i = 0; i < 100; ++i) parser->Execute();
    EXPECT_EQ(parser->LastError(), "");
  }
  EXPECT_EQ(s.GetAsString(), std::string(kLong, 'a') + std::string(101, 'b'));

  struct Case {
    const char* what;
    std::vector<OpRecord> list;
    const char* variable;
    std::string expected;
  };
  const Case cases[] = {
      {"onto itself", {{ocComboStr, "____0", {V("t"), V("t")}}, {ocTo, "t", {V("____0")}}}, "t", "abab"},
      {"joins in a row",
       {{ocComboStr, "____0", {V("t"), S("c")}}, {ocComboStr, "____1", {V("____0"), S("d")}}, {ocTo, "t", {V("____1")}}},
       "t", "abcd"},
      {"joins in a row reading the variable again",
       {{ocComboStr, "____0", {V("t"), S("c")}}, {ocComboStr, "____1", {V("____0"), V("t")}}, {ocTo, "t", {V("____1")}}},
       "t", "abcab"},
      {"joins with another operation between",
       {{ocComboStr, "____0", {V("t"), S("c")}}, {ocTo, "t", {S("z")}}, {ocComboStr, "____1", {V("____0"), V("t")}},
        {ocTo, "t", {V("____1")}}},
       "t", "abcz"},
      {"an array's first element, the array made one text",
       {{ocComboStr, "____0", {V("m"), S("x")}}, {ocTo, "m", {V("____0")}}}, "m", "m0x"},
      {"an integer", {{ocComboStr, "____0", {V("n"), S("2")}}, {ocTo, "n", {V("____0")}}}, "n", "42"},
      {"the join read again",
       {{ocComboStr, "____0", {V("t"), S("c")}}, {ocTo, "t", {V("____0")}}, {ocTo, "u", {V("____0")}}}, "u", "abc"},
      {"through a reference", {{ocComboStr, "____0", {V("r"), S("y")}}, {ocTo, "r", {V("____0")}}}, "t", "aby"},
      {"into another variable", {{ocComboStr, "____0", {V("t"), S("z")}}, {ocTo, "u", {V("____0")}}}, "t", "ab"},
  };
  for (const Case& c : cases) {
    TParamCollection set;
    Declare(set, "t", PT_STR).SetAsString("ab");
    Declare(set, "u", PT_STR);
    Declare(set, "n", PT_INT).SetAsInt(4);
    auto& m = Declare(set, "m", PT_STR);
    const std::int32_t dims[] = {3};
    m.SetDims(dims);
    m.SetStrAt(0, "m0");
    m.SetStrAt(1, "m1");
    auto& r = Declare(set, "r", PT_NONE);
    static_cast<TParamVar&>(r.Value()).Link(set.FindParam("t"));
    Load(c.list)->Execute();
    EXPECT_EQ(set.FindParam(c.variable)->GetAsString(), c.expected) << c.what;
    if (std::string(c.variable) == "m") {
      EXPECT_EQ(m.Count(), 1) << c.what;
    }
  }
}

// The variables of the joins below: texts t and u, an integer n, string arrays m and w of three
// elements, an integer array k, and r, a reference to t. With a temporary already there, a run
// puts its own temporaries in the set instead of keeping them to itself.
struct JoinVariables {
  explicit JoinVariables(bool with_foreign_temporary) {
    Declare(set, "t", PT_STR).SetAsString("ab");
    Declare(set, "u", PT_STR);
    Declare(set, "n", PT_INT).SetAsInt(4);
    const std::int32_t dims[] = {3};
    for (const char* name : {"m", "w"}) {
      auto& array = Declare(set, name, PT_STR);
      array.SetDims(dims);
      for (std::int32_t i = 0; i < 3; ++i) array.SetStrAt(i, name + std::to_string(i));
    }
    auto& k = Declare(set, "k", PT_INT);
    k.SetDims(dims);
    k.SetIntAt(1, 4);
    static_cast<TParamVar&>(Declare(set, "r", PT_NONE).Value()).Link(set.FindParam("t"));
    if (with_foreign_temporary) Declare(set, "____zz", PT_INT);
  }
  // Element i of the variable, and how many elements and extents it has.
  std::string Element(const char* name, std::int32_t i) const {
    const TParamCollectionItem& item = *set.FindParam(name);
    return item.GetStrAt(i) + "|" + std::to_string(item.Count()) + "|" + std::to_string(item.Value().Extents().size());
  }
  TParamCollection set;
};

// "V = x ++ V", "V = x ++ y ++ V" and joins onto an element copied back into it leave what the
// joins made whole and copied back leave: the text in front where the variable is the second
// operand, the element's text where the copy writes into the element the join read, and
// everything else (another element or variable, a join read again, an element of integers, an
// element copy that no link made) the whole join.
TEST(VornParser, JoinsInFrontAndOntoElementsMatchTheWholeJoin) {
  const auto element = [](const char* temp, const char* array, std::int32_t i) -> OpRecord {
    return {ocDimTo, temp, {V(array), I(i)}};
  };
  struct Case {
    const char* what;
    std::vector<OpRecord> list;
    const char* variable;
    std::int32_t index;
    std::string expected;  // the element, its variable's count and extents
  };
  const Case cases[] = {
      {"in front", {{ocComboStr, "____0", {S("c"), V("t")}}, {ocTo, "t", {V("____0")}}}, "t", 0, "cab|1|0"},
      {"two in front",
       {{ocComboStr, "____0", {S("c"), S("d")}}, {ocComboStr, "____1", {V("____0"), V("t")}}, {ocTo, "t", {V("____1")}}},
       "t", 0, "cdab|1|0"},
      {"in front of itself", {{ocComboStr, "____0", {V("t"), V("t")}}, {ocTo, "t", {V("____0")}}}, "t", 0, "abab|1|0"},
      {"in front, then at the end",
       {{ocComboStr, "____0", {S("c"), V("t")}}, {ocComboStr, "____1", {V("____0"), S("d")}}, {ocTo, "t", {V("____1")}}},
       "t", 0, "cabd|1|0"},
      {"in front through a reference", {{ocComboStr, "____0", {S("y"), V("r")}}, {ocTo, "r", {V("____0")}}}, "t", 0,
       "yab|1|0"},
      {"in front of a reference's target", {{ocComboStr, "____0", {V("r"), V("t")}}, {ocTo, "t", {V("____0")}}}, "t",
       0, "abab|1|0"},
      {"in front of an array's first element, the array made one text",
       {{ocComboStr, "____0", {S("x"), V("m")}}, {ocTo, "m", {V("____0")}}}, "m", 0, "xm0|1|0"},
      {"in front of an integer", {{ocComboStr, "____0", {S("2"), V("n")}}, {ocTo, "n", {V("____0")}}}, "n", 0, "24|1|0"},
      {"in front, the join read again",
       {{ocComboStr, "____0", {S("c"), V("t")}}, {ocTo, "t", {V("____0")}}, {ocTo, "u", {V("____0")}}}, "u", 0,
       "cab|1|0"},
      {"in front, into another variable", {{ocComboStr, "____0", {S("z"), V("t")}}, {ocTo, "u", {V("____0")}}}, "t", 0,
       "ab|1|0"},
      {"onto an element",
       {element("____d_0", "m", 1), element("____d_1", "m", 1), {ocComboStr, "____2", {V("____d_0"), S("x")}},
        {ocTo, "____d_1", {V("____2")}}},
       "m", 1, "m1x|3|1"},
      {"joins in a row onto an element",
       {element("____d_0", "m", 2), element("____d_1", "m", 2), {ocComboStr, "____2", {V("____d_0"), S("x")}},
        {ocComboStr, "____3", {V("____2"), V("____d_0")}}, {ocTo, "____d_1", {V("____3")}}},
       "m", 2, "m2xm2|3|1"},
      {"in front of an element",
       {element("____d_0", "m", 1), element("____d_1", "m", 1), {ocComboStr, "____2", {S("x"), V("____d_0")}},
        {ocTo, "____d_1", {V("____2")}}},
       "m", 1, "xm1|3|1"},
      {"onto an element, the element linked once",
       {element("____d_0", "m", 0), {ocComboStr, "____1", {V("____d_0"), S("x")}}, {ocTo, "____d_0", {V("____1")}}},
       "m", 0, "m0x|3|1"},
      {"onto another element",
       {element("____d_0", "m", 0), element("____d_1", "m", 1), {ocComboStr, "____2", {V("____d_0"), S("x")}},
        {ocTo, "____d_1", {V("____2")}}},
       "m", 1, "m0x|3|1"},
      {"onto another element, which is read",
       {element("____d_0", "m", 0), element("____d_1", "m", 1), {ocComboStr, "____2", {V("____d_0"), S("x")}},
        {ocTo, "____d_1", {V("____2")}}},
       "m", 0, "m0|3|1"},
      {"onto another array's element",
       {element("____d_0", "m", 1), element("____d_1", "w", 1), {ocComboStr, "____2", {V("____d_0"), S("x")}},
        {ocTo, "____d_1", {V("____2")}}},
       "w", 1, "m1x|3|1"},
      {"onto an element of integers",
       {element("____d_0", "k", 1), element("____d_1", "k", 1), {ocComboStr, "____2", {V("____d_0"), S("2")}},
        {ocTo, "____d_1", {V("____2")}}},
       "k", 1, "42|3|1"},
      {"onto an element, copied into a temporary no link made",
       {element("____d_0", "m", 1), {ocComboStr, "____2", {V("____d_0"), S("x")}}, {ocTo, "____d_1", {V("____2")}},
        {ocTo, "u", {V("____d_1")}}},
       "u", 0, "m1x|1|0"},
      {"onto an element past the array's end",
       {element("____d_0", "m", 1), element("____d_1", "m", 5), {ocComboStr, "____2", {V("____d_0"), S("x")}},
        {ocTo, "____d_1", {V("____2")}}},
       "m", 1, "m1|3|1"},
  };
  for (const Case& c : cases) {
    for (const bool shared : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (shared ? ", temporaries in the set" : ", temporaries kept apart"));
      JoinVariables variables(shared);
      Load(c.list)->Execute();
      EXPECT_EQ(variables.Element(c.variable, c.index), c.expected);
      if (std::string(c.variable) != "m") {
        EXPECT_EQ(variables.Element("m", 1), "m1|3|1");
      }
    }
  }
}

// The same joins repeated on a long text, run after run of one list: each adds where the text is
// held, making no copy of it, whether the run keeps its temporaries to itself or not.
TEST(VornParser, JoinsInFrontAndOntoElementsAddInPlace) {
  constexpr std::size_t kLong = std::size_t{2} << 20;
  const std::string text(kLong, 'a');
  struct Case {
    const char* what;
    std::vector<OpRecord> list;
    const char* variable;
    std::int32_t index;
    std::string piece;
    bool in_front;
  };
  const Case cases[] = {
      {"in front", {{ocComboStr, "____0", {S("b"), V("t")}}, {ocTo, "t", {V("____0")}}}, "t", 0, "b", true},
      {"two in front",
       {{ocComboStr, "____0", {S("b"), S("c")}}, {ocComboStr, "____1", {V("____0"), V("t")}}, {ocTo, "t", {V("____1")}}},
       "t", 0, "bc", true},
      {"onto an element",
       {{ocDimTo, "____d_0", {V("m"), I(1)}}, {ocDimTo, "____d_1", {V("m"), I(1)}},
        {ocComboStr, "____2", {V("____d_0"), S("b")}}, {ocTo, "____d_1", {V("____2")}}},
       "m", 1, "b", false},
      {"in front of an element",
       {{ocDimTo, "____d_0", {V("m"), I(2)}}, {ocDimTo, "____d_1", {V("m"), I(2)}},
        {ocComboStr, "____2", {S("b"), V("____d_0")}}, {ocTo, "____d_1", {V("____2")}}},
       "m", 2, "b", true},
  };
  constexpr int kRuns = 30;
  for (const Case& c : cases) {
    for (const bool shared : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (shared ? ", temporaries in the set" : ", temporaries kept apart"));
      JoinVariables variables(shared);
      TParamCollectionItem& item = *variables.set.FindParam(c.variable);
      item.SetStrAt(c.index, text);
      auto parser = Load(c.list);
      // The first run moves the text into a block with room to grow.
      parser->Execute();
      {
        TMemoryScope scope(TMemoryScopeKind::kCommand, 1 << 20);
        for (int i = 1; i < kRuns; ++i) parser->Execute();
        EXPECT_EQ(parser->LastError(), "");
      }
      std::string pieces;
      for (int i = 0; i < kRuns; ++i) pieces += c.piece;
      EXPECT_TRUE(item.GetStrAt(c.index) == (c.in_front ? pieces + text : text + pieces));
    }
  }
}
