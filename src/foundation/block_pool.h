#pragma once

// Small objects carved out of large blocks, for kinds made by the hundred thousand at once (the
// members of an archive): each costs no call into the allocator and no header of its own. A block
// goes back to the system once every object in it was freed and no thread carves from it any
// more. Any thread may free any object.

#include <cstddef>
#include <span>

namespace vorn {

constexpr std::size_t kBlockPoolMaxObject = 4096;

// Raises std::bad_alloc for bytes above kBlockPoolMaxObject or when no block can be had. The
// alignment is a power of two up to that of std::max_align_t.
void* BlockPoolAllocate(std::size_t bytes, std::size_t alignment = alignof(std::max_align_t));
void BlockPoolFree(void* object) noexcept;
// BlockPoolFree of every object, settling each block once for a run of its objects. The objects'
// destructors, if any, have run or have nothing to do.
void BlockPoolFreeMany(std::span<void* const> objects) noexcept;

}  // namespace vorn
