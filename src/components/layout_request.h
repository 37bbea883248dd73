#pragma once

#include <optional>

#include "foundation/script_location.h"

namespace vorn {

// A new layout a component owes since a change, and the command that made the change: a layout
// made later, in a tick, names that command in its log lines. Set and read as a flag.
class TLayoutRequest {
 public:
  TLayoutRequest& operator=(bool pending) {
    pending_ = pending;
    if (pending) {
      const ScriptLocation* running = CurrentScriptLocation();
      asked_at_ = running != nullptr ? std::optional<ScriptLocation>(*running) : std::nullopt;
    }
    return *this;
  }
  explicit operator bool() const { return pending_; }
  // The command of the last change (null: none ran), also once the layout is made.
  const ScriptLocation* AskedAt() const { return asked_at_ ? &*asked_at_ : nullptr; }

 private:
  bool pending_ = false;
  std::optional<ScriptLocation> asked_at_;
};

}  // namespace vorn
