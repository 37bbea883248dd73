#include "graphics/jpeg_codec.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include "graphics/picture_limits.h"

namespace vorn {
namespace {

// libjpeg's default error handler ends the process; ours jumps back to the wrapper, which
// raises the exception once no libjpeg frame is on the stack any more.
struct JumpingErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info) {
  auto* manager = reinterpret_cast<JumpingErrorManager*>(info->err);
  (*info->err->format_message)(info, manager->message);
  std::longjmp(manager->jump, 1);
}

void OnJpegMessage(j_common_ptr, int) {}

// What a JPEG's bytes can honestly hold. Huffman coding spends at least one bit on every 8 x 8
// block of the finest component (its DC code), so a file holds at most 512 pixels for each byte,
// counting the blocks that pad the picture to whole MCUs; arithmetic coding may spend less, but a
// picture is given no more than a Huffman-coded one of its size. A file claiming more is cut
// short (it would decode to grey fill) or built to cost more than its size.
constexpr std::uint64_t kMaxJpegPixelsPerByte = 512;
// A progressive file refines the picture scan by scan, and every scan visits each block of its
// components, however few bytes it holds: pixels times scans is held to this many per byte. Real
// progressive files stay below 2,000 (ten scans, at most about 170 pixels a byte).
constexpr std::uint64_t kMaxJpegPixelScansPerByte = 8192;
// The most scans a file may have: real encoders write ten or so, one for each coefficient band
// and bit of each component at the very most.
constexpr int kMaxJpegScans = 1000;
// libjpeg's own memory: the whole-picture coefficient buffer of a progressive file (two bytes of
// each coefficient of at most three components: 6 bytes a padded pixel), and tables and strips.
constexpr std::uint64_t kJpegBytesPerPaddedPixel = 8;
constexpr std::uint64_t kJpegFixedBytes = std::uint64_t{16} << 20;

// The scans (SOS markers) of the file up to its end marker, walking the segments as libjpeg does
// (segment lengths skipped, entropy-coded data read up to the next marker): one pass.
std::uint64_t CountJpegScans(std::span<const std::uint8_t> file) {
  std::uint64_t scans = 0;
  std::size_t at = 2;
  while (at + 1 < file.size()) {
    if (file[at] != 0xFF) {
      ++at;
      continue;
    }
    const std::uint8_t marker = file[at + 1];
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    // Stuffed bytes, restarts and TEM stand alone.
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    if (marker == 0xD9 || at + 3 >= file.size()) break;
    if (marker == 0xDA) ++scans;
    at += 2 + ((std::size_t{file[at + 2]} << 8) | file[at + 3]);
  }
  return scans;
}

struct DecodeState {
  std::span<const std::uint8_t> file;
  int expectWidth = -1;
  int expectHeight = -1;
  bool sizeMismatch = false;
  // The scans libjpeg may read before the file counts as one built to cost more than its size.
  int allowedScans = 0;
  JpegImage image;
  JumpingErrorManager errors;
  jpeg_progress_mgr progress{};
};

// The walk of the markers and libjpeg's count of the scans it read could disagree on a damaged file:
// libjpeg's own count is held to the bound as well.
void OnJpegProgress(j_common_ptr common) {
  auto* info = reinterpret_cast<j_decompress_ptr>(common);
  const auto* state = static_cast<const DecodeState*>(common->client_data);
  if (info->input_scan_number <= state->allowedScans) return;
  auto* manager = reinterpret_cast<JumpingErrorManager*>(common->err);
  std::snprintf(manager->message, sizeof manager->message, "JPEG data has more scans than its size allows");
  std::longjmp(manager->jump, 1);
}

std::uint64_t RoundedUp(std::uint64_t value, std::uint64_t step) { return (value + step - 1) / step * step; }

int DecodeUnderJump(jpeg_decompress_struct& info, DecodeState& state) {
  if (setjmp(state.errors.jump)) return 1;
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, state.file.data(), static_cast<unsigned long>(state.file.size()));
  jpeg_read_header(&info, TRUE);
  if ((state.expectWidth >= 0 && static_cast<int>(info.image_width) != state.expectWidth) ||
      (state.expectHeight >= 0 && static_cast<int>(info.image_height) != state.expectHeight)) {
    state.sizeMismatch = true;
    return 1;
  }
  if (ExceedsPictureLimit(info.image_width, info.image_height)) {
    std::snprintf(state.errors.message, sizeof state.errors.message, "JPEG picture too large");
    return 1;
  }
  // Refused before the picture or libjpeg's buffers get their memory.
  const std::uint64_t bytes = state.file.size();
  const std::uint64_t padded = RoundedUp(info.image_width, std::uint64_t{8} * std::max(1, info.max_h_samp_factor)) *
                               RoundedUp(info.image_height, std::uint64_t{8} * std::max(1, info.max_v_samp_factor));
  if (padded > bytes * kMaxJpegPixelsPerByte) {
    std::snprintf(state.errors.message, sizeof state.errors.message, "JPEG data shorter than its picture");
    return 1;
  }
  const std::uint64_t scans = CountJpegScans(state.file);
  if (scans > static_cast<std::uint64_t>(kMaxJpegScans) || padded * scans > bytes * kMaxJpegPixelScansPerByte) {
    std::snprintf(state.errors.message, sizeof state.errors.message, "JPEG data has more scans than its size allows");
    return 1;
  }
  state.allowedScans = static_cast<int>(
      std::min<std::uint64_t>(kMaxJpegScans, bytes * kMaxJpegPixelScansPerByte / std::max<std::uint64_t>(padded, 1)));
  info.client_data = &state;
  state.progress.progress_monitor = OnJpegProgress;
  info.progress = &state.progress;
  const std::uint64_t memory = padded * kJpegBytesPerPaddedPixel + kJpegFixedBytes;
  info.mem->max_memory_to_use = static_cast<long>(std::min<std::uint64_t>(memory, std::uint64_t{1} << 30));
  info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  if (info.output_components != 3) {
    std::snprintf(state.errors.message, sizeof state.errors.message, "unsupported JPEG layout");
    return 1;
  }
  state.image.width = static_cast<int>(info.output_width);
  state.image.height = static_cast<int>(info.output_height);
  const std::size_t rowBytes = static_cast<std::size_t>(info.output_width) * 3;
  state.image.bgr.resize(rowBytes * info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = state.image.bgr.data() + rowBytes * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  return 0;
}

struct EncodeState {
  const std::uint8_t* bgr = nullptr;
  int width = 0;
  int height = 0;
  std::size_t stride = 0;
  int quality = 0;
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  JumpingErrorManager errors;
};

int EncodeUnderJump(jpeg_compress_struct& info, EncodeState& state) {
  if (setjmp(state.errors.jump)) return 1;
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &state.out, &state.outSize);
  info.image_width = static_cast<JDIMENSION>(state.width);
  info.image_height = static_cast<JDIMENSION>(state.height);
  info.input_components = 3;
  info.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, state.quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(state.bgr + state.stride * info.next_scanline);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  return 0;
}

}  // namespace

