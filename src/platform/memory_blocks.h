#pragma once

#include <cstddef>

namespace vorn::platform {

// The bytes the C allocator gave the block at `block` (at least what was asked), 0 for null. The
// memory gate charges and releases blocks by this size, so that what it counts matches what the
// process holds.
std::size_t AllocatedBlockSize(const void* block) noexcept;

}  // namespace vorn::platform
