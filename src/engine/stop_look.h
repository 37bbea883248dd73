#pragma once

#include <chrono>

namespace vorn {

// Long work (a read of many frames or events, a file of many lines, a paint of many children)
// asks now and then whether the player is asked to end, so that it ends in order without waiting
// for the rest: a stop signal is seen at once, what else the script host counts as a stop (the
// window's close, a lost display) at most every 20 ms, since asking the host may poll the window.
// Once seen, the stop stays.
class TStopLook {
 public:
  static constexpr auto kHostLookInterval = std::chrono::milliseconds(20);

  enum class THostFirst { kAtOnce, kAfterAnInterval };
  explicit TStopLook(THostFirst first = THostFirst::kAtOnce);

  bool Asked();
  // Only a stop signal counts: for work off the main thread, which may not ask the host.
  bool SignalAsked();

 private:
  bool stopped_ = false;
  std::chrono::steady_clock::time_point next_host_look_{};
};

}  // namespace vorn
