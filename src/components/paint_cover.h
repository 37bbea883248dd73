#pragma once

// What the components painted later over one drawing rectangle hide of those painted before them:
// a few rectangles, each wholly drawn over without anything under it showing. A component whose
// whole drawing lies within one of them is not painted at all.

#include <array>
#include <cstddef>

#include "foundation/rect.h"

namespace vorn {

class TCoverSet {
 public:
  // Few: the covers that matter are the large ones (a background, a full-screen picture), and each
  // component painted is asked against all of them.
  static constexpr std::size_t kMaxRects = 4;

  // Whether the rectangle lies wholly within one rectangle held (an empty one always does).
  bool Covers(const TRect& rect) const;
  // Holds the rectangle: joined with those it makes one rectangle with (two halves of a picture),
  // those it contains dropped; with no room left, the smallest rectangle held goes.
  void Add(const TRect& rect);
  std::size_t Count() const { return count_; }
  const TRect& Get(std::size_t index) const { return rects_[index]; }

 private:
  std::array<TRect, kMaxRects> rects_{};
  std::size_t count_ = 0;
};

}  // namespace vorn
