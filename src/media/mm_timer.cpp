/*
 * Calls the callback on a thread of its own, once per interval, while the timer is active and not
 * held. A single mutex guards every flag. The idle flag and its condition variable let Lock wait
 * until a running callback has finished. Hold is checked under that mutex before idle_ is cleared,
 * so once Lock returns no callback starts until Unlock.
 */
#include "media/mm_timer.h"

#include <exception>

namespace vorn {

TMMTimer::TMMTimer(platform::Clock& clock, std::function<void()> callback)
    : callback_(std::move(callback)), wake_(clock.CreateEvent()) {
  thread_ = std::thread([this] { Run(); });
}

TMMTimer::~TMMTimer() {
  {
    std::lock_guard lock(mutex_);
    terminated_ = true;
  }
  wake_->Signal();
  thread_.join();
}

void TMMTimer::Run() {
  while (true) {
    std::uint32_t interval = 0;
    {
      std::lock_guard lock(mutex_);
      if (terminated_) return;
      interval = interval_;
    }
    // The interval is read again on each pass, so a SetInterval takes effect from the next wait. A
    // true result means the wake event was signalled, and that happens only to end the thread.
    if (wake_->Wait(interval)) return;
    {
      std::lock_guard lock(mutex_);
      if (terminated_) return;
      if (!active_ || hold_) continue;
      idle_ = false;
    }
    // Nothing may leave this thread: a tick that found no memory is tried again at the next.
    try {
      callback_();
    } catch (const std::exception&) {
    }
    {
      std::lock_guard lock(mutex_);
      idle_ = true;
    }
    idle_changed_.notify_all();
  }
}

void TMMTimer::SetActive(bool active) {
  std::lock_guard lock(mutex_);
  active_ = active;
}

bool TMMTimer::Active() const {
  std::lock_guard lock(mutex_);
  return active_;
}

void TMMTimer::SetHold(bool hold) {
  std::lock_guard lock(mutex_);
  hold_ = hold;
}

void TMMTimer::SetInterval(std::uint32_t milliseconds) {
  std::lock_guard lock(mutex_);
  // A zero interval becomes 1, so the wait never returns at once and the thread does not spin.
  interval_ = milliseconds > 0 ? milliseconds : 1;
}

void TMMTimer::Lock() {
  std::unique_lock lock(mutex_);
  hold_ = true;
  idle_changed_.wait(lock, [this] { return idle_; });
}

}  // namespace vorn
