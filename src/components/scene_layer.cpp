/*
 * Implements the scene's layers and an ordered member list. A layer keeps its own surface, a
 * bitmap or display memory depending on the scene, sized to its width and height, plus a second
 * bitmap made only when first asked for. When it is the scene's active layer and no transition is
 * drawing, it draws straight onto the scene surface instead. Paint walks a copy of the dirty
 * rectangles, limiting each pass to one rectangle, filling with the layer colour and then painting
 * the children. The list keeps ids in a set and handles in a vector, and drops the handles of
 * removed members only at the next Count, Get or AddUnique.
 */
#include <vector>

#include "components/vorn_base_list.h"
#include "graphics/dibx.h"
#include "graphics/dx_dibx.h"

namespace vorn {

TVornBase::TVornBase(TVornBaseList* owner) : TVornControl(owner) {}

TVornBase::~TVornBase() = default;

void TVornBase::InvalidateRect(const TRect& rect) {
  const TRect bounds{0, 0, GetWidth(), GetHeight()};
  // Rectangles that miss the layer, and any rectangle on a layer of zero size, are dropped; the
  // rest are clipped, so (-10, -10, 20, 20) on a 100x50 layer is stored as (0, 0, 20, 20).
  if (RectIsEmpty(rect) || RectIsEmpty(bounds) || !RectsOverlap(rect, bounds)) return;
  dirty_rects_.AddRect(ClipRectTo(rect, bounds));
}

TCustomDIBX* TVornBase::GetSurface() const {
  const TVornBaseList* scene = GetOwner();
  if (scene != nullptr && scene->ActiveLayer() == this && !scene->IsTransitionDrawing()) {
    return scene->GetSceneSurface();
  }
  return LayerSurface();
}

TCustomDIBX* TVornBase::LayerSurface() const {
  // Whoever takes the own surface may draw on it, so the all-zero mark that Paint relies on no
  // longer holds.
  own_zero_ = false;
  return own_.get();
}

void TVornBase::SetWidth(std::int32_t value) {
  TVornControl::SetWidth(value);
  SizeSurfaces();
}

void TVornBase::SetHeight(std::int32_t value) {
  TVornControl::SetHeight(value);
  SizeSurfaces();
}

void TVornBase::SizeSurfaces() {
  // Both surfaces are dropped first. Zero or negative size, or no owner, leaves no surfaces and
  // second_bits_ at 0, so SecondSurface then answers null.
  own_.reset();
  own_zero_ = false;
  second_.reset();
  second_bits_ = 0;
  const std::int32_t width = GetWidth();
  const std::int32_t height = GetHeight();
  const TVornBaseList* scene = GetOwner();
  if (width <= 0 || height <= 0 || scene == nullptr) return;
  const int bits = scene->GetScreenBitCount();
  if (scene->UsesDisplayMemory()) {
    own_ = std::make_unique<TDxDIBX>();
  } else {
    own_ = std::make_unique<TDIBX>();
  }
  own_->SetSize(width, height, bits);
  // A bitmap's pixels start zeroed; display memory makes no such promise.
  own_zero_ = !scene->UsesDisplayMemory();
  second_width_ = width;
  second_height_ = height;
  second_bits_ = bits;
}

TCustomDIBX* TVornBase::SecondSurface() const {
  // A nonzero second_bits_ marks that SizeSurfaces found a valid size; the colour key is set on
  // each new second surface.
  if (!second_ && second_bits_ != 0) {
    second_ = std::make_unique<TDIBX>();
    second_->SetSize(second_width_, second_height_, second_bits_);
    second_->ColorKey = second_->ColorToPixel(kLayerSecondSurfaceKeyColor);
  }
  return second_.get();
}

void TVornBase::ReleaseSurfaces() {
  own_.reset();
  own_zero_ = false;
}

// The surfaces are made anew at the current size, so earlier pixels are not kept.
void TVornBase::RestoreSurfaces() { SizeSurfaces(); }

void TVornBase::Paint() {
  if (!GetVisibleFlag()) return;
  // Read before GetSurface, because GetSurface clears own_zero_ when it hands out the layer's own
  // surface.
  bool still_zero = own_zero_;
  TCustomDIBX* surface = GetSurface();
  // The skip applies only to the layer's own surface; the scene surface holds other drawing.
  still_zero = still_zero && surface == own_.get();
  if (surface == nullptr || surface->IsEmpty()) return;
  TRect bounds = GetScreenRect();
  if (const TRect clip = GetClipRect(); !RectIsEmpty(clip)) bounds = ClipRectTo(bounds, clip);
  // A negative colour means the layer is not filled, only its children painted.
  const bool fills = GetColor() >= 0 && !RectIsEmpty(bounds);
  const std::uint32_t pixel = fills ? static_cast<std::uint32_t>(surface->ColorToPixel(GetColor())) : 0;
  // A copy: painting may add rectangles for the next frame.
  const std::vector<TRect> rects = dirty_rects_.Rects();
  // A layer painted on its own (a screen copy) is a scene's paint too.
  const TScenePaintWork work;
  const TRect whole = surface->GetBoundsRect();
  for (const TRect& rect : rects) {
    // An unset drawing rectangle means the whole surface: a rectangle off it draws nothing.
    if (RectIsEmpty(ClipRectTo(rect, whole))) continue;
    surface->ResetDirtyRect();
    surface->AddDirtyRect(rect);
    // A zero fill of a surface still all zero would only fault in its memory.
    if (fills && !(still_zero && pixel == 0)) surface->FillRect(bounds, pixel);
    TVornControl::Paint();
    // After the first pass the surface holds drawing, so later passes fill even with pixel 0.
    still_zero = false;
  }
  surface->ResetDirtyRect();
}

void TVornBase::SetMousePos(std::int32_t x, std::int32_t y) {
  // Nothing changes when the position is the same and the mouse is already inside; otherwise the
  // mouse is marked inside and moved.
  if (mouse_.x == x && mouse_.y == y && mouse_.outside == 0) return;
  mouse_.x = x;
  mouse_.y = y;
  mouse_.outside = 0;
  mouse_.moved = 1;
}

TVornObject* TVornBase::GetHoverObject() const { return dynamic_cast<TVornObject*>(hover_.Get()); }

bool TVornBase::IsLeftHeldFree() const {
  const TVornObject* hover = GetHoverObject();
  // True when the left button is held and either nothing is hovered or the hovered object has not
  // captured the left button.
  return mouse_.left_held != 0 && (hover == nullptr || (mouse_.capture & kLeftCapture) == 0);
}

bool TVornBase::IsRightHeldFree() const {
  const TVornObject* hover = GetHoverObject();
  return mouse_.right_held != 0 && (hover == nullptr || (mouse_.capture & kRightCapture) == 0);
}

// ---- TVornList ----

void TVornList::AddUnique(TVornControl* control) {
  // Null and members already present are ignored. Compacting first erases a stale handle of the
  // same id, which would otherwise sit in the vector twice.
  if (control == nullptr || ids_.contains(control->GetId())) return;
  // A member removed and added again goes to the end of the order, once.
  Compact();
  ids_.insert(control->GetId());
  members_.push_back(TObjectHandle(control));
}

void TVornList::Remove(TVornControl* control) {
  // Only the id set changes now; the handle stays in the vector until Compact, which removed_ asks
  // for.
  if (control == nullptr || ids_.erase(control->GetId()) == 0) return;
  removed_ = true;
}

void TVornList::Compact() const {
  if (!removed_) return;
  removed_ = false;
  std::erase_if(members_, [this](const TObjectHandle& member) { return !ids_.contains(member.Id()); });
}

int TVornList::Count() const {
  Compact();
  return static_cast<int>(members_.size());
}

TVornControl* TVornList::Get(int index) const {
  // Count compacts first, so the index counts only live members; a member that is not an object or
  // not a control yields null.
  if (index < 0 || index >= Count()) return nullptr;
  auto* object = dynamic_cast<TVornObject*>(members_[static_cast<std::size_t>(index)].Get());
  return object != nullptr ? object->AsControl() : nullptr;
}

}  // namespace vorn
