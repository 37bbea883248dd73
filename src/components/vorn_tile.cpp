/*
 * Repeats one picture across the control's rectangle, shifted by a scroll and optionally spaced by
 * a distance on each axis. The picture comes from an image list for .pel sources, or from a film
 * motion for .vmn sources. PaintImage picks among three routes. A plain pattern fill or scaled
 * tiling is used when no distance counts. Stretch tiling with explicit steps is used when the
 * image has no content rectangles or is zoomed. Otherwise each content rectangle is drawn copy by
 * copy within the dirty area. Scroll, source, idle event and distances are saved after the base
 * fields and read back in the same order.
 */
#include "components/vorn_tile.h"

#include <algorithm>

#include "components/film_seam.h"
#include "components/picture_paint.h"
#include "components/unreadable_file.h"
#include "components/vorn_base_list.h"
#include "components/vorn_image_list.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"
#include "graphics/custom_dibx.h"

namespace vorn {

namespace {

// The zoom value treated as unscaled; the per-copy and pattern-fill routes require it on both
// axes.
constexpr std::int32_t kUnitZoom = 256;

// The step between copies in one direction: the distance once it is at least 1 and at least half
// the image, else the image's own size.
std::int64_t TileStep(std::int32_t distance, std::int32_t image_size) {
  // For example, with an image 100 wide, a distance of 30 (below 50) or 0 gives a step of 100, and
  // a distance of 60 gives 60.
  return distance >= 1 && distance >= image_size / 2 ? distance : image_size;
}

// The same test as TileStep; when it fails on both axes, the image is tiled edge to edge.
bool DistanceCounts(std::int32_t distance, std::int32_t image_size) {
  return distance >= 1 && distance >= image_size / 2;
}

// Where the pattern's first copy begins before the edge: the scroll taken modulo the step, a
// negative scroll counted back from the step.
std::int64_t Phase(std::int32_t scroll, std::int64_t step) {
  // With a step of 100, scroll 250 gives 50 and scroll -30 gives 70. Scroll -100 gives 100 rather
  // than 0.
  if (scroll >= 0) return scroll % step;
  return step - (-std::int64_t{scroll}) % step;
}

// The first place from `first` in steps of `step` at which a copy of `size` reaches past `low`.
std::int64_t FirstVisible(std::int64_t first, std::int64_t size, std::int64_t step, std::int64_t low) {
  // For example, first -70, size 40, step 100 and low 0: the copy ends at -30, so it skips (30/100
  // + 1) = 1 step and returns 30, whose copy reaches 70.
  if (first + size > low) return first;
  return first + ((low - (first + size)) / step + 1) * step;
}

}  // namespace

TVornTile::TVornTile(TVornBaseList* owner)
    : TVornCustomImages(owner), list_(std::make_unique<TVornImageList>(owner)) {}

TVornTile::~TVornTile() = default;

void TVornTile::Scrapped() {
  // Motion tracks are freed on scrap, but the motion itself is kept until Destroying.
  TVornCustomImages::Scrapped();
  if (motion_ != nullptr) motion_->FreeTracks();
}

void TVornTile::Destroying() {
  TVornCustomImages::Destroying();
  // External surfaces and mask are dropped before the list is cleared and the motion released.
  SetExternalSurface(nullptr);
  SetExternalMask(nullptr);
  list_->Clear();
  motion_.reset();
}

void TVornTile::SetSource(const std::string& value) {
  if (value == source_) return;
  // Invalidated before the change, so the area of the old picture is redrawn.
  Invalidate();
  source_ = value;
  // The frame index is reset and the own picture shrunk to nothing. Only a list with images
  // restores index 0; a .vmn source relies on the motion instead.
  SetIndex(-1);
  SetExternalSurface(nullptr);
  ResetOwnSurface();
  if (TCustomDIBX* own = OwnPicture()) own->SetSize(0, 0, own->GetBitCount());
  SetExternalMask(nullptr);
  list_->Clear();
  motion_.reset();
  const std::string extension = PictureExtension(value);
  if (extension == ".pel") {
    list_->LoadFromFile(value, false);
  } else if (extension == ".vmn") {
    motion_ = LoadControlFilm(*this, value);
  }
  if (list_->Count() > 0) SetIndex(0);
}

// Each setter skips an unchanged value, so it triggers no redraw.
void TVornTile::SetScrollX(std::int32_t value) {
  if (value == scroll_x_) return;
  scroll_x_ = value;
  Invalidate();
}

void TVornTile::SetScrollY(std::int32_t value) {
  if (value == scroll_y_) return;
  scroll_y_ = value;
  Invalidate();
}

void TVornTile::SetDistanceX(std::int32_t value) {
  if (value == distance_x_) return;
  distance_x_ = value;
  Invalidate();
}

void TVornTile::SetDistanceY(std::int32_t value) {
  if (value == distance_y_) return;
  distance_y_ = value;
  Invalidate();
}

std::int64_t TVornTile::LocalScreenLeft() const {
  std::int64_t left = HasMotion() ? GetMotionLeft() : GetLeft();
  // Both sides are shifted back by the parent's scroll, so the tile moves with its scrolled
  // parent.
  if (const TVornControl* parent = GetParent()) left -= parent->GetScrollX();
  return left;
}

std::int64_t TVornTile::LocalScreenTop() const {
  std::int64_t top = HasMotion() ? GetMotionTop() : GetTop();
  if (const TVornControl* parent = GetParent()) top -= parent->GetScrollY();
  return top;
}

void TVornTile::PaintImage() {
  TCustomDIBX* target = GetSurface();
  TCustomDIBX* image = GetImage();
  const std::int32_t alpha = GetAlpha();
  const std::int32_t zoom_x = GetZoomX();
  const std::int32_t zoom_y = GetZoomY();
  // Nothing is drawn without a surface and an image, with no opacity, an empty rectangle or a zoom
  // of 0 or less.
  if (target == nullptr || image == nullptr || alpha <= 0 || GetWidth() <= 0 || GetHeight() <= 0 || zoom_x <= 0 ||
      zoom_y <= 0) {
    return;
  }
  const std::int32_t image_width = image->GetWidth();
  const std::int32_t image_height = image->GetHeight();
  // An image without pixels has nothing to repeat, and its step of 0 would never end a row.
  if (image_width < 1 || image_height < 1) return;
  const TRect screen = TVornObject::GetScreenRect();
  TCustomDIBX* mask = GetMaskPlane();
  // A color key of -1 means no key, as ApplyTileFrame sets for negative keys.
  const bool use_key = image->ColorKey != -1;
  const bool flip_h = GetFlipH();
  const bool flip_v = GetFlipV();
  const auto opacity = static_cast<std::uint32_t>(alpha);

  if (!DistanceCounts(distance_x_, image_width) && !DistanceCounts(distance_y_, image_height)) {
    // The fast pattern fill is used only at unit zoom, with no key, no mask and full opacity;
    // otherwise the scaled tiling uses the mask when present.
    if (zoom_x == kUnitZoom && zoom_y == kUnitZoom && !use_key && mask == nullptr && alpha == 255) {
      target->FillPattern(screen, *image, scroll_x_, scroll_y_, flip_h, flip_v);
    } else if (mask != nullptr) {
      target->DrawScaledTiledMask(screen, zoom_x, zoom_y, *image, scroll_x_, scroll_y_, flip_h, flip_v, mask, opacity);
    } else {
      target->DrawScaledTiled(screen, zoom_x, zoom_y, *image, scroll_x_, scroll_y_, use_key, flip_h, flip_v, opacity);
    }
    return;
  }

  const std::int64_t step_x = TileStep(distance_x_, image_width);
  const std::int64_t step_y = TileStep(distance_y_, image_height);
  const std::vector<TRect>& parts = ContentRects(*image);
  // Without content rectangles, or when zoomed, the whole image bounds are stretch-tiled with the
  // steps computed above.
  if (parts.empty() || zoom_x != kUnitZoom || zoom_y != kUnitZoom) {
    const TRect bounds = image->GetBoundsRect();
    const int sx = static_cast<int>(step_x);
    const int sy = static_cast<int>(step_y);
    if (mask != nullptr) {
      target->StretchDrawMaskTiled(screen, sx, sy, zoom_x, zoom_y, *image, bounds, mask, flip_h, flip_v, opacity,
                                   scroll_x_, scroll_y_);
    } else {
      target->StretchDrawTiled(screen, sx, sy, zoom_x, zoom_y, *image, bounds, use_key, flip_h, flip_v, opacity,
                               scroll_x_, scroll_y_);
    }
    return;
  }

  // Copy by copy, each content rectangle on its own, within the dirty part of the screen rectangle.
  const TRect dirty = target->GetDirtyRect();
  // The screen rectangle is intersected with the dirty rectangle; an empty result draws nothing.
  const TRect clip{std::max(screen.left, dirty.left), std::max(screen.top, dirty.top),
                   std::min(screen.right, dirty.right), std::min(screen.bottom, dirty.bottom)};
  if (clip.left >= clip.right || clip.top >= clip.bottom) return;
  const TRect saved = target->DirtyRect;
  // The dirty rectangle is narrowed for the drawing calls below and restored at the end.
  target->SetDirtyRect(clip);
  const std::int64_t phase_x = Phase(scroll_x_, step_x);
  const std::int64_t phase_y = Phase(scroll_y_, step_y);
  for (const TRect& part : parts) {
    const std::int64_t part_width = std::int64_t{part.right} - part.left;
    const std::int64_t part_height = std::int64_t{part.bottom} - part.top;
    if (part_width < 1 || part_height < 1) continue;
    // A vertical flip counts the part's place from the image bottom. For an image 64 high and a
    // part from 10 to 20, the offset is 44 instead of 10. The phase then moves the first copy up.
    const std::int64_t row0 = std::int64_t{screen.top} + (flip_v ? image_height - std::int64_t{part.bottom} : part.top) - phase_y;
    const std::int64_t column0 =
        std::int64_t{screen.left} + (flip_h ? image_width - std::int64_t{part.right} : part.left) - phase_x;
    const std::int64_t bottom = std::min<std::int64_t>(screen.bottom, clip.bottom);
    const std::int64_t right = std::min<std::int64_t>(screen.right, clip.right);
    // The rows and columns start at the first copy that reaches into the clip, and run until the
    // copy's start passes the clip's far edge.
    for (std::int64_t y = FirstVisible(row0, part_height, step_y, clip.top); y < bottom; y += step_y) {
      for (std::int64_t x = FirstVisible(column0, part_width, step_x, clip.left); x < right; x += step_x) {
        DrawPictureAt(*target, static_cast<int>(x), static_cast<int>(y), *image, part, mask, alpha, flip_h, flip_v);
      }
    }
  }
  target->SetDirtyRect(saved);
}

TRect TVornTile::OpaqueRect() const {
  TCustomDIBX* image = GetImage();
  // The screen rectangle is reported opaque only when every pixel of the area is covered at full
  // opacity: unit zoom, no key, no mask and no spacing. Otherwise an empty rectangle is returned.
  if (image == nullptr || image->IsEmpty() || GetSurface() == nullptr || GetAlpha() != 255 ||
      GetZoomX() != kUnitZoom || GetZoomY() != kUnitZoom || image->ColorKey != -1 || GetMaskPlane() != nullptr ||
      DistanceCounts(distance_x_, image->GetWidth()) || DistanceCounts(distance_y_, image->GetHeight())) {
    return {};
  }
  return TVornObject::GetScreenRect();
}

bool TVornTile::Tick() {
  const bool scrap = TVornCustomImage::Tick();
  // A current motion drives the frames itself; only otherwise are the list frames stepped here.
  if (CurrentMotion() != nullptr) return scrap;
  StepFrames(true);
  return scrap;
}

void TVornTile::ReleaseSurfaces() {
  // The list is released before the base and restored after it; RetakeFrame then picks up the
  // current frame again.
  list_->ReleaseAll();
  TVornCustomImages::ReleaseSurfaces();
}

void TVornTile::RestoreSurfaces() {
  TVornCustomImages::RestoreSurfaces();
  list_->RestoreAll();
  RetakeFrame();
}

std::int64_t TVornTile::SavedRecordBytes() const {
  return TVornCustomImages::SavedRecordBytes() + SavedTextBytes(source_) + SavedTextBytes(on_idle_);
}

void TVornTile::SaveClassFields(TStream& stream) const {
  TVornCustomImages::SaveClassFields(stream);
  WriteIntToStream(stream, scroll_x_);
  WriteIntToStream(stream, scroll_y_);
  WriteStrToStream(stream, source_);
  WriteStrToStream(stream, on_idle_);
  WriteIntToStream(stream, distance_x_);
  WriteIntToStream(stream, distance_y_);
}

void TVornTile::LoadClassFields(TStream& stream, std::int32_t version) {
  TVornCustomImages::LoadClassFields(stream, version);
  // The frame shown before loading is kept, because SetSource resets the index; ShowSavedFrame
  // puts it back once all fields are read.
  const TSavedFrame kept = SavedFrame();
  scroll_x_ = ReadIntFromStream(stream);
  scroll_y_ = ReadIntFromStream(stream);
  ApplySavedFileName(*this, &TVornTile::SetSource, ReadStrFromStream(stream));
  on_idle_ = ReadStrFromStream(stream);
  distance_x_ = ReadIntFromStream(stream);
  distance_y_ = ReadIntFromStream(stream);
  ShowSavedFrame(kept);
}

void ApplyTileFrame(TVornTile& tile, const TTileFrameValues& frame) {
  tile.SetWidth(frame.width);
  tile.SetHeight(frame.height);
  if (frame.parent != nullptr) tile.SetParent(frame.parent);
  tile.SetExternalSurface(frame.surface);
  tile.SetExternalMask(frame.mask);
  tile.SetImageColorKey(frame.color_key);
  if (frame.surface != nullptr) {
    // The surface's own key is set as a pixel value, or -1 for a negative color key.
    frame.surface->ColorKey = frame.color_key < 0 ? -1 : frame.surface->ColorToPixel(frame.color_key);
  }
  tile.SetZoomX(frame.zoom_x);
  tile.SetZoomY(frame.zoom_y);
  tile.SetPriority(frame.priority);
  tile.SetDistanceX(frame.distance_x);
  tile.SetDistanceY(frame.distance_y);
  tile.SetFlipH(frame.flip_h);
  tile.SetFlipV(frame.flip_v);
  tile.SetOffsetX(frame.offset_x);
  tile.SetOffsetY(frame.offset_y);
  tile.SetLeft(frame.left);
  tile.SetTop(frame.top);
  tile.SetAlpha(frame.alpha);
  tile.SetScrollX(frame.scroll_x);
  tile.SetScrollY(frame.scroll_y);
  tile.SetClipLeft(frame.clip.left);
  tile.SetClipTop(frame.clip.top);
  // The clip is given as a rectangle and turned into width and height, with the difference wrapped
  // to 32 bits.
  tile.SetClipWidth(Wrap32(std::int64_t{frame.clip.right} - frame.clip.left));
  tile.SetClipHeight(Wrap32(std::int64_t{frame.clip.bottom} - frame.clip.top));
}

}  // namespace vorn
