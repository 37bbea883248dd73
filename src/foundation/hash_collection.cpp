/*
 * Keeps an ordered, owning list of named items, each chained into one of 256 bucket chains by
 * HashName and found by name through an open-addressed index that holds one slot per case-folded
 * name, pointing by position at the item of that name linked last. Items sharing a name are ringed
 * through older_named_ and newer_named_, so the index never holds duplicates. AddNamedRun places
 * slots for a whole block of names at once but leaves the items null until MakePending builds
 * them, and chains them into buckets only when BucketHead asks. Each change that moves or drops
 * items first makes the pending run, then keeps slot numbers in step with positions.
 */
#include "foundation/hash_collection.h"

#include <algorithm>

#include "foundation/list_error.h"
#include "foundation/sjis.h"

namespace vorn {

// The length is mixed with two folded bytes. For "abc" the bucket is 3 * 16 + 'a' + 'b' = 48 + 97
// + 98 = 243. A one-byte name gives just 16 and the empty name 0.
std::uint8_t HashName(std::string_view name) {
  const std::size_t length = name.size();
  unsigned hash = static_cast<unsigned>(length) * 16;
  if (length > 1) hash += LowerFoldedByteAt(name, 0) + LowerFoldedByteAt(name, length - 2);
  return static_cast<std::uint8_t>(hash & 0xFF);
}

namespace {

// The slot a hash starts its probe at: the hash spread over all bits first, since folded hashes
// of names that differ in one digit often share their low bits.
std::size_t Home(std::uint32_t hash, std::size_t mask) {
  // The bits from 32 up of the 64-bit product are taken, then masked to the table, whose size is
  // always a power of two (16, or doubled from there by Reserve and IndexAdd).
  return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

}  // namespace

struct THashCollection::PlainItem : THashCollectionItem {
  PlainItem() = default;
};

// A string already owned is reused. name_ is reassigned afterwards because the assignment may move
// the characters, and because a name that viewed a block must now view the owned copy.
void THashCollectionItem::OwnName(std::string value) {
  if (owned_name_ != nullptr) {
    *owned_name_ = std::move(value);
  } else {
    owned_name_ = std::make_unique<std::string>(std::move(value));
  }
  name_ = *owned_name_;
}

// The ring wraps round, so the ends are told apart by link order: an older neighbour with a higher
// or equal order means this item is the first of its name.
THashCollectionItem* THashCollectionItem::OlderNamed() const {
  if (older_named_ == nullptr || older_named_->link_order_ >= link_order_) return nullptr;
  return older_named_;
}

THashCollectionItem* THashCollectionItem::NewerNamed() const {
  if (newer_named_ == nullptr || newer_named_->link_order_ <= link_order_) return nullptr;
  return newer_named_;
}

void THashCollectionItem::SetName(std::string_view value) {
  if (value == name_) return;
  OwnName(std::string(value));
  // Only the flag is reset here. Unlink still needs the old bucket_ and folded_hash_ to find the
  // chain and the index slot the item sits in, and Link then recomputes both from the new name.
  hashed_ = false;
  Unlink();
  Link();
}

std::string THashCollectionItem::DisplayName() const {
  if (!name_.empty()) return std::string(name_);
  return "THashCollectionItem";
}

void THashCollectionItem::SetIndex(int value) {
  // Move rejects a target outside the list with ThrowListIndexError and renumbers the items in
  // between.
  if (value == index_) return;
  collection_->Move(index_, value);
}

void THashCollectionItem::Assign(const THashCollectionItem& source) { SetName(source.Name()); }

void THashCollectionItem::Link() {
  // An item put back under the name it had keeps the hashes of that name.
  if (!hashed_) {
    bucket_ = HashName(name_);
    folded_hash_ = Cp932FoldedHash(name_);
    hashed_ = true;
  }
  // Link pushes onto the head, so each chain runs from the newest item to the oldest, the order
  // RebuildChains restores.
  auto& head = collection_->buckets_[bucket_];
  prev_ = nullptr;
  next_ = head;
  if (head != nullptr) head->prev_ = this;
  head = this;
  // The order must be fresh before IndexAdd rings the item as the last linked of its name, since
  // OlderNamed, NewerNamed and IndexRemove tell ring ends apart by these orders.
  link_order_ = ++collection_->links_;
  collection_->IndexAdd(this);
  collection_->NamesChanged(this, true);
}

void THashCollectionItem::Unlink() {
  // An item with no predecessor is the head only when the bucket says so. An item of a run that
  // was never chained has neither link and must leave the head alone.
  if (prev_ != nullptr) {
    prev_->next_ = next_;
  } else if (collection_->buckets_[bucket_] == this) {
    collection_->buckets_[bucket_] = next_;
  }
  if (next_ != nullptr) next_->prev_ = prev_;
  prev_ = next_ = nullptr;
  collection_->IndexRemove(this);
  collection_->NamesChanged(this, false);
}

THashCollection::~THashCollection() = default;

std::unique_ptr<THashCollectionItem> THashCollection::CreateItem() { return std::make_unique<PlainItem>(); }

void THashCollection::Insert(std::unique_ptr<THashCollectionItem> item) {
  item->collection_ = this;
  // index_ is set before Link because IndexAdd records this position in the item's slot.
  item->index_ = Count();
  THashCollectionItem* raw = item.get();
  items_.push_back(std::move(item));
  raw->Link();
}

THashCollectionItem& THashCollection::Add() {
  auto item = CreateItem();
  THashCollectionItem& ref = *item;
  Insert(std::move(item));
  return ref;
}

THashCollectionItem& THashCollection::AddNamed(std::string name) {
  auto item = CreateItem();
  item->OwnName(std::move(name));
  THashCollectionItem& ref = *item;
  Insert(std::move(item));
  return ref;
}

int THashCollection::AddNamedRun(std::string block, std::vector<std::size_t> ends,
                                 std::function<void(THashCollectionItem& item, std::size_t i)> made) {
  // Only one run may be pending, so any earlier one is finished first.
  MakeAllPending();
  const int first = Count();
  name_blocks_.emplace_back(std::make_unique<const std::string>(std::move(block)));
  if (ends.empty()) return first;
  const std::size_t count = ends.size();
  // Reserve leaves the index at most half full for the whole run, so IndexPlace below never needs
  // to grow it.
  Reserve(items_.size() + count);
  items_.resize(items_.size() + count);
  auto run = std::make_unique<PendingRun>();
  run->first = first;
  // The run takes link orders links_ + 1 to links_ + count in advance, so an item made later still
  // ranks as linked at the time of this call.
  run->first_link = links_ + 1;
  run->left = count;
  run->made = std::move(made);
  run->ends = std::move(ends);
  links_ += count;
  pending_ = std::move(run);
  // The run's items are not chained into buckets; BucketHead rebuilds the chains when first asked.
  chains_complete_ = false;
  NamesChanged(nullptr, true);
  // Hashing ahead lets the slot of a later name be fetched while this one goes in.
  constexpr std::size_t kAhead = 16;
  std::uint32_t hashes[kAhead];
  const std::size_t mask = index_.size() - 1;
  const auto start = static_cast<std::size_t>(first);
  // Each pass hashes name i and places name i - 16. With 3 names, passes 0 to 2 hash and passes 16
  // to 18 place, so a slot is prefetched 16 names before it is written.
  for (std::size_t i = 0; i < count + kAhead; ++i) {
    if (i >= kAhead) IndexPlace(hashes[(i - kAhead) % kAhead], start + i - kAhead);
    if (i < count) {
      hashes[i % kAhead] = Cp932FoldedHash(NameAt(start + i));
      __builtin_prefetch(&index_[Home(hashes[i % kAhead], mask)], 1);
    }
  }
  return first;
}

std::string_view THashCollection::PendingName(std::size_t index) const {
  // Name i spans from the end of name i - 1 to ends[i]. With ends {3, 7}, name 1 is bytes 3 to 6
  // of the last block, the block of the only run that can be pending.
  const std::size_t i = index - static_cast<std::size_t>(pending_->first);
  const std::size_t start = i == 0 ? 0 : pending_->ends[i - 1];
  return std::string_view(*name_blocks_.back()).substr(start, pending_->ends[i] - start);
}

THashCollectionItem& THashCollection::MakePending(std::size_t index) const {
  // The cast reaches CreateItem and NamesChanged, which are not const, so that const lookups can
  // make items.
  auto* self = const_cast<THashCollection*>(this);
  auto item = self->CreateItem();
  const std::size_t i = index - static_cast<std::size_t>(pending_->first);
  item->collection_ = self;
  item->index_ = static_cast<int>(index);
  // Fields are set directly rather than through Link: AddNamedRun placed the slot already, and the
  // bucket chains get the item only at RebuildChains.
  item->name_ = PendingName(index);
  item->bucket_ = HashName(item->name_);
  item->folded_hash_ = Cp932FoldedHash(item->name_);
  item->hashed_ = true;
  item->link_order_ = pending_->first_link + i;
  // A pending item is never in a ring, because IndexPlace makes both items before ringing them; so
  // a newly made item starts alone.
  item->older_named_ = item->newer_named_ = item.get();
  if (pending_->made) pending_->made(*item, i);
  THashCollectionItem& made = *item;
  items_[index] = std::move(item);
  // After the last item, the run is dropped together with its made callback.
  if (--pending_->left == 0) pending_.reset();
  self->NamesChanged(&made, true);
  return made;
}

void THashCollection::MakeAllPending() const {
  if (!pending_) return;
  const auto first = static_cast<std::size_t>(pending_->first);
  const std::size_t end = first + pending_->ends.size();
  // pending_ is checked as well because making the last item resets it.
  for (std::size_t index = first; index < end && pending_; ++index)
    if (IsPending(index)) MakePending(index);
}

void THashCollection::RebuildChains() const {
  MakeAllPending();
  std::vector<THashCollectionItem*> linked;
  linked.reserve(items_.size());
  for (const auto& item : items_) linked.push_back(item.get());
  // Chaining in rising link order leaves the newest item at each head, as a Link of each item in
  // turn would.
  std::sort(linked.begin(), linked.end(),
            [](const THashCollectionItem* a, const THashCollectionItem* b) { return a->link_order_ < b->link_order_; });
  buckets_.fill(nullptr);
  for (THashCollectionItem* item : linked) {
    THashCollectionItem*& head = buckets_[item->bucket_];
    item->prev_ = nullptr;
    item->next_ = head;
    if (head != nullptr) head->prev_ = item;
    head = item;
  }
  chains_complete_ = true;
}

THashCollectionItem* THashCollection::BucketHead(std::uint8_t bucket) const {
  if (!chains_complete_) RebuildChains();
  return buckets_[bucket];
}

THashCollectionItem& THashCollection::Item(int index) const {
  if (index < 0 || index >= Count()) ThrowListIndexError(index);
  const auto at = static_cast<std::size_t>(index);
  if (IsPending(at)) return MakePending(at);
  return *items_[at];
}

std::unique_ptr<THashCollectionItem> THashCollection::Extract(int index) {
  // Pending items are made first, since the shift below would move the positions through which a
  // pending run's names are read.
  MakeAllPending();
  THashCollectionItem& item = Item(index);
  // The item is unlinked at its old position, because IndexRemove finds its slot by index_ + 1.
  item.Unlink();
  // Carrying the freed position to the end moves the slot number of every later item down by one,
  // matching the erase below.
  IndexMoved(index, Count() - 1);
  for (std::size_t i = static_cast<std::size_t>(index) + 1; i < items_.size(); ++i) --items_[i]->index_;
  auto owned = std::move(items_[static_cast<std::size_t>(index)]);
  items_.erase(items_.begin() + index);
  owned->collection_ = nullptr;
  owned->index_ = -1;
  // A name in one of the collection's blocks would not outlive it.
  if (!owned->OwnsName()) owned->OwnName(std::string(owned->name_));
  return owned;
}

void THashCollection::Delete(int index) {
  MakeAllPending();
  THashCollectionItem& item = Item(index);
  item.Unlink();
  IndexMoved(index, Count() - 1);
  for (std::size_t i = static_cast<std::size_t>(index) + 1; i < items_.size(); ++i) --items_[i]->index_;
  items_.erase(items_.begin() + index);
}

void THashCollection::DeleteWhere(const std::function<bool(const THashCollectionItem&)>& doomed, int first) {
  MakeAllPending();
  const std::size_t count = items_.size();
  // first is clamped, so a negative first covers every item and one past the end covers none.
  const std::size_t start = static_cast<std::size_t>(std::clamp(first, 0, Count()));
  std::size_t lowest_freed = count;
  // Every item is unlinked under the position it had, so the lookup slots stay right until the
  // survivors are renumbered below.
  for (std::size_t i = count; i-- > start;) {
    if (!doomed(*items_[i])) continue;
    items_[i]->Unlink();
    items_[i].reset();
    lowest_freed = i;
  }
  // With five items and items 1 and 3 doomed, lowest_freed is 1. Item 2 moves to 1, item 4 moves
  // to 2, and the list is cut to three.
  std::size_t to = lowest_freed;
  // Rising order: a survivor only ever moves down onto a position no unmoved survivor still has.
  for (std::size_t from = lowest_freed; from < count; ++from) {
    if (items_[from] == nullptr) continue;
    THashCollectionItem& item = *items_[from];
    item.index_ = static_cast<int>(to);
    // IndexRenumber finds the slot by the old position; item.index_ already holds the new one.
    IndexRenumber(item, static_cast<int>(from));
    items_[to++] = std::move(items_[from]);
  }
  items_.resize(to);
}

void THashCollection::Clear() {
  // The pending run and its callback go with everything else. Items are freed before the name
  // blocks they may view.
  pending_.reset();
  chains_complete_ = true;
  buckets_.fill(nullptr);
  index_.clear();
  indexed_ = 0;
  items_.clear();
  name_blocks_.clear();
  NamesChanged(nullptr, false);
}

std::vector<std::unique_ptr<THashCollectionItem>> THashCollection::TakeItems() noexcept {
  pending_.reset();
  chains_complete_ = true;
  buckets_.fill(nullptr);
  // Swapping with an empty vector releases the index's memory, which clear alone keeps. links_ is
  // not reset, so later links still count higher.
  std::vector<Slot>().swap(index_);
  indexed_ = 0;
  std::vector<std::unique_ptr<THashCollectionItem>> items;
  items.swap(items_);
  return items;
}

void THashCollection::Move(int from, int to) {
  if (to < 0 || to >= Count()) ThrowListIndexError(to);
  MakeAllPending();
  auto item = std::move(items_[static_cast<std::size_t>(from)]);
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, std::move(item));
  const int low = std::min(from, to);
  const int high = std::max(from, to);
  // Only the items between from and to change position, so only they are renumbered, and
  // IndexMoved shifts their slots alike.
  for (int i = low; i <= high; ++i) items_[static_cast<std::size_t>(i)]->index_ = i;
  IndexMoved(from, to);
}

int THashCollection::IndexOf(std::string_view name) const { return FindIndex(name); }

THashCollectionItem* THashCollection::Find(std::string_view name) const {
  const int index = FindIndex(name);
  return index >= 0 ? &Item(index) : nullptr;
}

THashCollectionItem* THashCollection::FindFirst(std::string_view name) const {
  THashCollectionItem* last = Find(name);
  // Around the ring: the first linked follows the last linked.
  return last != nullptr ? last->newer_named_ : nullptr;
}

int THashCollection::FindIndex(std::string_view name) const {
  const std::size_t slot = SlotOf(name, Cp932FoldedHash(name));
  // A slot holds position + 1, so 0 never names an item and marks an empty slot.
  return slot == kNoSlot ? -1 : static_cast<int>(index_[slot].number) - 1;
}

std::string_view THashCollection::NameAt(std::size_t index) const {
  const THashCollectionItem* item = items_[index].get();
  return item != nullptr ? item->name_ : PendingName(index);
}

std::size_t THashCollection::SlotOf(std::string_view name, std::uint32_t hash) const {
  if (index_.empty()) return kNoSlot;
  const std::size_t mask = index_.size() - 1;
  // The probe always ends, because the index is kept at most half full and so an empty slot lies
  // ahead. The full hash is compared before any name is read.
  for (std::size_t i = Home(hash, mask); index_[i].number != 0; i = (i + 1) & mask) {
    if (index_[i].hash != hash) continue;
    const std::string_view slot_name = NameAt(index_[i].number - 1);
    // Names usually come in the case they were stored in: equal bytes settle it without folding.
    if (slot_name == name || Cp932SameText(slot_name, name)) return i;
  }
  return kNoSlot;
}

void THashCollection::Reserve(std::size_t count) {
  items_.reserve(count);
  // This finds the smallest power of two, from 16, that holds twice count: 100 items give 256
  // slots. The index never shrinks here.
  std::size_t slots = 16;
  while (slots < count * 2) slots *= 2;
  if (slots <= index_.size()) return;
  IndexRebuild(slots);
}

void THashCollection::IndexRebuild(std::size_t slots) {
  std::vector<Slot> old = std::move(index_);
  index_.assign(slots, Slot{});
  const std::size_t mask = slots - 1;
  // Slots are reinserted by hash alone. Each already stands for a distinct name, so no names are
  // compared.
  for (const Slot& slot : old) {
    if (slot.number == 0) continue;
    std::size_t i = Home(slot.hash, mask);
    while (index_[i].number != 0) i = (i + 1) & mask;
    index_[i] = slot;
  }
}

void THashCollection::IndexPlace(std::uint32_t hash, std::size_t index) {
  const std::size_t mask = index_.size() - 1;
  const std::string_view name = NameAt(index);
  std::size_t i = Home(hash, mask);
  // The probe stops at an empty slot or at the slot of an equal name. The caller must leave room,
  // as Reserve and IndexAdd do.
  for (; index_[i].number != 0; i = (i + 1) & mask) {
    if (index_[i].hash != hash) continue;
    const std::string_view slot_name = NameAt(index_[i].number - 1);
    if (slot_name == name || Cp932SameText(slot_name, name)) break;
  }
  const auto number = static_cast<std::uint32_t>(index + 1);
  if (index_[i].number == 0) {
    index_[i] = Slot{hash, number};
    ++indexed_;
    return;
  }
  // A name indexed already: the item becomes the last linked of the name's ring.
  THashCollectionItem& last = Item(static_cast<int>(index_[i].number) - 1);
  THashCollectionItem& item = Item(static_cast<int>(index));
  THashCollectionItem* first = last.newer_named_;
  // The new item goes between the last and the first, and the slot then names it as the last
  // linked.
  item.older_named_ = &last;
  item.newer_named_ = first;
  last.newer_named_ = &item;
  first->older_named_ = &item;
  index_[i].number = number;
}

void THashCollection::IndexAdd(const THashCollectionItem* item) {
  // The index grows before it would pass half full: with 16 slots and 8 names indexed, it doubles
  // to 32 first.
  if ((indexed_ + 1) * 2 > index_.size()) IndexRebuild(std::max<std::size_t>(16, index_.size() * 2));
  auto* self = const_cast<THashCollectionItem*>(item);
  // A new item starts as a ring of one; IndexPlace splices it in if its name is indexed already.
  self->older_named_ = self->newer_named_ = self;
  IndexPlace(item->folded_hash_, static_cast<std::size_t>(item->index_));
}

void THashCollection::IndexRemove(THashCollectionItem* item) {
  THashCollectionItem* older = item->older_named_;
  THashCollectionItem* newer = item->newer_named_;
  item->older_named_ = item->newer_named_ = nullptr;
  // older is null for an item that was never linked, or that was unlinked already, so there is
  // nothing to remove.
  if (index_.empty() || older == nullptr) return;
  // Only the last linked of a name has a slot, and it is the one whose newer item is older.
  const bool last = newer->link_order_ <= item->link_order_;
  // In a ring, the item is spliced out. Only when it was the last linked does its slot pass,
  // below, to older, the new last linked.
  if (older != item) {
    older->newer_named_ = newer;
    newer->older_named_ = older;
    if (!last) return;
  }
  const std::size_t mask = index_.size() - 1;
  const auto number = static_cast<std::uint32_t>(item->index_ + 1);
  std::size_t i = Home(item->folded_hash_, mask);
  while (index_[i].number != number) {
    if (index_[i].number == 0) return;
    i = (i + 1) & mask;
  }
  if (older != item) {
    index_[i].number = static_cast<std::uint32_t>(older->index_ + 1);
  } else {
    // An item alone under its name gives up the slot entirely.
    IndexErase(i);
  }
}

void THashCollection::IndexErase(std::size_t i) {
  const std::size_t mask = index_.size() - 1;
  // Backward shift: later slots of the run move up unless their home lies after the hole.
  for (std::size_t j = i;;) {
    j = (j + 1) & mask;
    if (index_[j].number == 0) break;
    const std::size_t home = Home(index_[j].hash, mask);
    // A slot stays when its home lies in the cyclic range after the hole, up to the slot itself.
    // Moving it would put it before its home, where probes never look.
    const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
    if (stays) continue;
    index_[i] = index_[j];
    i = j;
  }
  index_[i] = Slot{};
  --indexed_;
}

void THashCollection::IndexMoved(int from, int to) {
  // Only numbers from low to high change, but every slot is visited. Moving 2 to 5 turns number 3
  // into 6, and numbers 4, 5 and 6 into 3, 4 and 5.
  if (from == to || index_.empty()) return;
  const auto old_number = static_cast<std::uint32_t>(from + 1);
  const auto new_number = static_cast<std::uint32_t>(to + 1);
  const std::uint32_t low = std::min(old_number, new_number);
  const std::uint32_t high = std::max(old_number, new_number);
  const bool down = from < to;  // the items between move up the list by one
  for (Slot& slot : index_) {
    if (slot.number < low || slot.number > high) continue;
    if (slot.number == old_number) {
      slot.number = new_number;
    } else {
      slot.number = down ? slot.number - 1 : slot.number + 1;
    }
  }
}

void THashCollection::IndexRenumber(const THashCollectionItem& item, int from) {
  // An unlinked item, or one that is not the last linked of its name, has no slot to follow.
  if (index_.empty() || item.older_named_ == nullptr) return;
  // Only the last linked of a name has a slot.
  if (item.newer_named_->link_order_ > item.link_order_) return;
  const std::size_t mask = index_.size() - 1;
  const auto number = static_cast<std::uint32_t>(from + 1);
  for (std::size_t i = Home(item.folded_hash_, mask); index_[i].number != 0; i = (i + 1) & mask) {
    if (index_[i].number != number || index_[i].hash != item.folded_hash_) continue;
    index_[i].number = static_cast<std::uint32_t>(item.index_ + 1);
    return;
  }
}

THashCollectionItem& AddNamedItem(THashCollection& collection, std::string_view name) {
  // The view is copied into a string, which AddNamed gives the item as its own name.
  return collection.AddNamed(std::string(name));
}

}  // namespace vorn
