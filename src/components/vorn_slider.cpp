/*
 * Implements a slider and a scrollbar control built from three pictures, each a strip of equal
 * cells: a bar with an empty and a full half, a thumb with three states, and a button strip
 * holding two buttons of three states each. UpdateSize derives the part sizes and the control size
 * from the pictures. UpdatePosition maps the value to the pixel offset position_, from which the
 * bar, thumb and button rectangles are laid out. Mouse handling is a state machine (idle,
 * dragging, a button held, tracking toward min or max), with repeats driven from MouseStepEnd.
 * Every user change goes through ChangeValueByUser, which clamps the value and posts the notify
 * event.
 */
#include "components/vorn_slider.h"

#include <algorithm>
#include <limits>

#include "components/fixed_point.h"
#include "components/pelk_collection.h"
#include "components/press_repeat.h"
#include "components/vorn_base_list.h"
#include "components/vorn_image_list.h"
#include "engine/engine_values.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"
#include "foundation/vocabulary_codes.h"
#include "graphics/custom_dibx.h"
#include "platform/key_codes.h"

namespace vorn {

namespace {

// Hover and press states index these cells: 0 normal, 1 hover, 2 pressed, and the second button's
// cells start at 3.
constexpr int kThumbCells = 3;
constexpr int kButtonCells = 6;
constexpr int kBarHalves = 2;
// Fields appended to the record later are read only from records at least this new.
constexpr std::int32_t kFirstVersionWithCaptureMask = 119;
constexpr std::int32_t kFirstVersionWithBarSize = 128;
// An ignore-mouse mode of 1 turns off every hover state.
constexpr std::uint8_t kIgnoreAll = 1;

// Null when the list holds no image, which callers treat as a missing picture.
TPelkItemFrame* FirstFrame(const TVornImageList& list) {
  TVornImageData* data = list.GetItem(0);
  return data != nullptr ? &data->Frame() : nullptr;
}

// Cell width truncates: a 100-pixel strip of 3 cells gives 33-pixel cells, so cell 2 spans x 66 to
// 99.
TRect CellOf(const TPelkItemFrame& frame, int cell, int cells) {
  const int width = frame.Surface().GetWidth() / cells;
  const int height = frame.Surface().GetHeight();
  return TRect{cell * width, 0, (cell + 1) * width, height};
}

}  // namespace

TVornSlider::TVornSlider(TVornBaseList* owner) : TVornControl(owner) {
  // Each picture slot gets its list up front, so pictures_[which] is never null.
  for (auto& picture : pictures_) picture = std::make_unique<TVornImageList>(owner);
}

TVornSlider::~TVornSlider() = default;

// ---- properties ----

std::int32_t TVornSlider::ClampedValue() const {
  // SetValue stores values unclamped, so clamping happens on read: min 0, max 10, value 15 gives
  // 10. With min 5 and max 2, a value of 3 becomes 5 and then 2.
  std::int32_t value = value_;
  if (value < min_) value = min_;
  if (value > max_) value = max_;
  return value;
}

void TVornSlider::SetMin(std::int32_t value) {
  // Setters return early on an unchanged value so they do not redraw or recompute needlessly.
  if (value == min_) return;
  min_ = value;
  UpdatePosition();
}

void TVornSlider::SetMax(std::int32_t value) {
  if (value == max_) return;
  max_ = value;
  UpdatePosition();
}

void TVornSlider::SetValue(std::int32_t value) {
  if (value == value_) return;
  value_ = value;
  UpdatePosition();
}

void TVornSlider::SetAlpha(std::int32_t value) {
  if (value == alpha_) return;
  alpha_ = value;
  Invalidate();
}

void TVornSlider::SetPaused(bool value) {
  paused_ = value ? 1 : 0;
  // Reapplied so a paused control drops any hover state at once.
  ApplyHoverRule();
}

void TVornSlider::SetOrientation(std::uint8_t value) {
  if (value == orientation_) return;
  orientation_ = value;
  UpdateSize();
}

void TVornSlider::SetBarSize(std::int32_t value) {
  if (value == bar_size_) return;
  bar_size_ = value;
  UpdateSize();
}

void TVornSlider::SetPicture(TPicture which, const std::string& value) {
  std::string& stored = sources_[which];
  if (value == stored) return;
  stored = value;
  TVornImageList& list = *pictures_[which];
  list.Clear();
  // An empty path leaves the list empty, so that part measures 0 by 0.
  if (!value.empty()) list.LoadFromFile(value, false);
  UpdateSize();
}

void TVornSlider::UpdateSize() {
  // A missing picture measures 0, and a width that does not divide evenly drops the remainder.
  auto size_of = [this](TPicture which, int cells, std::int64_t& width, std::int64_t& height) {
    const TPelkItemFrame* frame = FirstFrame(*pictures_[which]);
    width = frame != nullptr ? frame->Surface().GetWidth() / cells : 0;
    height = frame != nullptr ? frame->Surface().GetHeight() : 0;
  };
  size_of(kBar, kBarHalves, bar_w_, bar_h_);
  size_of(kThumb, kThumbCells, thumb_w_, thumb_h_);
  size_of(kButton, kButtonCells, button_w_, button_h_);
  // A positive bar size replaces only the bar's length along its axis; its thickness still comes
  // from the picture.
  if (bar_size_ > 0) (IsVertical() ? bar_h_ : bar_w_) = bar_size_;
  std::int64_t width = 0;
  std::int64_t height = 0;
  if (bar_w_ > 0 && bar_h_ > 0) {
    // A slider's thumb overhangs each bar end by half its length, so a whole thumb length is
    // added. Horizontal example: bar 200, thumb 30, buttons 20 each gives 200 + 30 + 40 = 270
    // wide. A scrollbar's thumb runs inside the bar and adds nothing.
    const std::int64_t thumb_part = IsScrollbar() ? 0 : 1;
    if (IsVertical()) {
      width = std::max({bar_w_, thumb_w_, button_w_});
      height = bar_h_ + thumb_part * thumb_h_ + 2 * button_h_;
    } else {
      width = bar_w_ + thumb_part * thumb_w_ + 2 * button_w_;
      height = std::max({bar_h_, thumb_h_, button_h_});
    }
  }
  SetWidth(Wrap32(width));
  SetHeight(Wrap32(height));
  UpdatePosition();
}

void TVornSlider::UpdatePosition() {
  // Position is (clamped value - min) scaled from Range() to the pixel length through
  // MulDivHalfEven. With min 0, value 5, Range() 10 and a length of 200, that gives 100. A
  // scrollbar's length excludes the thumb so the thumb stays inside the bar. A range of zero or
  // less pins the position to 0.
  const std::int64_t range = Range();
  std::int64_t position = 0;
  if (range > 0) {
    const std::int64_t length = IsScrollbar() ? BarLength() - ThumbLength() : BarLength();
    position = MulDivHalfEven(std::int64_t{ClampedValue()} - min_, length, range);
  }
  position_ = position;
  Invalidate();
}

// ---- layout ----

TRect64 TVornSlider::BarRect() const {
  // Centred across the axis; along it, the bar starts after the first button plus, for a slider,
  // half a thumb.
  const std::int64_t left = GetScreenLeft();
  const std::int64_t top = GetScreenTop();
  const std::int64_t offset = IsScrollbar() ? 0 : 1;
  if (IsVertical()) {
    return TRect64::Bounds(left + (std::int64_t{GetWidth()} - bar_w_) / 2,
                           top + button_h_ + offset * (thumb_h_ / 2), bar_w_, bar_h_);
  }
  return TRect64::Bounds(left + button_w_ + offset * (thumb_w_ / 2), top + (std::int64_t{GetHeight()} - bar_h_) / 2,
                         bar_w_, bar_h_);
}

TRect64 TVornSlider::ThumbRect() const {
  const std::int64_t left = GetScreenLeft();
  const std::int64_t top = GetScreenTop();
  if (IsVertical()) {
    // A vertical slider grows upward: the thumb's centre lands at the bar's bottom minus
    // position_. A vertical scrollbar counts downward from its top button.
    const std::int64_t y = IsScrollbar() ? button_h_ + position_ : button_h_ + bar_h_ - position_;
    return TRect64::Bounds(left + (std::int64_t{GetWidth()} - thumb_w_) / 2, top + y, thumb_w_, thumb_h_);
  }
  // For a horizontal slider the bar starts half a thumb after the button, so the thumb's centre
  // sits at bar.left + position_.
  return TRect64::Bounds(left + button_w_ + position_, top + (std::int64_t{GetHeight()} - thumb_h_) / 2, thumb_w_,
                         thumb_h_);
}

TRect64 TVornSlider::ButtonRect(int which) const {
  const std::int64_t left = GetScreenLeft();
  const std::int64_t top = GetScreenTop();
  if (IsVertical()) {
    // Button 0 sits at the start (top or left), button 1 at the far end.
    const std::int64_t y = which == 0 ? 0 : std::int64_t{GetHeight()} - button_h_;
    return TRect64::Bounds(left + (std::int64_t{GetWidth()} - button_w_) / 2, top + y, button_w_, button_h_);
  }
  const std::int64_t x = which == 0 ? 0 : std::int64_t{GetWidth()} - button_w_;
  return TRect64::Bounds(left + x, top + (std::int64_t{GetHeight()} - button_h_) / 2, button_w_, button_h_);
}

// ---- hit tests ----

TPoint TVornSlider::Pointer() const {
  // Falls back to the owner's active layer; with no layer at all the pointer reads as (0, 0).
  TVornBase* layer = GetBase();
  if (layer == nullptr && GetOwner() != nullptr) layer = GetOwner()->ActiveLayer();
  if (layer == nullptr) return {};
  return {layer->Mouse().x, layer->Mouse().y};
}

bool TVornSlider::OnBar(TPoint point) const {
  const TRect64 bar = BarRect();
  if (!bar.Contains(point.x, point.y)) return false;
  const TPelkItemFrame* frame = FirstFrame(*pictures_[kBar]);
  // Without a bar picture the rectangle alone decides; a picture with an empty cell never hits.
  if (frame == nullptr) return true;
  const std::int64_t half = frame->Surface().GetWidth() / kBarHalves;
  const std::int64_t height = frame->Surface().GetHeight();
  if (half <= 0 || height <= 0) return false;
  // A bar longer than its picture repeats it.
  return MaskCovers(*frame, (point.x - bar.left) % half, (point.y - bar.top) % height);
}

bool TVornSlider::OnThumb(TPoint point) const {
  const TRect64 thumb = ThumbRect();
  if (!thumb.Contains(point.x, point.y)) return false;
  // A capture mask of 0 makes the thumb's whole rectangle hit.
  if (capture_mask_ == 0) return true;
  const TPelkItemFrame* frame = FirstFrame(*pictures_[kThumb]);
  return frame == nullptr || MaskCovers(*frame, point.x - thumb.left, point.y - thumb.top);
}

bool TVornSlider::OnButton(int which, TPoint point) const {
  const TRect64 button = ButtonRect(which);
  if (!button.Contains(point.x, point.y)) return false;
  const TPelkItemFrame* frame = FirstFrame(*pictures_[kButton]);
  if (frame == nullptr) return true;
  // The second button's normal cell starts 3 cells in.
  const std::int64_t cell = which == 0 ? 0 : 3;
  return MaskCovers(*frame, cell * button_w_ + point.x - button.left, point.y - button.top);
}

void TVornSlider::SetStates(std::int32_t thumb, std::int32_t first, std::int32_t second) {
  // Redraws only when a state actually changes.
  if (thumb == thumb_state_ && first == button_state_[0] && second == button_state_[1]) return;
  thumb_state_ = thumb;
  button_state_ = {first, second};
  Invalidate();
}

void TVornSlider::ApplyHoverRule() {
  // No range, ignoring all mouse input, or being paused all clear the hover states.
  if (Range() <= 0 || GetIgnoreMouse() == kIgnoreAll || paused_ != 0) {
    SetStates(0, 0, 0);
    return;
  }
  const TPoint point = Pointer();
  SetStates(OnThumb(point) ? 1 : 0, OnButton(0, point) ? 1 : 0, OnButton(1, point) ? 1 : 0);
}

// ---- value changes ----

void TVornSlider::PostPlain(const std::string& label, std::uint8_t code) {
  TVornBaseList* scene = GetOwner();
  if (scene != nullptr && CanPostEvent(scene->Events(), *this, label, code, TPostKind::kPlain)) {
    scene->Events().PostEvent(this, label, nullptr, code);
  }
}

void TVornSlider::ChangeValueByUser(std::int64_t value) {
  // Clamped in 64 bits before narrowing, so a step past the int32 limits cannot wrap.
  if (value < min_) value = min_;
  if (value > max_) value = max_;
  const auto clamped = static_cast<std::int32_t>(value);
  // No event when the clamped value does not move, for example when pressing past max.
  if (clamped == ClampedValue()) return;
  SetValue(clamped);
  TVornBaseList* scene = GetOwner();
  // The notify event carries the new value as its single argument.
  if (scene != nullptr && CanPostEvent(scene->Events(), *this, on_notify_, PR_ONNOTIFY, TPostKind::kPlain)) {
    TArrayString arguments;
    arguments.Add(std::to_string(clamped));
    scene->Events().PostEvent(this, on_notify_, &arguments, PR_ONNOTIFY);
  }
}

void TVornSlider::DragTo(TPoint point) {
  // Inverse of UpdatePosition. Horizontal example: bar.left 100, length 200, Range() 10, pointer x
  // 160 and offset 0 give 60 * 10 / 200 = 3, so the value becomes min + 3.
  const TRect64 bar = BarRect();
  const std::int64_t range = Range();
  std::int64_t length;
  std::int64_t distance;
  if (IsScrollbar()) {
    length = BarLength() - ThumbLength();
    distance = AlongAxis(point) - (IsVertical() ? bar.top : bar.left) - drag_offset_;
  } else if (IsVertical()) {
    length = bar_h_;
    // A vertical slider measures up from the bar's bottom, so the offset is added and the pointer
    // subtracted, and the bottom pixel row maps to 0.
    distance = bar_h_ + bar.top + drag_offset_ - point.y - 1;
  } else {
    length = bar_w_;
    distance = point.x - bar.left - drag_offset_;
  }
  // Guards the division when there is no bar length or no range.
  if (length <= 0 || range <= 0) return;
  ChangeValueByUser(std::int64_t{min_} + MulDivHalfEven(range, distance, length));
}

void TVornSlider::ButtonStep(int which) {
  // The vertical slider grows upward: its top button adds.
  const bool adds = (which == 1) != (IsVertical() && !IsScrollbar());
  // Example: small change 5 at value 7 gives 12 when adding, else 2.
  ChangeValueByUser(std::int64_t{ClampedValue()} + (adds ? std::int64_t{small_change_} : -std::int64_t{small_change_}));
}

bool TVornSlider::TrackContinues(TPoint point) const {
  if (!OnBar(point)) return false;
  const TRect64 thumb = ThumbRect();
  const std::int64_t along = AlongAxis(point);
  const std::int64_t start = IsVertical() ? thumb.top : thumb.left;
  const std::int64_t end = IsVertical() ? thumb.bottom : thumb.right;
  // Tracking continues only while the pointer stays on the bar and on the side of the thumb it
  // moves toward, so it stops once the thumb passes the pointer.
  return mouse_state_ == kTrackToMin ? along < start : along >= end;
}

// ---- mouse ----

void TVornSlider::MouseMove() {
  // Hover is recomputed only while idle; a drag follows the pointer instead.
  if (mouse_state_ == kIdle) {
    ApplyHoverRule();
  } else if (mouse_state_ == kDragging) {
    DragTo(Pointer());
  }
  TVornControl::MouseMove();
}

void TVornSlider::MouseOut(TVornObject* next) {
  // During a press the pressed states stay as they are.
  if (mouse_state_ == kIdle) SetStates(0, 0, 0);
  TVornControl::MouseOut(next);
}

void TVornSlider::LBtnDown() {
  const std::uint8_t mode = GetIgnoreMouse();
  TVornBase* layer = GetBase();
  // Presses count only in ignore modes 0 and 4, with a range of at least 1 and a layer. The thumb
  // and button checks use the states from the last hover rule, not a fresh hit test, with the
  // thumb taking priority over the buttons and the buttons over the bar.
  if (mouse_state_ == kIdle && (mode == 0 || mode == 4) && Range() >= 1 && layer != nullptr) {
    const TPoint point = Pointer();
    bool captured = true;
    if (thumb_state_ == 1) {
      PostPlain(on_hold_, PR_ONHOLD);
      const TRect64 thumb = ThumbRect();
      drag_offset_ = AlongAxis(point) - (IsVertical() ? thumb.top : thumb.left);
      // A slider's position_ marks the thumb's centre, so the offset is taken from the centre and
      // the thumb does not jump when the drag starts.
      if (!IsScrollbar()) drag_offset_ -= ThumbLength() / 2;
      SetStates(2, button_state_[0], button_state_[1]);
      mouse_state_ = kDragging;
    } else if (button_state_[0] == 1 || button_state_[1] == 1) {
      const int which = button_state_[0] == 1 ? 0 : 1;
      ButtonStep(which);
      SetStates(thumb_state_, which == 0 ? 2 : button_state_[0], which == 1 ? 2 : button_state_[1]);
      // The first repeat waits longer than the later ones.
      countdown_ = kFirstRepeatMs;
      mouse_state_ = which == 0 ? kFirstHeld : kSecondHeld;
    } else if (OnBar(point)) {
      if (IsScrollbar()) {
        track_pressed_ = true;
        countdown_ = kFirstRepeatMs;
        const TRect64 thumb = ThumbRect();
        // The direction depends on which side of the thumb's start the press lies.
        mouse_state_ = (IsVertical() ? thumb.top : thumb.left) < AlongAxis(point) ? kTrackToMax : kTrackToMin;
        const std::int64_t step = TrackStep();
        ChangeValueByUser(std::int64_t{ClampedValue()} + (mouse_state_ == kTrackToMax ? step : -step));
        Invalidate();
      } else {
        // A press on a slider's bar jumps the thumb's centre to the pointer and keeps dragging
        // from there.
        PostPlain(on_hold_, PR_ONHOLD);
        SetStates(2, button_state_[0], button_state_[1]);
        mouse_state_ = kDragging;
        drag_offset_ = 0;
        DragTo(point);
      }
    } else {
      captured = false;
    }
    // Only a press the control handled takes the left-button capture.
    if (captured) {
      layer->Mouse().capture |= kLeftCapture;
      layer->Mouse().left_pressed = 0;
    }
  }
  TVornControl::LBtnDown();
}

void TVornSlider::LBtnUp() {
  if (mouse_state_ != kIdle) {
    // The release event is sent only after a drag, matching the hold event.
    if (mouse_state_ == kDragging) PostPlain(on_release_, PR_ONRELEASE);
    mouse_state_ = kIdle;
    if (track_pressed_) {
      track_pressed_ = false;
      Invalidate();
    }
    ApplyHoverRule();
  }
  TVornControl::LBtnUp();
  // The capture bit is cleared even when no press was active.
  if (TVornBase* layer = GetBase()) layer->Mouse().capture &= ~kLeftCapture;
}

void TVornSlider::MouseStepEnd() {
  // Depends on the held and tracking states being ordered kFirstHeld, kSecondHeld, kTrackToMin,
  // kTrackToMax.
  if (mouse_state_ < kFirstHeld || mouse_state_ > kTrackToMax) return;
  const TPoint point = Pointer();
  if (mouse_state_ >= kTrackToMin) {
    // The pressed look of the track follows the pointer every frame, not only on repeat.
    const bool on = TrackContinues(point);
    if (on != track_pressed_) {
      track_pressed_ = on;
      Invalidate();
    }
  }
  // Steps happen only when AdvancePressRepeat reports the countdown as due.
  const bool due = AdvancePressRepeat(countdown_, FrameDelta);
  if (!due) return;
  if (mouse_state_ <= kSecondHeld) {
    const int which = mouse_state_ == kFirstHeld ? 0 : 1;
    // Moving off a held button shows it normal and skips the step; moving back on resumes
    // stepping.
    const std::int32_t state = OnButton(which, point) ? 2 : 0;
    SetStates(thumb_state_, which == 0 ? state : button_state_[0], which == 1 ? state : button_state_[1]);
    if (state == 2) ButtonStep(which);
    return;
  }
  if (track_pressed_) {
    const std::int64_t step = TrackStep();
    ChangeValueByUser(std::int64_t{ClampedValue()} + (mouse_state_ == kTrackToMax ? step : -step));
  }
}

// ---- keys ----

void TVornSlider::KeyRepeat() {
  if (TVornBaseList* scene = GetOwner()) {
    int more;
    int less;
    // Right increases a horizontal control, Down a vertical scrollbar and Up a vertical slider;
    // when both keys are pushed, the increasing key wins.
    if (!IsVertical()) {
      more = platform::kVkRight;
      less = platform::kVkLeft;
    } else if (IsScrollbar()) {
      more = platform::kVkDown;
      less = platform::kVkUp;
    } else {
      more = platform::kVkUp;
      less = platform::kVkDown;
    }
    const std::int64_t step = small_change_;
    if (scene->GetKeyPush(more)) {
      ChangeValueByUser(std::int64_t{ClampedValue()} + step);
    } else if (scene->GetKeyPush(less)) {
      ChangeValueByUser(std::int64_t{ClampedValue()} - step);
    }
  }
  TVornControl::KeyRepeat();
}

// ---- paint ----

void TVornSlider::Paint() {
  TCustomDIBX* surface = GetSurface();
  // Skipped when there is no bar image, so the thumb and buttons are not drawn either.
  if (surface != nullptr && GetVisible() && GetWidth() != 0 && GetHeight() != 0 && pictures_[kBar]->Count() > 0) {
    const TRect saved = surface->GetDirtyRect();
    TRect visible;
    // The surface's dirty rectangle is narrowed to the control while painting and then restored,
    // so the caller's region is left untouched.
    if (ClipRect64(TRect64::Bounds(GetScreenLeft(), GetScreenTop(), GetWidth(), GetHeight()), saved, visible)) {
      surface->ResetDirtyRect();
      surface->SetDirtyRect(visible);
      PaintOwn(*surface);
      surface->ResetDirtyRect();
      surface->SetDirtyRect(saved);
    }
  }
  TVornControl::Paint();
}

void TVornSlider::PaintBar(TCustomDIBX& surface, const TRect64& bar) {
  const TPelkItemFrame* frame = FirstFrame(*pictures_[kBar]);
  if (frame == nullptr) return;
  const TRect empty_half = CellOf(*frame, 0, kBarHalves);
  const TRect full_half = CellOf(*frame, 1, kBarHalves);
  const bool vertical = IsVertical();
  // The pattern is anchored at the bar's start: the left edge, or the bottom edge when vertical.
  auto tile = [&](const TRect& source, const TRect64& part) {
    if (part.IsEmpty()) return;
    // The tile offsets anchor the pattern so that filled and empty parts line up.
    PaintTiled(surface, *frame, source, part, alpha_, false, false, vertical ? 0 : part.left - bar.left,
               vertical ? part.top - bar.bottom : 0);
  };
  if (!IsScrollbar()) {
    // A slider fills from its start to position_ with the full half. Horizontal example: bar.left
    // 100, width 200 and position 60 give full from 100 to 160 and empty from 160 to 300.
    const std::int64_t filled = std::clamp<std::int64_t>(position_, 0, BarLength());
    if (vertical) {
      tile(full_half, {bar.left, bar.bottom - filled, bar.right, bar.bottom});
      tile(empty_half, {bar.left, bar.top, bar.right, bar.bottom - filled});
    } else {
      tile(full_half, {bar.left, bar.top, bar.left + filled, bar.bottom});
      tile(empty_half, {bar.left + filled, bar.top, bar.right, bar.bottom});
    }
    return;
  }
  // A scrollbar shows only the empty half unless a track press is active.
  if (!track_pressed_ || (mouse_state_ != kTrackToMin && mouse_state_ != kTrackToMax)) {
    tile(empty_half, bar);
    return;
  }
  const TRect64 thumb = ThumbRect();
  // While tracking, the bar is split at the thumb's centre, and the side the track moves toward is
  // drawn with the full half.
  const std::int64_t middle = std::clamp<std::int64_t>(
      vertical ? thumb.top + thumb.Height() / 2 : thumb.left + thumb.Width() / 2, vertical ? bar.top : bar.left,
      vertical ? bar.bottom : bar.right);
  const TRect64 before = vertical ? TRect64{bar.left, bar.top, bar.right, middle}
                                  : TRect64{bar.left, bar.top, middle, bar.bottom};
  const TRect64 after = vertical ? TRect64{bar.left, middle, bar.right, bar.bottom}
                                 : TRect64{middle, bar.top, bar.right, bar.bottom};
  const bool to_min = mouse_state_ == kTrackToMin;
  tile(to_min ? full_half : empty_half, before);
  tile(to_min ? empty_half : full_half, after);
}

void TVornSlider::PaintOwn(TCustomDIBX& surface) {
  // The bar is painted first so the thumb and buttons cover it.
  PaintBar(surface, BarRect());
  auto cell = [&](TPicture which, int index, int cells, const TRect64& place) {
    const TPelkItemFrame* frame = FirstFrame(*pictures_[which]);
    if (frame == nullptr || place.IsEmpty()) return;
    TRect visible;
    if (!ClipRect64(place, surface.GetDirtyRect(), visible)) return;
    frame->Draw(surface, static_cast<int>(place.left), static_cast<int>(place.top), alpha_, false, false,
                CellOf(*frame, index, cells));
  };
  // The thumb is hidden when there is no range, matching the hit tests.
  if (thumb_w_ > 0 && thumb_h_ > 0 && Range() > 0) cell(kThumb, thumb_state_, kThumbCells, ThumbRect());
  if (button_w_ >= 1 && button_h_ >= 1) {
    cell(kButton, button_state_[0], kButtonCells, ButtonRect(0));
    cell(kButton, button_state_[1] + 3, kButtonCells, ButtonRect(1));
  }
}

// ---- record ----

std::int64_t TVornSlider::SavedRecordBytes() const {
  // Adds the seven strings that SaveClassFields writes on top of the base record.
  return TVornControl::SavedRecordBytes() + SavedTextBytes(sources_[0]) + SavedTextBytes(sources_[1]) +
         SavedTextBytes(sources_[2]) + SavedTextBytes(on_notify_) + SavedTextBytes(on_hold_) +
         SavedTextBytes(on_release_) + SavedTextBytes(on_idle_);
}

void TVornSlider::SaveClassFields(TStream& stream) const {
  // This field order is the record format; LoadClassFields reads it in the same order. The capture
  // mask and bar size come last so older records end before them.
  TVornControl::SaveClassFields(stream);
  for (const std::string& source : sources_) WriteStrToStream(stream, source);
  WriteIntToStream(stream, min_);
  WriteIntToStream(stream, max_);
  WriteIntToStream(stream, value_);
  WriteIntToStream(stream, small_change_);
  WriteIntToStream(stream, alpha_);
  WriteByteToStream(stream, paused_);
  WriteByteToStream(stream, orientation_);
  WriteStrToStream(stream, on_notify_);
  WriteStrToStream(stream, on_hold_);
  WriteStrToStream(stream, on_release_);
  WriteStrToStream(stream, on_idle_);
  WriteByteToStream(stream, capture_mask_);
  WriteIntToStream(stream, bar_size_);
}

void TVornSlider::LoadClassFields(TStream& stream, std::int32_t version) {
  TVornControl::LoadClassFields(stream, version);
  // The three picture paths are read in slot order: bar, thumb, button.
  SetSource(ReadStrFromStream(stream));
  SetThumbSource(ReadStrFromStream(stream));
  SetButtonSource(ReadStrFromStream(stream));
  min_ = ReadIntFromStream(stream);
  max_ = ReadIntFromStream(stream);
  value_ = ReadIntFromStream(stream);
  small_change_ = ReadIntFromStream(stream);
  alpha_ = ReadIntFromStream(stream);
  paused_ = ReadByteFromStream(stream);
  orientation_ = ReadByteFromStream(stream);
  ReadStrFromStream(stream, on_notify_);
  ReadStrFromStream(stream, on_hold_);
  ReadStrFromStream(stream, on_release_);
  ReadStrFromStream(stream, on_idle_);
  if (version >= kFirstVersionWithCaptureMask) capture_mask_ = ReadByteFromStream(stream);
  if (version >= kFirstVersionWithBarSize) bar_size_ = ReadIntFromStream(stream);
  // A press cannot survive a load, so the mouse state starts idle.
  mouse_state_ = kIdle;
  track_pressed_ = false;
  // Recomputes sizes and position from the loaded pictures, bar size and value.
  UpdateSize();
}

void TVornScrollbar::SaveClassFields(TStream& stream) const {
  TVornSlider::SaveClassFields(stream);
  // The large change follows all slider fields.
  WriteIntToStream(stream, large_change_);
}

void TVornScrollbar::LoadClassFields(TStream& stream, std::int32_t version) {
  TVornSlider::LoadClassFields(stream, version);
  // Read regardless of version.
  large_change_ = ReadIntFromStream(stream);
}

}  // namespace vorn
