// The array and variable functions: shape, fill, copy, join, split, search and sort the typed
// array values, add, insert and delete elements, test and bind variables, and drop a call frame.
// An argument written as a bare variable name arrives as a reference; the functions that reshape
// work on the referenced variable's whole value, not on the one element a reference addresses.

#include <algorithm>
#include <array>
#include <limits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/call_man.h"
#include "engine/custom_param.h"
#include "engine/param_collection.h"
#include "engine/param_var.h"
#include "engine/script_error.h"
#include "engine/script_text.h"
#include "engine/sort_as_text.h"
#include "engine/sys_func_families.h"
#include "foundation/sjis.h"
#include "foundation/system_texts.h"

namespace vorn {
namespace {

using Call = const TSysFuncCall&;

// The variable a reference argument resolved to, or null for anything else.
TCustomParam* ReferencedValue(TCustomParam& arg) {
  TParamVar* reference = arg.AsReference();
  if (reference == nullptr) return nullptr;
  TValueHolder* target = reference->Target();
  return target != nullptr ? target->HeldValue() : nullptr;
}

// Argument i as a variable that must exist; raises "<function>:変数が見つかりません" otherwise.
TCustomParam& CheckedVariable(Call call, std::size_t i, std::string_view function) {
  TCustomParam* value = ReferencedValue(call.Arg(i));
  if (value == nullptr) throw EScriptError(FormatText(texts::kFunctionVariableMissingFormat, function));
  return *value;
}

// Argument i's whole value: the referenced variable's, or the argument itself (a literal array is a
// temporary whose changes are lost).
TCustomParam& WholeValue(Call call, std::size_t i) {
  TCustomParam& arg = call.Arg(i);
  TCustomParam* value = ReferencedValue(arg);
  return value != nullptr ? *value : arg;
}

// One dimension of `count` elements; too many raise the extent error, as SetArray would.
void SetOneDim(TCustomParam& value, std::int64_t count) {
  const std::int32_t extents[] = {static_cast<std::int32_t>(std::clamp<std::int64_t>(count, -1, std::numeric_limits<std::int32_t>::max()))};
  value.SetDims(extents);
}

// Element `to` of dst := element `from` of src, read and written with dst's type.
void CopyElement(TCustomParam& dst, std::int32_t to, const TCustomParam& src, std::int32_t from) {
  switch (dst.ParamType()) {
    case PT_INT:
      dst.SetIntAt(to, src.GetIntAt(from));
      break;
    case PT_FLOAT:
      dst.SetFloatAt(to, src.GetFloatAt(from));
      break;
    case PT_BOOL:
      dst.SetBoolAt(to, src.GetBoolAt(from));
      break;
    default:
      dst.SetStrAt(to, src.GetStrAt(from));
      break;
  }
}

void GetArraySize(Call call) {
  const TCustomParam& v = CheckedVariable(call, 0, "GetArraySize");
  if (!call.Has(1)) {
    call.Result().SetAsInt(v.Count());
    return;
  }
  const std::int64_t k = call.Int(1);
  const std::int64_t dims = v.DimCount();
  // DimSize answers 1 for a dimension outside the list.
  const std::int64_t d = dims - 1 - k;
  call.Result().SetAsInt(d >= 0 && d < dims ? v.DimSize(static_cast<std::int32_t>(d)) : 1);
}

void SetArray(Call call) {
  TCustomParam& v = CheckedVariable(call, 0, "SetArray");
  std::vector<std::int32_t> extents;
  for (std::size_t i = 1; call.Has(i); ++i) extents.push_back(call.Int(i));
  v.SetDims(extents);
}

void FillMem(Call call) {
  TCustomParam& v = CheckedVariable(call, 0, "FillMem");
  switch (v.ParamType()) {
    case PT_INT:
      v.FillInt(call.Int(1));
      break;
    case PT_FLOAT:
      v.FillFloat(call.Float(1));
      break;
    case PT_BOOL:
      v.FillBool(call.Bool(1));
      break;
    default:
      v.FillStr(call.Str(1));
      break;
  }
}

void CopyMemFunc(Call call) {
  TCustomParam& dst = CheckedVariable(call, 0, "CopyMem");
  const TCustomParam& src = CheckedVariable(call, 1, "CopyMem");
  dst.CopyMem(src);
}

void ArrayToString(Call call) {
  const TCustomParam& v = call.Arg(0);
  const std::string separator = call.Has(1) ? call.Str(1) : std::string("\r\n");
  std::string text;
  const std::int32_t count = v.Count();
  for (std::int32_t i = 0; i < count; ++i) {
    if (i > 0) text += separator;
    text += v.GetStrAt(i);
    script_text::CheckTextSize(static_cast<std::int64_t>(text.size()));
  }
  call.Result().SetAsString(text);
}

// Visits the pieces between delimiter bytes found at character starts, as repeated token fetches
// would cut them (no piece after a final delimiter), in one pass whatever the delimiters' length.
template <typename Visit>
void ForEachDelimitedPiece(std::string_view text, const std::array<bool, 256>& is_delimiter, Visit visit) {
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (is_delimiter[static_cast<unsigned char>(text[i])]) {
      visit(text.substr(start, i - start));
      // Characters are counted again from the byte after the delimiter, whatever byte it was.
      start = i = i + 1;
    } else {
      i += CharLengthAt(text, i);
    }
  }
  if (start < text.size()) visit(text.substr(start));
}

// The pieces are counted first and then copied straight into the array: no list of them is held.
void StringToArray(Call call) {
  const std::string text = call.Str(0);
  TCustomParam& v = WholeValue(call, 1);
  const std::string separator = call.Has(2) ? call.Str(2) : std::string("\r\n");
  const bool by_lines = separator == "\r\n";
  std::array<bool, 256> is_delimiter{};
  for (const char c : separator) is_delimiter[static_cast<unsigned char>(c)] = true;
  const auto for_each_piece = [&](auto visit) {
    if (by_lines) {
      script_text::ForEachLine(text, visit);
    } else {
      ForEachDelimitedPiece(text, is_delimiter, visit);
    }
  };
  std::int64_t count = 0;
  for_each_piece([&count](std::string_view) { ++count; });
  if (count == 0) {
    v.SetAsString("");
    return;
  }
  SetOneDim(v, count);
  std::int32_t i = 0;
  for_each_piece([&](std::string_view piece) { v.SetStrAt(i++, piece); });
}

void IndexOfStr(Call call) {
  const bool case_sensitive = call.Has(2) ? call.Bool(2) : true;
  const bool partial = call.Has(3) ? call.Bool(3) : false;
  call.Result().SetAsInt(call.Arg(0).IndexOf(call.Str(1), case_sensitive, partial));
}

// Sorts the order of a string array's elements rather than copies of them, then moves each cycle
// of that order one step holding one text: a large array sorts within little more than its size.
// Case-folded byte order stands in for the system's linguistic collation. A stop asked for while
// the order is sorted leaves the array as it was.
void SortHeldTexts(TCustomParam& v, std::int32_t count) {
  std::optional<std::vector<std::int32_t>> sorted = SortedHeldTextOrder(v);
  if (!sorted) return;
  std::vector<std::int32_t>& order = *sorted;
  for (std::int32_t start = 0; start < count; ++start) {
    if (order[static_cast<std::size_t>(start)] == start) continue;
    std::string first = *v.HeldTextAt(start);
    std::int32_t at = start;
    while (order[static_cast<std::size_t>(at)] != start) {
      const std::int32_t from = order[static_cast<std::size_t>(at)];
      v.TakeStrAt(at, std::string(*v.HeldTextAt(from)));
      order[static_cast<std::size_t>(at)] = at;
      at = from;
    }
    v.TakeStrAt(at, std::move(first));
    order[static_cast<std::size_t>(at)] = at;
  }
}

void SortStr(Call call) {
  TCustomParam& v = WholeValue(call, 0);
  const std::int32_t count = v.Count();
  if (v.ParamType() == PT_STR && count > 0 && v.HeldTextAt(0) != nullptr) {
    SortHeldTexts(v, count);
    return;
  }
  if (SortNumbersAsTexts(v)) return;
  std::vector<std::string> texts;
  texts.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) texts.push_back(v.GetStrAt(i));
  const std::optional<std::vector<std::int32_t>> order = SortedTextOrder(texts);
  if (!order) return;
  for (std::int32_t i = 0; i < count; ++i) {
    v.SetStrAt(i, texts[static_cast<std::size_t>((*order)[static_cast<std::size_t>(i)])]);
  }
}

