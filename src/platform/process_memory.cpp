#include "platform/process_memory.h"

#include <unistd.h>

#include <cstdio>

namespace vorn::platform {

std::optional<std::int64_t> ResidentBytes() noexcept {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return std::nullopt;
  long long size = 0;
  long long resident = 0;
  const int read = std::fscanf(statm, "%lld %lld", &size, &resident);
  std::fclose(statm);
  const long page = sysconf(_SC_PAGESIZE);
  if (read != 2 || resident < 0 || page <= 0) return std::nullopt;
  return static_cast<std::int64_t>(resident) * page;
}

}  // namespace vorn::platform
