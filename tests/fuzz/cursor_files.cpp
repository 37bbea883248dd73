// Cursor and animated cursor files as the cursor component reads them: every frame becomes a
// picture the platform installs, every step names one of them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "components/cursor_files.h"
#include "foundation/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    vorn::TMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
    const vorn::TCursorPictures cursor = vorn::ReadCursorPictures(stream);
    if (cursor.frames.empty()) __builtin_trap();
    for (const vorn::platform::CursorImage& image : cursor.frames) {
      if (image.width <= 0 || image.height <= 0 || image.width > vorn::kMaxCursorSide ||
          image.height > vorn::kMaxCursorSide ||
          image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) ||
          image.hot_x < 0 || image.hot_x >= image.width || image.hot_y < 0 || image.hot_y >= image.height) {
        __builtin_trap();
      }
    }
    for (const vorn::platform::CursorStep& step : cursor.steps) {
      if (step.frame >= cursor.frames.size()) __builtin_trap();
    }
  } catch (const vorn::Exception&) {
  }
  return 0;
}
