#pragma once

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/main_thread_tasks.h"
#include "platform/net_sockets.h"
#include "platform/resolver.h"

namespace vorn {

class TCustomWSocket;

// The host services the network classes use, replaceable by tests (headless resolver, scripted
// sockets, virtual clock).
struct NetServices {
  platform::SocketApi* sockets = nullptr;
  platform::Resolver* resolver = nullptr;
  platform::MainThreadTasks* tasks = nullptr;
  platform::Clock* clock = nullptr;
  // Answers whether the player is shutting down (waits then end early); null: never.
  bool (*terminating)() = nullptr;
  // The fine clock that shares a pass's time out to reading; null: the steady clock.
  std::chrono::steady_clock::time_point (*pass_clock)() = nullptr;
};

// The installed services (host ones unless a test installed others).
NetServices& Net();
// Seam slot for tests: answers what it replaced.
NetServices* ExchangeNetServices(NetServices* services);

// Services every live socket on the main thread and runs the main-thread tasks: the replacement
// for the hidden windows' messages.
class NetPump {
 public:
  static NetPump& Instance();

  // One pending task, or else one pass over the sockets; true when something was handled.
  bool ProcessMessages();
  // ProcessMessages until nothing is pending.
  void MessageLoop();
  // Everything pending now: all tasks, then one socket pass. Called by the frame loop.
  void Service();
  // Waits at most `limit` for a socket to become ready or a task to arrive.
  void Wait(std::chrono::milliseconds limit);
  // Whether a socket, lookup or task is live (the loop must not sleep without a bound).
  bool Live() const;
  // Set when ProcessMessages met a quit request; the request itself stays queued.
  bool terminated() const { return terminated_; }
  void set_terminated(bool value) { terminated_ = value; }
  bool OnMainThread() const { return std::this_thread::get_id() == main_thread_; }
  // While held the pump counts as live: a download's worker that is about to hand its request to
  // the main thread must not find the loop asleep until the next window event. Main thread only.
  void Hold() { ++holds_; }
  void Unhold() {
    if (holds_ > 0) --holds_;
  }

  // Whether a socket with data still waiting reads on in this pass, having passed on `bytes` in
  // it. Every socket gets a small share; beyond that a frame's pass reads for a tenth of the time
  // since the frame before, so a download goes as fast as the frame rate allows while frames take
  // about a ninth longer (at 60 frames a second that is still over 1.5 ms of reading a frame).
  // Passes outside frames read only the small share.
  bool ReadMore(long bytes) const;

  void Register(TCustomWSocket* socket);
  void Unregister(TCustomWSocket* socket);
  bool Registered(const TCustomWSocket* socket) const;

 private:
  NetPump() : main_thread_(std::this_thread::get_id()) {}
  // One poll over the sockets (without waiting) and their notifications; true when any fired.
  bool SocketPass(int timeout_ms);

  std::chrono::steady_clock::time_point PassTime() const;

  std::vector<TCustomWSocket*> sockets_;
  std::thread::id main_thread_;
  // The start of the last frame's pass, and how long reading may go on in the current pass.
  std::chrono::steady_clock::time_point last_frame_pass_{};
  std::chrono::steady_clock::time_point read_until_{};
  bool terminated_ = false;
  int holds_ = 0;
};

}  // namespace vorn
