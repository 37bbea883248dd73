#include "engine/call_man.h"

#include <algorithm>

#include "engine/engine_values.h"
#include "engine/param_collection.h"
#include "engine/saved_entry_bound.h"
#include "engine/script_files.h"
#include "engine/script_host.h"
#include "foundation/log_line.h"
#include "foundation/memory_gate.h"
#include "foundation/path_utils.h"
#include "foundation/script_faults.h"
#include "foundation/script_location.h"
#include "foundation/stream_encoding.h"
#include "foundation/system_texts.h"
#include "platform/text_converter.h"

namespace vorn {

namespace {

// Page name, index, entered, run flag, reserved, argument count, sender name, state length and
// return-value type: the least one stored frame takes.
constexpr std::int64_t kMinFrameBytes = 4 + 4 + 1 + 1 + 4 + 4 + 4 + 4 + 1;

// The level a fresh interpreter starts at, and the one saves before the level was stored take.
constexpr std::int32_t kStartLevel = 2;
// Every level above the start is a handler that began while a command waited. The script can
// delete the frames of such handlers, so the stack does not bound the level; no story nests
// anywhere near this deep, and every level up to it is walked when the script restarts.
constexpr std::int32_t kMaxEventLevel = 1 << 16;

// The least level a state in the mode can hold: a handler running during a wait (mode 3) has
// one wait below it, and returning lowers the level by one, which must leave it at 1 or more.
std::int32_t LowestLevel(std::int32_t mode) { return mode == 3 ? kStartLevel : 1; }

TCallMan* g_current_call_man = nullptr;

}  // namespace

TCallMan* CurrentCallMan() { return g_current_call_man; }

// --- frames ---

void TStack::Clear() {
  page_name.clear();
  index = 0;
  entered = false;
  return_name.clear();
  arguments.Clear();
  sender.Reset();
  run_flag = false;
  state.reset();
  return_value.reset();
  held = 0;
}

std::int64_t TStack::HeldBytes() const {
  const std::string* result = return_value ? return_value->HeldText() : nullptr;
  return arguments.Bytes() + (result ? static_cast<std::int64_t>(result->size()) : 0);
}

void TStack::MoveFrom(TStack& other) {
  page_name = std::move(other.page_name);
  index = other.index;
  entered = other.entered;
  return_name = std::move(other.return_name);
  arguments.Assign(std::move(other.arguments));
  sender = other.sender;
  run_flag = other.run_flag;
  state = std::move(other.state);
  return_value = std::move(other.return_value);
}

TStack& TStackList::Push() {
  auto frame = std::make_unique<TStack>();
  // The frame under the new top is filled by now and stays as it is until it is the top again.
  if (!frames_.empty()) {
    TStack& below = *frames_.back();
    below.held = below.HeldBytes();
    held_below_top_ += below.held;
  }
  frames_.push_back(std::move(frame));
  TellDepth();
  return *frames_.back();
}

TStack& TStackList::Pop() {
  if (frames_.empty()) throw Exception(std::string(texts::kStackError));
  spare_.Clear();
  spare_.MoveFrom(*frames_.back());
  frames_.pop_back();
  if (!frames_.empty()) ForgetHeld(*frames_.back());
  TellDepth();
  return spare_;
}

bool TStackList::Remove(int index) {
  if (index < 0 || index >= Count()) return false;
  const auto at = frames_.begin() + index;
  if (index + 1 < Count()) {
    ForgetHeld(**at);
  } else if (index > 0) {
    ForgetHeld(**(at - 1));
  }
  frames_.erase(at);
  TellDepth();
  return true;
}

void TStackList::Clear() {
  frames_.clear();
  held_below_top_ = 0;
  TellDepth();
}

std::int64_t TStackList::HeldBytes() const {
  return held_below_top_ + (frames_.empty() ? 0 : frames_.back()->HeldBytes());
}

void TStackList::ForgetHeld(TStack& frame) {
  held_below_top_ -= frame.held;
  frame.held = 0;
}

void TStackList::TellDepth() const {
  if (TParamCollection* params = CurrentParams()) params->SetCurrentFrameId(Count());
}

// --- the plain queue ---

TPlainScriptEvent& TPlainEventQueue::Post(std::string label, TObjectHandle sender, TArrayString arguments) {
  events_.push_back(std::make_unique<TPlainScriptEvent>(std::move(label), sender, std::move(arguments)));
  return *events_.back();
}

TScriptEvent* TPlainEventQueue::NextEvent() {
  for (auto& event : events_) {
    if (event->GetDone() == 0) return event.get();
  }
  return nullptr;
}

TScriptEvent* TPlainEventQueue::NextEventWhere(const std::function<TVerdict(TScriptEvent&)>& verdict) {
  // Marks only once something is dropped: most dispatches drop nothing.
  std::vector<bool> dropped;
  TScriptEvent* taken = nullptr;
  for (std::size_t i = 0; i < events_.size() && taken == nullptr; ++i) {
    if (events_[i]->GetDone() != 0) continue;
    const TVerdict said = verdict(*events_[i]);
    if (said == TVerdict::kWait) break;
    if (said == TVerdict::kTake) taken = events_[i].get();
    if (said == TVerdict::kDrop) {
      dropped.resize(events_.size());
      dropped[i] = true;
    }
  }
  if (!dropped.empty()) {
    std::size_t i = 0;
    std::erase_if(events_, [&](const auto&) { return dropped[i++]; });
  }
  return taken;
}

void TPlainEventQueue::RemoveByFlag(std::int32_t level) {
  std::erase_if(events_, [level](const auto& event) { return event->GetDone() == level; });
}

void TPlainEventQueue::RemoveByFlagsUpTo(std::int32_t level) {
  std::erase_if(events_, [level](const auto& event) { return event->GetDone() >= 1 && event->GetDone() <= level; });
}

void TPlainEventQueue::RemoveDone() {
  std::erase_if(events_, [](const auto& event) { return event->GetDone() != 0; });
}

void TPlainEventQueue::RemoveEvent(const TScriptEvent* doomed) {
  std::erase_if(events_, [doomed](const auto& event) { return event.get() == doomed; });
}

std::string EventPageFile(const std::string& page_part) {
  if (page_part.size() < 3) return "vsb";
  return page_part.substr(0, page_part.size() - 3) + "vsb";
}

// --- the interpreter ---

TCallMan::TCallMan() : previous_current_(g_current_call_man) { g_current_call_man = this; }

TCallMan::~TCallMan() {
  if (g_current_call_man == this) g_current_call_man = previous_current_;
  page_ = nullptr;
  pages_.clear();
}

TScriptScene* TCallMan::Scene() const { return scene_ ? scene_ : GetScriptScene(); }

TScriptEventQueue* TCallMan::Queue() const {
  TScriptScene* scene = Scene();
  return scene ? &scene->GetEventQueue() : nullptr;
}

TCommand* TCallMan::CurrentCommand() const {
  return page_ && page_->Contains(index_) ? page_->GetCommand(index_) : nullptr;
}

void TCallMan::Call(const std::string& page_name) {
  page_ = GetPage(page_name, true);
  index_ = 0;
  entered_ = false;
  arguments_.Clear();
  mode_ = 0;
  stack_.Clear();
  sender_.Reset();
  if (TScriptEventQueue* queue = Queue()) {
    queue->RemoveByFlagsUpTo(level_);
  }
  level_ = 2;
}

TPage* TCallMan::GetPage(const std::string& name, bool to_front) {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    if (pages_[i]->GetName() != name) continue;
    TPage* found = pages_[i].get();
    if (to_front) {
      std::rotate(pages_.begin(), pages_.begin() + static_cast<std::ptrdiff_t>(i),
                  pages_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      index_ = 0;
    }
    return found;
  }
  auto page = std::make_unique<TPage>();
  page->LoadPage(name);
  TPage* loaded = page.get();
  if (!to_front) {
    pages_.push_back(std::move(page));
    return loaded;
  }
  pages_.insert(pages_.begin(), std::move(page));
  index_ = 0;
  while (static_cast<int>(pages_.size()) > kMaxCachedPages && pages_.back().get() != page_) {
    if (last_traced_ && last_traced_->Page() == pages_.back().get()) last_traced_ = nullptr;
    pages_.pop_back();
  }
  return loaded;
}

TPage* TCallMan::AddPage(std::unique_ptr<TPage> page) {
  pages_.push_back(std::move(page));
  return pages_.back().get();
}

TPage* TCallMan::GetPageByIndex(int index) const {
  if (index < 0 || index >= PageCount()) return nullptr;
  return pages_[static_cast<std::size_t>(index)].get();
}

std::string TCallMan::GetArg(int index) const {
  if (index < 0 || index >= arguments_.Count()) return {};
  return arguments_.Get(index);
}

std::string TCallMan::NameOf(TObjectHandle handle) const {
  TScriptObject* object = handle.Get();
  TScriptScene* scene = Scene();
  if (!object || !scene || scene->IndexOfObject(object) < 0) return {};
  return object->GetName();
}

TObjectHandle TCallMan::FindByName(const std::string& name) const {
  TScriptScene* scene = Scene();
  if (name.empty() || !scene) return {};
  TScriptObject* object = scene->FindComponent(name);
  return object ? object->Handle() : TObjectHandle();
}

std::string TCallMan::GetSenderName() const {
  if (mode_ == 0) return {};
  return NameOf(sender_);
}

TCustomParam* TCallMan::GetReturnSlot() {
  if (stack_.Empty()) return nullptr;
  return stack_.Top().return_value.get();
}

bool TCallMan::PageStep(bool& waiting) {
  if (!page_->Contains(index_)) return true;
  TPage* const before_page = page_;
  const std::int32_t before_index = index_;
  try {
    TCommand* command = page_->GetCommand(index_);
    if (HasTraceCallback() && command != last_traced_) {
      TraceWrite(FormatTraceLine("", page_->GetName(), command->Line()));
      last_traced_ = command;
    }
    if (!entered_) {
      if (command->GetSkip()) {
        ++index_;
        return false;
      }
    }
    // Whatever the command finds wrong on its way is told with its page and line.
    ScopedScriptLocation running(page_->GetName(), command->Line());
    const auto step = [&] {
      if (!entered_) {
        command->Enter(*this);
        entered_ = true;
      }
      run_flag_ = command->GetRunFlag();
      waiting = command->IsWaiting();
      // The command works on copies: a command that raises part way leaves the program counter
      // where it was, so the same command is tried again.
      TPage* page = page_;
      std::int32_t index = index_;
      command->Execute(*this, page, index);
      // A command that restarted the script through the interpreter leaves its arguments alone.
      if (page != before_page || index != before_index) {
        page_ = page;
        index_ = index;
      }
      if (page_ != before_page || index_ != before_index) entered_ = false;
      // A command that leaves no page (Exit, Break or Continue to -1) ends the page.
      if (!page_) return true;
      if (!waiting && page_ == before_page) RunComputing(running);
      return false;
    };
    // What the commands of this step ask for is theirs to hold. A command may read anything a game
    // holds (a picture, a table, a saved game and its scene), each in its own scope inside this
    // one: together they are bounded by what the process may hold.
    if (WithinScope(TMemoryScopeKind::kCommand, kMaxHeldBytes, step, []() -> bool { throw EMemoryBudget(); })) {
      return true;
    }
  } catch (const EPageError& error) {
    // The page that cannot be read has told its fault with its own name and line.
    step_raised_ = true;
    EndAtUnreadablePage(error);
  } catch (const ESavedEntryFull&) {
    // Told with the command's page and line as it was refused. Trying it again would be refused
    // the same way at every step: the request fails alone and the story goes on at once, as after
    // any command that fails without raising.
    PassOverRefusedCommand();
  } catch (const Exception& error) {
    step_raised_ = true;
    // The command is tried again at the next step; its reason is told once, not every frame.
    std::string where;
    if (page_ && page_->Contains(index_)) {
      where = DescribeScriptLocation({page_->GetName(), page_->GetCommand(index_)->Line(), {}});
    }
    const std::string reason = where + ": " + ErrorText(error);
    if (reason != last_step_error_) {
      LogLine("command raised, tried again next step: " + reason);
      last_step_error_ = reason;
    }
  } catch (const std::exception& error) {
    step_raised_ = true;
    PassOverFailedCommand(error);
  }
  return false;
}

void TCallMan::PassOverRefusedCommand() {
  if (!page_ || !page_->Contains(index_)) return;
  ++index_;
  entered_ = false;
}

void TCallMan::PassOverFailedCommand(const std::exception& error) {
  // More memory than one request may have, or a fault the command could not recover from: trying
  // it again would fail the same way at every frame, so the request fails alone and the story goes
  // on at the next command.
  if (!page_ || !page_->Contains(index_)) return;
  const std::string where = DescribeScriptLocation({page_->GetName(), page_->GetCommand(index_)->Line(), {}});
  const bool memory = dynamic_cast<const std::bad_alloc*>(&error) != nullptr;
  LogLine(where + ": " +
          (memory ? std::string("the command asks for more memory than the player gives one request")
                  : "the command failed: " + ErrorText(error)) +
          "; the story goes on at the next command");
  PassOverRefusedCommand();
}

void TCallMan::EndAtUnreadablePage(const EPageError& error) {
  // Its bytes never change: trying again would hold the story on this command for ever. The game
  // ends as one whose start page cannot be read: the page's fault in a box, then the window closes.
  StopFlag = true;
  if (ended_at_unreadable_page_) return;
  ended_at_unreadable_page_ = true;
  TScriptHost* host = GetScriptHost();
  if (host == nullptr) return;
  platform::MessageBoxRequest request;
  request.text = error.what();
  request.caption = std::string(texts::kWarningCaption);
  request.icon = platform::MessageIcon::kWarning;
  request.buttons = platform::MessageButtons::kOk;
  host->ShowMessage(std::move(request));
  host->CloseMainWindow();
}

namespace {

// What the command's Execute does, with its expression run on the lane.
void RunLaneStep(const TLaneStep& step, TParamCollection& params, std::int32_t& index) {
  TVornParser* const expression = step.expression;
  switch (step.move) {
    case TLaneStep::Move::kNextWhileHolds: {
      ++index;
      const TCustomParam* holds = expression != nullptr ? expression->ResultOfLaneRun(params) : nullptr;
      if (holds == nullptr || !holds->GetAsBool()) index = step.target;
      return;
    }
    case TLaneStep::Move::kJumpThenRun:
      index = step.target;
      if (expression != nullptr) expression->ExecuteInLane(params);
      return;
    default:  // kNext
      ++index;
      if (expression != nullptr) expression->ExecuteInLane(params);
      return;
  }
}

}  // namespace

// Runs the commands that follow and only compute, one after another, as the frame's loop would
// run them while no event waits: each with its own line, skipped ones passed over, and a command
// that raises leaving the index on itself.
void TCallMan::RunComputing(ScopedScriptLocation& running) {
  if (HasTraceCallback()) return;
  // The frame's loop would look for an event, the mode and the stop flag before each step.
  // Computing changes none of them, nor the scene the queue belongs to: one look holds for the
  // whole run.
  if (mode_ != 0 || StopFlag) return;
  if (TScriptEventQueue* const queue = Queue(); queue != nullptr && queue->NextEvent() != nullptr) return;
  // Where the variable set lets lists run alone, the commands' expressions run their compiled
  // steps straight from here; computing keeps the set so.
  TParamCollection* const params = CurrentParams();
  const bool alone = params != nullptr && !ReadingThroughReference() && TVornParser::SetLetsListsRunAlone(*params);
  while (run_flag_ && !entered_ && page_->Contains(index_)) {
    // A Calc and a Jump back would compute here for ever.
    if (StopSeen()) return;
    TCommand* command = page_->GetCommand(index_);
    if (!command->ComputesInLane()) return;
    // The computing commands take skipping from their record.
    if (command->SkipByte() != 0) {
      ++index_;
      continue;
    }
    running.MoveToLine(command->Line());
    run_flag_ = command->LaneRunFlag();
    TPage* page = page_;
    std::int32_t index = index_;
    const TLaneStep& step = command->CachedLaneStep();
    if (alone && step.move != TLaneStep::Move::kExecute) {
      RunLaneStep(step, *params, index);
    } else {
      command->Execute(*this, page, index);
    }
    // A command that stays where it is counts as entered, as a step leaves it.
    entered_ = index == index_;
    index_ = index;
  }
}

int TCallMan::Step() {
  if (!page_) {
    // Nothing to run: the frame's run ends here rather than going round for ever.
    run_flag_ = false;
    return 0;
  }
  bool waiting = false;
  const bool finished = PageStep(waiting);
  const int result = waiting ? 2 : 0;
  if (!finished) return result;
  if (stack_.Empty()) {
    run_flag_ = false;
    return result;
  }
  // Back to the caller. A frame with no page (a handler started after the main page had ended)
  // and a page that can no longer be read both end the script; the events go on.
  const std::string caller = stack_.Top().page_name;
  TPage* back = nullptr;
  if (!caller.empty()) {
    try {
      back = GetPage(caller, true);
    } catch (const Exception& error) {
      LogLine("the page to return to cannot be read, the script ends: " + platform::Cp932ToUtf8(caller) + ": " +
              ErrorText(error));
    }
  }
  if (!back) {
    EndScript();
    return 1;
  }
  TParamCollection* params = CurrentParams();
  if (params) params->FreeFrame(stack_.Count());
  TStack& frame = stack_.Pop();
  if (params && !frame.return_name.empty() && frame.return_value) {
    if (TParamCollectionItem* target = params->FindParam(frame.return_name)) target->ConvertFrom(*frame.return_value);
  }
  page_ = back;
  index_ = frame.index;
  entered_ = frame.entered;
  run_flag_ = frame.run_flag;
  arguments_.Assign(std::move(frame.arguments));
  sender_ = frame.sender;
  if (frame.state && page_->Contains(index_)) {
    frame.state->SetPosition(0);
    try {
      page_->GetCommand(index_)->LoadState(*frame.state);
    } catch (const Exception&) {
      // The command goes on from its fresh state.
    }
  }
  if (sender_.IsNone()) return 1;
  return waiting ? 2 : -1;
}

bool TCallMan::DispatchEvent(std::int32_t level) {
  TCommand* current = CurrentCommand();
  if (current && entered_ && current->BlocksEvents()) return false;
  TScriptEventQueue* queue = Queue();
  if (!queue) return false;
  // Most steps find the queue empty.
  TScriptEvent* event = queue->NextEvent();
  if (!event) return false;
  std::string label;
  std::string file;
  event = queue->NextEventWhere([&](TScriptEvent& waiting) {
    std::string page_part = waiting.GetLabel();
    label = SplitPageLabel(page_part);
    file = EventPageFile(page_part);
    const TPageCheck check = file_check_ ? file_check_(file)
                                         : (GetScriptFiles().FileExists(file) ? TPageCheck::kAvailable
                                                                              : TPageCheck::kNoDisc);
    if (check == TPageCheck::kAvailable) return TScriptEventQueue::TVerdict::kTake;
    // A disc prompt may still bring the page: the event waits at the head of the queue.
    if (check == TPageCheck::kNotNow) return TScriptEventQueue::TVerdict::kWait;
    // No disc can bring the page: the event would block every later one for ever. Its sender
    // need not post that label again.
    ReportMissingHandler(waiting, file);
    if (TScriptObject* sender = waiting.GetSender().Get()) {
      sender->EventPageMissing(waiting.GetCode(), waiting.GetLabel());
    }
    return TScriptEventQueue::TVerdict::kDrop;
  });
  if (!event) return false;

  // The interrupted context is taken before the handler page is fetched: fetching moves the
  // index, and a page that cannot be loaded must leave everything as it was.
  const std::int32_t saved_index = index_;
  const bool saved_entered = entered_;
  std::unique_ptr<TMemoryStream> state;
  if (current && entered_) current->SaveState(state);
  TPage* handler = nullptr;
  try {
    handler = GetPage(file, true);
  } catch (const Exception& error) {
    // An event whose page cannot be read would block every later event: it is dropped.
    queue->RemoveEvent(event);
    if (HasTraceCallback()) TraceWrite(FormatTraceLine("<EventError>", file + ":" + error.what(), 0));
    return false;
  }
  TStack& frame = stack_.Push();
  frame.page_name = page_ ? page_->GetName() : std::string();
  frame.index = saved_index;
  frame.entered = saved_entered;
  frame.arguments.Assign(std::move(arguments_));
  frame.sender = sender_;
  frame.run_flag = run_flag_;
  frame.state = std::move(state);

  page_ = handler;
  index_ = 0;
  if (!label.empty()) index_ = std::max(0, handler->IndexOfLabel(label));
  if (HasTraceCallback() && handler->Contains(index_)) {
    TraceWrite(FormatTraceLine("<Event>", file, handler->GetCommand(index_)->Line()));
  }
  entered_ = false;
  event->SetDone(level);
  arguments_.Assign(event->GetArguments());
  sender_ = event->GetSender();
  mode_ = 1;
  return true;
}

void TCallMan::ReportMissingHandler(const TScriptEvent& event, const std::string& file) const {
  // The handler was named where the script made the object that posts the event.
  std::string place;
  std::string detail = "the event " + NameForLog(event.GetLabel());
  if (const TScriptObject* sender = event.GetSender().Get()) {
    detail += " of " + NameForLog(sender->GetName());
    if (!sender->MadeAt().page.empty()) place = "made at " + DescribeScriptLocation(sender->MadeAt());
  }
  LogFileFaultAt("event handler page", file, FileFault::kNotInProject, place, detail + " is dropped");
}

void TCallMan::EndScript() {
  TParamCollection* params = CurrentParams();
  while (!stack_.Empty()) {
    if (params) params->FreeFrame(stack_.Count());
    stack_.Pop();
  }
  page_ = nullptr;
  index_ = 0;
  entered_ = false;
  run_flag_ = false;
  arguments_.Clear();
  sender_.Reset();
  mode_ = 0;
  if (TScriptEventQueue* queue = Queue()) {
    queue->RemoveByFlagsUpTo(level_);
  }
  level_ = 2;
  script_ended_ = true;
}

bool TCallMan::ScriptEnded() const { return !page_ || (!page_->Contains(index_) && stack_.Empty()); }

bool TCallMan::StopSeen() {
  if (stop_seen_) return true;
  const auto now = std::chrono::steady_clock::now();
  if (now < next_stop_look_ || now < stop_ignored_until_) return false;
  next_stop_look_ = now + kStopLookInterval;
  TScriptHost* host = GetScriptHost();
  stop_seen_ = host != nullptr && host->StopAsked();
  return stop_seen_;
}

void TCallMan::RunLast() {
  stop_ignored_until_ = std::chrono::steady_clock::now() + kLastRunGrace;
  Run();
  stop_ignored_until_ = {};
}

void TCallMan::Run() {
  if (StopFlag) return;
  stop_seen_ = false;
  next_stop_look_ = std::chrono::steady_clock::now() + kStopLookInterval;
  step_raised_ = false;
  bool end = false;
  do {
    // Nothing is left to run: the modes that wait for the script would go round for ever.
    if (mode_ != 0 && ScriptEnded()) {
      mode_ = 0;
      level_ = 2;
    }
    switch (mode_) {
      case 0:
        if (!DispatchEvent(1)) Step();
        break;
      case 1: {
        const int result = Step();
        if (result == 1) {
          if (TScriptEventQueue* queue = Queue()) queue->RemoveByFlag(1);
          mode_ = 0;
          run_flag_ = true;
        } else if (result == 2) {
          level_ = 2;
          mode_ = 2;
          end = true;
        } else if (mode_ != 1) {
          run_flag_ = true;
        }
        break;
      }
      case 2:
        if (DispatchEvent(level_)) {
          ++level_;
          mode_ = 3;
        } else {
          mode_ = level_ > 2 ? 3 : 1;
        }
        break;
      case 3: {
        script_ended_ = false;
        const int result = Step();
        if (script_ended_) {
          // The script ended under the handler: back to mode 0, where later events still run.
          run_flag_ = true;
        } else if (result == 1 || result == -1) {
          --level_;
          if (TScriptEventQueue* queue = Queue()) queue->RemoveByFlag(level_);
          if (level_ <= 2) mode_ = 2;
        } else if (result == 2) {
          mode_ = 2;
          end = true;
        }
        break;
      }
      default:
        end = true;
        break;
    }
    // A command that raises is tried again next frame, not again and again within this one.
    if (step_raised_) end = true;
  } while (!end && (run_flag_ || mode_ != 0) && !StopFlag && !StopSeen());
  if (stop_seen_) StopFlag = true;
}

// --- saved games ---

void TCallMan::WriteFrame(TStream& stream, const TStack& frame) const {
  WriteStrToStream(stream, frame.page_name);
  WriteIntToStream(stream, frame.index);
  WriteBoolToStream(stream, frame.entered);
  WriteBoolToStream(stream, frame.run_flag);
  WriteIntToStream(stream, 0);
  frame.arguments.SaveToStream(stream);
  WriteStrToStream(stream, NameOf(frame.sender));
  if (frame.state && frame.state->Size() > 0) {
    WriteIntToStream(stream, static_cast<std::int32_t>(frame.state->Size()));
    stream.WriteBuffer(frame.state->Memory(), static_cast<std::size_t>(frame.state->Size()));
  } else {
    WriteIntToStream(stream, 0);
  }
  if (frame.return_value) {
    WriteByteToStream(stream, frame.return_value->ParamType());
    frame.return_value->SaveToStream(stream);
  } else {
    WriteByteToStream(stream, 0);
  }
}

void TCallMan::ReadFrame(TStream& stream, TStack& frame) {
  frame.Clear();
  frame.page_name = ReadStrFromStream(stream);
  frame.index = ReadIntFromStream(stream);
  frame.entered = ReadBoolFromStream(stream);
  frame.run_flag = ReadBoolFromStream(stream);
  std::uint8_t reserved[4];
  stream.ReadBuffer(reserved, sizeof reserved);
  frame.arguments.LoadFromStream(stream);
  frame.sender = FindByName(ReadStrFromStream(stream));
  const std::int32_t length = ReadIntFromStream(stream);
  if (length < 0 || length > stream.Remaining()) throw EInterpreterStateError("Stream read error");
  if (length > 0) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    stream.ReadBuffer(bytes.data(), bytes.size());
    frame.state = std::make_unique<TMemoryStream>(std::move(bytes));
  }
  const std::uint8_t type = ReadByteFromStream(stream);
  if (type == 0) return;
  if (type < PT_INT || type > PT_STR) throw EInterpreterStateError("Stream read error");
  frame.return_value = CreateParamByType(type);
  frame.return_value->LoadFromStream(stream);
}

