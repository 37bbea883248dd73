/*
 * Paints a preview of one image frame: a mid-grey bitmap the size of the owning track's picture,
 * with the frame's surface drawn at its own offset through its mask. The preview is then copied
 * onto a canvas, either placed at a corner and cut to a rectangle, or stretched from a source part
 * onto a destination. Both drawing methods build the bitmap again on every call through
 * PaintPreview, and they draw nothing when it reports that there is nothing to show.
 */
#include <algorithm>

#include "components/pelk_collection.h"
#include "components/picture_paint.h"
#include "graphics/canvas.h"
#include "graphics/dibx.h"
#include "motion/image_frame_list.h"

namespace vorn {

namespace {

// The frame on mid grey, as large as its track's picture; false when there is nothing to show.
bool PaintPreview(const TImageFrame& frame, TDIBX& picture) {
  const std::int32_t width = frame.Owner().GetWidth();
  const std::int32_t height = frame.Owner().GetHeight();
  // A track size of 0 or less in either direction leaves nothing to paint.
  if (width < 1 || height < 1) return false;
  TCustomDIBX& source = frame.Frame().Surface();
  picture.SetSize(width, height, source.GetBitCount());
  // A bitmap still empty after sizing also counts as nothing to show.
  if (picture.IsEmpty()) return false;
  picture.Fill(static_cast<std::uint32_t>(picture.ColorToPixel(TImageFrame::kPreviewGrey)));
  DrawPictureAt(picture, frame.Frame().OffsetX(), frame.Frame().OffsetY(), source, source.GetBoundsRect(),
                frame.Frame().Mask(), 255, false, false);
  return true;
}

}  // namespace

void TImageFrame::DrawPreview(TCanvas& canvas, std::int32_t x, const TRect& rect, std::int32_t y) {
  TDIBX picture;
  if (!PaintPreview(*this, picture)) return;
  // The picture's top-left corner at (x, y), cut to the rectangle.
  const std::int64_t left = std::max<std::int64_t>(x, rect.left);
  const std::int64_t top = std::max<std::int64_t>(y, rect.top);
  const std::int64_t right = std::min<std::int64_t>(std::int64_t{x} + picture.GetWidth(), rect.right);
  const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{y} + picture.GetHeight(), rect.bottom);
  if (left >= right || top >= bottom) return;
  const TRect destination{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                          static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)};
  // The source is the destination shifted back by (x, y) into picture coordinates; in the same
  // example its columns run from 0 to 40.
  const TRect source{static_cast<std::int32_t>(left - x), static_cast<std::int32_t>(top - y),
                     static_cast<std::int32_t>(right - x), static_cast<std::int32_t>(bottom - y)};
  canvas.CopyRect(destination, *picture.GetCanvas(), source);
}

void TImageFrame::DrawPreviewStretched(TCanvas& canvas, const TRect& destination, const TRect& source) {
  TDIBX picture;
  if (!PaintPreview(*this, picture)) return;
  canvas.CopyRect(destination, *picture.GetCanvas(), source);
}

}  // namespace vorn
