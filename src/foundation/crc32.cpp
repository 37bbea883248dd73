#include "foundation/crc32.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>

namespace vorn {

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  // zlib counts lengths in 32 bits.
  constexpr std::size_t kMostPerCall = std::size_t{1} << 30;
  uLong crc = crc32(0L, Z_NULL, 0);
  while (!bytes.empty()) {
    const std::size_t take = std::min(bytes.size(), kMostPerCall);
    crc = crc32(crc, bytes.data(), static_cast<uInt>(take));
    bytes = bytes.subspan(take);
  }
  return static_cast<std::uint32_t>(crc);
}

}  // namespace vorn
