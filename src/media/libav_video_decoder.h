#pragma once

// The pictures of a container decoded by libavcodec and converted by libswscale to 32-bit
// pixels (blue, green, red, unused byte), rows bottom-up as in a DIB.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/libav_input.h"

struct SwsContext;

namespace vorn {

struct VideoPicture {
  std::vector<std::uint32_t> pixels;  // width * height, the bottom row first
  std::int64_t ms = 0;                // when it is shown, from the movie's start
};

class LibavVideoDecoder {
 public:
  // Null when the bytes hold no picture stream libavcodec decodes, or one whose pictures pass
  // kMaxPicturePixels (`refused` then says so).
  static std::unique_ptr<LibavVideoDecoder> Open(std::shared_ptr<ByteSource> source, std::string* refused = nullptr);
  ~LibavVideoDecoder();

  int width() const { return width_; }
  int height() const { return height_; }
  std::int64_t DurationMs() const { return duration_ms_; }

  // The next picture in display order; false at the end.
  bool Next(VideoPicture& picture);
  // From here on Next gives pictures from the key frame at or before ms.
  void SeekTo(std::int64_t ms);

 private:
  LibavVideoDecoder(std::shared_ptr<ByteSource> source, std::unique_ptr<LibavInput> input);

  std::shared_ptr<ByteSource> source_;
  std::unique_ptr<LibavInput> input_;
  FramePtr frame_;
  SwsContext* scaler_ = nullptr;
  std::vector<std::uint32_t> scratch_;
  int width_ = 0;
  int height_ = 0;
  std::int64_t duration_ms_ = 0;
  std::int64_t last_ms_ = -1;
  std::int64_t frame_ms_ = 40;
};

}  // namespace vorn
