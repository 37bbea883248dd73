/*
 * Blends a row of 32-bit pixels toward a source row, each pixel weighted by its mask byte scaled
 * by full. The work runs in AVX2 steps of eight when the caller asks, then SSE2 steps of four,
 * then a per-pixel loop for what is left. Each vector loop returns how many pixels it covered, and
 * StretchMaskRow32 moves the three pointers on by that count before the next loop starts. In every
 * loop a zero mask byte, or a destination equal to its source, leaves the pixel as it is. Any
 * other pixel gets its three low bytes blended with weight (full x m) shr 8 and its top byte
 * cleared.
 */
#include "graphics/blit_vector_stretch.h"

#include <cstring>

#include "graphics/blit_common.h"

#include "graphics/vector_intrinsics.h"

namespace vorn::blit::vec {

namespace {

// Keeps the three low channel bytes of a blended pixel and clears its top byte.
constexpr std::uint32_t kChannelBytes = 0x00FFFFFFu;

// The per-pixel form, which blends through Blend4. With full = 255 and m = 255 the weight is 65025
// shr 8 = 254, so even an opaque mask byte blends rather than copies.
void StretchMaskPixels(std::uint32_t* d, const std::uint32_t* s, const std::uint8_t* m, int n,
                       std::uint32_t full) {
  for (int i = 0; i < n; ++i) {
    if (m[i] == 0 || d[i] == s[i]) continue;
    d[i] = Blend4(d[i], s[i], (full * m[i]) >> 8) & kChannelBytes;
  }
}

#if defined(__SSE2__)

// Four pixels. The weights are formed in the 32-bit lane of their pixel and copied into both of
// its 16-bit halves, so that the 32-bit interleaves hand every channel word of a pixel its weight.
int StretchMaskRow32Narrow(std::uint32_t* d, const std::uint32_t* s, const std::uint8_t* m, int n,
                           std::uint32_t full) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i all = _mm_set1_epi16(255);
  const __m128i fullv = _mm_set1_epi32(static_cast<int>(full));
  const __m128i channels = _mm_set1_epi32(static_cast<int>(kChannelBytes));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    std::uint32_t bits;
    std::memcpy(&bits, m + i, 4);
    if (bits == 0) continue;
    // The four mask bytes are zero-extended to one per 32-bit lane, pixel by pixel.
    const __m128i m32 =
        _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(bits)), zero), zero);
    // full x m is at most 255 x 255: the low 16 bits of each lane hold it whole.
    const __m128i w32 = _mm_srli_epi32(_mm_mullo_epi16(m32, fullv), 8);
    // w32 holds each weight, at most 254, in the low word of its lane; or-ing in a copy shifted
    // left by 16 fills the high word too.
    const __m128i w = _mm_or_si128(w32, _mm_slli_epi32(w32, 16));
    // wlo then carries pixel 0's weight in four words followed by pixel 1's, and whi does the same
    // for pixels 2 and 3, lined up with the widened channel words.
    const __m128i wlo = _mm_unpacklo_epi32(w, w);
    const __m128i whi = _mm_unpackhi_epi32(w, w);
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    // Each channel is ((255 - w) x d + w x s) shr 8. Before the shift the sum is at most 255 x
    // 255, so it fits an unsigned 16-bit lane.
    const __m128i lo = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), _mm_sub_epi16(all, wlo)),
                      _mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), wlo)),
        8);
    const __m128i hi = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), _mm_sub_epi16(all, whi)),
                      _mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), whi)),
        8);
    const __m128i blended = _mm_and_si128(_mm_packus_epi16(lo, hi), channels);
    // Pixels with a zero mask, or equal to their source, keep dv whole with its top byte; only
    // blended pixels lose it.
    const __m128i stay = _mm_or_si128(_mm_cmpeq_epi32(m32, zero), _mm_cmpeq_epi32(dv, sv));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                     _mm_or_si128(_mm_and_si128(stay, dv), _mm_andnot_si128(stay, blended)));
  }
  return i;
}

#endif

#if defined(VORN_HAVE_AVX2_LOOPS)

// Eight pixels, the same arithmetic; the interleaves work within each 128-bit half, and so do
// the pixels' weight lanes.
__attribute__((target("avx2"))) int StretchMaskRow32Wide(std::uint32_t* d, const std::uint32_t* s,
                                                         const std::uint8_t* m, int n,
                                                         std::uint32_t full) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i all = _mm256_set1_epi16(255);
  const __m256i fullv = _mm256_set1_epi32(static_cast<int>(full));
  const __m256i channels = _mm256_set1_epi32(static_cast<int>(kChannelBytes));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t bits;
    std::memcpy(&bits, m + i, 8);
    if (bits == 0) continue;
    // Eight mask bytes are widened to eight 32-bit lanes in pixel order, so they line up with the
    // dv and sv lanes in the compares.
    const __m256i m32 = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(bits)));
    const __m256i w32 = _mm256_srli_epi32(_mm256_mullo_epi16(m32, fullv), 8);
    const __m256i w = _mm256_or_si256(w32, _mm256_slli_epi32(w32, 16));
    const __m256i wlo = _mm256_unpacklo_epi32(w, w);
    const __m256i whi = _mm256_unpackhi_epi32(w, w);
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i lo = _mm256_srli_epi16(
        _mm256_add_epi16(
            _mm256_mullo_epi16(_mm256_unpacklo_epi8(dv, zero), _mm256_sub_epi16(all, wlo)),
            _mm256_mullo_epi16(_mm256_unpacklo_epi8(sv, zero), wlo)),
        8);
    const __m256i hi = _mm256_srli_epi16(
        _mm256_add_epi16(
            _mm256_mullo_epi16(_mm256_unpackhi_epi8(dv, zero), _mm256_sub_epi16(all, whi)),
            _mm256_mullo_epi16(_mm256_unpackhi_epi8(sv, zero), whi)),
        8);
    const __m256i blended = _mm256_and_si256(_mm256_packus_epi16(lo, hi), channels);
    const __m256i stay =
        _mm256_or_si256(_mm256_cmpeq_epi32(m32, zero), _mm256_cmpeq_epi32(dv, sv));
    // blendv takes dv where stay is set and the blended pixel elsewhere.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_blendv_epi8(blended, dv, stay));
  }
  return i;
}

#endif

}  // namespace

// The caller's wide flag picks the AVX2 loop and is ignored when those loops are not built.
// Without SSE2 the per-pixel loop takes the whole row.
void StretchMaskRow32(std::uint32_t* d, const std::uint32_t* s, const std::uint8_t* m, int n,
                      std::uint32_t full, bool wide) {
  int done = 0;
#if defined(VORN_HAVE_AVX2_LOOPS)
  if (wide) done = StretchMaskRow32Wide(d, s, m, n, full);
#else
  (void)wide;
#endif
#if defined(__SSE2__)
  done += StretchMaskRow32Narrow(d + done, s + done, m + done, n - done, full);
#endif
  StretchMaskPixels(d + done, s + done, m + done, n - done, full);
}

}  // namespace vorn::blit::vec
