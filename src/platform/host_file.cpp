/*
 * Wraps POSIX file descriptors and a few filesystem calls for the player. Open maps a HostFileMode
 * to open() flags, retries when a signal interrupts the call, and refuses directories, so every
 * HostFile it returns owns one open regular descriptor that its destructor closes. ReadAt and
 * WriteAt work at explicit offsets and never move a shared file position. The free functions give
 * a path's device and inode identity, the running executable's path, owner write permission and a
 * private temporary folder with its removal.
 */
#include "platform/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vorn::platform {

HostFile::~HostFile() { ::close(descriptor_); }

std::unique_ptr<HostFile> HostFile::Open(const std::string& path, HostFileMode mode, std::string* error) {
  // O_CLOEXEC keeps the descriptor from passing to any program this process later execs.
  int flags = O_CLOEXEC;
  switch (mode) {
    case HostFileMode::kRead: flags |= O_RDONLY; break;
    case HostFileMode::kReadWrite: flags |= O_RDWR; break;
    case HostFileMode::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    // O_EXCL with O_NOFOLLOW makes the open fail if anything already exists at the path, a
    // symbolic link included, so the call only ever creates a new file.
    case HostFileMode::kCreateExclusive: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
  }
  // The host would end the name at the NUL byte and open another file.
  if (path.find('\0') != std::string::npos) {
    if (error) *error = std::strerror(ENOENT);
    return nullptr;
  }
  int descriptor;
  // A signal arriving during open() gives EINTR, which is retried rather than reported as a
  // failure.
  do {
    descriptor = ::open(path.c_str(), flags, 0644);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    if (error) *error = std::strerror(errno);
    return nullptr;
  }
  struct stat info {};
  // On POSIX a directory can be opened read-only, so it is refused here with EISDIR rather than
  // handed out as a file.
  if (::fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(descriptor);
    if (error) *error = std::strerror(EISDIR);
    return nullptr;
  }
  return std::unique_ptr<HostFile>(new HostFile(descriptor));
}

std::int64_t HostFile::Size() const {
  struct stat info {};
  // A failed fstat reads as an empty file.
  if (::fstat(descriptor_, &info) != 0) return 0;
  return static_cast<std::int64_t>(info.st_size);
}

std::size_t HostFile::ReadAt(void* buffer, std::size_t count, std::int64_t position) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  // pread may return fewer bytes than asked, so it loops. It stops at end of file (0) or on an
  // error and returns the bytes read, which can be short of count.
  while (done < count) {
    const ssize_t n = ::pread(descriptor_, out + done, count - done, static_cast<off_t>(position) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t HostFile::WriteAt(const void* buffer, std::size_t count, std::int64_t position) {
  const auto* in = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    // Same loop as ReadAt. A short count means the write stopped on an error.
    const ssize_t n = ::pwrite(descriptor_, in + done, count - done, static_cast<off_t>(position) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool HostFile::Truncate(std::int64_t size) { return ::ftruncate(descriptor_, static_cast<off_t>(size)) == 0; }

bool HostFile::Sync() { return ::fsync(descriptor_) == 0; }

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so the identity is the link target's. SelfExecutableIdentity
  // relies on this for /proc/self/exe.
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::string SelfExecutablePath() {
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

std::optional<FileIdentity> SelfExecutableIdentity() { return IdentityOf("/proc/self/exe"); }

bool MakeOwnerWritable(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  // Keeps every existing permission bit, including setuid, setgid and sticky, and adds only owner
  // write.
  return ::chmod(path.c_str(), (info.st_mode & 07777) | S_IWUSR) == 0;
}

std::string MakePrivateTempDir(std::string* error) {
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  std::string root = (base && *base) ? base : "/tmp";
  if (root.back() != '/') root += '/';
  std::string pattern = root + "vornplayer-XXXXXX";
  // mkdtemp replaces the six X's in place in pattern's buffer, so pattern ends up holding the
  // created folder's name.
  if (::mkdtemp(pattern.data()) == nullptr) {
    if (error) *error = std::strerror(errno);
    return {};
  }
  ::chmod(pattern.c_str(), 0700);
  // The trailing slash lets callers append a file name directly. An empty string means failure.
  return pattern + "/";
}

void RemoveTree(const std::string& path) {
  std::error_code error;
  // Errors are dropped, and a missing path is no failure.
  std::filesystem::remove_all(path, error);
}

}  // namespace vorn::platform
