/*
 * Draws a control's single picture with an opacity, zooms counted in 256ths, a turn, flips and an
 * optional 8-bit mask, and keeps the control's size following that picture. GetImage picks the
 * external surface over the owned one. GetDrawOrigin, GetScreenRect, PaintImage and HitsSelf all
 * place the picture from the same zoom, angle-byte and flip fields. Zoom and POSZOOMED setters
 * mark this control and its POSZOOMED picture children as pending, and the next Tick recomputes
 * width and height through AutoSize. TVornImage fills the owned surface and mask from the
 * layered-image cache, and ApplyImageFrame pushes a film key frame's values through the setters.
 */
#include "components/vorn_custom_image.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "components/fixed_point.h"
#include "components/pelk_collection.h"
#include "components/picture_paint.h"
#include "components/picture_surface.h"
#include "components/vorn_base_list.h"
#include "foundation/stream_encoding.h"
#include "graphics/custom_dibx.h"
#include "graphics/dibx.h"

namespace vorn {

namespace {

// A zoom of 256 draws at 1:1. Sizes scale by zoom/256, so 512 doubles the picture and 128 halves
// it.
constexpr std::int32_t kUnitZoom = 256;
// One in 16.16 fixed point, used for AutoSize's per-pixel step.
constexpr std::int64_t kFixedOne = 65536;
constexpr std::int64_t kFixedHalf = 32767;
// Mask pixels above this value count as a hit; values from 0 to 127 let the point fall through.
constexpr int kMaskHitThreshold = 127;

}  // namespace

// The own surface exists from construction, so GetImage has a picture before any source is loaded.
TVornCustomImage::TVornCustomImage(TVornBaseList* owner)
    : TVornControl(owner), own_(MakePictureSurface(owner)) {}

TVornCustomImage::~TVornCustomImage() = default;

void TVornCustomImage::Destroying() {
  // Invalidated while the picture is still known, so the area it last covered is repainted.
  Invalidate();
  TVornControl::Destroying();
}

// The owned surface is null from ReleaseSurfaces until RestoreSurfaces, so callers must check for
// null.
TCustomDIBX* TVornCustomImage::GetImage() const { return external_ != nullptr ? external_ : own_.get(); }

void TVornCustomImage::ResetOwnSurface() { own_ = MakePictureSurface(GetOwner()); }

// ---- geometry ----

void TVornCustomImage::GetDrawOrigin(TPoint& position, TPoint& pivot) const {
  position = GetScreenAnchor();
  pivot = {GetOffsetX(), GetOffsetY()};
  const TCustomDIBX* image = GetImage();
  if (image == nullptr) return;
  auto* picture = const_cast<TCustomDIBX*>(image);
  // The pivot is mirrored to the same pixel counted from the other edge. With a width of 100 and
  // an offset of 10, it becomes 89.
  if (flip_h_) pivot.x = Wrap32(std::int64_t{picture->GetWidth()} - pivot.x - 1);
  if (flip_v_) pivot.y = Wrap32(std::int64_t{picture->GetHeight()} - pivot.y - 1);
}

TRect TVornCustomImage::GetScreenRect() const {
  TCustomDIBX* image = GetImage();
  // Only the low byte of angle_ turns the picture; with it at 0 the box is the plain control
  // rectangle.
  if (AngleByte() == 0 || image == nullptr) return TVornObject::GetScreenRect();
  TPoint position;
  TPoint pivot;
  GetDrawOrigin(position, pivot);
  // The blit setup mirrors the pivot itself: it gets the offsets as they stand.
  TRect box{};
  RotatedBlitSetup(position.x, position.y, GetOffsetX(), GetOffsetY(), AngleByte(), image->GetBoundsRect(),
                   std::max<std::int32_t>(1, zoom_x_), std::max<std::int32_t>(1, zoom_y_), image->GetWidth(),
                   image->GetHeight(), flip_h_, flip_v_, box);
  return box;
}

void TVornCustomImage::Invalidate() {
  TCustomDIBX* image = GetImage();
  // A missing or empty picture draws nothing, so there is no area to repaint.
  if (image == nullptr || image->IsEmpty()) return;
  TVornControl::Invalidate();
}

// ---- painting ----

void TVornCustomImage::Paint() {
  TCustomDIBX* image = GetImage();
  // With no image or a zero size, the base painting is skipped too; an empty picture skips only
  // its own pixels.
  if (image == nullptr || GetWidth() <= 0 || GetHeight() <= 0) return;
  if (!image->IsEmpty()) PaintImage();
  TVornControl::Paint();
}

void TVornCustomImage::PaintImage() {
  TCustomDIBX* target = GetSurface();
  TCustomDIBX* image = GetImage();
  if (target == nullptr || image == nullptr || alpha_ < 1 || GetWidth() < 1 || GetHeight() < 1) return;
  TPicturePlacement placement;
  placement.alpha = alpha_;
  placement.angle = angle_;
  placement.zoom_x = zoom_x_;
  placement.zoom_y = zoom_y_;
  placement.flip_h = flip_h_;
  placement.flip_v = flip_v_;
  GetDrawOrigin(placement.position, placement.pivot);
  // The unturned rectangle is given; the turn is applied from the angle, the position and the
  // pivot.
  placement.screen = TVornObject::GetScreenRect();
  placement.use_content_rects = true;
  PaintPicture(*target, *image, GetMaskPlane(), placement);
}

TRect TVornCustomImage::OpaqueRect() const {
  TCustomDIBX* image = GetImage();
  // Anything that leaves pixels partly or fully uncovered gives an empty rectangle. For example,
  // alpha 254 or any colour key other than -1 does this.
  if (image == nullptr || image->IsEmpty() || GetSurface() == nullptr || alpha_ != 255 || AngleByte() != 0 ||
      GetMaskPlane() != nullptr || image->ColorKey != -1) {
    return {};
  }
  const TRect screen = TVornObject::GetScreenRect();
  // "whole" means drawn at exactly its own size, such as a 64x32 picture in a 64x32 rectangle. The
  // subtraction is done in 64 bits.
  const bool whole = image->GetWidth() == std::int64_t{screen.right} - screen.left &&
                     image->GetHeight() == std::int64_t{screen.bottom} - screen.top;
  // Drawn at its own size, a picture with pieces draws only those; stretched, it fills the rectangle.
  if (whole && !ContentRects(*image).empty()) return {};
  return screen;
}

bool TVornCustomImage::DrawsOwnPixels() const {
  TCustomDIBX* image = GetImage();
  return image != nullptr && !image->IsEmpty() && DrawsAtOpacity(alpha_);
}

// Unturned, the picture and the children stay within the control's rectangle.
bool TVornCustomImage::PaintExtent(TRect& extent) const {
  if (AngleByte() != 0) return false;
  extent = TVornObject::GetScreenRect();
  return true;
}

// ---- auto size ----

std::int32_t TVornCustomImage::AutoSize(bool vertical) const {
  TCustomDIBX* image = GetImage();
  const std::int32_t zoom = vertical ? zoom_y_ : zoom_x_;
  const std::int32_t current = vertical ? GetHeight() : GetWidth();
  const TVornControl* parent = GetParent();
  // This branch applies only to a POSZOOMED child of a non-layer parent that has a picture and the
  // same zoom on this axis, with no film running and a parent size other than 0.
  if (GetPosZoomed() && parent != nullptr && !parent->IsLayer() && parent->GetOwnSurface() != nullptr &&
      (vertical ? parent->GetZoomY() : parent->GetZoomX()) == zoom && image != nullptr && !HasMotion() &&
      (vertical ? parent->GetHeight() : parent->GetWidth()) != 0) {
    // Placed in the parent's picture: both edges mapped through the parent's 16.16 scale, so
    // neighbouring children meet without gaps.
    TCustomDIBX& parent_image = *parent->GetOwnSurface();
    const std::int64_t parent_picture = vertical ? parent_image.GetHeight() : parent_image.GetWidth();
    const std::int64_t parent_size = vertical ? parent->GetHeight() : parent->GetWidth();
    // The step is parent-picture pixels per parent pixel in 16.16. A 200-pixel picture in a
    // 100-pixel parent gives 131072, which is 2.0.
    const std::int64_t step = std::max<std::int64_t>(1, RoundDivHalfEven(parent_picture * kFixedOne, parent_size));
    const std::int64_t position = vertical ? GetTop() : GetLeft();
    const std::int64_t offset = vertical ? GetOffsetY() : GetOffsetX();
    const std::int64_t own = vertical ? image->GetHeight() : image->GetWidth();
    const bool flipped = vertical ? flip_v_ : flip_h_;
    // a and b are the child's near and far edges in parent-picture pixels. Under a flip they are
    // measured back from the parent picture's far edge.
    const std::int64_t a = flipped ? parent_picture + offset - position - own : position - offset;
    const std::int64_t b = flipped ? parent_picture + offset - position : own + position - offset;
    // With position 10, offset 0, own size 30 and step 131072, a=10 and b=40 map to start 5 and
    // end 20, so the size is 15.
    std::int64_t start = a * kFixedOne / step;
    if (a * kFixedOne % step > kFixedHalf) start += 1;
    std::int64_t end = b * kFixedOne / step;
    // The far edge rounds up on any remainder, so the mapped size is not cut short.
    if (b * kFixedOne % step > 0) end += 1;
    return Wrap32(end - start);
  }
  if (image == nullptr) return 0;
  // An explicit size turned the zoom to 0: the size stays until a zoom is set again.
  if (zoom == 0) return current;
  const std::int64_t size = vertical ? image->GetHeight() : image->GetWidth();
  // A 100-pixel image at zoom 384 gives 150.
  return Wrap32(size * zoom / kUnitZoom);
}

void TVornCustomImage::UpdateAutoWidth() {
  // While a film drives the control, its size is left to the film.
  if (!AutoSizeEnabled()) return;
  // With nothing to measure, both dimensions drop to 0 even when only one axis was asked for.
  if (!HasPictureToSize()) {
    StoreWidth(0);
    StoreHeight(0);
    return;
  }
  StoreWidth(AutoSize(false));
}

void TVornCustomImage::UpdateAutoHeight() {
  if (!AutoSizeEnabled()) return;
  if (!HasPictureToSize()) {
    StoreWidth(0);
    StoreHeight(0);
    return;
  }
  StoreHeight(AutoSize(true));
}

bool TVornCustomImage::Tick() {
  // The base tick runs first, and its result is returned unchanged.
  const bool scrap = TVornControl::Tick();
  if (auto_size_pending_) {
    auto_size_pending_ = false;
    // Invalidate is called around the resize so that both the old and the new area are repainted.
    // The flag is cleared first, so the work runs once per marking.
    Invalidate();
    UpdateAutoWidth();
    UpdateAutoHeight();
    Invalidate();
  }
  return scrap;
}

// ---- properties ----

void TVornCustomImage::MarkPendingWithChildren() {
  auto_size_pending_ = true;
  // Only POSZOOMED picture children are marked, because their AutoSize depends on this parent's
  // zoom.
  for (TVornControl* child : Children()) {
    if (auto* picture = dynamic_cast<TVornCustomImage*>(child); picture != nullptr && picture->GetPosZoomed()) {
      picture->auto_size_pending_ = true;
    }
  }
}

void TVornCustomImage::SetAlpha(std::int32_t value) {
  // An unchanged alpha skips the repaint.
  if (value == alpha_) return;
  alpha_ = value;
  Invalidate();
}

void TVornCustomImage::SetZoomX(std::int32_t value) {
  Invalidate();
  // A zoom of 0 or below is stored as 1, meaning 1/256 scale. Only SetWidth, StoreZoomX or a
  // loaded record can leave 0.
  zoom_x_ = value <= 0 ? 1 : value;
  MarkPendingWithChildren();
}

void TVornCustomImage::SetZoomY(std::int32_t value) {
  Invalidate();
  zoom_y_ = value <= 0 ? 1 : value;
  MarkPendingWithChildren();
}

void TVornCustomImage::SetZoom(std::int32_t x, std::int32_t y) {
  Invalidate();
  zoom_x_ = x <= 0 ? 1 : x;
  zoom_y_ = y <= 0 ? 1 : y;
  MarkPendingWithChildren();
}

void TVornCustomImage::SetAngle(std::int32_t value) {
  // Invalidate is called before and after so that both the old and the new turned box are
  // repainted.
  Invalidate();
  angle_ = value;
  Invalidate();
}

void TVornCustomImage::SetFlipH(bool value) {
  Invalidate();
  flip_h_ = value;
  // The flip changes AutoSize's edges in the POSZOOMED branch, so the width is recomputed at once.
  UpdateAutoWidth();
  Invalidate();
}

void TVornCustomImage::SetFlipV(bool value) {
  Invalidate();
  flip_v_ = value;
  UpdateAutoHeight();
  Invalidate();
}

std::int32_t TVornCustomImage::GetOrigWidth() const {
  TCustomDIBX* image = GetImage();
  return image != nullptr ? image->GetWidth() : 0;
}

std::int32_t TVornCustomImage::GetOrigHeight() const {
  TCustomDIBX* image = GetImage();
  return image != nullptr ? image->GetHeight() : 0;
}

void TVornCustomImage::SetPosZoomed(bool value) {
  Invalidate();
  TVornControl::SetPosZoomed(value);
  MarkPendingWithChildren();
}

void TVornCustomImage::SetWidth(std::int32_t value) {
  TVornControl::SetWidth(value);
  // The zoom of 0 tells AutoSize to keep this width and HitsSelf to map by the size ratio.
  if (AutoSizeEnabled()) zoom_x_ = 0;
}

void TVornCustomImage::SetHeight(std::int32_t value) {
  TVornControl::SetHeight(value);
  if (AutoSizeEnabled()) zoom_y_ = 0;
}

// ---- hits ----

bool TVornCustomImage::HitBoundsContain(TPoint point, std::int32_t screen_left, std::int32_t screen_top) const {
  // An unturned control uses the base bounds; a turned one uses the turned box from GetScreenRect.
  if (AngleByte() == 0 || GetImage() == nullptr) return TVornControl::HitBoundsContain(point, screen_left, screen_top);
  const TRect box = GetScreenRect();
  return point.x >= box.left && point.x < box.right && point.y >= box.top && point.y < box.bottom;
}

bool TVornCustomImage::HitsSelf(TPoint point, std::uint32_t mask) const {
  if (!TVornControl::HitsSelf(point, mask)) return false;
  // The point is turned back around the anchor, then tested against the unturned rectangle.
  const TPoint turned = TurnPointBack(point, GetScreenAnchor(), AngleByte());
  const std::int64_t x = turned.x;
  const std::int64_t y = turned.y;
  const TRect rect = TVornObject::GetScreenRect();
  if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom) return false;
  TCustomDIBX* plane = GetMaskPlane();
  // Without mask capture or a mask, any point inside the rectangle hits.
  if (!capture_mask_ || plane == nullptr) return true;
  TCustomDIBX* image = GetImage();
  const std::int64_t mask_width = plane->GetWidth();
  const std::int64_t mask_height = plane->GetHeight();
  const std::int64_t image_width = image != nullptr ? image->GetWidth() : mask_width;
  const std::int64_t image_height = image != nullptr ? image->GetHeight() : mask_height;
  // An explicit size leaves the zoom at 0: map by the image's size over the control's instead.
  auto map = [](std::int64_t distance, std::int32_t zoom, std::int64_t image_size, std::int64_t size) {
    if (zoom > 0) return distance * kUnitZoom / zoom;
    // A zoom of 0 with a size of 0 gives -1, which the range check below rejects.
    return size > 0 ? distance * image_size / size : std::int64_t{-1};
  };
  // At zoom 512, a point 10 pixels from the left maps to mask column 5.
  std::int64_t mx = map(x - rect.left, zoom_x_, image_width, GetWidth());
  std::int64_t my = map(y - rect.top, zoom_y_, image_height, GetHeight());
  // Under a flip, the column is mirrored: with a 64-pixel mask, column 5 becomes 58.
  if (flip_h_) mx = mask_width - mx - 1;
  if (flip_v_) my = mask_height - my - 1;
  if (mx < 0 || my < 0 || mx >= mask_width || my >= mask_height) return false;
  return plane->GetPixel(static_cast<int>(mx), static_cast<int>(my)) > kMaskHitThreshold;
}

