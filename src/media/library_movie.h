#pragma once

// One movie of the media library: its pictures, decoded on demand up to the movie's clock (the
// position of its sound as the output pulls it), and where its overlay goes on the drawing panel.
// Main thread only, except the atomics the library's posting thread reads.

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "media/libav_video_decoder.h"
#include "media/vorn_library.h"
#include "platform/gdi/gdi.h"
#include "platform/panel.h"

namespace vorn {

// Pixels the movies of one library may decode beyond what their clocks earn them (a catch-up from
// a key frame far back, a stream whose pictures come faster than it claims): one second's pixels
// of the bound on claims, shared, so that several movies catching up at once cost what one does.
// Refilled by what the movies' clocks earn them and they leave unspent.
struct MovieCatchUp {
  static constexpr std::int64_t kMostPixels = LibavVideoDecoder::kMostPixelsPerSecond;
  std::int64_t pixels = kMostPixels;
};

class LibraryMovie {
 public:
  // video may be null: a movie of sound only, 0 x 0. `name` is the movie's in log lines.
  LibraryMovie(std::unique_ptr<LibavVideoDecoder> video, bool windowed, std::string name = {});

  bool windowed() const { return windowed_; }
  int width() const { return video_ ? video_->width() : 0; }
  int height() const { return video_ ? video_->height() : 0; }

  // Brings the due picture up to the clock: decodes forward, or seeks after a jump. Once the
  // movie has ended the last pictures (a container may announce less than its pictures last)
  // are shown. Pixels past what the movie's clock earned it come from `catch_up`.
  void Update(std::int64_t clock_ms, bool ended, MovieCatchUp& catch_up);
  // A picture newer than the one last handed out by GetDC is due.
  bool NeedPaint() const { return has_current_ && serial_ != fetched_serial_; }
  // The due picture's device context; null while there is none.
  gdi::HDC GetDC();

  void SetRect(const VornRect& destination, const VornRect& source) {
    destination_ = destination;
    source_ = source;
  }
  const VornRect& destination() const { return destination_; }
  const VornRect& source() const { return source_; }
  // Draws the source rectangle of the due picture into the destination on the panel.
  void DrawOn(platform::Panel& panel) const;

  // Read by the posting thread.
  std::atomic<bool> visible{false};
  std::atomic<bool> posted{false};
  // When the picture after the due one is due, and when the due one was (ms of the movie).
  std::atomic<std::int64_t> next_due_ms{0};
  std::atomic<std::int64_t> shown_ms{0};

 private:
  std::int64_t PicturePixels() const { return std::int64_t{width()} * height(); }
  bool Advance(MovieCatchUp& catch_up);
  // The next picture becomes the due one; only the last due picture of an update is converted.
  void Promote();
  void ShowDue();

  std::unique_ptr<LibavVideoDecoder> video_;
  const bool windowed_;
  const std::string name_;
  // The next picture is kept as decoded; only the shown one is converted.
  DecodedPicture next_;
  DecodedPicture due_;
  bool has_due_ = false;
  // Pixels the movie may still decode of its own: it earns twice the pixels a second its stream
  // claims as its clock runs (a jump of the clock earns nothing), keeps what its last update earned
  // or two pictures, whichever is more, and hands the rest to the shared catch-up. Past its own it
  // draws on the catch-up, and once that is spent too it waits for its clock (a stream whose
  // pictures come faster than it claims, or a catch-up from a key frame far back).
  std::int64_t pixel_rate_ = 0;
  std::int64_t pixel_credit_ = 0;
  std::int64_t credit_clock_ms_ = 0;
  bool out_of_credit_ = false;
  std::int64_t current_ms_ = 0;
  bool has_current_ = false;
  bool has_next_ = false;
  bool video_ended_ = false;
  std::uint64_t serial_ = 0;
  std::uint64_t fetched_serial_ = 0;
  gdi::MemoryDC dc_;
  VornRect destination_;
  VornRect source_;
};

}  // namespace vorn
