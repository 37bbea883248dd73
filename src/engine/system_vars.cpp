/*
 * Implements the script parameter that stands for one numbered system variable, plus the
 * text-delay and cursor-text globals some of those variables share with the engine. Every
 * operation first asks Forwards(): when it holds, Forward passes the operation on, svResult to the
 * current call's return slot and any other number to the variable named by TempName, with
 * g_temp_forwarding stopping a forward from looping back to itself. Other numbers are read through
 * Read, which asks the scene, screen, project, MIDI, backlog and call services and builds a Native
 * value, then converts it to the requested type. Sets convert the given value to the number's type
 * in kNativeType and hand it to Write, which ignores the read-only numbers. Only the key
 * variables, svParamStr and svMidiPorts give distinct elements; array-shaping operations are
 * otherwise ignored or answer as a scalar.
 */
#include "engine/system_vars.h"

#include <array>
#include <chrono>
#include <numbers>
#include <vector>

#include "engine/call_man.h"
#include "engine/engine_seams.h"
#include "engine/engine_values.h"
#include "engine/number_text.h"
#include "engine/param_collection.h"
#include "engine/scene_services.h"
#include "engine/script_error.h"
#include "engine/script_scene.h"
#include "foundation/font_list.h"
#include "foundation/system_texts.h"
#include "foundation/vocabulary.h"
#include "platform/clock.h"