// ---- record ----

void TVornCustomImage::SaveClassFields(TStream& stream) const {
  TVornControl::SaveClassFields(stream);
  // The write order must match LoadClassFields. zoom_y_ is written last so that older records can
  // end before it.
  WriteIntToStream(stream, alpha_);
  WriteIntToStream(stream, zoom_x_);
  WriteIntToStream(stream, angle_);
  WriteBoolToStream(stream, flip_h_);
  WriteBoolToStream(stream, flip_v_);
  WriteBoolToStream(stream, capture_mask_);
  WriteIntToStream(stream, zoom_y_);
}

void TVornCustomImage::LoadClassFields(TStream& stream, std::int32_t version) {
  TVornControl::LoadClassFields(stream, version);
  alpha_ = ReadIntFromStream(stream);
  zoom_x_ = ReadIntFromStream(stream);
  angle_ = ReadIntFromStream(stream);
  flip_h_ = ReadBoolFromStream(stream);
  flip_v_ = ReadBoolFromStream(stream);
  capture_mask_ = ReadBoolFromStream(stream);
  // Older saves have no vertical zoom: the current one stays.
  if (version > 103) zoom_y_ = ReadIntFromStream(stream);
}

// ---- surfaces ----

void TVornCustomImage::ReleaseSurfaces() {
  // The owned surface is freed, but the external surface is only forgotten, not freed. GetImage
  // returns null until RestoreSurfaces.
  own_.reset();
  external_ = nullptr;
  TVornControl::ReleaseSurfaces();
}

