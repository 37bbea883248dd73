#pragma once

#include <cstdint>
#include <span>

namespace vorn {

// The CRC-32 that archives store for their members (zlib's), of bytes already in memory.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes);
// The same of bytes that follow those whose CRC-32 is `crc` (0 before the first bytes).
std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes);

}  // namespace vorn
