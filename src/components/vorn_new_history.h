#pragma once

// The message backlog: every page of message text a message window has shown, as references to
// the text commands that made them, shown again in a window on request. In list mode (no history
// format) one entry per shown page; in formatted mode each shown page is laid out again at the
// history format and packed into history pages measured in pixels.
//
// What the backlog will take in a saved game counts toward that entry of save.dat, as the
// variables do: an entry that would take it past the bound makes the oldest entries go first, and
// one that cannot fit even alone is kept without its variables' text.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "components/hist_data.h"
#include "components/mes_data.h"
#include "components/mes_links.h"
#include "engine/scene_services.h"
#include "foundation/running_total.h"
#include "foundation/shared_text.h"
#include "text/zk_word.h"

namespace vorn {

class TStream;

// Game saves before this version hold a leading string and the list entries column by column,
// and no format, limit or formatted pages.
inline constexpr std::int32_t kBacklogFormatVersion = 113;

// One list-mode entry.
struct THistoryOldData {
  // Empty when equal (case-insensitive) to the resolved name of the entry before.
  std::string page_name;
  std::int32_t command_index = 0;
  std::int32_t page_index = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

class TVornNewHistory final : public TMesBacklog, public TScriptBacklog {
 public:
  TVornNewHistory();
  ~TVornNewHistory() override;

  // ---- what the windows tell ----
  void BeginEntry(TVornMes& window, const std::string& page_name, const std::string& var_text,
                  std::int32_t page_index, std::int32_t start, std::int32_t end,
                  std::int32_t command_index) override;
  void CommitEntry(const std::string& window_name) override;

  // ---- what the commands ask ----
  void Clear() override;
  std::int32_t TotalSize() const override;
  void ShowInWindow(std::int32_t start, std::int32_t count, TScriptObject& window) override;
  std::int32_t GetMaxCount() const override { return max_count_; }
  void SetMaxCount(std::int32_t count) override { max_count_ = count; }

  bool Formatted() const { return document_.VisibleWidth != 0; }
  // Formatted pages in formatted mode, else list entries.
  std::int32_t Count() const;
  const std::vector<THistoryOldData>& ListEntries() const { return list_; }
  const std::vector<TVornHistData>& Pages() const { return pages_; }
  // The resolved name of list entry i.
  std::string ListName(int index) const;
  const TZkWord& Document() const { return document_; }
  const std::string& PendingPage() const { return pending_page_; }
  const std::string& PendingVarText() const { return pending_var_text_.str(); }
  // What it counts toward the saved game: the bytes SaveToStream writes.
  const TRunningTotal& SavedSize() const { return saved_; }

  void SaveToStream(TStream& stream) const;
  // Counts are checked against the bytes left before anything is allocated.
  void LoadFromStream(TStream& stream, std::int32_t version);

 private:
  void CommitFormatted();
  void CommitList();
  // The bytes SaveToStream writes beside the list entries and pages.
  std::int64_t FixedSavedBytes() const;
  void Recount() { saved_.SetOwn(FixedSavedBytes() + stored_bytes_); }
  // Drops the oldest pages or list entries until `bytes` more fit in the saved game; whether they do.
  bool MakeRoom(std::int64_t bytes);
  void DropPages(std::size_t count);
  void DropListEntries(std::size_t count);

  TZkWord document_;
  std::vector<TVornHistData> pages_;
  std::vector<THistoryOldData> list_;
  // ListName of the last list entry, so that a commit does not walk back over the unnamed ones.
  std::string last_list_name_;
  TMesDataCacheList cache_;
  std::int32_t max_count_ = 0;
  std::string pending_window_;
  std::string pending_page_;
  std::int32_t pending_command_ = 0;
  std::int32_t pending_start_ = 0;
  std::int32_t pending_end_ = 0;
  std::int32_t pending_page_index_ = 0;
  std::int32_t pending_width_ = 0;
  std::int32_t pending_height_ = 0;
  TSharedText pending_var_text_;
  // The saved bytes of list_ and pages_.
  std::int64_t stored_bytes_ = 0;
  TRunningTotal saved_;
};

}  // namespace vorn
