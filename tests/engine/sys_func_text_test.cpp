// The text, number and date functions, called through the dispatcher as expressions call them.
// CP932 bytes are spelled out by hand; conversions and case folds were checked with Python's
// cp932 codec, dates against Python's datetime.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/build_vorn_parser.h"
#include "engine/number_text.h"
#include "engine/param_collection.h"
#include "engine/run_time_random.h"
#include "engine/saved_entry_bound.h"
#include "engine/script_error.h"
#include "engine/sys_func_man.h"
#include "engine/typed_params.h"
#include "engine/vorn_parser.h"
#include "foundation/memory_gate.h"
#include "foundation/stream.h"
#include "foundation/vocabulary.h"
#include "support/log_recorder.h"
#include "support/script_expression.h"

namespace {

using namespace vorn;
using F = TSysFunc;
using Arg = std::variant<std::int32_t, long double, bool, std::string>;

// Builds the parameter object for whichever alternative the Arg holds, checked in the order int,
// long double, bool. The caller owns the result, which is how Run and the helpers keep arguments
// alive through Execute. An integer literal such as 3 selects the int32 alternative and 0.25L the
// long double one, so a literal's suffix decides which parameter kind the function sees.
std::unique_ptr<TCustomParam> MakeArg(const Arg& arg) {
  if (auto* i = std::get_if<std::int32_t>(&arg)) {
    auto p = std::make_unique<TParamInt>();
    p->SetAsInt(*i);
    return p;
  }
  if (auto* x = std::get_if<long double>(&arg)) {
    auto p = std::make_unique<TParamFloat>();
    p->SetAsFloat(*x);
    return p;
  }
  if (auto* b = std::get_if<bool>(&arg)) {
    auto p = std::make_unique<TParamFlag>();
    p->SetAsBool(*b);
    return p;
  }
  // std::get cannot fail here because the other three alternatives were handled above.
  auto p = std::make_unique<TParamStr>();
  p->SetAsString(std::get<std::string>(arg));
  return p;
}

// All tests share one parameter collection, which holds the target and every declared variable,
// and one function manager that Execute dispatches through. A test declares variables, runs a
// function, then reads back the target or the variables.
class SysFuncs : public ::testing::Test {
 protected:
  SysFuncs() {
    // The target is added before anything else, so it exists for every Run and RunWithRefs call;
    // each call changes its type rather than recreating it.
    target_ = &params_.AddParam(PT_STR);
    target_->SetName("target");
  }

  // Adds a named variable to the same collection as the target. Tests keep the returned reference
  // to seed and read values, and Ref arguments find the variable by the same name.
  TParamCollectionItem& Declare(std::string_view name, std::uint8_t type) {
    auto& item = params_.AddParam(type);
    item.SetName(name);
    return item;
  }

  // Runs the function into a target of the given type, which starts as "unset"/-7/... so an
  // untouched target shows; returns the target as text.
  std::string Run(F f, const std::vector<Arg>& args, std::uint8_t type = PT_STR) {
    // The type is set before the sentinel is written, so the sentinel is stored in the target's
    // final type; an integer target gets -7 in place of the text.
    target_->SetType(type);
    target_->SetAsString("unset");
    if (type == PT_INT) target_->SetAsInt(-7);
    // owned keeps each argument alive until Execute returns; pointers is the non-owning list the
    // dispatcher takes, in the same order as args.
    std::vector<std::unique_ptr<TCustomParam>> owned;
    std::vector<TCustomParam*> pointers;
    for (const Arg& arg : args) {
      owned.push_back(MakeArg(arg));
      pointers.push_back(owned.back().get());
    }
    // The enum value is narrowed to the one-byte function code the dispatcher takes. If the
    // function throws, the target keeps its sentinel, which the raise tests check.
    man_.Execute(*target_, static_cast<std::uint8_t>(f), pointers);
    // Reading the result back as text lets one table hold results of every target type, for
    // example "TRUE" for a flag or "-12" for an integer.
    return target_->GetAsString();
  }

  // Runs with references to variables for the arguments given as names.
  void RunWithRefs(F f, std::vector<std::unique_ptr<TCustomParam>> args) {
    // Unlike Run, this does not reset the target, so a caller that checks the target must write
    // the sentinel itself first.
    std::vector<TCustomParam*> pointers;
    for (auto& arg : args) {
      // A reference argument is resolved to the variable of its name before the call; plain values
      // are passed as they are.
      if (TParamVar* ref = arg->AsReference()) ref->Resolve();
      pointers.push_back(arg.get());
    }
    man_.Execute(*target_, static_cast<std::uint8_t>(f), pointers);
  }

  // Compiles and runs an expression text against the variables.
  std::string Evaluate(std::string_view text) {
    // The result comes back as text; the compiled-call test relies on the expression seeing
    // variables declared through Declare.
    return vorn::testing::EvaluateScriptText(text);
  }

