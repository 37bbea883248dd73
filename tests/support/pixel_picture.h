#pragma once

// A 32-bit picture held as plain pixels, for tests that compare blits with a model written in the
// test.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorn::test {

struct PixelPicture {
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;
  std::uint32_t& at(int x, int y) { return px[static_cast<std::size_t>(y * w + x)]; }
};

}  // namespace vorn::test
