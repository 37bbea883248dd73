/*
 * Opens a container's sound through LibavInput and a resampler to 44100 Hz 16-bit stereo, and
 * serves it as frames. Read takes converted frames from pending_, first dropping the skip_ frames
 * owed by a seek, calls Decode when pending_ is empty, and after the end pads with silence up to
 * min_frames. Seek does one of three things: it lets skip_ absorb a short forward move, it reopens
 * and decodes through from the start, or it seeks the container and sets align_ so that the first
 * decoded frame's timestamp trims or pads pending_. Silence gives a fixed count of zero frames in
 * the same layout.
 */
#include "media/libav_audio_source.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "media/libav_api.h"

namespace vorn {
namespace {

constexpr int kRate = 44100;
// Two channels of 16 bits make 4 bytes a frame: hence the `* 4` byte counts and the `* 2` sample
// indices below.
constexpr FrameLayout kLayout{2, kRate, 16};
// A seek that lands later than asked is made up with silence, but never with more than this.
constexpr std::int64_t kMaxFill = kRate * 10;
// Seeks nearer than this decode through from the start or from where the decoder is, so positions
// agree exactly with a plain decode; farther ones seek the container and place the sound by its
// timestamps, which a codec's start-up delay can put off by a few milliseconds.
constexpr std::int64_t kDecodeThrough = static_cast<std::int64_t>(kRate) * 60;

struct SwrDeleter {
  void operator()(SwrContext* context) const { Av().swr_free(&context); }
};

class LibavAudioSource final : public FrameSource {
 public:
  LibavAudioSource(std::shared_ptr<ByteSource> source, std::unique_ptr<LibavInput> input,
                   std::unique_ptr<SwrContext, SwrDeleter> swr, std::int64_t min_frames)
      : source_(std::move(source)),
        input_(std::move(input)),
        swr_(std::move(swr)),
        frame_(Av().av_frame_alloc()),
        min_frames_(min_frames) {
    // Starts at the larger of min_frames_ and the container's duration; 2500 ms gives 110250
    // frames.
    frames_ = std::max(min_frames_, FramesOfDurationMs(input_->DurationMs(), kRate));
  }

  FrameLayout Layout() const override { return kLayout; }
  std::int64_t Frames() const override { return frames_; }

  std::size_t Read(std::uint8_t* out, std::size_t frames) override {
    auto* target = reinterpret_cast<std::int16_t*>(out);
    std::size_t done = 0;
    while (done < frames) {
      // pending_ holds interleaved samples, two per frame, so this counts frames not yet taken.
      std::size_t available = pending_.size() / 2 - pending_at_;
      // Dropped frames still advance next_frame_, which keeps it the position of the next frame
      // handed out.
      if (available > 0 && skip_ > 0) {
        const std::size_t drop = static_cast<std::size_t>(std::min<std::int64_t>(skip_, static_cast<std::int64_t>(available)));
        pending_at_ += drop;
        skip_ -= static_cast<std::int64_t>(drop);
        next_frame_ += static_cast<std::int64_t>(drop);
        continue;
      }
      if (available > 0) {
        const std::size_t take = std::min(available, frames - done);
        std::memcpy(target + done * 2, pending_.data() + pending_at_ * 2, take * 4);
        pending_at_ += take;
        done += take;
        next_frame_ += static_cast<std::int64_t>(take);
        continue;
      }
      // A true return that left nothing pending just loops back to decode again.
      if (!ended_ && Decode()) continue;
      ended_ = true;
      if (skip_ > 0) {
        // Asked past the sound's end: the silence after it starts there.
        next_frame_ = std::min(next_frame_ + skip_, std::max(min_frames_, next_frame_));
        skip_ = 0;
      }
      if (next_frame_ < min_frames_) {
        const std::size_t take = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(frames - done), min_frames_ - next_frame_));
        std::memset(target + done * 2, 0, take * 4);
        done += take;
        next_frame_ += static_cast<std::int64_t>(take);
        continue;
      }
      break;
    }
    // A short read marks the true end; a full read only ever raises frames_.
    if (done < frames) {
      frames_ = next_frame_;
    } else {
      frames_ = std::max(frames_, next_frame_);
    }
    return done;
  }

  void Seek(std::int64_t frame) override {
    frame = std::max<std::int64_t>(frame, 0);
    // The position the caller sees, counting skips not yet taken.
    const std::int64_t here = next_frame_ + skip_;
    if (frame == here && !align_) return;
    // A forward move of less than 60 s on an unaligned, unended stream only raises skip_; skip_ is
    // measured from next_frame_, so it replaces any earlier skip.
    if (!align_ && !ended_ && frame > here && frame - here < kDecodeThrough) {
      skip_ = frame - next_frame_;
      return;
    }
    pending_.clear();
    pending_at_ = 0;
    align_ = false;
    skip_ = 0;
    ended_ = false;
    // Near targets, or a failed container seek, decode through from the start. Frame 3000000 asks
    // for 3000000 × 1000 / 44100 = 68027 ms.
    if (frame < kDecodeThrough || !input_->SeekTo(input_->MsToPts(frame * 1000 / kRate))) {
      Reopen();
      // Reset so no samples buffered for the old position come out at the new one.
      Av().swr_init(swr_.get());
      next_frame_ = 0;
      skip_ = frame;
      return;
    }
    Av().swr_init(swr_.get());
    next_frame_ = frame;
    align_ = true;
  }

