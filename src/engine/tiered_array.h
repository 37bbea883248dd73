#pragma once

// The elements of a script value: a sequence indexed in constant time where an insert or an erase
// anywhere moves about the square root of its size in elements, not the elements between it and
// the last edit.
//
// The elements lie in blocks of B slots (B a power of two near the square root of the room), each
// block a ring of its own. Every block is full but the first, whose empty slots come before its
// elements, and the last, whose empty slots come after them. Element i is at place i + lead in
// that order: block (i + lead) / B, slot (i + lead + turn of the block) % B. An insert moves the
// elements of its own block up to the place and passes one element on through each full block
// between it and the nearer end, which turning the block by one slot takes in; an erase likewise
// the other way. Edits at either end move no element but their own.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace vorn {

namespace tiered_detail {

// A block as the sequence sees it: which block of the store it is, and how far it is turned.
struct Block {
  std::uint32_t index;
  std::uint32_t turn;
};

// The blocks of every store made whole, unturned in the order of their slots; shared, read only.
inline constexpr std::size_t kWholeTableBlocks = 4096;
inline constexpr std::array<Block, kWholeTableBlocks> kWholeTable = [] {
  std::array<Block, kWholeTableBlocks> table{};
  for (std::size_t b = 0; b < table.size(); ++b) table[b] = Block{static_cast<std::uint32_t>(b), 0};
  return table;
}();

}  // namespace tiered_detail

// Advise(slots, bytes), where given, is told of every new store of slots before they are made.
template <typename T, void (*Advise)(void*, std::size_t) noexcept = nullptr>
class TTieredArray {
  static_assert(std::is_nothrow_default_constructible_v<T> && std::is_nothrow_move_assignable_v<T>);
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

