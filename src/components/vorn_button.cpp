/*
 * Drives a picture button through normal, hover, pressed and clicked states from mouse, key and
 * tick events, and keeps radio groups of sibling buttons to one selection. Input handlers change
 * the state through SetState, which switches the shown picture list or film. Click posts the
 * notify event, then either plays the clicked pictures or toggles selection. Tick ends the clicked
 * play through MotionEnded, which returns to the remembered state or scraps the button. Group
 * changes run ApplyGroupRule over the parent's children, except while a record is read inside an
 * open TGroupRuleDeferral, which collects the selected buttons and settles each parent's groups
 * once.
 */
#include "components/vorn_button.h"

#include <utility>
#include <vector>

#include "components/film_seam.h"
#include "components/unreadable_file.h"
#include "components/vorn_base_list.h"
#include "components/vorn_image_list.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"
#include "foundation/vocabulary_codes.h"

namespace vorn {

namespace {

constexpr int kEnterKey = 13;
constexpr int kSpaceKey = 32;
constexpr std::uint8_t kIgnoreNone = 0;
constexpr std::uint8_t kIgnoreRightClick = 4;

// The innermost open deferral on this thread; each deferral remembers the one it hides, so closing
// a nested one brings back the outer.
thread_local TGroupRuleDeferral* active_deferral = nullptr;

}  // namespace

TVornButton::TVornButton(TVornBaseList* owner) : TVornImages(owner) {}

TVornButton::~TVornButton() = default;

void TVornButton::Scrapped() {
  TVornImages::Scrapped();
  for (std::unique_ptr<TControlFilm>& motion : motions_) {
    if (motion != nullptr) motion->FreeTracks();
  }
}

void TVornButton::Destroying() {
  TVornImages::Destroying();
  for (auto& film : motions_) film.reset();
}

TControlFilm* TVornButton::MotionOf(int state) const {
  // State 0 uses the images' own film, so slot 0 of motions_ is never filled; state -1 and states
  // past 3 have none.
  if (state == 0) return TVornImages::MotionOf(0);
  if (state < 1 || state >= kStates) return nullptr;
  return motions_[static_cast<std::size_t>(state)].get();
}

void TVornButton::SetState(int state) {
  // While the clicked pictures play, a request only changes where MotionEnded returns, so hover or
  // mouse-out cannot cut a click short.
  if (state_ == kClicked) {
    return_state_ = state;
    return;
  }
  if (state == state_) return;
  const TVornImageList* list = ListOf(state);
  // A state with neither frames nor film is refused and the current picture stays; 0 and -1 are
  // always taken. For example, hover with an empty hover source leaves the button in state 0.
  if (!(state <= 0 || MotionOf(state) != nullptr || (list != nullptr && list->Count() > 0))) return;
  // The old state's picture goes: the index steps below test the new state's list, which may not
  // reach the old index (or, for state -1, not exist), and would leave it on the screen.
  Invalidate();
  state_ = state;
  if (state == kClicked) return_state_ = 0;
  SetIndex(-1);
  SetIndex(0);
  if (TControlFilm* film = MotionOf(state)) film->RestartMotion();
}

void TVornButton::SetStateSource(int state, const std::string& value) {
  std::string& stored = sources_[static_cast<std::size_t>(state)];
  if (value == stored) return;
  stored = value;
  // The current state's frame and external surfaces are dropped before its list is cleared, so
  // nothing shown still refers to the old pictures.
  if (state_ == state) {
    SetIndex(-1);
    SetExternalSurface(nullptr);
    SetExternalMask(nullptr);
  }
  ListOf(state)->Clear();
  motions_[static_cast<std::size_t>(state)].reset();
  LoadStateSource(state, value, motions_[static_cast<std::size_t>(state)], false);
  if (state_ == state && ListOf(state)->Count() > 0) SetIndex(0);
}

// ---- groups ----

void TVornButton::ApplyGroupRule() {
  // Only grouped buttons with a parent take part; the group is every sibling, this one included,
  // with the same group index.
  TVornControl* parent = GetParent();
  if (parent == nullptr || group_index_ == 0) return;
  std::vector<TVornButton*> members;
  for (TVornControl* child : parent->Children()) {
    auto* button = dynamic_cast<TVornButton*>(child);
    if (button != nullptr && button->group_index_ == group_index_) members.push_back(button);
  }
  TVornButton* chosen = nullptr;
  for (TVornButton* member : members) {
    // This button wins if it is selected; otherwise the first selected member wins. For example,
    // with members A, this, C where A and this are selected, A is picked, then replaced by this,
    // and A is unselected.
    if (member->selected_ && (member == this || chosen == nullptr)) chosen = member;
  }
  // With nothing selected and all-up not allowed, the first member in child order becomes
  // selected.
  if (chosen == nullptr && !allow_all_up_ && !members.empty()) chosen = members.front();
  for (TVornButton* member : members) {
    if (member->selected_ != (member == chosen)) member->SetSelectedQuiet(member == chosen);
  }
}

// Construction pushes onto the thread's deferral stack and the destructor pops it, so deferrals
// must close in reverse order of opening.
TGroupRuleDeferral::TGroupRuleDeferral() : previous_(active_deferral) { active_deferral = this; }

TGroupRuleDeferral::~TGroupRuleDeferral() { active_deferral = previous_; }

TGroupRuleDeferral* TGroupRuleDeferral::Active() { return active_deferral; }

void TGroupRuleDeferral::Defer(TVornButton& button) {
  std::vector<TVornButton*>& read = waiting_[button.GetParent()];
  if (read.empty()) parents_.push_back(button.GetParent());
  read.push_back(&button);
}

void TGroupRuleDeferral::ApplyFor(TVornControl* parent) {
  const auto found = waiting_.find(parent);
  if (found == waiting_.end()) return;
  std::unordered_map<std::int32_t, TVornButton*> chosen;
  // Later buttons overwrite earlier ones, so the last button read in each group is the one kept.
  for (TVornButton* button : found->second) chosen[button->group_index_] = button;
  waiting_.erase(found);
  for (TVornControl* child : parent->Children()) {
    auto* button = dynamic_cast<TVornButton*>(child);
    // Every selected child of a deferred group other than its keeper is unselected, including
    // children selected before the read; groups with no deferred button are untouched.
    if (button == nullptr || !button->selected_) continue;
    const auto group = chosen.find(button->group_index_);
    if (group != chosen.end() && group->second != button) button->SetSelectedQuiet(false);
  }
}

void TGroupRuleDeferral::ApplyAll() {
  // parents_ is emptied before the walk; a parent already settled through ApplyFor is skipped
  // because it is no longer waiting.
  for (TVornControl* parent : std::exchange(parents_, {})) ApplyFor(parent);
}

void TVornButton::SetSelectedQuiet(bool value) {
  selected_ = value;
  SetState(value ? kPressed : 0);
}

void TVornButton::SetGroupIndex(std::int32_t value) {
  if (value == group_index_) return;
  group_index_ = value;
  ApplyGroupRule();
}

void TVornButton::SetSelected(bool value) {
  // An ungrouped button can be unselected but never selected.
  if (value == selected_ || (value && group_index_ == 0)) return;
  selected_ = value;
  SetState(value ? kPressed : 0);
  ApplyGroupRule();
}

void TVornButton::SetAllowAllUp(bool value) {
  TVornControl* parent = GetParent();
  // An ungrouped or parentless button changes nothing, not even its own flag. Otherwise every
  // member takes the value and the rule runs, so turning all-up off selects the first member when
  // none is selected.
  if (parent == nullptr || group_index_ == 0) return;
  for (TVornControl* child : parent->Children()) {
    auto* button = dynamic_cast<TVornButton*>(child);
    if (button != nullptr && button->group_index_ == group_index_) button->SetAllowAllUpQuiet(value);
  }
  ApplyGroupRule();
}

void TVornButton::SetPaused(bool value) {
  TVornImages::SetPaused(value);
  if (!GetPaused()) SetState(0);
}

// ---- frames ----

bool TVornButton::Tick() {
  if (tracking_ == -1) return true;
  // A state's film is stepped by the control's tick, which reports its end through MotionEnded.
  const bool filmed = CurrentMotion() != nullptr;
  const bool scrap = TVornCustomImage::Tick();
  // Without a film, frames are stepped here, and only their end in the clicked state, which does
  // not repeat, calls MotionEnded.
  if (filmed || !(StepFrames(GetRepeat()) && state_ == kClicked)) return scrap;
  return MotionEnded() || scrap;
}

bool TVornButton::MotionEnded() {
  if (GetAutoScrap()) return true;
  PostPlayEnd();
  // Straight out of the clicked state (a request in state 3 would only be remembered).
  state_ = -1;
  // A return state with no pictures is refused, leaving the button in state -1 until another state
  // is requested.
  SetState(return_state_);
  return false;
}

void TVornButton::ReleaseSurfaces() { TVornImages::ReleaseSurfaces(); }

void TVornButton::RestoreSurfaces() { TVornImages::RestoreSurfaces(); }

// ---- mouse and keys ----

bool TVornButton::UnderLeftMouse() const {
  TVornBase* layer = GetBase();
  if (layer == nullptr) return false;
  return layer->HitTest(TPoint{layer->Mouse().x, layer->Mouse().y}, kLeftPressMask) == this;
}

void TVornButton::MouseMove() {
  if (tracking_ != 1) {
    if (GetPaused() || selected_) {
      SetState(selected_ ? kPressed : 0);
    } else {
      SetState(kHover);
    }
    TVornImages::MouseMove();
    return;
  }
  // During a press the pressed picture follows the mouse on and off the button; a selected button
  // stays pressed.
  if (!selected_ && !UnderLeftMouse()) {
    SetState(0);
  } else {
    SetState(kPressed);
  }
}

void TVornButton::MouseOut(TVornObject* next) {
  if (state_ != kClicked) SetState(selected_ ? kPressed : 0);
  TVornImages::MouseOut(next);
}

void TVornButton::LBtnDown() {
  const std::uint8_t mode = GetIgnoreMouse();
  if (mode != kIgnoreNone && mode != kIgnoreRightClick) {
    TVornImages::LBtnDown();
    return;
  }
  TVornBase* layer = GetBase();
  if (layer == nullptr) return;
  if (!GetPaused() && state_ != kClicked) {
    layer->Mouse().capture |= kLeftCapture;
    SetState(kPressed);
    tracking_ = 1;
  }
  layer->Mouse().left_pressed = 0;
}

void TVornButton::LBtnUp() {
  if (tracking_ == 1 && UnderLeftMouse()) {
    Click();
    // Click may set tracking to -1 to scrap at the next tick; returning early keeps that mark.
    if (tracking_ == -1) return;
  }
  tracking_ = 0;
  if (group_index_ == 0 && state_ != kClicked) SetState(0);
}

void TVornButton::KeyRepeat() {
  if (TVornBaseList* scene = GetOwner(); scene != nullptr && (scene->GetKeyPush(kEnterKey) || scene->GetKeyPush(kSpaceKey))) {
    const TObjectHandle self(this);
    Click();
    // The handle shows whether handling the click removed this button; if it did, nothing more of
    // it is touched.
    if (self.Get() == nullptr) return;
  }
  TVornImages::KeyRepeat();
}

void TVornButton::Click() {
  if (TVornBaseList* scene = GetOwner();
      scene != nullptr && CanPostEvent(scene->Events(), *this, on_notify_, PR_ONNOTIFY, TPostKind::kPlain)) {
    scene->Events().PostEvent(this, on_notify_, nullptr, PR_ONNOTIFY);
  }
  if (group_index_ == 0) {
    SetState(kClicked);
    // With no clicked pictures SetState refuses state 3, so an auto-scrap button is marked to be
    // scrapped at the next tick.
    if (state_ != kClicked && GetAutoScrap()) tracking_ = -1;
  } else if (allow_all_up_ || !selected_) {
    SetSelected(!selected_);
  }
}

// ---- record ----

std::int64_t TVornButton::SavedRecordBytes() const {
  return TVornImages::SavedRecordBytes() + SavedTextBytes(sources_[kHover]) + SavedTextBytes(sources_[kPressed]) +
         SavedTextBytes(sources_[kClicked]) + SavedTextBytes(on_notify_) + SavedTextBytes(on_idle_);
}

void TVornButton::SaveClassFields(TStream& stream) const {
  TVornImages::SaveClassFields(stream);
  WriteStrToStream(stream, sources_[kHover]);
  WriteStrToStream(stream, sources_[kPressed]);
  WriteIntToStream(stream, group_index_);
  WriteBoolToStream(stream, selected_);
  WriteBoolToStream(stream, allow_all_up_);
  WriteStrToStream(stream, on_notify_);
  WriteStrToStream(stream, on_idle_);
  WriteStrToStream(stream, sources_[kClicked]);
}

void TVornButton::LoadClassFields(TStream& stream, std::int32_t version) {
  TVornImages::LoadClassFields(stream, version);
  // The shown frame is kept across the source setters, which restart the lists, and is restored at
  // the end.
  const TSavedFrame kept = SavedFrame();
  ApplySavedFileName(*this, &TVornButton::SetHoverSource, ReadStrFromStream(stream));
  ApplySavedFileName(*this, &TVornButton::SetPressedSource, ReadStrFromStream(stream));
  group_index_ = ReadIntFromStream(stream);
  const bool selected = ReadBoolFromStream(stream);
  allow_all_up_ = ReadBoolFromStream(stream);
  on_notify_ = ReadStrFromStream(stream);
  if (version > 103) {
    on_idle_ = ReadStrFromStream(stream);
    ApplySavedFileName(*this, &TVornButton::SetClickedSource, ReadStrFromStream(stream));
  }
  TGroupRuleDeferral* deferral = TGroupRuleDeferral::Active();
  // Inside an open deferral a selected grouped child is shown pressed without touching its
  // siblings, and the deferral settles its group later; otherwise SetSelected applies the rule at
  // once.
  if (deferral != nullptr && selected && !selected_ && group_index_ != 0 && GetParent() != nullptr) {
    selected_ = true;
    SetState(kPressed);
    deferral->Defer(*this);
  } else {
    SetSelected(selected);
  }
  tracking_ = 0;
  ShowSavedFrame(kept);
}

}  // namespace vorn
