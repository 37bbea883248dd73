#include "foundation/folder_disk_list.h"

#include "foundation/errors.h"
#include "foundation/host_names.h"
#include "foundation/list_error.h"
#include "foundation/path_utils.h"
#include "foundation/sjis.h"
#include "foundation/stream_encoding.h"

namespace vorn {
namespace {

// A polynomial hash of a key's bytes, so that the hashes of all the prefixes of one key come from
// a single pass over it. Equal keys hash alike; every match is still checked byte by byte.
constexpr std::uint64_t kKeyHashStart = 0xCBF29CE484222325ull;
constexpr std::uint64_t kKeyHashFactor = 0x100000001B3ull;

std::uint64_t ExtendKeyHash(std::uint64_t hash, char byte) {
  return hash * kKeyHashFactor + static_cast<std::uint8_t>(byte) + 1;
}

std::uint64_t KeyHash(std::string_view key) {
  std::uint64_t hash = kKeyHashStart;
  for (const char c : key) hash = ExtendKeyHash(hash, c);
  return hash;
}

// What two names are compared by: Cp932SameText of the names with a trailing delimiter each is the
// equality of their lower-case folds.
std::string KeyOf(std::string_view name) { return Cp932LowerCase(IncludeTrailingDelimiter(name)); }

}  // namespace

void TFolderDiskList::AddDisk(std::string_view name, std::int32_t disc) { Append(Entry{std::string(name), disc}); }

void TFolderDiskList::Append(Entry entry) {
  std::string key = KeyOf(entry.name);
  const std::uint64_t hash = KeyHash(key);
  // Only the first entry of a key is ever found.
  const bool first = FindKey(key, false, hash) < 0;
  const auto index = static_cast<std::uint32_t>(entries_.size());
  entries_.push_back(std::move(entry));
  try {
    keys_.push_back(std::move(key));
    if (first) by_key_[hash].push_back(index);
  } catch (...) {
    // The entry is not added unless it can be found.
    keys_.resize(index);
    entries_.pop_back();
    throw;
  }
}

void TFolderDiskList::Clear() {
  entries_.clear();
  keys_.clear();
  by_key_.clear();
}

int TFolderDiskList::FindKey(std::string_view key_head, bool with_delimiter, std::uint64_t hash) const {
  const auto bucket = by_key_.find(hash);
  if (bucket == by_key_.end()) return -1;
  const std::size_t size = key_head.size() + (with_delimiter ? 1 : 0);
  for (const std::uint32_t index : bucket->second) {
    const std::string& key = keys_[index];
    if (key.size() == size && key.compare(0, key_head.size(), key_head) == 0 &&
        (!with_delimiter || key.back() == '\\')) {
      return static_cast<int>(index);
    }
  }
  return -1;
}

int TFolderDiskList::IndexOfName(std::string_view name) const {
  const std::string key = KeyOf(name);
  return FindKey(key, false, KeyHash(key));
}

std::int32_t TFolderDiskList::GetDisk(std::string_view name) const {
  if (name.empty() || name.size() > kMaxHostPathBytes || entries_.empty()) return 0;
  const std::string path = Cp932UpperCase(name);
  // The names looked up are path and path cut before each of its delimiters, from the last on.
  // A cut falls between characters, so the key of path cut at i is the first i bytes of path's
  // key, with the delimiter the key adds; their hashes come from the one pass below.
  const std::string key = KeyOf(path);
  std::vector<std::uint64_t> head_hashes(key.size() + 1);
  head_hashes[0] = kKeyHashStart;
  for (std::size_t i = 0; i < key.size(); ++i) head_hashes[i + 1] = ExtendKeyHash(head_hashes[i], key[i]);

  int index = FindKey(key, false, head_hashes[key.size()]);
  std::string_view rest = path;
  while (index < 0) {
    const std::size_t cut = LastPathDelimiter(rest);
    if (cut == std::string_view::npos || cut == 0) return 0;
    rest = rest.substr(0, cut);
    const bool with_delimiter = !EndsWithPathDelimiter(rest);
    const std::uint64_t hash = with_delimiter ? ExtendKeyHash(head_hashes[cut], '\\') : head_hashes[cut];
    index = FindKey(std::string_view(key).substr(0, cut), with_delimiter, hash);
  }
  return entries_[static_cast<std::size_t>(index)].disc;
}

const TFolderDiskList::Entry& TFolderDiskList::Item(int index) const {
  if (index < 0 || index >= Count()) ThrowListIndexError(index);
  return entries_[static_cast<std::size_t>(index)];
}

void TFolderDiskList::SaveToStream(TStream& stream) const {
  WriteIntToStream(stream, Count());
  for (const Entry& entry : entries_) {
    WriteStrToStream(stream, entry.name);
    WriteIntToStream(stream, entry.disc);
  }
}

void TFolderDiskList::LoadFromStream(TStream& stream) {
  Clear();
  const std::int32_t count = ReadIntFromStream(stream);
  // Each entry takes at least eight bytes: its name length and its disc.
  if (count > stream.Remaining() / 8) throw EReadError("Stream read error");
  for (std::int32_t i = 0; i < count; ++i) {
    Entry entry;
    entry.name = ReadStrFromStream(stream);
    entry.disc = ReadIntFromStream(stream);
    Append(std::move(entry));
  }
}

}  // namespace vorn
