/*
 * Reference-counted style records live in a list, with a hash index from values to one record per
 * set of values. Acquire and Change share records by value. Append, used for stored tables, may
 * add records equal to earlier ones. duplicates_ counts those, so that removing the indexed record
 * can hand the index to another equal record. Each record keeps its own list iterator, so erasing
 * needs no search. List nodes never move, so record pointers stay valid until the record is erased
 * or the list cleared.
 */
#include "text/decorate.h"

#include <functional>

namespace vorn {

std::size_t TDecorateValuesHash::operator()(const TDecorateValues& v) const {
  std::size_t h = v.face.Hash();
  // Combines hashes in the boost hash_combine manner, using the 64-bit golden-ratio constant,
  // folding each field into the face's hash.
  auto mix = [&h](std::size_t x) { h ^= x + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2); };
  mix(v.ruby.Hash());
  mix(static_cast<std::uint32_t>(v.color));
  mix(static_cast<std::uint32_t>(v.border_color));
  mix(static_cast<std::uint32_t>(v.shadow_color));
  mix(static_cast<std::uint32_t>(v.size));
  // no_break is shifted above style's eight bits, so the two flags cannot cancel each other out in
  // one mixed value.
  mix(v.style | (static_cast<std::size_t>(v.no_break) << 8));
  mix(static_cast<std::uint32_t>(v.border));
  mix(static_cast<std::uint32_t>(v.shadow));
  return h;
}

TDecorate* TDecorateList::NewRecord(const TDecorateValues& values, std::int32_t count) {
  records_.emplace_back();
  TDecorate& record = records_.back();
  record.count = count;
  record.values = values;
  record.self_ = std::prev(records_.end());
  // If an equal record is already indexed, the index keeps that one and this record counts as a
  // duplicate.
  if (!index_.try_emplace(values, &record).second) ++duplicates_;
  return &record;
}

TDecorate* TDecorateList::Acquire(const TDecorateValues& values) {
  auto found = index_.find(values);
  if (found != index_.end()) {
    ++found->second->count;
    return found->second;
  }
  return NewRecord(values, 1);
}

TDecorate* TDecorateList::Append(const TDecorateValues& values, std::int32_t count) {
  return NewRecord(values, count);
}

void TDecorateList::Unindex(TDecorate* record) {
  auto found = index_.find(record->values);
  // A record that is not the indexed one for its values is a duplicate, so removing it only lowers
  // the count.
  if (found == index_.end() || found->second != record) {
    if (duplicates_ > 0) --duplicates_;
    return;
  }
  index_.erase(found);
  if (duplicates_ == 0) return;
  // A later record with the same values now answers for them.
  for (auto it = std::next(record->self_); it != records_.end(); ++it) {
    if (it->values == record->values) {
      index_.emplace(record->values, &*it);
      --duplicates_;
      return;
    }
  }
}

void TDecorateList::Erase(TDecorate* record) {
  Unindex(record);
  records_.erase(record->self_);
}

void TDecorateList::Release(TDecorate* record) {
  if (record == nullptr) return;
  // A count at or below zero frees the record, so the caller's pointer is dangling afterwards.
  if (--record->count <= 0) Erase(record);
}

void TDecorateList::Change(TDecorate*& holder, const TDecorateValues& values) {
  if (holder == nullptr) {
    holder = Acquire(values);
    return;
  }
  if (holder->values == values) return;
  auto found = index_.find(values);
  // Another record already has the new values: the holder moves to it, and its old record is freed
  // if this was its last holder.
  if (found != index_.end()) {
    TDecorate* other = found->second;
    ++other->count;
    Release(holder);
    holder = other;
  } else if (holder->count > 1) {
    --holder->count;
    holder = NewRecord(values, 1);
  } else {
    Unindex(holder);
    holder->values = values;
    if (!index_.try_emplace(values, holder).second) ++duplicates_;
  }
}

// Linear in the number of records.
int TDecorateList::IndexOf(const TDecorate* record) const {
  int index = 0;
  for (const TDecorate& r : records_) {
    if (&r == record) return index;
    ++index;
  }
  return -1;
}

void TDecorateList::Clear() {
  index_.clear();
  records_.clear();
  duplicates_ = 0;
}

}  // namespace vorn
