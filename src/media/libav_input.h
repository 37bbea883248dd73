#pragma once

// Containers opened by libavformat over bytes of our own: a private copy in memory, or a player's
// stream read through the stream callbacks. Nothing here opens a file by its path.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/stream_callbacks.h"

struct AVFormatContext;
struct AVIOContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace vorn {

class DecoderPictures;

// Bytes read at a position. Several demuxers may share one source from several threads: each
// read is one call that seeks and reads under the source's own lock.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::int64_t Size() = 0;
  virtual std::size_t ReadAt(std::int64_t position, std::uint8_t* buffer, std::size_t count) = 0;
};

std::shared_ptr<ByteSource> MemoryByteSource(std::vector<std::uint8_t> bytes);
std::shared_ptr<ByteSource> CallbackByteSource(const StreamCallbacks& callbacks, void* stream);

struct FormatContextDeleter {
  void operator()(AVFormatContext* context) const;
};
struct CodecContextDeleter {
  void operator()(AVCodecContext* context) const;
};
struct FrameDeleter {
  void operator()(AVFrame* frame) const;
};
struct PacketDeleter {
  void operator()(AVPacket* packet) const;
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

// True when a picture of width x height passes kMaxPicturePixels, `refused` then saying so.
bool PictureSizeRefused(std::int64_t width, std::int64_t height, std::string* refused);

// Why a movie whose pictures need `bytes` of the process's memory is refused: more than it has
// left.
std::string PicturesBeyondRoom(std::int64_t width, std::int64_t height, std::int64_t bytes);

// One demuxer with a decoder for its best stream of one kind.
class LibavInput {
 public:
  enum class Kind { kAudio, kVideo };

  // Null when the bytes hold no stream of that kind that libavcodec decodes, or (for pictures)
  // when a picture stream's size passes kMaxPicturePixels or its pictures do not fit what the
  // process has left: `refused` then says so. Null too, with nothing said, when the player is asked
  // to stop while the container is probed.
  static std::unique_ptr<LibavInput> Open(std::shared_ptr<ByteSource> source, Kind kind,
                                          std::string* refused = nullptr);
  ~LibavInput();
  LibavInput(const LibavInput&) = delete;
  LibavInput& operator=(const LibavInput&) = delete;

  AVCodecContext* codec() const { return codec_.get(); }
  // A picture stream's reservation for its decoder's pictures; null for sound.
  const DecoderPictures* pictures() const { return pictures_.get(); }
  // The stream's time base as a fraction and its first timestamp (0 when unknown).
  int time_base_num() const { return time_base_num_; }
  int time_base_den() const { return time_base_den_; }
  std::int64_t start_pts() const { return start_pts_; }
  // Milliseconds the container or the stream announces; 0 when neither does.
  std::int64_t DurationMs() const { return duration_ms_; }
  // The most pictures a second the container claims for the stream, rounded up; 0 when it claims
  // none.
  std::int64_t ClaimedPicturesPerSecond() const { return claimed_rate_; }
  // Milliseconds the container announces for all its streams; 0 when it does not.
  std::int64_t ContainerDurationMs() const { return container_ms_; }

  // The next decoded frame of the stream; false at the end of the stream, when it broke, or once
  // the player is asked to stop.
  bool NextFrame(AVFrame* frame);
  // Back to the key frame at or before the timestamp (in the stream's time base), decoder
  // flushed; false when the container cannot seek there.
  bool SeekTo(std::int64_t pts);
  // Milliseconds of a timestamp of this stream from its start.
  std::int64_t PtsToMs(std::int64_t pts) const;
  std::int64_t MsToPts(std::int64_t ms) const;

 private:
  LibavInput() = default;

  struct Io;
  struct StopLook;
  std::unique_ptr<Io> io_;
  std::unique_ptr<StopLook> stop_look_;
  std::unique_ptr<AVFormatContext, FormatContextDeleter> format_;
  // Outlives the decoder while a picture of it is still held.
  std::shared_ptr<DecoderPictures> pictures_;
  CodecContextPtr codec_;
  PacketPtr packet_;
  std::int64_t claimed_rate_ = 0;
  int stream_index_ = -1;
  int time_base_num_ = 1;
  int time_base_den_ = 1;
  std::int64_t start_pts_ = 0;
  std::int64_t duration_ms_ = 0;
  std::int64_t container_ms_ = 0;
  bool drained_ = false;
  bool flushing_ = false;
};

}  // namespace vorn