void VarExists(Call call) {
  TParamCollection* params = CurrentParams();
  call.Result().SetAsBool(params != nullptr && params->FindParam(call.Str(0)) != nullptr);
}

// The elements of src as dst will store them, taken before dst changes shape (src may be dst).
std::unique_ptr<TCustomParam> Snapshot(const TCustomParam& dst, const TCustomParam& src) {
  const std::uint8_t type = dst.ParamType();
  auto copy = CreateParamByType(type >= PT_INT && type <= PT_STR ? type : std::uint8_t{PT_STR});
  copy->SetCount(src.Count());
  for (std::int32_t i = 0; i < src.Count(); ++i) CopyElement(*copy, i, src, i);
  return copy;
}

void AddArray(Call call) {
  TCustomParam& dst = WholeValue(call, 0);
  const TCustomParam& src = call.Arg(1);
  const std::int32_t na = dst.Count();
  const std::int32_t nb = src.Count();
  if (dst.DimCount() > 1 || src.DimCount() > 1) {
    call.Result().SetAsInt(na);
    return;
  }
  const auto added = Snapshot(dst, src);
  SetOneDim(dst, std::int64_t{na} + nb);
  for (std::int32_t j = 0; j < nb; ++j) CopyElement(dst, na + j, *added, j);
  call.Result().SetAsInt(na + nb);
}

// Raises the extent error SetOneDim would for count, before anything changes.
void CheckOneDim(std::int64_t count) {
  if (count > 0 && count <= kMaxParamElements) return;
  const std::int32_t extents[] = {static_cast<std::int32_t>(std::clamp<std::int64_t>(count, -1, std::numeric_limits<std::int32_t>::max()))};
  throw EScriptError(ExtentErrorText(extents));
}

