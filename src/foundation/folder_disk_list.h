#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/stream.h"

namespace vorn {

// Which disc of a multi-disc project holds a file or folder. Stored as an int32 count, then per
// entry the name (stream encoding) and an int32 disc number.
class TFolderDiskList {
 public:
  struct Entry {
    std::string name;
    std::int32_t disc = 0;
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  void AddDisk(std::string_view name, std::int32_t disc);
  // Names match when equal with a trailing delimiter each, ignoring case; the first such entry,
  // -1 when none.
  int IndexOfName(std::string_view name) const;
  // The disc of the nearest listed folder of name (or of name itself); 0 when none is listed, and
  // for a name longer than any host path (kMaxHostPathBytes), which names no file to ask for.
  // Linear in the name's bytes (each folder of it is looked up through a hash of its key).
  std::int32_t GetDisk(std::string_view name) const;
  int Count() const { return static_cast<int>(entries_.size()); }
  const Entry& Item(int index) const;
  void Clear();
  const std::vector<Entry>& Entries() const { return entries_; }

  void SaveToStream(TStream& stream) const;
  // Clears, then reads; raises EReadError when the data ends early (nothing is allocated for a
  // count the bytes left cannot hold).
  void LoadFromStream(TStream& stream);

 private:
  void Append(Entry entry);
  // The first entry whose key is key_head + (with_delimiter ? "\\" : ""), -1 when none; hash is
  // that key's KeyHash.
  int FindKey(std::string_view key_head, bool with_delimiter, std::uint64_t hash) const;

  std::vector<Entry> entries_;
  // What names are compared by: the lower-case fold of each entry's name with a trailing delimiter.
  std::vector<std::string> keys_;
  // The entries by the hash of their key: only the first entry of each distinct key.
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> by_key_;
};

}  // namespace vorn
