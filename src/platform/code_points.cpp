/*
 * Converts between UTF-8 and code points. Decoding replaces each invalid lead byte, truncated
 * sequence, bad continuation, surrogate or value above U+10FFFF with U+FFFD and moves on one byte.
 * Because of this, decoding always terminates and never reads past the input.
 */
#include "platform/code_points.h"

namespace vorn::platform {

std::u32string Utf8ToCodePoints(std::string_view utf8) {
  std::u32string result;
  result.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    // The extra == 0 term keeps ASCII from ever counting as truncated. A multi-byte lead whose
    // continuation bytes would run past the end is replaced.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= utf8.size() + (extra == 0 ? 1 : 0)) {
      result.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    char32_t value = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    bool valid = true;
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      // For example, C3 A9 starts at 0x03, then (0x03 << 6) | 0x29 = 0xE9.
      value = (value << 6) | (next & 0x3F);
    }
    if (!valid || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      result.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    result.push_back(value);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return result;
}

std::string CodePointsToUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    // The encoded length follows the value's range: below 0x80 one byte, below 0x800 two, below
    // 0x10000 three, otherwise four.
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace vorn::platform