void TCallMan::SaveToStream(TStream& stream) const {
  WriteStrToStream(stream, page_ ? page_->GetName() : std::string());
  WriteIntToStream(stream, index_);
  WriteBoolToStream(stream, run_flag_);
  WriteBoolToStream(stream, entered_);
  WriteIntToStream(stream, mode_);
  WriteStrToStream(stream, NameOf(sender_));
  arguments_.SaveToStream(stream);
  WriteFrame(stream, const_cast<TStackList&>(stack_).Spare());
  WriteIntToStream(stream, stack_.Count());
  for (int i = 0; i < stack_.Count(); ++i) WriteFrame(stream, const_cast<TStackList&>(stack_).Get(i));
  WriteIntToStream(stream, level_);
  TCommand* current = CurrentCommand();
  if (entered_ && current) {
    std::unique_ptr<TMemoryStream> state;
    current->SaveState(state);
    if (state && state->Size() > 0) stream.WriteBuffer(state->Memory(), static_cast<std::size_t>(state->Size()));
  }
}

void TCallMan::LoadFromStream(TStream& stream, std::int32_t version) {
  const std::string page_name = ReadStrFromStream(stream);
  page_ = page_name.empty() ? nullptr : GetPage(page_name, true);
  index_ = ReadIntFromStream(stream);
  run_flag_ = ReadBoolFromStream(stream);
  entered_ = ReadBoolFromStream(stream);
  const std::int32_t mode = ReadIntFromStream(stream);
  if (mode < 0 || mode > 3) throw EInterpreterStateError("Stream read error");
  mode_ = mode;
  sender_ = FindByName(ReadStrFromStream(stream));
  arguments_.LoadFromStream(stream);
  ReadFrame(stream, stack_.Spare());
  const std::int32_t count = ReadIntFromStream(stream);
  if (count < 0 || count > stream.Remaining() / kMinFrameBytes) throw EInterpreterStateError("Stream read error");
  stack_.Clear();
  for (std::int32_t i = 0; i < count; ++i) ReadFrame(stream, stack_.Push());
  const std::int32_t level = version >= kLevelSaveVersion ? ReadIntFromStream(stream) : kStartLevel;
  if (level < LowestLevel(mode) || level > kMaxEventLevel) {
    throw EInterpreterStateError("event level " + std::to_string(level) + " out of range in mode " +
                                 std::to_string(mode));
  }
  level_ = level;
  last_traced_ = nullptr;
  if (TCommand* current = CurrentCommand(); current && entered_) current->LoadState(stream);
}


void TCallMan::ResumeAt(const std::string& page_name, std::int32_t index) {
  // Taken before the page is fetched: fetching moves the index.
  TPage* const interrupted = page_;
  const std::int32_t saved_index = index_;
  TPage* resume = GetPage(page_name, true);
  if (interrupted) {
    TStack& frame = stack_.Push();
    frame.page_name = interrupted->GetName();
    frame.index = saved_index;
    frame.run_flag = run_flag_;
    frame.entered = entered_;
    frame.sender = sender_;
    frame.arguments.Assign(arguments_);
  }
  page_ = resume;
  index_ = index > 0 ? index : 0;
  // No state was loaded for the command at the resume index, so it starts as new.
  entered_ = false;
  last_traced_ = nullptr;
}

}  // namespace vorn
