#pragma once

// Vector row loops of the stretched draws at one source pixel a destination pixel. Each gives the
// pixels of the per-pixel rule in blit_stretch.cpp; used only when VectorUnitAvailable is set.

#include <cstdint>

namespace vorn::blit::vec {

// StretchDrawMask on a row of 32-bit pixels whose channels are the three low bytes: a mask value
// of 0 or a destination equal to its source leaves the destination; else the three low bytes are
// blended with w = (full x m) shr 8 (also where m is 255) and the top byte becomes 0. full is at
// most 255. wide selects the AVX2 steps; the caller asks the probe once per blit.
void StretchMaskRow32(std::uint32_t* d, const std::uint32_t* s, const std::uint8_t* m, int n,
                      std::uint32_t full, bool wide);

}  // namespace vorn::blit::vec
