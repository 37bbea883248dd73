/*
 * Converts names between UTF-8 host text and CP932 system text through iconv, escaping whatever
 * CP932 cannot hold so the name can be recovered. SystemNameOfHostName writes each unconvertible
 * character as "&#" decimal ";". It writes each byte that starts no UTF-8 character as the escape
 * of 0xDC00 plus the byte, and each "&" as an escape. HostNameOfSystemName converts the CP932 runs
 * between escapes and puts the escaped characters and raw bytes back. Cp932RowToUnicode tables the
 * characters of one lead byte.
 */
#include "platform/cp932_codec.h"

#include <iconv.h>

#include <cerrno>
#include <charconv>
#include <vector>

#include "platform/code_points.h"
#include "platform/text_converter.h"

namespace vorn::platform {
namespace {

std::optional<std::string> Convert(const char* to, const char* from, std::string_view text) {
  // Empty text converts to empty without opening a converter.
  if (text.empty()) return std::string();
  // The buffers before the converter: memory that runs out then leaves no converter open.
  std::vector<char> input(text.begin(), text.end());
  // Allows four output bytes per input byte plus slack. If that runs out, iconv fails and the
  // result is nothing.
  std::string output(text.size() * 4 + 16, '\0');
  iconv_t descriptor = ::iconv_open(to, from);
  if (descriptor == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  char* in = input.data();
  std::size_t in_left = input.size();
  char* out = output.data();
  std::size_t out_left = output.size();
  const std::size_t result = ::iconv(descriptor, &in, &in_left, &out, &out_left);
  ::iconv_close(descriptor);
  // Any sequence the target cannot hold, or any input left unconverted, makes the whole conversion
  // fail.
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
  // Text longer or shorter than its lead byte announces, such as two ASCII characters, gives 0.
  if (length == 0 || length != n) return 0;
  for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (u[i] & 0x3F);
  return value;
}

constexpr std::string_view kEscapeStart = "&#";
constexpr char kEscapeEnd = ';';
// A byte that is no UTF-8 is kept as the code point 0xDC00 + byte (a lone surrogate, which no
// UTF-8 name can hold).
constexpr char32_t kRawByteBase = 0xDC00;
constexpr char32_t kFirstRawByte = kRawByteBase + 0x80;
constexpr char32_t kLastRawByte = kRawByteBase + 0xFF;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr std::size_t kMostEscapeDigits = 7;  // 1114111

// The well-formed UTF-8 character at text[at], or nothing when the byte there starts none.
std::string_view Utf8CharacterAt(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // A character cut off by the end of text gives a shorter substring, and so gives nothing.
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  const std::string_view character = text.substr(at, length);
  return character.size() == length && IsUtf8(character) ? character : std::string_view();
}

void AppendEscape(std::string& out, char32_t code) {
  out += kEscapeStart;
  out += std::to_string(static_cast<std::uint32_t>(code));
  out += kEscapeEnd;
}

// The escape at text[at] ("&#" digits ";"), the character it stands for and its length.
std::optional<std::pair<char32_t, std::size_t>> EscapeAt(std::string_view text, std::size_t at) {
  if (text.substr(at, kEscapeStart.size()) != kEscapeStart) return std::nullopt;
  const std::size_t digits = at + kEscapeStart.size();
  // Never further than the digits can go: a long name of "&#" alone costs no more than its length.
  std::size_t end = digits;
  while (end < text.size() && end - digits < kMostEscapeDigits && text[end] >= '0' && text[end] <= '9') ++end;
  // At most seven digits are read, so an eighth digit sits where ';' must be and the text is no
  // escape. Text without digits or without the ';' is not accepted either.
  if (end == digits || end == text.size() || text[end] != kEscapeEnd) return std::nullopt;
  std::uint32_t code = 0;
  const auto [stop, error] = std::from_chars(text.data() + digits, text.data() + end, code);
  if (error != std::errc() || stop != text.data() + end || code > kLastCodePoint) return std::nullopt;
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  // Surrogates are accepted only in the raw-byte range 0xDC80..0xDCFF. For example, "&#65;" gives
  // 'A' with length 5.
  if (surrogate && (code < kFirstRawByte || code > kLastRawByte)) return std::nullopt;
  return std::pair{static_cast<char32_t>(code), end + 1 - at};
}

}  // namespace

std::string SystemNameOfHostName(std::string_view host) {
  const std::optional<std::string> plain = StrictUtf8ToCp932(host);
  // A fully convertible name with no "&#" in it needs no escapes.
  if (plain && host.find(kEscapeStart) == std::string_view::npos) return *plain;
  std::string out;
  for (std::size_t i = 0; i < host.size();) {
    const std::string_view character = Utf8CharacterAt(host, i);
    if (character.empty()) {
      // For example, a stray byte 0xFF becomes "&#56575;" (0xDC00 + 255).
      AppendEscape(out, kRawByteBase + static_cast<unsigned char>(host[i++]));
      continue;
    }
    i += character.size();
    const std::optional<std::string> converted = StrictUtf8ToCp932(character);
    // "&" is always escaped, as "&#38;", so text in the name that looks like an escape cannot be
    // read back as one.
    if (converted && character != "&") {
      out += *converted;
    } else {
      AppendEscape(out, Utf8ToCodePoints(character).front());
    }
  }
  return out;
}

std::optional<std::string> HostNameOfSystemName(std::string_view system) {
  // Without "&#" the name holds no escapes and converts in one go.
  if (system.find(kEscapeStart) == std::string_view::npos) return StrictCp932ToUtf8(system);
  std::string out;
  std::string run;  // CP932 bytes since the last escape; "&" is never a trail byte
  for (std::size_t i = 0; i < system.size();) {
    const auto escape = EscapeAt(system, i);
    if (!escape) {
      run += system[i++];
      continue;
    }
    // Each run of bytes before an escape is converted on its own, and any run that fails makes the
    // whole name fail.
    const std::optional<std::string> converted = StrictCp932ToUtf8(run);
    if (!converted) return std::nullopt;
    out += *converted;
    run.clear();
    const auto [code, length] = *escape;
    if (code >= kFirstRawByte && code <= kLastRawByte) {
      // A raw-byte escape restores the byte itself, which may leave the result not UTF-8, just as
      // the host name it came from was not.
      out += static_cast<char>(code - kRawByteBase);
    } else {
      out += CodePointsToUtf8(std::u32string_view(&code, 1));
    }
    i += length;
  }
  const std::optional<std::string> converted = StrictCp932ToUtf8(run);
  if (!converted) return std::nullopt;
  return out + *converted;
}

std::array<char32_t, 256> Cp932RowToUnicode(std::uint8_t lead) {
  std::array<char32_t, 256> row{};
  iconv_t descriptor = ::iconv_open("UTF-8", "CP932");
  if (descriptor == reinterpret_cast<iconv_t>(-1)) return row;
  for (unsigned trail = 0; trail < 256; ++trail) {
    char input[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    // Lead 0 tables the single-byte codes by converting only the trail byte.
    char* in = lead == 0 ? input + 1 : input;
    std::size_t in_left = lead == 0 ? 1 : 2;
    char output[16];
    char* out = output;
    std::size_t out_left = sizeof output;
    const std::size_t result = ::iconv(descriptor, &in, &in_left, &out, &out_left);
    // A pair that fails or leaves input behind is skipped after the converter's state is reset, so
    // it cannot affect the next trail. Its entry stays 0.
    if (result == static_cast<std::size_t>(-1) || in_left != 0) {
      ::iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
      continue;
    }
    // A pair that gives anything but exactly one character, such as two single-byte codes, stays
    // 0.
    row[trail] = SingleCharacter(reinterpret_cast<const unsigned char*>(output), sizeof output - out_left);
  }
  ::iconv_close(descriptor);
  return row;
}

std::optional<std::string> StrictCp932ToUtf8(std::string_view cp932) { return Convert("UTF-8", "CP932", cp932); }

std::optional<std::string> StrictUtf8ToCp932(std::string_view utf8) { return Convert("CP932", "UTF-8", utf8); }

}  // namespace vorn::platform
