/*
 * Reads the folder's stat (links followed) and writes st_dev and st_ino in decimal, such as
 * "2049:131074"; a path that is not a folder gives nothing.
 */
#include "platform/folder_identity.h"

#include <sys/stat.h>

namespace vorn::platform {

std::optional<std::string> FolderIdentity(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return std::to_string(static_cast<unsigned long long>(info.st_dev)) + ":" +
         std::to_string(static_cast<unsigned long long>(info.st_ino));
}

}  // namespace vorn::platform
