/*
 * Wraps a C stdio FILE for one path. The constructor maps the FileMode to fopen flags and to
 * can_read_ and can_write_, and raises EFOpenError or EFCreateError with the path when the file
 * cannot be opened. Read and Write go through SwitchTo, which puts a positioning call between a
 * change of direction. Seek and Size reposition the file themselves, so they reset last_.
 */
#include "foundation/file_stream.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "foundation/host_names.h"

namespace vorn {
namespace {

// This reads errno, so it must be called right after the failing fopen, before anything else can
// change errno.
std::string Reason() { return std::strerror(errno); }

}  // namespace

TFileStream::TFileStream(std::string path, FileMode mode) : path_(std::move(path)) {
  const char* flags = "rb";
  switch (mode) {
    // "w+b" truncates an existing file. The "r+b" modes keep the contents, but the file must
    // already exist.
    case FileMode::kCreate: flags = "w+b"; can_read_ = can_write_ = true; break;
    case FileMode::kOpenRead: flags = "rb"; can_read_ = true; break;
    case FileMode::kOpenWrite: flags = "r+b"; can_write_ = true; break;
    case FileMode::kOpenReadWrite: flags = "r+b"; can_read_ = can_write_ = true; break;
  }
  // The host would end the name at the NUL byte and open another file.
  if (path_.find('\0') != std::string::npos) {
    if (mode == FileMode::kCreate) throw EFCreateError("Cannot create file \"" + ShownSystemName(path_) + "\"");
    throw EFOpenError("Cannot open file \"" + ShownSystemName(path_) + "\"");
  }
  // A directory opens fine with fopen on some systems but is no file.
  std::error_code ec;
  if (mode != FileMode::kCreate && std::filesystem::is_directory(path_, ec)) {
    throw EFOpenError("Cannot open file \"" + path_ + "\". Is a directory");
  }
  file_ = std::fopen(path_.c_str(), flags);
  if (file_ == nullptr) {
    if (mode == FileMode::kCreate) throw EFCreateError("Cannot create file \"" + path_ + "\". " + Reason());
    throw EFOpenError("Cannot open file \"" + path_ + "\". " + Reason());
  }
}

TFileStream::~TFileStream() {
  if (file_ != nullptr) std::fclose(file_);
}

void TFileStream::SwitchTo(LastOp op) {
  // C streams need a positioning call between a read and a following write, and back.
  if (last_ != LastOp::kNone && last_ != op) std::fseek(file_, 0, SEEK_CUR);
  last_ = op;
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  // Without read access, or with count 0, this returns 0 without calling fread and leaves last_
  // unchanged.
  if (!can_read_ || count == 0) return 0;
  SwitchTo(LastOp::kRead);
  return std::fread(buffer, 1, count, file_);
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
  if (!can_write_ || count == 0) return 0;
  SwitchTo(LastOp::kWrite);
  return std::fwrite(buffer, 1, count, file_);
}

std::int64_t TFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
  int whence = SEEK_SET;
  switch (origin) {
    case SeekOrigin::kBegin: whence = SEEK_SET; break;
    case SeekOrigin::kCurrent: whence = SEEK_CUR; break;
    case SeekOrigin::kEnd: whence = SEEK_END; break;
  }
  // On a failed fseek, a kCurrent or kEnd seek, or a negative kBegin seek, moves to the start. For
  // example, Seek(-10, kCurrent) from position 4 ends at 0.
  if (std::fseek(file_, static_cast<long>(offset), whence) != 0) {
    // A target before the start stays at the start, as with memory streams.
    if (origin != SeekOrigin::kBegin || offset < 0) std::fseek(file_, 0, SEEK_SET);
  }
  // fseek already counts as the positioning call, so the next read or write needs no extra fseek.
  last_ = LastOp::kNone;
  return static_cast<std::int64_t>(std::ftell(file_));
}

std::int64_t TFileStream::Size() const {
  const long here = std::ftell(file_);
  std::fseek(file_, 0, SEEK_END);
  const long end = std::ftell(file_);
  std::fseek(file_, here, SEEK_SET);
  // Size is const, but seeking to the end and back is still a positioning call that last_ must
  // record.
  const_cast<TFileStream*>(this)->last_ = LastOp::kNone;
  return static_cast<std::int64_t>(end);
}

void TFileStream::SetSize(std::int64_t size) {
  if (!can_write_ || size < 0) throw EWriteError("Stream write error");
  // Buffered bytes must reach the file before its length changes. The position is then clamped: at
  // 100, SetSize(40) leaves it at 40.
  Flush();
  const std::int64_t position = Position();
  std::error_code ec;
  std::filesystem::resize_file(path_, static_cast<std::uintmax_t>(size), ec);
  if (ec) throw EWriteError("Stream write error: " + path_);
  SetPosition(position > size ? size : position);
}

void TFileStream::Flush() {
  if (std::fflush(file_) != 0) throw EWriteError("Stream write error: " + path_);
}

}  // namespace vorn
