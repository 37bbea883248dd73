// A BMP or DIB file shown as one of the game's pictures: loaded into a layered picture's frame (a
// 32-bit picture split into a 24-bit one and its alpha plane) and written out as a BMP again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/errors.h"
#include "foundation/stream.h"
#include "graphics/dib_surface.h"
#include "graphics/pelk_frame_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    vorn::TMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
    vorn::TPelkFrameList image;
    image.LoadBitmapFromStream(stream);
    if (image.Count() != 1) __builtin_trap();
    vorn::TDIBSurface& picture = image.GetFrame(0).Composite();
    if (vorn::TDIBSurface* alpha = picture.Alpha()) {
      if (alpha->Width() != picture.Width() || alpha->Height() != picture.Height() || picture.BitCount() != 24) {
        __builtin_trap();
      }
    }
    vorn::TMemoryStream out;
    if (!picture.GetEmpty()) picture.SaveToStream(out);
  } catch (const vorn::Exception&) {
  }
  return 0;
}
