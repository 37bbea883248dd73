/*
 * A stream interface whose ReadBuffer and WriteBuffer turn any short transfer into an exception,
 * and a growable in-memory stream behind it. The memory stream keeps a byte vector and a position
 * that may lie past its end; a write there fills the gap with zero bytes, so Seek then Write can
 * leave holes. Every growth path checks kMaxMemoryStreamSize and raises EWriteError, while reads
 * at or past the end return 0.
 */
#include "foundation/stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "foundation/errors.h"
#include "foundation/short_read_error.h"

namespace vorn {

void TStream::ReadBuffer(void* buffer, std::size_t count) {
  // Zero bytes always succeed; any shorter read raises, so callers never see partial data.
  if (count != 0 && Read(buffer, count) != count) throw EShortReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  const std::int64_t size = Size();
  if (position_ >= size || count == 0) return 0;
  // Clamped to what is left: 10 bytes at position 8, asked for 5, give 2.
  const auto n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), size - position_));
  std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += static_cast<std::int64_t>(n);
  return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return 0;
  const std::int64_t end = position_ + static_cast<std::int64_t>(count);
  if (count > static_cast<std::size_t>(kMaxMemoryStreamSize) || end > kMaxMemoryStreamSize) {
    throw EWriteError("Out of memory while expanding memory stream");
  }
  // Appending copies once into the grown vector instead of zero-filling first.
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  const auto at = static_cast<std::size_t>(position_);
  // A position past the end, left by Seek, is zero-filled up to it first.
  if (at > bytes_.size()) bytes_.resize(at);
  const std::size_t overwritten = std::min(count, bytes_.size() - at);
  if (overwritten > 0) std::memcpy(bytes_.data() + at, bytes, overwritten);
  // Size 10 at position 8, writing 5: two bytes overwrite, three are appended, and size and
  // position both become 13.
  bytes_.insert(bytes_.end(), bytes + overwritten, bytes + count);
  position_ = end;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
  std::int64_t base = 0;
  switch (origin) {
    case SeekOrigin::kBegin: base = 0; break;
    case SeekOrigin::kCurrent: base = position_; break;
    case SeekOrigin::kEnd: base = Size(); break;
  }
  const std::int64_t target = base + offset;
  // Negative targets clamp to 0; targets past the end are kept and grow the stream on the next
  // write.
  position_ = target < 0 ? 0 : target;
  return position_;
}

void TMemoryStream::SetSize(std::int64_t size) {
  if (size < 0 || size > kMaxMemoryStreamSize) throw EWriteError("Out of memory while expanding memory stream");
  bytes_.resize(static_cast<std::size_t>(size));
  // Shrinking below the position pulls it back to the new end.
  if (position_ > size) position_ = size;
}

void TMemoryStream::ExpectWrite(std::int64_t bytes) {
  if (bytes <= 0) return;
  const std::int64_t end = std::min(position_ + bytes, kMaxMemoryStreamSize);
  // Only reserves and never shrinks; the capacity request stops at the size limit.
  if (end > static_cast<std::int64_t>(bytes_.capacity())) bytes_.reserve(static_cast<std::size_t>(end));
}

std::vector<std::uint8_t> TMemoryStream::TakeBytes() {
  std::vector<std::uint8_t> taken = std::move(bytes_);
  // Clearing the moved-from vector makes it definitely empty.
  bytes_.clear();
  position_ = 0;
  return taken;
}

void TMemoryStream::SetBytes(std::vector<std::uint8_t> bytes) {
  if (static_cast<std::int64_t>(bytes.size()) > kMaxMemoryStreamSize) {
    throw EWriteError("Out of memory while expanding memory stream");
  }
  bytes_ = std::move(bytes);
  position_ = 0;
}

void TMemoryStream::Clear() {
  bytes_.clear();
  // Unlike SetSize(0), gives the memory back.
  bytes_.shrink_to_fit();
  position_ = 0;
}

}  // namespace vorn
