#include "media/library_movie.h"

#include <algorithm>
#include <utility>

namespace vorn {
namespace {

// A clock further ahead of the next picture than this seeks instead of decoding through.
constexpr std::int64_t kSeekAheadMs = 2000;
// Pictures decoded after the movie's end to reach its last one.
constexpr int kTrailingPictures = 10;

}  // namespace

LibraryMovie::LibraryMovie(std::unique_ptr<LibavVideoDecoder> video, bool windowed)
    : video_(std::move(video)), windowed_(windowed) {}

bool LibraryMovie::Advance(VideoPicture& picture) {
  if (video_ended_) return false;
  if (video_->Next(picture)) return true;
  video_ended_ = true;
  return false;
}

void LibraryMovie::Update(std::int64_t clock_ms, bool ended) {
  if (!video_) return;
  if (ended && has_current_) {
    for (int i = 0; i < kTrailingPictures && has_next_; ++i) {
      std::swap(current_, next_);
      ++serial_;
      has_next_ = Advance(next_);
    }
  }
  const bool rewound = has_current_ && clock_ms < current_.ms;
  const bool far_ahead = has_next_ && clock_ms - next_.ms > kSeekAheadMs;
  if (rewound || far_ahead) {
    video_->SeekTo(clock_ms);
    has_current_ = has_next_ = false;
    video_ended_ = false;
  }
  if (!has_current_) {
    if (!Advance(current_)) return;
    has_current_ = true;
    ++serial_;
  }
  if (!has_next_) has_next_ = Advance(next_);
  while (has_next_ && next_.ms <= clock_ms) {
    std::swap(current_, next_);
    ++serial_;
    has_next_ = Advance(next_);
  }
  shown_ms.store(current_.ms);
  next_due_ms.store(has_next_ ? next_.ms : std::numeric_limits<std::int64_t>::max());
}

gdi::HDC LibraryMovie::GetDC() {
  if (!has_current_) return nullptr;
  fetched_serial_ = serial_;
  gdi::PixelStore store;
  store.bits = reinterpret_cast<std::uint8_t*>(current_.pixels.data());
  store.width = width();
  store.height = height();
  store.bitCount = 32;
  store.widthBytes = width() * 4;
  dc_.Bind(store);
  return &dc_;
}

void LibraryMovie::DrawOn(platform::Panel& panel) const {
  if (!has_current_) return;
  const int w = width();
  const int h = height();
  platform::SourcePixels pixels;
  pixels.top = reinterpret_cast<const std::uint8_t*>(current_.pixels.data() + static_cast<std::size_t>(h - 1) * w);
  pixels.pitch = -static_cast<std::ptrdiff_t>(w) * 4;
  pixels.width = w;
  pixels.height = h;
  pixels.format = platform::SourceFormat::kXrgb8888;
  // The source rectangle is in video pixels; an empty one means the whole picture.
  platform::Rect source{source_.left, source_.top, source_.right - source_.left, source_.bottom - source_.top};
  if (source.empty()) source = platform::Rect{0, 0, w, h};
  const platform::Rect destination{destination_.left, destination_.top, destination_.right - destination_.left,
                                   destination_.bottom - destination_.top};
  if (destination.empty()) return;
  panel.Blit(pixels, source, destination);
}

}  // namespace vorn
