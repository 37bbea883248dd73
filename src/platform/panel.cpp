/*
 * Draws into a rectangle of a window's client area and tracks the part it repainted, clipping
 * every draw to the panel below any covering strip.
 */
#include "platform/panel.h"

#include <algorithm>

namespace vorn::platform {

Rect Panel::Visible() const {
  Rect visible = bounds_;
  // Covered rows are cut from the top: top 10, height 100, cover 30 leaves top 30, height 80. A
  // cover past the bottom leaves height 0.
  if (covered_above_ > visible.top) {
    const int cut = std::min(covered_above_, visible.bottom()) - visible.top;
    visible.top += cut;
    visible.height -= cut;
  }
  return visible;
}

Rect Panel::Blit(const SourcePixels& src, const Rect& src_rect, const Rect& dest) {
  if (log_ != nullptr) log_->push_back(PanelBlit{src_rect, dest, src.format});
  // repainted_ stays in panel coordinates, clipped to the panel; only the window gets client
  // coordinates.
  repainted_ = Union(repainted_, Intersect(dest, Rect{0, 0, bounds_.width, bounds_.height}));
  const Rect client_dest{bounds_.left + dest.left, bounds_.top + dest.top, dest.width, dest.height};
  return window_.PresentPixels(src, src_rect, client_dest, Visible());
}

void Panel::StretchDraw(const PixelView& pixels, const Rect& source) {
  repainted_ = Rect{0, 0, bounds_.width, bounds_.height};
  const Rect touched = StretchBlit(window_.Canvas(), pixels, source, bounds_, Visible());
  if (!touched.empty()) window_.Flush(std::span<const Rect>(&touched, 1));
}

}  // namespace vorn::platform
