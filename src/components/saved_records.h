#pragma once

// What the component records of a saved scene share: the saved-game versions at which fields
// appeared, and the error a damaged scene record raises.

#include <cstdint>
#include <string>

#include "foundation/errors.h"

namespace vorn {

// The first saved-game version that holds each group of fields.
// Control: the on-mouse-in label.
inline constexpr std::int32_t kFirstVersionWithMouseIn = 102;
// Object: sub-priority. Control: clip rectangle and anim paused. Box and timer: their later fields.
inline constexpr std::int32_t kFirstVersionWithSubPriority = 104;
// Sound: rewind on load.
inline constexpr std::int32_t kFirstVersionWithRewindOnLoad = 108;
// Control: handle key and the key and focus labels.
inline constexpr std::int32_t kFirstVersionWithKeyLabels = 118;
// Scene: the focused control's name.
inline constexpr std::int32_t kFirstVersionWithFocusName = 119;
// Object: tag.
inline constexpr std::int32_t kFirstVersionWithTag = 120;
// Sound: mute on load.
inline constexpr std::int32_t kFirstVersionWithMuteOnLoad = 129;
// Control: motion position and plus x/y.
inline constexpr std::int32_t kFirstVersionWithMotionPosition = 130;

// Largest scene (width x height) a saved game may hold: above any display or project screen.
// A bound against hostile saves only; the writer refuses what the reader would.
inline constexpr std::int64_t kMaxSavedScenePixels = std::int64_t{1} << 26;

// A saved scene record that cannot be loaded: it ends early or holds what no writer writes.
class ESavedSceneError : public EReadError {
 public:
  explicit ESavedSceneError(const std::string& detail) : EReadError("saved scene: " + detail) {}
};

// Whether width x height is beyond what a saved scene may hold; a side at or below zero makes
// nothing. The scene's own size is held to this bound before anything is made; what components
// make by their area is held to the bounds of components/component_area.h, at load as at run time.
inline bool SavedAreaTooLarge(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 &&
         (width > kMaxSavedScenePixels || height > kMaxSavedScenePixels || width * height > kMaxSavedScenePixels);
}

// Refuses the saved scene when SavedAreaTooLarge(width, height); `what` names the component and,
// where it is not the component's own area, the size ("wave w1", "edit name: font").
inline void CheckSavedArea(const std::string& what, std::int64_t width, std::int64_t height) {
  if (SavedAreaTooLarge(width, height)) {
    throw ESavedSceneError(what + " of " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels is too large");
  }
}

}  // namespace vorn
