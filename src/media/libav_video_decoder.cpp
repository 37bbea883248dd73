#include "media/libav_video_decoder.h"

#include <algorithm>
#include <cstring>

#include "media/libav_api.h"

namespace vorn {

std::unique_ptr<LibavVideoDecoder> LibavVideoDecoder::Open(std::shared_ptr<ByteSource> source, std::string* refused) {
  auto input = LibavInput::Open(source, LibavInput::Kind::kVideo, refused);
  if (!input) return nullptr;
  // libavcodec's own size check: what it cannot represent it refuses.
  if (Av().av_image_check_size(static_cast<unsigned>(input->codec()->width),
                               static_cast<unsigned>(input->codec()->height), 0, nullptr) < 0) {
    return nullptr;
  }
  if (PictureSizeRefused(input->codec()->width, input->codec()->height, refused)) return nullptr;
  return std::unique_ptr<LibavVideoDecoder>(new LibavVideoDecoder(std::move(source), std::move(input)));
}

LibavVideoDecoder::LibavVideoDecoder(std::shared_ptr<ByteSource> source, std::unique_ptr<LibavInput> input)
    : source_(std::move(source)), input_(std::move(input)), frame_(Av().av_frame_alloc()) {
  width_ = input_->codec()->width;
  height_ = input_->codec()->height;
  // The movie lasts as long as its container says, at least as long as its picture stream.
  duration_ms_ = std::max(input_->DurationMs(), input_->ContainerDurationMs());
  const AVRational rate = input_->codec()->framerate;
  if (rate.num > 0 && rate.den > 0) frame_ms_ = std::max<std::int64_t>(1, 1000LL * rate.den / rate.num);
}

LibavVideoDecoder::~LibavVideoDecoder() { Av().sws_freeContext(scaler_); }

bool LibavVideoDecoder::Next(VideoPicture& picture) {
  if (!frame_) return false;
  while (input_->NextFrame(frame_.get())) {
    AVFrame* frame = frame_.get();
    if (frame->width <= 0 || frame->height <= 0) {
      Av().av_frame_unref(frame);
      continue;
    }
    // A stream that changes its size midway is scaled to the size it started with.
    scaler_ = Av().sws_getCachedContext(scaler_, frame->width, frame->height,
                                        static_cast<AVPixelFormat>(frame->format), width_, height_, AV_PIX_FMT_BGR0,
                                        SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (scaler_ == nullptr) {
      Av().av_frame_unref(frame);
      return false;
    }
    // libswscale writes top-down rows of a padded, aligned pitch (its vector code writes whole
    // blocks); the picture keeps exact rows bottom-up.
    const std::size_t row = static_cast<std::size_t>(width_);
    const std::size_t pitch = (row + 15) / 16 * 16;
    scratch_.resize(pitch * static_cast<std::size_t>(height_ + 1));
    std::uint8_t* planes[4] = {reinterpret_cast<std::uint8_t*>(scratch_.data()), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(pitch * 4), 0, 0, 0};
    Av().sws_scale(scaler_, frame->data, frame->linesize, 0, frame->height, planes, strides);
    picture.pixels.resize(row * static_cast<std::size_t>(height_));
    for (int y = 0; y < height_; ++y) {
      std::memcpy(picture.pixels.data() + static_cast<std::size_t>(height_ - 1 - y) * row,
                  scratch_.data() + static_cast<std::size_t>(y) * pitch, row * 4);
    }
    const std::int64_t pts = frame->best_effort_timestamp;
    std::int64_t ms = pts != AV_NOPTS_VALUE ? input_->PtsToMs(pts) : last_ms_ + frame_ms_;
    if (ms <= last_ms_ && pts == AV_NOPTS_VALUE) ms = last_ms_ + frame_ms_;
    picture.ms = std::max<std::int64_t>(ms, 0);
    last_ms_ = picture.ms;
    Av().av_frame_unref(frame);
    return true;
  }
  return false;
}

void LibavVideoDecoder::SeekTo(std::int64_t ms) {
  last_ms_ = -1;
  if (ms <= 0 || !input_->SeekTo(input_->MsToPts(ms))) {
    if (auto input = LibavInput::Open(source_, LibavInput::Kind::kVideo)) input_ = std::move(input);
  }
}

}  // namespace vorn
