#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/whole_file.h"
#include "vorn_test_paths.h"

namespace vorn::testing {

// A seed of the container fuzz target without its first byte, which picks the reader: the file.
inline std::vector<std::uint8_t> ContainerSeed(const std::string& name) {
  std::vector<std::uint8_t> seed =
      ReadWholeFile(std::string(VORN_SOURCE_DIR) + "/tests/fuzz/corpus/media_container/" + name);
  if (!seed.empty()) seed.erase(seed.begin());
  return seed;
}

}  // namespace vorn::testing
