#include "media/libav_input.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "media/frame_source.h"
#include "media/libav_api.h"
#include "graphics/picture_limits.h"
#include "foundation/memory_gate.h"
#include "media/decoder_pictures.h"
#include "engine/stop_look.h"

namespace vorn {
namespace {

// True, with the reason in `refused`, when a picture stream's stored size passes the bound.
bool PicturesBeyondBound(const AVFormatContext& format, std::string* refused) {
  for (unsigned i = 0; i < format.nb_streams; ++i) {
    const AVCodecParameters& stream = *format.streams[i]->codecpar;
    if (stream.codec_type != AVMEDIA_TYPE_VIDEO) continue;
    if (PictureSizeRefused(stream.width, stream.height, refused)) return true;
  }
  return false;
}

// avformat_find_stream_info with each stream's probing decoder held to `most_pixels[i]` a picture
// (1: no room for a picture at all, so that decoder holds none).
bool FindStreamInfo(AVFormatContext& format, const std::vector<std::int64_t>& most_pixels) {
  std::vector<AVDictionary*> options(format.nb_streams, nullptr);
  for (unsigned i = 0; i < format.nb_streams; ++i) {
    Av().av_dict_set(&options[i], "max_pixels", std::to_string(most_pixels[i]).c_str(), 0);
  }
  const int result = Av().avformat_find_stream_info(&format, options.empty() ? nullptr : options.data());
  for (AVDictionary*& stream : options) Av().av_dict_free(&stream);
  return result >= 0;
}

// Pictures a decoder holds besides the one each of its threads decodes, before its stream asks for
// references: the one the player keeps ready to show.
constexpr std::int64_t kPicturesBesideThreads = 1;
// Pictures a container's probing decoder (one thread) is counted for: the one it decodes and one
// reference.
constexpr std::int64_t kProbingPictures = 2;
// What probing a picture stream of the header's size takes: its pictures in the format the header
// gives, or, where it gives none, the larger of those pictures at 8-bit 4:2:0 and one picture in
// the largest format a decoder makes (a 12-bit 4:4:4 key frame is one picture of 6 bytes a pixel).
std::int64_t ProbingBytes(const AVCodecParameters& stream) {
  const std::int64_t width = stream.width;
  const std::int64_t height = stream.height;
  if (stream.format >= 0) return DecoderPictureBytes(stream.format, width, height) * kProbingPictures;
  const std::int64_t plain = DecoderPictureBytes(-1, width, height) * kProbingPictures;
  return std::max(plain, WidestDecoderPictureBytes(width, height));
}
// A decoder runs this many threads for pictures up to kThreadedPicturePixels, one for larger
// ones: each thread holds a picture of its own.
constexpr int kMostDecoderThreads = 2;
constexpr std::int64_t kThreadedPicturePixels = std::int64_t{1920} * 1088;

int DecoderThreads(std::int64_t width, std::int64_t height) {
  return width * height <= kThreadedPicturePixels ? kMostDecoderThreads : 1;
}

constexpr int kIoBufferBytes = 32 * 1024;
// A broken stream can make a decoder refuse every packet; after this many in a row it has ended.
constexpr int kMaxRefusedPackets = 256;

// A rate or channel count no sound device plays; the resampler would build windows and buffers
// in proportion to it.
bool BeyondAnyDevice(const AVCodecContext& codec) {
  return codec.sample_rate > kMaxSoundRate || codec.ch_layout.nb_channels > kMaxSoundChannels;
}

class MemoryBytes final : public ByteSource {
 public:
  explicit MemoryBytes(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }
  std::size_t ReadAt(std::int64_t position, std::uint8_t* buffer, std::size_t count) override {
    if (position < 0 || position >= Size()) return 0;
    const std::size_t take = std::min(count, bytes_.size() - static_cast<std::size_t>(position));
    std::memcpy(buffer, bytes_.data() + position, take);
    return take;
  }

