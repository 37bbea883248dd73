#pragma once

// The elements of a script value: a sequence indexed in constant time whose free room is one run
// anywhere in a ring of slots. An insert or an erase first brings the room to where it happens,
// the shorter way round the ring, moving only the elements between; so edits repeated at the
// front, at the back, or near one place anywhere cost in proportion to the elements they add or
// take away, not to the elements the sequence holds.

#include <algorithm>
#include <cstddef>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace vorn {

// An empty vector with room reserved for n elements.
template <typename T>
std::vector<T> PlainRoom(std::size_t n) {
  std::vector<T> items;
  items.reserve(n);
  return items;
}

// MakeRoom(capacity) returns an empty vector with room reserved for that many elements. Where
// every insert, erase and size is a multiple of some k, so is every slot an element i * k takes,
// and the k elements from it lie in contiguous slots.
template <typename T, std::vector<T> (*MakeRoom)(std::size_t) = &PlainRoom<T>>
class TGapArray {
 public:
  TGapArray() = default;
  explicit TGapArray(std::vector<T> items) { Assign(std::move(items)); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t capacity() const { return slots_.size(); }

  const T& operator[](std::size_t i) const { return slots_[Slot(i)]; }
  T& operator[](std::size_t i) { return slots_[Slot(i)]; }

  // Takes the vector's elements as the sequence, with no room.
  void Assign(std::vector<T> items) {
    slots_ = std::move(items);
    size_ = slots_.size();
    head_ = 0;
    front_ = size_;
  }

  void Clear() { Assign({}); }

  // Makes `count` elements, each T{}, at `at` (0..size()): those from `at` on come after them.
  void Insert(std::size_t at, std::size_t count) {
    if (count == 0) return;
    Reserve(size_ + count);
    MoveRoomTo(at);
    for (std::size_t k = 0; k < count; ++k) slots_[Wrap(head_ + front_ + k)] = T{};
    front_ += count;
    size_ += count;
  }

  // Takes away `count` elements from `at` (at + count <= size()); what they held is freed.
  void Erase(std::size_t at, std::size_t count) {
    if (count == 0) return;
    MoveRoomTo(at);
    const std::size_t first = Wrap(head_ + front_ + Room());
    for (std::size_t k = 0; k < count; ++k) slots_[Wrap(first + k)] = T{};
    size_ -= count;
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

  // Room for n elements at least: growing takes twice the elements held, so that growing by steps
  // costs in proportion to the elements made.
  void Reserve(std::size_t n) {
    if (n <= slots_.size()) return;
    const std::size_t capacity = std::max(n, 2 * size_);
    std::vector<T> grown = MakeRoom(capacity);
    ForEachRun([&grown](std::span<T> run) {
      for (T& item : run) grown.push_back(std::move(item));
    });
    grown.resize(capacity);
    slots_ = std::move(grown);
    head_ = 0;
    front_ = size_;
  }

  // Cut to a quarter of its room, the store keeps room for twice its elements and gives the rest
  // back: an array grown large and cut down again holds no more than its size asks. Where there is
  // no memory for the smaller store, the larger one stays.
  void GiveBackRoom() {
    if (slots_.size() < kRoomKeptAnyway || size_ >= slots_.size() / 4) return;
    try {
      std::vector<T> kept = MakeRoom(2 * size_);
      ForEachRun([&kept](std::span<T> run) {
        for (T& item : run) kept.push_back(std::move(item));
      });
      kept.resize(2 * size_);
      slots_ = std::move(kept);
    } catch (const std::bad_alloc&) {
      return;
    }
    head_ = 0;
    front_ = size_;
  }

  // The elements in order, in a vector of their own.
  std::vector<T> Copy() const {
    std::vector<T> items = MakeRoom(size_);
    ForEachRun([&items](std::span<const T> run) { items.insert(items.end(), run.begin(), run.end()); });
    return items;
  }

  // Calls visit with the elements as runs of contiguous slots, in order (three at most).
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
  // Slots below which an emptied store keeps its room.
  static constexpr std::size_t kRoomKeptAnyway = 4096;

  std::size_t Room() const { return slots_.size() - size_; }
  static std::ptrdiff_t Offset(std::size_t slot) { return static_cast<std::ptrdiff_t>(slot); }
  std::size_t Wrap(std::size_t slot) const { return slot >= slots_.size() ? slot - slots_.size() : slot; }
  // Elements before the room start at head_; those after it follow the room.
  std::size_t Slot(std::size_t i) const { return Wrap(head_ + i + (i >= front_ ? Room() : 0)); }

  // Brings the room between elements at - 1 and at, moving the elements it passes.
  void MoveRoomTo(std::size_t at) {
    const std::size_t room = Room();
    if (room == 0) {
      // An empty room stands anywhere.
      front_ = at;
      return;
    }
    // Forward, the elements after the room move to its start; back, those before it to its end.
    // Round the ring the element after the last is the first. They move a run of contiguous slots
    // at a time.
    const std::size_t capacity = slots_.size();
    const std::size_t forward = at >= front_ ? at - front_ : size_ - front_ + at;
    if (forward <= size_ - forward) {
      for (std::size_t left = forward; left > 0;) {
        if (front_ == size_) {
          head_ = Wrap(head_ + size_);
          front_ = 0;
        }
        const std::size_t from = Wrap(head_ + front_ + room);
        const std::size_t to = Wrap(head_ + front_);
        const std::size_t run = std::min({left, size_ - front_, capacity - from, capacity - to});
        std::move(slots_.begin() + Offset(from), slots_.begin() + Offset(from + run), slots_.begin() + Offset(to));
        front_ += run;
        left -= run;
      }
    } else {
      for (std::size_t left = size_ - forward; left > 0;) {
        if (front_ == 0) {
          head_ = Wrap(head_ + room);
          front_ = size_;
        }
        // One past the last element before the room, and one past where it goes.
        const std::size_t from_end = Wrap(head_ + front_ - 1) + 1;
        const std::size_t to_end = Wrap(head_ + front_ - 1 + room) + 1;
        const std::size_t run = std::min({left, front_, from_end, to_end});
        std::move_backward(slots_.begin() + Offset(from_end - run), slots_.begin() + Offset(from_end),
                           slots_.begin() + Offset(to_end));
        front_ -= run;
        left -= run;
      }
    }
    // `at` of 0 and of size() are one place in the ring; the elements keep their order from head_.
    if (front_ != at) {
      head_ = front_ == size_ ? Wrap(head_ + size_) : Wrap(head_ + room);
      front_ = at;
    }
  }

  template <typename Self, typename Visit>
  static void VisitRuns(Self& self, Visit& visit) {
    using Item = std::conditional_t<std::is_const_v<Self>, const T, T>;
    const std::size_t capacity = self.slots_.size();
    const auto span_of = [&](std::size_t first, std::size_t count) {
      // A run of count elements from slot first, cut where the ring wraps.
      if (count == 0) return;
      Item* data = self.slots_.data();
      const std::size_t before_end = std::min(count, capacity - first);
      visit(std::span<Item>(data + first, before_end));
      if (before_end < count) visit(std::span<Item>(data, count - before_end));
    };
    if (self.size_ == 0) return;
    span_of(self.head_, self.front_);
    span_of(self.Wrap(self.head_ + self.front_ + self.Room()), self.size_ - self.front_);
  }

  std::vector<T> slots_;
  std::size_t size_ = 0;
  std::size_t head_ = 0;
  std::size_t front_ = 0;
};

}  // namespace vorn
