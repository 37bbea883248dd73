/*
 * Routes window pointer events to the strip control under the pointer, or to the captured control
 * while one holds the pointer, passing coordinates relative to the target's WindowRect. Repaint
 * clips a request to the canvas, paints the whole control tree through a painter limited to that
 * area, and flushes only that area. Nested holds merge requests into one pending rectangle, which
 * is painted when the last hold ends. Timers and deactivation are handed to TToolbarButton97's
 * statics along with this form.
 */
#include "toolstrip/strip_form.h"

#include <algorithm>
#include <span>

#include "toolstrip/toolbar_button97.h"

namespace vorn {

TStripForm::TStripForm(platform::Window& window, platform::Clock& clock, platform::TextRenderer* font)
    : window_(window), clock_(clock), font_(font) {
  const platform::Size client = window.ClientSize();
  SetBounds(platform::Rect{0, 0, client.width, client.height});
}

TStripForm::~TStripForm() { captured_ = nullptr; }

platform::TextRenderer* TStripForm::Font() {
  // The source is asked once and then dropped, so later calls return the stored result, even a
  // null one.
  if (font_source_) {
    font_ = font_source_();
    font_source_ = nullptr;
  }
  return font_;
}

void TStripForm::Repaint(const platform::Rect& rect) {
  if (!painting_enabled_ || rect.empty()) return;
  if (update_holds_ > 0) {
    // While held, requests are merged with platform::Union into the single pending rectangle
    // instead of being painted.
    pending_ = platform::Union(pending_, rect);
    return;
  }
  platform::Framebuffer& canvas = window_.Canvas();
  const platform::Rect area = platform::Intersect(rect, canvas.bounds());
  if (area.empty()) return;
  TStripPainter painter(canvas, Font(), area);
  PaintTree(painter);
  window_.Flush(std::span<const platform::Rect>(&area, 1));
}

void TStripForm::ReleaseUpdates() {
  // A release with no hold does nothing. The pending rectangle is cleared before Repaint, which
  // then paints at once because the count is zero.
  if (update_holds_ > 0 && --update_holds_ == 0 && !pending_.empty()) {
    const platform::Rect rect = pending_;
    pending_ = platform::Rect{};
    Repaint(rect);
  }
}

TStripControl* TStripForm::ControlUnderCursor() {
  if (!pointer_inside_) return nullptr;
  TStripControl* hit = ControlAt(pointer_x_, pointer_y_);
  // ControlAt returning the form itself means no child control is under the pointer.
  return hit == this ? nullptr : hit;
}

void TStripForm::SetCapture(TStripControl* control) {
  if (control == captured_) return;
  captured_ = control;
  // The window is asked to capture or release only when the holder actually changes.
  window_.CaptureMouse(control != nullptr);
}

TStripControl* TStripForm::Target(int x, int y) {
  // A captured control receives every event, even one outside its bounds.
  if (captured_) return captured_;
  TStripControl* hit = ControlAt(x, y);
  return hit == this ? nullptr : hit;
}

bool TStripForm::WindowMouseDown(platform::MouseButton button, unsigned shift, int x, int y, bool double_click) {
  pointer_inside_ = true;
  pointer_x_ = x;
  pointer_y_ = y;
  TStripControl* target = Target(x, y);
  if (!target) return false;
  const platform::Rect r = target->WindowRect();
  // Converted to the target's own coordinates.
  target->MouseDown(button, shift, x - r.left, y - r.top, double_click);
  return true;
}

bool TStripForm::WindowMouseMove(unsigned shift, int x, int y) {
  pointer_inside_ = true;
  pointer_x_ = x;
  pointer_y_ = y;
  TStripControl* target = Target(x, y);
  // A move over anything but the hot button ends its hot state at once.
  TToolbarButton97* hot = TToolbarButton97::HotButton();
  // Only the hot button of this form is ended, not one belonging to another form.
  if (hot && hot != target && hot->Form() == this) hot->MouseLeft();
  if (!target) return false;
  const platform::Rect r = target->WindowRect();
  target->MouseMove(shift, x - r.left, y - r.top);
  return true;
}

bool TStripForm::WindowMouseUp(platform::MouseButton button, unsigned shift, int x, int y) {
  pointer_x_ = x;
  pointer_y_ = y;
  TStripControl* target = Target(x, y);
  if (!target) return false;
  const platform::Rect r = target->WindowRect();
  target->MouseUp(button, shift, x - r.left, y - r.top);
  return true;
}

void TStripForm::WindowMouseLeave() { pointer_inside_ = false; }

void TStripForm::SetActive(bool active) {
  active_ = active;
  if (active) return;
  // The holder of the pointer abandons its mode when the window loses focus.
  if (TStripControl* held = captured_) held->CancelMode();
  TToolbarButton97::ApplicationDeactivated(this);
}

void TStripForm::PollTimers() { TToolbarButton97::PollTimers(this); }

std::optional<std::uint32_t> TStripForm::NextTimerDue() { return TToolbarButton97::NextTimerDue(this); }

}  // namespace vorn
