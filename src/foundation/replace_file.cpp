/*
 * Writes a file's new content through the platform replacement routine and turns its failures into
 * the stream exceptions. ReplaceFileThrough gives the caller's writer a write-only stream inside
 * ReplaceFileWith's callback. The stream gathers consecutive writes in one buffer, sends each run
 * with WriteAt at the offset where it began, and is flushed before the callback returns.
 */
#include "foundation/replace_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/file_stream.h"
#include "platform/file_replace.h"

namespace vorn {

namespace {

constexpr std::size_t kBufferBytes = 256 * 1024;

// A write-only stream over the new file, holding the bytes that follow one another in a buffer
// until a seek elsewhere or the buffer's end sends them on.
class TReplacementStream final : public TStream {
 public:
  explicit TReplacementStream(platform::ReplacementFile& file) : file_(file) { buffer_.reserve(kBufferBytes); }

  std::size_t Read(void*, std::size_t) override { return 0; }

  std::size_t Write(const void* data, std::size_t count) override {
    if (count == 0) return 0;
    // A seek has moved away from where the buffered run ends, so that run is sent before a new one
    // begins here.
    if (position_ != buffer_start_ + buffer_.size()) Flush();
    if (buffer_.empty()) buffer_start_ = position_;
    if (buffer_.size() + count > kBufferBytes) {
      Flush();
      buffer_start_ = position_;
      // The flush above emptied the buffer, which now starts again at the current position.
      // Example: with 200 KiB buffered, 100 KiB more would pass 256 KiB, so the 200 KiB go out and
      // the 100 KiB fill a new buffer. A single write of 256 KiB or more goes straight to the
      // file.
      if (count >= kBufferBytes) {
        file_.WriteAt(position_, data, count);
        Advance(count);
        return count;
      }
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    buffer_.insert(buffer_.end(), bytes, bytes + count);
    Advance(count);
    return count;
  }

  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
    std::int64_t base = 0;
    if (origin == SeekOrigin::kCurrent) base = static_cast<std::int64_t>(position_);
    // The end is the furthest byte written so far, not a size read from the file.
    if (origin == SeekOrigin::kEnd) base = Size();
    const std::int64_t wanted = base + offset;
    if (wanted < 0) throw EWriteError("Stream seek error");
    position_ = static_cast<std::uint64_t>(wanted);
    return wanted;
  }

  std::int64_t Size() const override { return static_cast<std::int64_t>(size_); }
  void SetSize(std::int64_t) override { throw EWriteError("Stream size cannot change"); }

  void Flush() {
    if (buffer_.empty()) return;
    file_.WriteAt(buffer_start_, buffer_.data(), buffer_.size());
    buffer_.clear();
  }

 private:
  void Advance(std::size_t count) {
    position_ += count;
    size_ = std::max(size_, position_);
  }

  platform::ReplacementFile& file_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t buffer_start_ = 0;
  std::uint64_t position_ = 0;
  std::uint64_t size_ = 0;
};

[[noreturn]] void Raise(const std::string& path, const platform::ReplaceResult& result) {
  // Only a write failure becomes EWriteError. Every other failure is told as a file that cannot be
  // created, with the platform's reason.
  if (result.failure == platform::ReplaceFailure::kWrite) throw EWriteError("Stream write error: " + path);
  throw EFCreateError("Cannot create file \"" + path + "\". " + result.reason);
}

}  // namespace

void ReplaceFileContent(const std::string& path, const void* data, std::size_t size) {
  const platform::ReplaceResult result = platform::ReplaceFileBytes(path, data, size);
  if (!result) Raise(path, result);
}

void ReplaceFileThrough(const std::string& path, const std::function<void(TStream& stream)>& write) {
  const platform::ReplaceResult result = platform::ReplaceFileWith(path, [&write](platform::ReplacementFile& file) {
    TReplacementStream stream(file);
    write(stream);
    stream.Flush();
  });
  if (!result) Raise(path, result);
}

}  // namespace vorn
