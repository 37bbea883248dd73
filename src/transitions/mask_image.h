#pragma once

// The mask picture of WP_MASKFADE, WP_MASKWHITE and WP_MASKBLACK: a layered image from the
// project's files whose grey levels decide when each pixel of the screen changes.

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

// The grey of one colour: white 255, black 0, in proportion to how bright the eye finds it.
inline int MaskGrey(int red, int green, int blue) { return (red * 77 + green * 151 + blue * 28) >> 8; }

// grey − 255 (−255..0) for each pixel of a width × height screen, row by row, with the named
// picture's first frame repeated from the top-left corner (its negative when invert is set). A
// name that gives no usable picture leaves every offset 0, as a white picture would, with a log
// line naming the file and the running command, once per file and cause; this never throws. The
// picture is decoded in a picture scope, and what it makes of one file's bytes for one size is kept
// for the next transition, both directions from one decode: a film that wipes a thousand times
// with one mask, either way, decodes it once.
std::vector<std::int16_t> MaskImageOffsets(const std::string& name, bool invert, int width,
                                           int height);

// How many mask pictures this process has decoded (what the kept levels save).
std::int64_t MaskPicturesDecoded();

}  // namespace vorn
