/*
 * Builds the 8-bit masks of image-map frames in two passes: each row is first filled from the
 * source mask (opaque without a source, zero in only-this mode), then the region's spans are
 * rewritten. Both BuildRegionMask overloads share FillRegionMask and differ only in the walk they
 * hand it. One walks the TRegion directly over the mask's rows; the other replays a kept
 * TRegionCoverage clipped to the mask. In hole mode the spans are zeroed. In only-this mode they
 * get the source's bytes back.
 */
#include "components/region_mask.h"

#include <algorithm>
#include <cstring>

#include "components/region_coverage.h"
#include "graphics/dibx.h"

namespace vorn {

namespace {

constexpr std::uint8_t kOpaque = 255;

// Fills `out` as BuildRegionMask says, the region's spans given by walk(width, height, visit)
// (false when the region was not walked), unless there is no region.
template <class Walk>
bool FillRegionMask(TCustomDIBX* source, int width, int height, bool has_region, TRegionMaskMode mode, TDIBX& out,
                    const Walk& walk) {
  // A source's size overrides the width and height passed in.
  if (source != nullptr) {
    width = source->GetWidth();
    height = source->GetHeight();
  }
  // The buffer is resized only when its size or depth differs, so a mask rebuilt at the same size
  // reuses it.
  if (out.GetWidth() != width || out.GetHeight() != height || out.GetBitCount() != 8) out.SetSize(width, height, 8);
  // Only-this mode applies only with a region; without one the source is copied as it is in either
  // mode.
  const bool only_region = has_region && mode == TRegionMaskMode::kOnlyThis;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = out.Lock(0, y);
    // A row that cannot be locked is skipped and left as it was.
    if (row == nullptr) continue;
    if (only_region) {
      std::memset(row, 0, static_cast<std::size_t>(width));
      continue;
    }
    const std::uint8_t* from = source != nullptr ? source->Lock(0, y) : nullptr;
    if (from != nullptr) {
      std::memcpy(row, from, static_cast<std::size_t>(width));
    } else {
      std::memset(row, kOpaque, static_cast<std::size_t>(width));
    }
  }
  // With no region there is nothing to walk, and the result is true.
  if (!has_region) return true;
  return walk(width, height, [&](std::int32_t y, std::int32_t x0, std::int32_t x1) {
    std::uint8_t* to = out.Lock(x0, y);
    const auto count = static_cast<std::size_t>(x1 - x0);
    if (!only_region) {
      std::memset(to, 0, count);
      return;
    }
    // In only-this mode the span gets back what the first pass would have written: the source's
    // bytes, or opaque without a source.
    const std::uint8_t* from = source != nullptr ? source->Lock(x0, y) : nullptr;
    if (from != nullptr) {
      std::memcpy(to, from, count);
    } else {
      std::memset(to, kOpaque, count);
    }
  });
}

}  // namespace

void RegionMaskSize(TCustomDIBX* source, int& width, int& height) {
  if (source == nullptr) return;
  width = source->GetWidth();
  height = source->GetHeight();
}

bool BuildRegionMask(TCustomDIBX* source, int width, int height, const TRegion* region, TRegionMaskMode mode,
                     TDIBX& out) {
  return FillRegionMask(source, width, height, region != nullptr, mode, out,
                        [region](int w, int h, const TRegion::TSpanVisitor& visit) {
                          return region->ForEachSpan(0, h, w, visit);
                        });
}

bool BuildRegionMask(TCustomDIBX* source, int width, int height, const TRegionCoverage& coverage,
                     TRegionMaskMode mode, TDIBX& out) {
  return FillRegionMask(source, width, height, true, mode, out,
                        [&coverage](int w, int h, const TRegion::TSpanVisitor& visit) {
                          // A coverage of another size than the mask's is clipped to it.
                          coverage.ForEachSpan([&](std::int32_t y, std::int32_t x0, std::int32_t x1) {
                            // A coverage walked at a larger size than the mask gets its spans cut
                            // at w and its rows at or past h dropped.
                            x1 = std::min(x1, w);
                            if (y < h && x0 < x1) visit(y, x0, x1);
                          });
                          // A coverage that was not walked visits no spans, so the mask stays as
                          // the first pass left it, and the result is false.
                          return coverage.Walked();
                        });
}

}  // namespace vorn
