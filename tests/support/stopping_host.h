#pragma once

// A script host that says at every look that the player is asked to stop, and counts the looks.

#include "engine/script_host.h"

namespace vorn::testing {

class StoppingHost : public TScriptHost {
 public:
  platform::MessageAnswer ShowMessage(platform::MessageBoxRequest) override { return {}; }
  void CloseMainWindow() override {}
  bool StopAsked() override {
    ++asked;
    return true;
  }
  int asked = 0;
};

}  // namespace vorn::testing