  // Owns the target and every variable made by Declare; target_ points into it.
  TParamCollection params_;
  TSysFuncMan man_;
  // Set by the constructor.
  TParamCollectionItem* target_ = nullptr;
};

// Ref names a variable that RunWithRefs resolves later; Val wraps a plain value with MakeArg.
std::unique_ptr<TCustomParam> Ref(std::string name) { return std::make_unique<TParamVar>(std::move(name)); }
std::unique_ptr<TCustomParam> Val(const Arg& arg) { return MakeArg(arg); }

// Packs up to four arguments in order and drops any that are empty. A conditional nullptr for an
// absent count, as in the Delete cases, just shortens the list.
std::vector<std::unique_ptr<TCustomParam>> List(std::unique_ptr<TCustomParam> a, std::unique_ptr<TCustomParam> b = {},
                                                std::unique_ptr<TCustomParam> c = {},
                                                std::unique_ptr<TCustomParam> d = {}) {
  std::vector<std::unique_ptr<TCustomParam>> list;
  // The loop takes the parameters' addresses so it can move each owned pointer out of its
  // parameter.
  for (auto* p : {&a, &b, &c, &d}) {
    if (*p) list.push_back(std::move(*p));
  }
  return list;
}

// One row of a table test: the function, its arguments, the expected target text, and the target
// type, which is string unless given.
struct Case {
  F function;
  std::vector<Arg> args;
  std::string expected;
  std::uint8_t type = PT_STR;
};

// Turns a literal into a std::string so the Arg built from it holds the string alternative
// unambiguously.
std::string S(const char* text) { return text; }
// Written as a subtraction because 2147483648 is not an int32 literal; the value is the lowest
// int32.
constexpr std::int32_t kMinInt = -2147483647 - 1;

// Byte-level and character-level twins are tested side by side. Length counts bytes, while JLength
// counts characters and counts a trailing lone lead byte as one. Copy and Pos work on bytes, so
// Pos finds a backslash inside the trail byte of ソ at byte 2; JPos skips that pair and reports
// character 2 for the standalone backslash. Positions are 1-based, an index of 0 or below clamps
// to the front, a negative count gives nothing, and a count past the end is clipped.
TEST_F(SysFuncs, TextFunctionsTable) {
  // ア 83 41, ソ 83 5C, 表 95 5C, ヘ 83 77, full-width space 81 40.
  const std::vector<Case> cases = {
      {F::IntToStr, {5}, "5"},
      {F::IntToStr, {5, S("3")}, "005"},
      {F::IntToStr, {-5, S("3")}, "-005"},
      {F::IntToStr, {5, 3}, "005"},
      {F::IntToStr, {5, S("")}, "5"},
      {F::IntToStr, {0, S("0")}, "0"},
      {F::IntToStr, {123, S("02")}, "123"},
      {F::IntToStr, {kMinInt, S("12")}, "-002147483648"},
      {F::IntToHex, {-1, 4}, "FFFFFFFF"},
      {F::IntToHex, {255, 4}, "00FF"},
      {F::IntToHex, {255, 0}, "FF"},
      {F::IntToHex, {255, -3}, "FF"},
      {F::IntToHex, {kMinInt, 1}, "80000000"},
      {F::StrToIntDef, {S("$1F"), 0}, "31", PT_INT},
      {F::StrToIntDef, {S("x"), 7}, "7", PT_INT},
      {F::StrToIntDef, {S("-12"), 0}, "-12", PT_INT},
      {F::StrToIntDef, {S(" 42"), 0}, "42", PT_INT},
      {F::StrToIntDef, {S("42 "), 9}, "9", PT_INT},
      {F::StrToIntDef, {S("$FFFFFFFF"), 0}, "-1", PT_INT},
      {F::StrToIntDef, {S("$100000000"), 4}, "4", PT_INT},
      {F::StrToIntDef, {S("-$10"), 0}, "-16", PT_INT},
      {F::StrToIntDef, {S("2147483648"), 5}, "5", PT_INT},
      {F::StrToIntDef, {S("-2147483648"), 0}, "-2147483648", PT_INT},
      {F::StrToIntDef, {S(""), 3}, "3", PT_INT},
      {F::StrToIntDef, {S("$"), 3}, "3", PT_INT},
      {F::StrToIntDef, {S("1.5"), 3}, "3", PT_INT},
      {F::StrToFloatDef, {S("1.5"), 0}, "1.5", PT_FLOAT},
      {F::StrToFloatDef, {S("1,5"), 2}, "2", PT_FLOAT},
      {F::StrToFloatDef, {S(" -2.5 "), 0}, "-2.5", PT_FLOAT},
      {F::StrToFloatDef, {S("1e3"), 0}, "1000", PT_FLOAT},
      {F::StrToFloatDef, {S("INF"), 0.25L}, "0.25", PT_FLOAT},
      {F::StrToFloatDef, {S(""), 0.25L}, "0.25", PT_FLOAT},
      {F::Length, {S("\x83\x41" "a")}, "3", PT_INT},
      {F::JLength, {S("\x83\x41" "a")}, "2", PT_INT},
      {F::JLength, {S("a\x83")}, "2", PT_INT},
      {F::Copy, {S("abcdef"), 3}, "cdef"},
      {F::Copy, {S("abcdef"), 3, 2}, "cd"},
      {F::Copy, {S("abcdef"), 0, 2}, "ab"},
      {F::Copy, {S("abcdef"), -5, 2}, "ab"},
      {F::Copy, {S("abcdef"), 7}, ""},
      {F::Copy, {S("abcdef"), 2, -1}, ""},
      {F::Copy, {S("abcdef"), 5, 100}, "ef"},
      {F::Copy, {S("abc"), 2147483647, 2147483647}, ""},
      {F::Copy, {S("\x83\x41\x83\x5C"), 2, 2}, "\x41\x83"},
      {F::JCopy, {S("a\x83\x41\x83\x5C" "b"), 2, 2}, "\x83\x41\x83\x5C"},
      {F::JCopy, {S("a\x83\x41" "b"), 2}, "\x83\x41" "b"},
      {F::JCopy, {S("\x83\x41\x83\x5C"), 2, 1}, "\x83\x5C"},
      {F::JCopy, {S("a\x83\x41" "b"), 0, 1}, "a"},
      {F::JCopy, {S("a\x83\x41" "b"), -3, -1}, ""},
      {F::JCopy, {S("a\x83\x41" "b"), 9, 1}, ""},
      {F::JCopy, {S("a\x83"), 2, 1}, "\x83"},
      {F::Pos, {S("cd"), S("abcdef")}, "3", PT_INT},
      {F::Pos, {S(""), S("abc")}, "0", PT_INT},
      {F::Pos, {S("x"), S("abc")}, "0", PT_INT},
      {F::Pos, {S("\\"), S("\x83\x5C")}, "2", PT_INT},
      {F::JPos, {S("\\"), S("\x83\x5C\\")}, "2", PT_INT},
      {F::JPos, {S("A"), S("\x83\x41" "A")}, "2", PT_INT},
      {F::JPos, {S(""), S("abc")}, "0", PT_INT},
      {F::Trim, {S("\t\r\n a b \x01")}, "a b"},
      {F::Trim, {S("\x81\x40" "a")}, "\x81\x40" "a"},
      {F::Trim, {S(" \x1F ")}, ""},
      {F::JTrim, {S(" \x81\x40" "a\x81\x40 ")}, "a"},
      {F::JTrim, {S("\ta\r\n")}, "\ta\r\n"},
      {F::JTrim, {S("a\x83\x40")}, "a\x83\x40"},
      {F::JTrim, {S(" \x81\x40 ")}, ""},
      {F::FixStr, {S("a\x83")}, "a"},
      {F::FixStr, {S("\x83\x41\x83")}, "\x83\x41"},
      {F::FixStr, {S("\x83\x41")}, "\x83\x41"},
      {F::FixStr, {S("\x83")}, "\x83"},
      {F::FixStr, {S("ab")}, "ab"},
      {F::FixStr, {S("\x83\x83\x83")}, "\x83\x83"},
      {F::FixStr, {S("")}, ""},
      // ＡＢＣ ABC ア ヘ Α А  <->  ａｂｃ abc ア ヘ α а
      {F::LowerCase,
       {S("\x82\x60\x82\x61\x82\x62 ABC \x83\x41 \x83\x77 \x83\x9F \x84\x40")},
       "\x82\x81\x82\x82\x82\x83 abc \x83\x41 \x83\x77 \x83\xBF \x84\x70"},
      {F::UpperCase,
       {S("\x82\x81\x82\x82\x82\x83 abc \x83\x41 \x83\x77 \x83\xBF \x84\x70")},
       "\x82\x60\x82\x61\x82\x62 ABC \x83\x41 \x83\x77 \x83\x9F \x84\x40"},
      {F::ExtractFilePath, {S("C:\\dir\\file.txt")}, "C:\\dir\\"},
      {F::ExtractFileName, {S("C:\\dir\\file.txt")}, "file.txt"},
      {F::ExtractFileExt, {S("C:\\dir\\file.txt")}, ".txt"},
      {F::ExtractFilePath, {S("C:file")}, "C:"},
      {F::ExtractFileName, {S("C:file")}, "file"},
      {F::ExtractFileExt, {S("a.b\\c")}, ""},
      {F::ExtractFileExt, {S("noext")}, ""},
      {F::ExtractFilePath, {S("\x95\x5C.txt")}, ""},
      {F::ExtractFileName, {S("\x95\x5C.txt")}, "\x95\x5C.txt"},
      {F::ExtractFileExt, {S("\x95\x5C.txt")}, ".txt"},
      {F::ExtractFilePath, {S("dir\\\x83\x5C")}, "dir\\"},
      {F::ExtractFileName, {S("dir\\\x83\x5C")}, "\x83\x5C"},
      {F::ExtractFileName, {S("\\\x83\x5C\x83\x74\x83\x67\\\x95\x5C.txt")}, "\x95\x5C.txt"},
      {F::ChangeFileExt, {S("file.txt"), S(".dat")}, "file.dat"},
      {F::ChangeFileExt, {S("a.b\\c"), S(".x")}, "a.b\\c.x"},
      {F::ChangeFileExt, {S("x.tar.gz"), S("")}, "x.tar"},
      {F::ChangeFileExt, {S("\x95\x5C"), S(".txt")}, "\x95\x5C.txt"},
      {F::IsPathDelimiter, {S("a\\"), 2}, "TRUE"},
      {F::IsPathDelimiter, {S("\x83\x5C"), 2}, "FALSE"},
      {F::IsPathDelimiter, {S("a\\"), 0}, "FALSE"},
      {F::IsPathDelimiter, {S("a\\"), 3}, "FALSE"},
      {F::IsPathDelimiter, {S("a\\"), -1}, "FALSE"},
      {F::AddBackSlash, {S("C:")}, "C:\\"},
      {F::AddBackSlash, {S("C:\\")}, "C:\\"},
      {F::AddBackSlash, {S("\x83\x5C")}, "\x83\x5C\\"},
      {F::AddBackSlash, {S("")}, "\\"},
      {F::IsDelimiter, {S(",;"), S("a;b"), 2}, "TRUE"},
      {F::IsDelimiter, {S(",;"), S("a;b"), 1}, "FALSE"},
      {F::IsDelimiter, {S("\\"), S("\x95\x5C"), 2}, "FALSE"},
      {F::IsDelimiter, {S(","), S("a,"), 3}, "FALSE"},
      {F::IsDelimiter, {S(","), S("a,"), 0}, "FALSE"},
      {F::StringOfChar, {S("ab"), 3}, "ababab"},
      {F::StringOfChar, {S("abc"), 5}, "abcabcabcabcabc"},
      {F::StringOfChar, {S("ab"), 0}, ""},
      {F::StringOfChar, {S("ab"), -1}, ""},
      {F::StringOfChar, {S(""), 5}, ""},
      {F::StringReplace, {S("aXbXc"), S("X"), S("-")}, "a-bXc"},
      {F::StringReplace, {S("aXbXc"), S("X"), S("-"), true}, "a-b-c"},
      {F::StringReplace, {S("axbXc"), S("X"), S("-"), true}, "axb-c"},
      {F::StringReplace, {S("axbXc"), S("X"), S("-"), true, true}, "a-b-c"},
      {F::StringReplace, {S("axbXc"), S("X"), S("-"), false, true}, "a-bXc"},
      {F::StringReplace, {S("abc"), S(""), S("-"), true}, "abc"},
      {F::StringReplace, {S("aaa"), S("a"), S("aa"), true}, "aaaaaa"},
      {F::StringReplace, {S("\x83\x41" "A"), S("A"), S("b"), true}, "\x83\x41" "b"},
      {F::StringReplace, {S("\x83\x41"), S("a"), S("z"), true, true}, "\x83\x41"},
      {F::StringReplace, {S("\x82\x60\x82\x61\x82\x62"), S("\x82\x82"), S("x"), true, true}, "\x82\x60x\x82\x62"},
      {F::AddDelimiter, {S(","), S("")}, ""},
      {F::AddDelimiter, {S(","), S("x")}, "x,"},
      // ｶﾞ ﾊﾟ A tab -> ガ パ Ａ ; ガ 漢 -> ｶﾞ
      {F::HanToZen, {S("\xB6\xDE\xCA\xDF" "A\t")}, "\x83\x4B\x83\x70\x82\x60"},
      {F::ZenToHan, {S("\x83\x4B\x8A\xBF")}, "\xB6\xDE"},
  };
  // Among the rows, IntToStr pads to a width given as an int or as digit text, with the sign kept
  // in front (-5 at width 3 gives "-005"); a width narrower than the number does nothing.
  // StrToIntDef reads a leading $ as hex and allows leading but not trailing blanks. Text outside
  // int32 gives the default, except that $FFFFFFFF wraps to -1. Trim drops every byte up to space,
  // control bytes included, but not the full-width space. Only JTrim removes that, and JTrim keeps
  // tabs and line breaks.
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.function, c.args, c.type), c.expected) << vocabulary::kSysFuncNames[static_cast<int>(c.function)];
  }
}

