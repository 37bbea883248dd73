#pragma once

// The largest block this test program asked operator new for since the last Reset: a reader
// that claims memory from a size field shows it here even when the block is given back before
// the reader refuses the file.

#include <cstddef>

namespace vorn::test {

void ResetLargestAllocation();
std::size_t LargestAllocation();

}  // namespace vorn::test
