#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class THashCollection;

// The bucket of a name: (L * 16 + (L > 1 ? first byte + second-to-last byte : 0)) mod 256, over
// the lower-case fold of the name. Allocates nothing.
std::uint8_t HashName(std::string_view name);

// An item of a THashCollection. The collection owns it; items are made by the collection
// (THashCollection::Add, AddNamedItem) and freed by Delete / Clear.
class THashCollectionItem {
 public:
  virtual ~THashCollectionItem() = default;
  THashCollectionItem(const THashCollectionItem&) = delete;
  THashCollectionItem& operator=(const THashCollectionItem&) = delete;

  std::string_view Name() const { return name_; }
  // Re-links into the bucket of the new name; nothing happens for an identical name (a change
  // of case alone does re-link).
  void SetName(std::string_view value);
  std::string DisplayName() const;

  int Index() const { return index_; }
  void SetIndex(int value);
  std::uint8_t Bucket() const { return bucket_; }
  THashCollection& Collection() const { return *collection_; }
  // The item after this one in its bucket chain (linked before it), or null.
  THashCollectionItem* NextInBucket() const { return next_; }
  // A full 32-bit hash of the folded name (Cp932FoldedHash): a bucket walk compares names only
  // where it agrees with the hash of the name looked for.
  std::uint32_t FoldedHash() const { return folded_hash_; }
  // The items of one name (case folded) in the order they were linked: OlderNamed is the one of
  // the same name linked before this one, null for the first linked (THashCollection::FindFirst);
  // NewerNamed the one linked after it, null for the last linked (THashCollection::Find).
  THashCollectionItem* OlderNamed() const;
  THashCollectionItem* NewerNamed() const;
  // When the item was last linked, counted per collection: later links count higher.
  std::uint64_t LinkOrder() const { return link_order_; }
  // Whether the item holds a string of its own (SetName, AddNamed, an item taken out), which its
  // destructor frees; otherwise the name is a view of its collection's names or none.
  bool OwnsName() const { return owned_name_ != nullptr; }

  // From another THashCollectionItem: the name. Subclasses add their own fields.
  virtual void Assign(const THashCollectionItem& source);

 protected:
  THashCollectionItem() = default;
  // Chains the item into the bucket of its current name, at the head.
  virtual void Link();
  void Unlink();

 private:
  friend class THashCollection;
  THashCollection* collection_ = nullptr;
  // The name: a view of owned_name_, or of a block of names its collection keeps (AddNamedRun).
  // Most items of a large collection name themselves from such a block, so a name of their own
  // lives on the heap and costs them a pointer, not a whole string.
  std::string_view name_;
  std::unique_ptr<std::string> owned_name_;
  // When the item was linked, counted per collection: the latest of equal names wins a lookup.
  std::uint64_t link_order_ = 0;
  THashCollectionItem* prev_ = nullptr;
  THashCollectionItem* next_ = nullptr;
  // The items of the same name form a ring in link order: older_named_ of the first linked is
  // the last linked and newer_named_ of the last linked is the first. An item alone in its name
  // points at itself; one not linked at nothing.
  THashCollectionItem* older_named_ = nullptr;
  THashCollectionItem* newer_named_ = nullptr;
  int index_ = -1;
  std::uint32_t folded_hash_ = 0;
  // Last, so that a derived item's small fields may fill the padding after them.
  std::uint8_t bucket_ = 0;
  bool hashed_ = false;  // bucket_ and folded_hash_ are those of name_

  void OwnName(std::string value);
};

// An ordered collection of named items, each also chained into one of 256 buckets by HashName,
// so a lookup by name only walks one bucket. Names are compared with the CP932 case fold.
class THashCollection {
 public:
  THashCollection() = default;
  virtual ~THashCollection();
  THashCollection(const THashCollection&) = delete;
  THashCollection& operator=(const THashCollection&) = delete;

  // Adds a new item of the collection's item kind (see CreateItem) at the end.
  THashCollectionItem& Add();
  // Adds a new item of the collection's item kind at the end, linked under the name at once.
  THashCollectionItem& AddNamed(std::string name);
  // AddNamed of every name in order; returns the index of the first. The names lie back to back in
  // block, name i ending at ends[i]; the items name themselves with views of the block, which the
  // collection keeps as long as it lives, so many names cost no allocation each.
  // The items of a run are made only when first reached (Item, a lookup that finds them, or any
  // change that moves or drops items), so a run of a hundred thousand names costs its names and
  // their lookup slots, not a hundred thousand objects; only an item whose name (case folded)
  // another item has already is made at once, and that item with it, to be ringed together. made,
  // when given, fills in each item as it is made (i counts from 0 in the run); it is kept until
  // every item of the run is made. Watchers of NamesChanged hear of the run once (null, linked),
  // before any of its items, and of each item as it is made.
  int AddNamedRun(std::string block, std::vector<std::size_t> ends,
                  std::function<void(THashCollectionItem& item, std::size_t i)> made = {});
  // Adds a new item of type T (constructed from args) at the end.
  template <class T, class... Args>
  T& Emplace(Args&&... args) {
    auto item = std::unique_ptr<T>(new T(std::forward<Args>(args)...));
    T& ref = *item;
    Insert(std::move(item));
    return ref;
  }