// Only the sign of the result is checked. In these cases CompareStr keeps case and orders by byte,
// so "a" sorts after "A" and a lead byte such as 0x83 after "a". CompareText folds case,
// full-width letters included, so Ａ and ａ compare equal and "b" sorts after "A".
TEST_F(SysFuncs, ComparisonsGiveTheSign) {
  struct Sign {
    F function;
    std::string a, b;
    int sign;
  };
  const std::vector<Sign> cases = {
      {F::CompareStr, "a", "b", -1},   {F::CompareStr, "b", "a", 1},    {F::CompareStr, "a", "a", 0},
      {F::CompareStr, "a", "A", 1},    {F::CompareStr, "ab", "a", 1},   {F::CompareStr, "\x83\x41", "a", 1},
      {F::CompareText, "a", "A", 0},   {F::CompareText, "abc", "ABD", -1},
      {F::CompareText, "\x82\x60", "\x82\x81", 0},  // Ａ / ａ
      {F::CompareText, "b", "A", 1},   {F::CompareText, "", "a", -1},
  };
  for (const Sign& c : cases) {
    // The integer target's text is parsed back. (result > 0) - (result < 0) maps any magnitude to
    // -1, 0 or 1; a result of 32, for example, gives 1.
    const int result = std::stoi(Run(c.function, {c.a, c.b}, PT_INT));
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " " << c.b;
  }
}

