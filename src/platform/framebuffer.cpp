/*
 * Keeps a Framebuffer's 32-bit pixels in one block from the memory-block allocator, freed through
 * Free, and copies pixels into it or into a bare target. zeroed_ is set when the pixels are known
 * to be all zero, which lets copies, resizes and zero fills skip their work. StretchBlit scales a
 * 32-bit view by nearest-neighbour sampling. BlitSourcePixels does the same for 32-bit, 555 or 565
 * sources, widening the 16-bit ones through shared tables or row arithmetic. Both clip to dest,
 * clip and the target, and return the area they covered.
 */
#include "platform/framebuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "platform/memory_blocks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorn::platform {

// Blocks come from the memory-block allocator, so they are returned through FreeBlock and not
// delete.
void Framebuffer::Free::operator()(std::uint32_t* pixels) const noexcept { FreeBlock(pixels); }

// A count of 0 gives null pixels. The size check stops count * 4 from wrapping, so a count above
// SIZE_MAX / 4 throws MemoryRefused instead of getting a short block. A zero fill uses the zeroed
// allocator, which takes count and element size separately; any other fill allocates the bytes and
// writes the fill into each pixel.
Framebuffer::Pixels Framebuffer::Allocate(std::size_t count, std::uint32_t fill) {
  if (count == 0) return nullptr;
  if (count > SIZE_MAX / sizeof(std::uint32_t)) throw MemoryRefused();
  void* memory = fill == 0 ? AllocateZeroedBlock(count, sizeof(std::uint32_t))
                           : AllocateBlock(count * sizeof(std::uint32_t));
  if (memory == nullptr) throw MemoryRefused();
  Pixels pixels(static_cast<std::uint32_t*>(memory));
  if (fill != 0) std::fill_n(pixels.get(), count, fill);
  return pixels;
}

// Negative sizes are clamped to 0.
Framebuffer::Framebuffer(int width, int height, std::uint32_t fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), pixels_(Allocate(Count(), fill)), zeroed_(fill == 0) {}

// A zeroed source needs no memcpy, because Allocate with fill 0 already hands back a zeroed block.
Framebuffer::Framebuffer(const Framebuffer& other)
    : width_(other.width_), height_(other.height_), pixels_(Allocate(other.Count(), 0)), zeroed_(other.zeroed_) {
  if (pixels_ && !zeroed_) std::memcpy(pixels_.get(), other.pixels_.get(), Count() * sizeof(std::uint32_t));
}

// The copy is made first, so if it throws MemoryRefused, *this is left unchanged.
Framebuffer& Framebuffer::operator=(const Framebuffer& other) {
  if (this != &other) *this = Framebuffer(other);
  return *this;
}

// The source is left 0 by 0 with null pixels and zeroed_ true, since it holds no nonzero pixel.
Framebuffer::Framebuffer(Framebuffer&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      pixels_(std::move(other.pixels_)),
      zeroed_(std::exchange(other.zeroed_, true)) {}

Framebuffer& Framebuffer::operator=(Framebuffer&& other) noexcept {
  width_ = std::exchange(other.width_, 0);
  height_ = std::exchange(other.height_, 0);
  pixels_ = std::move(other.pixels_);
  zeroed_ = std::exchange(other.zeroed_, true);
  return *this;
}

// With the same width, the block is reallocated and rows keep their order; for example 320x200 to
// 320x240 keeps the 64000 pixels and fills the 12800 new ones with fill. Any other width builds a
// new buffer and copies the overlap.
void Framebuffer::Resize(int width, int height, std::uint32_t fill) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_) {
    // Rows keep their places: the pixels grow or shrink at the end, without a copy of our own.
    const std::size_t old_count = Count();
    const std::size_t count = static_cast<std::size_t>(width) * height;
    if (count == 0) {
      pixels_.reset();
    } else if (count != old_count) {
      // If this returns null, the throw leaves width_, height_ and pixels_ as they were.
      void* memory = ReallocateBlock(pixels_.get(), count * sizeof(std::uint32_t));
      if (memory == nullptr) throw MemoryRefused();
      [[maybe_unused]] std::uint32_t* taken = pixels_.release();  // the old block went with it
      pixels_.reset(static_cast<std::uint32_t*>(memory));
      if (count > old_count) std::fill_n(pixels_.get() + old_count, count - old_count, fill);
    }
    height_ = height;
    // The buffer stays all zero only while no added pixel got a nonzero fill: shrinking keeps the
    // flag, and so does growing with fill 0.
    zeroed_ = zeroed_ && (fill == 0 || count <= old_count);
    return;
  }
  Framebuffer resized(width, height, fill);
  // Old content that is all zero, with a zero fill, means the fresh buffer is already the result
  // and nothing is copied.
  if (zeroed_ && fill == 0) {
    *this = std::move(resized);
    return;
  }
  // The overlap is aligned at the top left; for example 320x200 to 640x100 copies 100 rows of 320
  // pixels, and the rest keeps fill.
  int rows = std::min(height_, resized.height_);
  const int columns = std::min(width_, resized.width_);
  if (columns <= 0) rows = 0;  // memcpy must not see the null data of an empty buffer
  for (int y = 0; y < rows; ++y) {
    std::memcpy(resized.row(y), row(y), static_cast<std::size_t>(columns) * sizeof(std::uint32_t));
  }
  *this = std::move(resized);
}

