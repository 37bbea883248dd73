#pragma once

// Small helpers of the virtual-file tests; their folders and files come from tests/support.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "support/whole_file.h"

namespace vorn::testing {

inline std::vector<std::uint8_t> Bytes(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

// n bytes of a slowly rising pattern, another for each seed: members whose bytes tell where they came from.
inline std::vector<std::uint8_t> Pattern(std::size_t n, int seed = 1) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((i * (seed + 2)) / 5 + seed);
  return bytes;
}

}  // namespace vorn::testing
