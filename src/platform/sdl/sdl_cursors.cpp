/*
 * Chooses the cursor from three inputs: whether the pointer is over the panel, whether it is over
 * text, and the panel's shape. Over panel text it shows an I-beam made on first use and kept until
 * destruction. Over the panel with the custom shape and frames installed, it shows the custom
 * frames in turn, and anywhere else the default cursor. Apply calls SDL_SetCursor only when that
 * choice changes. Pump, called while the event wait idles, steps the animation and returns the
 * milliseconds until the next frame change.
 */
#include "platform/sdl/sdl_cursors.h"

#include <SDL.h>

#include "platform/sdl/sdl_display_loss.h"

namespace vorn::platform::sdl {
namespace {

// Cursors live on the display: once it is lost they are left as they are (the process ends).
bool VideoUsable() { return SDL_WasInit(SDL_INIT_VIDEO) != 0 && !DisplayLost(); }

}  // namespace

SdlCursors::~SdlCursors() {
  FreeFrames();
  if (text_cursor_ != nullptr && !DisplayLost()) {
    if (VideoUsable()) SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_FreeCursor(text_cursor_);
  }
}

void SdlCursors::FreeFrames() {
  // Switching to the default first means none of the frames about to be freed is the cursor SDL
  // shows.
  if (!frames_.empty() && VideoUsable()) SDL_SetCursor(SDL_GetDefaultCursor());
  if (!DisplayLost()) {
    for (SDL_Cursor* cursor : frames_) SDL_FreeCursor(cursor);
  }
  frames_.clear();
  // Clearing shown_ makes the next Apply set its cursor even if it matches the old pointer.
  shown_ = nullptr;
  shown_custom_ = false;
  animation_.Stop();
}

bool SdlCursors::InstallCustom(std::string_view /*source*/, std::vector<CursorImage> frames,
                               std::vector<CursorStep> steps) {
  FreeFrames();
  if (frames.empty() || !VideoUsable()) return false;
  for (CursorImage& image : frames) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
      // All or nothing: frames already made are freed again.
      FreeFrames();
      return false;
    }
    // The pitch is width*4 bytes because each ARGB8888 pixel is 32 bits.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image.pixels.data(), image.width, image.height, 32,
                                                              image.width * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Cursor* cursor = surface != nullptr ? SDL_CreateColorCursor(surface, image.hot_x, image.hot_y) : nullptr;
    if (surface != nullptr) SDL_FreeSurface(surface);
    if (cursor == nullptr) {
      FreeFrames();
      return false;
    }
    frames_.push_back(cursor);
  }
  // The animation's clock starts now, once every frame is made.
  animation_.Start(std::move(steps), SDL_GetTicks());
  Apply();
  return true;
}

void SdlCursors::SetPanelCursor(CursorShape shape) {
  panel_ = shape;
  Apply();
}

void SdlCursors::SetPointerOverPanel(bool over) {
  over_panel_ = over;
  Apply();
}

void SdlCursors::SetPointerOverText(bool over) {
  over_text_ = over;
  Apply();
}

void SdlCursors::Apply() {
  if (!VideoUsable()) return;
  SDL_Cursor* wanted = SDL_GetDefaultCursor();
  // Text wins over the custom shape: over text the I-beam shows even when frames are installed.
  shown_custom_ = over_panel_ && !over_text_ && panel_ == CursorShape::kCustom && !frames_.empty();
  if (over_panel_ && over_text_) {
    if (text_cursor_ == nullptr) text_cursor_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM);
    if (text_cursor_ != nullptr) wanted = text_cursor_;
  } else if (shown_custom_) {
    const std::size_t frame = animation_.FrameAt(SDL_GetTicks());
    // A frame index past the installed frames falls back to frame 0.
    wanted = frames_[frame < frames_.size() ? frame : 0];
  }
  if (wanted != shown_) {
    SDL_SetCursor(wanted);
    shown_ = wanted;
  }
}

std::optional<std::uint32_t> SdlCursors::Pump() {
  // With no animation, nullopt tells the caller it may wait without a time limit.
  if (!animation_.Running()) return std::nullopt;
  Apply();
  return animation_.NextChangeIn(SDL_GetTicks());
}

}  // namespace vorn::platform::sdl
