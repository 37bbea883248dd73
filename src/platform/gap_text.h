#pragma once

// A text held with a gap at the place of the last edit: typing, deleting and replacing near the
// same place move only the characters between the old and the new place, not everything after
// the edit, so a long memo types as fast as a short one.

#include <cstddef>
#include <string>
#include <string_view>

namespace vorn::platform {

class GapText {
 public:
  static constexpr std::size_t npos = std::u32string::npos;

  GapText() = default;
  explicit GapText(std::u32string text) : buffer_(std::move(text)), gap_start_(buffer_.size()) {}

  std::size_t size() const { return buffer_.size() - gap_; }
  bool empty() const { return size() == 0; }
  char32_t operator[](std::size_t i) const { return i < gap_start_ ? buffer_[i] : buffer_[i + gap_]; }
  char32_t back() const { return (*this)[size() - 1]; }

  // The characters from pos (at most count of them); the whole text.
  std::u32string substr(std::size_t pos, std::size_t count = npos) const;
  std::u32string str() const { return substr(0); }
  bool operator==(std::u32string_view other) const;

  // Replaces count characters at `at` by insert.
  void replace(std::size_t at, std::size_t count, std::u32string_view insert);

 private:
  void MoveGap(std::size_t at);

  std::u32string buffer_;  // the text before the gap, the gap, the text after it
  std::size_t gap_start_ = 0;
  std::size_t gap_ = 0;
};

}  // namespace vorn::platform
