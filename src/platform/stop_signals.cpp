#include "platform/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/main_thread_tasks.h"

namespace vorn::platform {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr char kSignalByte = 's';
constexpr char kQuitByte = 'q';
// After a stop, a box that is still up is dismissed again at this pace (it may not have started
// its process yet when the signal came) ...
constexpr int kDismissRetryMs = 50;
// ... for at most this long: a box that outlives it cannot be dismissed, and the process ends.
constexpr auto kDismissLimit = std::chrono::seconds(2);

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler may only touch lock-free atomics");

std::atomic<int> g_signal{0};
std::atomic<int> g_write_end{-1};
std::atomic<int> g_modal_waits{0};
std::atomic<bool> g_installed{false};
// The process that installed the handlers: only its signals count.
std::atomic<pid_t> g_owner{0};
struct sigaction g_previous[3];

// Writers hold it shared; an ending process takes it whole, so it ends between two writes.
std::shared_mutex g_writes;

std::mutex g_stop_mutex;
std::condition_variable g_stopped;

// The thread a modal box waits on and the processes it had started before; guarded by g_modal_mutex.
std::mutex g_modal_mutex;
pid_t g_modal_thread = 0;
std::vector<pid_t> g_children_before;

// The processes a thread of ours started that still run (empty where the host does not list them).
std::vector<pid_t> ChildrenOf(pid_t thread) {
  std::vector<pid_t> children;
  std::ifstream list("/proc/self/task/" + std::to_string(thread) + "/children");
  long pid = 0;
  while (list >> pid) children.push_back(static_cast<pid_t>(pid));
  return children;
}

// What a process that ends at once still undoes (AbruptEndTask); guarded by g_end_tasks_mutex.
std::mutex g_end_tasks_mutex;
std::vector<std::pair<const AbruptEndTask*, std::function<void()>>> g_end_tasks;

// A box may run in a process of its own (SDL's boxes do): ending that process dismisses the box,
// and a box must never live on without its player.
// With g_modal_mutex held.
void EndBoxProcessesHeld() {
  if (g_modal_thread == 0) return;
  for (const pid_t child : ChildrenOf(g_modal_thread)) {
    if (std::find(g_children_before.begin(), g_children_before.end(), child) == g_children_before.end()) {
      ::kill(child, SIGKILL);
    }
  }
}

void EndBoxProcesses() {
  std::lock_guard lock(g_modal_mutex);
  EndBoxProcessesHeld();
}

// A process forked from the player keeps its handlers and the pipe (SDL's X11 box is such a fork);
// a signal to the process group reaches it too. The player dismisses that box, which ends the
// process: its own copy of the signal is left to that, or the watcher would count two signals.
extern "C" void OnStopSignal(int signal) {
  const int saved_errno = errno;
  if (::getpid() != g_owner.load()) {
    errno = saved_errno;
    return;
  }
  int none = 0;
  g_signal.compare_exchange_strong(none, signal);
  const int fd = g_write_end.load();
  if (fd >= 0) {
    const char byte = kSignalByte;
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
  errno = saved_errno;
}

[[noreturn]] void EndNow() {
  g_writes.lock();
  if (g_modal_waits.load() > 0) EndBoxProcesses();
  // Held to the end: a task's owner that goes now waits for the exit.
  g_end_tasks_mutex.lock();
  for (const auto& entry : g_end_tasks) entry.second();
  ::_exit(StopExitCode());
}

}  // namespace

int StopSignal() { return g_signal.load(); }

int StopExitCode() {
  const int signal = g_signal.load();
  return signal == 0 ? 0 : 128 + signal;
}

StopSignals::StopSignals() {
  if (::pipe2(pipe_, O_CLOEXEC) != 0) {
    pipe_[0] = pipe_[1] = -1;
    return;
  }
  // The handler must never block on a full pipe.
  ::fcntl(pipe_[1], F_SETFL, ::fcntl(pipe_[1], F_GETFL) | O_NONBLOCK);
  g_write_end.store(pipe_[1]);
  g_owner.store(::getpid());
  watcher_ = std::thread([this] { Watch(); });
  g_installed.store(true);
  struct sigaction action {};
  action.sa_handler = &OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) ::sigaction(kStopSignals[i], &action, &g_previous[i]);
}

