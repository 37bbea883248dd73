#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "platform/instance_lock.h"
#include "platform/stop_signals.h"

namespace vorn::platform {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the path still names the file open on fd (a holder that leaves unlinks its file; a
// file opened just before that is no lock any more).
bool PathNamesOpenFile(const std::string& path, int fd) {
  struct stat opened {};
  struct stat named {};
  return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 && SameFile(opened, named);
}

// Unlinked while still locked, so a player that opens the name afterwards makes a new file; one
// that opened the old file before checks the name after its flock and starts over.
void RemoveLockedFile(const std::string& path, int fd) {
  if (PathNamesOpenFile(path, fd)) unlink(path.c_str());
}

class FileLock final : public InstanceLock {
 public:
  FileLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {
    // A process ended at once still holds the flock until it is gone: the file goes as here.
    at_abrupt_end_.emplace([fd = fd_, path = path_] { RemoveLockedFile(path, fd); });
  }
  ~FileLock() override {
    at_abrupt_end_.reset();
    RemoveLockedFile(path_, fd_);
    close(fd_);  // closing drops the flock
  }

 private:
  int fd_;
  std::string path_;
  std::optional<AbruptEndTask> at_abrupt_end_;
};

// Another player left between our open and our flock, often enough to give up.
constexpr int kMaxLockTries = 100;

// /tmp/vornplayer-<uid>, made private to this user; nothing when it cannot be made safe.
std::string PrivateTempDir(std::string& diagnostic) {
  const std::string dir = "/tmp/vornplayer-" + std::to_string(getuid());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    diagnostic = dir + ": " + std::strerror(errno);
    return std::string();
  }
  struct stat info {};
  if (lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) {
    diagnostic = dir + ": not a directory of this user";
    return std::string();
  }
  if ((info.st_mode & 0077) != 0) chmod(dir.c_str(), 0700);
  return dir;
}

}  // namespace

FileInstanceLocks::FileInstanceLocks(std::string dir, std::function<void()> between_open_and_lock)
    : dir_(std::move(dir)), between_open_and_lock_(std::move(between_open_and_lock)) {}

LockResult FileInstanceLocks::Acquire(const std::string& key) {
  LockResult result;
  std::string dir = dir_;
  if (dir.empty()) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
      dir = runtime;
    } else {
      dir = PrivateTempDir(result.diagnostic);
      if (dir.empty()) return result;
    }
  }
  const std::string path = dir + "/" + LockFileName(key);
  for (int attempt = 0; attempt < kMaxLockTries; ++attempt) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      result.diagnostic = path + ": " + std::strerror(errno);
      return result;
    }
    if (between_open_and_lock_) between_open_and_lock_();
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      close(fd);
      if (error == EWOULDBLOCK) {
        result.outcome = LockOutcome::kHeldElsewhere;
      } else {
        result.diagnostic = path + ": " + std::strerror(error);
      }
      return result;
    }
    if (PathNamesOpenFile(path, fd)) {
      result.outcome = LockOutcome::kAcquired;
      result.lock = std::make_unique<FileLock>(fd, path);
      return result;
    }
    close(fd);
  }
  result.diagnostic = path + ": removed and made anew by other players on every try";
  return result;
}

}  // namespace vorn::platform
