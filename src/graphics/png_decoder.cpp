/*
 * Decodes an in-memory PNG into a PngImage of 8-bit indices or 24-bit BGR, with alpha as a
 * separate plane when the file has it. DecodePng creates libpng's structs with the memory gate's
 * allocator and the error callbacks. It then runs DecodeUnderJump, whose setjmp turns libpng
 * errors into a return code. Finally it splits the decoded rows into pixel and alpha planes by
 * channel count. DecodePngRgba converts that result to interleaved RGBA, giving alpha 0 to a
 * single transparent index or colour.
 */
#include "graphics/png_decoder.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "graphics/picture_limits.h"
#include "platform/memory_blocks.h"

namespace vorn {
namespace {

// Everything the decode touches lives here, built before setjmp, so that a longjmp out of libpng
// skips no C++ destructor; the exception is raised only after DecodeUnderJump has returned.
struct PngReadState {
  std::span<const std::uint8_t> file;
  std::size_t offset = 0;
  char message[200] = {};
  PngImage image;
  std::vector<std::uint8_t> work;  // decoded rows, before channels are split
  std::vector<png_bytep> rows;
  int workChannels = 0;
  // The memory gate refused a block libpng asked for.
  bool refused = false;
};

// libpng's memory passes the gate as operator new's does (platform/memory_blocks.h).
png_voidp AllocateForPng(png_structp png, png_alloc_size_t bytes) {
  void* block = platform::AllocateBlock(bytes);
  if (block == nullptr) static_cast<PngReadState*>(png_get_mem_ptr(png))->refused = true;
  return block;
}

void FreeForPng(png_structp, png_voidp block) { platform::FreeBlock(block); }

// Memory refused inside a scope fails the decoding as operator new's refusal does.
[[noreturn]] void RaiseFailure(const PngReadState& state, const char* message) {
  // A refused block takes precedence over libpng's text, so running out of memory surfaces as
  // MemoryRefused rather than as a PNG error.
  if (state.refused) throw platform::MemoryRefused();
  throw EPngError(message);
}

void OnPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngReadState*>(png_get_error_ptr(png));
  // The text is copied into the state before the jump, because it is thrown only after
  // DecodeUnderJump has returned.
  std::snprintf(state->message, sizeof state->message, "%s", message ? message : "PNG error");
  png_longjmp(png, 1);
}

// Warnings are dropped and decoding carries on.
void OnPngWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* state = static_cast<PngReadState*>(png_get_io_ptr(png));
  // The check compares against the bytes left instead of offset plus count, so a huge count cannot
  // wrap. The offset therefore never passes the file size.
  if (count > state->file.size() - state->offset) png_error(png, "PNG file ends early");
  std::memcpy(out, state->file.data() + state->offset, count);
  state->offset += count;
}

// libpng's png_set_scale_16 rounding, so a 16-bit tRNS colour matches the scaled pixels.
int Scale16To8(unsigned v) {
  const int hi = static_cast<int>(v >> 8);
  const int lo = static_cast<int>(v & 0xFF);
  // 0xFFFF gives 255, 0x8000 gives 128, 0x00FF rounds up to 1, and 0xFF00 rounds down to 254.
  const long long t = static_cast<long long>(lo - hi + 128) * 65535;
  // A negative t is rounded toward minus infinity; plain shifting of a negative value would not be
  // portable.
  const long long shifted = t >= 0 ? t >> 24 : -((-t + (1LL << 24) - 1) >> 24);
  return static_cast<int>(hi + shifted) & 0xFF;
}

// 16-bit samples round as the scaled pixels do, 8-bit samples pass through, and lower depths are
// stretched: a 2-bit 2 gives 2 * 255 / 3 = 170.
int ExpandSample(unsigned v, int bitDepth) {
  if (bitDepth == 16) return Scale16To8(v);
  if (bitDepth == 8) return static_cast<int>(v & 0xFF);
  const unsigned top = (1u << bitDepth) - 1;
  return static_cast<int>((v & top) * 255 / top);
}

