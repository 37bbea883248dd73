#include "media/libav_video_decoder.h"

#include <algorithm>

#include "media/decoder_pictures.h"
#include "media/libav_api.h"
#include "platform/large_pages.h"

namespace vorn {
namespace {

// libswscale writes whole blocks of pixels (its vector code), past a row's last pixel: the shown
// picture's rows are padded to them.
constexpr int kScalerBlockPixels = 16;
// The scaler's own line buffers and filters, for each column of the picture.
constexpr std::int64_t kScalerBytesPerColumn = 256;

}  // namespace

std::unique_ptr<LibavVideoDecoder> LibavVideoDecoder::Open(std::shared_ptr<ByteSource> source, std::string* refused) {
  auto input = LibavInput::Open(source, LibavInput::Kind::kVideo, refused);
  if (!input) return nullptr;
  const int width = input->codec()->width;
  const int height = input->codec()->height;
  // libavcodec's own size check: what it cannot represent it refuses.
  if (Av().av_image_check_size(static_cast<unsigned>(width), static_cast<unsigned>(height), 0, nullptr) < 0) {
    return nullptr;
  }
  if (PictureSizeRefused(width, height, refused)) return nullptr;
  {
    const std::int64_t per_second = input->ClaimedPicturesPerSecond();
    if (std::int64_t{width} * height * per_second > kMostPixelsPerSecond) {
      if (refused != nullptr) {
        *refused = "its pictures of " + std::to_string(width) + " x " + std::to_string(height) + " pixels at " +
                   std::to_string(per_second) + " a second pass the bound of " +
                   std::to_string(kMostPixelsPerSecond) + " pixels a second";
      }
      return nullptr;
    }
  }
  // The shown picture is made before any is decoded, and reserved with the scaler's buffers.
  const int pitch = (width + kScalerBlockPixels - 1) / kScalerBlockPixels * kScalerBlockPixels;
  const std::int64_t shown_bytes = std::int64_t{pitch} * (height + 1) * 4;
  const std::int64_t reserved_bytes = shown_bytes + kScalerBytesPerColumn * width;
  TMemoryReservation reserved(reserved_bytes);
  if (!reserved.Held()) {
    if (refused != nullptr) *refused = PicturesBeyondRoom(width, height, reserved_bytes);
    return nullptr;
  }
  auto* pixels = static_cast<std::uint32_t*>(std::calloc(static_cast<std::size_t>(shown_bytes), 1));
  if (pixels == nullptr) {
    if (refused != nullptr) *refused = PicturesBeyondRoom(width, height, reserved_bytes);
    return nullptr;
  }
  // Every picture shown writes all of it.
  platform::AdviseLargePages(pixels, static_cast<std::size_t>(shown_bytes));
  std::unique_ptr<LibavVideoDecoder> decoder(new LibavVideoDecoder(std::move(source), std::move(input)));
  decoder->shown_reserved_ = std::move(reserved);
  decoder->shown_.reset(pixels);
  decoder->pitch_ = pitch;
  return decoder;
}

LibavVideoDecoder::LibavVideoDecoder(std::shared_ptr<ByteSource> source, std::unique_ptr<LibavInput> input)
    : source_(std::move(source)), input_(std::move(input)) {
  width_ = input_->codec()->width;
  height_ = input_->codec()->height;
  // The movie lasts as long as its container says, at least as long as its picture stream.
  duration_ms_ = std::max(input_->DurationMs(), input_->ContainerDurationMs());
  const AVRational rate = input_->codec()->framerate;
  if (rate.num > 0 && rate.den > 0) frame_ms_ = std::max<std::int64_t>(1, 1000LL * rate.den / rate.num);
  constexpr std::int64_t kUnclaimedPicturesPerSecond = 25;
  claimed_pixels_per_second_ = std::int64_t{width_} * height_ *
                               std::max(input_->ClaimedPicturesPerSecond(), kUnclaimedPicturesPerSecond);
}

LibavVideoDecoder::~LibavVideoDecoder() { Av().sws_freeContext(scaler_); }

bool LibavVideoDecoder::Next(DecodedPicture& picture) {
  if (!input_) return false;
  if (!picture.frame) {
    picture.frame.reset(Av().av_frame_alloc());
    if (!picture.frame) return false;
  } else {
    Av().av_frame_unref(picture.frame.get());
  }
  AVFrame* frame = picture.frame.get();
  while (input_->NextFrame(frame)) {
    if (frame->width <= 0 || frame->height <= 0) {
      Av().av_frame_unref(frame);
      continue;
    }
    const std::int64_t pts = frame->best_effort_timestamp;
    std::int64_t ms = pts != AV_NOPTS_VALUE ? input_->PtsToMs(pts) : last_ms_ + frame_ms_;
    if (ms <= last_ms_ && pts == AV_NOPTS_VALUE) ms = last_ms_ + frame_ms_;
    picture.ms = std::max<std::int64_t>(ms, 0);
    last_ms_ = picture.ms;
    return true;
  }
  return false;
}

bool LibavVideoDecoder::Show(const DecodedPicture& picture) {
  const AVFrame* frame = picture.frame.get();
  if (frame == nullptr || frame->width <= 0 || frame->height <= 0 || !shown_) return false;
  // A stream that changes its size midway is scaled to the size it started with.
  scaler_ = Av().sws_getCachedContext(scaler_, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                      width_, height_, AV_PIX_FMT_BGR0, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (scaler_ == nullptr) return false;
  // Top-down rows written from the bottom row up, each into its own padded row.
  std::uint8_t* planes[4] = {
      reinterpret_cast<std::uint8_t*>(shown_.get() + static_cast<std::size_t>(height_ - 1) * pitch_), nullptr,
      nullptr, nullptr};
  int strides[4] = {-pitch_ * 4, 0, 0, 0};
  Av().sws_scale(scaler_, frame->data, frame->linesize, 0, frame->height, planes, strides);
  return true;
}

void LibavVideoDecoder::SeekTo(std::int64_t ms) {
  last_ms_ = -1;
  if (input_ && ms > 0 && input_->SeekTo(input_->MsToPts(ms))) return;
  // Opened again from its start: the old decoder's pictures are given back first.
  refused_ = refused_ || PicturesRefused();
  input_.reset();
  std::string refused;
  input_ = LibavInput::Open(source_, LibavInput::Kind::kVideo, &refused);
  if (!input_ && !refused.empty()) refused_ = true;
}

bool LibavVideoDecoder::PicturesRefused() const {
  return refused_ || (input_ && input_->pictures() != nullptr && input_->pictures()->Refused());
}

std::int64_t LibavVideoDecoder::ReservedBytes() const {
  const std::int64_t pictures = input_ && input_->pictures() != nullptr ? input_->pictures()->ReservedBytes() : 0;
  return pictures + shown_reserved_.Bytes();
}

}  // namespace vorn
