#pragma once

// The ffmpeg functions the media library calls, found in the ffmpeg libraries when the first
// movie or media-player sound opens rather than linked into the program: the libraries and the
// many they pull in cost nothing at start and nothing at all for a game without movies. The
// headers still give every type and constant, and the names of the libraries they were written
// for.

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/shared_library.h"

namespace vorn {

// The libraries, as the dynamic linker names them.
struct LibavNames {
  std::string util;
  std::string codec;
  std::string format;
  std::string scale;
  std::string resample;
};

// The names of the major versions the headers describe ("libavformat.so.59").
LibavNames HeaderLibavNames();

// X(library, function): every function the media library calls, with the library that has it.
#define VORN_LIBAV_FUNCTIONS(X)                                                                         \
  X(util, av_log_set_level)                                                                             \
  X(util, av_malloc) X(util, av_free) X(util, av_freep) X(util, av_rescale) X(util, av_image_check_size) \
  X(util, av_dict_set) X(util, av_dict_free) X(util, av_image_get_buffer_size)                          \
  X(util, av_buffer_create) X(util, av_buffer_unref) X(util, av_buffer_pool_init2)                      \
  X(util, av_buffer_pool_get) X(util, av_buffer_pool_uninit) X(util, av_image_fill_linesizes)           \
  X(util, av_image_fill_plane_sizes) X(util, av_pix_fmt_desc_get)                                       \
  X(util, av_frame_alloc) X(util, av_frame_free) X(util, av_frame_unref)                                \
  X(util, av_channel_layout_default) X(util, av_channel_layout_copy) X(util, av_channel_layout_uninit)  \
  X(codec, avcodec_alloc_context3) X(codec, avcodec_free_context) X(codec, avcodec_parameters_to_context) \
  X(codec, avcodec_open2) X(codec, avcodec_send_packet) X(codec, avcodec_receive_frame)                 \
  X(codec, avcodec_flush_buffers) X(codec, avcodec_default_get_buffer2) X(codec, av_packet_alloc)       \
  X(codec, avcodec_align_dimensions2)                                                                  \
  X(codec, av_packet_free) X(codec, av_packet_unref)                                                    \
  X(format, avformat_alloc_context) X(format, avformat_open_input) X(format, avformat_close_input)       \
  X(format, avformat_find_stream_info) X(format, av_find_best_stream) X(format, av_read_frame)           \
  X(format, av_seek_frame) X(format, avformat_seek_file) X(format, avio_alloc_context)                  \
  X(format, avio_context_free)                                                                          \
  X(scale, sws_getCachedContext) X(scale, sws_scale) X(scale, sws_freeContext)                          \
  X(resample, swr_alloc_set_opts2) X(resample, swr_init) X(resample, swr_free)                          \
  X(resample, swr_get_out_samples) X(resample, swr_convert)

// Each member has the name and type of the ffmpeg function it calls.
struct LibavApi {
#define VORN_LIBAV_MEMBER(library, function) decltype(&::function) function = nullptr;
  VORN_LIBAV_FUNCTIONS(VORN_LIBAV_MEMBER)
#undef VORN_LIBAV_MEMBER

  platform::SharedLibrary util;
  platform::SharedLibrary codec;
  platform::SharedLibrary format;
  platform::SharedLibrary scale;
  platform::SharedLibrary resample;
};

// Null when a library or one of its functions is missing; `error` names which.
std::unique_ptr<LibavApi> LoadLibav(const LibavNames& names, std::string* error);

// The table of the libraries the headers describe, loaded once by the first caller on any thread
// and kept for the life of the process. Null, after one log line saying why, when they are not
// installed: movies and media-player sounds then fail to open as a stream no codec decodes does.
const LibavApi* Libav();

// The table where an object made through it shows that it loaded.
inline const LibavApi& Av() { return *Libav(); }

}  // namespace vorn