// Red goes in the low byte, the packing used for transparentColor.
std::int32_t ColorOf(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// Returns 0 on success; on failure state.message holds libpng's text.
int DecodeUnderJump(png_structp png, png_infop info, PngReadState& state) {
  // A png_error anywhere below lands here with a nonzero result, so the frames below hold no
  // objects with destructors.
  if (setjmp(png_jmpbuf(png))) return 1;
  // The limits are set before png_read_info, so the header itself is checked against them.
  png_set_user_limits(png, kPngMaxSide, kPngMaxSide);
  png_set_chunk_malloc_max(png, kPngMaxChunkBytes);
  // Only the header, palette, transparency and rows make the picture: text, profiles and every
  // other chunk are passed over unread, neither inflated nor kept.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_read_fn(png, &state, ReadFromMemory);
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
  PngImage& image = state.image;
  // Checked from the header alone, before any row memory is claimed.
  if (ExceedsPictureLimit(width, height)) png_error(png, "PNG picture too large");
  // Every pixel's bits are inflated from the file's own bytes, at most 1032 for each: a header
  // claiming more pixels than that is refused before the rows get their memory.
  const std::uint64_t pixelBits =
      std::uint64_t{width} * height * png_get_channels(png, info) * static_cast<unsigned>(bitDepth);
  // Rounded up to whole bytes: a 100-byte file allows at most 103200 bytes of raw pixels.
  if ((pixelBits + 7) / 8 > std::uint64_t{state.file.size()} * 1032) {
    png_error(png, "PNG data shorter than its picture");
  }
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);

  // Every work channel becomes exactly one byte, which the row-length check below depends on.
  if (bitDepth == 16) png_set_scale_16(png);
  if (bitDepth < 8) png_set_packing(png);
  bool splitAlpha = false;
  switch (colorType) {
    case PNG_COLOR_TYPE_PALETTE: {
      image.depth = 8;
      png_colorp plte = nullptr;
      int count = 0;
      png_get_PLTE(png, info, &plte, &count);
      // There are always 256 entries of blue, green, red and a zero byte, so every 8-bit index has
      // an entry even when PLTE is shorter.
      image.palette.assign(1024, 0);
      for (int i = 0; i < count && i < 256; ++i) {
        image.palette[4 * i] = plte[i].blue;
        image.palette[4 * i + 1] = plte[i].green;
        image.palette[4 * i + 2] = plte[i].red;
      }
      png_bytep trans = nullptr;
      int transCount = 0;
      // Exactly one fully clear entry and no partial ones becomes a transparent index; any other
      // mix becomes a 256-entry alpha table. Entries of 255 count as neither, so {255, 0, 255}
      // gives transparentPixel 1 and no alpha.
      if (png_get_tRNS(png, info, &trans, &transCount, nullptr) && trans) {
        int clear = -1, clearCount = 0, partial = 0;
        for (int i = 0; i < transCount; ++i) {
          if (trans[i] == 0) {
            clear = i;
            ++clearCount;
          } else if (trans[i] != 255) {
            ++partial;
          }
        }
        if (clearCount == 1 && partial == 0) {
          image.transparentPixel = clear;
          // tRNS can be longer than PLTE; a clear index past the palette gets colour 0.
          image.transparentColor = clear < count ? ColorOf(plte[clear].red, plte[clear].green,
                                                           plte[clear].blue)
                                                 : 0;
        } else if (clearCount + partial > 0) {
          // The alpha plane is filled from the indices after decoding.
          image.alpha.assign(256, 255);
          for (int i = 0; i < transCount; ++i) image.alpha[i] = trans[i];
        }
      }
      state.workChannels = 1;
      break;
    }
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_GRAY_ALPHA: {
      image.depth = 8;
      // Gray gets an identity palette, so each gray value serves as its own index.
      image.palette.resize(1024);
      for (int i = 0; i < 256; ++i) {
        image.palette[4 * i] = image.palette[4 * i + 1] = image.palette[4 * i + 2] =
            static_cast<std::uint8_t>(i);
        image.palette[4 * i + 3] = 0;
      }
      // Low gray depths are stretched to 0..255, as ExpandSample does for the transparent gray.
      if (bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
      png_color_16p transColor = nullptr;
      if (colorType == PNG_COLOR_TYPE_GRAY &&
          png_get_tRNS(png, info, nullptr, nullptr, &transColor) && transColor) {
        // Expanded the same way as the pixels, so it compares equal to the decoded index.
        const int g = ExpandSample(transColor->gray, bitDepth);
        image.transparentPixel = g;
        image.transparentColor = ColorOf(g, g, g);
      }
      splitAlpha = colorType == PNG_COLOR_TYPE_GRAY_ALPHA;
      state.workChannels = splitAlpha ? 2 : 1;
      break;
    }
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_RGB_ALPHA: {
      image.depth = 24;
      // Rows come out blue, green, red, the order the 24-bit plane uses.
      png_set_bgr(png);
      png_color_16p transColor = nullptr;
      if (colorType == PNG_COLOR_TYPE_RGB &&
          png_get_tRNS(png, info, nullptr, nullptr, &transColor) && transColor) {
        const int r = ExpandSample(transColor->red, bitDepth);
        const int g = ExpandSample(transColor->green, bitDepth);
        const int b = ExpandSample(transColor->blue, bitDepth);
        image.transparentColor = ColorOf(r, g, b);
        // This packs the row bytes read low first, which is what DecodePngRgba compares against.
        // For r=1, g=2, b=3, transparentPixel is 0x010203 and transparentColor is 0x030201.
        image.transparentPixel = b | (g << 8) | (r << 16);
      }
      splitAlpha = colorType == PNG_COLOR_TYPE_RGB_ALPHA;
      state.workChannels = splitAlpha ? 4 : 3;
      break;
    }
    default:
      png_error(png, "unknown PNG colour type");
  }
  // png_read_image then runs every pass into full rows, so interlaced files end up with the same
  // layout.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  // A row of any other length would split channels wrongly, so it is refused.
  if (rowBytes != static_cast<std::size_t>(width) * state.workChannels) {
    png_error(png, "unexpected PNG row layout");
  }
  // Row memory is claimed only after the size and data-length checks above.
  state.work.resize(rowBytes * height);
  state.rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) state.rows[y] = state.work.data() + y * rowBytes;
  png_read_image(png, state.rows.data());
  // Reads the chunks after the image data, so an error there still fails the decode.
  png_read_end(png, nullptr);
  (void)splitAlpha;
  return 0;
}

}  // namespace

