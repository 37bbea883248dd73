#pragma once

#include <cstddef>

namespace vorn::platform {

// Asks that the whole 2 MiB pages inside a large block be backed by huge pages, so that writing
// the block the first time takes one page fault per 2 MiB rather than one per 4 KiB (a movie's
// picture of 8192 x 8192 pixels: 128 faults instead of 65,536). Nothing where the system keeps no
// such pages or the block holds none.
void AdviseLargePages(void* block, std::size_t bytes) noexcept;

}  // namespace vorn::platform