 private:
  const std::vector<std::uint8_t> bytes_;
};

class CallbackBytes final : public ByteSource {
 public:
  CallbackBytes(const StreamCallbacks& callbacks, void* stream) : stream_(callbacks, stream) {}
  std::int64_t Size() override {
    std::lock_guard lock(mutex_);
    return stream_.Size();
  }
  std::size_t ReadAt(std::int64_t position, std::uint8_t* buffer, std::size_t count) override {
    std::lock_guard lock(mutex_);
    if (!stream_.SeekTo(position)) return 0;
    return stream_.Read(buffer, count);
  }

 private:
  std::mutex mutex_;
  CallbackStream stream_;
};

}  // namespace

std::shared_ptr<ByteSource> MemoryByteSource(std::vector<std::uint8_t> bytes) {
  return std::make_shared<MemoryBytes>(std::move(bytes));
}

std::shared_ptr<ByteSource> CallbackByteSource(const StreamCallbacks& callbacks, void* stream) {
  return std::make_shared<CallbackBytes>(callbacks, stream);
}

void FormatContextDeleter::operator()(AVFormatContext* context) const { Av().avformat_close_input(&context); }
void CodecContextDeleter::operator()(AVCodecContext* context) const { Av().avcodec_free_context(&context); }
void FrameDeleter::operator()(AVFrame* frame) const { Av().av_frame_free(&frame); }
void PacketDeleter::operator()(AVPacket* packet) const { Av().av_packet_free(&packet); }

// The I/O context reading the byte source; each demuxer keeps its own position.
struct LibavInput::Io {
  std::shared_ptr<ByteSource> source;
  std::int64_t position = 0;
  AVIOContext* context = nullptr;

  ~Io() {
    if (context != nullptr) {
      Av().av_freep(&context->buffer);
      Av().avio_context_free(&context);
    }
  }

  static int Read(void* opaque, std::uint8_t* buffer, int size) {
    auto* io = static_cast<Io*>(opaque);
    if (size <= 0) return 0;
    const std::size_t got = io->source->ReadAt(io->position, buffer, static_cast<std::size_t>(size));
    if (got == 0) return AVERROR_EOF;
    io->position += static_cast<std::int64_t>(got);
    return static_cast<int>(got);
  }

  static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
    auto* io = static_cast<Io*>(opaque);
    const std::int64_t size = io->source->Size();
    switch (whence & ~AVSEEK_FORCE) {
      case AVSEEK_SIZE:
        return size;
      case SEEK_SET:
        break;
      case SEEK_CUR:
        offset += io->position;
        break;
      case SEEK_END:
        offset += size;
        break;
      default:
        return -1;
    }
    if (offset < 0) return -1;
    io->position = offset;
    return offset;
  }
};

// Probing a container or decoding its first pictures may take seconds: libavformat asks between
// packets whether to go on, and so does NextFrame. A stop signal ends them on any thread; a movie's
// pictures, which the main thread opens and decodes, end too for what else the script host counts
// as a stop (the window's close), as a long paint does. Once seen, the stop stays.
struct LibavInput::StopLook {
  bool ask_host = false;
  TStopLook look;

  bool Asked() { return ask_host ? look.Asked() : look.SignalAsked(); }
  static int Interrupt(void* opaque) { return static_cast<StopLook*>(opaque)->Asked() ? 1 : 0; }
};

bool PictureSizeRefused(std::int64_t width, std::int64_t height, std::string* refused) {
  if (!ExceedsPictureLimit(width, height)) return false;
  if (refused != nullptr) {
    *refused = "its pictures of " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels pass the bound of " + std::to_string(kMaxPicturePixels) + " pixels";
  }
  return true;
}

std::string PicturesBeyondRoom(std::int64_t width, std::int64_t height, std::int64_t bytes) {
  constexpr std::int64_t kMiB = std::int64_t{1} << 20;
  const std::int64_t left = std::max<std::int64_t>(0, HeldBytesCap() - HeldBytes());
  return "its pictures of " + std::to_string(width) + " x " + std::to_string(height) + " pixels need " +
         std::to_string((bytes + kMiB - 1) / kMiB) + " MiB, more than the player has left (" +
         std::to_string(left / kMiB) + " MiB)";
}

