/*
 * The menu opens and closes through a small state machine. SetPlayState turns a play-state request
 * into an open state, and Tick moves that state on by one step per frame, growing or shrinking the
 * height over delay_ milliseconds and posting the stage events as it goes. After a finished close,
 * Tick stays in kDeleting and returns true only once no ONCLOSING or ONCLOSED event of this menu
 * is still queued. The closing_ flag is shared by the selection, right-press and key paths, and
 * while it is set they change nothing. SaveClassFields and LoadClassFields keep the same field
 * order.
 */
#include "components/vorn_menu.h"

#include "components/vorn_base_list.h"
#include "engine/engine_values.h"
#include "engine/param_collection.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"
#include "foundation/vocabulary_codes.h"
#include "platform/key_codes.h"

namespace vorn {

TVornMenu::TVornMenu(TVornBaseList* owner) : TVornCustomListBox(owner), play_state_(LP_STOP) {}

TVornMenu::~TVornMenu() = default;

void TVornMenu::Create(std::unique_ptr<TVornObject> self) {
  TVornCustomListBox::Create(std::move(self));
  if (TVornBaseList* scene = GetOwner()) scene->Menus().AddUnique(this);
}

void TVornMenu::Destroying() {
  if (TVornBaseList* scene = GetOwner()) scene->Menus().Remove(this);
  TVornCustomListBox::Destroying();
}

// ---- properties ----

void TVornMenu::SetFontHoverColor(std::int32_t value) {
  hover_.text_color = value;
  hover_.Invalidate();
  Invalidate();
}

void TVornMenu::SetFontHoverStyle(TFontStyleSet value) {
  hover_.flags = static_cast<std::uint8_t>(value.ToBits());
  hover_.Invalidate();
  MarkSizeDirty();
  Invalidate();
}

void TVornMenu::SetHoverColor(std::int32_t value) {
  hover_color_ = value;
  Invalidate();
}

std::int32_t TVornMenu::GetOrigHeight() const {
  return play_state_ == LP_PLAYFADE || play_state_ == LP_STOPFADE ? full_height_ : GetHeight();
}

// ---- play state ----

void TVornMenu::PostStage(const std::string& label, std::uint8_t code) {
  TVornBaseList* scene = GetOwner();
  if (scene != nullptr && !label.empty()) scene->Events().PostEvent(this, label, nullptr, code);
}

void TVornMenu::FocusIfOpenable() {
  TVornBaseList* scene = GetOwner();
  // Focus is taken only by a visible, unpaused menu that handles keys.
  if (scene != nullptr && GetVisible() && !GetPaused() && GetHandleKey()) scene->SetFocusedControl(this);
}

void TVornMenu::ChooseOtherFocus() {
  TVornBaseList* scene = GetOwner();
  // Another focus is asked for only when this menu holds the focus, so a closing menu never takes
  // it from another control.
  if (scene != nullptr && scene->GetFocusedControl() == this) scene->RequestFocusChoice();
}

void TVornMenu::SetPlayState(std::int32_t state) {
  // Requests outside the LP_PLAY..LP_STOPFADE range are ignored.
  if (state < LP_PLAY || state > LP_STOPFADE) return;
  const std::int32_t end_state = state == LP_PLAY || state == LP_PLAYFADE ? LP_PLAY : LP_STOP;
  // Compared by end state: while play_state_ is LP_PLAY, an LP_PLAYFADE request also ends in
  // LP_PLAY and returns here. While LP_STOPFADE is still fading, an LP_STOP request differs from
  // it and cuts the fade short.
  if (end_state == play_state_) return;
  play_state_ = static_cast<std::uint8_t>(state);
  switch (state) {
    case LP_PLAY:
      // An opening request lifts the block a close left behind.
      closing_ = false;
      // An immediate open measures the size now and posts both opening events together.
      UpdateSize();
      SetOpenState(kRest);
      PostStage(on_opening_, PR_ONOPENING);
      PostStage(on_opened_, PR_ONOPENED);
      FocusIfOpenable();
      break;
    case LP_PLAYFADE:
      closing_ = false;
      SetOpenState(kOpenStart);
      FocusIfOpenable();
      break;
    case LP_STOP:
      // An immediate close drops to height 0 and posts both closing events together.
      SetHeight(0);
      SetOpenState(kRest);
      ChooseOtherFocus();
      PostStage(on_closing_, PR_ONCLOSING);
      PostStage(on_closed_, PR_ONCLOSED);
      break;
    default:
      // LP_STOPFADE: the shrink itself starts on the next Tick in kCloseStart.
      SetOpenState(kCloseStart);
      ChooseOtherFocus();
      break;
  }
}

// ---- tick ----

std::int32_t TVornMenu::Elapsed() const {
  // The subtraction is done in 32-bit unsigned arithmetic, so a wrapped clock still gives the
  // right span. For example, a start of 0xFFFFFF00 and a clock of 0x100 give 512.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(GameClock) - static_cast<std::uint32_t>(start_time_));
}

bool TVornMenu::Tick() {
  AnimateBorders();
  switch (OpenState()) {
    case kRest:
      if (IsSizeDirty()) UpdateSize();
      break;
    case kCancel:
      if (IsSizeDirty()) UpdateSize();
      // SetPlayState may ignore this request when the menu is already stopping, so the next line
      // forces the close to start anyway.
      SetPlayState(LP_STOPFADE);
      SetOpenState(kCloseStart);
      break;
    case kOpenStart:
      // The full size is measured and kept as full_height_, then the height collapses to 0 to grow
      // from.
      UpdateSize();
      PostStage(on_opening_, PR_ONOPENING);
      full_height_ = GetHeight();
      SetHeight(0);
      SetOpenState(kOpenClock);
      break;
    case kOpenClock:
      // The clock is taken one tick after measuring, so the measuring tick does not count toward
      // DELAY.
      start_time_ = GameClock;
      SetOpenState(kOpening);
      break;
    case kOpening: {
      const std::int64_t t = Elapsed();
      if (t < delay_) {
        // The height grows in proportion to elapsed time. With full 200, DELAY 500 and 125 ms
        // elapsed, it is 50. The product is taken in 64 bits. With DELAY 0 or less, t < delay_
        // fails at once and the menu opens fully without dividing.
        SetHeight(Wrap32(t * full_height_ / delay_));
      } else {
        SetHeight(full_height_);
        PostStage(on_opened_, PR_ONOPENED);
        // Open now: a further opening request is one for the state it is already in.
        play_state_ = LP_PLAY;
        SetOpenState(kRest);
      }
      break;
    }
    case kCloseStart:
      closing_ = true;
      start_time_ = GameClock;
      PostStage(on_closing_, PR_ONCLOSING);
      SetOpenState(kClosing);
      break;
    case kClosing: {
      // closing_ is set again on every closing tick because an opening request clears it.
      closing_ = true;
      const std::int64_t t = Elapsed();
      if (t < delay_) {
        // The height shrinks the same way. With full 200, DELAY 500 and 375 ms elapsed, it is 200
        // - 150 = 50.
        SetHeight(Wrap32(full_height_ - t * full_height_ / delay_));
      } else {
        PostStage(on_closed_, PR_ONCLOSED);
        SetOpenState(kDeleting);
      }
      break;
    }
    case kScrapStart:
      // A close after a selection skips the animation: both closing events are posted at once,
      // then one tick of waiting follows.
      closing_ = true;
      PostStage(on_closing_, PR_ONCLOSING);
      PostStage(on_closed_, PR_ONCLOSED);
      SetOpenState(kScrapWait);
      break;
    case kScrapWait:
      SetOpenState(kDeleting);
      break;
    case kDeleting: {
      TVornBaseList* scene = GetOwner();
      // The menu keeps returning false while either closing event of its own is still queued; with
      // no scene it returns true at once.
      return scene == nullptr ||
             (!scene->Events().HasEvent(this, PR_ONCLOSING) && !scene->Events().HasEvent(this, PR_ONCLOSED));
    }
    default:
      break;
  }
  return false;
}

// ---- selection, cancelling and keys ----

void TVornMenu::AfterSelect() {
  // Without AUTOSCRAP, a selection leaves the menu open.
  if (auto_scrap_ == 0) return;
  closing_ = true;
  SetOpenState(kScrapStart);
}

void TVornMenu::RBtnDown() {
  if (!GetPaused() && rclick_scrap_ != 0) {
    // While it closes already a right press changes nothing but is still taken.
    if (!closing_) {
      if (TParamCollection* params = CurrentParams()) {
        // A cancel clears the selected text and index so no selection survives it.
        params->SetSelectedText({});
        params->SetSelectedIndex(-1);
      }
      SetPlayState(LP_STOPFADE);
    }
    // The press is consumed by clearing the layer's right-pressed flag; the base handler still
    // runs.
    if (TVornBase* layer = GetBase()) layer->Mouse().right_pressed = 0;
  }
  TVornCustomListBox::RBtnDown();
}

bool TVornMenu::RightClickCancel() {
  // A menu that is already closing declines the cancel and returns false.
  if (IsEventBlocked()) return false;
  closing_ = true;
  SetOpenState(kCancel);
  return true;
}

void TVornMenu::KeyRepeat() {
  // A closed or closing menu ignores keys, including the base list box's key handling.
  if (play_state_ == LP_STOP || play_state_ == LP_STOPFADE) return;
  TVornBaseList* scene = GetOwner();
  if (scene == nullptr) return;
  if ((scene->GetKeyClick(platform::kVkReturn) || scene->GetKeyClick(platform::kVkSpace)) && Hover() >= 0 &&
      !closing_) {
    // Select can run callbacks that destroy the menu; the handle notices this, and the method
    // returns before touching members.
    const TObjectHandle self(this);
    Select(Hover());
    if (self.Get() == nullptr) return;
  } else if (rclick_scrap_ != 0 && scene->GetKeyClick(platform::kVkEscape) && play_state_ != LP_STOP && !closing_) {
    // Escape cancels only with RCLICKSCRAP set; Tick turns kCancel into a fading close.
    SetOpenState(kCancel);
  }
  TVornCustomListBox::KeyRepeat();
}

// ---- record ----

std::int64_t TVornMenu::SavedRecordBytes() const {
  // The four stage labels' text sizes are added to the base class's count.
  return TVornCustomListBox::SavedRecordBytes() + SavedTextBytes(on_opening_) + SavedTextBytes(on_opened_) +
         SavedTextBytes(on_closing_) + SavedTextBytes(on_closed_);
}

// The order here must match LoadClassFields exactly.
void TVornMenu::SaveClassFields(TStream& stream) const {
  TVornCustomListBox::SaveClassFields(stream);
  WriteIntToStream(stream, delay_);
  WriteIntToStream(stream, hover_color_);
  WriteByteToStream(stream, auto_scrap_);
  WriteByteToStream(stream, rclick_scrap_);
  WriteByteToStream(stream, play_state_);
  WriteStrToStream(stream, on_opening_);
  WriteStrToStream(stream, on_opened_);
  WriteStrToStream(stream, on_closing_);
  WriteStrToStream(stream, on_closed_);
}

void TVornMenu::LoadClassFields(TStream& stream, std::int32_t version) {
  TVornCustomListBox::LoadClassFields(stream, version);
  delay_ = ReadIntFromStream(stream);
  hover_color_ = ReadIntFromStream(stream);
  auto_scrap_ = ReadByteFromStream(stream);
  rclick_scrap_ = ReadByteFromStream(stream);
  play_state_ = ReadByteFromStream(stream);
  ReadStrFromStream(stream, on_opening_);
  ReadStrFromStream(stream, on_opened_);
  ReadStrFromStream(stream, on_closing_);
  ReadStrFromStream(stream, on_closed_);
  // After loading, the height is measured, taken as the full height, and the clock restarts, so
  // Elapsed counts from the load.
  UpdateSize();
  full_height_ = GetHeight();
  start_time_ = GameClock;
}

}  // namespace vorn
