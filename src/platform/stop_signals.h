#pragma once

// Ending the player from outside: SIGTERM, SIGINT and SIGHUP ask it to stop at any moment. The
// message loop then closes the window as its close box does (no frame runs after the one under
// way). A modal box cannot be reached from the loop, so while one waits for the user the process
// ends at once, once no file is half written; every file is replaced through a temporary one, so
// the old content stays whole whichever way the run ends. A second signal ends it at once too.

#include <thread>

namespace vorn::platform {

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

}  // namespace vorn::platform
