#include "motion/prev_menu_list.h"

#include <algorithm>

#include "components/pelk_collection.h"
#include "components/vorn_images.h"
#include "foundation/sjis.h"
#include "motion/cont_sel_list.h"
#include "motion/film_manager.h"
#include "motion/prev_images.h"

namespace vorn {
namespace {

// Which file field each item picture comes from. The menu numbers the record's strings in file
// order and takes its disabled hover overlay from the string the file's own table calls the
// disabled leave overlay, and the other way round; the file's names are kept in the reader and
// the pictures follow the numbers here.
struct TPictureSource {
  TItemPicture picture;
  std::string TContSelButton::*field;
};
constexpr TPictureSource kPictureSources[] = {
    {kItemNormal, &TContSelButton::image},
    {kItemHover, &TContSelButton::hover_image},
    {kItemLeave, &TContSelButton::leave_image},
    {kItemSelect, &TContSelButton::select_image},
    {kItemDisabled, &TContSelButton::disabled_image},
    {kItemDisabledHover, &TContSelButton::disabled_hover_image},
    {kItemDisabledLeave, &TContSelButton::disabled_leave_image},
    {kItemHoverOverlay, &TContSelButton::hover_overlay},
    {kItemLeaveOverlay, &TContSelButton::leave_overlay},
    {kItemSelectOverlay, &TContSelButton::select_overlay},
    {kItemDisabledHoverOverlay, &TContSelButton::disabled_leave_overlay},
    {kItemDisabledLeaveOverlay, &TContSelButton::disabled_hover_overlay},
};

// Track types whose source is a picture (sound tracks name sounds, which the cache cannot hold).
bool TrackShowsPicture(std::uint8_t type) {
  return type == kImageTrack || type == kTileTrack || type == kParticleTrack;
}

TVornPrevImages* Resolve(const TObjectHandle& handle) {
  return dynamic_cast<TVornPrevImages*>(handle.Get());
}

}  // namespace

TPrevMenuItem MakePrevMenuItem(const TContSelButton& button, int index) {
  TPrevMenuItem item;
  for (const TPictureSource& source : kPictureSources) item.pictures[source.picture] = button.*(source.field);
  item.offset_x = button.GetOffsetX();
  item.offset_y = button.GetOffsetY();
  item.name = button.name;
  item.index = index;
  return item;
}

TPrevMenuList::~TPrevMenuList() { Clear(); }

TVornPrevImages* TPrevMenuList::Image(int index) const {
  return Contains(index) ? Resolve(items_[static_cast<std::size_t>(index)].image) : nullptr;
}

TVornPrevImages* TPrevMenuList::Overlay(int index) const {
  return Contains(index) ? Resolve(items_[static_cast<std::size_t>(index)].overlay) : nullptr;
}

int TPrevMenuList::IndexOfImage(const TVornPrevImages* image) const {
  for (int i = 0; i < Count(); ++i) {
    if (image != nullptr && Image(i) == image) return i;
  }
  return -1;
}

int TPrevMenuList::IndexOfOverlay(const TVornPrevImages* image) const {
  for (int i = 0; i < Count(); ++i) {
    if (image != nullptr && Overlay(i) == image) return i;
  }
  return -1;
}

void TPrevMenuList::Clear() {
  for (int i = 0; i < Count(); ++i) {
    if (TVornPrevImages* image = Image(i)) image->MarkDeleted();
    if (TVornPrevImages* overlay = Overlay(i)) overlay->MarkDeleted();
  }
  items_.clear();
  if (PelkMan != nullptr) {
    for (TPelkItem* item : preloaded_items_) item->Release(this);
  }
  preloaded_items_.clear();
  preloaded_.clear();
}

void TPrevMenuList::Preload(const std::string& name) {
  std::set<std::string> films;
  PreloadFrom(name, films);
}

void TPrevMenuList::PreloadFrom(const std::string& name, std::set<std::string>& films) {
  if (name.empty()) return;
  const std::string key = Cp932UpperCase(name);
  if (std::find(preloaded_.begin(), preloaded_.end(), key) != preloaded_.end()) return;
  if (PictureExtension(key) != ".vmn") {
    // Spellings of one file share its item, held (and released) once.
    if (PelkMan != nullptr) preloaded_items_.insert(&PelkMan->Acquire(this, name, false, false));
    preloaded_.push_back(key);
    return;
  }
  // A film that names itself, directly or through another, is read once per preload: following
  // it again would never end.
  if (!films.insert(key).second) return;
  TFilmManager film;
  film.LoadFromFile(name);
  for (int i = 0; i < film.TrackCount(); ++i) {
    const TCustomFrameList* track = film.GetTrack(i);
    if (TrackShowsPicture(track->GetTypeId())) PreloadFrom(track->GetSource(), films);
  }
}

}  // namespace vorn