void TVornCustomImage::RestoreSurfaces() {
  // The new own surface is empty; TVornImage reloads its source after this.
  ResetOwnSurface();
  TVornControl::RestoreSurfaces();
}

// ---- the still picture ----

TVornImage::TVornImage(TVornBaseList* owner) : TVornCustomImage(owner) {}

TVornImage::~TVornImage() = default;

void TVornImage::SetSource(const std::string& value) {
  // An unchanged source skips the reload.
  if (value == source_) return;
  source_ = value;
  LoadSource();
}

void TVornImage::SetBrightness(std::int32_t value) {
  // Brightness is clamped, so 300 becomes 255 and -5 becomes 0.
  value = std::clamp(value, 0, 255);
  if (value == brightness_) return;
  brightness_ = value;
  LoadSource();
}

void TVornImage::LoadSource() {
  Invalidate();
  // Without the cache, loading throws.
  if (PelkMan == nullptr) throw std::logic_error("no layered-image cache to load " + source_ + " from");
  // The item is released once on every path: the catch releases and rethrows, and the normal path
  // releases after the block.
  TPelkItem& item = PelkMan->Acquire(this, source_, false, false);
  try {
    // The size is the item's size times zoom/256, so zoom 256 keeps the item's size.
    StoreWidth(Wrap32(std::int64_t{GetZoomX()} * item.Width() / 256));
    StoreHeight(Wrap32(std::int64_t{GetZoomY()} * item.Height() / 256));
    // After ReleaseSurfaces the own surface is null, so it is recreated before use.
    if (OwnPicture() == nullptr) ResetOwnSurface();
    TCustomDIBX& own = *OwnPicture();
    // The old mask is detached before it is freed, so GetMaskPlane never points at freed memory.
    SetOwnMask(nullptr);
    mask_.reset();
    // Only frame 0 is used. Without it, the own surface keeps its previous pixels and no mask is
    // set.
    if (const TPelkItemFrame* frame = item.Frame(0)) {
      TCustomDIBX& picture = frame->Surface();
      own.SetSize(picture.GetWidth(), picture.GetHeight(), picture.GetBitCount());
      own.ResetDirtyRect();
      own.Draw(picture);
      // The key and both rect lists travel with the copied pixels.
      own.ColorKey = picture.ColorKey;
      own.Rects1 = picture.Rects1;
      own.Rects2 = picture.Rects2;
      SetImageColorKey(frame->TransparentColor());
      if (TCustomDIBX* plane = frame->Mask()) {
        mask_ = std::make_unique<TDIBX>();
        // The frame's mask is copied into an 8-bit surface that this control owns.
        mask_->SetSize(plane->GetWidth(), plane->GetHeight(), 8);
        mask_->Draw(*plane);
        SetOwnMask(mask_.get());
      }
    }
  } catch (...) {
    item.Release(this);
    throw;
  }
  item.Release(this);
  TCustomDIBX& own = *OwnPicture();
  if (!own.IsEmpty() && brightness_ < 255) {
    // The darkening subtracts the same grey from each channel. Brightness 200 gives level 55, so
    // 55 is taken from red, green and blue.
    const std::int32_t level = 255 - brightness_;
    own.SubColorRect(own.GetBoundsRect(),
                     static_cast<std::uint32_t>(own.ColorToPixel(level | (level << 8) | (level << 16))));
  }
  Invalidate();
}