void InsertArray(Call call) {
  TCustomParam& dst = WholeValue(call, 0);
  const TCustomParam& src = call.Arg(2);
  const std::int32_t na = dst.Count();
  const std::int32_t nb = src.Count();
  if (dst.DimCount() > 1 || src.DimCount() > 1) {
    call.Result().SetAsInt(na);
    return;
  }
  const std::int32_t pos = std::clamp(call.Int(1), 0, na);
  // Only the elements between the value's free room and pos move, not all those after pos.
  CheckOneDim(std::int64_t{na} + nb);
  if (dst.InsertElementsFrom(pos, src)) {
    SetOneDim(dst, std::int64_t{na} + nb);
    call.Result().SetAsInt(na + nb);
    return;
  }
  const auto inserted = Snapshot(dst, src);
  SetOneDim(dst, std::int64_t{na} + nb);
  for (std::int32_t i = na + nb - 1; i >= pos + nb; --i) CopyElement(dst, i, dst, i - nb);
  for (std::int32_t j = 0; j < nb; ++j) CopyElement(dst, pos + j, *inserted, j);
  call.Result().SetAsInt(na + nb);
}

void DeleteArray(Call call) {
  TCustomParam& v = WholeValue(call, 0);
  const std::int32_t n = v.Count();
  if (v.DimCount() > 1) {
    call.Result().SetAsInt(n);
    return;
  }
  std::int64_t pos = call.Int(1);
  if (pos < 0) pos = 0;
  if (pos >= n) pos = std::int64_t{n} - 1;
  std::int64_t count = call.Int(2);
  if (pos + count > n) count = n - pos;
  if (count >= 0 && pos >= 0) {
    const std::int64_t kept = std::int64_t{n} - count;
    CheckOneDim(kept);
    if (v.EraseElements(static_cast<std::int32_t>(pos), static_cast<std::int32_t>(count))) {
      SetOneDim(v, kept);
      call.Result().SetAsInt(static_cast<std::int32_t>(kept));
      return;
    }
  }
  // A negative count reaches past the end while moving and raises the index error there.
  for (std::int64_t i = pos; i <= std::int64_t{n} - count - 1; ++i) {
    if (i + count < 0 || i + count >= n || i >= n) {
      throw EScriptError(std::string(texts::kArrayIndexInvalid));
    }
    CopyElement(v, static_cast<std::int32_t>(i), v, static_cast<std::int32_t>(i + count));
  }
  const std::int64_t left = std::int64_t{n} - count;
  SetOneDim(v, left);
  call.Result().SetAsInt(static_cast<std::int32_t>(left));
}

void CopyArray(Call call) {
  TCustomParam& dst = WholeValue(call, 0);
  const TCustomParam& src = call.Arg(1);
  dst.ConvertFrom(src);
  call.Result().SetAsBool(true);
}

void AssignTemp(Call call) {
  const std::string name = call.Str(0);
  TParamCollection* params = CurrentParams();
  const bool found = !name.empty() && params != nullptr && params->FindParam(name) != nullptr;
  if (found) params->SetTempName(name);
  call.Result().SetAsBool(found);
}

void GetVarType(Call call) { call.Result().SetAsInt(call.Arg(0).ParamType()); }

void DeleteStack(Call call) {
  const std::int32_t n = call.Int(0);
  TCallMan* call_man = CurrentCallMan();
  TParamCollection* params = CurrentParams();
  const bool valid = call_man != nullptr && n >= 0 && n < call_man->Stack().Count();
  if (valid) {
    if (params != nullptr) {
      params->FreeFrame(n);
      for (int i = 0; i < params->Count(); ++i) {
        TParamCollectionItem& item = params->GetItem(i);
        if (item.FrameId() > n) item.SetFrameId(item.FrameId() - 1);
      }
    }
    // Removing the frame tells the variables the new depth, so the running page keeps sight of its
    // own locals under their lowered frame id.
    call_man->Stack().Remove(n);
  }
  call.Result().SetAsBool(valid);
}

constexpr TSysFuncSlot kSlots[] = {
    {TSysFunc::GetArraySize, GetArraySize},   {TSysFunc::SetArray, SetArray},
    {TSysFunc::FillMem, FillMem},             {TSysFunc::CopyMem, CopyMemFunc},
    {TSysFunc::ArrayToString, ArrayToString}, {TSysFunc::StringToArray, StringToArray},
    {TSysFunc::IndexOfStr, IndexOfStr},       {TSysFunc::SortStr, SortStr},
    {TSysFunc::VarExists, VarExists},         {TSysFunc::AddArray, AddArray},
    {TSysFunc::InsertArray, InsertArray},     {TSysFunc::DeleteArray, DeleteArray},
    {TSysFunc::CopyArray, CopyArray},         {TSysFunc::AssignTemp, AssignTemp},
    {TSysFunc::GetVarType, GetVarType},       {TSysFunc::DeleteStack, DeleteStack},
};

}  // namespace

std::span<const TSysFuncSlot> ArrayVariableFunctions() { return kSlots; }

}  // namespace vorn
