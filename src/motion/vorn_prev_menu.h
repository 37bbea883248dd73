#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "components/vorn_control.h"
#include "foundation/vocabulary_codes.h"
#include "motion/prev_menu_list.h"

namespace vorn {

class TVornPrevImages;

// The preview menu (kind 25): picture items from a preview-menu file. Each item is a picture
// child that changes with hovering, leaving, selecting, disabling and hiding, with an optional
// overlay on top; selecting plays the selection pictures, fills "@SelStr" and "@SelIndex", posts
// ONSELECT and, once they have played, ONPLAYEND (or deletes the menu).
class TVornPrevMenu : public TVornControl {
 public:
  explicit TVornPrevMenu(TVornBaseList* owner);
  ~TVornPrevMenu() override;
  void Destroying() override;

  std::uint8_t GetCompoType() const override { return LT_PREVMENU; }

  TPrevMenuList& Items() { return *items_; }
  int GetHovered() const { return hovered_; }
  int GetPressed() const { return pressed_; }
  // Selection pictures still playing; hovering is frozen meanwhile.
  int GetBusy() const { return busy_; }

  std::string GetSource() const override { return source_; }
  // Rebuilds the items; a file that is no preview menu raises its error.
  void SetSource(const std::string& value) override;
  std::string GetText() const override;
  std::int32_t GetCount() const override { return items_->Count(); }
  bool GetPaused() const override { return paused_; }
  void SetPaused(bool value) override { paused_ = value; }
  bool GetAutoScrap() const override { return auto_scrap_; }
  void SetAutoScrap(bool value) override { auto_scrap_ = value; }
  bool GetRClickScrap() const override { return rclick_scrap_; }
  void SetRClickScrap(bool value) override { rclick_scrap_ = value; }
#define VORN_PREV_MENU_LABEL(Name, field)                                 \
  std::string Get##Name() const override { return field; }               \
  void Set##Name(const std::string& value) override { field = value; }
  VORN_PREV_MENU_LABEL(OnSelect, on_select_)
  VORN_PREV_MENU_LABEL(OnIdle, on_idle_)
  VORN_PREV_MENU_LABEL(OnMapIn, on_map_in_)
  VORN_PREV_MENU_LABEL(OnMapOut, on_map_out_)
  VORN_PREV_MENU_LABEL(OnPlayEnd, on_play_end_)
#undef VORN_PREV_MENU_LABEL

  // Items by index: outside the items enabled and visible read false and writes are ignored.
  bool GetItemEnabled(int item) const override;
  void SetItemEnabled(int item, bool enabled) override;
  bool GetItemVisible(int item) const override;
  void SetItemVisible(int item, bool visible) override;
  int IndexOfItem(const std::string& text) const override;
  // The hovered item's cursor, else the menu's own.
  std::string GetCursorName() const override;

  // Moves the hover to item i (-1: none), leaving the old one; nothing while busy.
  void SetHover(int item);
  // Selects the hovered item.
  void Select();
  // An item picture or overlay has played once to its end.
  void PicturePlayed(TVornPrevImages& image);

  bool Tick() override;
  void MouseMove() override;
  void MouseOut(TVornObject* next) override;
  void LBtnDown() override;
  void LBtnUp() override;
  void RBtnDown() override;
  void KeyRepeat() override;
  // An enabled item's picture answers for the menu; overlays and other children answer themselves.
  TVornControl* HitTest(TPoint point, std::uint32_t mask) override;
  bool HasOwnHitTest() const override { return true; }

 protected:
  std::int64_t SavedRecordBytes() const override;
  void SaveClassFields(TStream& stream) const override;
  void LoadClassFields(TStream& stream, std::int32_t version) override;

 private:
  void Load(const std::string& name);
  void ResetItems();
  void Leave(int item);
  void Enter(int item);
  void Finish();
  // The picture an item shows at rest: normal or disabled.
  const std::string& RestPicture(int item) const;
  // Sets the item's overlay to the picture (deleted when empty), made on demand at the item's offset.
  void ShowOverlay(int item, const std::string& picture, std::int32_t priority, bool repeat);
  TVornPrevImages* MakeImage();
  void PostItemEvent(const std::string& label, std::uint8_t code, int item, bool deduplicated);
  bool IsEnabled(int item) const { return GetItemEnabled(item); }

  std::string source_;
  bool paused_ = false;
  bool auto_scrap_ = false;
  bool rclick_scrap_ = false;
  std::string on_select_;
  std::string on_idle_;
  std::string on_map_in_;
  std::string on_map_out_;
  std::string on_play_end_;
  std::unique_ptr<TPrevMenuList> items_;
  int hovered_ = -1;
  int pressed_ = -1;
  int busy_ = 0;
  std::vector<std::uint8_t> enabled_;
  std::vector<std::uint8_t> visible_;
};

}  // namespace vorn
