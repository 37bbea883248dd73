#include "media/decoder_pictures.h"

#include <algorithm>
#include <new>

#include "media/libav_api.h"

namespace vorn {
namespace {

// Decoders align a picture's rows and columns to whole blocks; libavcodec's own pools round to
// less than this.
constexpr std::int64_t kPictureAlign = 32;
// The most bytes a pixel takes in any format libavcodec decodes to (16 bits, four planes).
constexpr std::int64_t kMostPixelBytes = 8;

std::int64_t Aligned(std::int64_t size) {
  return (std::max<std::int64_t>(size, 1) + kPictureAlign - 1) / kPictureAlign * kPictureAlign;
}

// One picture the decoder holds, wrapped so that its release is counted.
struct HeldPicture {
  std::shared_ptr<DecoderPictures> owner;
  const void* pool;
  std::int64_t bytes;
  AVBufferRef* made;
};

}  // namespace

std::int64_t DecoderPictureBytes(int format, std::int64_t width, std::int64_t height) {
  const std::int64_t columns = Aligned(width);
  const std::int64_t rows = Aligned(height);
  const auto pixel_format = static_cast<AVPixelFormat>(format >= 0 ? format : AV_PIX_FMT_YUV420P);
  std::int64_t planes = -1;
  if (columns <= INT32_MAX && rows <= INT32_MAX) {
    planes = Av().av_image_get_buffer_size(pixel_format, static_cast<int>(columns), static_cast<int>(rows),
                                           static_cast<int>(kPictureAlign));
  }
  if (planes < 0) planes = columns * rows * kMostPixelBytes;
  // Motion vectors, reference indices and block types: about half a byte a pixel for H.264.
  return planes + columns * rows / 2;
}

std::shared_ptr<DecoderPictures> DecoderPictures::Reserve(std::int64_t bytes) {
  std::shared_ptr<DecoderPictures> pictures(new DecoderPictures());
  TMemoryReservation first(bytes);
  pictures->first_held_ = first.Held();
  pictures->reserved_bytes_ = first.Bytes();
  pictures->reserved_.push_back(std::move(first));
  return pictures;
}

void DecoderPictures::Attach(AVCodecContext& codec) {
  codec.opaque = this;
  codec.get_buffer2 = &DecoderPictures::GetBuffer;
}

std::int64_t DecoderPictures::ReservedBytes() const {
  std::lock_guard lock(mutex_);
  return reserved_bytes_;
}

std::int64_t DecoderPictures::PeakBytes() const {
  std::lock_guard lock(mutex_);
  return peak_bytes_;
}

bool DecoderPictures::Take(const void* pool, std::int64_t bytes) {
  std::lock_guard lock(mutex_);
  auto found = std::find_if(pools_.begin(), pools_.end(), [&](const Pool& p) { return p.owner == pool; });
  if (found == pools_.end()) {
    pools_.push_back(Pool{pool, 0, 0});
    found = pools_.end() - 1;
  }
  const std::int64_t live = found->live + bytes;
  const std::int64_t growth = std::max<std::int64_t>(0, live - found->most);
  const std::int64_t missing = peak_bytes_ + growth - reserved_bytes_;
  if (missing > 0) {
    TMemoryReservation more(missing);
    if (!more.Held()) {
      refused_.store(true);
      return false;
    }
    reserved_bytes_ += missing;
    reserved_.push_back(std::move(more));
  }
  found->live = live;
  found->most += growth;
  peak_bytes_ += growth;
  return true;
}

void DecoderPictures::Give(const void* pool, std::int64_t bytes) {
  std::lock_guard lock(mutex_);
  for (Pool& p : pools_) {
    if (p.owner == pool) p.live -= bytes;
  }
}

int DecoderPictures::GetBuffer(AVCodecContext* codec, AVFrame* frame, int flags) {
  auto* self = static_cast<DecoderPictures*>(codec->opaque);
  if (codec->codec_type != AVMEDIA_TYPE_VIDEO) return Av().avcodec_default_get_buffer2(codec, frame, flags);
  const std::int64_t bytes = DecoderPictureBytes(frame->format, frame->width, frame->height);
  bool taken = false;
  try {
    taken = self->Take(codec, bytes);
  } catch (const std::bad_alloc&) {
    // The list of pools could not grow: as if the picture did not fit (nothing leaves a C caller).
    self->refused_.store(true);
  }
  if (!taken) return AVERROR(ENOMEM);
  const int made = Av().avcodec_default_get_buffer2(codec, frame, flags);
  if (made < 0) {
    self->Give(codec, bytes);
    return made;
  }
  auto* held = new (std::nothrow) HeldPicture{nullptr, codec, bytes, frame->buf[0]};
  AVBufferRef* counted = nullptr;
  if (held != nullptr) {
    held->owner = self->shared_from_this();
    counted = Av().av_buffer_create(held->made->data, held->made->size, &DecoderPictures::FreeBuffer, held, 0);
  }
  if (counted == nullptr) {
    delete held;
    Av().av_frame_unref(frame);
    self->Give(codec, bytes);
    return AVERROR(ENOMEM);
  }
  frame->buf[0] = counted;
  return 0;
}

void DecoderPictures::FreeBuffer(void* opaque, std::uint8_t*) {
  auto* held = static_cast<HeldPicture*>(opaque);
  Av().av_buffer_unref(&held->made);
  held->owner->Give(held->pool, held->bytes);
  delete held;
}

}  // namespace vorn
