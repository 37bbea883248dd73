#pragma once

// A manager owns the items of one kind and pauses and resumes them together: around window
// deactivation, menus and moves, and when the scene switches sound off and on.

#include <memory>
#include <string>
#include <vector>

#include "media/media_item.h"
#include "media/vorn_library.h"

namespace vorn {

class TMediaManager {
 public:
  virtual ~TMediaManager();
  TMediaManager(const TMediaManager&) = delete;
  TMediaManager& operator=(const TMediaManager&) = delete;

  // Opens the named sound or film as a new item of this manager and answers it, or null when this
  // kind of manager opens nothing (yet). Raises what opening the file raises.
  virtual TDMediaItem* Add(const std::string& /*name*/) { return nullptr; }
  // Appends an item this manager owns and answers it.
  TDMediaItem* Append(std::unique_ptr<TDMediaItem> item);
  // Frees the item when it is in the list; anything else is left alone.
  void Remove(TDMediaItem* item);
  void PauseAll();
  void ResumeAll();
  void SetActive(bool active);

  bool active() const { return active_; }
  bool paused_all() const { return paused_all_; }
  const std::vector<std::unique_ptr<TDMediaItem>>& items() const { return items_; }
  bool Contains(const TDMediaItem* item) const;

 protected:
  // has_active_switch false: the video manager, which pauses and resumes whatever its state.
  explicit TMediaManager(bool has_active_switch = true) : has_active_switch_(has_active_switch) {}
  void FreeItems();

 private:
  bool Switched() const { return !has_active_switch_ || active_; }

  const bool has_active_switch_;
  bool active_ = true;
  bool paused_all_ = false;
  std::vector<std::unique_ptr<TDMediaItem>> items_;
};

}  // namespace vorn