 private:
  void Reopen() {
    auto input = LibavInput::Open(source_, LibavInput::Kind::kAudio);
    if (input) {
      input_ = std::move(input);
    } else {
      ended_ = true;
    }
  }

  // Decodes one packet's worth into pending_; false at the end of the sound.
  bool Decode() {
    bool got = input_->NextFrame(frame_.get());
    const int in_samples = got ? frame_->nb_samples : 0;
    // After the end in_samples is 0, and the nullptr input passed to swr_convert below flushes
    // what the resampler still holds.
    const int capacity = Av().swr_get_out_samples(swr_.get(), in_samples);
    if (capacity <= 0) return got;
    pending_.assign(static_cast<std::size_t>(capacity) * 2, 0);
    auto* out = reinterpret_cast<std::uint8_t*>(pending_.data());
    const int converted = Av().swr_convert(swr_.get(), &out, capacity,
                                           got ? const_cast<const std::uint8_t**>(frame_->extended_data) : nullptr,
                                           in_samples);
    pending_.resize(static_cast<std::size_t>(std::max(converted, 0)) * 2);
    pending_at_ = 0;
    if (got && align_) Align();
    if (got) Av().av_frame_unref(frame_.get());
    // True while either the decoder or the resampler flush still yields frames.
    return got || !pending_.empty();
  }

  // After a seek: the converted frames made to start exactly at next_frame_.
  void Align() {
    const std::int64_t pts = frame_->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) {
      align_ = false;
      return;
    }
    // The frame's start in output frames. With a 1/1000 time base, 2000 ticks past start_pts gives
    // 88200.
    const std::int64_t start =
        Av().av_rescale(pts - input_->start_pts(), static_cast<std::int64_t>(kRate) * input_->time_base_num(),
                        input_->time_base_den());
    const std::int64_t frames = static_cast<std::int64_t>(pending_.size() / 2);
    // The packet begins before the target, so its leading frames are skipped. If the whole packet
    // lies before the target, align_ stays set for the next one.
    if (start < next_frame_) {
      pending_at_ = static_cast<std::size_t>(std::min(next_frame_ - start, frames));
      if (pending_at_ < static_cast<std::size_t>(frames)) align_ = false;
      return;
    }
    // The packet begins later than the target: silence fills the gap, capped at kMaxFill (441000
    // frames).
    const std::int64_t fill = std::min(start - next_frame_, kMaxFill);
    pending_.insert(pending_.begin(), static_cast<std::size_t>(fill) * 2, 0);
    align_ = false;
  }

  std::shared_ptr<ByteSource> source_;
  std::unique_ptr<LibavInput> input_;
  std::unique_ptr<SwrContext, SwrDeleter> swr_;
  FramePtr frame_;
  const std::int64_t min_frames_;
  std::int64_t frames_ = 0;
  std::int64_t next_frame_ = 0;
  std::vector<std::int16_t> pending_;
  std::size_t pending_at_ = 0;
  // Decoded frames still to be dropped before next_frame_ is reached.
  std::int64_t skip_ = 0;
  bool ended_ = false;
  bool align_ = false;
};

class Silence final : public FrameSource {
 public:
  explicit Silence(std::int64_t frames) : frames_(std::max<std::int64_t>(frames, 0)) {}
  FrameLayout Layout() const override { return kLayout; }
  std::int64_t Frames() const override { return frames_; }
  std::size_t Read(std::uint8_t* out, std::size_t frames) override {
    const std::size_t take =
        static_cast<std::size_t>(std::clamp<std::int64_t>(frames_ - position_, 0, static_cast<std::int64_t>(frames)));
    std::memset(out, 0, take * 4);
    position_ += static_cast<std::int64_t>(take);
    return take;
  }
  // Seeks outside the sound land on its start or its end.
  void Seek(std::int64_t frame) override { position_ = std::clamp<std::int64_t>(frame, 0, frames_); }

 private:
  const std::int64_t frames_;
  std::int64_t position_ = 0;
};

}  // namespace

std::unique_ptr<FrameSource> OpenLibavAudioSource(std::shared_ptr<ByteSource> source, std::int64_t min_frames) {
  auto input = LibavInput::Open(source, LibavInput::Kind::kAudio);
  if (!input) return nullptr;
  AVCodecContext* codec = input->codec();
  AVChannelLayout in_layout{};
  // A stream with no channel order gets the default layout for its channel count.
  if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    Av().av_channel_layout_default(&in_layout, codec->ch_layout.nb_channels);
  } else if (Av().av_channel_layout_copy(&in_layout, &codec->ch_layout) < 0) {
    return nullptr;
  }
  AVChannelLayout out_layout = AV_CHANNEL_LAYOUT_STEREO;
  SwrContext* raw = nullptr;
  const int made = Av().swr_alloc_set_opts2(&raw, &out_layout, AV_SAMPLE_FMT_S16, kRate, &in_layout,
                                            codec->sample_fmt, codec->sample_rate, 0, nullptr);
  // Released right after the call, whether or not a context was made.
  Av().av_channel_layout_uninit(&in_layout);
  std::unique_ptr<SwrContext, SwrDeleter> swr(raw);
  // The unique_ptr frees a context that was made but failed to initialise.
  if (made < 0 || !swr || Av().swr_init(swr.get()) < 0) return nullptr;
  return std::make_unique<LibavAudioSource>(std::move(source), std::move(input), std::move(swr), min_frames);
}

std::unique_ptr<FrameSource> SilenceSource(std::int64_t frames) { return std::make_unique<Silence>(frames); }

}  // namespace vorn
