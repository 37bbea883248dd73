/*
 * Turns a cursor file into platform cursor images. A stream that starts with RIFF is read as an
 * animated cursor, giving its frames and timed steps. Any other stream is read as the first entry
 * of an icon or cursor file, giving one still frame. ToCursorImage converts each picture row by
 * row into 32-bit pixels, with alpha in the top byte and RGB below it. The alpha comes from the
 * picture's alpha plane, or is fully opaque when the picture has none. Sides beyond kMaxCursorSide
 * raise EInvalidGraphic.
 */
#include "components/cursor_files.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "graphics/ani_file.h"
#include "graphics/dib_surface.h"
#include "graphics/graphics_errors.h"
#include "platform/gdi/gdi.h"

namespace vorn {
namespace {

constexpr std::uint64_t kMsPerSecond = 1000;

[[noreturn]] void RaiseTooLarge(int width, int height) {
  throw EInvalidGraphic("cursor picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
}

std::uint32_t Rgb(const TDIBSurface& picture, std::uint32_t pixel) {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  picture.PixelToRGB8(pixel, true, red, green, blue);
  // Packs the colour as 0x00RRGGBB, leaving the top byte for alpha.
  return (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | blue;
}

// Row by row: a cursor may hold 256 frames of 65,536 pixels each.
platform::CursorImage ToCursorImage(TDIBSurface& picture, TPoint hot_spot) {
  // Empty, negative or over-256 sides are refused before any pixel buffer is sized.
  if (picture.Width() <= 0 || picture.Height() <= 0 || picture.Width() > kMaxCursorSide ||
      picture.Height() > kMaxCursorSide) {
    RaiseTooLarge(picture.Width(), picture.Height());
  }
  platform::CursorImage image;
  image.width = picture.Width();
  image.height = picture.Height();
  // The hot spot is clamped inside the picture: (40, -3) on a 32 x 32 picture becomes (31, 0).
  image.hot_x = std::clamp(hot_spot.x, 0, image.width - 1);
  image.hot_y = std::clamp(hot_spot.y, 0, image.height - 1);
  image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  const int bits = picture.BitCount();
  // Each colour index of a paletted picture is resolved once rather than per pixel: 16 entries for
  // 4 bits, 256 for 8 bits.
  std::array<std::uint32_t, 256> entries{};
  if (bits <= 8) {
    for (std::uint32_t i = 0; i < (std::uint32_t{1} << bits); ++i) entries[i] = Rgb(picture, i);
  }
  TDIBSurface* alpha = picture.Alpha();
  // A plane of another shape is read a pixel at a time (0 beyond it).
  const bool alpha_rows = alpha != nullptr && alpha->BitCount() == 8 && alpha->Width() == image.width &&
                          alpha->Height() == image.height;
  std::uint32_t* out = image.pixels.data();
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* row = picture.ReadScanLine(y);
    const std::uint8_t* alpha_row = alpha_rows ? alpha->ReadScanLine(y) : nullptr;
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t raw = gdi::ReadRawPixel(row, bits, x);
      // Pictures of 24 bits or more take the low 24 bits of the raw value as the colour. Other
      // depths above 8 bits go through Rgb pixel by pixel. The mask keeps a palette lookup inside
      // the array.
      const std::uint32_t rgb = bits <= 8 ? entries[raw & 0xFF] : bits >= 24 ? raw & 0xFFFFFF : Rgb(picture, raw);
      // Alpha comes from a whole row when the plane matches the picture, otherwise from GetPixel
      // one pixel at a time, and is 0xFF when there is no plane.
      const std::uint32_t a = alpha_row != nullptr ? alpha_row[x]
                              : alpha != nullptr ? alpha->GetPixel(x, y) & 0xFF
                                                 : 0xFF;
      *out++ = (a << 24) | rgb;
    }
  }
  return image;
}

bool StartsWithRiff(TStream& stream) {
  std::uint8_t id[4] = {};
  // The stream is rewound before and after the check, so the reader that follows starts at offset
  // 0 whatever was read here.
  stream.SetPosition(0);
  const bool riff = stream.Read(id, sizeof id) == sizeof id && id[0] == 'R' && id[1] == 'I' && id[2] == 'F' && id[3] == 'F';
  stream.SetPosition(0);
  return riff;
}

}  // namespace

TCursorPictures ReadCursorPictures(TStream& stream) {
  TCursorPictures result;
  if (StartsWithRiff(stream)) {
    TAniCursor cursor = ReadAniCursor(stream, kMaxCursorSide, kMaxCursorFrames, kMaxCursorSteps);
    result.frames.reserve(cursor.frames.size());
    for (TAniFrame& frame : cursor.frames) result.frames.push_back(ToCursorImage(*frame.picture, frame.hot_spot));
    result.steps.reserve(cursor.steps.size());
    for (const TAniStep& step : cursor.steps) {
      // Jiffies are converted to milliseconds in 64 bits so that large counts cannot overflow. The
      // result is clamped to between 1 and INT32_MAX, so no step gets zero duration.
      const std::uint64_t ms = std::uint64_t{step.jiffies} * kMsPerSecond / kAniJiffiesPerSecond;
      result.steps.push_back(platform::CursorStep{
          step.frame, static_cast<std::uint32_t>(std::clamp<std::uint64_t>(ms, 1, std::numeric_limits<std::int32_t>::max()))});
    }
    return result;
  }
  // The size is checked before the entry is decoded, so an oversized picture is never built.
  const TPoint size = IconEntrySize(stream, 0);
  if (size.x > kMaxCursorSide || size.y > kMaxCursorSide) RaiseTooLarge(size.x, size.y);
  TDIBSurface picture;
  std::int32_t key = -1;
  bool icon32 = false;
  TPoint hot_spot{};
  picture.ReadIconEntry(stream, 0, key, true, icon32, hot_spot);
  result.frames.push_back(ToCursorImage(picture, hot_spot));
  return result;
}

}  // namespace vorn
