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
  // Eight interleaved runs of the sequence, each stepping eight states at once (state * 5^8 plus
  // the increment times 1 + 5 + ... + 5^7), so the steps do not wait for one another.
  constexpr std::size_t kLanes = 8;
  constexpr std::uint32_t kMultiplier = 390625;  // 5^8
  const std::uint32_t addend = increment_ * 97656u;  // (5^8 - 1) / 4
  std::size_t i = 0;
  if (count >= kLanes) {
    std::uint32_t lanes[kLanes];
    for (std::uint32_t& lane : lanes) lane = Advance();
    for (; i + kLanes <= count; i += kLanes) {
      for (std::size_t k = 0; k < kLanes; ++k) {
        bytes[i + k] ^= static_cast<std::uint8_t>(lanes[k]);
        lanes[k] = lanes[k] * kMultiplier + addend;
      }
    }
    // lanes[0] holds the state of the next byte: the state is the one before it (0xCCCCCCCD is
    // the inverse of 5 modulo 2^32).
    state_ = (lanes[0] - increment_) * 0xCCCCCCCDu;
  }
  for (; i < count; ++i) bytes[i] ^= static_cast<std::uint8_t>(Advance());
}

}  // namespace vorn