bool IsPngSignature(std::span<const std::uint8_t> bytes) {
  // Needs all 8 signature bytes; shorter input never matches.
  return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

PngImage DecodePng(std::span<const std::uint8_t> file) {
  PngReadState state;
  state.file = file;
  // Destroyed however the decoding ends: memory that runs out raises through the decoder's frames.
  struct ReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStructs() {
      if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
  } structs;
  // The state is both the error pointer and the memory pointer, so every callback finds message
  // and refused.
  structs.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &state, OnPngError, OnPngWarning, &state,
                                         AllocateForPng, FreeForPng);
  // A failure to create the structs may come from a refused block, which RaiseFailure reports as
  // MemoryRefused.
  if (!structs.png) RaiseFailure(state, "PNG decoder could not start");
  structs.info = png_create_info_struct(structs.png);
  if (!structs.info) RaiseFailure(state, "PNG decoder could not start");
  // The throw happens here, outside setjmp's frame; ReadStructs releases libpng's memory as the
  // stack unwinds.
  if (DecodeUnderJump(structs.png, structs.info, state) != 0) RaiseFailure(state, state.message);

  PngImage& image = state.image;
  const std::size_t pixelCount = static_cast<std::size_t>(image.width) * image.height;
  // Channel counts: 1 is indices or gray, 2 is gray plus alpha, 3 is BGR, and 4 is BGR plus alpha.
  switch (state.workChannels) {
    case 1:
      if (!image.alpha.empty()) {
        // Palette with a partial tRNS: image.alpha holds the table, turn it into a plane.
        std::vector<std::uint8_t> table = std::move(image.alpha);
        image.alpha.resize(pixelCount);
        // The table has 256 entries, so every 8-bit index is in range.
        for (std::size_t i = 0; i < pixelCount; ++i) image.alpha[i] = table[state.work[i]];
      }
      // Rows are packed with no padding, since rowBytes equals width times channels, so the work
      // buffer is already the plane and moves without copying.
      image.pixels = std::move(state.work);
      break;
    case 2:
      image.pixels.resize(pixelCount);
      image.alpha.resize(pixelCount);
      for (std::size_t i = 0; i < pixelCount; ++i) {
        image.pixels[i] = state.work[2 * i];
        image.alpha[i] = state.work[2 * i + 1];
      }
      break;
    case 3:
      image.pixels = std::move(state.work);
      break;
    case 4:
      image.pixels.resize(pixelCount * 3);
      image.alpha.resize(pixelCount);
      for (std::size_t i = 0; i < pixelCount; ++i) {
        // Work bytes B G R A at 4i go to pixels 3i..3i+2 and to alpha i.
        std::memcpy(&image.pixels[3 * i], &state.work[4 * i], 3);
        image.alpha[i] = state.work[4 * i + 3];
      }
      break;
  }
  return std::move(state.image);
}

std::vector<std::uint8_t> DecodePngRgba(std::span<const std::uint8_t> file, int& width,
                                        int& height) {
  const PngImage image = DecodePng(file);
  width = image.width;
  height = image.height;
  const std::size_t pixelCount = static_cast<std::size_t>(image.width) * image.height;
  std::vector<std::uint8_t> rgba(pixelCount * 4);
  for (std::size_t i = 0; i < pixelCount; ++i) {
    // Both paths point at blue, green, red bytes: the 24-bit plane directly, or the four-byte
    // palette entry of the index.
    const std::uint8_t* bgr = image.depth == 24 ? &image.pixels[3 * i]
                                                : &image.palette[4 * image.pixels[i]];
    rgba[4 * i] = bgr[2];
    rgba[4 * i + 1] = bgr[1];
    rgba[4 * i + 2] = bgr[0];
    std::uint8_t a = image.alpha.empty() ? 255 : image.alpha[i];
    // A transparent value is applied only when there is no alpha plane. RGB compares its bytes
    // packed as transparentPixel was; indexed and gray images compare the index.
    if (image.alpha.empty() && image.transparentPixel >= 0) {
      const std::int32_t value = image.depth == 24 ? (bgr[0] | (bgr[1] << 8) | (bgr[2] << 16))
                                                   : image.pixels[i];
      if (value == image.transparentPixel) a = 0;
    }
    rgba[4 * i + 3] = a;
  }
  return rgba;
}

}  // namespace vorn
