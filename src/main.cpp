#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/player.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/stop_signals.h"

namespace {

constexpr std::string_view kUsage =
    "usage: vornplayer [DATA_FOLDER [FOLDER...]]\n"
    "       vornplayer /config\n"
    "Plays the game in DATA_FOLDER, the folder that holds its vorn.vpb (or the game.dat that holds\n"
    "it); each further FOLDER adds its own game.dat. Without a folder the executable's own folder is\n"
    "the data folder, as for an installed game. /config shows only the settings dialog.\n";

bool AsksForHelp(const std::vector<std::string>& arguments) {
  return !arguments.empty() && (arguments.front() == "--help" || arguments.front() == "-h");
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (AsksForHelp(arguments)) {
    std::cout << kUsage;
    return 0;
  }
  // Before everything else, so that a signal at any moment ends the player cleanly.
  vorn::platform::StopSignals stop_signals;
  int code = 0;
  {
    vorn::platform::sdl::SdlPlatform platform;
    vorn::platform::Platform services = platform.services();
    code = vorn::RunPlayer(services, arguments);
  }
  if (vorn::platform::StopSignal() != 0) return vorn::platform::StopExitCode();
  // The player ended in order, but not because anyone asked it to.
  return vorn::platform::sdl::DisplayLost() ? 1 : code;
}
