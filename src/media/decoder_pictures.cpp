#include "media/decoder_pictures.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "media/libav_api.h"
#include "platform/large_pages.h"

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

// Where a plane starts in a picture's block, and what follows its last row: libavcodec's own
// alignment of planes and the bytes its decoders may read past a plane's end.
constexpr std::size_t kPlaneAlign = 64;
constexpr std::size_t kPlaneTail = 16 + kPlaneAlign - 1;

std::size_t AlignedUp(std::size_t size) { return (size + kPlaneAlign - 1) / kPlaneAlign * kPlaneAlign; }

void FreeBlock(void* opaque, std::uint8_t*) { std::free(opaque); }

// A block of the pool, zeroed as libavcodec's own pictures are (pages the system hands out
// zeroed, none written before the decoder writes them).
AVBufferRef* MakeBlock(void*, std::size_t bytes) {
  void* block = std::calloc(bytes + kPlaneAlign, 1);
  if (block == nullptr) return nullptr;
  platform::AdviseLargePages(block, bytes + kPlaneAlign);
  auto* start = reinterpret_cast<std::uint8_t*>(
      (reinterpret_cast<std::uintptr_t>(block) + kPlaneAlign - 1) / kPlaneAlign * kPlaneAlign);
  AVBufferRef* made = Av().av_buffer_create(start, bytes, &FreeBlock, block, 0);
  if (made == nullptr) std::free(block);
  return made;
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

std::int64_t WidestDecoderPictureBytes(std::int64_t width, std::int64_t height) {
  const std::int64_t columns = Aligned(width);
  const std::int64_t rows = Aligned(height);
  return columns * rows * kMostPixelBytes + columns * rows / 2;
}

std::shared_ptr<DecoderPictures> DecoderPictures::Reserve(std::int64_t bytes) {
  std::shared_ptr<DecoderPictures> pictures(new DecoderPictures());
  TMemoryReservation first(bytes);
  pictures->first_held_ = first.Held();
  pictures->reserved_bytes_ = first.Bytes();
  pictures->reserved_.push_back(std::move(first));
  return pictures;
}

DecoderPictures::~DecoderPictures() {
  // Each pool goes once the last of its blocks is given back.
  for (PlaneLayout& layout : layouts_) Av().av_buffer_pool_uninit(&layout.blocks);
}

bool DecoderPictures::MakePlanes(AVCodecContext& codec, AVFrame& frame) {
  const auto format = static_cast<AVPixelFormat>(frame.format);
  const AVPixFmtDescriptor* described = Av().av_pix_fmt_desc_get(format);
  if (codec.codec == nullptr || (codec.codec->capabilities & AV_CODEC_CAP_DR1) == 0 || described == nullptr ||
      (described->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL)) != 0 || codec.hw_frames_ctx != nullptr ||
      frame.width <= 0 || frame.height <= 0) {
    return false;
  }
  AVBufferPool* blocks = nullptr;
  int linesize[4] = {};
  std::size_t offset[4] = {};
  {
    std::lock_guard lock(mutex_);
    auto found = std::find_if(layouts_.begin(), layouts_.end(), [&](const PlaneLayout& l) {
      return l.format == frame.format && l.width == frame.width && l.height == frame.height;
    });
    if (found == layouts_.end()) {
      // The rows and planes libavcodec's own pool gives a picture of this size.
      int width = frame.width;
      int height = frame.height;
      int row_align[AV_NUM_DATA_POINTERS] = {};
      Av().avcodec_align_dimensions2(&codec, &width, &height, row_align);
      PlaneLayout layout{frame.format, frame.width, frame.height, {}, {}, 0, nullptr};
      for (;;) {
        if (Av().av_image_fill_linesizes(layout.linesize, format, width) < 0) return false;
        bool unaligned = false;
        for (int i = 0; i < 4; ++i) unaligned = unaligned || (row_align[i] > 0 && layout.linesize[i] % row_align[i] != 0);
        if (!unaligned) break;
        width += width & ~(width - 1);
      }
      std::size_t sizes[4] = {};
      const std::ptrdiff_t strides[4] = {layout.linesize[0], layout.linesize[1], layout.linesize[2], layout.linesize[3]};
      if (Av().av_image_fill_plane_sizes(sizes, format, height, strides) < 0) return false;
      for (int i = 0; i < 4 && sizes[i] > 0; ++i) {
        layout.offset[i] = layout.bytes;
        layout.bytes += AlignedUp(sizes[i] + kPlaneTail);
      }
      layouts_.reserve(1);
      layout.blocks = Av().av_buffer_pool_init2(layout.bytes, nullptr, &MakeBlock, nullptr);
      if (layout.blocks == nullptr) return false;
      // As libavcodec's own pool: the blocks of another size are freed as they come back, not
      // kept for a size the stream may never have again.
      for (PlaneLayout& old : layouts_) Av().av_buffer_pool_uninit(&old.blocks);
      layouts_.clear();
      layouts_.push_back(layout);
      found = layouts_.end() - 1;
    }
    blocks = found->blocks;
    std::copy(std::begin(found->linesize), std::end(found->linesize), linesize);
    std::copy(std::begin(found->offset), std::end(found->offset), offset);
  }
  AVBufferRef* block = Av().av_buffer_pool_get(blocks);
  if (block == nullptr) return false;
  for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
    frame.buf[i] = nullptr;
    frame.data[i] = nullptr;
    frame.linesize[i] = 0;
  }
  frame.buf[0] = block;
  for (int i = 0; i < 4 && linesize[i] > 0; ++i) {
    frame.data[i] = block->data + offset[i];
    frame.linesize[i] = linesize[i];
  }
  frame.extended_data = frame.data;
  return true;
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
  bool planes = false;
  try {
    planes = self->MakePlanes(*codec, *frame);
  } catch (const std::bad_alloc&) {
    // The list of layouts could not grow: libavcodec's own buffers serve.
  }
  const int made = planes ? 0 : Av().avcodec_default_get_buffer2(codec, frame, flags);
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
