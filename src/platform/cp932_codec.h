#pragma once

// Conversion between the system's CP932 names and the host's UTF-8 names. CP932 is the Windows
// code page (not SHIFT_JIS, which differs at 0x5C, 0x7E and several symbols).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::platform {

// Unlike text_converter.h nothing is replaced, because a file name must match exactly: nullopt
// when the text holds a sequence the other side has no form for (for CP932 input that includes
// the single bytes 0x80, 0xA0 and 0xFD-0xFF, which iconv refuses).
std::optional<std::string> StrictCp932ToUtf8(std::string_view cp932);
std::optional<std::string> StrictUtf8ToCp932(std::string_view utf8);

// Every host name has one system name, also one the code page cannot spell: a character without a
// CP932 form becomes "&#N;" (N its code point in decimal), a byte that is no UTF-8 becomes
// "&#N;" with N = 0xDC00 + the byte, and "&" becomes "&#38;" wherever an escape is needed or the
// name holds "&#" itself. A name that converts and holds no "&#" is its plain CP932 form.
std::string SystemNameOfHostName(std::string_view host);
// The host name a system name stands for, escapes undone: nullopt when a part outside the escapes
// has no UTF-8 form. A "&#" that is no escape stays as it is.
std::optional<std::string> HostNameOfSystemName(std::string_view system);

// The Unicode characters of the 256 codes lead * 256 + 0..255 (lead 0: the single bytes), each
// as StrictCp932ToUtf8 reads it; 0 where that fails or gives more than one character. One
// converter serves the whole row.
std::array<char32_t, 256> Cp932RowToUnicode(std::uint8_t lead);

}  // namespace vorn::platform
