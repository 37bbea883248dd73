/*
 * Serves one archive member as a seekable, read-only TStream. A stored member is read straight
 * from the archive at offset_ plus the position. A compressed member is inflated forward from its
 * start with zlib into a piece buffer that covers content bytes piece_start_ .. piece_start_ +
 * piece_size_. Its size stays 0 until ScanInflated has inflated it once and recorded the total, so
 * that call must come before any read. Going back in a compressed member makes Fill restart
 * inflation from stored byte 0.
 */
#include "foundation/member_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/crc32.h"
#include "foundation/errors.h"
#include "foundation/zlib_memory.h"
#include "platform/memory_blocks.h"

namespace vorn {

namespace {

// Cap on the buffer that feeds zlib its stored bytes.
constexpr std::size_t kInputBytes = 256 * 1024;

}  // namespace

TMemberStream::TMemberStream(TStream& data, std::uint64_t offset, std::uint64_t stored_size, bool compressed)
    : data_(data), offset_(offset), stored_size_(stored_size), compressed_(compressed) {
  // A stored member's size is known at once; a compressed one waits for ScanInflated.
  if (!compressed_) size_ = static_cast<std::int64_t>(stored_size_);
  // A small entry takes a small piece; a compressed one may inflate to some times its bytes.
  const std::uint64_t wanted = compressed_ ? std::max<std::uint64_t>(stored_size_, kInputBytes / 4) * 4 : stored_size_;
  piece_capacity_ = static_cast<std::size_t>(std::clamp<std::uint64_t>(wanted, 1, kPieceBytes));
}

std::size_t TMemberStream::InputCapacity() const {
  // Between 1 byte and kInputBytes, never more than the stored size needs.
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(stored_size_, 1, kInputBytes));
}

TMemberStream::~TMemberStream() {
  // zlib_ is reset whenever inflateInit fails, so a present zlib_ always needs inflateEnd.
  if (zlib_) inflateEnd(zlib_.get());
}

std::size_t TMemberStream::ReadStored(std::uint8_t* into, std::size_t count) {
  // Counts are clamped to the stored bytes still left; 0 once all are read.
  const std::uint64_t left = stored_size_ - stored_read_;
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(count, left));
  if (want == 0) return 0;
  // Sets data_'s position on every call, so whatever moved data_ in between does no harm.
  data_.SetPosition(static_cast<std::int64_t>(offset_ + stored_read_));
  const std::size_t got = data_.Read(into, want);
  // A short read means the archive is shorter than the entry claims.
  if (got != want) throw EReadError("the entry's bytes end before its size");
  stored_read_ += got;
  return got;
}

void TMemberStream::StartInflating() {
  if (!zlib_) {
    // The z_stream and input buffer are made once; later restarts reuse them through inflateReset.
    zlib_ = std::make_unique<z_stream_s>();
    UseGatedMemory(*zlib_);
    const int started = inflateInit(zlib_.get());
    if (started != Z_OK) {
      zlib_.reset();
      if (started == Z_MEM_ERROR) throw platform::MemoryRefused();
      throw EDecompressionError("Decompression error");
    }
    input_.reset(new std::uint8_t[InputCapacity()]);
  } else if (inflateReset(zlib_.get()) != Z_OK) {
    throw EDecompressionError("Decompression error");
  }
  // Clears any buffered input and rewinds both counters, so inflation starts again at stored byte
  // 0 and content byte 0.
  zlib_->avail_in = 0;
  stored_read_ = 0;
  inflated_ = 0;
  ended_ = false;
}

std::size_t TMemberStream::Inflate(std::uint8_t* into, std::size_t room) {
  z_stream_s& z = *zlib_;
  std::size_t produced = 0;
  while (produced < room && !ended_) {
    // zlib has used all its input: refill from the stored bytes (0 bytes once they are exhausted).
    if (z.avail_in == 0) {
      z.next_in = input_.get();
      z.avail_in = static_cast<uInt>(ReadStored(input_.get(), InputCapacity()));
    }
    // avail_out is a uInt, so a huge room is handed to zlib in steps of at most 1 GiB.
    const std::size_t step = std::min<std::size_t>(room - produced, 1u << 30);
    z.next_out = into + produced;
    z.avail_out = static_cast<uInt>(step);
    const int result = inflate(&z, Z_NO_FLUSH);
    produced += step - z.avail_out;
    if (result == Z_STREAM_END) {
      ended_ = true;
      break;
    }
    // Progress was made, or input remains; go on.
    if (result == Z_OK || (result == Z_BUF_ERROR && z.avail_in != 0)) continue;
    // Input ran out but stored bytes remain: the next pass refills.
    if (result == Z_BUF_ERROR && stored_read_ < stored_size_) continue;
    if (result == Z_MEM_ERROR) throw platform::MemoryRefused();
    // Z_BUF_ERROR here means every stored byte was used without reaching the stream end.
    const std::string reason = result == Z_BUF_ERROR ? "the compressed data ends early"
                               : z.msg != nullptr    ? z.msg
                                                     : "corrupt data";
    throw EDecompressionError("Decompression error: " + reason);
  }
  return produced;
}

