#include "platform/memory_blocks.h"

#include <malloc.h>

namespace vorn::platform {

std::size_t AllocatedBlockSize(const void* block) noexcept {
  return block == nullptr ? 0 : malloc_usable_size(const_cast<void*>(block));
}

}  // namespace vorn::platform
