#pragma once

// The pictures of a container decoded by libavcodec and converted by libswscale to 32-bit
// pixels (blue, green, red, unused byte), rows bottom-up as in a DIB.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/memory_gate.h"
#include "graphics/picture_limits.h"
#include "media/libav_input.h"

struct SwsContext;

namespace vorn {

// A picture as the decoder made it, held until it is shown or passed over.
struct DecodedPicture {
  FramePtr frame;
  std::int64_t ms = 0;  // when it is shown, from the movie's start
};

class LibavVideoDecoder {
 public:
  // Pixels a second (width x height x pictures a second) past what an honest movie claims: the
  // largest picture at 30 pictures a second. A stream that claims more is refused.
  static constexpr std::int64_t kMostPixelsPerSecond = kMaxPicturePixels * 30;

  // Null when the bytes hold no picture stream libavcodec decodes, or one whose pictures pass
  // kMaxPicturePixels or, at the rate it claims, kMostPixelsPerSecond, or do not fit what the process has left (`refused` then says so).
  static std::unique_ptr<LibavVideoDecoder> Open(std::shared_ptr<ByteSource> source, std::string* refused = nullptr);
  ~LibavVideoDecoder();
  LibavVideoDecoder(const LibavVideoDecoder&) = delete;
  LibavVideoDecoder& operator=(const LibavVideoDecoder&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  std::int64_t DurationMs() const { return duration_ms_; }
  // The pixels a second the stream claims, as 25 pictures a second where it claims no rate.
  std::int64_t ClaimedPixelsPerSecond() const { return claimed_pixels_per_second_; }

  // The next picture in display order, as decoded; false at the end.
  bool Next(DecodedPicture& picture);
  // Converts a decoded picture into the shown one; false when it cannot be converted.
  bool Show(const DecodedPicture& picture);
  // The shown picture, width() x height(), its rows bottom-up pitch() pixels apart.
  const std::uint32_t* shown() const { return shown_.get(); }
  int pitch() const { return pitch_; }
  // From here on Next gives pictures from the key frame at or before ms.
  void SeekTo(std::int64_t ms);

  // Whether a picture the decoder asked for did not fit what the process had left: its pictures
  // then end.
  bool PicturesRefused() const;
  // What the movie holds of the process's total outside operator new: its decoder's pictures and
  // the shown picture.
  std::int64_t ReservedBytes() const;

 private:
  struct FreeBytes {
    void operator()(std::uint32_t* pixels) const { std::free(pixels); }
  };

  LibavVideoDecoder(std::shared_ptr<ByteSource> source, std::unique_ptr<LibavInput> input);

  std::shared_ptr<ByteSource> source_;
  std::unique_ptr<LibavInput> input_;
  SwsContext* scaler_ = nullptr;
  TMemoryReservation shown_reserved_;
  std::unique_ptr<std::uint32_t, FreeBytes> shown_;
  int pitch_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool refused_ = false;
  std::int64_t duration_ms_ = 0;
  std::int64_t last_ms_ = -1;
  std::int64_t frame_ms_ = 40;
  std::int64_t claimed_pixels_per_second_ = 0;
};

}  // namespace vorn