std::uint32_t TMemberStream::ScanStored() {
  // The piece is emptied so no stale content is served after the scan moved data_.
  if (!piece_) piece_.reset(new std::uint8_t[piece_capacity_]);
  piece_size_ = 0;
  position_ = 0;
  stored_read_ = 0;
  std::uint32_t crc = 0;
  while (const std::size_t got = ReadStored(piece_.get(), piece_capacity_)) {
    crc = Crc32(crc, std::span<const std::uint8_t>(piece_.get(), got));
  }
  return crc;
}

std::uint32_t TMemberStream::ScanInflated(std::int64_t max_inflated) {
  if (!piece_) piece_.reset(new std::uint8_t[piece_capacity_]);
  piece_size_ = 0;
  position_ = 0;
  // Limit clamped to 1 .. kMaxInflatedSize.
  const auto max_size = std::clamp<std::int64_t>(max_inflated, 1, kMaxInflatedSize);
  std::uint32_t crc = 0;
  StartInflating();
  while (const std::size_t got = Inflate(piece_.get(), piece_capacity_)) {
    inflated_ += static_cast<std::int64_t>(got);
    // Checked after each piece, so at most one piece past the limit is inflated before the throw.
    if (inflated_ > max_size) {
      throw EDecompressionError("Decompression error: the inflated data exceeds " + std::to_string(max_size) +
                                " bytes");
    }
    crc = Crc32(crc, std::span<const std::uint8_t>(piece_.get(), got));
  }
  // Only now does a compressed member get its size.
  size_ = inflated_;
  return crc;
}

bool TMemberStream::Fill() {
  if (position_ >= size_) return false;
  if (!piece_) piece_.reset(new std::uint8_t[piece_capacity_]);
  if (!compressed_) {
    // A stored member's piece starts exactly at position_, read from there.
    stored_read_ = static_cast<std::uint64_t>(position_);
    piece_start_ = position_;
    piece_size_ = ReadStored(piece_.get(), piece_capacity_);
    return piece_size_ != 0;
  }
  // Restart when inflation never began or position_ lies before what was already made. Example:
  // inflated_ 3 MiB, position 1 MiB: start over and inflate forward.
  if (!zlib_ || position_ < inflated_) StartInflating();
  // Pieces before position_ are inflated and dropped until one reaches it.
  while (position_ >= inflated_) {
    piece_start_ = inflated_;
    piece_size_ = Inflate(piece_.get(), piece_capacity_);
    if (piece_size_ == 0) return false;
    inflated_ += static_cast<std::int64_t>(piece_size_);
  }
  return true;
}

std::size_t TMemberStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count && position_ < size_) {
    // The position lies inside the current piece: copy from it.
    if (position_ >= piece_start_ && position_ < piece_start_ + static_cast<std::int64_t>(piece_size_)) {
      const auto at = static_cast<std::size_t>(position_ - piece_start_);
      const std::size_t n = std::min(count - done, piece_size_ - at);
      std::memcpy(out + done, piece_.get() + at, n);
      done += n;
      position_ += static_cast<std::int64_t>(n);
      continue;
    }
    // A piece or more goes straight into the caller's buffer.
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(count - done), size_ - position_));
    // Large stored reads skip the piece and land straight in the caller's buffer.
    if (want >= piece_capacity_ && !compressed_) {
      stored_read_ = static_cast<std::uint64_t>(position_);
      const std::size_t got = ReadStored(out + done, want);
      done += got;
      position_ += static_cast<std::int64_t>(got);
      continue;
    }
    // Direct inflating only when the stream stands exactly at position_, i.e. reading on from
    // where inflation stopped.
    if (want >= piece_capacity_ && zlib_ && position_ == inflated_) {
      const std::size_t got = Inflate(out + done, want);
      if (got == 0) break;
      inflated_ += static_cast<std::int64_t>(got);
      done += got;
      position_ += static_cast<std::int64_t>(got);
      continue;
    }
    // Anything else goes through the piece; a failed Fill ends the read short.
    if (!Fill()) break;
  }
  return done;
}

std::int64_t TMemberStream::Seek(std::int64_t offset, SeekOrigin origin) {
  std::int64_t base = 0;
  if (origin == SeekOrigin::kCurrent) base = position_;
  if (origin == SeekOrigin::kEnd) base = size_;
  // Positions outside 0 .. size_ are clamped, not refused.
  position_ = std::clamp<std::int64_t>(base + offset, 0, size_);
  return position_;
}

}  // namespace vorn
