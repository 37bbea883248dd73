/*
 * Builds a preview menu from a button list file: one picture child per shown button, plus an
 * overlay picture per item made on demand. Hover, leave, select and disabled states swap these
 * pictures and post script events. Hover moves by mouse or arrow keys through SetHover, which
 * leaves the old item before entering the new one. Select starts one-shot pictures counted in
 * busy_, and PicturePlayed counts them down so Finish runs once the last has played. Enabled and
 * visible flags run parallel to the items and are saved with the record.
 */
#include "motion/vorn_prev_menu.h"

#include <algorithm>

#include "components/saved_records.h"
#include "components/unreadable_file.h"
#include "components/vorn_base_list.h"
#include "engine/param_collection.h"
#include "engine/project.h"
#include "engine/script_files.h"
#include "foundation/array_string.h"
#include "foundation/path_utils.h"
#include "foundation/script_faults.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"
#include "motion/cont_sel_list.h"
#include "motion/film_paths.h"
#include "motion/prev_images.h"

namespace vorn {
namespace {

// Overlay order: the leave overlay lowest, the select overlay highest.
constexpr std::int32_t kLeaveOverlayPriority = 0;
constexpr std::int32_t kHoverOverlayPriority = 1;
constexpr std::int32_t kSelectOverlayPriority = 2;

constexpr int kKeyEnter = 13;
constexpr int kKeySpace = 32;
constexpr int kKeyLeft = 37;
constexpr int kKeyUp = 38;
constexpr int kKeyRight = 39;
constexpr int kKeyDown = 40;

void Show(TVornPrevImages& image, const std::string& picture, bool repeat) {
  image.SetRepeat(repeat);
  image.SetSource(picture);
}

// A count of flag bytes in a saved record, checked against the bytes left before anything is read.
std::vector<std::uint8_t> ReadFlags(TStream& stream) {
  const std::int32_t count = ReadIntFromStream(stream);
  // A negative or oversized count raises ESavedSceneError, so a corrupt record never sizes the
  // vector.
  if (count < 0 || count > stream.Remaining()) {
    throw ESavedSceneError("preview menu item flag count " + std::to_string(count) + " exceeds the record");
  }
  std::vector<std::uint8_t> flags(static_cast<std::size_t>(count));
  if (count > 0) stream.ReadBuffer(flags.data(), flags.size());
  return flags;
}

void WriteFlags(TStream& stream, const std::vector<std::uint8_t>& flags) {
  // The count comes first, then one byte per item, the layout ReadFlags expects.
  WriteIntToStream(stream, static_cast<std::int32_t>(flags.size()));
  if (!flags.empty()) stream.WriteBuffer(flags.data(), flags.size());
}

}  // namespace

TVornPrevMenu::TVornPrevMenu(TVornBaseList* owner) : TVornControl(owner), items_(std::make_unique<TPrevMenuList>()) {}

TVornPrevMenu::~TVornPrevMenu() = default;

void TVornPrevMenu::Destroying() {
  items_->Clear();
  TVornControl::Destroying();
}

// Keeps enabled_ and visible_ the same length as items_, since GetItemEnabled and GetItemVisible
// index them by item; hovered_ -1 means no item.
void TVornPrevMenu::ResetItems() {
  items_->Clear();
  hovered_ = -1;
  enabled_.clear();
  visible_.clear();
}

void TVornPrevMenu::SetSource(const std::string& value) {
  // Setting the same name again does nothing, so the menu is not rebuilt.
  if (value == source_) return;
  source_ = value;
  ResetItems();
  // A readable project file builds the menu and keeps the size Load set. A broken file, or a name
  // outside the project, ends with an empty menu of size 0; an empty name is not logged.
  if (ProjectCheckFile(value)) {
    if (LoadUnlessUnreadable(value, [&] { Load(value); })) return;
    // What a broken file made before it failed goes with it.
    ResetItems();
  } else if (!value.empty()) {
    LogFileFault("preview menu", value, FileFault::kNotInProject);
  }
  SetWidth(0);
  SetHeight(0);
}

TVornPrevImages* TVornPrevMenu::MakeImage() {
  TVornBaseList* scene = GetOwner();
  TVornPrevImages* image = CreateObject<TVornPrevImages>(*scene);
  // The name is the menu's own name wrapped in \x01, made unique within the scene.
  image->SetName(scene->MakeUniqueName("\x01" + GetName() + "\x01"));
  image->SetParent(this);
  return image;
}

void TVornPrevMenu::Load(const std::string& name) {
  // Without an owner scene no pictures can be made, so nothing is built.
  if (GetOwner() == nullptr) return;
  TMemoryStream stream(GetScriptFiles().ReadFile(name));
  TContSelList list;
  // The list is given the folder of the list file.
  list.LoadFromStream(stream, FolderOfName(name));
  SetWidth(list.GetWidth());
  SetHeight(list.GetHeight());
  // Only shown buttons become items, so item index i is the shown index.
  for (int i = 0; i < list.ShownCount(); ++i) {
    const TContSelButton& button = *list.GetShownButton(i);
    TVornPrevImages* image = MakeImage();
    image->SetLeft(button.x);
    image->SetTop(button.y);
    TPrevMenuItem item = MakePrevMenuItem(button, i);
    item.image = TObjectHandle(image);
    items_->Add(item);
    // Each item starts enabled and visible, growing the flag lists in step with items_.
    enabled_.push_back(1);
    visible_.push_back(1);
    Show(*image, item.Picture(kItemNormal), true);
    image->SetCaptureMask(button.capture_mask);
    image->SetCursor(button.cursor);
    for (TItemPicture picture : {kItemNormal, kItemHover, kItemLeave, kItemSelect, kItemDisabled, kItemHoverOverlay,
                                 kItemLeaveOverlay, kItemSelectOverlay, kItemDisabledHoverOverlay,
                                 kItemDisabledLeaveOverlay}) {
      items_->Preload(item.Picture(picture));
    }
  }
}

std::string TVornPrevMenu::GetText() const {
  std::string text;
  for (int i = 0; i < items_->Count(); ++i) {
    // Names are joined by CRLF with none after the last; an empty menu gives an empty string.
    if (i > 0) text += "\r\n";
    text += items_->Item(i).name;
  }
  return text;
}

bool TVornPrevMenu::GetItemEnabled(int item) const {
  // An out-of-range item gives false, so the flags are never indexed past their end.
  return items_->Contains(item) && enabled_[static_cast<std::size_t>(item)] != 0;
}

bool TVornPrevMenu::GetItemVisible(int item) const {
  return items_->Contains(item) && visible_[static_cast<std::size_t>(item)] != 0;
}

const std::string& TVornPrevMenu::RestPicture(int item) const {
  return items_->Item(item).Picture(IsEnabled(item) ? kItemNormal : kItemDisabled);
}

void TVornPrevMenu::SetItemEnabled(int item, bool enabled) {
  // An unknown item or an unchanged state does nothing; otherwise the rest picture switches at
  // once, even on a hovered item.
  if (!items_->Contains(item) || GetItemEnabled(item) == enabled) return;
  enabled_[static_cast<std::size_t>(item)] = enabled ? 1 : 0;
  if (TVornPrevImages* image = items_->Image(item)) Show(*image, RestPicture(item), true);
}

void TVornPrevMenu::SetItemVisible(int item, bool visible) {
  if (!items_->Contains(item) || GetItemVisible(item) == visible) return;
  visible_[static_cast<std::size_t>(item)] = visible ? 1 : 0;
  TVornPrevImages* image = items_->Image(item);
  if (image == nullptr) return;
  image->SetVisible(visible);
  // A hidden item also gets an empty source; showing it again restores its rest picture.
  Show(*image, visible ? RestPicture(item) : std::string{}, true);
}

int TVornPrevMenu::IndexOfItem(const std::string& text) const {
  for (int i = 0; i < items_->Count(); ++i) {
    if (items_->Item(i).name == text) return i;
  }
  return -1;
}

std::string TVornPrevMenu::GetCursorName() const {
  // With no hovered item picture, the menu's own cursor is used.
  if (const TVornPrevImages* image = items_->Image(hovered_)) return image->GetCursor();
  return GetCursor();
}

void TVornPrevMenu::PostItemEvent(const std::string& label, std::uint8_t code, int item, bool deduplicated) {
  TVornBaseList* scene = GetOwner();
  if (scene == nullptr || label.empty()) return;
  // Only select posts are deduplicated; CanPostEvent may refuse any post.
  if (!CanPostEvent(scene->Events(), *this, label, code, deduplicated ? TPostKind::kDeduplicated : TPostKind::kPlain)) {
    return;
  }
  TArrayString arguments;
  // The arguments are the item's name (empty for no item), then its index; for example, item 2
  // named Start posts "Start" and "2".
  arguments.Add(items_->Contains(item) ? items_->Item(item).name : std::string{});
  arguments.Add(std::to_string(item));
  scene->Events().PostEvent(this, label, &arguments, code);
}

void TVornPrevMenu::ShowOverlay(int item, const std::string& picture, std::int32_t priority, bool repeat) {
  TPrevMenuItem& record = items_->Item(item);
  TVornPrevImages* overlay = items_->Overlay(item);
  // An empty picture removes the overlay: the old one is marked deleted and the handle reset.
  if (picture.empty()) {
    if (overlay != nullptr) overlay->MarkDeleted();
    record.overlay.Reset();
    return;
  }
  // The overlay is made on first need at the item's offset, then reused by later states with only
  // priority and picture changed.
  if (overlay == nullptr) {
    overlay = MakeImage();
    overlay->SetLeft(record.offset_x);
    overlay->SetTop(record.offset_y);
    record.overlay = TObjectHandle(overlay);
  }
  overlay->SetPriority(priority);
  Show(*overlay, picture, repeat);
}

void TVornPrevMenu::Leave(int item) {
  const TPrevMenuItem& record = items_->Item(item);
  const bool enabled = IsEnabled(item);
  if (TVornPrevImages* image = items_->Image(item)) {
    // A leave picture plays once, and PicturePlayed then returns the item to rest; without one the
    // rest picture loops.
    const std::string& once = record.Picture(enabled ? kItemLeave : kItemDisabledLeave);
    if (!once.empty()) {
      Show(*image, once, false);
    } else {
      Show(*image, RestPicture(item), true);
    }
  }
  ShowOverlay(item, record.Picture(enabled ? kItemLeaveOverlay : kItemDisabledLeaveOverlay), kLeaveOverlayPriority,
              false);
  PostItemEvent(on_map_out_, PR_ONMAPOUT, item, false);
}

void TVornPrevMenu::Enter(int item) {
  const TPrevMenuItem& record = items_->Item(item);
  const bool enabled = IsEnabled(item);
  if (TVornPrevImages* image = items_->Image(item)) {
    const std::string& hover = record.Picture(enabled ? kItemHover : kItemDisabledHover);
    // Without a hover picture the rest picture is shown.
    Show(*image, hover.empty() ? RestPicture(item) : hover, true);
  }
  ShowOverlay(item, record.Picture(enabled ? kItemHoverOverlay : kItemDisabledHoverOverlay), kHoverOverlayPriority,
              true);
  PostItemEvent(on_map_in_, PR_ONMAPIN, item, false);
}

void TVornPrevMenu::SetHover(int item) {
  // Changes are ignored while select pictures play, so the selected item stays hovered and
  // PicturePlayed can match it against hovered_.
  if (item == hovered_ || busy_ > 0) return;
  if (items_->Contains(hovered_)) Leave(hovered_);
  hovered_ = item;
  if (items_->Contains(item)) Enter(item);
}

void TVornPrevMenu::Select() {
  const int item = hovered_;
  if (!items_->Contains(item)) return;
  const TPrevMenuItem& record = items_->Item(item);
  const std::string& select = record.Picture(kItemSelect);
  if (!select.empty()) {
    if (TVornPrevImages* image = items_->Image(item)) {
      // Clearing first makes the next SetSource a change of value even when the select picture is
      // already the source.
      image->SetSource({});
      Show(*image, select, false);
      // busy_ counts the one-shot pictures in play, 0 to 2 after one Select.
      ++busy_;
    }
  }
  const std::string& overlay = record.Picture(kItemSelectOverlay);
  if (!overlay.empty()) {
    ShowOverlay(item, overlay, kSelectOverlayPriority, false);
    ++busy_;
  } else {
    // Without a select overlay, any hover overlay is removed.
    ShowOverlay(item, {}, kSelectOverlayPriority, false);
  }
  if (TParamCollection* params = CurrentParams()) {
    params->SetSelectedText(record.name);
    params->SetSelectedIndex(item);
  }
  PostItemEvent(on_select_, PR_ONSELECT, item, true);
  // With nothing to wait for, Finish runs now; otherwise PicturePlayed calls it when the last
  // picture ends.
  if (busy_ == 0) Finish();
}

void TVornPrevMenu::Finish() {
  // auto_scrap deletes the menu instead of posting play-end.
  if (auto_scrap_) {
    MarkDeleted();
    return;
  }
  PostItemEvent(on_play_end_, PR_ONPLAYEND, hovered_, false);
}

void TVornPrevMenu::PicturePlayed(TVornPrevImages& image) {
  // A finished overlay is removed; a finished item picture returns to rest, or to empty when
  // hidden. For example, a select with both pictures sets busy_ to 2; the first end leaves 1 and
  // the second reaches 0 and calls Finish.
  int item = items_->IndexOfOverlay(&image);
  if (item >= 0) {
    image.MarkDeleted();
    items_->Item(item).overlay.Reset();
  } else {
    item = items_->IndexOfImage(&image);
    if (item < 0) return;
    Show(image, GetItemVisible(item) ? RestPicture(item) : std::string{}, true);
  }
  // Only the hovered item's pictures count down busy_.
  if (busy_ > 0 && item == hovered_) {
    --busy_;
    if (busy_ == 0) Finish();
  }
}

bool TVornPrevMenu::Tick() {
  // The base tick runs, but the menu never reports an end through Tick.
  TVornControl::Tick();
  return false;
}

void TVornPrevMenu::MouseMove() {
  int hit = -1;
  if (const TVornBase* layer = GetBase()) {
    const TPoint point{layer->Mouse().x, layer->Mouse().y};
    // The first item in index order whose picture is hit wins; a miss clears the hover.
    for (int i = 0; i < items_->Count() && hit < 0; ++i) {
      TVornPrevImages* image = items_->Image(i);
      if (image != nullptr && image->HitTest(point, kHoverMask) != nullptr) hit = i;
    }
  }
  SetHover(hit);
  TVornControl::MouseMove();
}

void TVornPrevMenu::MouseOut(TVornObject* next) {
  SetHover(-1);
  TVornControl::MouseOut(next);
}

void TVornPrevMenu::LBtnDown() {
  pressed_ = hovered_;
  TVornControl::LBtnDown();
}

void TVornPrevMenu::LBtnUp() {
  // A click selects only when released over the item it was pressed on, with nothing playing and
  // the item enabled.
  if (pressed_ == hovered_ && busy_ == 0 && !IsEventBlocked() && IsEnabled(hovered_)) Select();
  TVornControl::LBtnUp();
}

void TVornPrevMenu::RBtnDown() {
  if (rclick_scrap_) MarkDeleted();
  TVornControl::RBtnDown();
}

// Only items whose picture is visible take part; left/up step back and right/down step forward,
// both wrapping. From no hover, back goes to the last item and forward to the first; for example,
// with shown {0,2,3} and 2 hovered, left gives 0 and right gives 3.
void TVornPrevMenu::KeyRepeat() {
  std::vector<int> shown;
  for (int i = 0; i < items_->Count(); ++i) {
    const TVornPrevImages* image = items_->Image(i);
    if (image != nullptr && image->GetVisibleFlag()) shown.push_back(i);
  }
  TVornBaseList* scene = GetOwner();
  if (shown.empty() || scene == nullptr) return;
  const auto at = std::find(shown.begin(), shown.end(), hovered_);
  const bool none = at == shown.end();
  if (scene->GetKeyPush(kKeyLeft) || scene->GetKeyPush(kKeyUp)) {
    SetHover(none || at == shown.begin() ? shown.back() : *(at - 1));
  } else if (scene->GetKeyPush(kKeyRight) || scene->GetKeyPush(kKeyDown)) {
    SetHover(none || at + 1 == shown.end() ? shown.front() : *(at + 1));
  } else if (IsEnabled(hovered_) && (scene->GetKeyPush(kKeySpace) || scene->GetKeyPush(kKeyEnter)) &&
             !IsEventBlocked()) {
    Select();
  }
  TVornControl::KeyRepeat();
}

TVornControl* TVornPrevMenu::HitTest(TPoint point, std::uint32_t mask) {
  if (!GetVisible() || !HitBoundsContain(point, GetScreenLeft(), GetScreenTop())) return nullptr;
  // The menu itself is hit only over an enabled item's picture; a disabled item's picture lets the
  // point pass to other children.
  if (HitsSelf(point, mask)) {
    for (int i = 0; i < items_->Count(); ++i) {
      TVornPrevImages* image = items_->Image(i);
      if (image != nullptr && IsEnabled(i) && image->HitTest(point, mask) != nullptr) return this;
    }
  }
  // Other children are tested top-down, skipping the item pictures, which never answer for
  // themselves.
  for (int i = GetChildCount() - 1; i >= 0; --i) {
    TVornControl* child = GetChild(i);
    if (items_->IndexOfImage(dynamic_cast<TVornPrevImages*>(child)) >= 0) continue;
    if (TVornControl* hit = child->HitTest(point, mask)) return hit;
  }
  return nullptr;
}

std::int64_t TVornPrevMenu::SavedRecordBytes() const {
  return TVornControl::SavedRecordBytes() + SavedTextBytes(source_) + SavedTextBytes(on_map_in_) +
         SavedTextBytes(on_map_out_) + SavedTextBytes(on_idle_) + SavedTextBytes(on_select_) +
         SavedTextBytes(on_play_end_);
}

void TVornPrevMenu::SaveClassFields(TStream& stream) const {
  TVornControl::SaveClassFields(stream);
  // The field order must match LoadClassFields exactly.
  WriteStrToStream(stream, source_);
  WriteBoolToStream(stream, auto_scrap_);
  WriteBoolToStream(stream, rclick_scrap_);
  WriteBoolToStream(stream, paused_);
  WriteStrToStream(stream, on_map_in_);
  WriteStrToStream(stream, on_map_out_);
  WriteStrToStream(stream, on_idle_);
  WriteStrToStream(stream, on_select_);
  WriteStrToStream(stream, on_play_end_);
  WriteFlags(stream, enabled_);
  WriteFlags(stream, visible_);
}

void TVornPrevMenu::LoadClassFields(TStream& stream, std::int32_t version) {
  TVornControl::LoadClassFields(stream, version);
  // The source goes through SetSource first, so items exist before the flags below are applied.
  ApplySavedFileName(*this, &TVornPrevMenu::SetSource, ReadStrFromStream(stream));
  auto_scrap_ = ReadBoolFromStream(stream);
  rclick_scrap_ = ReadBoolFromStream(stream);
  paused_ = ReadBoolFromStream(stream);
  on_map_in_ = ReadStrFromStream(stream);
  on_map_out_ = ReadStrFromStream(stream);
  on_idle_ = ReadStrFromStream(stream);
  on_select_ = ReadStrFromStream(stream);
  on_play_end_ = ReadStrFromStream(stream);
  // Records of version 127 and later carry enabled flags, and 132 and later carry visible flags;
  // older records leave every item enabled and visible.
  if (version > 126) {
    const std::vector<std::uint8_t> enabled = ReadFlags(stream);
    // Only flags within both the record and the rebuilt menu apply; extra ones are read and
    // dropped, and missing ones keep the defaults.
    const int n = std::min<int>(static_cast<int>(enabled.size()), items_->Count());
    for (int i = 0; i < n; ++i) SetItemEnabled(i, enabled[static_cast<std::size_t>(i)] != 0);
  }
  if (version > 131) {
    const std::vector<std::uint8_t> visible = ReadFlags(stream);
    const int n = std::min<int>(static_cast<int>(visible.size()), items_->Count());
    for (int i = 0; i < n; ++i) SetItemVisible(i, visible[static_cast<std::size_t>(i)] != 0);
  }
}

}  // namespace vorn
