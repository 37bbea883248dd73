#include "foundation/shuffle_bag.h"

#include "foundation/list_error.h"

namespace vorn {

void TZkRandom::Reset(int n) {
  bag_.clear();
  bag_size_ = n > 0 ? n : 0;
  bag_.reserve(static_cast<std::size_t>(bag_size_));
  for (int i = 0; i < bag_size_; ++i) bag_.push_back(i);
}

int TZkRandom::Next() {
  if (bag_.empty()) throw EListError("Shuffle bag is empty");
  const std::size_t i = Advance() % bag_.size();
  const int value = bag_[i];
  bag_.erase(bag_.begin() + static_cast<std::ptrdiff_t>(i));
  return value;
}

void TZkRandom::XorLowBytes(std::uint8_t* bytes, std::size_t count) {
  // The low byte of a state follows from the low byte before it alone (x -> 5x + increment modulo
  // 256), and 256 steps of that map bring every byte back to itself, so the bytes xored repeat
  // every 256: one round of them is worked out and laid over the bytes a block at a time.
  constexpr std::size_t kRound = 256;
  constexpr std::size_t kBlock = 64;
  if (count < kRound) {
    for (std::size_t i = 0; i < count; ++i) bytes[i] ^= static_cast<std::uint8_t>(Advance());
    return;
  }
  std::uint8_t key[kRound + kBlock];
  auto low = static_cast<std::uint8_t>(state_);
  for (std::uint8_t& k : key) k = low = static_cast<std::uint8_t>(low * 5u + increment_);
  std::size_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    const std::uint8_t* round = key + (i % kRound);
    for (std::size_t k = 0; k < kBlock; ++k) bytes[i + k] ^= round[k];
  }
  for (; i < count; ++i) bytes[i] ^= key[i % kRound];
  // The whole state after count steps: the step x -> 5x + increment raised to the count-th power
  // by squaring, as x -> multiplier * x + addend.
  std::uint32_t multiplier = 1, addend = 0;
  std::uint32_t step_multiplier = 5, step_addend = increment_;
  for (std::size_t n = count; n != 0; n >>= 1) {
    if (n & 1) {
      addend = addend * step_multiplier + step_addend;
      multiplier *= step_multiplier;
    }
    step_addend = step_addend * step_multiplier + step_addend;
    step_multiplier *= step_multiplier;
  }
  state_ = state_ * multiplier + addend;
}

}  // namespace vorn