std::unique_ptr<LibavInput> LibavInput::Open(std::shared_ptr<ByteSource> source, Kind kind, std::string* refused) {
  if (!source || Libav() == nullptr) return nullptr;
  std::unique_ptr<LibavInput> input(new LibavInput());
  input->io_ = std::make_unique<Io>();
  input->io_->source = std::move(source);
  auto* buffer = static_cast<std::uint8_t*>(Av().av_malloc(kIoBufferBytes));
  if (buffer == nullptr) return nullptr;
  input->io_->context =
      Av().avio_alloc_context(buffer, kIoBufferBytes, 0, input->io_.get(), &Io::Read, nullptr, &Io::Seek);
  if (input->io_->context == nullptr) {
    Av().av_free(buffer);
    return nullptr;
  }
  input->stop_look_ = std::make_unique<StopLook>();
  input->stop_look_->ask_host = kind == Kind::kVideo;
  AVFormatContext* format = Av().avformat_alloc_context();
  if (format == nullptr) return nullptr;
  format->pb = input->io_->context;
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  format->interrupt_callback.callback = &StopLook::Interrupt;
  format->interrupt_callback.opaque = input->stop_look_.get();
  if (Av().avformat_open_input(&format, nullptr, nullptr, nullptr) < 0) return nullptr;  // frees format
  input->format_.reset(format);
  // A picture stream beyond any picture the player shows is refused from its header, before a
  // decoder makes a frame for it; the decoders that probe the streams are held to it as well.
  if (kind == Kind::kVideo && PicturesBeyondBound(*format, refused)) return nullptr;
  // Probing decodes the first picture of every stream it looks at: a movie's demuxer looks only at
  // the picture stream the player shows, chosen from the header where it can be, and the sound's
  // at none. The other picture streams are read past and their probing decoders hold no picture.
  const AVMediaType type = kind == Kind::kAudio ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO;
  const AVCodec* decoder = nullptr;
  const int shown = kind == Kind::kVideo ? Av().av_find_best_stream(format, type, -1, -1, &decoder, 0) : -1;
  std::vector<std::int64_t> most_pixels(format->nb_streams, kMaxPicturePixels);
  std::int64_t probing_bytes = 0;
  const AVCodecParameters* widest = nullptr;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    AVStream& stream = *format->streams[i];
    const AVCodecParameters& claimed = *stream.codecpar;
    if (claimed.codec_type != AVMEDIA_TYPE_VIDEO) continue;
    if (kind == Kind::kAudio || (shown >= 0 && static_cast<int>(i) != shown)) {
      stream.discard = AVDISCARD_ALL;
      most_pixels[i] = 1;
      continue;
    }
    // Held to the size the header claims and reserved for; a stream whose header gives no size is
    // held to the bound alone.
    if (claimed.width <= 0 || claimed.height <= 0) continue;
    most_pixels[i] = std::int64_t{claimed.width} * claimed.height;
    probing_bytes += ProbingBytes(claimed);
    if (widest == nullptr || most_pixels[i] > std::int64_t{widest->width} * widest->height) widest = &claimed;
  }
  TMemoryReservation probing(probing_bytes);
  if (probing_bytes > 0 && !probing.Held()) {
    if (refused != nullptr) *refused = PicturesBeyondRoom(widest->width, widest->height, probing_bytes);
    return nullptr;
  }
  if (!FindStreamInfo(*format, most_pixels)) return nullptr;
  probing.Release();
  if (kind == Kind::kVideo && PicturesBeyondBound(*format, refused)) return nullptr;

  decoder = nullptr;
  const int index = Av().av_find_best_stream(format, type, shown, -1, &decoder, 0);
  if (index < 0 || decoder == nullptr) return nullptr;
  AVStream* stream = format->streams[index];
  input->codec_.reset(Av().avcodec_alloc_context3(decoder));
  if (!input->codec_) return nullptr;
  if (Av().avcodec_parameters_to_context(input->codec_.get(), stream->codecpar) < 0) return nullptr;
  input->codec_->pkt_timebase = stream->time_base;
  // Refused before the decoder or any resampler is set up for it.
  if (kind == Kind::kAudio && BeyondAnyDevice(*input->codec_)) return nullptr;
  input->codec_->max_pixels = kMaxPicturePixels;
  if (kind == Kind::kVideo) {
    // Reserved before the decoder makes a picture: one for each of its threads and the one the
    // player keeps; references are reserved as the stream asks for them.
    const std::int64_t width = input->codec_->width;
    const std::int64_t height = input->codec_->height;
    const int threads = DecoderThreads(width, height);
    input->codec_->thread_count = threads;
    const std::int64_t bytes =
        DecoderPictureBytes(input->codec_->pix_fmt, width, height) * (threads + kPicturesBesideThreads);
    input->pictures_ = DecoderPictures::Reserve(bytes);
    if (!input->pictures_->Held()) {
      if (refused != nullptr) *refused = PicturesBeyondRoom(width, height, bytes);
      return nullptr;
    }
    input->pictures_->Attach(*input->codec_);
  }
  if (Av().avcodec_open2(input->codec_.get(), decoder, nullptr) < 0) return nullptr;
  if (kind == Kind::kVideo && (input->codec_->width <= 0 || input->codec_->height <= 0)) return nullptr;
  if (kind == Kind::kAudio && (input->codec_->sample_rate <= 0 || input->codec_->ch_layout.nb_channels <= 0 ||
                               BeyondAnyDevice(*input->codec_))) {
    return nullptr;
  }
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (static_cast<int>(i) != index) format->streams[i]->discard = AVDISCARD_ALL;
  }
  input->packet_.reset(Av().av_packet_alloc());
  if (!input->packet_) return nullptr;
  input->stream_index_ = index;
  for (const AVRational rate : {stream->avg_frame_rate, stream->r_frame_rate}) {
    if (rate.num > 0 && rate.den > 0) {
      input->claimed_rate_ = std::max(input->claimed_rate_, (std::int64_t{rate.num} + rate.den - 1) / rate.den);
    }
  }
  input->time_base_num_ = std::max(1, stream->time_base.num);
  input->time_base_den_ = std::max(1, stream->time_base.den);
  input->start_pts_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  if (format->duration != AV_NOPTS_VALUE && format->duration > 0) input->container_ms_ = format->duration / 1000;
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
    input->duration_ms_ = Av().av_rescale(stream->duration, 1000LL * input->time_base_num_, input->time_base_den_);
  } else if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
    input->duration_ms_ = format->duration / 1000;
  }
  return input;
}

