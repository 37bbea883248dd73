/*
 * Implements the box component. Its setters store the border, opacity and source, and invalidate
 * only on a real change. Paint draws the fill and the border band within the parent's dirty
 * rectangle before the children. Save and load write and read the class fields in one fixed order
 * after the control's own. A new source frees any film and loads one when the name is a motion
 * file.
 */
#include "components/box.h"

#include "components/picture_paint.h"
#include "components/saved_records.h"
#include "components/tile_paint.h"
#include "components/unreadable_file.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"
#include "graphics/custom_dibx.h"

namespace vorn {

namespace {


}  // namespace

TVornBox::~TVornBox() = default;

void TVornBox::SetBorderWidth(std::int32_t value) {
  // An equal value returns early, so setting the same width causes no repaint.
  if (value == border_width_) return;
  border_width_ = value;
  Invalidate();
}

void TVornBox::SetBorderColor(std::int32_t value) {
  if (value == border_color_) return;
  border_color_ = value;
  Invalidate();
}

void TVornBox::SetAlpha(std::int32_t value) {
  if (value == alpha_) return;
  alpha_ = value;
  Invalidate();
}

void TVornBox::SetSource(const std::string& value) {
  if (value == source_) return;
  source_ = value;
  // The old film is freed even when the new text is not a motion file, so such a source leaves the
  // box without a film.
  FreeMotion();
  if (IsMotionFileName(value)) LoadMotion(value);
}

void TVornBox::SetRepeat(bool value) {
  // Only a change from off to on counts: setting repeat while it is already on never restarts an
  // ended film.
  const bool turned_on = value && repeat_ == 0;
  repeat_ = value ? 1 : 0;
  if (turned_on && GetMotion() != nullptr && GetMotion()->IsEnded()) RestartMotion();
}

void TVornBox::Paint() {
  // At alpha 0 or beyond kMaxOpacityMode the box draws nothing of its own, yet its children are
  // still painted.
  if (alpha_ > 0 && alpha_ <= kMaxOpacityMode && GetVisible()) PaintOwn();
  TVornControl::Paint();
}

TRect TVornBox::OpaqueRect() const {
  // Any border, any alpha other than 255, a negative colour or a missing surface returns an empty
  // rectangle, so nothing behind the box is taken as covered.
  if (alpha_ != 255 || border_width_ > 0 || GetColor() < 0 || GetSurface() == nullptr) return {};
  return GetScreenRect();
}

bool TVornBox::DrawsOwnPixels() const {
  return DrawsAtOpacity(alpha_) && (GetColor() >= 0 || (border_width_ > 0 && border_color_ >= 0));
}

// What it draws is cut to its rectangle, and its children are.
bool TVornBox::PaintExtent(TRect& extent) const {
  extent = GetScreenRect();
  return true;
}

void TVornBox::PaintOwn() {
  TCustomDIBX* surface = GetSurface();
  if (surface == nullptr) return;
  const TRect box = GetScreenRect();
  // The drawing rectangle is the parent's: a frame band wider than the box would reach past it,
  // outside what was invalidated, and stay there when the box moves.
  const TRect saved = surface->GetDirtyRect();
  if (RectIsEmpty(box) || RectIsEmpty(saved) || !RectsOverlap(box, saved)) return;
  surface->ResetDirtyRect();
  // While drawing, the dirty rectangle is the overlap of the box and the parent's rectangle; the
  // saved one is put back at the end.
  surface->SetDirtyRect(ClipRectTo(box, saved));
  const std::int32_t width = border_width_;
  const std::int32_t color = GetColor();
  if (width > 0) {
    if (border_color_ >= 0) FrameByAlpha(*surface, box, width, border_color_, alpha_);
    if (color >= 0) {
      // The sums go through 64 bits and Wrap32, so a huge border width cannot overflow 32-bit
      // arithmetic.
      const TRect inner{Wrap32(std::int64_t{box.left} + width), Wrap32(std::int64_t{box.top} + width),
                        Wrap32(std::int64_t{box.right} - width), Wrap32(std::int64_t{box.bottom} - width)};
      // Worked example: a box from 0 to 10 with a width of 5 gives 5 < 5, which is false, so only
      // the frame is drawn and there is no fill.
      const bool inside = std::int64_t{box.left} + width < std::int64_t{box.right} - width &&
                          std::int64_t{box.top} + width < std::int64_t{box.bottom} - width;
      if (inside) FillByAlpha(*surface, inner, color, alpha_);
    }
  } else if (color >= 0) {
    FillByAlpha(*surface, box, color, alpha_);
  }
  surface->ResetDirtyRect();
  surface->SetDirtyRect(saved);
}

std::int64_t TVornBox::SavedRecordBytes() const {
  return TVornControl::SavedRecordBytes() + SavedTextBytes(on_idle_) + SavedTextBytes(source_) +
         SavedTextBytes(on_play_end_);
}

void TVornBox::SaveClassFields(TStream& stream) const {
  TVornControl::SaveClassFields(stream);
  WriteIntToStream(stream, border_width_);
  WriteIntToStream(stream, border_color_);
  WriteIntToStream(stream, alpha_);
  WriteStrToStream(stream, on_idle_);
  WriteStrToStream(stream, source_);
  WriteByteToStream(stream, repeat_);
  WriteByteToStream(stream, auto_scrap_);
  WriteStrToStream(stream, on_play_end_);
  WriteByteToStream(stream, paused_);
  WriteBoolToStream(stream, GetAniPaused());
}

void TVornBox::LoadClassFields(TStream& stream, std::int32_t version) {
  TVornControl::LoadClassFields(stream, version);
  border_width_ = ReadIntFromStream(stream);
  border_color_ = ReadIntFromStream(stream);
  alpha_ = ReadIntFromStream(stream);
  // Saves older than kFirstVersionWithSubPriority end after the three integers, and the remaining
  // fields keep their current values.
  if (version < kFirstVersionWithSubPriority) return;
  ReadStrFromStream(stream, on_idle_);
  // Through the setter: a motion file is loaded again and starts from its beginning.
  ApplySavedFileName(*this, &TVornBox::SetSource, ReadStrFromStream(stream));
  repeat_ = ReadByteFromStream(stream);
  auto_scrap_ = ReadByteFromStream(stream);
  ReadStrFromStream(stream, on_play_end_);
  paused_ = ReadByteFromStream(stream);
  // The control's own copy was read before the children; this one wins.
  SetAniPaused(ReadBoolFromStream(stream));
}

}  // namespace vorn
