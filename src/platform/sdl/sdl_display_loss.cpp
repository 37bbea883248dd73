#include "platform/sdl/sdl_display_loss.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace vorn::platform::sdl {
namespace {

std::atomic<bool> g_lost{false};
// The process that watches: a fork of it (SDL's X11 boxes are shown from one) has a connection of
// its own, and only that process goes when it is lost.
std::atomic<pid_t> g_owner{0};
// Written once, before g_lost is set.
char g_lost_name[256];
std::atomic<Display*> g_watched{nullptr};

// Runs inside Xlib with its global lock held: nothing here may call Xlib or SDL.
int OnConnectionLost(Display* display) {
  if (::getpid() != g_owner.load()) ::_exit(1);
  if (!g_lost.load()) {
    const char* name = XDisplayString(display);
    std::snprintf(g_lost_name, sizeof g_lost_name, "%s", name != nullptr ? name : "");
    g_lost.store(true);
  }
  return 0;
}

// In place of Xlib's exit(1): the calls under way return their failures, and Xlib does nothing
// more on that connection.
void KeepRunning(Display*, void*) {}

}  // namespace

void WatchDisplayLoss(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  if (display == nullptr || display == g_watched.load()) return;
  g_owner.store(::getpid());
  XSetIOErrorHandler(&OnConnectionLost);
  XSetIOErrorExitHandler(display, &KeepRunning, nullptr);
  g_watched.store(display);
}

bool DisplayWatched() { return g_watched.load() != nullptr; }

bool DisplayLost() { return g_lost.load(); }

std::string LostDisplayName() { return g_lost.load() ? std::string(g_lost_name) : std::string(); }

}  // namespace vorn::platform::sdl
