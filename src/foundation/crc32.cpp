#include "foundation/crc32.h"

#include <libdeflate.h>

namespace vorn {

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) { return Crc32(0, bytes); }

// libdeflate's CRC-32 is zlib's, computed several times faster.
std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  return libdeflate_crc32(crc, bytes.data(), bytes.size());
}

}  // namespace vorn
