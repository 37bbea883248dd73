#pragma once

#include <chrono>
#include <functional>

#include "foundation/scoped_seam.h"
#include "net/net_pump.h"
#include "platform/main_thread_tasks.h"
#include "platform/resolver.h"
#include "platform/scripted_sockets.h"

namespace vorn::test {

// The net library on headless twins for as long as it lives: scripted sockets, a resolver table
// and a task queue of its own.
class ScriptedNet {
 public:
  ScriptedNet() : resolver(tasks) {
    services_ = Net();
    services_.sockets = &sockets;
    services_.resolver = &resolver;
    services_.tasks = &tasks;
    services_.pass_clock = PassClock;
    pass_time = {};
    pass_step = {};
    seam_.Install(&services_);
  }
  ScriptedNet(const ScriptedNet&) = delete;
  ScriptedNet& operator=(const ScriptedNet&) = delete;

  // Pumps until the condition holds; false when `passes` pump passes did not get there.
  bool PumpUntil(const std::function<bool()>& done, int passes = 100000) {
    NetPump& pump = NetPump::Instance();
    for (int pass = 0; pass < passes; ++pass) {
      if (done()) return true;
      pump.ProcessMessages();
    }
    return done();
  }

  // The pump's fine clock: it stands still unless a test moves it or makes each reading of it cost
  // `pass_step`, so by default a pass reads only its small share.
  static std::chrono::steady_clock::time_point PassClock() { return pass_time += pass_step; }
  static inline std::chrono::steady_clock::time_point pass_time{};
  static inline std::chrono::steady_clock::duration pass_step{};

  platform::ScriptedSocketApi sockets;
  platform::MainThreadTasks tasks;
  platform::TableResolver resolver;

 private:
  NetServices services_;
  ScopedSeam<NetServices> seam_{ExchangeNetServices};
};

}  // namespace vorn::test
