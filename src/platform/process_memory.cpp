/*
 * Reads the process's memory figures from /proc/self/statm and changes its address-space limit
 * through RLIMIT_AS. Both getters reread the file on every call. They return nothing when it
 * cannot be opened or parsed, or when the page size is unknown.
 */
#include "platform/process_memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace vorn::platform {

namespace {

// The first two figures of /proc/self/statm, in bytes: the mapped size and the resident size.
std::optional<std::pair<std::int64_t, std::int64_t>> Statm() noexcept {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return std::nullopt;
  long long size = 0;
  long long resident = 0;
  // statm counts pages, so both figures are later multiplied by the page size.
  const int read = std::fscanf(statm, "%lld %lld", &size, &resident);
  std::fclose(statm);
  const long page = sysconf(_SC_PAGESIZE);
  if (read != 2 || size < 0 || resident < 0 || page <= 0) return std::nullopt;
  return std::pair{static_cast<std::int64_t>(size) * page, static_cast<std::int64_t>(resident) * page};
}

}  // namespace

std::optional<std::int64_t> ResidentBytes() noexcept {
  const auto figures = Statm();
  if (!figures) return std::nullopt;
  return figures->second;
}

std::optional<std::int64_t> MappedBytes() noexcept {
  const auto figures = Statm();
  if (!figures) return std::nullopt;
  return figures->first;
}

std::optional<std::int64_t> LimitMappedBytes(std::int64_t bytes) noexcept {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0) return std::nullopt;
  const std::int64_t had =
      limit.rlim_cur == RLIM_INFINITY ? INT64_MAX : static_cast<std::int64_t>(limit.rlim_cur);
  // INT64_MAX asks for no limit, and negative requests become 0.
  limit.rlim_cur = bytes == INT64_MAX ? RLIM_INFINITY : static_cast<rlim_t>(std::max<std::int64_t>(bytes, 0));
  // The soft limit may not exceed the hard one, so the request is lowered to it rather than
  // failing.
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max) limit.rlim_cur = limit.rlim_max;
  if (setrlimit(RLIMIT_AS, &limit) != 0) return std::nullopt;
  return had;
}

}  // namespace vorn::platform
