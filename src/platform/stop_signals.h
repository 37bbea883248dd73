#pragma once

// Ending the player from outside: SIGTERM, SIGINT and SIGHUP ask it to stop at any moment. The
// message loop then closes the window as its close box does (no frame runs after the one under
// way); a script that runs on in that frame without waiting looks for the request now and then
// (Application::CloseAsked) and ends its run. A modal box that waits for the user is dismissed first, with the answer of a box nobody
// can answer (platform/message_box.h), so the run ends as it does without a box: the status is
// saved and the lock let go. A box that runs in a process of its own (SDL's boxes do) goes when
// that process is ended; one that is a fork of the player (SDL's X11 box) lets a signal sent to
// the whole process group (Ctrl+C, a closed terminal) pass and waits to be ended so. A headless
// box that waits stops waiting. A box that cannot be dismissed ends the process at once after a
// short while, once no file is half written, as a second request does at once; every file is
// replaced through a temporary one, so the old content stays whole whichever way the run ends.
// Signals that come within kOneStopRequest of the first are that one request: a closed terminal
// hangs up the player twice within a millisecond (the kernel's signal and the shell's).

#include <chrono>
#include <functional>
#include <thread>

namespace vorn::platform {

// A signal later than this after the first asks again, and ends the process at once: the first
// had its time to end the run in order, a script that loops without waiting included (a second
// Ctrl+C a moment later still ends it).
constexpr auto kOneStopRequest = std::chrono::seconds(1);

// The signal that asked the player to stop; 0 while none has.
int StopSignal();
// What a run ended by a stop signal exits with: 128 + the signal, as shells report it; 0 while
// none came.
int StopExitCode();

// Installs the handlers for the three signals and the thread that acts on them; the destructor
// puts the handlers before it back. One instance at a time (the program's main).
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  void Watch();

  int pipe_[2] = {-1, -1};
  std::thread watcher_;
};

// Held while a modal box is up and waits for the user. A stop that came before the box went up
// makes stopped() true: the box is then not shown at all.
class ModalWait {
 public:
  ModalWait();
  ~ModalWait();
  ModalWait(const ModalWait&) = delete;
  ModalWait& operator=(const ModalWait&) = delete;
  bool stopped() const { return stopped_; }

 private:
  bool stopped_ = false;
  bool outermost_ = false;
};

// Blocks until a stop signal arrives. Returns false at once when no StopSignals is installed, so
// nothing can ever end the wait.
bool WaitForStop();

// Held while a file is being written: a stop that ends the process at once waits for it to finish.
class FileWriteHold {
 public:
  FileWriteHold();
  ~FileWriteHold();
  FileWriteHold(const FileWriteHold&) = delete;
  FileWriteHold& operator=(const FileWriteHold&) = delete;
};

// What a clean end would have undone that a process ended at once still undoes (the instance lock
// removes its file), while this object lives. The task runs on the signal watcher's thread after
// the last file write; the destructor waits for a run under way.
class AbruptEndTask {
 public:
  explicit AbruptEndTask(std::function<void()> task);
  ~AbruptEndTask();
  AbruptEndTask(const AbruptEndTask&) = delete;
  AbruptEndTask& operator=(const AbruptEndTask&) = delete;
};

}  // namespace vorn::platform
