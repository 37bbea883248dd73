#pragma once

// The largest picture a stored file may describe. No project's picture comes near it (screens are
// a few megapixels), while a few bytes of header can claim gigapixels: every reader refuses such a
// size, with its format's own error, before it claims memory or inflates anything for it.

#include <cstdint>

#include "foundation/pixel_bounds.h"

namespace vorn {

// The same figure as a component's: a picture a file may describe is one a component may show.
inline constexpr std::int64_t kMaxPicturePixels = kMaxComponentPixels;

// Most frames a layered picture may hold. Frames of 64 x 64 pixels or more reach the pixel bound
// before it, and an animation this long runs nine minutes at 30 frames a second; a frame with no
// layer costs 33 bytes stored, so a packed file can claim millions of them.
inline constexpr std::int32_t kMaxPictureFrames = 16'384;

// True when width x height pixels exceed kMaxPicturePixels; sizes of 0 or less hold no pixels.
inline bool ExceedsPictureLimit(std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0) return false;
  return width > kMaxPicturePixels / height;
}

}  // namespace vorn
