#pragma once

#include <cstdint>
#include <optional>

namespace vorn::platform {

// What the process holds in memory now (its resident set: code and libraries read in, mapped
// files, every page malloc keeps), or nothing where the system does not tell.
std::optional<std::int64_t> ResidentBytes() noexcept;

}  // namespace vorn::platform
