#include "platform/file_set_aside.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/file_sync.h"
#include "platform/stop_signals.h"

namespace vorn::platform {
namespace {

// Names tried before giving up: far more damaged copies than any folder collects.
constexpr int kNameAttempts = 1000;
// Temporary names tried when one is taken (a file left by a killed process of the same id).
constexpr int kCopyNameAttempts = 100;
constexpr std::size_t kCopyChunkBytes = 64 * 1024;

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

// Gives the file at from the first free name from new_name in folder.
SetAsideResult RenameToFreeNameIn(const std::string& from, const std::filesystem::path& folder,
                                  const std::string& new_name) {
  SetAsideResult result;
  for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
    const std::string name = attempt == 1 ? new_name : new_name + "-" + std::to_string(attempt);
    const std::string candidate = (folder / name).string();
    const int error = RenameNoReplace(from, candidate);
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

// Copies every byte of in to out: 0, or the host's error.
int CopyBytes(int in, int out) {
  std::array<char, kCopyChunkBytes> buffer;
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    const char* at = buffer.data();
    auto left = static_cast<std::size_t>(got);
    while (left > 0) {
      const ssize_t written = ::write(out, at, left);
      if (written < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (written == 0) return ENOSPC;
      at += written;
      left -= static_cast<std::size_t>(written);
    }
  }
}

}  // namespace

SetAsideResult RenameToFreeName(const std::string& path, const std::string& new_name) {
  return RenameToFreeNameIn(path, std::filesystem::path(path).parent_path(), new_name);
}

SetAsideResult CopyToFreeName(const std::string& path, const std::string& new_name) {
  FileWriteHold hold;
  SetAsideResult result;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::string temporary;
  int in = -1;
  int out = -1;
  auto fail = [&](int error) {
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    if (!temporary.empty()) ::unlink(temporary.c_str());
    result.reason = std::strerror(error);
    return result;
  };

  in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail(errno);
  struct stat source {};
  if (::fstat(in, &source) != 0) return fail(errno);
  if (!S_ISREG(source.st_mode)) return fail(EINVAL);
  const std::string stem = (folder / (new_name + "." + std::to_string(::getpid()) + "-")).string();
  for (int attempt = 0; attempt < kCopyNameAttempts && out < 0; ++attempt) {
    const std::string name = stem + std::to_string(attempt) + ".~copy";
    out = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out >= 0) {
      temporary = name;
    } else if (errno != EEXIST) {
      return fail(errno);
    }
  }
  if (out < 0) return fail(EEXIST);
  if (::fchmod(out, source.st_mode & 0777) != 0) return fail(errno);
  if (const int error = CopyBytes(in, out); error != 0) return fail(error);
  if (::fsync(out) != 0) return fail(errno);
  const int closed = ::close(out);
  out = -1;
  if (closed != 0) return fail(errno);
  ::close(in);
  in = -1;

  result = RenameToFreeNameIn(temporary, folder, new_name);
  if (!result) ::unlink(temporary.c_str());
  return result;
}

}  // namespace vorn::platform
