// The text functions. Names without the J prefix count bytes; the J variants count CP932
// characters. Functions with "var" arguments write back through the argument, which for a bare
// variable name is a reference to the caller's variable.

#include <limits>

#include "engine/custom_param.h"
#include "engine/number_text.h"
#include "engine/param_collection.h"
#include "engine/script_text.h"
#include "engine/sys_func_families.h"
#include "foundation/sjis.h"

namespace vorn {
namespace {

namespace st = script_text;
using Call = const TSysFuncCall&;

// This is the count used by Copy and Delete when a2 is absent: the largest int32, so the text is
// taken to its end. For example, Copy("abcd", 2) takes everything from index 2 onward.
constexpr std::int64_t kToTheEnd = std::numeric_limits<std::int32_t>::max();

void SetStr(Call call, std::string_view text) { call.Result().SetAsString(text); }
// The result is narrowed to the script's int32.
void SetInt(Call call, std::int64_t value) { call.Result().SetAsInt(static_cast<std::int32_t>(value)); }
void SetBool(Call call, bool value) { call.Result().SetAsBool(value); }

void IntToStr(Call call) {
  // When a1 is given, IntToStrDigits formats the value using it; otherwise the value becomes plain
  // integer text.
  SetStr(call, call.Has(1) ? st::IntToStrDigits(call.Int(0), call.Str(1)) : IntToText(call.Int(0)));
}
void IntToHex(Call call) { SetStr(call, st::IntToHex(call.Int(0), call.Int(1))); }
// The readers below look at a string argument where it is held: what they cost follows what they
// make, not the length of what they read from.
void Length(Call call) {
  std::string made;
  // Text gives a view of the argument's text where it is held, filling made only when the text
  // must be produced. The view must not outlive made.
  SetInt(call, static_cast<std::int64_t>(call.Text(0, made).size()));
}
void JLengthFunc(Call call) {
  std::string made;
  SetInt(call, JLength(call.Text(0, made)));
}

void Copy(Call call) {
  const std::int32_t index = call.Int(1);
  // count is int64 so that kToTheEnd fits; a given count is still the int32 argument.
  const std::int64_t count = call.Has(2) ? call.Int(2) : kToTheEnd;
  std::string made;
  SetStr(call, st::Copy(call.Text(0, made), index, count));
}

void JCopyFunc(Call call) {
  const std::int32_t index = call.Int(1);
  const bool counted = call.Has(2);
  const std::int32_t given = counted ? call.Int(2) : 0;
  std::string made;
  const std::string_view s = call.Text(0, made);
  // Without a count, JCopy is given the byte length. A CP932 character takes at least one byte, so
  // that is at least the character count and reaches the end.
  SetStr(call, JCopy(s, index, counted ? given : static_cast<std::int32_t>(s.size())));
}

// The edits below change a "var" argument's text where it is held when it holds one (a string
// variable or element): a text edited at its front again and again then costs one move of it per
// edit instead of being made again and copied back. Other arguments take the copy made anew and
// written back, converted as their type converts it.
void Delete(Call call) {
  const std::int32_t index = call.Int(1);
  const std::int64_t count = call.Has(2) ? call.Int(2) : kToTheEnd;
  TCustomParam& text = call.Arg(0);
  // A non-null HeldText means the text lives in the argument itself. DeletedSpan turns index and
  // count into a byte offset and length, and the string is edited where it lies.
  if (const std::string* held = text.HeldText()) {
    const st::TTextSpan span = st::DeletedSpan(held->size(), index, count);
    text.ReplaceText(span.at, span.erase, {});
    return;
  }
  // Otherwise the text is read, edited and written back with SetAsString, so a numeric variable
  // takes the edited text as its type converts it.
  text.SetAsString(st::Delete(text.GetAsString(), index, count));
}

void JDeleteFunc(Call call) {
  const std::int32_t index = call.Int(1);
  const bool counted = call.Has(2);
  const std::int32_t given = counted ? call.Int(2) : 0;
  TCustomParam& text = call.Arg(0);
  if (const std::string* held = text.HeldText()) {
    // JDeletedBytes maps a character index and count to byte positions. An omitted count uses the
    // character length, which runs to the end.
    const auto [start, end] = JDeletedBytes(*held, index, counted ? given : JLength(*held));
    text.ReplaceText(start, end - start, {});
    return;
  }
  std::string s = text.GetAsString();
  JDelete(s, index, counted ? given : JLength(s));
  text.SetAsString(s);
}

void Insert(Call call) {
  const std::int32_t index = call.Int(2);
  std::string made;
  // a0 is the text to insert, a1 the variable that receives it, and a2 the index.
  const std::string_view source = call.Text(0, made);
  TCustomParam& text = call.Arg(1);
  if (const std::string* held = text.HeldText()) {
    // An erase length of 0 makes ReplaceText a pure insertion at the byte offset InsertionPoint
    // computes.
    text.ReplaceText(st::InsertionPoint(held->size(), index), 0, source);
    return;
  }
  text.SetAsString(st::Insert(source, text.GetAsString(), index));
}

void JInsertFunc(Call call) {
  const std::int32_t index = call.Int(2);
  std::string made;
  const std::string_view source = call.Text(0, made);
  TCustomParam& text = call.Arg(1);
  if (const std::string* held = text.HeldText()) {
    // JInsertionPoint turns a character index into a byte offset in the held text.
    text.ReplaceText(JInsertionPoint(*held, index), 0, source);
    return;
  }
  std::string s = text.GetAsString();
  JInsert(source, s, index);
  text.SetAsString(s);
}

void CompareStr(Call call) {
  std::string a;
  std::string b;
  SetInt(call, st::CompareStr(call.Text(0, a), call.Text(1, b)));
}
void CompareText(Call call) {
  std::string a;
  std::string b;
  SetInt(call, Cp932CompareText(call.Text(0, a), call.Text(1, b)));
}
void Pos(Call call) {
  std::string sub;
  std::string s;
  SetInt(call, st::Pos(call.Text(0, sub), call.Text(1, s)));
}
void JPosFunc(Call call) {
  std::string sub;
  std::string s;
  SetInt(call, JPos(call.Text(0, sub), call.Text(1, s)));
}
// Result = make(argument 0's text), the text read where it is held.
template <typename Make>
void SetMade(Call call, Make&& make) {
  std::string made;
  SetStr(call, make(call.Text(0, made)));
}

void Trim(Call call) { SetMade(call, st::Trim); }
void JTrimFunc(Call call) { SetMade(call, JTrim); }
void FixStr(Call call) { SetMade(call, st::FixStr); }
void LowerCase(Call call) { SetMade(call, Cp932LowerCase); }
void UpperCase(Call call) { SetMade(call, Cp932UpperCase); }
void ExtractFilePath(Call call) { SetMade(call, st::ExtractFilePath); }
void ExtractFileName(Call call) { SetMade(call, st::ExtractFileName); }
void ExtractFileExt(Call call) { SetMade(call, st::ExtractFileExt); }
void IsPathDelimiter(Call call) {
  std::string made;
  const std::string_view s = call.Text(0, made);
  // The index in a1 is passed as an int to IsPathDelimiter, alongside the text view.
  SetBool(call, st::IsPathDelimiter(s, call.Int(1)));
}
void AddBackSlash(Call call) { SetMade(call, st::AddBackSlash); }
void ChangeFileExt(Call call) {
  std::string made_name;
  std::string made_ext;
  const std::string_view name = call.Text(0, made_name);
  SetStr(call, st::ChangeFileExt(name, call.Text(1, made_ext)));
}
void IsDelimiter(Call call) {
  std::string made_delimiters;
  std::string made;
  const std::string_view delimiters = call.Text(0, made_delimiters);
  const std::string_view s = call.Text(1, made);
  SetBool(call, st::IsDelimiter(delimiters, s, call.Int(2)));
}
void StringOfChar(Call call) {
  std::string made;
  const std::string_view s = call.Text(0, made);
  SetStr(call, st::StringOfChar(s, call.Int(1)));
}

void StringReplace(Call call) {
  // The flags a3 and a4 are false when omitted, so the three-argument form needs no flags.
  const bool all = call.Has(3) && call.Bool(3);
  const bool ignore_case = call.Has(4) && call.Bool(4);
  std::string made;
  std::string made_old;
  std::string made_new;
  const std::string_view s = call.Text(0, made);
  const std::string_view old_pattern = call.Text(1, made_old);
  SetStr(call, st::StringReplace(s, old_pattern, call.Text(2, made_new), all, ignore_case));
}

void HanToZenFunc(Call call) { SetMade(call, HanToZen); }
void ZenToHanFunc(Call call) { SetMade(call, ZenToHan); }

void AddDelimiter(Call call) {
  std::string made;
  std::string made_delimiter;
  // a1 is the text and a0 the delimiter. An empty text gives an empty result, and the delimiter is
  // never read.
  const std::string_view s = call.Text(1, made);
  if (s.empty()) {
    SetStr(call, {});
    return;
  }
  const std::string_view delimiter = call.Text(0, made_delimiter);
  std::string joined;
  // For example, AddDelimiter(",", "a") gives "a,", and reserving first makes the join a single
  // allocation.
  joined.reserve(s.size() + delimiter.size());
  joined.append(s).append(delimiter);
  SetStr(call, joined);
}

void StrToIntDef(Call call) {
  std::int32_t value = 0;
  std::string made;
  // The default in a1 is converted only when a0 fails to parse.
  if (!st::TryStrToInt(call.Text(0, made), value)) value = call.Int(1);
  SetInt(call, value);
}

void StrToFloatDef(Call call) {
  TExtended value = 0;
  std::string made;
  // This follows StrToIntDef: a1 is converted only when a0 does not parse as a float.
  if (!st::TryStrToFloat(call.Text(0, made), value)) value = call.Float(1);
  call.Result().SetAsFloat(value);
}

// Each entry pairs a TSysFunc id with its handler; the J names map to the wrapper functions.
constexpr TSysFuncSlot kSlots[] = {
    {TSysFunc::IntToStr, IntToStr},
    {TSysFunc::IntToHex, IntToHex},
    {TSysFunc::Length, Length},
    {TSysFunc::JLength, JLengthFunc},
    {TSysFunc::Copy, Copy},
    {TSysFunc::JCopy, JCopyFunc},
    {TSysFunc::Delete, Delete},
    {TSysFunc::JDelete, JDeleteFunc},
    {TSysFunc::Insert, Insert},
    {TSysFunc::JInsert, JInsertFunc},
    {TSysFunc::CompareStr, CompareStr},
    {TSysFunc::CompareText, CompareText},
    {TSysFunc::Pos, Pos},
    {TSysFunc::JPos, JPosFunc},
    {TSysFunc::Trim, Trim},
    {TSysFunc::JTrim, JTrimFunc},
    {TSysFunc::FixStr, FixStr},
    {TSysFunc::LowerCase, LowerCase},
    {TSysFunc::UpperCase, UpperCase},
    {TSysFunc::ExtractFilePath, ExtractFilePath},
    {TSysFunc::ExtractFileName, ExtractFileName},
    {TSysFunc::ExtractFileExt, ExtractFileExt},
    {TSysFunc::IsPathDelimiter, IsPathDelimiter},
    {TSysFunc::AddBackSlash, AddBackSlash},
    {TSysFunc::ChangeFileExt, ChangeFileExt},
    {TSysFunc::IsDelimiter, IsDelimiter},
    {TSysFunc::StringOfChar, StringOfChar},
    {TSysFunc::StringReplace, StringReplace},
    {TSysFunc::HanToZen, HanToZenFunc},
    {TSysFunc::ZenToHan, ZenToHanFunc},
    {TSysFunc::AddDelimiter, AddDelimiter},
    {TSysFunc::StrToIntDef, StrToIntDef},
    {TSysFunc::StrToFloatDef, StrToFloatDef},
};

}  // namespace

// This returns a view of a static array that lives for the whole run.
std::span<const TSysFuncSlot> TextFunctions() { return kSlots; }

}  // namespace vorn