LibavInput::~LibavInput() {
  packet_.reset();
  codec_.reset();
  format_.reset();
  io_.reset();
}

bool LibavInput::NextFrame(AVFrame* frame) {
  int refused = 0;
  while (true) {
    const int received = Av().avcodec_receive_frame(codec_.get(), frame);
    if (received == 0) return true;
    if (received != AVERROR(EAGAIN) || drained_) return false;
    // The decoder wants input: the next packet of our stream, or the drain at the end.
    while (true) {
      if (stop_look_->Asked()) return false;
      if (Av().av_read_frame(format_.get(), packet_.get()) < 0) {
        Av().avcodec_send_packet(codec_.get(), nullptr);
        drained_ = true;
        break;
      }
      if (packet_->stream_index != stream_index_) {
        Av().av_packet_unref(packet_.get());
        continue;
      }
      const int sent = Av().avcodec_send_packet(codec_.get(), packet_.get());
      Av().av_packet_unref(packet_.get());
      if (sent < 0 && sent != AVERROR(EAGAIN)) {
        if (++refused > kMaxRefusedPackets) return false;
        continue;
      }
      break;
    }
  }
}

bool LibavInput::SeekTo(std::int64_t pts) {
  drained_ = false;
  int result = Av().av_seek_frame(format_.get(), stream_index_, pts, AVSEEK_FLAG_BACKWARD);
  if (result < 0) {
    result = Av().avformat_seek_file(format_.get(), stream_index_, std::numeric_limits<std::int64_t>::min(), pts,
                                     pts, 0);
  }
  Av().avcodec_flush_buffers(codec_.get());
  return result >= 0;
}

std::int64_t LibavInput::PtsToMs(std::int64_t pts) const {
  return Av().av_rescale(pts - start_pts_, 1000LL * time_base_num_, time_base_den_);
}

std::int64_t LibavInput::MsToPts(std::int64_t ms) const {
  return start_pts_ + Av().av_rescale(ms, time_base_den_, 1000LL * time_base_num_);
}

}  // namespace vorn
