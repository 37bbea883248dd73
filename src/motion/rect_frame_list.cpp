/*
 * Implements the rectangle track base: start position, size and clip rectangle are read from the
 * parent's end values while a parent is set, and the start position and size setters drop writes
 * then. InterpolateBounds turns both ends into edges and interpolates them, and the block readers
 * and writers keep the record order, writing the effective start values.
 */
#include "motion/rect_frame_list.h"

#include "components/vorn_object.h"
#include "foundation/clamp_int32.h"
#include "foundation/stream_encoding.h"

namespace vorn {

TRectFrameList::TRectFrameList(TFilmManager& film) : TCustomFrameList(film) { SetLength(1); }

TPoint TRectFrameList::GetFromPosition() const {
  const TCustomFrameList* parent = GetParent();
  return parent != nullptr ? parent->GetToPosition() : from_position_;
}

void TRectFrameList::SetFromPosition(const TPoint& value) {
  // With a parent set the write is dropped, leaving the stored start unchanged.
  if (GetParent() == nullptr) from_position_ = value;
}

std::int32_t TRectFrameList::GetFromWidth() const {
  const TCustomFrameList* parent = GetParent();
  return parent != nullptr ? parent->GetToWidth() : from_width_;
}

std::int32_t TRectFrameList::GetFromHeight() const {
  const TCustomFrameList* parent = GetParent();
  return parent != nullptr ? parent->GetToHeight() : from_height_;
}

void TRectFrameList::SetFromWidth(std::int32_t value) {
  if (GetParent() == nullptr) from_width_ = value;
}

void TRectFrameList::SetFromHeight(std::int32_t value) {
  if (GetParent() == nullptr) from_height_ = value;
}

// Clip starts follow the parent too, yet their setters always store; the stored value shows only
// while no parent is set.
TPoint TRectFrameList::GetFromClipPos() const {
  const TCustomFrameList* parent = GetParent();
  return parent != nullptr ? parent->GetToClipPos() : from_clip_pos_;
}

TPoint TRectFrameList::GetFromClipSize() const {
  const TCustomFrameList* parent = GetParent();
  return parent != nullptr ? parent->GetToClipSize() : from_clip_size_;
}

TTrackBounds TRectFrameList::InterpolateBounds(std::int64_t i, std::int64_t n) const {
  TPoint from;
  TPoint to;
  GetEndpoints(from, to);
  const std::int32_t x = Interpolate(x_mode_, from.x, to.x, i, n);
  const std::int32_t y = Interpolate(y_mode_, from.y, to.y, i, n);
  // Each end's right edge is width + x - 1 in 64 bits, passed through Wrap32; from x 10 and width
  // 100 gives 109. The start width is parent-aware, the end width raw.
  const std::int32_t right =
      Interpolate(x_mode_, Wrap32(std::int64_t{GetFromWidth()} + from.x - 1), Wrap32(std::int64_t{to_width_} + to.x - 1), i, n);
  const std::int32_t bottom = Interpolate(y_mode_, Wrap32(std::int64_t{GetFromHeight()} + from.y - 1),
                                          Wrap32(std::int64_t{to_height_} + to.y - 1), i, n);
  // Right 109 and x 10 give width 100; forming it in 64 bits lets an extreme difference be clamped
  // instead of overflowing.
  return TTrackBounds{x, y, ClampToInt32(std::int64_t{right} - x + 1), ClampToInt32(std::int64_t{bottom} - y + 1)};
}

// Reads raw stored start values; while a parent is set the getters still give the parent's.
void TRectFrameList::ReadPositionBlock(TStream& stream) {
  ReadPoint(stream, from_position_);
  ReadPoint(stream, to_position_);
  ReadByte(stream, x_mode_);
  ReadByte(stream, y_mode_);
}

void TRectFrameList::WritePositionBlock(TStream& stream) const {
  // Writes the effective start, so a child's record carries its parent's end position.
  WritePoint(stream, GetFromPosition());
  WritePoint(stream, to_position_);
  WriteByteToStream(stream, x_mode_);
  WriteByteToStream(stream, y_mode_);
}

void TRectFrameList::ReadSizeBlock(TStream& stream) {
  ReadInt(stream, from_width_);
  ReadInt(stream, from_height_);
  ReadInt(stream, to_width_);
  ReadInt(stream, to_height_);
}

void TRectFrameList::WriteSizeBlock(TStream& stream) const {
  WriteInt(stream, GetFromWidth());
  WriteInt(stream, GetFromHeight());
  WriteInt(stream, to_width_);
  WriteInt(stream, to_height_);
}

}  // namespace vorn
