/*
 * Exposes the memory gate's watch of the largest allocation under test names.
 */
#include "graphics/largest_allocation.h"

#include "foundation/memory_gate.h"

namespace vorn::test {

void ResetLargestAllocation() { WatchLargestAllocation(); }
std::size_t LargestAllocation() { return LargestAllocationSeen(); }

}  // namespace vorn::test
