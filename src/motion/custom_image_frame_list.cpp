/*
 * Turns an image track's start and end settings into the values its component shows at a film
 * time, and reads and writes the image part of a track record. Each start getter answers the
 * parent track's end value while a parent is set, and falls back to the stored start value
 * otherwise. ValuesAt and SaveToStream both go through these getters. ZoomUnits and AngleUnits
 * convert the double zoom and degree values into the integer units the track values carry.
 * LoadFromStream reads fields in the same order SaveToStream writes them, and skips the blocks
 * older versions lack.
 */
#include "motion/custom_image_frame_list.h"

#include <cmath>

#include "components/vorn_custom_image.h"
#include "foundation/clamp_int32.h"
#include "foundation/stream_encoding.h"
#include "motion/film_manager.h"

namespace vorn {

namespace {

// Records of films up to these versions end before the clip block and the zoom y fields.
constexpr std::int32_t kLastVersionWithoutClip = 100;
constexpr std::int32_t kLastVersionWithoutZoomY = 104;

// Converting a double outside the int64 range is undefined behaviour, so both ends are clamped
// first and NaN becomes 0.
std::int64_t SaturatedInt64(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775807.0) return INT64_MAX;
  if (value <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<std::int64_t>(value);
}

}  // namespace

// 1.5 gives trunc(384.0) = 384, and -0.004 gives trunc(-1.024) = -1.
std::int32_t ZoomUnits(double zoom) { return ClampToInt32(SaturatedInt64(std::trunc(zoom * 256.0))); }

std::int32_t AngleUnits(double degrees) {
  const std::int64_t x = SaturatedInt64(std::nearbyint(degrees * 256.0 / 360.0));
  // 90 degrees gives 64, and 450 degrees gives 320 % 256 = 64.
  if (x >= 0) return static_cast<std::int32_t>(x % 256);
  // |INT64_MIN| does not exist; its remainder is that of INT64_MIN + 256.
  const std::int64_t magnitude = x == INT64_MIN ? -(x + 256) : -x;
  // -90 degrees gives x = -64, so 255 - 64 = 191; -360 gives 255 - (256 % 256) = 255.
  return static_cast<std::int32_t>(255 - magnitude % 256);
}

TPoint TCustomImageFrameList::GetFromPosition() const {
  const TCustomFrameList* parent = GetParent();
  return parent != nullptr ? parent->GetToPosition() : from_position_;
}

std::int32_t TCustomImageFrameList::GetFromAngle() const {
  const TCustomFrameList* parent = GetParent();
  return parent != nullptr ? parent->GetToAngle() : from_angle_;
}

double TCustomImageFrameList::GetFromZoomX() const {
  const TCustomFrameList* parent = GetParent();
  return parent != nullptr ? parent->GetToZoomX() : from_zoom_x_;
}

double TCustomImageFrameList::GetFromZoomY() const {
  const TCustomFrameList* parent = GetParent();
  return parent != nullptr ? parent->GetToZoomY() : from_zoom_y_;
}

std::int32_t TCustomImageFrameList::GetFromAlpha() const {
  const TCustomFrameList* parent = GetParent();
  return parent != nullptr ? parent->GetToAlpha() : from_alpha_;
}

TPoint TCustomImageFrameList::GetFromClipPos() const {
  const TCustomFrameList* parent = GetParent();
  return parent != nullptr ? parent->GetToClipPos() : from_clip_pos_;
}

TPoint TCustomImageFrameList::GetFromClipSize() const {
  const TCustomFrameList* parent = GetParent();
  return parent != nullptr ? parent->GetToClipSize() : from_clip_size_;
}

TImageTrackValues TCustomImageFrameList::ValuesAt(std::int32_t t, TPoint frame_offset) const {
  // The step index counts from the track's own start, so with start 10 and t 15, i is 5; the
  // 64-bit difference keeps it from wrapping.
  const std::int64_t i = std::int64_t{t} - GetStart();
  const std::int64_t n = GetLength();
  TImageTrackValues values;
  // The anchor is shifted by the key frame's offset and wrapped back into 32 bits.
  values.offset_x = Wrap32(std::int64_t{anchor_.x} - frame_offset.x);
  values.offset_y = Wrap32(std::int64_t{anchor_.y} - frame_offset.y);
  TPoint from;
  TPoint to;
  GetEndpoints(from, to);
  values.x = Interpolate(x_mode_, from.x, to.x, i, n);
  values.y = Interpolate(y_mode_, from.y, to.y, i, n);
  // Both zoom endpoints are converted to 1/256 units before interpolating, so the component
  // receives integers.
  values.zoom_x = Interpolate(zoom_x_mode_, ZoomUnits(GetFromZoomX()), ZoomUnits(to_zoom_x_), i, n);
  values.zoom_y = Interpolate(zoom_y_mode_, ZoomUnits(GetFromZoomY()), ZoomUnits(to_zoom_y_), i, n);
  values.clip = InterpolateClip(i, n);
  const std::int32_t from_angle = GetFromAngle();
  // With both angles at 0 the field keeps its default of 0 and the float interpolation is skipped.
  if (from_angle != 0 || to_angle_ != 0) {
    values.angle = AngleUnits(InterpolateFloat(angle_mode_, i, from_angle, to_angle_, n));
  }
  values.alpha = InterpolateAlpha(i, n);
  return values;
}

void TCustomImageFrameList::ReleaseShownComponent() {
  TVornControl* component = HeldComponent();
  // The component is forgotten before it is touched, and a track holding none returns right after.
  HoldComponent(nullptr);
  if (component == nullptr) return;
  // Invalidated while it still shows its picture: an image without one invalidates nothing.
  component->Invalidate();
  // Only custom images have an outside surface and mask to drop; other controls are just marked
  // deleted.
  if (auto* image = dynamic_cast<TVornCustomImage*>(component)) {
    image->SetExternalSurface(nullptr);
    image->SetExternalMask(nullptr);
  }
  component->MarkDeleted();
}

void TCustomImageFrameList::SaveToStream(TStream& stream, const std::string& folder) const {
  TCustomFrameList::SaveToStream(stream, folder);
  WritePoint(stream, anchor_);
  // The getter is written, so a following track saves its parent's end values as its own start.
  WritePoint(stream, GetFromPosition());
  WritePoint(stream, to_position_);
  WriteByteToStream(stream, x_mode_);
  WriteByteToStream(stream, y_mode_);
  WriteInt(stream, GetFromAngle());
  WriteInt(stream, to_angle_);
  WriteDouble(stream, GetFromZoomX());
  WriteDouble(stream, to_zoom_x_);
  WriteByteToStream(stream, zoom_x_mode_);
  WriteInt(stream, GetFromAlpha());
  WriteInt(stream, to_alpha_);
  WriteByteToStream(stream, angle_mode_);
  WriteClipBlock(stream);
  WriteDouble(stream, GetFromZoomY());
  WriteDouble(stream, to_zoom_y_);
  WriteByteToStream(stream, zoom_y_mode_);
}

void TCustomImageFrameList::LoadFromStream(TStream& stream, const std::string& folder, std::int32_t version) {
  TCustomFrameList::LoadFromStream(stream, folder, version);
  ReadPoint(stream, anchor_);
  ReadPoint(stream, from_position_);
  ReadPoint(stream, to_position_);
  ReadByte(stream, x_mode_);
  ReadByte(stream, y_mode_);
  ReadInt(stream, from_angle_);
  ReadInt(stream, to_angle_);
  ReadDouble(stream, from_zoom_x_);
  ReadDouble(stream, to_zoom_x_);
  ReadByte(stream, zoom_x_mode_);
  ReadInt(stream, from_alpha_);
  ReadInt(stream, to_alpha_);
  ReadByte(stream, angle_mode_);
  // Save always writes the clip and zoom y blocks; versions up to 100 and 104 end before them.
  if (version > kLastVersionWithoutClip) ReadClipBlock(stream);
  if (version > kLastVersionWithoutZoomY) {
    ReadDouble(stream, from_zoom_y_);
    ReadDouble(stream, to_zoom_y_);
    ReadByte(stream, zoom_y_mode_);
  } else {
    // Records without zoom y copy the x values, which keeps older films scaling both axes alike.
    from_zoom_y_ = from_zoom_x_;
    to_zoom_y_ = to_zoom_x_;
    zoom_y_mode_ = zoom_x_mode_;
  }
}

}  // namespace vorn
