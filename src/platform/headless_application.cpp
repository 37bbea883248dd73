/*
 * Runs the headless host's message loop over one mutex-guarded event queue that tests, library
 * threads and windows post into. Run repeats a round of a hook call, dispatch and the sink's idle
 * call. When an idle call answered done and nothing is queued, Run waits only on live background
 * work and otherwise throws HeadlessStall. DispatchPending turns self-posted closes into plain
 * closes and applies late full-screen size answers. It stops at the first close, marking the main
 * window closed so Run ends. Windows are framebuffers that record what is asked of them and hand
 * their canvas back to the application when destroyed.
 */
#include "platform/headless_application.h"

#include <algorithm>
#include <utility>

#include "platform/background_work.h"
#include "platform/stop_signals.h"

namespace vorn::platform {
namespace {

// A close the player posts itself travels as this user message (WM_CLOSE's number), as on the
// windowed host, so that a box's going can tell it from the close box.
constexpr std::uint32_t kPostedClose = 0x0010;

bool IsPostedClose(const Event& event) { return event.type == EventType::kUserMessage && event.message == kPostedClose; }

// Input a window under a modal box does not take: presses, moves, the wheel and text.
bool TakenByBox(EventType type) {
  // Releases (kKeyUp, kMouseUp) are not listed, so DropEventsAnsweredByBox leaves them queued.
  switch (type) {
    case EventType::kKeyDown:
    case EventType::kMouseDown:
    case EventType::kMouseMove:
    case EventType::kMouseWheel:
    case EventType::kTextInput:
    case EventType::kTextEditing:
      return true;
    default:
      return false;
  }
}

}  // namespace

// An empty failure reason means success; a non-empty one set by set_initialize_failure is returned
// and leaves the application uninitialized.
bool HeadlessApplication::Initialize(std::string& reason) {
  if (!initialize_failure_.empty()) {
    reason = initialize_failure_;
    return false;
  }
  initialized_ = true;
  return true;
}

std::unique_ptr<Window> HeadlessApplication::CreateMainWindow(Size client, std::string_view caption_cp932) {
  ++windows_created_;
  // A new main window clears the terminating flag a previous window's close left set.
  terminating_ = false;
  return std::make_unique<HeadlessWindow>(*this, client, caption_cp932);
}

std::unique_ptr<Window> HeadlessApplication::CreateDialogWindow(Size client, std::string_view caption_cp932) {
  ++dialogs_created_;
  return std::make_unique<HeadlessWindow>(*this, client, caption_cp932);
}

// Pops one event under the lock and dispatches it with the lock released, so the sink may post
// events that this same loop then delivers. Returns true after the first close, leaving any later
// events queued; returns false when the queue ran dry.
bool HeadlessApplication::DispatchPending(Window* main, EventSink& sink) {
  while (true) {
    Event event;
    {
      std::lock_guard lock(queue_mutex_);
      if (queue_.empty()) break;
      event = queue_.front();
      queue_.pop_front();
    }
    if (event.type == EventType::kResize) {
      // The answer to a full-screen request; stale once the window went back.
      auto* window = dynamic_cast<HeadlessWindow*>(main);
      // With no main window (ProcessMessages), or once the window left full screen, the size
      // answer is dropped and never reaches the sink.
      if (window == nullptr || !window->full_screen()) continue;
      window->SetClientSize(Size{event.x, event.y});
    }
    if (IsPostedClose(event)) event = Event{.type = EventType::kClose};
    if (event.type == EventType::kClose) {
      // Set before the sink runs, so the close handler already sees Terminating() as true.
      terminating_ = true;
      sink.HandleEvent(event);
      if (auto* window = dynamic_cast<HeadlessWindow*>(main)) window->MarkClosed();
      return true;
    }
    sink.HandleEvent(event);
  }
  return false;
}

void HeadlessApplication::DropEventsAnsweredByBox() {
  std::lock_guard lock(queue_mutex_);
  std::erase_if(queue_, [](const Event& event) { return event.type == EventType::kClose || TakenByBox(event.type); });
}

// The variable waiting carries the previous round's verdict, so before_dispatch_ learns whether
// this round would block before anything is dispatched.
void HeadlessApplication::Run(Window& main, EventSink& sink) {
  bool waiting = false;
  while (!main.Closed()) {
    // A stop signal closes the window as the close box does.
    if (StopSignal() != 0) Post(Event{.type = EventType::kClose});
    if (before_dispatch_) before_dispatch_(main, waiting);
    if (waiting && QueueEmpty()) {
      BackgroundWork* work = CurrentBackgroundWork();
      // Blocking with nothing queued and no live background work could never end, so the run stops
      // with HeadlessStall.
      if (work == nullptr || !work->Live()) throw HeadlessStall("the message loop would wait with no event left");
      work->Wait(kBackgroundWaitLimit);
    }
    if (DispatchPending(&main, sink)) break;
    const bool done = sink.Idle();
    if (after_idle_) after_idle_(main);
    // For example, if idle answers done and after_idle_ posts nothing, the next round waits or
    // stalls; if after_idle_ posts an event, waiting stays false.
    waiting = done && QueueEmpty();
  }
}

// Delivers whatever is queued once, with no idle call; a close still sets terminating_, but no
// window is marked closed because none is passed.
void HeadlessApplication::ProcessMessages(EventSink& sink) {
  if (StopSignal() != 0) Post(Event{.type = EventType::kClose});
  if (QueueEmpty()) throw HeadlessStall("waiting for a message with no event left");
  DispatchPending(nullptr, sink);
}

bool HeadlessApplication::CloseAsked() {
  if (StopSignal() != 0) return true;
  if (while_held_up_) while_held_up_();
  std::lock_guard lock(queue_mutex_);
  // Counts both kinds of close without removing them; the hook ran first, so a close it posts is
  // seen.
  return std::any_of(queue_.begin(), queue_.end(),
                     [](const Event& event) { return event.type == EventType::kClose || IsPostedClose(event); });
}

HeadlessWindow::HeadlessWindow(HeadlessApplication& application, Size client, std::string_view caption)
    : application_(application), caption_(caption), canvas_(client.width, client.height) {}

// Moves the canvas into the application so tests can inspect the last frame after the window is
// gone.
HeadlessWindow::~HeadlessWindow() { application_.last_canvas_ = std::move(canvas_); }

Size HeadlessWindow::OuterSize() const {
  return Size{canvas_.width() + application_.frame_extra_.width, canvas_.height() + application_.frame_extra_.height};
}

void HeadlessWindow::Show() {
  if (shown_) return;
  shown_ = true;
  application_.Post(Event{.type = EventType::kActivate});
}

void HeadlessWindow::SetPlacement(const WindowPlacement& placement) {
  SetClientSize(placement.client);
  SetPosition(placement.left, placement.top);
}

// A null mode leaves full screen and restores the placement saved on entry; switching modes while
// already full screen keeps that first saved placement.
bool HeadlessWindow::SetFullScreenMode(const DisplayMode* mode) {
  if (mode == nullptr) {
    if (full_screen_) {
      full_screen_ = false;
      SetPlacement(before_full_screen_);
    }
    return true;
  }
  if (!full_screen_) before_full_screen_ = GetPlacement();
  full_screen_ = true;
  SetClientSize(Size{mode->width, mode->height});
  SetPosition(0, 0);
  const Size real = application_.full_screen_client_;
  // A configured real size that differs from the mode's arrives later as a queued kResize, applied
  // only if the window is still full screen then.
  if (real.width > 0 && real.height > 0 && !(real == ClientSize())) {
    application_.Post(Event{.type = EventType::kResize, .x = real.width, .y = real.height});
  }
  return true;
}

void HeadlessWindow::PostClose() {
  // Sent as a user message so DropEventsAnsweredByBox keeps it, and DispatchPending delivers it as
  // kClose.
  application_.Post(Event{.type = EventType::kUserMessage, .message = kPostedClose});
}

void HeadlessWindow::PostUserMessage(std::uint32_t message, std::intptr_t wparam, std::intptr_t lparam) {
  application_.Post(Event{.type = EventType::kUserMessage, .message = message, .wparam = wparam, .lparam = lparam});
}

}  // namespace vorn::platform
