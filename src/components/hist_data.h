#pragma once

// One page of message history: references to the text commands whose pages it shows, one entry
// per shown page, and the sum of their heights.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/shared_text.h"

namespace vorn {

class TStream;

// Saved games hold the history pages' variable texts from this version on.
inline constexpr std::int32_t kHistVarTextVersion = 124;

struct THistEntry {
  // Empty when equal (case-insensitive) to the nearest earlier non-empty name of the page.
  std::string page_name;
  std::int32_t command_index = 0;
  // Unit positions in the text command's document; an end of -1 means its end.
  std::int32_t start = 0;
  std::int32_t end = -1;
  std::int32_t height = 0;
  // "name=value" lines of the page's variables as shown; the pages of one message, and messages
  // showing the same values, hold one copy of it.
  TSharedText var_text;
};

// The bytes an entry takes in a saved game.
std::int64_t HistEntrySavedBytes(const THistEntry& entry);

class TVornHistData {
 public:
  void AddEntry(THistEntry entry);
  void Clear();
  int Count() const { return static_cast<int>(entries_.size()); }
  bool Empty() const { return entries_.empty(); }
  const THistEntry& Entry(int index) const { return entries_.at(static_cast<std::size_t>(index)); }
  THistEntry& Entry(int index) { return entries_.at(static_cast<std::size_t>(index)); }
  std::int32_t TotalHeight() const { return total_height_; }
  // The first non-empty name from the entry towards the page's start.
  std::string ResolvedName(int index) const;
  // The bytes the page takes in a saved game: its entries' and its own count and height.
  std::int64_t SavedBytes() const;

  void SaveToStream(TStream& stream) const;
  // Counts are checked against the bytes left before anything is allocated.
  void LoadFromStream(TStream& stream, std::int32_t version);

 private:
  std::vector<THistEntry> entries_;
  std::int32_t total_height_ = 0;
};

// Equality of page names without regard to case, with the CP932 fold the read registry's names
// use (a trail byte that looks like a letter is not folded).
bool SamePageName(const std::string& a, const std::string& b);

}  // namespace vorn
