#pragma once

// An archive member read as a stream, a piece at a time, without its bytes ever held whole: the
// stored bytes come from the archive's data stream as they are read, and a compressed member is
// inflated into the same piece as it is read. Reads of a piece or more go straight from the file
// into the caller's buffer. Read only.

#include <cstdint>
#include <memory>

#include "foundation/stream.h"
#include "foundation/zlib_stream.h"

struct z_stream_s;

namespace vorn {

class TMemberStream final : public TStream {
 public:
  // The most of the member held at a time.
  static constexpr std::size_t kPieceBytes = 1 << 20;

  // The member's stored bytes lie at `offset` in `data`, which must outlive this stream and which
  // it moves at will; `compressed`: they are zlib data.
  TMemberStream(TStream& data, std::uint64_t offset, std::uint64_t stored_size, bool compressed);
  ~TMemberStream() override;

  // Passes over the member's stored bytes before it is read: their CRC-32. Stored bytes missing
  // from the data raise EReadError.
  std::uint32_t ScanStored();
  // Then for a compressed member, inflates it once: the CRC-32 of its content, and its size. Corrupt
  // or truncated zlib data, or more than max_inflated bytes inflated, raise EDecompressionError
  // worded as DecompressStream's. Until it has run a compressed member has size 0.
  std::uint32_t ScanInflated(std::int64_t max_inflated);

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void*, std::size_t) override { return 0; }
  // Anywhere in 0 .. size; a compressed member inflates again from its start to go back.
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int64_t Size() const override { return size_; }
  void SetSize(std::int64_t) override {}

 private:
  // Makes the piece hold the byte at position_; false at the end.
  bool Fill();
  // The stored bytes from stored_read_ into the input piece.
  std::size_t ReadStored(std::uint8_t* into, std::size_t count);
  void StartInflating();
  std::size_t InputCapacity() const;
  // Inflates up to `room` bytes into `into`; 0 at the end of the zlib data.
  std::size_t Inflate(std::uint8_t* into, std::size_t room);

  TStream& data_;
  std::uint64_t offset_;
  std::uint64_t stored_size_;
  bool compressed_;
  std::int64_t size_ = 0;
  std::int64_t position_ = 0;
  // The piece: content bytes piece_start_ .. piece_start_ + piece_size_.
  std::unique_ptr<std::uint8_t[]> piece_;
  std::int64_t piece_start_ = 0;
  std::size_t piece_size_ = 0;
  std::size_t piece_capacity_ = kPieceBytes;
  // Inflation: the stored bytes consumed so far and the content made so far.
  std::unique_ptr<z_stream_s> zlib_;
  std::unique_ptr<std::uint8_t[]> input_;
  std::uint64_t stored_read_ = 0;
  std::int64_t inflated_ = 0;
  bool ended_ = false;
};

}  // namespace vorn