// Each row must raise EScriptError before writing anything. The rows cover IntToStr widths that
// are not plain non-negative digits or that overflow, widths and repeat counts that would need
// huge buffers (1 << 30 is about a billion), and calls given fewer arguments than the function
// reads.
TEST_F(SysFuncs, BadInputRaisesAndLeavesTheTarget) {
  const std::vector<Case> cases = {
      {F::IntToStr, {5, S("x")}, ""},
      {F::IntToStr, {5, S("-3")}, ""},
      {F::IntToStr, {5, S("3 ")}, ""},
      {F::IntToStr, {5, S("%s%s%n")}, ""},
      {F::IntToStr, {5, S("99999999999999999999")}, ""},
      {F::IntToHex, {1, 1 << 30}, ""},
      {F::StringOfChar, {S("ab"), 1 << 30}, ""},
      {F::StringOfChar, {S("abcdefgh"), 2147483647}, ""},
      // A damaged list may pass fewer arguments than the function reads.
      {F::Copy, {S("abc")}, ""},
      {F::IntToHex, {}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(Run(c.function, c.args), EScriptError) << vocabulary::kSysFuncNames[static_cast<int>(c.function)];
    // The sentinel shows that the failed call wrote nothing to the target.
    EXPECT_EQ(target_->GetAsString(), "unset");
  }
}

TEST_F(SysFuncs, ReplacementsThatWouldGrowTooLargeRaise) {
  // Each of these 4096 "a" bytes would be replaced by 1 MiB of "b", a 4 GiB result that must raise
  // rather than be built.
  const std::string big(1 << 12, 'a');
  const std::string pattern(1 << 20, 'b');
  EXPECT_THROW(Run(F::StringReplace, {big, S("a"), pattern, true}), EScriptError);
  EXPECT_EQ(target_->GetAsString(), "unset");
}

// Delete and JDelete take the text as their first argument, Insert and JInsert as their second;
// the edit lands in s and the target is left as it was. An index of 0, an index past the end or a
// negative count leaves s unchanged. A count past the end stops at the end, so Delete("abcdef", 2,
// 100) leaves "a".
TEST_F(SysFuncs, VarArgumentsAreWrittenBackAndTheTargetKept) {
  auto& s = Declare("s", PT_STR);
  struct RefCase {
    F function;
    std::string before;
    std::vector<Arg> rest;  // the arguments after (or, for Insert, around) s
    std::string after;
  };
  const std::vector<RefCase> cases = {
      {F::Delete, "abcdef", {3}, "ab"},
      {F::Delete, "abcdef", {2, 2}, "adef"},
      {F::Delete, "abcdef", {2, 100}, "a"},
      {F::Delete, "abcdef", {0, 2}, "abcdef"},
      {F::Delete, "abcdef", {7, 1}, "abcdef"},
      {F::Delete, "abcdef", {2, -1}, "abcdef"},
      {F::JDelete, "a\x83\x41" "b", {2, 1}, "ab"},
      {F::JDelete, "a\x83\x41" "b", {2}, "a"},
      {F::JDelete, "a\x83\x41" "b", {0, 1}, "\x83\x41" "b"},
      {F::JDelete, "a\x83\x41" "b", {9, 1}, "a\x83\x41" "b"},
      {F::JDelete, "a\x83\x41" "b", {2, 99}, "a"},
  };
  for (const RefCase& c : cases) {
    s.SetAsString(c.before);
    target_->SetType(PT_STR);
    target_->SetAsString("unset");
    // rest[0] is always present; the optional count becomes nullptr, which List drops.
    auto args = List(Ref("s"), Val(c.rest[0]), c.rest.size() > 1 ? Val(c.rest[1]) : nullptr);
    RunWithRefs(c.function, std::move(args));
    EXPECT_EQ(s.GetAsString(), c.after) << vocabulary::kSysFuncNames[static_cast<int>(c.function)] << " " << c.before;
    // The target was reset just above and must keep the sentinel, since these functions report
    // only through s.
    EXPECT_EQ(target_->GetAsString(), "unset");
  }
  struct InsertCase {
    F function;
    std::string source, before;
    std::int32_t index;
    std::string after;
  };
  const std::vector<InsertCase> inserts = {
      {F::Insert, "X", "abc", 2, "aXbc"},          {F::Insert, "X", "abc", -5, "Xabc"},
      {F::Insert, "X", "abc", 99, "abcX"},         {F::Insert, "X", "abc", 4, "abcX"},
      {F::JInsert, "\x83\x41", "ab", 2, "a\x83\x41" "b"},
      {F::JInsert, "X", "\x83\x41\x83\x41", 2, "\x83\x41X\x83\x41"},
      {F::JInsert, "X", "ab", -5, "Xab"},         {F::JInsert, "X", "ab", 99, "abX"},
  };
  // The index is where the source lands: below 1 puts it in front and past the end appends, so "X"
  // into "abc" at 2 gives "aXbc".
  for (const InsertCase& c : inserts) {
    s.SetAsString(c.before);
    // The source comes first, then the variable, then the index, in the order Insert takes them.
    RunWithRefs(c.function, List(Val(c.source), Ref("s"), Val(c.index)));
    EXPECT_EQ(s.GetAsString(), c.after) << c.source << " into " << c.before << " at " << c.index;
  }
}

// A value that keeps its text to itself, as one that holds no string does: an edit of it reads
// the text, makes the edited one and writes it back whole.
class TCopiedText final : public TCustomParam {
 public:
  // Holds its own copy of the text, shared with no other object.
  explicit TCopiedText(std::string text) : text_(std::move(text)) {}
  std::uint8_t ParamType() const override { return PT_STR; }
  // Returns the text by value, so the only way to edit it is to call SetAsString with the whole
  // new text.
  std::string GetAsString() const override { return text_; }
  // Replaces the text whole; no part of it can be changed in place.
  void SetAsString(std::string_view s) override { text_ = s; }

 private:
  std::string text_;
};

// The edits of a "var" argument made where its text is held leave what the edited text made anew
// and written back leaves, byte for byte: in a string variable, in an element of a string array
// reached through a reference variable, and in a value passed itself (an array value among them,
// which a write of its text makes one text).
TEST_F(SysFuncs, EditsWhereTheTextIsHeldMatchTheTextMadeAnew) {
  // s is a plain string variable, a is a three-element string array, and e is a reference to a's
  // element 1. These are three of the five holders each edit runs in.
  auto& s = Declare("s", PT_STR);
  auto& a = Declare("a", PT_STR);
  const std::int32_t extents[] = {3};
  // The extents are kept so that the array value built in each case gets the same three elements.
  a.SetDims(extents);
  // A variable declared with PT_NONE serves here as a reference; the next lines link it to a and
  // point it at element 1.
  TParamVar& e = *Declare("e", PT_NONE).Value().AsReference();
  e.Link(&a);
  e.SetElementIndex(1);
  struct EditCase {
    F function;
    std::string before;
    std::vector<Arg> rest;  // Delete: index [, count]; Insert: source, index
    std::string after;
  };
  // ア 83 41, 表 95 5C; "\x83" alone is a lead byte without its trail byte.
  const std::string ka = "\x83\x41";
  // Delete counts bytes and can split a character: deleting byte 2 of ア followed by b removes the
  // trail byte and leaves the lone lead. JDelete counts characters and clamps a low index to 1, so
  // ("a"+ア+"b", -4, 2) deletes two characters and leaves "b". Delete, by contrast, leaves the text
  // alone for an index below 1. Insert converts a non-text source, so 17 goes in as "17".
  const std::vector<EditCase> cases = {
      {F::Delete, "abcdef", {1, 1}, "bcdef"},
      {F::Delete, "abcdef", {3}, "ab"},
      {F::Delete, "abcdef", {6, 1}, "abcde"},
      {F::Delete, "abcdef", {2, 100}, "a"},
      {F::Delete, "abcdef", {1, 6}, ""},
      {F::Delete, "abcdef", {0, 2}, "abcdef"},
      {F::Delete, "abcdef", {-3, 2}, "abcdef"},
      {F::Delete, "abcdef", {7, 1}, "abcdef"},
      {F::Delete, "abcdef", {2, 0}, "abcdef"},
      {F::Delete, "abcdef", {2, -1}, "abcdef"},
      {F::Delete, "", {1, 1}, ""},
      {F::Delete, ka + "b", {2, 1}, "\x83" "b"},
      {F::Delete, "\x95\x5c" + ka, {1, 3}, "\x41"},
      {F::JDelete, "a" + ka + "b", {1, 1}, ka + "b"},
      {F::JDelete, "a" + ka + "b", {2, 1}, "ab"},
      {F::JDelete, "a" + ka + "b", {2}, "a"},
      {F::JDelete, "a" + ka + "b", {0, 1}, ka + "b"},
      {F::JDelete, "a" + ka + "b", {-4, 2}, "b"},
      {F::JDelete, "a" + ka + "b", {4, 1}, "a" + ka + "b"},
      {F::JDelete, "a" + ka + "b", {2, 0}, "a" + ka + "b"},
      {F::JDelete, "a" + ka + "b", {2, -3}, "a" + ka + "b"},
      {F::JDelete, "a" + ka + "b", {2, 99}, "a"},
      {F::JDelete, "a\x83", {2, 1}, "a"},
      {F::JDelete, ka + "\x83", {1, 1}, "\x83"},
      {F::JDelete, "", {1}, ""},
      {F::Insert, "abc", {S("X"), 1}, "Xabc"},
      {F::Insert, "abc", {S("X"), 0}, "Xabc"},
      {F::Insert, "abc", {S("X"), -5}, "Xabc"},
      {F::Insert, "abc", {S("X"), 2}, "aXbc"},
      {F::Insert, "abc", {S("X"), 4}, "abcX"},
      {F::Insert, "abc", {S("X"), 99}, "abcX"},
      {F::Insert, "abc", {S(""), 2}, "abc"},
      {F::Insert, "", {S("XY"), 3}, "XY"},
      {F::Insert, ka, {S("X"), 2}, "\x83X\x41"},
      {F::Insert, "ab", {ka, 2}, "a" + ka + "b"},
      {F::Insert, "ab", {17, 2}, "a17b"},
      {F::JInsert, ka + ka, {S("X"), 2}, ka + "X" + ka},
      {F::JInsert, ka + ka, {S("X"), 1}, "X" + ka + ka},
      {F::JInsert, ka + ka, {S("X"), 3}, ka + ka + "X"},
      {F::JInsert, ka + ka, {S("X"), 9}, ka + ka + "X"},
      {F::JInsert, "ab", {S("X"), -5}, "Xab"},
      {F::JInsert, "ab", {ka, 2}, "a" + ka + "b"},
      {F::JInsert, "a\x83", {S("X"), 3}, "a\x83X"},
      {F::JInsert, "", {S("X"), 2}, "X"},
  };
  // Builds the argument list in call order, runs it, checks that the target kept its sentinel, and
  // returns what a passed value holds afterwards.
  const auto run = [&](const EditCase& c, std::unique_ptr<TCustomParam> text) {
    std::vector<std::unique_ptr<TCustomParam>> args;
    // Inserts take the source before the text; deletes take the text first, followed by the index
    // and the count.
    const bool inserts = c.function == F::Insert || c.function == F::JInsert;
    if (inserts) args.push_back(Val(c.rest[0]));
    args.push_back(std::move(text));
    for (std::size_t k = inserts ? 1 : 0; k < c.rest.size(); ++k) args.push_back(Val(c.rest[k]));
    // The text argument stays in the list: a value passed itself is read back from it.
    TCustomParam* passed = args[inserts ? 1 : 0].get();
    std::vector<TCustomParam*> pointers;
    for (auto& arg : args) {
      if (TParamVar* ref = arg->AsReference()) ref->Resolve();
      pointers.push_back(arg.get());
    }
    // The target keeps PT_STR from the constructor, since nothing in this test changes its type.
    target_->SetAsString("unset");
    man_.Execute(*target_, static_cast<std::uint8_t>(c.function), pointers);
    EXPECT_EQ(target_->GetAsString(), "unset");
    // A reference gives an empty string because its result is read from the variable instead. A
    // value gives its text, element count and dimension count, so "|1|0" means one undimensioned
    // text.
    return passed->AsReference() != nullptr ? std::string() : passed->GetAsString() + "|" +
                                                                  std::to_string(passed->Count()) + "|" +
                                                                  std::to_string(passed->Extents().size());
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(std::string(vocabulary::kSysFuncNames[static_cast<int>(c.function)]) + " of \"" + c.before + "\"");
    // A TCopiedText can only be edited by a whole write, so its result is the reference the other
    // four holders are compared against.
    EXPECT_EQ(run(c, std::make_unique<TCopiedText>(c.before)), c.after + "|1|0") << "made anew";
    s.SetAsString(c.before);
    run(c, Ref("s"));
    EXPECT_EQ(s.GetAsString(), c.after) << "a variable";
    // Every element is reset to "other" before element 1 is seeded, so a write to a neighbour
    // shows in the next check.
    a.FillStr("other");
    a.SetStrAt(1, c.before);
    run(c, Ref("e"));
    EXPECT_EQ(a.GetStrAt(1), c.after) << "an element";
    // The neighbours must still read "other" and the array must keep its three elements.
    EXPECT_EQ(a.GetStrAt(0) + a.GetStrAt(2) + std::to_string(a.Count()), "otherother3") << "an element";
    EXPECT_EQ(run(c, Val(c.before)), c.after + "|1|0") << "a value";
    // An array value with element 0 seeded; after the edit it must read as one text with no
    // dimensions.
    auto array = std::make_unique<TParamStr>();
    array->SetDims(extents);
    array->FillStr("other");
    array->SetStrAt(0, c.before);
    EXPECT_EQ(run(c, std::move(array)), c.after + "|1|0") << "an array value, made one text";
  }

  // The text inserted read from the text it goes into, or from the array's other element.
  const struct {
    F function;
    const char* source;
    const char* text;
    std::int32_t index;
    std::string after;
  } overlaps[] = {
      {F::Insert, "s", "s", 2, "aabcbc"},
      {F::JInsert, "s", "s", 3, "ababcc"},
      {F::Insert, "e", "e", 4, "abcabc"},
      {F::Insert, "f", "e", 1, "xyzabc"},
      {F::JInsert, "f", "e", 2, "axyzbc"},
  };
  // f is a second reference into a, at element 2, so a source and a text can be two elements of
  // one array.
  TParamVar& f = *Declare("f", PT_NONE).Value().AsReference();
  f.Link(&a);
  f.SetElementIndex(2);
  // Every case restarts with s and a[1] as "abc" and a[2] as "xyz". The source is read as it was
  // before the edit: Insert of s into s at 2 gives "a" + "abc" + "bc" = "aabcbc", and Insert of f
  // into e at 1 gives "xyzabc".
  for (const auto& c : overlaps) {
    s.SetAsString("abc");
    a.SetStrAt(1, "abc");
    a.SetStrAt(2, "xyz");
    RunWithRefs(c.function, List(Ref(c.source), Ref(c.text), Val(c.index)));
    EXPECT_EQ(std::string(c.text) == "s" ? s.GetAsString() : a.GetStrAt(1), c.after) << c.source << " into " << c.text;
    // Element 2 is only read, so it must still hold "xyz".
    EXPECT_EQ(a.GetStrAt(2), "xyz");
  }
}

// An edit that would take the status past what its entry may hold is refused with a line, and one
// the memory gate refuses raises: either leaves the text, and what the status counts, as they were.
TEST_F(SysFuncs, RefusedEditsLeaveTheTextAsItWas) {
  auto& s = Declare("s", PT_STR);
  // The status scope makes s count toward the status entry total read below.
  s.ApplyScope(TVarScope::kStatus, params_.CurrentFrameId());
  // 2 MiB of text, so its size dominates the counted total.
  const std::string text(std::size_t{2} << 20, 't');
  s.SetAsString(text);
  TRunningTotal& status = SavedEntryTotal(TSavedEntry::kStatus);
  // The baseline that every refused edit must leave in place.
  const std::int64_t counted = status.Sum();
  {
    // Fills the status but for 1000 bytes.
    TRunningTotal filler;
    filler.JoinTo(&status);
    // Leaves 1000 bytes of headroom below kMaxCountedEntryBytes, so a 2000-byte insert goes past
    // the limit while a 500-byte one fits.
    filler.SetOwn(kMaxCountedEntryBytes - counted - 1000);
    test::LogRecorder log;
    // Both insert forms are refused, one at the front and one further in.
    EXPECT_THROW(RunWithRefs(F::Insert, List(Val(std::string(2000, 'x')), Ref("s"), Val(1))), ESavedEntryFull);
    EXPECT_THROW(RunWithRefs(F::JInsert, List(Val(std::string(2000, 'x')), Ref("s"), Val(9))), ESavedEntryFull);
    // The refusal also writes a log line, which the recorder in this scope captures.
    EXPECT_TRUE(log.Contains("would take the status past")) << ::testing::PrintToString(log.Lines());
    EXPECT_EQ(s.GetAsString(), text);
    // With the filler's own bytes taken out, the total equals the baseline, so the refused edits
    // counted nothing.
    EXPECT_EQ(status.Sum() - filler.Own(), counted);
    // 500 bytes fit in the headroom, so this edit goes through.
    RunWithRefs(F::Insert, List(Val(std::string(500, 'x')), Ref("s"), Val(1)));
    EXPECT_EQ(s.GetAsString(), std::string(500, 'x') + text);
    // Removes the 500 bytes again, so s matches the original text before the filler leaves.
    RunWithRefs(F::Delete, List(Ref("s"), Val(1), Val(500)));
    // Detached before the filler goes out of scope, so its bytes leave the status total.
    filler.JoinTo(nullptr);
  }
  EXPECT_EQ(s.GetAsString(), text);
  // Once the filler is gone, the total is back to the baseline exactly.
  EXPECT_EQ(status.Sum(), counted);
  // The memory-gate part runs only when the allocation drill has the gate active.
  if (!TAllocationDrill::GateActive()) return;
  // A text in a block of its own size.
  auto& g = Declare("g", PT_STR);
  g.ApplyScope(TVarScope::kStatus, params_.CurrentFrameId());
  g.SetAsString(text);
  // The total with g counted, which is the baseline for the failed insert.
  const std::int64_t exact = status.Sum();
  {
    // Room for the character, not for the text moved into a larger block.
    TMemoryScope scope(TMemoryScopeKind::kCommand, 1 << 20);
    // The refusal comes out as std::bad_alloc rather than as a script error.
    EXPECT_THROW(RunWithRefs(F::Insert, List(Val(S("x")), Ref("g"), Val(1))), std::bad_alloc);
  }
  EXPECT_EQ(g.GetAsString(), text);
  // A failed allocation leaves both the text and the counted total unchanged.
  EXPECT_EQ(status.Sum(), exact);
  params_.FreeItem(g);
  params_.FreeItem(s);
}

// Edits at the front of a long text, in a variable and in an array's element, repeated: each
// moves the text where it is held and makes no copy of it.
TEST_F(SysFuncs, EditsAtTheFrontOfALongTextMakeNoCopyOfIt) {
  // 2 MiB is twice the 1 MiB command scope below, so a copy of the text could not fit in that
  // scope.
  const std::string text(std::size_t{2} << 20, 't');
  auto& s = Declare("s", PT_STR);
  auto& a = Declare("a", PT_STR);
  // Two elements; only element 1 is edited, through e.
  const std::int32_t extents[] = {2};
  a.SetDims(extents);
  TParamVar& e = *Declare("e", PT_NONE).Value().AsReference();
  e.Link(&a);
  e.SetElementIndex(1);
  // Each pass reseeds both holders and edits only the one it names.
  for (const char* name : {"s", "e"}) {
    SCOPED_TRACE(name);
    s.SetAsString(text);
    a.SetStrAt(1, text);
    // The first insert moves the text into a block with room to grow.
    RunWithRefs(F::Insert, List(Val(S("i")), Ref(name), Val(1)));
    {
      // Inside this scope every edit must fit in 1 MiB.
      TMemoryScope scope(TMemoryScopeKind::kCommand, 1 << 20);
      // Each round is net zero. From "i"+text, Insert makes "ii"+text, and JInsert at 0, clamped
      // to the front, makes "jii"+text. Delete of byte 1 gives "ii"+text, and JDelete of character
      // 1 gives "i"+text again.
      for (int k = 0; k < 20; ++k) {
        RunWithRefs(F::Insert, List(Val(S("i")), Ref(name), Val(1)));
        RunWithRefs(F::JInsert, List(Val(S("j")), Ref(name), Val(0)));
        RunWithRefs(F::Delete, List(Ref(name), Val(1), Val(1)));
        RunWithRefs(F::JDelete, List(Ref(name), Val(1), Val(1)));
      }
    }
    // After 20 rounds only the first insert remains.
    EXPECT_EQ(std::string(name) == "s" ? s.GetAsString() : a.GetStrAt(1), "i" + text);
  }
}

// Calls compiled from expression text must write their var arguments into the declared variables,
// just as the direct calls do.
TEST_F(SysFuncs, CompiledCallsWriteIntoTheCallersVariables) {
  auto& s = Declare("s", PT_STR);
  s.SetAsString("abcdef");
  Evaluate("Delete(s, 3)");
  EXPECT_EQ(s.GetAsString(), "ab");
  auto& a = Declare("a", PT_STR);
  a.SetAsString("xyz");
  Evaluate("Insert(\"-\", a, 2)");
  EXPECT_EQ(a.GetAsString(), "x-yz");
  auto& y = Declare("y", PT_INT);
  auto& m = Declare("m", PT_STR);  // written with SetInt, converted by the variable's own type
  auto& d = Declare("d", PT_FLOAT);
  // 36585.5 is 2000-02-29 at noon (see kDates), so y gets 2000, m gets the text "2" and d gets the
  // float 29.
  Evaluate("DecodeDate(36585.5, y, m, d)");
  EXPECT_EQ(y.GetAsInt(), 2000);
  EXPECT_EQ(m.GetAsString(), "2");
  EXPECT_EQ(d.GetAsFloat(), 29);
  // The width may be an integer here too, as in the table rows.
  EXPECT_EQ(Evaluate("IntToStr(-5, 3)"), "-005");
  EXPECT_EQ(Evaluate("Copy(\"abcdef\", 3)"), "cdef");
}

// Int truncates toward zero, and values outside int32 do not saturate: 4294967301 (2^32 + 5) gives
// 5 and 1e30 gives 0. Abs of the lowest int32 stays negative. Not treats integer 0 as false. A
// Float of 2.5 read back through an integer target gives 2. Random gives 0 for a bound of 0, 1 or
// any negative number.
TEST_F(SysFuncs, NumberFunctions) {
  const std::vector<Case> cases = {
      {F::Not, {true}, "FALSE", PT_BOOL},
      {F::Not, {0}, "TRUE", PT_BOOL},
      {F::Int, {2.9L}, "2", PT_INT},
      {F::Int, {-2.9L}, "-2", PT_INT},
      {F::Int, {1e30L}, "0", PT_INT},
      {F::Int, {4294967301.0L}, "5", PT_INT},
      {F::Int, {S("7")}, "7", PT_INT},
      {F::Float, {3}, "3", PT_FLOAT},
      {F::Float, {2.5L}, "2", PT_INT},  // the target's own type converts
      {F::Abs, {-5}, "5", PT_INT},
      {F::Abs, {kMinInt}, "-2147483648", PT_INT},
      {F::Abs, {2147483647}, "2147483647", PT_INT},
      {F::Fabs, {-2.5L}, "2.5", PT_FLOAT},
      {F::Min, {kMinInt, 2147483647}, "-2147483648", PT_INT},
      {F::Max, {kMinInt, 2147483647}, "2147483647", PT_INT},
      {F::Min, {3, -4}, "-4", PT_INT},
      {F::Fmin, {1.5L, -0.5L}, "-0.5", PT_FLOAT},
      {F::Fmax, {1.5L, -0.5L}, "1.5", PT_FLOAT},
      {F::Hypot, {3, 4}, "5", PT_FLOAT},
      {F::Random, {0}, "0", PT_INT},
      {F::Random, {-5}, "0", PT_INT},
      {F::Random, {1}, "0", PT_INT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.function, c.args, c.type), c.expected) << vocabulary::kSysFuncNames[static_cast<int>(c.function)];
  }
}

