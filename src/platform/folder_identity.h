#pragma once

#include <optional>
#include <string>

namespace vorn::platform {

// What names a folder whatever path reaches it: its device and inode as "DEV:INO", following
// links; nothing when the folder cannot be looked at. A bind mount shows one folder at another
// path with the same identity; a folder made anew at a path has another one.
std::optional<std::string> FolderIdentity(const std::string& path);

}  // namespace vorn::platform
