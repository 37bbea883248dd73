/*
 * Answers whether long work should stop: a stop signal is read on every call until one is seen,
 * the script host only once its interval has passed, and a stop once seen stays.
 */
#include "engine/stop_look.h"

#include "engine/script_host.h"
#include "platform/stop_signals.h"

namespace vorn {

TStopLook::TStopLook(THostFirst first) {
  // With kAtOnce, next_host_look_ stays at the clock's epoch, so the first Asked call asks the
  // host straight away.
  if (first == THostFirst::kAfterAnInterval) next_host_look_ = std::chrono::steady_clock::now() + kHostLookInterval;
}

bool TStopLook::SignalAsked() {
  if (!stopped_) stopped_ = platform::StopSignal() != 0;
  return stopped_;
}

bool TStopLook::Asked() {
  if (SignalAsked()) return true;
  const auto now = std::chrono::steady_clock::now();
  if (now < next_host_look_) return false;
  next_host_look_ = now + kHostLookInterval;
  TScriptHost* host = GetScriptHost();
  stopped_ = host != nullptr && host->StopAsked();
  return stopped_;
}

}  // namespace vorn