TEST_F(SysFuncs, Trigonometry) {
  struct Trig {
    F function;
    std::vector<Arg> args;
    long double expected;
  };
  // Pi is held as a long double, with more digits than a double holds.
  const long double pi = 3.14159265358979323846L;
  const std::vector<Trig> cases = {
      {F::Sin, {pi / 6}, 0.5L},          {F::Cos, {pi / 3}, 0.5L},        {F::Tan, {pi / 4}, 1.0L},
      {F::ArcSin, {1}, pi / 2},          {F::ArcCos, {-1}, pi},           {F::ArcTan, {1}, pi / 4},
      {F::ArcTan2, {1, 0}, pi / 2},      {F::ArcTan2, {0, -1}, pi},       {F::ArcTan2, {-1, -1}, -3 * pi / 4},
      {F::Hypot, {5, 12}, 13},
  };
  // Compared as doubles within 1e-12, well above the rounding error for these values.
  for (const Trig& c : cases) {
    Run(c.function, c.args, PT_FLOAT);
    EXPECT_NEAR(static_cast<double>(target_->GetAsFloat()), static_cast<double>(c.expected), 1e-12)
        << vocabulary::kSysFuncNames[static_cast<int>(c.function)];
  }
  // Undefined results raise and keep the target.
  for (const Trig& c : std::vector<Trig>{{F::ArcSin, {2}, 0}, {F::ArcCos, {-3}, 0}, {F::Hypot, {1e4932L, 1e4932L}, 0}}) {
    EXPECT_THROW(Run(c.function, c.args, PT_STR), EScriptError);
    EXPECT_EQ(target_->GetAsString(), "unset");
  }
}

