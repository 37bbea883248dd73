/*
 * Reads take the text in two pieces around the gap, and replace is the only edit: it moves the gap
 * to the edit, lets the replaced characters join the gap, grows the buffer when the insert does
 * not fit, and fills the gap from its front.
 */
#include "platform/gap_text.h"

#include <algorithm>

namespace vorn::platform {

std::u32string GapText::substr(std::size_t pos, std::size_t count) const {
  const std::size_t length = size();
  pos = std::min(pos, length);
  // pos is clamped to the length and count to what remains, so substr(10) of a four-character text
  // is empty.
  const std::size_t end = pos + std::min(count, length - pos);
  std::u32string out;
  out.reserve(end - pos);
  if (pos < gap_start_) out.append(buffer_, pos, std::min(end, gap_start_) - pos);
  if (end > gap_start_) {
    const std::size_t from = std::max(pos, gap_start_);
    // Characters at or past gap_start_ are stored gap_ places further into buffer_.
    out.append(buffer_, from + gap_, end - from);
  }
  return out;
}

bool GapText::operator==(std::u32string_view other) const {
  if (other.size() != size()) return false;
  const std::u32string_view all(buffer_);
  // The sizes are equal, so the part of other from gap_start_ on lines up with the stored text
  // after the gap.
  return all.substr(0, gap_start_) == other.substr(0, gap_start_) &&
         all.substr(gap_start_ + gap_) == other.substr(gap_start_);
}

void GapText::MoveGap(std::size_t at) {
  char32_t* data = buffer_.data();
  if (at < gap_start_) {
    // The characters between at and the gap go to its far side.
    std::copy_backward(data + at, data + gap_start_, data + gap_start_ + gap_);
  } else if (at > gap_start_) {
    // Moving right, the characters after the gap up to at slide left across it; the forward copy
    // reads each one before its place is written.
    std::copy(data + gap_start_ + gap_, data + at + gap_, data + gap_start_);
  }
  gap_start_ = at;
}

void GapText::replace(std::size_t at, std::size_t count, std::u32string_view insert) {
  const std::size_t length = size();
  at = std::min(at, length);
  count = std::min(count, length - at);
  MoveGap(at);
  gap_ += count;  // the replaced characters join the gap
  if (insert.size() > gap_) {
    // Grow with room to spare, so that typing reallocates now and then, not on every key.
    const std::size_t after = buffer_.size() - gap_start_ - gap_;
    // Example: a 1000-character text with an empty gap and one character typed gives a gap of 1 +
    // max(64, 1001 / 8) = 126.
    const std::size_t gap = insert.size() + std::max<std::size_t>(64, (length - count + insert.size()) / 8);
    std::u32string grown(gap_start_ + gap + after, U'\0');
    std::copy_n(buffer_.data(), gap_start_, grown.data());
    std::copy_n(buffer_.data() + gap_start_ + gap_, after, grown.data() + gap_start_ + gap);
    buffer_ = std::move(grown);
    gap_ = gap;
  }
  std::copy(insert.begin(), insert.end(), buffer_.data() + gap_start_);
  gap_start_ += insert.size();
  gap_ -= insert.size();
}

}  // namespace vorn::platform
