#pragma once

// Where element [i1, i2, ...] of an array lies among its elements, as an element link finds it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/custom_param.h"

namespace vorn {

// Room for the indices of one element link, on the stack for the usual few.
class TElementIndices {
 public:
  explicit TElementIndices(std::size_t count) : count_(count) {
    if (count > few_.size()) many_.resize(count);
  }
  std::span<std::int32_t> Span() { return {count_ > few_.size() ? many_.data() : few_.data(), count_}; }

 private:
  std::size_t count_;
  std::array<std::int32_t, 4> few_{};
  std::vector<std::int32_t> many_;
};

// Row-major, the last index varying fastest, in 64 bits so hostile indices cannot overflow. Raises
// "name[i1,i2]\r\n" with the subscript error when the indices do not match shape's extents, and
// with the overflow error for an element past its end; a negative flat index is returned as it is.
std::int32_t FlatElementIndex(std::string_view name, std::span<const std::int32_t> indices, const TCustomParam& shape);

}  // namespace vorn