// The rect is clipped to the buffer, so a rect partly outside is cut and one wholly outside is
// ignored. A zero fill on an all-zero buffer changes nothing and is skipped.
void Framebuffer::FillRect(const Rect& rect, std::uint32_t xrgb) {
  const Rect area = Intersect(rect, bounds());
  if (area.empty() || (zeroed_ && xrgb == 0)) return;
  for (int y = area.top; y < area.bottom(); ++y) {
    std::fill_n(row(y) + area.left, area.width, xrgb);
  }
}

// Nearest neighbour: destination column x reads source column src_rect.left + (x - dest.left) *
// src_rect.width / dest.width, rounded toward zero, and rows work the same way. The whole clipped
// area is returned even where source rows or columns fell outside and were skipped.
Rect StretchBlit(Framebuffer& target, const PixelView& src, const Rect& src_rect, const Rect& dest,
                 const Rect& clip) {
  // Source pixels outside the view are skipped, never read.
  if (src_rect.empty() || dest.empty() || src.pixels == nullptr) return Rect{};
  const Rect area = Intersect(Intersect(dest, clip), target.bounds());
  if (area.empty()) return Rect{};

  // With equal sizes each row is one memcpy, cut where the run leaves the source on either side.
  if (src_rect.width == dest.width && src_rect.height == dest.height) {
    for (int y = area.top; y < area.bottom(); ++y) {
      const int sy = src_rect.top + (y - dest.top);
      if (sy < 0 || sy >= src.height) continue;
      int x0 = area.left;
      int x1 = area.right();
      int sx0 = src_rect.left + (x0 - dest.left);
      // A negative source start moves the run right: an sx0 of -3 starts the copy 3 pixels later,
      // at source column 0.
      if (sx0 < 0) { x0 -= sx0; sx0 = 0; }
      x1 = std::min(x1, x0 + (src.width - sx0));
      if (x1 <= x0) continue;
      std::memcpy(target.row(y) + x0, src.pixels + static_cast<std::ptrdiff_t>(sy) * src.stride + sx0,
                  static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t));
    }
    return area;
  }

  for (int y = area.top; y < area.bottom(); ++y) {
    // The product is done in long long so it cannot overflow int. For example, dest height 400
    // from source height 200 maps row offset 5 to src_rect.top + 2.
    const long long sy = src_rect.top + static_cast<long long>(y - dest.top) * src_rect.height / dest.height;
    if (sy < 0 || sy >= src.height) continue;
    const std::uint32_t* src_row = src.pixels + sy * src.stride;
    std::uint32_t* out = target.row(y);
    for (int x = area.left; x < area.right(); ++x) {
      const long long sx = src_rect.left + static_cast<long long>(x - dest.left) * src_rect.width / dest.width;
      if (sx < 0 || sx >= src.width) continue;
      out[x] = src_row[sx];
    }
  }
  return area;
}

}  // namespace vorn::platform