TEST_F(SysFuncs, RandomIsUniformBelowNAndSeeded) {
  // A fixed seed makes the sequence repeatable, which the second half checks.
  Randomize(12345);
  std::vector<int> counts(6);
  std::vector<std::string> first;
  for (int i = 0; i < 6000; ++i) {
    // Each draw must lie in 0..5.
    const int r = std::stoi(Run(F::Random, {6}, PT_INT));
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 6);
    ++counts[static_cast<std::size_t>(r)];
    if (i < 20) first.push_back(std::to_string(r));
  }
  // 6000 draws over 6 values expect about 1000 each; a floor of 800 allows for chance while still
  // catching a biased or skipped value.
  for (int n : counts) EXPECT_GT(n, 800);
  // Reseeding with the same value must repeat the first 20 draws.
  Randomize(12345);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Run(F::Random, {6}, PT_INT), first[static_cast<std::size_t>(i)]);
}

// value is a day count from 1899-12-30, with the time of day as its fraction. week runs from 1 for
// Sunday to 7 for Saturday, matching the name tables in the test below.
struct DateRow {
  const char* label;
  long double value;
  int year, month, day, hour, minute, second, week;
};

// Reference from Python's datetime: the day part through date arithmetic from 1899-12-30, the
// time as the absolute remainder of the rounded millisecond count.
const DateRow kDates[] = {
    {"1899-12-30T00:00:00", 0.0, 1899, 12, 30, 0, 0, 0, 7},
    {"1899-12-31T00:00:01", 1.000011574074074, 1899, 12, 31, 0, 0, 1, 1},
    {"1899-12-29T06:00:00", -1.25, 1899, 12, 29, 6, 0, 0, 6},
    {"1900-01-01T00:00:00", 2.0, 1900, 1, 1, 0, 0, 0, 2},
    {"1900-02-28T23:59:59", 60.99998842592593, 1900, 2, 28, 23, 59, 59, 4},
    {"1900-03-01T00:00:00", 61.0, 1900, 3, 1, 0, 0, 0, 5},
    {"2000-02-29T12:00:00", 36585.5, 2000, 2, 29, 12, 0, 0, 3},
    {"1800-06-15T12:30:45", -36357.52135416667, 1800, 6, 15, 12, 30, 45, 1},
    {"1600-02-29T01:02:03", -109512.04309027777, 1600, 2, 29, 1, 2, 3, 3},
    {"0001-01-01T00:00:00", -693593.0, 1, 1, 1, 0, 0, 0, 2},
    {"9999-12-31T23:59:59", 2958465.999988426, 9999, 12, 31, 23, 59, 59, 6},
    {"1582-10-10T08:00:00", -115863.33333333333, 1582, 10, 10, 8, 0, 0, 1},
    {"2024-02-29T18:45:30", 45351.78159722222, 2024, 2, 29, 18, 45, 30, 5},
    {"1970-01-01T00:00:00", 25569.0, 1970, 1, 1, 0, 0, 0, 5},
    {"0.9999999999", 0.9999999999, 1899, 12, 31, 0, 0, 0, 1},
    {"-0.5", -0.5, 1899, 12, 30, 12, 0, 0, 7},
};

