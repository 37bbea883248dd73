#include "platform/large_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace vorn::platform {
namespace {

constexpr std::uintptr_t kLargePageBytes = std::uintptr_t{2} << 20;

}  // namespace

void AdviseLargePages(void* block, std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  if (block == nullptr || bytes < kLargePageBytes || start > UINTPTR_MAX - bytes) return;
  const std::uintptr_t first = (start + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
  const std::uintptr_t end = (start + bytes) & ~(kLargePageBytes - 1);
  // Advice only: where it is not taken the pages are the ordinary ones.
  if (first < end) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

}  // namespace vorn::platform
