/*
 * Sets the desktop picture by running outside programs: gsettings where the desktop's background
 * schema is listed, feh otherwise. Each program runs through Run, which spawns it without a shell
 * and discards its output; only a zero exit status counts as success. Paths must be absolute.
 * gsettings gets them as file URIs that FileUri builds by percent-escaping every byte outside a
 * small plain set. DesktopWallpaper tries either program only when the environment names an X or
 * Wayland display.
 */
#include "platform/wallpaper.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/user_folders.h"

extern char** environ;

namespace vorn::platform {
namespace {

// Runs the program with the arguments (no shell, output discarded); true when it exits with 0.
bool Run(std::vector<std::string> args) {
  // argv points into the strings of `args`, which this function owns, so they stay valid until the
  // spawn is done.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only the child's stdout and stderr are reopened on /dev/null; the parent's descriptors are
  // untouched.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  pid_t waited = 0;
  // Retried only when a signal interrupts the wait; any other failure ends the loop and returns
  // false below.
  do {
    waited = waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited != pid) return false;
  // A child killed by a signal fails here, as does any non-zero exit code.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool NonEmpty(const char* value) { return value != nullptr && value[0] != '\0'; }

const char kSchema[] = "org.gnome.desktop.background";

}  // namespace

std::string Wallpaper::PicturePath() const { return DefaultWallpaperPath(); }

std::string DefaultWallpaperPath() {
  // When UserBaseFolder gives an empty folder, the empty string is returned rather than the
  // relative "/vornwall.bmp".
  const std::string folder = UserBaseFolder("XDG_DATA_HOME", "/.local/share");
  return folder.empty() ? folder : folder + "/vornwall.bmp";
}

std::string FileUri(const std::string& host_path) {
  std::string uri = "file://";
  for (const unsigned char c : host_path) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      uri.push_back(static_cast<char>(c));
    } else {
      char escaped[4];
      // Bytes are escaped as unsigned values, so a space becomes "%20" and a UTF-8 byte 0xE3
      // becomes "%E3"; the four chars hold '%', two hex digits and the terminator.
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri;
}

// True only when gsettings runs and lists the keys of this schema.
bool GsettingsWallpaper::Available() { return Run({"gsettings", "list-keys", kSchema}); }

bool GsettingsWallpaper::Set(const std::string& host_path, int style) {
  if (host_path.empty() || host_path[0] != '/') return false;
  const std::string uri = FileUri(host_path);
  // Style 0 is centred, 1 tiled, and any other value stretched.
  const char* option = style == 0 ? "centered" : style == 1 ? "wallpaper" : "stretched";
  if (!Run({"gsettings", "set", kSchema, "picture-uri", uri})) return false;
  // Newer GNOME shows a second picture in dark mode; set it too where the key exists.
  Run({"gsettings", "set", kSchema, "picture-uri-dark", uri});
  // The result depends only on the first and last calls, not on the dark-mode key.
  return Run({"gsettings", "set", kSchema, "picture-options", option});
}

bool FehWallpaper::Set(const std::string& host_path, int style) {
  if (host_path.empty() || host_path[0] != '/') return false;
  // Uses the same style mapping as the gsettings path: 0 centre, 1 tile, anything else scale.
  const char* option = style == 0 ? "--bg-center" : style == 1 ? "--bg-tile" : "--bg-scale";
  return Run({"feh", option, host_path});
}

bool DesktopWallpaper::Set(const std::string& host_path, int style) {
  // Neither program is tried unless DISPLAY or WAYLAND_DISPLAY is set and non-empty.
  if (!NonEmpty(std::getenv("DISPLAY")) && !NonEmpty(std::getenv("WAYLAND_DISPLAY"))) return false;
  if (GsettingsWallpaper::Available()) return GsettingsWallpaper().Set(host_path, style);
  // feh is the fallback even when it is not installed; the spawn then fails and Set returns false.
  return FehWallpaper().Set(host_path, style);
}

}  // namespace vorn::platform
