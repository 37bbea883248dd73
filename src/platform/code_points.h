#pragma once

#include <string>
#include <string_view>

namespace vorn::platform {

// Code points of UTF-8 text (an invalid sequence gives U+FFFD) and back.
std::u32string Utf8ToCodePoints(std::string_view utf8);
std::string CodePointsToUtf8(std::u32string_view text);

}  // namespace vorn::platform
