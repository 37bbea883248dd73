#include <SDL.h>
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/sdl_platform.h"
#include "platform/stop_signals.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace vorn::platform {
namespace {

// How long the box program may take to come up before the test gives up waiting for it.
constexpr auto kBoxUpLimit = std::chrono::seconds(30);

class RecordingSink final : public EventSink {
 public:
  void HandleEvent(const Event& event) override {
    if (event.type != EventType::kExpose) events.push_back(event.type);
  }
  bool Idle() override { return true; }
  std::vector<EventType> events;
};

MessageBoxRequest Question() {
  MessageBoxRequest question;
  question.text = "quit?";
  question.buttons = MessageButtons::kYesNo;
  return question;
}

// SDL shows a box without a window system of its own through the zenity program found on PATH;
// this one stands in for it: it tells its process id in <folder>/up and waits for the user.
void WriteBoxProgram(const testing::TempFolder& folder) {
  const std::string up = folder / "up";
  std::ofstream(folder / "zenity") << "#!/bin/sh\necho $$ > '" << up << ".part' && mv '" << up << ".part' '" << up
                                   << "'\nexec sleep 1000\n";
  std::filesystem::permissions(folder / "zenity", std::filesystem::perms::owner_all);
}

// The box goes as if cancelled once its program is gone: 0 when it did, with its program ended.
int ShowABoxAndStopThePlayer() {
  StopSignals signals;
  const testing::TempFolder folder("box");
  WriteBoxProgram(folder);
  const testing::ScopedEnv path("PATH", folder.Path() + ":/usr/bin:/bin");
  sdl::SdlApplication application("offscreen");
  std::string reason;
  if (!application.Initialize(reason)) return 2;
  // The path is made before SDL forks for the box: an allocation in this thread while it forks
  // could leave the sanitizers' allocator locked in the child.
  const std::filesystem::path up = folder / "up";
  std::thread user([&up] {
    const auto deadline = std::chrono::steady_clock::now() + kBoxUpLimit;
    while (!std::filesystem::exists(up) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(::getpid(), SIGTERM);
    // Till the handler has run: ThreadSanitizer runs it late, never in a thread that has ended.
    WaitForStop();
  });
  // The signal goes to a thread the box does not hold: ThreadSanitizer would keep it back in the
  // one that waits for the box.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  const MessageAnswer answer = sdl::SdlMessageBoxes(application).Show(Question());
  user.join();
  pid_t box = 0;
  std::ifstream(folder / "up") >> box;
  const bool box_gone = box > 0 && ::kill(box, 0) != 0 && errno == ESRCH;
  return answer == MessageAnswer::kNo && box_gone && StopSignal() == SIGTERM ? 0 : 3;
}

// A stop signal while the box waits for the user ends the box's program: the box goes with the
// answer of a box nobody answers, and the process lives on to end as without a box.
TEST(SdlMessageBoxes, AStopSignalDismissesTheBox) {
  {
    sdl::SdlApplication probe("offscreen");
    std::string reason;
    if (!probe.Initialize(reason)) GTEST_SKIP() << "offscreen video driver unavailable: " << reason;
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(ShowABoxAndStopThePlayer()), ::testing::ExitedWithCode(0), "");
}

// The window takes no input behind a modal box: its close box pressed meanwhile was answered by
// the box, and so were the presses, moves, wheel turns and text that reached it. Releases are
// carried out (they let go of what was held before the box), and so is a close the player posted
// itself.
TEST(SdlMessageBoxes, ABoxAnswersWhatReachedTheWindowWhileItWasUp) {
  const testing::TempFolder no_programs("no-box");
  const testing::ScopedEnv path("PATH", no_programs.Path());
  const testing::ScopedEnv no_x("DISPLAY", nullptr);
  const testing::ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
  sdl::SdlApplication application("offscreen");
  std::string reason;
  if (!application.Initialize(reason)) GTEST_SKIP() << "offscreen video driver unavailable: " << reason;
  std::unique_ptr<Window> window = application.CreateMainWindow(Size{64, 48}, "box");
  const Uint32 id = SDL_GetWindowID(static_cast<SDL_Window*>(window->NativeHandle()));
  std::vector<SDL_Event> meanwhile(10);
  meanwhile[0].type = SDL_WINDOWEVENT;
  meanwhile[0].window.event = SDL_WINDOWEVENT_CLOSE;
  meanwhile[1].type = SDL_QUIT;
  meanwhile[2].type = SDL_KEYDOWN;
  meanwhile[3].type = SDL_KEYUP;
  meanwhile[2].key.keysym.scancode = meanwhile[3].key.keysym.scancode = SDL_SCANCODE_A;
  meanwhile[4].type = SDL_MOUSEBUTTONDOWN;
  meanwhile[5].type = SDL_MOUSEBUTTONUP;
  meanwhile[4].button.button = meanwhile[5].button.button = SDL_BUTTON_LEFT;
  meanwhile[6].type = SDL_MOUSEMOTION;
  meanwhile[7].type = SDL_MOUSEWHEEL;
  meanwhile[7].wheel.y = 1;
  meanwhile[8].type = SDL_TEXTINPUT;
  SDL_strlcpy(meanwhile[8].text.text, "a", sizeof(meanwhile[8].text.text));
  meanwhile[9].type = SDL_TEXTEDITING;
  SDL_strlcpy(meanwhile[9].edit.text, "a", sizeof(meanwhile[9].edit.text));
  for (SDL_Event& event : meanwhile) {
    event.window.windowID = id;  // the same place in every kind of event
    SDL_PushEvent(&event);
  }
  window->PostClose();

  // Without a display the box cannot be shown: it gets the no-display answer at once.
  EXPECT_EQ(sdl::SdlMessageBoxes(application).Show(Question()), MessageAnswer::kNo);
  RecordingSink sink;
  application.Run(*window, sink);
  EXPECT_EQ(sink.events, (std::vector<EventType>{EventType::kKeyUp, EventType::kMouseUp, EventType::kClose}));
}

}  // namespace
}  // namespace vorn::platform
