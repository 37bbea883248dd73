#pragma once

// The sequencer's timing thread: every interval, while active and not held, it calls the
// callback. Inactive means waiting, not a suspended thread. The owner holds it around every change
// of what the callback reads: Lock sets hold and waits until no callback runs.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/clock.h"

namespace vorn {

class TMMTimer {
 public:
  TMMTimer(platform::Clock& clock, std::function<void()> callback);
  // Ends the thread and waits for it.
  ~TMMTimer();
  TMMTimer(const TMMTimer&) = delete;
  TMMTimer& operator=(const TMMTimer&) = delete;

  void SetActive(bool active);
  bool Active() const;
  void SetHold(bool hold);
  void SetInterval(std::uint32_t milliseconds);

  // Hold, then wait until no callback runs; Unlock clears the hold. Never from the callback.
  void Lock();
  void Unlock() { SetHold(false); }

 private:
  void Run();

  std::function<void()> callback_;
  mutable std::mutex mutex_;
  std::condition_variable idle_changed_;
  std::uint32_t interval_ = 10;
  bool active_ = false;
  bool hold_ = false;
  bool idle_ = true;
  bool terminated_ = false;
  // Signalled only to end the thread.
  std::unique_ptr<platform::TimedEvent> wake_;
  std::thread thread_;
};

}  // namespace vorn
