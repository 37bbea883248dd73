#include <string>
#include <vector>

#include "app/player.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/stop_signals.h"

int main(int argc, char** argv) {
  // Before everything else, so that a signal at any moment ends the player cleanly.
  vorn::platform::StopSignals stop_signals;
  int code = 0;
  {
    vorn::platform::sdl::SdlPlatform platform;
    vorn::platform::Platform services = platform.services();
    code = vorn::RunPlayer(services, std::vector<std::string>(argv + 1, argv + argc));
  }
  return vorn::platform::StopSignal() != 0 ? vorn::platform::StopExitCode() : code;
}
