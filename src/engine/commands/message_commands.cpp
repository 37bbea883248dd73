/*
 * Implements the message commands. TextIns prepares a named message window and can hold the script
 * on itself until that window's count reaches zero. The history commands show, clear or format the
 * backlog, and the two lookup functions return a TextIns command's stored document by page and
 * command index. Windows are looked up by name in the current scene each time. TextIns keeps only
 * a handle, which it saves and restores by the window's name.
 */
#include "engine/commands/message_commands.h"

#include <algorithm>
#include <exception>

#include "engine/call_man.h"
#include "engine/command_eval.h"
#include "engine/commands/scene_command_support.h"
#include "engine/param_collection.h"
#include "engine/scene_services.h"
#include "engine/script_page.h"
#include "engine/script_scene.h"
#include "foundation/sjis.h"
#include "foundation/stream_encoding.h"

namespace vorn {

namespace {

// The message window a text command names (a control), or null.
TScriptObject* FindMessageWindow(const std::string& name) {
  TScriptScene* scene = GetScriptScene();
  if (scene == nullptr) return nullptr;
  TScriptObject* object = scene->FindControl(name);
  // A control that is not a message window gives null, so callers can call AsMessageWindow on the
  // result without checking again.
  return AsMessageWindow(object) != nullptr ? object : nullptr;
}

}  // namespace

// --- TextIns ---

void TComTextIns::Enter(TCallMan& /*callman*/) {
  // This is read before any early return, so the event block holds even when no window is found.
  event_block_ = BoolOr(ExpressionAt(*this, 3), false);
  // The handle is cleared so that a missing window leaves Target null instead of pointing at the
  // window of an earlier run.
  target_.Reset();
  // A command entered again must not wait on a flag of its last run.
  waiting_ = false;
  // A TextIns with no stored document sets up no window and never waits.
  if (Bytes().empty()) return;
  TScriptObject* object = FindMessageWindow(ReadName(ExpressionAt(*this, 0)));
  if (object == nullptr) return;
  TScriptMessageWindow* window = AsMessageWindow(object);
  target_ = object->Handle();
  const std::string page_name = page_ != nullptr ? page_->GetName() : std::string();
  // This is -1 when the page is unknown. The name and index together identify this command, the
  // same pair that FindTextDocument takes back.
  const std::int32_t command_index = page_ != nullptr ? page_->IndexOf(this) : -1;
  // Read tracking is switched off first, so a window used by an earlier command does not keep that
  // command's read source when the flag below is false.
  window->SetReadTracking(false);
  window->SetPageMode(0);
  window->SetPageStart(0);
  if (YieldsTrue(ExpressionAt(*this, 1))) {
    window->SetReadTracking(true);
    window->SetReadSource(page_name, command_index);
  }
  window->ClearHistData();
  window->AddHistEntry(page_name, command_index);
  window->NextPage();
  if (object->GetCount() > 0) object->SetIndex(0);
  // Waiting is set last, and only on the path where a window was found and set up.
  waiting_ = BoolOr(ExpressionAt(*this, 2), false);
}

void TComTextIns::Execute(TCallMan& callman, TPage*& /*page*/, std::int32_t& index) {
  // The reader pages on between frames; the frame's script step ends here.
  const TScriptObject* target = Target();
  // The script stays on this command with the run flag cleared while the window's count is
  // nonzero. A null target, because the window was freed or never found, lets the script go on.
  if (target != nullptr && waiting_ && target->GetCount() != 0) {
    callman.SetRunFlag(false);
    return;
  }
  ++index;
}

void TComTextIns::SaveState(std::unique_ptr<TMemoryStream>& stream) {
  SaveTargetWaitState(stream, Target(), waiting_, event_block_);
}

void TComTextIns::LoadState(TStream& stream) {
  const auto [name, waiting, event_block] = LoadTargetWaitState(stream, waiting_, event_block_);
  // An empty saved name, or a window no longer in the scene, leaves the command with no target, so
  // Execute will not wait.
  TScriptObject* window = name.empty() ? nullptr : FindMessageWindow(name);
  target_ = window != nullptr ? window->Handle() : TObjectHandle();
  waiting_ = waiting;
  event_block_ = event_block;
}

std::unique_ptr<TMemoryStream> FindTextDocument(TCallMan& callman, const std::string& page_name,
                                                std::int32_t command_index) {
  for (int i = 0; i < callman.PageCount(); ++i) {
    const TPage* page = callman.GetPageByIndex(i);
    // Cached pages are searched in order, and names are compared as CP932 text without regard to
    // case.
    if (page != nullptr && Cp932SameText(page->GetName(), page_name)) return TextInsDocument(*page, command_index);
  }
  // A page the interpreter has not cached is read for this once; it does not join its cache.
  TPage page;
  // A page that fails to load gives null, the same as a missing command.
  try {
    page.LoadPage(page_name);
  } catch (const std::exception&) {
    return nullptr;
  }
  return TextInsDocument(page, command_index);
}

std::unique_ptr<TMemoryStream> TextInsDocument(const TPage& page, std::int32_t command_index) {
  if (!page.Contains(command_index)) return nullptr;
  const auto* text = dynamic_cast<const TComTextIns*>(page.GetCommand(command_index));
  if (text == nullptr) return nullptr;
  // The bytes are copied so the stream owns them. The temporary page read above is destroyed when
  // this returns.
  std::vector<std::uint8_t> bytes(text->DocumentData(), text->DocumentData() + text->DocumentSize());
  return std::make_unique<TMemoryStream>(std::move(bytes));
}

// --- TextClr, CallHist ---

void TComTextClr::Execute(TCallMan& /*callman*/, TPage*& /*page*/, std::int32_t& index) {
  ++index;
  TScriptObject* object = FindMessageWindow(ReadName(ExpressionAt(*this, 0)));
  if (object == nullptr) return;
  AsMessageWindow(object)->SetReadTracking(false);
  object->SetText({});
}

void TComCallHist::Execute(TCallMan& /*callman*/, TPage*& /*page*/, std::int32_t& index) {
  ++index;
  TScriptObject* object = FindMessageWindow(ReadName(ExpressionAt(*this, 0)));
  if (object == nullptr) return;
  const TCustomParam* first_result = Evaluate(ExpressionAt(*this, 1));
  if (first_result == nullptr) return;
  // A negative first entry is clamped to 0.
  const std::int32_t first = std::max<std::int32_t>(0, first_result->GetAsInt());
  // The count is 64-bit so that first + count cannot overflow.
  std::int64_t count = IntOr(ExpressionAt(*this, 2), 1);
  const bool mode = BoolOr(ExpressionAt(*this, 3), false);
  TScriptBacklog* backlog = GetScriptBacklog();
  if (backlog == nullptr) return;
  const std::int64_t size = backlog->TotalSize();
  // Example: size 10, first 8, count 5 gives count 2. With first 12 the count becomes -2 and
  // nothing is shown.
  if (size < first + count) count = size - first;
  if (count <= 0) return;
  AsMessageWindow(object)->SetPageMode(mode ? 1 : 0);
  backlog->ShowInWindow(first, static_cast<std::int32_t>(count), *object);
}

// --- ClrHist, ClrRead, FormatHist ---

void TComClrHist::Execute(TCallMan& /*callman*/, TPage*& /*page*/, std::int32_t& index) {
  ++index;
  if (TScriptBacklog* backlog = GetScriptBacklog()) backlog->Clear();
}

void TComClrRead::Execute(TCallMan& /*callman*/, TPage*& /*page*/, std::int32_t& index) {
  ++index;
  if (TScriptReadList* read_list = GetScriptReadList()) read_list->Clear();
}

void TComEntryHist::Execute(TCallMan& /*callman*/, TPage*& /*page*/, std::int32_t& index) {
  ++index;
  const std::string name = ReadName(ExpressionAt(*this, 0));
  TScriptScene* scene = GetScriptScene();
  TParamCollection* params = CurrentParams();
  if (name.empty() || scene == nullptr || params == nullptr) return;
  const TScriptObject* object = scene->FindComponent(name);
  if (object == nullptr) return;
  // The six layout values may be taken from any component, not only a message window.
  params->HistoryFormat() = {object->GetFontHeight(), object->GetFontBorder(), object->GetFontShadow(),
                             object->GetWidth(),      object->GetHeight(),     object->GetLineSpace()};
}

}  // namespace vorn
