/*
 * Keeps each total's sum equal to its own amount plus its parts' sums by adding every change to
 * the whole chain above it, so a read costs one field and a change costs the chain's depth.
 */
#include "foundation/running_total.h"

namespace vorn {

std::int64_t TRunningTotal::GrandSum() const {
  const TRunningTotal* outermost = this;
  while (outermost->total_ != nullptr) outermost = outermost->total_;
  return outermost->Sum();
}

void TRunningTotal::Pass(std::uint64_t delta) {
  for (TRunningTotal* total = this; total != nullptr; total = total->total_) total->sum_ += delta;
}

void TRunningTotal::SetOwn(std::int64_t amount) {
  const auto wanted = static_cast<std::uint64_t>(amount);
  if (wanted == own_) return;
  // Unsigned subtraction wraps: going from 10 to 4 gives 2^64 − 6, which adds as −6.
  const std::uint64_t delta = wanted - own_;
  own_ = wanted;
  Pass(delta);
}

void TRunningTotal::JoinTo(TRunningTotal* total) {
  for (const TRunningTotal* above = total; above != nullptr; above = above->total_) {
    if (above == this) {
      total = nullptr;
      break;
    }
  }
  if (total == total_) return;
  if (total_ != nullptr) total_->Pass(0 - sum_);
  total_ = total;
  if (total_ != nullptr) total_->Pass(sum_);
}

}  // namespace vorn