TEST_F(SysFuncs, DatePartsMatchTheReference) {
  const char* const week_names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  // 日 月 火 水 木 金 土
  const char* const week_jnames[] = {"\x93\xFA", "\x8C\x8E", "\x89\xCE", "\x90\x85", "\x96\xD8", "\x8B\xE0", "\x93\x79"};
  // Negative values take the day from the integer part and the time from the absolute fraction.
  // -1.25 is day -1, 1899-12-29, at a quarter of a day, 06:00; -0.5 is day 0 at noon. 0.9999999999
  // of a day rounds to 86400000 ms, a full day, so it reads as 1899-12-31 00:00:00.
  for (const DateRow& row : kDates) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(Run(F::GetYear, {row.value}, PT_INT), std::to_string(row.year));
    EXPECT_EQ(Run(F::GetMonth, {row.value}, PT_INT), std::to_string(row.month));
    EXPECT_EQ(Run(F::GetDay, {row.value}, PT_INT), std::to_string(row.day));
    EXPECT_EQ(Run(F::GetHour, {row.value}, PT_INT), std::to_string(row.hour));
    EXPECT_EQ(Run(F::GetMin, {row.value}, PT_INT), std::to_string(row.minute));
    EXPECT_EQ(Run(F::GetSec, {row.value}, PT_INT), std::to_string(row.second));
    EXPECT_EQ(Run(F::GetWeek, {row.value}, PT_INT), std::to_string(row.week));
    // week - 1 indexes the name tables, which start with Sunday.
    EXPECT_EQ(Run(F::GetWeekStr, {row.value}), week_names[row.week - 1]);
    EXPECT_EQ(Run(F::GetWeekJStr, {row.value}), week_jnames[row.week - 1]);

    // Declared afresh for each row and freed at the end of it.
    auto& y = Declare("y", PT_INT);
    auto& m = Declare("m", PT_INT);
    auto& d = Declare("d", PT_INT);
    RunWithRefs(F::DecodeDate, List(Val(row.value), Ref("y"), Ref("m"), Ref("d")));
    EXPECT_EQ(y.GetAsInt(), row.year);
    EXPECT_EQ(m.GetAsInt(), row.month);
    EXPECT_EQ(d.GetAsInt(), row.day);
    // The same three variables take the hour, minute and second.
    RunWithRefs(F::DecodeTime, List(Val(row.value), Ref("y"), Ref("m"), Ref("d")));
    EXPECT_EQ(y.GetAsInt(), row.hour);
    EXPECT_EQ(m.GetAsInt(), row.minute);
    EXPECT_EQ(d.GetAsInt(), row.second);
    params_.FreeItem(y);
    params_.FreeItem(m);
    params_.FreeItem(d);

    // The whole day encodes back to the day count; the time to its fraction.
    if (row.value == std::trunc(row.value)) {
      Run(F::EncodeDate, {row.year, row.month, row.day}, PT_FLOAT);
      EXPECT_EQ(target_->GetAsFloat(), row.value);
    }
  }
}

