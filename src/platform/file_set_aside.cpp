#include "platform/file_set_aside.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/file_sync.h"

namespace vorn::platform {
namespace {

// Names tried before giving up: far more damaged copies than any folder collects.
constexpr int kNameAttempts = 1000;

// Renames without replacing: 0, or the host's error (EEXIST when the name is taken).
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system that cannot rename without replacing: a second link made exclusively, then
  // the first one removed.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  if (::unlink(from.c_str()) != 0) {
    const int error = errno;
    ::unlink(to.c_str());
    return error;
  }
  return 0;
}

}  // namespace

SetAsideResult RenameToFreeName(const std::string& path, const std::string& new_name) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  SetAsideResult result;
  for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
    const std::string name = attempt == 1 ? new_name : new_name + "-" + std::to_string(attempt);
    const std::string candidate = (folder / name).string();
    const int error = RenameNoReplace(path, candidate);
    if (error == EEXIST) continue;
    if (error != 0) {
      result.reason = std::strerror(error);
      return result;
    }
    SyncDirectory(folder.empty() ? std::string(".") : folder.string());
    result.path = candidate;
    return result;
  }
  result.reason = "no free name from " + new_name;
  return result;
}

}  // namespace vorn::platform