  int Count() const { return static_cast<int>(items_.size()); }
  // Makes the item first when it belongs to a run and was not reached before. Lookups and Item
  // make items, so a collection is used from one thread at a time.
  THashCollectionItem& Item(int index) const;
  template <class T>
  T& ItemAs(int index) const {
    return static_cast<T&>(Item(index));
  }
  // Frees the item at index; the later items move down and keep their cached index right.
  void Delete(int index);
  // Delete of every item from first on that doomed picks, asked from the last item back as one
  // Delete at a time would, in one pass: the items left move down once, not once per item freed.
  void DeleteWhere(const std::function<bool(const THashCollectionItem&)>& doomed, int first = 0);
  // Takes the item at index out (unlinked; later items move down) and hands it to the caller, who
  // may put it back with Adopt instead of making a new one.
  std::unique_ptr<THashCollectionItem> Extract(int index);
  // Adds an item made earlier (or taken out with Extract) at the end and links it by its name.
  void Adopt(std::unique_ptr<THashCollectionItem> item) { Insert(std::move(item)); }
  void Clear();
  // Makes room for count items in all, so that adding them never regrows the lookup index.
  void Reserve(std::size_t count);

  // The index of the item linked last among those whose name equals name (case folded); -1 when
  // there is none. Allocates nothing.
  virtual int IndexOf(std::string_view name) const;
  // The item IndexOf finds, made if need be; null when there is none.
  THashCollectionItem* Find(std::string_view name) const;
  // The item linked first among those whose name equals name (case folded), or null.
  THashCollectionItem* FindFirst(std::string_view name) const;
  // The head of a bucket chain (the item linked last), for walks over every name of a bucket (the
  // items of one name are reached faster through Find and OlderNamed). The chains hold every
  // item, runs included, from the first call.
  THashCollectionItem* BucketHead(std::uint8_t bucket) const;

 protected:
  // Makes the item Add and AddNamedItem put in; collections of a derived item kind override it.
  virtual std::unique_ptr<THashCollectionItem> CreateItem();
  // Told whenever what a lookup by name finds may have changed: an item linked (linked true) or
  // unlinked, or null when every item went at once. A renamed item is unlinked and linked again,
  // and already carries its new name when it is unlinked.
  virtual void NamesChanged(const THashCollectionItem*, bool /*linked*/) {}
  // Hands every item over at once, for a collection that frees its own kind in bulk: the buckets
  // and lookup index are left empty, the names' blocks stay until Clear. Items of a run that were
  // never made are null.
  std::vector<std::unique_ptr<THashCollectionItem>> TakeItems() noexcept;

 private:
  friend class THashCollectionItem;
  struct PlainItem;
  void Insert(std::unique_ptr<THashCollectionItem> item);
  void Move(int from, int to);

  // The run whose items are not all made yet; its items sit at first.. in items_ as null until
  // made. Only the last run added can be pending: a new run, or anything that moves or drops
  // items, makes the rest of it first, so positions in a pending run never change.
  struct PendingRun {
    int first = 0;
    std::vector<std::size_t> ends;  // into the last of name_blocks_
    std::uint64_t first_link = 0;   // the link order of its first item; the others follow
    std::size_t left = 0;           // items not made yet
    std::function<void(THashCollectionItem& item, std::size_t i)> made;
  };
  bool IsPending(std::size_t index) const { return items_[index] == nullptr; }
  std::string_view PendingName(std::size_t index) const;
  THashCollectionItem& MakePending(std::size_t index) const;
  // Makes every item of the pending run; the chains stay as they are.
  void MakeAllPending() const;
  // The position of the item a lookup of name finds, or -1; makes no item.
  int FindIndex(std::string_view name) const;
  // Chains every item into its bucket in the order they were linked.
  void RebuildChains() const;

  // The private lookup index beside the buckets (whose 256 chains hold many names each in a
  // large collection): one slot for each distinct name (case folded) by its full folded hash,
  // open addressing with linear probing, at most half full. A slot names the last linked item of
  // its name by position, which keeps it at 8 bytes; the items of one name are ringed (see
  // older_named_), so that equal names cost one slot, not a cluster a lookup walks through.
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t number = 0;  // the item's index + 1; 0 for an empty slot
  };
  static constexpr std::size_t kNoSlot = ~std::size_t{0};
  std::string_view NameAt(std::size_t index) const;
  // The slot of the name with that folded hash, or kNoSlot; makes no item.
  std::size_t SlotOf(std::string_view name, std::uint32_t hash) const;
  // Puts the item at index (made already or pending) in the index under its name; an item of a
  // name indexed already becomes the last linked of its ring, and both are made.
  void IndexPlace(std::uint32_t hash, std::size_t index);
  void IndexAdd(const THashCollectionItem* item);
  void IndexRemove(THashCollectionItem* item);
  void IndexErase(std::size_t slot);
  void IndexRebuild(std::size_t slots);
  // The item at from moved to to, the ones between moving up or down by one.
  void IndexMoved(int from, int to);
  // The item that was at from now sits at item.index_: its slot, if it has one, follows it.
  void IndexRenumber(const THashCollectionItem& item, int from);

  // Before items_, so that the items go first.
  std::vector<std::unique_ptr<const std::string>> name_blocks_;
  // Mutable: the items of a run are made by the lookups that reach them.
  mutable std::vector<std::unique_ptr<THashCollectionItem>> items_;
  mutable std::unique_ptr<PendingRun> pending_;
  // Items of a run are chained only when a bucket walk asks for the chains.
  mutable bool chains_complete_ = true;
  mutable std::array<THashCollectionItem*, 256> buckets_{};
  std::vector<Slot> index_;
  std::size_t indexed_ = 0;
  std::uint64_t links_ = 0;
};

// Adds a new item at the end of the collection and gives it the name.
THashCollectionItem& AddNamedItem(THashCollection& collection, std::string_view name);

}  // namespace vorn
