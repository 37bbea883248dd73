#pragma once

// The already-read registry: which pages of which text commands the player has read to the end,
// across all games (kept in the status entry of the save file).

#include <cstdint>
#include <string>
#include <vector>

#include "components/mes_links.h"
#include "engine/scene_services.h"
#include "foundation/hash_collection.h"

namespace vorn {

class TStream;

// Status records older than this hold no registry.
inline constexpr std::int32_t kReadListFirstVersion = 100;

// One script page's read pages: pairs of (command index, page index) in the order they were read.
class TVornRead : public THashCollectionItem {
 public:
  TVornRead() = default;
  bool Holds(std::int32_t command_index, std::int32_t page_index) const;
  void Add(std::int32_t command_index, std::int32_t page_index);
  const std::vector<std::int32_t>& Commands() const { return commands_; }
  const std::vector<std::int32_t>& Pages() const { return pages_; }

 private:
  friend class TVornReadList;
  std::vector<std::int32_t> commands_;
  std::vector<std::int32_t> pages_;
};

class TVornReadList final : public THashCollection, public TMesReadMarks, public TScriptReadList {
 public:
  bool IsRead(const std::string& page_name, std::int32_t command_index, std::int32_t page_index) const override;
  void SetPending(const std::string& window_name, const std::string& page_name, std::int32_t page_index,
                  std::int32_t command_index) override;
  void CommitPending(const std::string& window_name) override;
  void DropPending(const std::string& window_name) override;
  void Clear() override;

  void SaveToStream(TStream& stream) const;
  // Clears first; a record older than version 100 is not read. Counts are checked against the
  // bytes left before anything is allocated.
  void LoadFromStream(TStream& stream, std::int32_t version);

  const std::string& PendingPage() const { return pending_page_; }

 protected:
  std::unique_ptr<THashCollectionItem> CreateItem() override;

 private:
  void LoadItems(TStream& stream);

  std::string pending_page_;
  std::int32_t pending_command_ = 0;
  std::int32_t pending_index_ = 0;
  std::string pending_window_;
};

}  // namespace vorn
