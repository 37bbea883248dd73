/*
 * Drives a fire control from a fire track. At each key frame it interpolates position, buffer
 * size, zoom and clip by the tick's offset into the track, then writes them either to the film's
 * direct target or to the component shared by the chain. The start zooms come from the parent
 * track when there is one, so each link starts where the previous one ended. Saving and loading
 * write the fields in one fixed order after the base record, and the two must keep that order.
 */
#include "motion/fire_frame_list.h"

#include <cmath>
#include <memory>

#include "components/vorn_base_list.h"
#include "components/vorn_fire.h"
#include "engine/number_text.h"
#include "foundation/stream_encoding.h"
#include "motion/box_frame_list.h"
#include "motion/film_manager.h"

namespace vorn {

namespace {

// A zoom factor in 1/256 units, truncated; NaN, infinities and huge values give 0.
std::int32_t ZoomUnits(double factor) { return FloatToInt(std::trunc(static_cast<TExtended>(factor) * 256)); }

}  // namespace

TFireFrameList::TFireFrameList(TFilmManager& film) : TSharedComponentTrack(film) {
  // Integer division truncates: a 641-wide film gives a 160-cell buffer.
  const std::int32_t width = film.GetWidth() / 4;
  SetFromWidth(width);
  SetToWidth(width);
  SetFromHeight(kDefaultBufferHeight);
  SetToHeight(kDefaultBufferHeight);
  // The track has one key frame from the start, so it has something to apply before any is added.
  AddFrame(std::make_unique<TBoxFrame>(*this));
}

// The shared component is released here, while the fire track itself still exists.
TFireFrameList::~TFireFrameList() { ReleaseComponent(); }

double TFireFrameList::GetFromZoomX() const {
  const TCustomFrameList* parent = GetParent();
  return parent != nullptr ? parent->GetToZoomX() : from_zoom_x_;
}

double TFireFrameList::GetFromZoomY() const {
  const TCustomFrameList* parent = GetParent();
  return parent != nullptr ? parent->GetToZoomY() : from_zoom_y_;
}

TVornControl* TFireFrameList::CreateComponentIn(TVornBaseList& scene) { return CreateObject<TVornFire>(scene); }

void TFireFrameList::ApplyKeyFrame(std::int32_t t, int /*key*/) {
  // i is the offset into the track and n is its length. Both are 64-bit, so t minus a large start
  // cannot overflow.
  const std::int64_t i = std::int64_t{t} - GetStart();
  const std::int64_t n = GetLength();
  const TPoint from = GetFromPosition();
  const TPoint to = GetToPosition();
  const std::int32_t x = Interpolate(GetXMode(), from.x, to.x, i, n);
  const std::int32_t y = Interpolate(GetYMode(), from.y, to.y, i, n);
  const std::int32_t width = Interpolate(GetXMode(), GetFromWidth(), GetToWidth(), i, n);
  const std::int32_t height = Interpolate(GetYMode(), GetFromHeight(), GetToHeight(), i, n);
  // Zooms are interpolated as integers in 1/256 units, each with its own mode: a factor of 4.0
  // becomes 1024.
  const std::int32_t zoom_x = Interpolate(zoom_x_mode_, ZoomUnits(GetFromZoomX()), ZoomUnits(to_zoom_x_), i, n);
  const std::int32_t zoom_y = Interpolate(zoom_y_mode_, ZoomUnits(GetFromZoomY()), ZoomUnits(to_zoom_y_), i, n);
  const TTrackClip clip = InterpolateClip(i, n);

  TVornControl* control = nullptr;
  // Direct mode writes to the film's target through motion offsets and the film's priority
  // bookkeeping. Otherwise the shared component is reparented, prioritised and placed with plain
  // left and top. Without a control nothing is written.
  if (Film().IsDirect()) {
    control = Film().GetTarget();
    if (control == nullptr) return;
    Film().ApplyDirectPriority(GetPriority());
    control->SetMotionLeft(x);
    control->SetMotionTop(y);
  } else {
    control = GetSharedComponent();
    if (control == nullptr) return;
    control->SetParent(ComponentParent());
    control->SetPriority(GetPriority());
    control->SetLeft(x);
    control->SetTop(y);
  }
  // Size, zoom, power and clip are written the same way in both modes.
  control->SetOrigWidth(width);
  control->SetOrigHeight(height);
  control->SetZoomX(zoom_x);
  control->SetZoomY(zoom_y);
  control->SetPower(power_);
  ApplyClip(*control, clip);
}

void TFireFrameList::SaveToStream(TStream& stream, const std::string& folder) const {
  TCustomFrameList::SaveToStream(stream, folder);
  WritePositionBlock(stream);
  WriteSizeBlock(stream);
  WriteClipBlock(stream);
  // The getters are written, so with a parent the parent's end zooms are stored in place of the
  // track's own fields.
  WriteDouble(stream, GetFromZoomX());
  WriteDouble(stream, GetFromZoomY());
  WriteDouble(stream, to_zoom_x_);
  WriteDouble(stream, to_zoom_y_);
  WriteByteToStream(stream, zoom_x_mode_);
  WriteByteToStream(stream, zoom_y_mode_);
  WriteInt(stream, power_);
}

void TFireFrameList::LoadFromStream(TStream& stream, const std::string& folder, std::int32_t version) {
  TCustomFrameList::LoadFromStream(stream, folder, version);
  ReadPositionBlock(stream);
  ReadSizeBlock(stream);
  ReadClipBlock(stream);
  // The order must match SaveToStream: position, size and clip blocks, four zooms, two modes, then
  // power.
  ReadDouble(stream, from_zoom_x_);
  ReadDouble(stream, from_zoom_y_);
  ReadDouble(stream, to_zoom_x_);
  ReadDouble(stream, to_zoom_y_);
  ReadByte(stream, zoom_x_mode_);
  ReadByte(stream, zoom_y_mode_);
  ReadInt(stream, power_);
}

}  // namespace vorn