namespace vorn {
namespace {

// Native type of every number; 0 for the two that take the type of what they stand for.
constexpr std::array<std::uint8_t, vocabulary::kSysVarCount> kNativeType = {
    PT_NONE,  PT_BOOL, PT_BOOL,  PT_BOOL,  PT_BOOL,  PT_INT,   PT_INT,  PT_INT,  PT_INT,  PT_INT,
    PT_STR,   PT_STR,  PT_INT,   PT_INT,   PT_INT,   PT_INT,   PT_INT,  PT_INT,  PT_INT,  PT_INT,
    PT_INT,   PT_INT,  PT_INT,   PT_INT,   PT_STR,   PT_STR,   PT_BOOL, PT_STR,  PT_STR,  PT_INT,
    PT_FLOAT, PT_BOOL, PT_FLOAT, PT_FLOAT, PT_FLOAT, PT_BOOL,  PT_BOOL, PT_INT,  PT_INT,  PT_STR,
    PT_BOOL,  PT_STR,  PT_BOOL,  PT_INT,   PT_NONE,  PT_STR,   PT_STR,  PT_BOOL, PT_BOOL, PT_INT,
};

// svTextDelay reads and writes this value, and so do TextDelayValue and SetTextDelayValue; it
// starts at kDefaultTextDelay.
std::int32_t g_text_delay = kDefaultTextDelay;
// svCursor and the CursorText accessors share this text.
std::string g_cursor_text;
// Set while "@Temp" forwards: arriving at "@Temp" again (a name or a reference chain leading back
// to it) finds no variable instead of recursing without end.
bool g_temp_forwarding = false;

// This is thrown for a number outside 0 to kSysVarCount-1 and for a number Read has no case for.
[[noreturn]] void ThrowInternalError() { throw EScriptError(std::string(texts::kInternalError)); }

// These three variables read one element per key in Read.
bool IsKeyVariable(int number) { return number == svKeyPush || number == svKeyClick || number == svKeyRepeat; }

platform::LocalTime Now() {
  platform::Clock* clock = GetEngineClock();
  // Without an engine clock, every date and time part reads a default-constructed LocalTime.
  return clock != nullptr ? clock->Now() : platform::LocalTime{};
}

std::int32_t WeekOf(const platform::LocalTime& t) {
  using namespace std::chrono;
  const year_month_day date{year{t.year}, month{static_cast<unsigned>(t.month)}, day{static_cast<unsigned>(t.day)}};
  // c_encoding gives Sunday as 0 through Saturday as 6, so svWeek runs from 1 for Sunday to 7 for
  // Saturday. For example, a Wednesday gives 3 + 1 = 4.
  return static_cast<std::int32_t>(weekday{sys_days{date}}.c_encoding()) + 1;
}

// This strips every byte up to and including a space from both ends. For example,
// "Arial\r\nTahoma\r\n" becomes "Arial\r\nTahoma", dropping the final line break that FontListText
// adds.
std::string TrimControl(std::string text) {
  std::size_t first = 0;
  while (first < text.size() && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  std::size_t last = text.size();
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

TParamCollection* Params() { return CurrentParams(); }

// This sets the flag for the length of one forward, and the destructor clears it even if the
// forwarded call throws. Forward builds one only when the flag is false, so clearing it on exit
// restores the earlier state.
class TempForwarding {
 public:
  TempForwarding() { g_temp_forwarding = true; }
  ~TempForwarding() { g_temp_forwarding = false; }
  TempForwarding(const TempForwarding&) = delete;
  TempForwarding& operator=(const TempForwarding&) = delete;
};

}  // namespace

std::int32_t TextDelayValue() { return g_text_delay; }
void SetTextDelayValue(std::int32_t value) { g_text_delay = value; }
const std::string& CursorText() { return g_cursor_text; }
void SetCursorText(std::string text) { g_cursor_text = std::move(text); }

std::string FontListText(bool fixed_only) {
  std::vector<std::string> faces;
  // fixed_only selects the list for svFixedFonts rather than svFonts; the other flags are
  // GetFontList's own.
  GetFontList(faces, true, false, fixed_only);
  std::string text;
  for (const std::string& face : faces) {
    if (!face.empty() && face[0] == '@') continue;  // vertical faces
    text += face;
    // Faces are joined one per line with CRLF, and TrimControl removes the last line break.
    text += "\r\n";
  }
  return TrimControl(std::move(text));
}

// The constructor checks the number and throws for one out of range.
std::unique_ptr<TCustomParam> CreateSystemParam(int number) { return std::make_unique<TParamSystem>(number); }

// --- native values ---

struct TParamSystem::Native {
  // Holds one value in the variable's type. Only the field named by type is meaningful; the
  // factories below leave the others zero or empty.
  std::uint8_t type = PT_INT;
  std::int32_t i = 0;
  TExtended f = 0;
  bool b = false;
  std::string s;

  static Native Int(std::int32_t v) { return {PT_INT, v, 0, false, {}}; }
  static Native Float(TExtended x) { return {PT_FLOAT, 0, x, false, {}}; }
  static Native Bool(bool v) { return {PT_BOOL, 0, 0, v, {}}; }
  static Native Str(std::string v) { return {PT_STR, 0, 0, false, std::move(v)}; }

  // A float goes through FloatToInt, a bool gives 1 or 0, and a text is parsed with 0 on failure.
  std::int32_t AsInt() const {
    switch (type) {
      case PT_FLOAT:
        return FloatToInt(f);
      case PT_BOOL:
        return b ? 1 : 0;
      case PT_STR:
        return TextToIntOrZero(s);
      default:
        return i;
    }
  }
  // A text read as a float takes its integer value, as when read as an integer.
  TExtended AsFloat() const {
    switch (type) {
      case PT_FLOAT:
        return f;
      case PT_BOOL:
        return b ? 1 : 0;
      case PT_STR:
        return TextToIntOrZero(s);
      default:
        return i;
    }
  }
  bool AsBool() const {
    switch (type) {
      case PT_FLOAT:
        return f != 0;
      case PT_BOOL:
        return b;
      case PT_STR:
        // Only the exact text "TRUE" is true, so "true" or "1" read false.
        return s == "TRUE";
      default:
        return i != 0;
    }
  }
  std::string AsString() const {
    switch (type) {
      case PT_FLOAT:
        return FloatToText(f);
      case PT_BOOL:
        // These are the same two texts AsBool recognises, so a bool written out as text reads back
        // as the same bool.
        return b ? "TRUE" : "FALSE";
      case PT_STR:
        return s;
      default:
        return IntToText(i);
    }
  }
};

TParamSystem::TParamSystem(int number) : number_(number) {
  // Valid numbers are exactly the indices of kNativeType, so later lookups in that table need no
  // check.
  if (number < 0 || number >= vocabulary::kSysVarCount) ThrowInternalError();
}

template <typename R, typename F>
R TParamSystem::Forward(R none, F&& f) const {
  // svResult forwards to the current call's return slot; with no call manager or no slot, the
  // answer is none.
  if (number_ == svResult) {
    TCallMan* call_man = CurrentCallMan();
    TCustomParam* slot = call_man != nullptr ? call_man->GetReturnSlot() : nullptr;
    if (slot == nullptr) return none;
    return f(*slot);
  }
  TParamCollection* params = Params();
  // While a forward to "@Temp" is in progress, arriving again answers none. This ends a chain such
  // as @Temp holding a reference back to itself.
  if (params == nullptr || g_temp_forwarding) return none;
  TParamCollectionItem* item = params->FindParam(params->TempName());
  if (item == nullptr) return none;
  // busy holds the flag only while f runs.
  TempForwarding busy;
  return f(item->Value());
}

// index is the element for the variables that have elements, and -1 otherwise. Any service may be
// null, and each case then gives a neutral value: false, 0, an empty text or -1.
TParamSystem::Native TParamSystem::Read(std::int32_t index) const {
  TSceneSystemState* scene = GetSceneSystemState();
  TScreenControl* screen = GetScreenControl();
  TProjectFacts* project = GetProjectFacts();
  TMidiControl* midi = GetMidiControl();
  TCallMan* call_man = CurrentCallMan();
  switch (number_) {
    case svLClick:
      return Native::Bool(scene != nullptr && scene->GetLeftClick());
    case svRClick:
      return Native::Bool(scene != nullptr && scene->GetRightClick());
    case svLPush:
      return Native::Bool(scene != nullptr && scene->IsLeftHeldFree());
    case svRPush:
      return Native::Bool(scene != nullptr && scene->IsRightHeldFree());
    case svMouseX:
      return Native::Int(scene != nullptr ? scene->GetMouseX() : 0);
    case svMouseY:
      return Native::Int(scene != nullptr ? scene->GetMouseY() : 0);
    case svTextDelay:
      return Native::Int(g_text_delay);
    case svHistoryCount:
      return Native::Int(GetScriptBacklog() != nullptr ? GetScriptBacklog()->TotalSize() : 0);
    case svParamCount:
      return Native::Int(call_man != nullptr ? call_man->ArgCount() : 0);
    case svParamStr:
      // A negative index, such as the -1 a scalar read passes, gives an empty text.
      return Native::Str(call_man != nullptr && index >= 0 ? call_man->GetArg(index) : std::string());
    case svSender:
      return Native::Str(call_man != nullptr ? call_man->GetSenderName() : std::string());
    case svScrWidth:
      return Native::Int(project != nullptr ? project->GetScreenWidth() : 0);
    case svScrHeight:
      return Native::Int(project != nullptr ? project->GetScreenHeight() : 0);
    case svTickCount:
      return Native::Int(GameClock);
    case svPCTickCount: {
      platform::Clock* clock = GetEngineClock();
      // The clock's time is narrowed to int32.
      return Native::Int(clock != nullptr ? static_cast<std::int32_t>(clock->TimeGetTime()) : 0);
    }
    case svUpdateCount:
      return Native::Int(FrameCount);
    case svYear:
      return Native::Int(Now().year);
    case svMonth:
      return Native::Int(Now().month);
    case svDay:
      return Native::Int(Now().day);
    case svWeek:
      return Native::Int(WeekOf(Now()));
    case svHour:
      return Native::Int(Now().hour);
    case svMin:
      return Native::Int(Now().minute);
    case svSec:
      return Native::Int(Now().second);
    case svFonts:
      return Native::Str(FontListText(false));
    case svFixedFonts:
      return Native::Str(FontListText(true));
    case svFullScr:
      return Native::Bool(screen != nullptr && screen->IsFullScreen());
    case svCursor:
      return Native::Str(g_cursor_text);
    case svSelStr:
      return Native::Str(Params() != nullptr ? Params()->SelectedText() : std::string());
    case svSelIndex:
      return Native::Int(Params() != nullptr ? Params()->SelectedIndex() : 0);
    case svPi:
      return Native::Float(std::numbers::pi_v<TExtended>);
    case svCGDither:
      return Native::Bool(scene != nullptr && scene->GetImageCacheMode() != 0);
    case sv1Hour:
      // These are fractions of a day: 1/24 is one hour, 1/1440 one minute and 1/86400 one second.
      return Native::Float(TExtended{1} / 24);
    case sv1Min:
      return Native::Float(TExtended{1} / 1440);
    case sv1Sec:
      return Native::Float(TExtended{1} / 86400);
    case svKeyPush:
    case svKeyClick:
    case svKeyRepeat: {
      // Elements run from 0 to kKeyElementCount-1. For all three variables, 256 reads the wheel
      // turned down and 257 the wheel turned up. For example, svKeyPush at 65 reads
      // GetKeyDown(65), while svKeyRepeat at 65 reads GetKeyPush(65).
      if (scene == nullptr || index < 0 || index >= kKeyElementCount) return Native::Bool(false);
      if (index == 256) return Native::Bool(scene->GetWheelDown());
      if (index == 257) return Native::Bool(scene->GetWheelUp());
      if (number_ == svKeyPush) return Native::Bool(scene->GetKeyDown(index));
      if (number_ == svKeyClick) return Native::Bool(scene->GetKeyClick(index));
      return Native::Bool(scene->GetKeyPush(index));
    }
    case svDisplayModeCount:
      return Native::Int(screen != nullptr ? screen->GetDisplayModeCount() : 0);
    case svDisplayModeIndex:
      // With no screen the answer is -1, which keeps it apart from mode 0.
      return Native::Int(screen != nullptr ? screen->GetChosenMode() : -1);
    case svTitle:
      return Native::Str(project != nullptr ? project->GetTitle() : std::string());
    case svSoundON:
      return Native::Bool(scene != nullptr && scene->GetSoundOn());
    case svActiveCompo: {
      TScriptObject* focused = scene != nullptr ? scene->GetFocusedControl() : nullptr;
      return Native::Str(focused != nullptr ? focused->GetName() : std::string());
    }
    case svHistoryMaxCount:
      return Native::Int(GetScriptBacklog() != nullptr ? GetScriptBacklog()->GetMaxCount() : 0);
    case svMidiPort:
      return Native::Str(midi != nullptr ? midi->GetDeviceName() : std::string());
    case svMidiPorts:
      // A negative index, as in a scalar read, asks for device 0.
      return Native::Str(midi != nullptr ? midi->GetDeviceNames(index < 0 ? 0 : index) : std::string());
    case svWheelDown:
      return Native::Bool(scene != nullptr && scene->GetWheelDown());
    case svWheelUp:
      return Native::Bool(scene != nullptr && scene->GetWheelUp());
    case svStackCount:
      return Native::Int(call_man != nullptr ? call_man->Stack().Count() : 0);
    default:
      // Reached by any number without a case above; ThrowInternalError never returns, so no value
      // is needed after it.
      ThrowInternalError();
  }
}

// The caller has already converted value to the number's native type, and each case reads only the
// field for that type.
void TParamSystem::Write(const Native& value) const {
  TSceneSystemState* scene = GetSceneSystemState();
  TScreenControl* screen = GetScreenControl();
  switch (number_) {
    case svLClick:
      if (scene != nullptr) scene->SetLeftClick(value.b);
      return;
    case svRClick:
      if (scene != nullptr) scene->SetRightClick(value.b);
      return;
    case svMouseX:
      if (screen != nullptr) screen->SetCursorX(value.i);
      return;
    case svMouseY:
      if (screen != nullptr) screen->SetCursorY(value.i);
      return;
    case svTextDelay:
      g_text_delay = value.i;
      return;
    case svFullScr:
      // Full screen is switched only when the state actually changes.
      if (screen != nullptr && screen->IsFullScreen() != value.b) screen->SetFullScreen(value.b);
      return;
    case svCursor:
      g_cursor_text = value.s;
      return;
    case svSelStr:
      if (Params() != nullptr) Params()->SetSelectedText(value.s);
      return;
    case svSelIndex:
      if (Params() != nullptr) Params()->SetSelectedIndex(value.i);
      return;
    case svCGDither:
      if (scene != nullptr) scene->SetImageCacheMode(value.b ? 1 : 0);
      return;
    case svDisplayModeIndex:
      if (screen == nullptr) return;
      screen->SetChosenMode(value.i);
      // The chosen mode is always stored. While in full screen it is applied at once if it is 0 or
      // more and differs from the current mode, so -1 is only stored.
      if (screen->IsFullScreen() && value.i >= 0 && value.i != screen->GetCurrentMode()) screen->ReapplyFullScreen();
      return;
    case svSoundON:
      if (scene != nullptr) scene->SetSoundOn(value.b);
      return;
    case svActiveCompo: {
      // An empty name would find the active layer: it never takes the focus this way.
      if (scene == nullptr || value.s.empty()) return;
      TScriptScene* objects = GetScriptScene();
      TScriptObject* control = objects != nullptr ? objects->FindControl(value.s) : nullptr;
      if (control == nullptr || scene->FocusRefused(*control) || !scene->IsShown(*control) ||
          !scene->FocusFlag(*control)) {
        return;
      }
      scene->SetFocusedControl(control);
      return;
    }
    case svHistoryMaxCount:
      // With no backlog service, the write is dropped.
      if (TScriptBacklog* backlog = GetScriptBacklog()) backlog->SetMaxCount(value.i);
      return;
    case svMidiPort:
      if (TMidiControl* midi = GetMidiControl()) midi->SetDeviceName(value.s);
      return;
    default:
      // Numbers in range without a case are read-only, and writes to them are ignored.
      if (number_ < 0 || number_ >= vocabulary::kSysVarCount) ThrowInternalError();
      return;  // read-only
  }
}

// --- the operations ---

std::int32_t TParamSystem::Count() const {
  // A forward with no target counts as 1, like a scalar.
  if (Forwards()) return Forward<std::int32_t>(1, [](TCustomParam& t) { return t.Count(); });
  switch (number_) {
    case svParamStr: {
      TCallMan* call_man = CurrentCallMan();
      return call_man != nullptr ? call_man->ArgCount() : 0;
    }
    case svMidiPorts: {
      TMidiControl* midi = GetMidiControl();
      return midi != nullptr ? midi->GetDeviceCount() : 0;
    }
    case svKeyPush:
    case svKeyClick:
    case svKeyRepeat:
      // The key variables always report kKeyElementCount elements, whether or not a scene exists.
      return kKeyElementCount;
    default:
      return 1;
  }
}

void TParamSystem::SetCount(std::int32_t n) {
  // Without a forward the size cannot be set, and the call does nothing.
  if (Forwards()) Forward<int>(0, [n](TCustomParam& t) { return t.SetCount(n), 0; });
}

std::uint8_t TParamSystem::ParamType() const {
  if (number_ == svResult) {
    TCallMan* call_man = CurrentCallMan();
    TPage* page = call_man != nullptr ? call_man->CurrentPage() : nullptr;
    // svResult takes its type from the current page's result type rather than from the slot's
    // value.
    return page != nullptr ? page->ResultType() : std::uint8_t{PT_NONE};
  }
  if (number_ == svTemp) return Forward<std::uint8_t>(PT_NONE, [](TCustomParam& t) { return t.ParamType(); });
  // For most numbers this is the fixed type in kNativeType.
  return kNativeType[static_cast<std::size_t>(number_)];
}

bool TParamSystem::GetAsBool() const {
  if (Forwards()) return Forward(false, [](TCustomParam& t) { return t.GetAsBool(); });
  // Passing -1 reads the scalar, so svParamStr read this way gives an empty text.
  return Read(-1).AsBool();
}

TExtended TParamSystem::GetAsFloat() const {
  if (Forwards()) return Forward(TExtended{0}, [](TCustomParam& t) { return t.GetAsFloat(); });
  return Read(-1).AsFloat();
}

std::int32_t TParamSystem::GetAsInt() const {
  if (Forwards()) return Forward(std::int32_t{0}, [](TCustomParam& t) { return t.GetAsInt(); });
  return Read(-1).AsInt();
}

std::string TParamSystem::GetAsString() const {
  if (Forwards()) return Forward(std::string(), [](TCustomParam& t) { return t.GetAsString(); });
  return Read(-1).AsString();
}

void TParamSystem::SetAsBool(bool b) {
  if (Forwards()) {
    Forward<int>(0, [b](TCustomParam& t) { return t.SetAsBool(b), 0; });
    return;
  }
  // The bool is converted to the native type. For example, SetAsBool(true) on svTextDelay writes
  // Int 1.
  switch (kNativeType[static_cast<std::size_t>(number_)]) {
    case PT_INT:
      return Write(Native::Int(b ? 1 : 0));
    case PT_FLOAT:
      return Write(Native::Float(b ? 1 : 0));
    case PT_STR:
      return Write(Native::Str(b ? "TRUE" : "FALSE"));
    default:
      // The default case covers PT_BOOL and also PT_NONE.
      return Write(Native::Bool(b));
  }
}

void TParamSystem::SetAsFloat(TExtended x) {
  if (Forwards()) {
    Forward<int>(0, [x](TCustomParam& t) { return t.SetAsFloat(x), 0; });
    return;
  }
  switch (kNativeType[static_cast<std::size_t>(number_)]) {
    case PT_INT:
      // This converts the same way Native::AsInt does, through FloatToInt.
      return Write(Native::Int(FloatToInt(x)));
    case PT_BOOL:
      return Write(Native::Bool(x != 0));
    case PT_STR:
      return Write(Native::Str(FloatToText(x)));
    default:
      return Write(Native::Float(x));
  }
}

void TParamSystem::SetAsInt(std::int32_t v) {
  if (Forwards()) {
    Forward<int>(0, [v](TCustomParam& t) { return t.SetAsInt(v), 0; });
    return;
  }
  switch (kNativeType[static_cast<std::size_t>(number_)]) {
    case PT_FLOAT:
      return Write(Native::Float(v));
    case PT_BOOL:
      return Write(Native::Bool(v != 0));
    case PT_STR:
      return Write(Native::Str(IntToText(v)));
    default:
      return Write(Native::Int(v));
  }
}

void TParamSystem::SetAsString(std::string_view s) {
  if (Forwards()) {
    Forward<int>(0, [s](TCustomParam& t) { return t.SetAsString(s), 0; });
    return;
  }
  switch (kNativeType[static_cast<std::size_t>(number_)]) {
    case PT_INT: {
      std::int32_t v = 0;
      // A text that does not parse leaves the variable unchanged, with no error.
      if (TryTextToInt(s, v)) Write(Native::Int(v));
      return;
    }
    case PT_FLOAT: {
      TExtended x = 0;
      if (TryTextToFloat(s, x)) Write(Native::Float(x));
      return;
    }
    case PT_BOOL:
      // Through the text's integer value: "TRUE" is not a number and so gives false.
      return Write(Native::Bool(TextToIntOrZero(s) != 0));
    default:
      return Write(Native::Str(std::string(s)));
  }
}

namespace {

// The five variables whose elements differ; every other one reads its scalar at any index.
bool HasElements(int number) {
  return number == svParamStr || number == svMidiPorts || IsKeyVariable(number);
}

}  // namespace

std::int32_t TParamSystem::GetIntAt(std::int32_t i) const {
  if (Forwards()) return Forward(std::int32_t{0}, [i](TCustomParam& t) { return t.GetIntAt(i); });
  // For scalar variables the index is ignored and the one value is read.
  return Read(HasElements(number_) ? i : -1).AsInt();
}

void TParamSystem::SetIntAt(std::int32_t i, std::int32_t v) {
  if (Forwards()) {
    Forward<int>(0, [i, v](TCustomParam& t) { return t.SetIntAt(i, v), 0; });
    return;
  }
  // On a scalar variable, an element write sets the scalar. Element writes to svParamStr,
  // svMidiPorts and the key variables are ignored.
  if (!HasElements(number_)) SetAsInt(v);
}

TExtended TParamSystem::GetFloatAt(std::int32_t i) const {
  if (Forwards()) return Forward(TExtended{0}, [i](TCustomParam& t) { return t.GetFloatAt(i); });
  return Read(HasElements(number_) ? i : -1).AsFloat();
}

void TParamSystem::SetFloatAt(std::int32_t i, TExtended x) {
  if (Forwards()) {
    Forward<int>(0, [i, x](TCustomParam& t) { return t.SetFloatAt(i, x), 0; });
    return;
  }
  if (!HasElements(number_)) SetAsFloat(x);
}

bool TParamSystem::GetBoolAt(std::int32_t i) const {
  if (Forwards()) return Forward(false, [i](TCustomParam& t) { return t.GetBoolAt(i); });
  return Read(HasElements(number_) ? i : -1).AsBool();
}

void TParamSystem::SetBoolAt(std::int32_t i, bool b) {
  if (Forwards()) {
    Forward<int>(0, [i, b](TCustomParam& t) { return t.SetBoolAt(i, b), 0; });
    return;
  }
  if (!HasElements(number_)) SetAsBool(b);
}

std::string TParamSystem::GetStrAt(std::int32_t i) const {
  if (Forwards()) return Forward(std::string(), [i](TCustomParam& t) { return t.GetStrAt(i); });
  return Read(HasElements(number_) ? i : -1).AsString();
}

const std::string* TParamSystem::HeldText() const {
  if (Forwards()) return Forward<const std::string*>(nullptr, [](TCustomParam& t) { return t.HeldText(); });
  // Without a forward, the whole text is never held in place, so text edits go through the copy
  // path.
  return nullptr;
}

const std::string* TParamSystem::HeldTextAt(std::int32_t i) const {
  if (Forwards()) return Forward<const std::string*>(nullptr, [i](TCustomParam& t) { return t.HeldTextAt(i); });
  // Only svParamStr exposes its elements in place, letting the text functions read call arguments
  // without copying them.
  if (number_ != svParamStr) return nullptr;
  TCallMan* call_man = CurrentCallMan();
  // The index must be 0 or more and below ArgCount; anything else gives null.
  if (call_man == nullptr || i < 0 || i >= call_man->ArgCount()) return nullptr;
  return &call_man->Arguments().Get(i);
}

void TParamSystem::SetStrAt(std::int32_t i, std::string_view s) {
  if (Forwards()) {
    Forward<int>(0, [i, s](TCustomParam& t) { return t.SetStrAt(i, s), 0; });
    return;
  }
  if (!HasElements(number_)) SetAsString(s);
}

std::int32_t TParamSystem::DimCount() const {
  if (Forwards()) return Forward(std::int32_t{1}, [](TCustomParam& t) { return t.DimCount(); });
  return 1;
}

std::int32_t TParamSystem::DimSize(std::int32_t d) const {
  if (Forwards()) return Forward(std::int32_t{1}, [d](TCustomParam& t) { return t.DimSize(d); });
  // Dimension 0 reports Count, so the key variables read as a one-dimensional array of
  // kKeyElementCount elements.
  return d == 0 ? Count() : 1;
}

void TParamSystem::SetDims(std::span<const std::int32_t> extents) {
  if (Forwards()) {
    Forward<int>(0, [extents](TCustomParam& t) { return t.SetDims(extents), 0; });
    return;
  }
  // Only the extents are stored in dims_; no value changes.
  dims_.assign(extents.begin(), extents.end());
}

void TParamSystem::FillInt(std::int32_t v) {
  // Without a forward the fills do nothing.
  if (Forwards()) Forward<int>(0, [v](TCustomParam& t) { return t.FillInt(v), 0; });
}

void TParamSystem::FillFloat(TExtended x) {
  if (Forwards()) Forward<int>(0, [x](TCustomParam& t) { return t.FillFloat(x), 0; });
}

void TParamSystem::FillBool(bool b) {
  if (Forwards()) Forward<int>(0, [b](TCustomParam& t) { return t.FillBool(b), 0; });
}

void TParamSystem::FillStr(std::string_view s) {
  if (Forwards()) Forward<int>(0, [s](TCustomParam& t) { return t.FillStr(s), 0; });
}

void TParamSystem::CopyMem(const TCustomParam& other) {
  if (Forwards()) {
    Forward<int>(0, [&other](TCustomParam& t) { return t.CopyMem(other), 0; });
    return;
  }
  // Only the other parameter's dimension sizes are copied into dims_, not its values.
  dims_.resize(static_cast<std::size_t>(other.DimCount()));
  for (std::size_t d = 0; d < dims_.size(); ++d) dims_[d] = other.DimSize(static_cast<std::int32_t>(d));
}

void TParamSystem::DropDims() {
  if (Forwards()) Forward<int>(0, [](TCustomParam& t) { return t.DropDims(), 0; });
}

bool TParamSystem::InsertElementsFrom(std::int32_t at, const TCustomParam& source) {
  // Without a forward, both element edits answer false.
  return Forwards() && Forward(false, [&](TCustomParam& t) { return t.InsertElementsFrom(at, source); });
}

bool TParamSystem::EraseElements(std::int32_t at, std::int32_t count) {
  return Forwards() && Forward(false, [&](TCustomParam& t) { return t.EraseElements(at, count); });
}

std::int32_t TParamSystem::IndexOf(std::string_view text, bool case_sensitive, bool partial) const {
  if (Forwards()) {
    return Forward(std::int32_t{-1},
                   [&](TCustomParam& t) { return t.IndexOf(text, case_sensitive, partial); });
  }
  // Without a forward, the search falls back to TCustomParam's own IndexOf.
  return TCustomParam::IndexOf(text, case_sensitive, partial);
}

}  // namespace vorn
