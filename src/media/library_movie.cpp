#include "media/library_movie.h"

#include <algorithm>
#include <utility>

#include "foundation/log_line.h"

namespace vorn {
namespace {

// A clock further ahead of the next picture than this seeks instead of decoding through.
constexpr std::int64_t kSeekAheadMs = 2000;
// The longest run of the clock one update earns pixels for.
constexpr std::int64_t kMostEarningMs = 1000;
// Pictures decoded after the movie's end to reach its last one.
constexpr int kTrailingPictures = 10;

}  // namespace

LibraryMovie::LibraryMovie(std::unique_ptr<LibavVideoDecoder> video, bool windowed, std::string name)
    : video_(std::move(video)), windowed_(windowed), name_(std::move(name)) {
  if (!video_) return;
  pixel_rate_ = 2 * video_->ClaimedPixelsPerSecond();
  pixel_credit_ = 2 * PicturePixels();
}

bool LibraryMovie::Advance(MovieCatchUp& catch_up) {
  if (video_ended_) return false;
  // Either may run one picture into debt, repaid before it decodes again.
  if (pixel_credit_ > 0) {
    pixel_credit_ -= PicturePixels();
  } else if (catch_up.pixels > 0) {
    catch_up.pixels -= PicturePixels();
  } else {
    out_of_credit_ = true;
    return false;
  }
  if (video_->Next(next_)) return true;
  video_ended_ = true;
  if (video_->PicturesRefused()) {
    LogLine("media library: the movie " + name_ +
            " stops: its decoder asks for more pictures than the player has memory left for");
  }
  return false;
}

void LibraryMovie::Promote() {
  // The picture passed over goes to the decoder as it decodes the next one.
  std::swap(due_, next_);
  has_due_ = true;
  current_ms_ = due_.ms;
}

void LibraryMovie::ShowDue() {
  if (!has_due_) return;
  has_due_ = false;
  if (video_->Show(due_)) ++serial_;
  due_.frame.reset();
}

void LibraryMovie::Update(std::int64_t clock_ms, bool ended, MovieCatchUp& catch_up) {
  if (!video_) return;
  // A clock set back, or ahead by more than a seek's distance, jumped rather than ran: what such a
  // movie decodes to reach it is a catch-up.
  const std::int64_t ran_ms = clock_ms - credit_clock_ms_;
  const std::int64_t run_ms = ran_ms < 0 || ran_ms > kSeekAheadMs ? 0 : std::min(ran_ms, kMostEarningMs);
  credit_clock_ms_ = clock_ms;
  const std::int64_t earned = pixel_rate_ * run_ms / 1000;
  const std::int64_t kept = std::max(earned, 2 * PicturePixels());
  pixel_credit_ += earned;
  if (pixel_credit_ > kept) {
    catch_up.pixels = std::min(MovieCatchUp::kMostPixels, catch_up.pixels + (pixel_credit_ - kept));
    pixel_credit_ = kept;
  }
  // A movie that ran out of pixels lags its clock: seeking ahead would only decode from its key
  // frame again.
  const bool lagging = out_of_credit_;
  out_of_credit_ = false;
  if (ended && has_current_) {
    for (int i = 0; i < kTrailingPictures && has_next_; ++i) {
      Promote();
      has_next_ = Advance(catch_up);
    }
    ShowDue();
  }
  const bool rewound = has_current_ && clock_ms < current_ms_;
  const bool far_ahead = has_next_ && !lagging && clock_ms - next_.ms > kSeekAheadMs;
  if (rewound || far_ahead) {
    // The held picture goes before the decoder may be opened again.
    next_.frame.reset();
    due_.frame.reset();
    has_due_ = false;
    video_->SeekTo(clock_ms);
    has_current_ = has_next_ = false;
    video_ended_ = false;
  }
  if (!has_current_) {
    if (!Advance(catch_up)) return;
    Promote();
    has_current_ = true;
  }
  if (!has_next_) has_next_ = Advance(catch_up);
  while (has_next_ && next_.ms <= clock_ms) {
    Promote();
    has_next_ = Advance(catch_up);
  }
  ShowDue();
  shown_ms.store(current_ms_);
  next_due_ms.store(has_next_ ? next_.ms : std::numeric_limits<std::int64_t>::max());
}

gdi::HDC LibraryMovie::GetDC() {
  if (!has_current_) return nullptr;
  fetched_serial_ = serial_;
  gdi::PixelStore store;
  store.bits = reinterpret_cast<std::uint8_t*>(const_cast<std::uint32_t*>(video_->shown()));
  store.width = width();
  store.height = height();
  store.bitCount = 32;
  store.widthBytes = video_->pitch() * 4;
  dc_.Bind(store);
  return &dc_;
}

void LibraryMovie::DrawOn(platform::Panel& panel) const {
  if (!has_current_) return;
  const int w = width();
  const int h = height();
  platform::SourcePixels pixels;
  const int pitch = video_->pitch();
  pixels.top = reinterpret_cast<const std::uint8_t*>(video_->shown() + static_cast<std::size_t>(h - 1) * pitch);
  pixels.pitch = -static_cast<std::ptrdiff_t>(pitch) * 4;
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
