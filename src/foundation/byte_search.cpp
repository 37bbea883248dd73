#include "foundation/byte_search.h"

#include <cstdint>
#include <vector>

#include "foundation/sjis.h"

namespace vorn {
namespace {

// Runs over text from `from`, handing each offset where the pattern ends to `found` (which
// answers whether to stop); the offset it stopped at, or npos.
template <typename Found>
std::size_t EachOccurrence(std::string_view text, std::string_view pattern, std::size_t from, Found&& found) {
  const std::size_t m = pattern.size();
  if (m == 0 || from >= text.size() || text.size() - from < m) return std::string_view::npos;
  // border[k]: the length of the longest proper border of the pattern's first k + 1 bytes.
  std::vector<std::uint32_t> border(m, 0);
  for (std::size_t k = 1, length = 0; k < m; ++k) {
    while (length > 0 && pattern[k] != pattern[length]) length = border[length - 1];
    if (pattern[k] == pattern[length]) ++length;
    border[k] = static_cast<std::uint32_t>(length);
  }
  std::size_t matched = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    while (matched > 0 && text[i] != pattern[matched]) matched = border[matched - 1];
    if (text[i] == pattern[matched]) ++matched;
    if (matched == m) {
      const std::size_t start = i + 1 - m;
      if (found(start)) return start;
      matched = border[m - 1];
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::size_t FindBytes(std::string_view text, std::string_view pattern, std::size_t from) {
  return EachOccurrence(text, pattern, from, [](std::size_t) { return true; });
}

std::size_t FindAtCharStart(std::string_view text, std::string_view pattern, std::size_t from) {
  // Occurrences come in rising order, so the character starts are walked forward once.
  std::size_t next_start = from;
  return EachOccurrence(text, pattern, from, [&](std::size_t start) {
    while (next_start < start) next_start += CharLengthAt(text, next_start);
    return next_start == start;
  });
}

}  // namespace vorn