 public:
  TTieredArray() = default;
  explicit TTieredArray(std::vector<T> items) { Assign(std::move(items)); }
  // n elements, each T{}, in one run of slots.
  explicit TTieredArray(std::size_t n) { Adopt(Store::MakeWhole(n), n); }
  TTieredArray(const TTieredArray&) = delete;
  TTieredArray& operator=(const TTieredArray&) = delete;
  TTieredArray(TTieredArray&& other) noexcept { Swap(other); }
  TTieredArray& operator=(TTieredArray&& other) noexcept {
    TTieredArray gone(std::move(*this));
    Swap(other);
    return *this;
  }
  ~TTieredArray() { store_.Destroy(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Slots, elements and room together.
  std::size_t capacity() const { return store_.slot_count; }

  const T& operator[](std::size_t i) const { return store_.slots[Slot(i + lead_)]; }
  T& operator[](std::size_t i) { return store_.slots[Slot(i + lead_)]; }

  // Takes the vector's elements as the sequence, in one run of slots.
  void Assign(std::vector<T> items) {
    Store store = Store::MakeWhole(items.size());
    std::move(items.begin(), items.end(), store.slots);
    Adopt(std::move(store), items.size());
  }

  void Clear() { Assign({}); }

  // Makes `count` elements, each T{}, at `at` (0..size()): those from `at` on come after them.
  void Insert(std::size_t at, std::size_t count) {
    if (count == 0) return;
    ReserveRoomFor(count);
    const std::size_t nearer = std::min(at, size_ - at);
    if (count * (PassCost(nearer) + 1) > nearer) {
      InsertMoving(at, count);
    } else {
      for (std::size_t k = 0; k < count; ++k) InsertOne(at + k);
    }
  }

  // Takes away `count` elements from `at` (at + count <= size()); what they held is freed.
  void Erase(std::size_t at, std::size_t count) {
    if (count == 0) return;
    store_.OwnTable();
    const std::size_t nearer = std::min(at, size_ - at - count);
    if (count * (PassCost(nearer) + 1) > nearer) {
      EraseMoving(at, count);
    } else {
      for (std::size_t k = 0; k < count; ++k) EraseOne(at);
    }
    GiveBackRoom();
  }

  // Elements added at the end are T{}; those taken from it are freed.
  void Resize(std::size_t n) {
    if (n > size_) {
      Insert(size_, n - size_);
    } else {
      Erase(n, size_ - n);
    }
  }

  // Room for n elements at least, wherever they are added: growing takes twice the elements held,
  // so that growing by steps costs in proportion to the elements made.
  void Reserve(std::size_t n) {
    if (n > size_) ReserveRoomFor(n - size_);
  }

  // Cut to a quarter of its room, the store keeps room for twice its elements and gives the rest
  // back: an array grown large and cut down again holds no more than its size asks. Where there is
  // no memory for the smaller store, the larger one stays.
  void GiveBackRoom() {
    if (capacity() < kRoomKeptAnyway || size_ >= capacity() / 4) return;
    try {
      Relay(2 * size_, 0);
    } catch (const std::bad_alloc&) {
    }
  }

  // The elements in order, in a vector of their own.
  std::vector<T> Copy() const {
    std::vector<T> items;
    items.reserve(size_);
    ForEachRun([&items](std::span<const T> run) { items.insert(items.end(), run.begin(), run.end()); });
    return items;
  }

  // A copy, its elements in one run of slots.
  TTieredArray Clone() const {
    TTieredArray copy(size_);
    std::size_t i = 0;
    ForEachRun([&copy, &i](std::span<const T> run) {
      std::copy(run.begin(), run.end(), copy.store_.slots + i);
      i += run.size();
    });
    return copy;
  }

  // Calls visit with the elements as runs of contiguous slots, in order: one run for a store made
  // whole (by the constructor of n elements, Assign, or after growing), at most two a block after
  // edits.
  template <typename Visit>
  void ForEachRun(Visit visit) {
    VisitRuns(*this, visit);
  }
  template <typename Visit>
  void ForEachRun(Visit visit) const {
    VisitRuns(*this, visit);
  }

  template <typename Visit>
  void ForEach(Visit visit) {
    ForEachRun([&visit](auto run) {
      for (auto& item : run) visit(item);
    });
  }
  template <typename Visit>
  void ForEach(Visit visit) const {
    ForEachRun([&visit](auto run) {
      for (const auto& item : run) visit(item);
    });
  }

 private:
  using Block = tiered_detail::Block;

  // Slots below which an emptied store keeps its room.
  static constexpr std::size_t kRoomKeptAnyway = 4096;
  // An element passed on through a block costs about as much as this many moved inside one.
  static constexpr std::size_t kPassCost = 2;

  // The slots, every one holding a T, and the block table. A store made whole holds exactly its
  // elements, its last block cut short, and shares the table of unturned blocks until an erase
  // turns one; an insert first lays it out again with room.
  struct Store {
    T* slots = nullptr;
    std::size_t slot_count = 0;
    Block* table = nullptr;
    bool own_table = false;
    std::size_t blocks = 0;
    unsigned shift = 0;

    Store() = default;
    Store(Store&& other) noexcept { Swap(other); }
    Store& operator=(Store&&) = delete;
    ~Store() { Destroy(); }

    // A power of two between the square root of the room and twice it: passing an element on
    // through a block reaches a new cache line, which costs about as much as moving a few inside
    // one, so blocks a little larger than the root move least.
    static unsigned ShiftFor(std::size_t room) { return static_cast<unsigned>(std::bit_width(room - 1) / 2 + 1); }

    // Blocks for `room` elements and `spare` more, in the order of their slots, unturned.
    static Store Make(std::size_t room, std::size_t spare) {
      Store store;
      if (room == 0) return store;
      store.shift = ShiftFor(room);
      store.blocks = ((room - 1) >> store.shift) + 1 + spare;
      store.table = static_cast<Block*>(::operator new(store.blocks * sizeof(Block)));
      store.own_table = true;
      std::copy_n(Unturned(store.blocks).begin(), store.blocks, store.table);
      store.MakeSlots(store.blocks << store.shift);
      return store;
    }

    // Exactly n slots.
    static Store MakeWhole(std::size_t n) {
      Store store;
      if (n == 0) return store;
      store.shift = ShiftFor(n);
      store.blocks = ((n - 1) >> store.shift) + 1;
      if (store.blocks <= tiered_detail::kWholeTableBlocks) {
        // Never written through: OwnTable() comes first.
        store.table = const_cast<Block*>(tiered_detail::kWholeTable.data());
      } else {
        store.table = static_cast<Block*>(::operator new(store.blocks * sizeof(Block)));
        store.own_table = true;
        std::copy_n(Unturned(store.blocks).begin(), store.blocks, store.table);
      }
      store.MakeSlots(n);
      return store;
    }

    static std::vector<Block> Unturned(std::size_t blocks) {
      std::vector<Block> table(blocks);
      for (std::size_t b = 0; b < blocks; ++b) table[b] = Block{static_cast<std::uint32_t>(b), 0};
      return table;
    }

    void MakeSlots(std::size_t count) {
      if (count > (std::size_t{1} << 32)) throw std::bad_alloc();
      slots = static_cast<T*>(::operator new(count * sizeof(T)));
      slot_count = count;
      if constexpr (Advise != nullptr) Advise(slots, count * sizeof(T));
      std::uninitialized_value_construct_n(slots, count);
    }

    // A table of its own, to turn and reorder blocks in.
    void OwnTable() {
      if (own_table || table == nullptr) return;
      Block* own = static_cast<Block*>(::operator new(blocks * sizeof(Block)));
      std::copy_n(table, blocks, own);
      table = own;
      own_table = true;
    }

    bool Whole() const { return slot_count != blocks << shift; }

    void Destroy() noexcept {
      if (slots != nullptr) {
        std::destroy_n(slots, slot_count);
        ::operator delete(slots);
      }
      if (own_table) ::operator delete(table);
      slots = nullptr;
      slot_count = 0;
      table = nullptr;
      own_table = false;
      blocks = 0;
      shift = 0;
    }

    void Swap(Store& other) noexcept {
      std::swap(slots, other.slots);
      std::swap(slot_count, other.slot_count);
      std::swap(table, other.table);
      std::swap(own_table, other.own_table);
      std::swap(blocks, other.blocks);
      std::swap(shift, other.shift);
    }
  };

  void Swap(TTieredArray& other) noexcept {
    store_.Swap(other.store_);
    std::swap(shift_, other.shift_);
    std::swap(mask_, other.mask_);
    std::swap(size_, other.size_);
    std::swap(lead_, other.lead_);
    std::swap(used_, other.used_);
  }

  // Takes `store`, holding n elements from its first slot, for the array's, freeing the old one.
  void Adopt(Store store, std::size_t n) noexcept {
    store_.Swap(store);
    shift_ = store_.shift;
    mask_ = (std::size_t{1} << shift_) - 1;
    size_ = n;
    lead_ = 0;
    used_ = BlocksFor(n);
  }

  std::size_t B() const { return mask_ + 1; }
  std::size_t BlocksFor(std::size_t places) const { return places == 0 ? 0 : ((places - 1) >> shift_) + 1; }
  std::size_t BlockOf(std::size_t place) const { return place >> shift_; }
  std::size_t Slot(std::size_t place) const {
    const Block block = store_.table[place >> shift_];
    return (std::size_t{block.index} << shift_) + ((block.turn + place) & mask_);
  }
  T& At(std::size_t place) { return store_.slots[Slot(place)]; }
  T* First(const Block& block) { return store_.slots + (std::size_t{block.index} << shift_); }
  T& At(const Block& block, std::size_t offset) { return First(block)[(block.turn + offset) & mask_]; }
  std::size_t End() const { return lead_ + size_; }
  std::size_t FreeBlocks() const { return store_.blocks - used_; }
  void Turn(Block& block, std::size_t by) { block.turn = static_cast<std::uint32_t>((block.turn + by) & mask_); }

  // About what an edit of one element, `nearer` from the nearer end, moves.
  std::size_t PassCost(std::size_t nearer) const {
    return nearer < B() ? nearer : B() + kPassCost * (nearer >> shift_);
  }

  static void Reset(T& item) noexcept {
    std::destroy_at(&item);
    std::construct_at(&item);
  }

  // Enough free blocks that `count` elements can be added at either end or anywhere between.
  void ReserveRoomFor(std::size_t count) {
    if (store_.slots != nullptr && !store_.Whole() && FreeBlocks() >= ((count + mask_) >> shift_) + 1) return;
    // Two spare blocks: added elements fill at most one block more than their count asks at each end.
    Relay(std::max(size_ + count, 2 * size_), 2);
  }

  // Lays the elements out again from the first slot of a store for `room` elements.
  void Relay(std::size_t room, std::size_t spare) {
    Store store = Store::Make(room, spare);
    std::size_t i = 0;
    ForEachRun([&store, &i](std::span<T> run) {
      std::move(run.begin(), run.end(), store.slots + i);
      i += run.size();
    });
    Adopt(std::move(store), size_);
  }

  // Puts `count` free blocks before the sequence.
  void AddFrontBlocks(std::size_t count) {
    std::rotate(store_.table, store_.table + used_, store_.table + used_ + count);
    used_ += count;
    lead_ += count << shift_;
  }

  // The first block is let stand empty (lead_ == B), so that inserts and erases at the front in
  // turn do not take it and give it back each time.
  void DropEmptyBlocks() {
    if (size_ == 0) {
      lead_ = 0;
      used_ = 0;
      return;
    }
    if (lead_ > B()) {
      const std::size_t count = (lead_ - 1) >> shift_;
      std::rotate(store_.table, store_.table + count, store_.table + used_);
      used_ -= count;
      lead_ -= count << shift_;
    }
    used_ = BlocksFor(End());
  }

  // Offsets [from, from + count) of a block move one slot on, in runs cut where the ring wraps.
  void MoveOn(const Block& block, std::size_t from, std::size_t count) {
    T* base = First(block);
    for (std::size_t left = count; left > 0;) {
      const std::size_t last = (block.turn + from + left - 1) & mask_;
      const std::size_t to = (last + 1) & mask_;
      const std::size_t run = std::min({left, last + 1, to + 1});
      std::move_backward(base + last + 1 - run, base + last + 1, base + to + 1);
      left -= run;
    }
  }

  // Offsets [from, from + count) of a block move one slot back (from >= 1).
  void MoveBack(const Block& block, std::size_t from, std::size_t count) {
    T* base = First(block);
    for (std::size_t done = 0; done < count;) {
      const std::size_t first = (block.turn + from + done) & mask_;
      const std::size_t to = (first + mask_) & mask_;
      const std::size_t run = std::min({count - done, B() - first, B() - to});
      std::move(base + first, base + first + run, base + to);
      done += run;
    }
  }

  // Places [a, e) move one on, into [a + 1, e + 1); the place e is free.
  void ShiftOn(std::size_t a, std::size_t e) {
    if (a == e) return;
    Block* table = store_.table;
    const std::size_t first = BlockOf(a);
    const std::size_t last = BlockOf(e);
    if (first == last) {
      MoveOn(table[first], a & mask_, e - a);
      return;
    }
    if (e + 1 >= End()) {
      // Nothing after e in its block: the block turns, its last slot coming round first.
      Turn(table[last], mask_);
    } else {
      MoveOn(table[last], 0, e & mask_);
    }
    // Each full block between turns, its last element coming round first, which goes on.
    for (std::size_t b = last - 1; b > first; --b) {
      Turn(table[b], mask_);
      At(table[b + 1], 0) = std::move(At(table[b], 0));
    }
    At(table[first + 1], 0) = std::move(At(table[first], mask_));
    MoveOn(table[first], a & mask_, mask_ - (a & mask_));
  }

  // Places [a, e) move one back, into [a - 1, e - 1); the place a - 1 is free.
  void ShiftBack(std::size_t a, std::size_t e) {
    if (a == e) return;
    Block* table = store_.table;
    const std::size_t first = BlockOf(a - 1);
    const std::size_t last = BlockOf(e - 1);
    if (first == last) {
      MoveBack(table[first], a & mask_, e - a);
      return;
    }
    const std::size_t free = (a - 1) & mask_;
    if (a <= lead_ + 1) {
      // Nothing before a - 1 in its block: the block turns, its first slot going round last.
      Turn(table[first], 1);
    } else {
      MoveBack(table[first], free + 1, mask_ - free);
    }
    for (std::size_t b = first + 1; b < last; ++b) {
      Turn(table[b], 1);
      At(table[b - 1], mask_) = std::move(At(table[b], mask_));
    }
    At(table[last - 1], mask_) = std::move(At(table[last], 0));
    MoveBack(table[last], 1, (e - 1) & mask_);
  }

  void InsertOne(std::size_t at) {
    if (at < size_ - at) {
      if (lead_ == 0) AddFrontBlocks(1);
      ShiftBack(lead_, lead_ + at);
      --lead_;
      Reset(At(lead_ + at));
    } else {
      if (End() == used_ << shift_) ++used_;
      ShiftOn(lead_ + at, End());
      Reset(At(lead_ + at));
    }
    ++size_;
  }

  void EraseOne(std::size_t at) {
    const std::size_t place = lead_ + at;
    Reset(At(place));
    if (at < size_ - at - 1) {
      ShiftOn(lead_, place);
      Reset(At(lead_));
      ++lead_;
    } else {
      ShiftBack(place + 1, End());
      Reset(At(End() - 1));
    }
    --size_;
    DropEmptyBlocks();
  }

  // An edit of many elements, or near an end, moves each element on its nearer side once.
  void InsertMoving(std::size_t at, std::size_t count) {
    if (at < size_ - at) {
      if (lead_ < count) AddFrontBlocks((count - lead_ + mask_) >> shift_);
      const std::size_t from = lead_;
      for (std::size_t p = from; p < from + at; ++p) At(p - count) = std::move(At(p));
      for (std::size_t p = from + at - count; p < from + at; ++p) Reset(At(p));
      lead_ -= count;
    } else {
      used_ = std::max(used_, BlocksFor(End() + count));
      const std::size_t place = lead_ + at;
      for (std::size_t p = End(); p-- > place;) At(p + count) = std::move(At(p));
      for (std::size_t p = place; p < place + count; ++p) Reset(At(p));
    }
    size_ += count;
  }

  void EraseMoving(std::size_t at, std::size_t count) {
    const std::size_t place = lead_ + at;
    for (std::size_t p = place; p < place + count; ++p) Reset(At(p));
    if (at < size_ - at - count) {
      for (std::size_t p = place; p-- > lead_;) At(p + count) = std::move(At(p));
      for (std::size_t p = lead_; p < lead_ + std::min(count, at); ++p) Reset(At(p));
      lead_ += count;
    } else {
      const std::size_t end = End();
      for (std::size_t p = place + count; p < end; ++p) At(p - count) = std::move(At(p));
      for (std::size_t p = std::max(place + count, end - count); p < end; ++p) Reset(At(p));
    }
    size_ -= count;
    DropEmptyBlocks();
  }

  template <typename Self, typename Visit>
  static void VisitRuns(Self& self, Visit& visit) {
    using Item = std::conditional_t<std::is_const_v<Self>, const T, T>;
    if (self.size_ == 0) return;
    Item* run = nullptr;
    std::size_t length = 0;
    const auto add = [&](Item* from, std::size_t count) {
      if (run + length == from) {
        length += count;
        return;
      }
      if (length > 0) visit(std::span<Item>(run, length));
      run = from;
      length = count;
    };
    const std::size_t end = self.End();
    for (std::size_t place = self.lead_; place < end;) {
      const Block block = self.store_.table[place >> self.shift_];
      const std::size_t offset = place & self.mask_;
      const std::size_t count = std::min(end - place, self.B() - offset);
      const std::size_t slot = (block.turn + offset) & self.mask_;
      const std::size_t before_wrap = std::min(count, self.B() - slot);
      Item* first = self.store_.slots + (std::size_t{block.index} << self.shift_);
      add(first + slot, before_wrap);
      if (before_wrap < count) add(first, count - before_wrap);
      place += count;
    }
    visit(std::span<Item>(run, length));
  }

  Store store_;
  unsigned shift_ = 0;
  std::size_t mask_ = 0;
  std::size_t size_ = 0;
  // Places before the first element: the free slots of the first block (B: all of it).
  std::size_t lead_ = 0;
  // Blocks of the sequence, store_.table[0, used_); the free ones follow.
  std::size_t used_ = 0;
};

}  // namespace vorn