JpegImage DecodeJpeg(std::span<const std::uint8_t> file, int expectWidth, int expectHeight) {
  DecodeState state;
  state.file = file;
  state.expectWidth = expectWidth;
  state.expectHeight = expectHeight;
  // Destroyed however the decoding ends: memory that runs out raises through the decoder's frames.
  struct Decompressor {
    jpeg_decompress_struct info{};
    ~Decompressor() { jpeg_destroy_decompress(&info); }
  } decompressor;
  jpeg_decompress_struct& info = decompressor.info;
  info.err = jpeg_std_error(&state.errors.base);
  state.errors.base.error_exit = OnJpegError;
  state.errors.base.emit_message = OnJpegMessage;
  const int failed = DecodeUnderJump(info, state);
  if (state.sizeMismatch) throw EJpegError("JPEG size differs from the layer's");
  if (failed) throw EJpegError(state.errors.message);
  return std::move(state.image);
}

std::vector<std::uint8_t> EncodeJpeg(const std::uint8_t* bgr, int width, int height,
                                     std::size_t stride, int quality) {
  EncodeState state;
  state.bgr = bgr;
  state.width = width;
  state.height = height;
  state.stride = stride;
  state.quality = quality < 1 ? 1 : (quality > 100 ? 100 : quality);
  jpeg_compress_struct info{};
  info.err = jpeg_std_error(&state.errors.base);
  state.errors.base.error_exit = OnJpegError;
  state.errors.base.emit_message = OnJpegMessage;
  const int failed = EncodeUnderJump(info, state);
  jpeg_destroy_compress(&info);
  std::vector<std::uint8_t> bytes;
  if (!failed && state.out) bytes.assign(state.out, state.out + state.outSize);
  std::free(state.out);
  if (failed) throw EJpegError(state.errors.message);
  return bytes;
}

}  // namespace vorn
