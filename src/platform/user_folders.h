#pragma once

// The user's own folders as the XDG base-directory rules name them.

#include <string>
#include <string_view>

namespace vorn::platform {

// The folder the environment variable names when it holds an absolute path (relative values are to
// be ignored), else $HOME followed by `below_home`; empty when neither is set.
std::string UserBaseFolder(const char* variable, std::string_view below_home);

}  // namespace vorn::platform
