/*
 * Shared helpers of the frame list base that interpolate clips, alpha and colors between a track's
 * start and end values at step i of n, and that read and write the clip block. Every interpolation
 * goes through Interpolate with a mode, and alpha and color always use mode 0.
 */
#include <cstdint>

#include "components/vorn_control.h"
#include "foundation/stream_encoding.h"
#include "motion/custom_frame_list.h"

namespace vorn {

// Reads the block in WriteClipBlock's order: start position, start size, end position, end size,
// then the x mode and the y mode. Each value is read into a copy that holds the current value and
// is then passed through its setter.
void TCustomFrameList::ReadClipBlock(TStream& stream) {
  TPoint from_pos = GetFromClipPos();
  TPoint from_size = GetFromClipSize();
  TPoint to_pos = GetToClipPos();
  TPoint to_size = GetToClipSize();
  std::uint8_t x_mode = GetClipXMode();
  std::uint8_t y_mode = GetClipYMode();
  ReadPoint(stream, from_pos);
  ReadPoint(stream, from_size);
  ReadPoint(stream, to_pos);
  ReadPoint(stream, to_size);
  ReadByte(stream, x_mode);
  ReadByte(stream, y_mode);
  SetFromClipPos(from_pos);
  SetFromClipSize(from_size);
  SetToClipPos(to_pos);
  SetToClipSize(to_size);
  SetClipXMode(x_mode);
  SetClipYMode(y_mode);
}

void TCustomFrameList::WriteClipBlock(TStream& stream) const {
  WritePoint(stream, GetFromClipPos());
  WritePoint(stream, GetFromClipSize());
  WritePoint(stream, GetToClipPos());
  WritePoint(stream, GetToClipSize());
  WriteByteToStream(stream, GetClipXMode());
  WriteByteToStream(stream, GetClipYMode());
}

// When the width or height falls below 1, the result is a default clip and no position is worked
// out. For example, sizes from 0 to 10 give width 0 at i = 0.
TTrackClip TCustomFrameList::InterpolateClip(std::int64_t i, std::int64_t n) const {
  const TPoint from_size = GetFromClipSize();
  const TPoint to_size = GetToClipSize();
  const std::int32_t width = Interpolate(GetClipXMode(), from_size.x, to_size.x, i, n);
  const std::int32_t height = Interpolate(GetClipYMode(), from_size.y, to_size.y, i, n);
  if (width < 1 || height < 1) return {};
  const TPoint from_pos = GetFromClipPos();
  const TPoint to_pos = GetToClipPos();
  return TTrackClip{Interpolate(GetClipXMode(), from_pos.x, to_pos.x, i, n),
                    Interpolate(GetClipYMode(), from_pos.y, to_pos.y, i, n), width, height};
}

// If both ends are 0, the alpha is fully opaque (255). If only one end is 0, that end counts as
// 255.
std::int32_t TCustomFrameList::InterpolateAlpha(std::int64_t i, std::int64_t n) const {
  const std::int32_t from = GetFromAlpha();
  const std::int32_t to = GetToAlpha();
  if (from == 0 && to == 0) return 255;
  const std::int32_t alpha = Interpolate(0, from == 0 ? 255 : from, to == 0 ? 255 : to, i, n);
  return alpha < 0 ? Wrap32(256 - std::int64_t{alpha}) : alpha;
}

std::int32_t TCustomFrameList::InterpolateColor(std::int32_t from, std::int32_t to, std::int64_t i,
                                                std::int64_t n) const {
  // Equal colors come back unchanged, high byte included. Otherwise only the three low bytes are
  // interpolated, each on its own, and the high byte of the result is 0.
  if (from == to) return from;
  std::int64_t color = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const std::int32_t a = (from >> shift) & 0xFF;
    const std::int32_t b = (to >> shift) & 0xFF;
    color |= std::int64_t{Interpolate(0, a, b, i, n) & 0xFF} << shift;
  }
  return static_cast<std::int32_t>(color);
}

void TCustomFrameList::ApplyClip(TVornControl& control, const TTrackClip& clip) {
  control.SetClipLeft(clip.left);
  control.SetClipTop(clip.top);
  control.SetClipWidth(clip.width);
  control.SetClipHeight(clip.height);
}

}  // namespace vorn
