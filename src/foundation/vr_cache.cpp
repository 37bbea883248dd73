/*
 * Keeps the file cache as a list in use order with a name index into it, and a size total that
 * Find, Drop and Remove bring up to date with the front entry, the one a caller may still be
 * filling. The lock list gives each extracted member an unused id, queues released locks for a
 * countdown by frame time, and hands each freed lock's temporary file name to the freed event.
 */
#include "foundation/vr_cache.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "foundation/path_utils.h"
#include "foundation/sjis.h"

namespace vorn {

TVrCache& TVrCacheList::Find(std::string_view name) {
  CountFront();
  std::string key = Cp932UpperCase(name);
  if (const auto found = index_.find(key); found != index_.end()) {
    // splice moves the node without copying, so the iterator held in the index stays valid.
    entries_.splice(entries_.begin(), entries_, found->second);
    return entries_.front();
  }
  entries_.emplace_front();
  entries_.front().name = key;
  index_.emplace(std::move(key), entries_.begin());
  while (entries_.size() > 1 && counted_total_ > kCapacityBytes) Erase(std::prev(entries_.end()));
  return entries_.front();
}

void TVrCacheList::CountFront() {
  if (entries_.empty()) return;
  TVrCache& front = entries_.front();
  counted_total_ += front.data.Size() - front.counted_size;
  front.counted_size = front.data.Size();
}

void TVrCacheList::Erase(Entry entry) {
  counted_total_ -= entry->counted_size;
  index_.erase(entry->name);
  entries_.erase(entry);
}

void TVrCacheList::Drop(TVrCache& entry) {
  CountFront();
  const auto found = index_.find(entry.name);
  // Only when the index still maps the name to this very entry, so a reference to an entry already
  // evicted or replaced removes nothing.
  if (found != index_.end() && &*found->second == &entry) Erase(found->second);
}

void TVrCacheList::Remove(std::string_view name) {
  CountFront();
  if (const auto found = index_.find(Cp932UpperCase(name)); found != index_.end()) Erase(found->second);
}

std::int64_t TVrCacheList::TotalSize() const {
  if (entries_.empty()) return 0;
  const TVrCache& front = entries_.front();
  return counted_total_ + front.data.Size() - front.counted_size;
}

void TVrCacheList::Clear() {
  entries_.clear();
  index_.clear();
  counted_total_ = 0;
}

std::string TVrLockData::TempFileName() const {
  char digits[16];
  // Eight upper-case hex digits: id 26 gives ~vo0000001A.
  std::snprintf(digits, sizeof digits, "~vo%08X", static_cast<unsigned>(id));
  const std::size_t delimiter = LastPathDelimiter(name);
  const std::size_t start = delimiter == std::string::npos ? 0 : delimiter + 1;
  const std::size_t dot = name.rfind('.');
  // A dot before the last delimiter belongs to a folder, so dir.v1\readme gives no extension.
  const std::string extension = (dot == std::string::npos || dot < start) ? std::string() : name.substr(dot);
  return temp_dir + digits + extension;
}

TVrLockData& TVrLockList::NewLock(std::string_view name) {
  auto lock = std::make_unique<TVrLockData>();
  lock->name = std::string(name);
  lock->id = next_id_;
  lock->lock_count = 1;
  lock->temp_dir = temp_dir_;
  auto in_use = [this](int id) {
    return std::any_of(active_.begin(), active_.end(), [id](const auto& other) { return other->id == id; });
  };
  // The new lock is not in active_ yet, so its own id is checked apart; the search wraps from
  // INT32_MAX to 0.
  do {
    next_id_ = next_id_ == INT32_MAX ? 0 : next_id_ + 1;
  } while (in_use(next_id_) || next_id_ == lock->id);
  active_.push_back(std::move(lock));
  return *active_.back();
}

int TVrLockList::IndexOfName(std::string_view name) const {
  for (std::size_t i = 0; i < active_.size(); ++i) {
    if (active_[i]->name == name) return static_cast<int>(i);
  }
  return -1;
}

TVrLockData* TVrLockList::GetLock(int index) const {
  if (index < 0 || index >= static_cast<int>(active_.size())) return nullptr;
  return active_[static_cast<std::size_t>(index)].get();
}

void TVrLockList::Release(int index, int hold_ms) {
  if (!GetLock(index)) return;
  auto lock = std::move(active_[static_cast<std::size_t>(index)]);
  active_.erase(active_.begin() + index);
  lock->hold_time = hold_ms;
  released_.push_back(std::move(lock));
}

void TVrLockList::Abandon(int index) {
  if (!GetLock(index)) return;
  active_.erase(active_.begin() + index);
}

void TVrLockList::Tick(int frame_ms) {
  // Walking backwards keeps an erase from shifting entries still to be visited.
  for (std::size_t i = released_.size(); i-- > 0;) {
    auto& lock = *released_[i];
    // Clamped so a long frame cannot wrap the countdown to a large positive value.
    lock.hold_time = static_cast<int>(std::max<std::int64_t>(static_cast<std::int64_t>(lock.hold_time) - frame_ms, INT32_MIN));
    if (lock.hold_time <= 0) {
      auto freed = std::move(released_[i]);
      released_.erase(released_.begin() + static_cast<std::ptrdiff_t>(i));
      Free(std::move(freed));
    }
  }
}

void TVrLockList::Clear() {
  auto active = std::move(active_);
  auto released = std::move(released_);
  active_.clear();
  released_.clear();
  for (auto& lock : active) Free(std::move(lock));
  for (auto& lock : released) Free(std::move(lock));
}

void TVrLockList::Free(std::unique_ptr<TVrLockData> lock) {
  if (on_freed_) on_freed_(lock->TempFileName());
}

}  // namespace vorn