StopSignals::~StopSignals() {
  if (pipe_[1] < 0) return;
  for (int i = 0; i < 3; ++i) ::sigaction(kStopSignals[i], &g_previous[i], nullptr);
  g_installed.store(false);
  g_write_end.store(-1);
  const char byte = kQuitByte;
  while (::write(pipe_[1], &byte, 1) < 0 && errno == EINTR) {
  }
  watcher_.join();
  ::close(pipe_[0]);
  ::close(pipe_[1]);
  {
    std::lock_guard lock(g_stop_mutex);
  }
  g_stopped.notify_all();
}

void StopSignals::Watch() {
  using Clock = std::chrono::steady_clock;
  bool asked = false;
  Clock::time_point asked_at;
  bool dismissing = false;
  Clock::time_point stopped_at;
  for (;;) {
    pollfd readable{pipe_[0], POLLIN, 0};
    const int ready = ::poll(&readable, 1, dismissing ? kDismissRetryMs : -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      dismissing = g_modal_waits.load() > 0;
      if (!dismissing) continue;
      if (Clock::now() - stopped_at > kDismissLimit) EndNow();
      EndBoxProcesses();
      continue;
    }
    char byte = 0;
    const ssize_t got = ::read(pipe_[0], &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || byte == kQuitByte) return;
    if (asked) {
      if (Clock::now() - asked_at >= kOneStopRequest) EndNow();
      continue;
    }
    asked = true;
    asked_at = Clock::now();
    {
      std::lock_guard lock(g_stop_mutex);
    }
    // A headless box that waits for the user stops waiting; the loop sees the stop when it wakes.
    g_stopped.notify_all();
    MainTasks().Post([] {});
    // A box that waits for the user keeps the loop from waking: it goes first.
    if (g_modal_waits.load() > 0) {
      EndBoxProcesses();
      dismissing = true;
      stopped_at = Clock::now();
    }
  }
}

ModalWait::ModalWait() {
  {
    std::lock_guard lock(g_modal_mutex);
    if (g_modal_thread == 0) {
      g_modal_thread = ::gettid();
      g_children_before = ChildrenOf(g_modal_thread);
      outermost_ = true;
    }
  }
  g_modal_waits.fetch_add(1);
  stopped_ = g_signal.load() != 0;
}

ModalWait::~ModalWait() {
  g_modal_waits.fetch_sub(1);
  if (!outermost_) return;
  std::lock_guard lock(g_modal_mutex);
  // The signal may have cut the wait for the box's process short (its handler ran on this thread):
  // the process goes with the wait, before the watcher can no longer find it.
  if (g_signal.load() != 0) EndBoxProcessesHeld();
  g_modal_thread = 0;
  g_children_before.clear();
}

bool WaitForStop() {
  std::unique_lock lock(g_stop_mutex);
  while (g_signal.load() == 0) {
    if (!g_installed.load()) return false;
    g_stopped.wait(lock);
  }
  return true;
}

FileWriteHold::FileWriteHold() { g_writes.lock_shared(); }

FileWriteHold::~FileWriteHold() { g_writes.unlock_shared(); }

AbruptEndTask::AbruptEndTask(std::function<void()> task) {
  std::lock_guard lock(g_end_tasks_mutex);
  g_end_tasks.emplace_back(this, std::move(task));
}

AbruptEndTask::~AbruptEndTask() {
  std::lock_guard lock(g_end_tasks_mutex);
  std::erase_if(g_end_tasks, [this](const auto& entry) { return entry.first == this; });
}

}  // namespace vorn::platform
