#include "platform/cp932_codec.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace vorn::platform {
namespace {

std::optional<std::string> Convert(const char* to, const char* from, std::string_view text) {
  if (text.empty()) return std::string();
  iconv_t descriptor = ::iconv_open(to, from);
  if (descriptor == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::vector<char> input(text.begin(), text.end());
  std::string output(text.size() * 4 + 16, '\0');
  char* in = input.data();
  std::size_t in_left = input.size();
  char* out = output.data();
  std::size_t out_left = output.size();
  const std::size_t result = ::iconv(descriptor, &in, &in_left, &out, &out_left);
  ::iconv_close(descriptor);
  if (result == static_cast<std::size_t>(-1) || in_left != 0) return std::nullopt;
  output.resize(output.size() - out_left);
  return output;
}

// The one character of a UTF-8 text; 0 for an empty text or more than one character.
char32_t SingleCharacter(const unsigned char* u, std::size_t n) {
  if (n == 0) return 0;
  char32_t value = 0;
  std::size_t length = 0;
  if (u[0] < 0x80) {
    value = u[0];
    length = 1;
  } else if ((u[0] & 0xE0) == 0xC0) {
    value = u[0] & 0x1F;
    length = 2;
  } else if ((u[0] & 0xF0) == 0xE0) {
    value = u[0] & 0x0F;
    length = 3;
  } else if ((u[0] & 0xF8) == 0xF0) {
    value = u[0] & 0x07;
    length = 4;
  }
  if (length == 0 || length != n) return 0;
  for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (u[i] & 0x3F);
  return value;
}

}  // namespace

std::array<char32_t, 256> Cp932RowToUnicode(std::uint8_t lead) {
  std::array<char32_t, 256> row{};
  iconv_t descriptor = ::iconv_open("UTF-8", "CP932");
  if (descriptor == reinterpret_cast<iconv_t>(-1)) return row;
  for (unsigned trail = 0; trail < 256; ++trail) {
    char input[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    char* in = lead == 0 ? input + 1 : input;
    std::size_t in_left = lead == 0 ? 1 : 2;
    char output[16];
    char* out = output;
    std::size_t out_left = sizeof output;
    const std::size_t result = ::iconv(descriptor, &in, &in_left, &out, &out_left);
    if (result == static_cast<std::size_t>(-1) || in_left != 0) {
      ::iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
      continue;
    }
    row[trail] = SingleCharacter(reinterpret_cast<const unsigned char*>(output), sizeof output - out_left);
  }
  ::iconv_close(descriptor);
  return row;
}

std::optional<std::string> StrictCp932ToUtf8(std::string_view cp932) { return Convert("UTF-8", "CP932", cp932); }

std::optional<std::string> StrictUtf8ToCp932(std::string_view utf8) { return Convert("CP932", "UTF-8", utf8); }

}  // namespace vorn::platform
