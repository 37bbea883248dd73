#pragma once

// The largest block this test program asked operator new for since the last Reset (the memory
// gate's watch): a reader that claims memory from a size field shows it here even when the block
// is given back before the reader refuses the file. It sees nothing where the gate sees no
// allocations (under ThreadSanitizer).

#include <cstddef>

namespace vorn::test {

void ResetLargestAllocation();
std::size_t LargestAllocation();

}  // namespace vorn::test
