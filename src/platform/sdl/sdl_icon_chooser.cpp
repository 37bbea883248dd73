/*
 * Shows the request's rows as buttons in one SDL message box, with CP932 text converted to UTF-8,
 * and returns the index of the pressed row. With no rows, a lost display, a failed box or a box
 * closed without a button, it returns 0.
 */
#include "platform/sdl/sdl_icon_chooser.h"

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/sdl/sdl_display_loss.h"
#include "platform/text_converter.h"

namespace vorn::platform::sdl {

int SdlIconChooser::Choose(const IconChooserRequest& request) {
  // A lost display shows no box: the first row, as when the box is closed.
  if (request.rows.empty() || DisplayLost()) return 0;
  // The labels live in their own vector because the buttons keep only pointers to their text.
  std::vector<std::string> labels;
  labels.reserve(request.rows.size());
  for (const auto& row : request.rows) labels.push_back(Cp932ToUtf8(row));
  std::vector<SDL_MessageBoxButtonData> buttons;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    Uint32 flags = 0;
    // Return and Escape both pick row 0.
    if (i == 0) flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    // Each button's id is its row index, so the pressed id is the row.
    buttons.push_back({flags, static_cast<int>(i), labels[i].c_str()});
  }
  const std::string caption = Cp932ToUtf8(request.caption);
  // The caption serves as both the box's title and its message.
  const SDL_MessageBoxData data{SDL_MESSAGEBOX_INFORMATION, nullptr, caption.c_str(), caption.c_str(),
                                static_cast<int>(buttons.size()), buttons.data(), nullptr};
  int pressed = -1;
  if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed < 0) return 0;
  return pressed;
}

}  // namespace vorn::platform::sdl
