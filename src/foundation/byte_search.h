#pragma once

// Searching text for a pattern in time proportional to both, whatever they repeat: the pattern's
// longest borders are worked out once (Knuth, Morris and Pratt), so no byte of the text is
// compared again after a mismatch.

#include <cstddef>
#include <string_view>

namespace vorn {

// The byte offset of the first occurrence of `pattern` in `text` at or after `from`; npos when
// there is none or the pattern is empty.
std::size_t FindBytes(std::string_view text, std::string_view pattern, std::size_t from = 0);

// The same, accepting only occurrences that begin where a character starts, the characters
// counted (double-byte ones as one) from `from` on.
std::size_t FindAtCharStart(std::string_view text, std::string_view pattern, std::size_t from = 0);

}  // namespace vorn
