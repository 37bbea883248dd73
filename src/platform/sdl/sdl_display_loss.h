#pragma once

// The X server may go away under a running player (a logout, a crash of the server). Xlib would
// then print "X connection to :0 broken" and end the process on the spot, with the game's status
// unsaved and the lock file left. Here the loss is only noted: from then on nothing touches the
// display, and the message loop closes the window as its close box does, so the player ends in
// order (platform/window.h).

#include <string>

struct SDL_Window;

namespace vorn::platform::sdl {

// Takes the end of the connection to the display that window is on out of Xlib's hands (the X11
// video driver only; the others keep theirs).
void WatchDisplayLoss(SDL_Window* window);

// True once WatchDisplayLoss took a display in hand.
bool DisplayWatched();

// True once the connection to the display was lost: nothing may ask SDL's video for anything more.
bool DisplayLost();

// The lost display's name as Xlib knew it (":0"); empty while none was lost.
std::string LostDisplayName();

// Where a loss can end the wait for events in SDL, the wait is cut into steps of this length: SDL
// never returns from an unbounded wait on a connection that has ended.
constexpr int kDisplayLossCheckMs = 100;

}  // namespace vorn::platform::sdl