namespace vorn::platform {
namespace {

// Maps every 16-bit value once to a 0x00RRGGBB value for both layouts. In 555, red is bits 10-14,
// green 5-9 and blue 0-4. In 565, red is bits 11-15, green 5-10 and blue 0-4. Each channel is
// widened by repeating its top bits below it, so 31 becomes (31 << 3) | (31 >> 2) = 255 and 0
// stays 0. Each table holds 65536 entries, 256 KiB.
struct WidenTables {
  std::vector<std::uint32_t> t555 = std::vector<std::uint32_t>(65536);
  std::vector<std::uint32_t> t565 = std::vector<std::uint32_t>(65536);
  WidenTables() {
    for (std::uint32_t p = 0; p < 65536; ++p) {
      const std::uint32_t r5 = (p >> 10) & 31, g5 = (p >> 5) & 31, b5 = p & 31;
      t555[p] = (((r5 << 3) | (r5 >> 2)) << 16) | (((g5 << 3) | (g5 >> 2)) << 8) | ((b5 << 3) | (b5 >> 2));
      const std::uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
      t565[p] = (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
    }
  }
};

// Built on first use; a function-local static is initialised once, even when several threads call
// at the same time.
const WidenTables& Tables() {
  static const WidenTables tables;
  return tables;
}

#if defined(__SSE2__)
// Eight pixels a step in 16-bit lanes: each channel widened with its top bits repeated below,
// then green-blue and red interleaved into 32-bit words.
template <int kGreenBits>
std::size_t WidenRowVector(const std::uint8_t* in, std::uint32_t* out, std::size_t count) {
  const __m128i five = _mm_set1_epi16(31);
  const __m128i green = _mm_set1_epi16((1 << kGreenBits) - 1);
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    // Each step does an unaligned load of 16 bytes, which is 8 pixels.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i));
    const __m128i b = _mm_and_si128(v, five);
    const __m128i g = _mm_and_si128(_mm_srli_epi16(v, 5), green);
    const __m128i r = _mm_and_si128(_mm_srli_epi16(v, 5 + kGreenBits), five);
    const __m128i b8 = _mm_or_si128(_mm_slli_epi16(b, 3), _mm_srli_epi16(b, 2));
    // For 5 green bits the shifts are 3 and 2; for 6 they are 2 and 4, the same widening the
    // tables use.
    const __m128i g8 = _mm_or_si128(_mm_slli_epi16(g, 8 - kGreenBits), _mm_srli_epi16(g, 2 * kGreenBits - 8));
    const __m128i r8 = _mm_or_si128(_mm_slli_epi16(r, 3), _mm_srli_epi16(r, 2));
    // Green goes in the high byte and blue in the low byte of each lane. Interleaving with red,
    // whose high byte is zero, gives 0x00RRGGBB words: the low four pixels, then the high four.
    const __m128i gb = _mm_or_si128(_mm_slli_epi16(g8, 8), b8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi16(gb, r8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_unpackhi_epi16(gb, r8));
  }
  // The count done is a multiple of 8; WidenRow finishes the remaining pixels one at a time.
  return i;
}
#endif

// Arithmetic on whole rows; a table lookup per pixel costs several times as much.
template <int kGreenBits>
void WidenRow(const std::uint8_t* in, std::uint32_t* out, std::size_t count) {
  constexpr std::uint32_t kGreenMax = (1u << kGreenBits) - 1;
  std::size_t i = 0;
#if defined(__SSE2__)
  i = WidenRowVector<kGreenBits>(in, out, count);
#endif
  for (; i < count; ++i) {
    std::uint16_t v16;
    // memcpy reads the two bytes without assuming the source is aligned, taking them in host byte
    // order.
    std::memcpy(&v16, in + 2 * i, 2);
    const std::uint32_t v = v16;
    const std::uint32_t b = v & 31;
    const std::uint32_t g = (v >> 5) & kGreenMax;
    const std::uint32_t r = (v >> (5 + kGreenBits)) & 31;
    const std::uint32_t g8 = (g << (8 - kGreenBits)) | (g >> (2 * kGreenBits - 8));
    out[i] = (((r << 3) | (r >> 2)) << 16) | (g8 << 8) | ((b << 3) | (b >> 2));
  }
}

void Widen555Row(const std::uint8_t* in, std::uint32_t* out, std::size_t count) { WidenRow<5>(in, out, count); }
void Widen565Row(const std::uint8_t* in, std::uint32_t* out, std::size_t count) { WidenRow<6>(in, out, count); }

}  // namespace

// Single pixels go through the shared tables, which are built on the first call.
std::uint32_t Widen555(std::uint16_t pixel) { return Tables().t555[pixel]; }
std::uint32_t Widen565(std::uint16_t pixel) { return Tables().t565[pixel]; }

// Uses the same nearest-neighbour mapping as StretchBlit, onto a bare target of target_width by
// target_height whose row stride is counted in pixels. Source rows are src.pitch bytes apart.
// Source pixels are 2 bytes for 555 and 565, which are widened, and 4 bytes for any other format,
// which are copied as they are.
Rect BlitSourcePixels(std::uint32_t* target, std::ptrdiff_t target_stride, int target_width, int target_height,
                      const SourcePixels& src, const Rect& src_rect, const Rect& dest, const Rect& clip) {
  if (target == nullptr || src.top == nullptr || src_rect.empty() || dest.empty()) return Rect{};
  const Rect area = Intersect(Intersect(dest, clip), Rect{0, 0, target_width, target_height});
  if (area.empty()) return Rect{};
  const std::uint32_t* lut = src.format == SourceFormat::kRgb555   ? Tables().t555.data()
                             : src.format == SourceFormat::kRgb565 ? Tables().t565.data()
                                                                   : nullptr;
  // Source column of each destination column of the area; -1 where it falls outside the source.
  std::vector<int> columns(static_cast<std::size_t>(area.width));
  int first = -1, last = -1;
  for (int x = area.left; x < area.right(); ++x) {
    const std::int64_t sx = src_rect.left + static_cast<std::int64_t>(x - dest.left) * src_rect.width / dest.width;
    const bool inside = sx >= 0 && sx < src.width;
    columns[static_cast<std::size_t>(x - area.left)] = inside ? static_cast<int>(sx) : -1;
    if (inside) {
      if (first < 0) first = x - area.left;
      last = x - area.left;
    }
  }
  // first and last bound the area columns that map inside the source; if no column does, nothing
  // is drawn and an empty Rect is returned.
  if (first < 0) return Rect{};
  // Without horizontal scaling, columns first through last map to consecutive source columns, so a
  // whole run is copied or widened in one call.
  const bool straight = src_rect.width == dest.width;
  for (int y = area.top; y < area.bottom(); ++y) {
    const std::int64_t sy = src_rect.top + static_cast<std::int64_t>(y - dest.top) * src_rect.height / dest.height;
    if (sy < 0 || sy >= src.height) continue;
    const std::uint8_t* in = src.top + static_cast<std::ptrdiff_t>(sy) * src.pitch;
    std::uint32_t* out = target + static_cast<std::ptrdiff_t>(y) * target_stride + area.left;
    if (straight) {
      const int x0 = columns[static_cast<std::size_t>(first)];
      const std::size_t count = static_cast<std::size_t>(last - first + 1);
      if (lut == nullptr) {
        std::memcpy(out + first, in + static_cast<std::ptrdiff_t>(x0) * 4, count * 4);
      } else if (src.format == SourceFormat::kRgb555) {
        Widen555Row(in + static_cast<std::ptrdiff_t>(x0) * 2, out + first, count);
      } else {
        Widen565Row(in + static_cast<std::ptrdiff_t>(x0) * 2, out + first, count);
      }
      continue;
    }
    // Scaled rows look up each column on its own, since source columns repeat or are skipped;
    // 16-bit pixels are widened through the tables here.
    for (int i = first; i <= last; ++i) {
      const int sx = columns[static_cast<std::size_t>(i)];
      if (sx < 0) continue;
      if (lut == nullptr) {
        std::uint32_t v;
        std::memcpy(&v, in + static_cast<std::ptrdiff_t>(sx) * 4, 4);
        out[i] = v;
      } else {
        std::uint16_t v;
        std::memcpy(&v, in + static_cast<std::ptrdiff_t>(sx) * 2, 2);
        out[i] = lut[v];
      }
    }
  }
  // The whole clipped area is returned even if some rows mapped outside the source.
  return area;
}

}  // namespace vorn::platform