void TVornImage::RestoreSurfaces() {
  TVornCustomImage::RestoreSurfaces();
  // The source is reloaded only when no external surface is set and there is a source to load.
  if (GetExternalSurface() == nullptr && !source_.empty()) LoadSource();
}

// ---- film frames ----

void ApplyImageFrame(TVornCustomImage& control, const TImageFrameValues& frame) {
  if (frame.surface != nullptr) {
    // At 1:1 zoom, the stored size follows the frame's surface.
    if (control.GetZoomX() == 256) control.StoreWidth(frame.surface->GetWidth());
    if (control.GetZoomY() == 256) control.StoreHeight(frame.surface->GetHeight());
  }
  // A null parent leaves the current parent unchanged.
  if (frame.parent != nullptr) control.SetParent(frame.parent);
  control.SetExternalSurface(frame.surface);
  control.SetExternalMask(frame.mask);
  control.SetImageColorKey(frame.color_key);
  if (frame.surface != nullptr) {
    // This writes into the frame's surface itself. A negative key becomes -1, and any other value
    // is converted to that surface's pixel format.
    frame.surface->ColorKey = frame.color_key < 0 ? -1 : frame.surface->ColorToPixel(frame.color_key);
  }
  // Going through the setters turns a zoom of 0 or below into 1 and marks auto size as pending.
  control.SetZoomX(frame.zoom_x);
  control.SetZoomY(frame.zoom_y);
  control.SetPriority(frame.priority);
  control.SetFlipH(frame.flip_h);
  control.SetFlipV(frame.flip_v);
  control.SetOffsetX(frame.offset_x);
  control.SetOffsetY(frame.offset_y);
  control.SetLeft(frame.left);
  control.SetTop(frame.top);
  control.SetAngle(frame.angle);
  control.SetAlpha(frame.alpha);
  control.SetClipLeft(frame.clip.left);
  control.SetClipTop(frame.clip.top);
  // The clip's right and bottom edges become a width and a height, computed in 64 bits.
  control.SetClipWidth(Wrap32(std::int64_t{frame.clip.right} - frame.clip.left));
  control.SetClipHeight(Wrap32(std::int64_t{frame.clip.bottom} - frame.clip.top));
}

}  // namespace vorn
