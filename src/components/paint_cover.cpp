#include "components/paint_cover.h"

#include <cstdint>

namespace vorn {
namespace {

bool Contains(const TRect& outer, const TRect& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// The rectangle two make together, when their union is one: side by side with the same rows, one
// above the other with the same columns, or one within the other.
bool JoinInto(TRect& joined, const TRect& a, const TRect& b) {
  const bool rows = a.top == b.top && a.bottom == b.bottom && a.left <= b.right && b.left <= a.right;
  const bool columns = a.left == b.left && a.right == b.right && a.top <= b.bottom && b.top <= a.bottom;
  if (!rows && !columns && !Contains(a, b) && !Contains(b, a)) return false;
  joined = UnionRect(a, b);
  return true;
}

std::int64_t Area(const TRect& r) {
  return (std::int64_t{r.right} - r.left) * (std::int64_t{r.bottom} - r.top);
}

}  // namespace

bool TCoverSet::Covers(const TRect& rect) const {
  if (RectIsEmpty(rect)) return true;
  for (std::size_t i = 0; i < count_; ++i) {
    if (Contains(rects_[i], rect)) return true;
  }
  return false;
}

void TCoverSet::Add(const TRect& rect) {
  if (RectIsEmpty(rect)) return;
  TRect added = rect;
  // Each join takes one rectangle out of the set, so this ends.
  for (std::size_t i = 0; i < count_;) {
    TRect joined;
    if (!JoinInto(joined, rects_[i], added)) {
      ++i;
      continue;
    }
    added = joined;
    rects_[i] = rects_[--count_];
    i = 0;
  }
  if (count_ < kMaxRects) {
    rects_[count_++] = added;
    return;
  }
  std::size_t smallest = 0;
  for (std::size_t i = 1; i < count_; ++i) {
    if (Area(rects_[i]) < Area(rects_[smallest])) smallest = i;
  }
  if (Area(rects_[smallest]) < Area(added)) rects_[smallest] = added;
}

}  // namespace vorn
