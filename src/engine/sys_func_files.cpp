// Files of the project, saved-game captions, display modes, web addresses and Calc.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "engine/build_vorn_parser.h"
#include "engine/custom_param.h"
#include "engine/engine_seams.h"
#include "engine/file_lines.h"
#include "engine/param_collection.h"
#include "engine/param_var.h"
#include "engine/project.h"
#include "engine/saved_entry_bound.h"
#include "engine/script_files.h"
#include "engine/script_text.h"
#include "engine/sys_func_families.h"
#include "engine/typed_params.h"
#include "engine/url_opening.h"
#include "engine/vorn_parser.h"
#include "foundation/log_line.h"
#include "foundation/script_faults.h"
#include "foundation/stream.h"
#include "platform/text_converter.h"

namespace vorn {
namespace {

using Call = const TSysFuncCall&;

void SetBool(Call call, bool value) { call.Result().SetAsBool(value); }

// Gives `value` the shape [count]. A count of 0 raises the extent error, which ends the function
// before anything else is stored.
void DimensionTo(TCustomParam& value, std::size_t count) {
  const std::int32_t extents[] = {static_cast<std::int32_t>(count)};
  value.SetDims(extents);
}

const std::vector<TSlotCaption>& Captions() {
  static const std::vector<TSlotCaption> none;
  const TProject* project = CurrentProject();
  return project != nullptr ? project->SlotCaptions() : none;
}

void GetSaveCaption(Call call) {
  const std::int32_t slot = call.Int(0);
  std::string caption;
  for (const TSlotCaption& entry : Captions()) {
    if (entry.slot == slot) {
      caption = entry.caption;
      break;
    }
  }
  call.Result().SetAsString(caption);
}

void ListSaveCaption(Call call) {
  // A copy: storing into a variable cannot reach the project's list, but nothing here relies on it.
  const std::vector<TSlotCaption> captions = Captions();
  if (call.Has(0)) {
    TCustomParam& texts = call.Arg(0);
    DimensionTo(texts, captions.size());
    for (std::size_t i = 0; i < captions.size(); ++i) {
      texts.SetStrAt(static_cast<std::int32_t>(i), captions[i].caption);
    }
  }
  if (call.Has(1)) {
    TCustomParam& slots = call.Arg(1);
    DimensionTo(slots, captions.size());
    for (std::size_t i = 0; i < captions.size(); ++i) slots.SetIntAt(static_cast<std::int32_t>(i), captions[i].slot);
  }
  call.Result().SetAsInt(static_cast<std::int32_t>(captions.size()));
}

void GetDisplayMode(Call call) {
  TScreenControl* screen = GetScreenControl();
  TDisplayModeInfo mode;
  if (screen == nullptr || !screen->GetDisplayMode(call.Int(0), mode)) return SetBool(call, false);
  call.Arg(1).SetAsInt(mode.width);
  call.Arg(2).SetAsInt(mode.height);
  call.Arg(3).SetAsInt(mode.bits_per_pixel);
  call.Arg(4).SetAsInt(mode.refresh_rate);
  SetBool(call, true);
}

void FileExists(Call call) {
  const std::string name = call.Str(0);
  SetBool(call, !name.empty() && GetScriptFiles().FileExists(name));
}

// What the value a script variable names counts toward its entry of save.dat; null for a value
// that counts toward none.
const TRunningTotal* SavedSizeOf(TCustomParam& arg) {
  TCustomParam* value = &arg;
  if (TParamVar* reference = arg.AsReference()) {
    TValueHolder* held = reference->Target();
    value = held != nullptr ? held->HeldValue() : nullptr;
  }
  return value != nullptr ? value->SavedSize() : nullptr;
}

// What a line of `length` bytes counts as an element of a value of `type`.
std::int64_t CountedLineBytes(std::uint8_t type, std::size_t length) {
  switch (type) {
    case PT_INT:
      return param_detail::IntElement::kCountedBytes;
    case PT_FLOAT:
      return param_detail::FloatElement::kCountedBytes;
    case PT_BOOL:
      return param_detail::FlagElement::kCountedBytes;
    default:
      return param_detail::CountedTextBytes(length);
  }
}

// The lines are made as the file is read and counted as the target will count them: a file that
// cannot fit what the target's entry of save.dat leaves is refused before it is read, or as soon
// as its lines pass it, and the target is written only once the whole file is read. Whatever the
// target, the lines read are held to what an entry may count.
void LoadTextFile(Call call) {
  SetBool(call, false);
  const std::string name = call.Str(1);
  if (!ProjectCheckFile(name)) return;
  TCustomParam& target = call.Arg(0);
  const std::uint8_t type = target.ParamType();
  // The target's own elements make way for the lines.
  std::int64_t room = kMaxCountedEntryBytes;
  std::string entry;
  if (const TRunningTotal* saved = SavedSizeOf(target)) {
    room = std::min(room, SavedEntryRoom(*saved) + saved->Own());
    if (const std::string name_of_entry = SavedEntryName(*saved); !name_of_entry.empty()) entry = " in " + name_of_entry;
  }
  // A line counts at least its bytes and its break as a text: a file of more bytes fits no text
  // array within the room.
  const bool numbers = type == PT_INT || type == PT_FLOAT || type == PT_BOOL;
  const std::int64_t most_bytes = numbers ? kMaxCountedEntryBytes : room;
  std::vector<std::string> lines;
  std::int64_t held = 0;
  std::int64_t counted = 0;
  bool too_many = false;
  const TFileLines read = ReadFileLines(name, most_bytes, [&](std::string&& line) {
    if (static_cast<std::int64_t>(lines.size()) >= kMaxParamElements) {
      too_many = true;
      return false;
    }
    held += param_detail::CountedTextBytes(line.size());
    counted += CountedLineBytes(type, line.size());
    if (held > kMaxCountedEntryBytes || counted > room) return false;
    lines.push_back(std::move(line));
    return true;
  });
  const std::string file = LogText(name);
  switch (read.end) {
    case TFileLinesEnd::kStopped:
      return;
    case TFileLinesEnd::kTooLarge:
      LogScriptMistake("LoadTextFile: " + file + " holds " + std::to_string(read.file_bytes) + " bytes, more than the " +
                       std::to_string(most_bytes) + " its lines may take" + entry + ": refused");
      return;
    case TFileLinesEnd::kRefused:
      if (too_many) DimensionTo(target, static_cast<std::size_t>(kMaxParamElements) + 1);
      LogScriptMistake("LoadTextFile: the lines of " + file + " would pass the " + std::to_string(room) +
                       " bytes they may take" + entry + ": refused");
      return;
    case TFileLinesEnd::kRead:
      break;
  }
  if (lines.empty()) return;
  DimensionTo(target, lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) target.TakeStrAt(static_cast<std::int32_t>(i), std::move(lines[i]));
  SetBool(call, true);
}

void OpenUrl(Call call) {
  const std::string url = call.Str(0);
  if (url.rfind("http", 0) != 0 && url.rfind("ftp", 0) != 0) return;
  if (platform::UrlOpener* opener = GetUrlOpener()) opener->Open(platform::Cp932ToUtf8(url));
}

// A text that calls Calc on itself would otherwise recurse until the stack runs out; the call past
// the bound has no value, told where it was given.
int g_calc_nesting = 0;

struct CalcNesting {
  CalcNesting() { ++g_calc_nesting; }
  ~CalcNesting() { --g_calc_nesting; }
  CalcNesting(const CalcNesting&) = delete;
  CalcNesting& operator=(const CalcNesting&) = delete;
};

// Whatever fails on the way, a running out of memory included, is the function's result: the
// target stays as it was, and a text that does not compile is told once where it was given.
bool RunCalc(const std::string& text) {
  TMemoryStream stream;
  {
    TBuildVornParser builder;
    builder.Compile(text);
    // Writing checks the argument counts.
    builder.SaveToStream(stream);
  }
  stream.SetPosition(0);
  TVornParser parser;
  parser.LoadFromStream(stream);
  parser.Execute();
  // The evaluator ends a failing run itself and says why.
  return parser.LastError().empty();
}

void Calc(Call call) {
  if (g_calc_nesting >= kMaxCalcNesting) {
    LogScriptMistake("Calc: nested more than " + std::to_string(kMaxCalcNesting) + " deep, no value");
    return;
  }
  const CalcNesting nesting;
  bool ran = false;
  try {
    const std::string text = script_text::Trim(call.Str(0));
    if (text.empty()) return;
    ran = RunCalc(text);
  } catch (const std::exception& e) {
    try {
      LogScriptMistake("Calc: " + ErrorText(e));
    } catch (...) {
    }
    return;
  } catch (...) {
    return;
  }
  if (ran) SetBool(call, true);
}

constexpr TSysFuncSlot kSlots[] = {
    {TSysFunc::GetSaveCaption, GetSaveCaption},
    {TSysFunc::ListSaveCaption, ListSaveCaption},
    {TSysFunc::GetDisplayMode, GetDisplayMode},
    {TSysFunc::FileExists, FileExists},
    {TSysFunc::LoadTextFile, LoadTextFile},
    {TSysFunc::OpenUrl, OpenUrl},
    {TSysFunc::Calc, Calc},
};

}  // namespace

std::span<const TSysFuncSlot> FileScreenFunctions() { return kSlots; }

}  // namespace vorn
