// Preloaded into the real player (LD_PRELOAD) under SDL's offscreen video driver, this library
// shows every message box as SDL's X11 driver does: from a fork of the player, which keeps the
// player's signal handlers and open files, while the player waits for it in waitpid. Nobody
// answers the box; it ends only when the player ends its process. Files in the folder that
// FORKED_BOX_DIR names:
//   up      the box writes its process id here once it is up;
//   click   "X Y": a click on the game window at that client point, which a thread of this
//           library carries out as soon as the player's video is up, and removes the file.
// The forked box only calls what is safe after a fork of a process with threads.

#include <SDL.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <initializer_list>

namespace {

constexpr int kPathRoom = 4096;
constexpr long kPollNanoseconds = 20 * 1000 * 1000;

bool PathIn(char (&path)[kPathRoom], const char* name) {
  const char* folder = getenv("FORKED_BOX_DIR");
  if (folder == nullptr) return false;
  return snprintf(path, sizeof path, "%s/%s", folder, name) < static_cast<int>(sizeof path);
}

void Nap() {
  const timespec nap{0, kPollNanoseconds};
  nanosleep(&nap, nullptr);
}

// Reads a short file whole into text; false when it does not exist (yet).
bool ReadSmall(const char* path, char* text, size_t room) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t got = read(fd, text, room - 1);
  close(fd);
  text[got > 0 ? got : 0] = '\0';
  return true;
}

// window: SDL's id of the window, which numbers them from 1, the player's main window first.
void Click(Uint32 window, int x, int y) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.windowID = window;
  event.motion.x = x;
  event.motion.y = y;
  SDL_PushEvent(&event);
  for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    event = SDL_Event{};
    event.type = type;
    event.button.windowID = window;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
  }
}

// The click the file at path asks for, if any.
bool ClickFrom(const char* path, Uint32 window) {
  char text[64];
  int x = 0, y = 0;
  if (!ReadSmall(path, text, sizeof text) || sscanf(text, "%d %d", &x, &y) != 2) return false;
  Click(window, x, y);
  return true;
}

void* User(void*) {
  char path[kPathRoom];
  if (!PathIn(path, "click")) return nullptr;
  for (;;) {
    Nap();
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && ClickFrom(path, 1)) unlink(path);
  }
}

__attribute__((constructor)) void StartUser() {
  if (getenv("FORKED_BOX_DIR") == nullptr) return;
  pthread_t thread;
  if (pthread_create(&thread, nullptr, &User, nullptr) == 0) pthread_detach(thread);
}

// The box: tells it is up, then waits for a user who never comes. Async-signal-safe calls only.
[[noreturn]] void Box(const char* up, const char* up_part) {
  char digits[16];
  int at = sizeof digits;
  for (pid_t pid = getpid(); pid > 0 && at > 0; pid /= 10) digits[--at] = static_cast<char>('0' + pid % 10);
  const int fd = open(up_part, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || write(fd, digits + at, sizeof digits - at) < 0 || close(fd) != 0 || rename(up_part, up) != 0) {
    _exit(1);
  }
  for (;;) pause();
}

}  // namespace

extern "C" int SDL_ShowMessageBox(const SDL_MessageBoxData*, int*) {
  char up[kPathRoom], up_part[kPathRoom];
  if (!PathIn(up, "up") || !PathIn(up_part, "up.part")) return SDL_SetError("FORKED_BOX_DIR names no folder");
  const pid_t box = fork();
  if (box < 0) return SDL_SetError("no process for the box");
  if (box == 0) Box(up, up_part);
  int status = 0;
  while (waitpid(box, &status, 0) < 0 && errno == EINTR) {
  }
  return SDL_SetError("the box's process ended without an answer");
}