// EncodeDate checks the calendar: 1900 is not a leap year, April has 30 days, months run 1 to 12
// and years 1 to 9999. 65536 + 2000 must raise even though its low 16 bits are 2000. EncodeTime
// gives the seconds of the day over 86400, e.g. 12:30:15 is 45015/86400. Hours above 23, or
// minutes or seconds above 59, raise.
TEST_F(SysFuncs, EncodeDateAndTime) {
  struct Encode {
    F function;
    std::int32_t a, b, c;
    long double expected;  // NAN: impossible, raises
  };
  const std::vector<Encode> cases = {
      {F::EncodeDate, 2000, 2, 29, 36585},   {F::EncodeDate, 1900, 3, 1, 61},
      {F::EncodeDate, 1899, 12, 29, -1},     {F::EncodeDate, 9999, 12, 31, 2958465},
      {F::EncodeDate, 1, 1, 1, -693593},     {F::EncodeDate, 1900, 2, 29, NAN},
      {F::EncodeDate, 2023, 4, 31, NAN},     {F::EncodeDate, 2023, 13, 1, NAN},
      {F::EncodeDate, 2023, 0, 1, NAN},      {F::EncodeDate, 2023, 1, 0, NAN},
      {F::EncodeDate, 0, 1, 1, NAN},         {F::EncodeDate, 10000, 1, 1, NAN},
      {F::EncodeDate, 65536 + 2000, 1, 1, NAN},
      {F::EncodeTime, 12, 30, 15, (12 * 3600 + 30 * 60 + 15) / 86400.0L},
      {F::EncodeTime, 0, 0, 0, 0},           {F::EncodeTime, 23, 59, 59, 86399 / 86400.0L},
      {F::EncodeTime, 24, 0, 0, NAN},        {F::EncodeTime, 0, 60, 0, NAN},
      {F::EncodeTime, 0, 0, 60, NAN},        {F::EncodeTime, -1, 0, 0, NAN},
  };
  for (const Encode& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + "-" + std::to_string(c.b) + "-" + std::to_string(c.c));
    // NAN marks a row that must raise and leave the sentinel; those rows use a string target.
    if (std::isnan(c.expected)) {
      EXPECT_THROW(Run(c.function, {c.a, c.b, c.c}), EScriptError);
      EXPECT_EQ(target_->GetAsString(), "unset");
    } else {
      Run(c.function, {c.a, c.b, c.c}, PT_FLOAT);
      EXPECT_EQ(target_->GetAsFloat(), c.expected);
    }
  }
  // EncodeTime has 0 ms: decoding gives the same parts back.
  Run(F::EncodeTime, {7, 8, 9}, PT_FLOAT);
  const long double t = target_->GetAsFloat();
  EXPECT_EQ(Run(F::GetHour, {t}, PT_INT), "7");
  EXPECT_EQ(Run(F::GetMin, {t}, PT_INT), "8");
  EXPECT_EQ(Run(F::GetSec, {t}, PT_INT), "9");
}

TEST_F(SysFuncs, DateTimesOutsideTheCalendarRaise) {
  // -693594 is one day before 0001-01-01 and 2958466 is one day after 9999-12-31. Huge values, NaN
  // and infinity must raise as well and leave the sentinel.
  for (long double value : {-693594.0L, 2958466.0L, 1e300L, -1e300L, static_cast<long double>(NAN),
                            static_cast<long double>(INFINITY)}) {
    EXPECT_THROW(Run(F::GetYear, {value}, PT_STR), EScriptError) << static_cast<double>(value);
    EXPECT_EQ(target_->GetAsString(), "unset");
  }
}

}  // namespace
