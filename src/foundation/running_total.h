#pragma once

#include <cstdint>

namespace vorn {

// An amount kept as part of a running total: its own amount and the amounts of the totals joined
// to it, passed on at every change to the total it is itself joined to. The sum of a whole tree of
// parts is then read at once instead of walked. Sums wrap rather than overflow.
//
// A part must leave its total (JoinTo(nullptr), or its own destruction) before the total goes.
class TRunningTotal {
 public:
  TRunningTotal() = default;
  ~TRunningTotal() { JoinTo(nullptr); }
  TRunningTotal(const TRunningTotal&) = delete;
  TRunningTotal& operator=(const TRunningTotal&) = delete;

  std::int64_t Own() const { return static_cast<std::int64_t>(own_); }
  // Its own amount and those of its parts.
  std::int64_t Sum() const { return static_cast<std::int64_t>(sum_); }
  // The sum of the outermost total this one is a part of (its own sum when it is part of none).
  std::int64_t GrandSum() const;
  TRunningTotal* Total() const { return total_; }

  void SetOwn(std::int64_t amount);
  void AddOwn(std::int64_t amount) { SetOwn(static_cast<std::int64_t>(own_ + static_cast<std::uint64_t>(amount))); }
  // Leaves the total it was part of and becomes part of `total` (null: of none). A total that is
  // itself, or one of its own parts, is taken as none.
  void JoinTo(TRunningTotal* total);

 private:
  void Pass(std::uint64_t delta);

  std::uint64_t own_ = 0;
  std::uint64_t sum_ = 0;
  TRunningTotal* total_ = nullptr;
};

}  // namespace vorn
