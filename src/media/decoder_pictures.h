#pragma once

// The pictures a video decoder holds, which libavcodec allocates through malloc where the memory
// gate cannot see them. A decoder's pictures are reserved from the process's total before it
// decodes: at first the pictures it holds at the least (one being decoded on each of its threads
// and the one the player keeps ready to show), then, picture by picture before each is made, the
// references and reordering delay its stream asks for. A picture that does not fit is refused to
// the decoder, which then fails that frame. The reservation lives as long as the decoder or any
// picture of it, and is given back at once when both are gone.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/memory_gate.h"

struct AVBufferPool;
struct AVCodecContext;
struct AVFrame;

namespace vorn {

// What one picture of width x height costs a decoder: its planes in `format` (an AVPixelFormat;
// 8-bit 4:2:0 where it is not known yet), with the margins decoders align them to, and the tables
// decoders keep beside each picture (motion vectors, block types).
std::int64_t DecoderPictureBytes(int format, std::int64_t width, std::int64_t height);
// The same in the widest format any decoder makes (16 bits in each of four planes).
std::int64_t WidestDecoderPictureBytes(std::int64_t width, std::int64_t height);

class DecoderPictures : public std::enable_shared_from_this<DecoderPictures> {
 public:
  // Reserves `bytes` at once; Held() tells whether they fit.
  static std::shared_ptr<DecoderPictures> Reserve(std::int64_t bytes);
  ~DecoderPictures();
  DecoderPictures(const DecoderPictures&) = delete;
  DecoderPictures& operator=(const DecoderPictures&) = delete;

  bool Held() const { return first_held_; }
  // Makes the decoder take its pictures through this reservation (before avcodec_open2).
  void Attach(AVCodecContext& codec);

  // What is reserved now, and what the decoder's pictures take at their most.
  std::int64_t ReservedBytes() const;
  std::int64_t PeakBytes() const;
  // Whether a picture was refused because the process had no room left for it.
  bool Refused() const { return refused_.load(); }

 private:
  DecoderPictures() = default;

  static int GetBuffer(AVCodecContext* codec, AVFrame* frame, int flags);
  static void FreeBuffer(void* opaque, std::uint8_t* data);
  // A picture of `bytes` made, or given back, by the decoder context `pool` (each of a decoder's
  // threads keeps its own pool of pictures, which keeps what it once held).
  bool Take(const void* pool, std::int64_t bytes);
  void Give(const void* pool, std::int64_t bytes);
  // Makes the frame's planes, all in one block of a pool of blocks for pictures of its format
  // and size whose whole 2 MiB pages are huge where the system has them (libavcodec's own pools
  // take 4 KiB pages, each a page fault when the decoder first writes it). False where the
  // decoder needs libavcodec's own buffers.
  bool MakePlanes(AVCodecContext& codec, AVFrame& frame);

  struct Pool {
    const void* owner;
    std::int64_t live;
    std::int64_t most;
  };
  // Blocks for the planes of pictures of one format and size, laid out as libavcodec's own are.
  struct PlaneLayout {
    int format;
    int width;
    int height;
    int linesize[4];
    std::size_t offset[4];
    std::size_t bytes;
    AVBufferPool* blocks;
  };

  mutable std::mutex mutex_;
  std::vector<TMemoryReservation> reserved_;
  std::int64_t reserved_bytes_ = 0;
  std::vector<Pool> pools_;
  // The layout of the last size asked for (at most one).
  std::vector<PlaneLayout> layouts_;
  std::int64_t peak_bytes_ = 0;
  bool first_held_ = false;
  std::atomic<bool> refused_{false};
};

}  // namespace vorn
