#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/script_object.h"

namespace vorn {

class TPelkItem;

class TContSelButton;
class TVornPrevImages;

// The pictures of a preview-menu item.
enum TItemPicture : int {
  kItemNormal,
  kItemHover,
  kItemLeave,
  kItemSelect,
  kItemDisabled,
  kItemDisabledHover,
  kItemDisabledLeave,
  kItemHoverOverlay,
  kItemLeaveOverlay,
  kItemSelectOverlay,
  kItemDisabledHoverOverlay,
  kItemDisabledLeaveOverlay,
  kItemPictureCount,
};

// One item of a preview menu: its pictures (absolute names, empty for none), the overlays' place,
// its text and index, and its picture and overlay (held by handle: others may free them).
struct TPrevMenuItem {
  std::array<std::string, kItemPictureCount> pictures;
  std::int32_t offset_x = 0;
  std::int32_t offset_y = 0;
  std::string name;
  int index = 0;
  TObjectHandle image;
  TObjectHandle overlay;

  const std::string& Picture(TItemPicture which) const { return pictures[which]; }
};

// The item record a file's button gives.
TPrevMenuItem MakePrevMenuItem(const TContSelButton& button, int index);

// The items of a preview menu in file order, and the pictures preloaded for them: the list is
// a user of each in the layered-image cache until it is cleared.
class TPrevMenuList {
 public:
  TPrevMenuList() = default;
  ~TPrevMenuList();
  TPrevMenuList(const TPrevMenuList&) = delete;
  TPrevMenuList& operator=(const TPrevMenuList&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  TPrevMenuItem& Item(int index) { return items_[static_cast<std::size_t>(index)]; }
  const TPrevMenuItem& Item(int index) const { return items_[static_cast<std::size_t>(index)]; }
  bool Contains(int index) const { return index >= 0 && index < Count(); }
  void Add(TPrevMenuItem item) { items_.push_back(std::move(item)); }
  // None once freed by others.
  TVornPrevImages* Image(int index) const;
  TVornPrevImages* Overlay(int index) const;
  // Index of the item whose picture (or overlay) this is, -1 when none.
  int IndexOfImage(const TVornPrevImages* image) const;
  int IndexOfOverlay(const TVornPrevImages* image) const;

  // Marks every item picture and overlay deleted, forgets the items and releases the preloads.
  void Clear();

  // Keeps the picture in the cache for the list (see the menu's loading); films are read for the
  // pictures of their tracks.
  void Preload(const std::string& name);
  // The upper-cased names preloaded.
  const std::vector<std::string>& Preloaded() const { return preloaded_; }

 private:
  void PreloadFrom(const std::string& name, std::set<std::string>& films);

  std::vector<TPrevMenuItem> items_;
  std::vector<std::string> preloaded_;
  // The cache's items it holds, released by themselves: a name looked up again at the end may
  // resolve otherwise (the project's files already gone).
  std::unordered_set<TPelkItem*> preloaded_items_;
};

}  // namespace vorn
