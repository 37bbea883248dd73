// Any bytes as an HTTP component's downloaded body, read as its text: the lines come back joined by
// the item separator, with no line break or NUL left, and nothing but the breaks (a CR LF pair is
// one) is lost or added up to the body's first NUL.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "components/vorn_http.h"
#include "net/euc_to_sjis.h"

namespace {

std::string Without(std::string text, const std::string& bytes) {
  text.erase(std::remove_if(text.begin(), text.end(), [&](char c) { return bytes.find(c) != std::string::npos; }),
             text.end());
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  const std::string text = vorn::HttpBodyAsText(body);
  if (text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) __builtin_trap();
  std::string converted = vorn::EucToShiftJis(body);
  converted.resize(std::min(converted.size(), converted.find('\0')));
  if (text.size() > converted.size()) __builtin_trap();
  if (Without(text, "\x01") != Without(converted, "\r\n\x01")) __builtin_trap();
  return 0;
}
