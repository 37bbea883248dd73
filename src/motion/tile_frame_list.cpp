/*
 * Member functions of the tile track, which draws an image track's frames through a tile whose
 * size, scroll and spacing move. Each start value of size and scroll is the parent track's end
 * value while a parent is set, and this track's own field otherwise, so chained tracks join
 * without a jump. ApplyKeyFrame works out one time step's values and writes them either straight
 * to the film's target in direct mode or into a values block for the track's tile. The own part is
 * written and read in one fixed order.
 */
#include "motion/tile_frame_list.h"

#include "components/pelk_collection.h"
#include "components/vorn_base_list.h"
#include "components/vorn_tile.h"
#include "foundation/clamp_int32.h"
#include "foundation/stream_encoding.h"
#include "graphics/custom_dibx.h"
#include "motion/film_manager.h"

namespace vorn {

namespace {

// The tile part of films up to this version has no clip block, so it is read only for later
// versions.
constexpr std::int32_t kLastVersionWithoutClip = 100;

}  // namespace

std::int32_t TTileFrameList::GetFromWidth() const {
  const TCustomFrameList* parent = GetParent();
  return parent != nullptr ? parent->GetToWidth() : from_width_;
}

std::int32_t TTileFrameList::GetFromHeight() const {
  const TCustomFrameList* parent = GetParent();
  return parent != nullptr ? parent->GetToHeight() : from_height_;
}

// Ignored while a parent is set, because GetFromWidth would answer the parent's end width anyway.
void TTileFrameList::SetFromWidth(std::int32_t value) {
  if (GetParent() == nullptr) from_width_ = value;
}

void TTileFrameList::SetFromHeight(std::int32_t value) {
  if (GetParent() == nullptr) from_height_ = value;
}

std::int32_t TTileFrameList::GetFromScrollX() const {
  const TCustomFrameList* parent = GetParent();
  return parent != nullptr ? parent->GetToScrollX() : from_scroll_x_;
}

std::int32_t TTileFrameList::GetFromScrollY() const {
  const TCustomFrameList* parent = GetParent();
  return parent != nullptr ? parent->GetToScrollY() : from_scroll_y_;
}

void TTileFrameList::SetFromScrollX(std::int32_t value) {
  if (GetParent() == nullptr) from_scroll_x_ = value;
}

void TTileFrameList::SetFromScrollY(std::int32_t value) {
  if (GetParent() == nullptr) from_scroll_y_ = value;
}

void TTileFrameList::SourceLoaded(const std::string& previous) {
  // Runs only for the first picture (no previous source) that has a frame; sizes already set to
  // nonzero values are kept.
  if (!previous.empty() || FrameCount() == 0) return;
  const std::int32_t width = GetFrame(0)->GetWidth();
  const std::int32_t height = GetFrame(0)->GetHeight();
  if (from_width_ == 0) from_width_ = width;
  if (to_width_ == 0) to_width_ = width;
  if (from_height_ == 0) from_height_ = height;
  if (to_height_ == 0) to_height_ = height;
}

TVornControl* TTileFrameList::GetOrCreateComponent() {
  return HeldOrNewComponent([](TVornBaseList& scene) -> TVornControl* { return CreateObject<TVornTile>(scene); });
}

// The right and bottom edges are interpolated rather than the sizes; each edge is the size plus
// the endpoint minus 1. For example, a start width of 100 with from.x 10 gives a right edge of
// 109, so at v.x 10 the width is 109 - 10 + 1 = 100.
void TTileFrameList::ApplyKeyFrame(std::int32_t t, int key) {
  const auto* frame = static_cast<const TImageFrame*>(GetFrame(key));
  const TImageTrackValues v = ValuesAt(t, frame->GetOffset());
  const std::int64_t i = std::int64_t{t} - GetStart();
  const std::int64_t n = GetLength();
  TPoint from;
  TPoint to;
  GetEndpoints(from, to);
  const std::int32_t right = Interpolate(GetXMode(), Wrap32(std::int64_t{GetFromWidth()} + from.x - 1),
                                         Wrap32(std::int64_t{to_width_} + to.x - 1), i, n);
  const std::int32_t bottom = Interpolate(GetYMode(), Wrap32(std::int64_t{GetFromHeight()} + from.y - 1),
                                          Wrap32(std::int64_t{to_height_} + to.y - 1), i, n);
  const std::int32_t width = ClampToInt32(std::int64_t{right} - v.x + 1);
  const std::int32_t height = ClampToInt32(std::int64_t{bottom} - v.y + 1);
  // Scrolls use the tile's own modes, not the x and y modes.
  const std::int32_t scroll_x = Interpolate(scroll_x_mode_, GetFromScrollX(), to_scroll_x_, i, n);
  const std::int32_t scroll_y = Interpolate(scroll_y_mode_, GetFromScrollY(), to_scroll_y_, i, n);

  // Direct mode draws into the film's target control, and nothing is drawn when the film has no
  // target.
  if (Film().IsDirect()) {
    TVornControl* target = Film().GetTarget();
    if (target == nullptr) return;
    ApplyFrameSurface(*target, *frame);
    Film().ApplyDirectPriority(GetPriority());
    target->SetDistanceX(distance_x_);
    target->SetDistanceY(distance_y_);
    target->SetFlipH(GetFlipH());
    target->SetFlipV(GetFlipV());
    target->SetMotionLeft(v.x);
    target->SetMotionTop(v.y);
    target->SetWidth(width);
    target->SetHeight(height);
    target->SetOffsetX(v.offset_x);
    target->SetOffsetY(v.offset_y);
    target->SetZoomX(v.zoom_x);
    target->SetZoomY(v.zoom_y);
    target->SetAlpha(v.alpha);
    target->SetScrollX(scroll_x);
    target->SetScrollY(scroll_y);
    ApplyClip(*target, v.clip);
    return;
  }
  // Outside direct mode the held component must be a tile; any other component, or none, leaves
  // this step undrawn.
  auto* tile = dynamic_cast<TVornTile*>(HeldComponent());
  if (tile == nullptr) return;
  tile->SetParent(ComponentParent());
  const TPelkItemFrame& source = frame->Frame();
  TTileFrameValues values;
  values.parent = Film().GetHost();
  values.surface = &source.Surface();
  // The clip changes from position and size into a rectangle; for example, left 5 with width 20
  // gives right 25.
  values.clip = TRect{v.clip.left, v.clip.top, Wrap32(std::int64_t{v.clip.left} + v.clip.width),
                      Wrap32(std::int64_t{v.clip.top} + v.clip.height)};
  values.scroll_y = scroll_y;
  values.scroll_x = scroll_x;
  values.alpha = v.alpha;
  values.zoom_y = v.zoom_y;
  values.zoom_x = v.zoom_x;
  values.offset_y = v.offset_y;
  values.offset_x = v.offset_x;
  values.top = v.y;
  values.left = v.x;
  values.height = height;
  values.width = width;
  values.flip_v = GetFlipV();
  values.flip_h = GetFlipH();
  values.distance_y = distance_y_;
  values.distance_x = distance_x_;
  values.priority = GetPriority();
  values.color_key = source.TransparentColor();
  values.mask = source.Mask();
  ApplyTileFrame(*tile, values);
}

// Start values go through the getters, so a chained track stores its parent's end values.
// LoadOwnPart reads these same fields in this order.
void TTileFrameList::SaveOwnPart(TStream& stream) const {
  WriteInt(stream, GetFromWidth());
  WriteInt(stream, GetFromHeight());
  WriteInt(stream, to_width_);
  WriteInt(stream, to_height_);
  WriteInt(stream, GetFromScrollX());
  WriteInt(stream, GetFromScrollY());
  WriteInt(stream, to_scroll_x_);
  WriteInt(stream, to_scroll_y_);
  WriteByteToStream(stream, scroll_x_mode_);
  WriteByteToStream(stream, scroll_y_mode_);
  WriteInt(stream, distance_x_);
  WriteInt(stream, distance_y_);
  WriteClipBlock(stream);
}

void TTileFrameList::LoadOwnPart(TStream& stream, std::int32_t version) {
  ReadInt(stream, from_width_);
  ReadInt(stream, from_height_);
  ReadInt(stream, to_width_);
  ReadInt(stream, to_height_);
  ReadInt(stream, from_scroll_x_);
  ReadInt(stream, from_scroll_y_);
  ReadInt(stream, to_scroll_x_);
  ReadInt(stream, to_scroll_y_);
  ReadByte(stream, scroll_x_mode_);
  ReadByte(stream, scroll_y_mode_);
  ReadInt(stream, distance_x_);
  ReadInt(stream, distance_y_);
  if (version > kLastVersionWithoutClip) ReadClipBlock(stream);
}

}  // namespace vorn
