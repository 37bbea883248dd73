/*
 * A box track in a film. TBoxFrameList holds one TBoxFrame and from/to pairs for alpha, colour,
 * border width and border colour. At each key frame it interpolates these along with its base's
 * bounds and clip. It applies them either to the film's direct target or to a box component it
 * creates in the film's scene. A track with a parent takes its from values from the parent's to
 * values, so chained tracks continue without a jump.
 */
#include "motion/box_frame_list.h"

#include <memory>

#include "components/box.h"
#include "components/vorn_base_list.h"
#include "graphics/canvas.h"
#include "motion/film_manager.h"

namespace vorn {

namespace {

// Records of films up to this version end before the clip block.
constexpr std::int32_t kLastVersionWithoutClip = 100;

}  // namespace

// A frame's size is always its list's size.
std::int32_t TBoxFrame::GetWidth() const { return Owner().GetWidth(); }
std::int32_t TBoxFrame::GetHeight() const { return Owner().GetHeight(); }

// Only a grey fill; WritePreviewText draws nothing, and x and y are unused.
void TBoxFrame::DrawPreview(TCanvas& canvas, std::int32_t /*x*/, const TRect& rect, std::int32_t /*y*/) {
  canvas.BrushColor = kPreviewGrey;
  canvas.FillRect(rect);
  WritePreviewText(canvas, rect);
}

void TBoxFrame::DrawPreviewStretched(TCanvas& canvas, const TRect& destination, const TRect& /*source*/) {
  canvas.BrushColor = kPreviewGrey;
  canvas.FillRect(destination);
  WritePreviewText(canvas, destination);
}

void TBoxFrame::WritePreviewText(TCanvas& /*canvas*/, const TRect& /*rect*/) {}

// Each list starts with exactly one frame.
TBoxFrameList::TBoxFrameList(TFilmManager& film) : TRectFrameList(film) {
  AddFrame(std::make_unique<TBoxFrame>(*this));
}

TBoxFrameList::~TBoxFrameList() { ReleaseComponent(); }

std::int32_t TBoxFrameList::GetFromAlpha() const {
  const TCustomFrameList* parent = GetParent();
  return parent != nullptr ? parent->GetToAlpha() : from_alpha_;
}

// Ignored while a parent exists. The stored value is read again only when the track has none.
void TBoxFrameList::SetFromAlpha(std::int32_t value) {
  if (GetParent() == nullptr) from_alpha_ = value;
}

std::int32_t TBoxFrameList::GetFromColor() const {
  const TCustomFrameList* parent = GetParent();
  return parent != nullptr ? parent->GetToColor() : from_color_;
}

void TBoxFrameList::SetFromColor(std::int32_t value) {
  if (GetParent() == nullptr) from_color_ = value;
}

std::int32_t TBoxFrameList::GetFromBorderWidth() const {
  const TCustomFrameList* parent = GetParent();
  return parent != nullptr ? parent->GetToBorderWidth() : from_border_width_;
}

void TBoxFrameList::SetFromBorderWidth(std::int32_t value) {
  if (GetParent() == nullptr) from_border_width_ = value;
}

std::int32_t TBoxFrameList::GetFromBorderColor() const {
  const TCustomFrameList* parent = GetParent();
  return parent != nullptr ? parent->GetToBorderColor() : from_border_color_;
}

void TBoxFrameList::SetFromBorderColor(std::int32_t value) {
  if (GetParent() == nullptr) from_border_color_ = value;
}

// Reuses the held box. A new one needs the film's owner list, and without one the answer is null.
// The new box is named and held, so ApplyKeyFrame later finds it.
TVornControl* TBoxFrameList::GetOrCreateComponent() {
  if (TVornControl* held = HeldComponent()) return held;
  TVornBaseList* scene = Film().GetOwnerList();
  if (scene == nullptr) return nullptr;
  TVornBox* box = CreateObject<TVornBox>(*scene);
  box->SetName(MakeComponentName());
  HoldComponent(box);
  return box;
}

void TBoxFrameList::ApplyKeyFrame(std::int32_t t, int /*key*/) {
  // Computed in 64 bits so a t far from the start cannot overflow 32-bit arithmetic.
  const std::int64_t i = std::int64_t{t} - GetStart();
  const std::int64_t n = GetLength();
  const TTrackBounds bounds = InterpolateBounds(i, n);
  const TTrackClip clip = InterpolateClip(i, n);
  const std::int32_t alpha = InterpolateAlpha(i, n);
  const std::int32_t color = InterpolateColor(GetFromColor(), to_color_, i, n);
  const std::int32_t border_color = InterpolateColor(GetFromBorderColor(), to_border_color_, i, n);
  const std::int32_t from_border = GetFromBorderWidth();
  // Equal ends keep the width unchanged without interpolating.
  const std::int32_t border_width =
      from_border == to_border_width_ ? from_border : Interpolate(0, from_border, to_border_width_, i, n);

  TVornControl* control = nullptr;
  // In direct mode the film's own target moves. Otherwise only a box already made by
  // GetOrCreateComponent is changed, and nothing happens without one.
  if (Film().IsDirect()) {
    control = Film().GetTarget();
    if (control == nullptr) return;
    control->SetMotionLeft(bounds.left);
    control->SetMotionTop(bounds.top);
    control->SetWidth(bounds.width);
    control->SetHeight(bounds.height);
    Film().ApplyDirectPriority(GetPriority());
  } else {
    control = HeldComponent();
    if (control == nullptr) return;
    control->SetParent(ComponentParent());
    control->SetBounds(bounds.left, bounds.top, bounds.width, bounds.height);
    control->SetPriority(GetPriority());
  }
  control->SetAlpha(alpha);
  control->SetColor(color);
  control->SetBorderWidth(border_width);
  control->SetBorderColor(border_color);
  ApplyClip(*control, clip);
}

// Writes the effective from values, the parent's when chained, so a reloaded track keeps its
// start. The field order must match LoadFromStream.
void TBoxFrameList::SaveToStream(TStream& stream, const std::string& folder) const {
  TCustomFrameList::SaveToStream(stream, folder);
  WritePositionBlock(stream);
  WriteInt(stream, GetFromAlpha());
  WriteInt(stream, to_alpha_);
  WriteSizeBlock(stream);
  WriteInt(stream, GetFromColor());
  WriteInt(stream, to_color_);
  WriteInt(stream, GetFromBorderWidth());
  WriteInt(stream, to_border_width_);
  WriteInt(stream, GetFromBorderColor());
  WriteInt(stream, to_border_color_);
  WriteClipBlock(stream);
}

void TBoxFrameList::LoadFromStream(TStream& stream, const std::string& folder, std::int32_t version) {
  TCustomFrameList::LoadFromStream(stream, folder, version);
  ReadPositionBlock(stream);
  ReadInt(stream, from_alpha_);
  ReadInt(stream, to_alpha_);
  ReadSizeBlock(stream);
  ReadInt(stream, from_color_);
  ReadInt(stream, to_color_);
  ReadInt(stream, from_border_width_);
  ReadInt(stream, to_border_width_);
  ReadInt(stream, from_border_color_);
  ReadInt(stream, to_border_color_);
  // Records of version 100 or lower have no clip block, so the clip keeps its previous values.
  if (version > kLastVersionWithoutClip) ReadClipBlock(stream);
}

}  // namespace vorn
