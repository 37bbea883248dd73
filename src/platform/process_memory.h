#pragma once

#include <cstdint>
#include <optional>

namespace vorn::platform {

// What the process holds in memory now (its resident set: code and libraries read in, mapped
// files, every page malloc keeps), or nothing where the system does not tell.
std::optional<std::int64_t> ResidentBytes() noexcept;

// The address space the process has mapped now (its virtual size), or nothing where the system
// does not tell.
std::optional<std::int64_t> MappedBytes() noexcept;

// Sets how much address space the process may map (what it maps beyond fails as memory that
// ran out) and returns the limit it had, or nothing where it could not be set. Tests use it to
// run out of memory in a child process.
std::optional<std::int64_t> LimitMappedBytes(std::int64_t bytes) noexcept;

}  // namespace vorn::platform
