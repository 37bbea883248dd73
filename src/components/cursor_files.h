#pragma once

// Cursor files as the platform installs them: an animated cursor (RIFF) with its frames and
// steps, or the first image of an icon or cursor file as a still cursor.

#include <cstdint>
#include <vector>

#include "foundation/stream.h"
#include "platform/cursors.h"

namespace vorn {

// Larger pictures are refused: no desktop shows cursors beyond this, and a file must not make
// the host build one.
inline constexpr int kMaxCursorSide = 256;
// Nor more frames than this: a frame of the largest side costs 256 KiB converted, and an honest
// animation has a few dozen.
inline constexpr std::uint32_t kMaxCursorFrames = 256;
// Nor more steps than this (a sequence naming frames, each with its time): the windowed player
// looks a step up several times a frame and every step is kept and copied with the cursor.
inline constexpr std::uint32_t kMaxCursorSteps = 4096;

struct TCursorPictures {
  std::vector<platform::CursorImage> frames;
  std::vector<platform::CursorStep> steps;  // empty for a still cursor
};

// Raises (vorn::Exception) for anything that is not a cursor this player shows.
TCursorPictures ReadCursorPictures(TStream& stream);

}  // namespace vorn
