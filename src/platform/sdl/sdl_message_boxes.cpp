#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdl/sdl_display_loss.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/stop_signals.h"
#include "platform/text_converter.h"

namespace vorn::platform::sdl {
namespace {

bool ProgramOnPath(const char* name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string_view rest(path);
  while (true) {
    const std::size_t colon = rest.find(':');
    const std::string folder(rest.substr(0, colon));
    if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

// The text with each line break ("\r\n", "\n" or "\r") a space, and a line end.
std::string OneLine(const std::string& text) {
  std::string line;
  line.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    line.push_back(text[i] == '\n' || text[i] == '\r' ? ' ' : text[i]);
  }
  line.push_back('\n');
  return line;
}

}  // namespace

MessageAnswer SdlMessageBoxes::Show(const MessageBoxRequest& request) {
  const std::string text = TextOfBox(request);
  const std::string caption = Cp932ToUtf8(request.caption);
  std::vector<SDL_MessageBoxButtonData> buttons;
  switch (request.buttons) {
    case MessageButtons::kOk:
      buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                  static_cast<int>(MessageAnswer::kOk), "OK"}};
      break;
    case MessageButtons::kOkCancel:
      buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, static_cast<int>(MessageAnswer::kOk), "OK"},
                 {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, static_cast<int>(MessageAnswer::kCancel), "Cancel"}};
      break;
    case MessageButtons::kYesNo:
      buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, static_cast<int>(MessageAnswer::kYes), "Yes"},
                 {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, static_cast<int>(MessageAnswer::kNo), "No"}};
      break;
  }
  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;  // SDL has no question icon
  if (request.icon == MessageIcon::kWarning) flags = SDL_MESSAGEBOX_WARNING;
  if (request.icon == MessageIcon::kError) flags = SDL_MESSAGEBOX_ERROR;

  SDL_Window* owner = nullptr;
  if (request.owner != nullptr) owner = static_cast<SDL_Window*>(request.owner->NativeHandle());
  const SDL_MessageBoxData data{flags, owner, caption.c_str(), text.c_str(), static_cast<int>(buttons.size()),
                                buttons.data(), nullptr};
  // A stop signal while the box is up dismisses it (platform/stop_signals.h); one that came before
  // shows no box.
  ModalWait wait;
  if (wait.stopped()) return AnswerWithoutDisplay(request);
  int pressed = -1;
  // Where the window is drawn into memory and no X display is named, SDL's one way to a box is the
  // zenity program; without it SDL would still try X11, from a child it forks while the player's
  // threads run (a fork a sanitizer's allocator may deadlock in), and fail. A lost display shows
  // no box either.
  const char* display = std::getenv("DISPLAY");
  const bool nowhere = DisplayLost() || (VideoDriverDrawsIntoMemory() && (display == nullptr || *display == '\0') &&
                                          !ProgramOnPath("zenity"));
  const int result = nowhere ? -1 : SDL_ShowMessageBox(&data, &pressed);
  application_.DropEventsAnsweredByBox();
  if (result == 0 && pressed >= 0) return static_cast<MessageAnswer>(pressed);
  // Without a display the text goes to stderr as one of the player's lines, its line breaks made
  // spaces; a box a stop dismissed has nothing left to tell.
  if (StopSignal() == 0) std::cerr << OneLine("vornplayer: " + caption + ": " + text) << std::flush;
  return AnswerWithoutDisplay(request);
}

SdlPlatform::SdlPlatform(SdlPlatformOptions options)
    : locks_(options.lock_dir), application_(options.video_driver), boxes_(application_) {
  application_.set_cursors(&cursors_);
  midi_out_.Preload();
  midi_out_.KeepSynthesiserAtEnd();
}

}  // namespace vorn::platform::sdl
