/*
 * Implements BlendRow16 and AddRow16 for 5-5-5 and 5-6-5 pixels; greenBits chooses the layout at
 * run time and a template argument fixes it in the vector loops. Each call runs an AVX2 loop
 * sixteen pixels a step when it is compiled in and VectorUnitWideAvailable holds, then an SSE2
 * loop eight a step, then BlendTail or AddTail. Each stage starts where the previous one stopped,
 * so no pixel is processed twice. Builds without SSE2 use the scalar tails for the whole row. The
 * tails apply Blend and WeightedAdd under ChannelsFor's masks.
 */
#include <cstdint>

#include "graphics/blit_common.h"
#include "graphics/blit_vector.h"

#include "graphics/vector_intrinsics.h"

#include "graphics/vector_unit.h"

// The 15/16-bit blend and add work on each channel shifted down to the low bits of a 16-bit
// lane (the unused top bit of 5-5-5 pixels dropped, as the channel masks drop it): (255 - w) x c + w x c' is at most 255 x 63 and w x c' at most 256 x 63, so both fit, and
// taking the channel's bits of the in-place product is the same as shifting the lane product
// right by 8.

namespace vorn::blit::vec {
namespace {

Channels ChannelsFor(int greenBits) {
  // Masks run red, green, blue from the top bit down. A greenBits of 6 gives 5-6-5 (0xF800,
  // 0x07E0, 0x001F); any other value gives 5-5-5, which leaves bit 15 outside every mask.
  return greenBits == 6 ? Channels{0xF800u, 0x07E0u, 0x001Fu} : Channels{0x7C00u, 0x03E0u, 0x001Fu};
}

void BlendTail(std::uint16_t* d, const std::uint16_t* s, int n, std::uint32_t w, int greenBits, bool keyed,
               std::uint32_t key) {
  const Channels c = ChannelsFor(greenBits);
  for (int i = 0; i < n; ++i) {
    // A pixel equal to the key (when keyed), or already equal to the destination, is not written.
    if ((keyed && s[i] == key) || s[i] == d[i]) continue;
    d[i] = static_cast<std::uint16_t>(Blend(d[i], s[i], w, c));
  }
}

void AddTail(std::uint16_t* d, const std::uint16_t* s, int n, std::uint32_t w, int greenBits, bool keyed,
             std::uint32_t key) {
  const Channels c = ChannelsFor(greenBits);
  for (int i = 0; i < n; ++i) {
    // Only key matches are skipped; an add changes even a pixel that equals the destination.
    if (keyed && s[i] == key) continue;
    d[i] = static_cast<std::uint16_t>(WeightedAdd(d[i], s[i], w, c));
  }
}

}  // namespace

#if defined(__SSE2__)
namespace {

template <int kGreenBits>
int BlendSteps(std::uint16_t* d, const std::uint16_t* s, int n, std::uint32_t w, bool keyed, std::uint32_t key) {
  // Red sits above green, at shift 11 for 5-6-5 and 10 for 5-5-5; green sits at bit 5 in both.
  constexpr int kRedShift = 5 + kGreenBits;
  const __m128i five = _mm_set1_epi16(31);
  const __m128i green = _mm_set1_epi16((1 << kGreenBits) - 1);
  const __m128i ws = _mm_set1_epi16(static_cast<short>(w));
  const __m128i wd = _mm_set1_epi16(static_cast<short>(255 - w));
  const __m128i k = _mm_set1_epi16(static_cast<short>(key));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    // Each channel is shifted to the bottom of its lane and masked before the multiply, which also
    // strips the neighbouring channels. For 5-6-5 red with w 128, destination 31 and source 0:
    // (127 x 31 + 128 x 0) >> 8 = 15.
    const __m128i b = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(dv, five), wd), _mm_mullo_epi16(_mm_and_si128(sv, five), ws)), 8);
    const __m128i g = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(dv, 5), green), wd),
                      _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(sv, 5), green), ws)),
        8);
    const __m128i r = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(dv, kRedShift), five), wd),
                      _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(sv, kRedShift), five), ws)),
        8);
    // The three results are shifted back into place; for 5-5-5, bit 15 is never set.
    const __m128i made = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, kRedShift), _mm_slli_epi16(g, 5)), b);
    // As in BlendTail, equal pixels (and key matches when keyed) keep the destination.
    __m128i keep = _mm_cmpeq_epi16(sv, dv);
    if (keyed) keep = _mm_or_si128(keep, _mm_cmpeq_epi16(sv, k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                     _mm_or_si128(_mm_and_si128(keep, dv), _mm_andnot_si128(keep, made)));
  }
  return i;
}

// The channel sums stay below 2^15, so the signed minimum is the unsigned one.
template <int kGreenBits>
int AddSteps(std::uint16_t* d, const std::uint16_t* s, int n, std::uint32_t w, bool keyed, std::uint32_t key) {
  constexpr int kRedShift = 5 + kGreenBits;
  const __m128i five = _mm_set1_epi16(31);
  const __m128i green = _mm_set1_epi16((1 << kGreenBits) - 1);
  const __m128i wv = _mm_set1_epi16(static_cast<short>(w));
  const __m128i k = _mm_set1_epi16(static_cast<short>(key));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    // Green example with w 256, source 63 and destination 40: 40 + ((256 x 63) >> 8) = 103, which
    // the minimum with 63 caps at 63.
    const __m128i b = _mm_min_epi16(
        _mm_add_epi16(_mm_and_si128(dv, five), _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(sv, five), wv), 8)), five);
    const __m128i g = _mm_min_epi16(
        _mm_add_epi16(_mm_and_si128(_mm_srli_epi16(dv, 5), green),
                      _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(sv, 5), green), wv), 8)),
        green);
    const __m128i r = _mm_min_epi16(
        _mm_add_epi16(_mm_and_si128(_mm_srli_epi16(dv, kRedShift), five), _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(sv, kRedShift), five), wv), 8)),
        five);
    const __m128i made = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, kRedShift), _mm_slli_epi16(g, 5)), b);
    // Without a key, keep is all zeros, so every lane takes the sum.
    const __m128i keep = keyed ? _mm_cmpeq_epi16(sv, k) : _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                     _mm_or_si128(_mm_and_si128(keep, dv), _mm_andnot_si128(keep, made)));
  }
  return i;
}

#if defined(VORN_HAVE_AVX2_LOOPS)
// Wide twins of the loops above: sixteen pixels a step.
template <int kGreenBits>
__attribute__((target("avx2"))) int BlendStepsWide(std::uint16_t* d, const std::uint16_t* s, int n, std::uint32_t w,
                                                   bool keyed, std::uint32_t key) {
  constexpr int kRedShift = 5 + kGreenBits;
  const __m256i five = _mm256_set1_epi16(31);
  const __m256i green = _mm256_set1_epi16((1 << kGreenBits) - 1);
  const __m256i ws = _mm256_set1_epi16(static_cast<short>(w));
  const __m256i wd = _mm256_set1_epi16(static_cast<short>(255 - w));
  const __m256i k = _mm256_set1_epi16(static_cast<short>(key));
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    const __m256i b = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(dv, five), wd),
                                                         _mm256_mullo_epi16(_mm256_and_si256(sv, five), ws)),
                                        8);
    const __m256i g =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi16(dv, 5), green), wd),
                                           _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi16(sv, 5), green), ws)),
                          8);
    const __m256i r = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi16(dv, kRedShift), five), wd),
                                                         _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi16(sv, kRedShift), five), ws)),
                                        8);
    const __m256i made =
        _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(r, kRedShift), _mm256_slli_epi16(g, 5)), b);
    __m256i keep = _mm256_cmpeq_epi16(sv, dv);
    if (keyed) keep = _mm256_or_si256(keep, _mm256_cmpeq_epi16(sv, k));
    // The 16-bit compare sets both bytes of each lane, so the byte-wise blendv takes whole pixels
    // from dv wherever keep is set.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_blendv_epi8(made, dv, keep));
  }
  return i;
}

template <int kGreenBits>
__attribute__((target("avx2"))) int AddStepsWide(std::uint16_t* d, const std::uint16_t* s, int n, std::uint32_t w,
                                                 bool keyed, std::uint32_t key) {
  constexpr int kRedShift = 5 + kGreenBits;
  const __m256i five = _mm256_set1_epi16(31);
  const __m256i green = _mm256_set1_epi16((1 << kGreenBits) - 1);
  const __m256i wv = _mm256_set1_epi16(static_cast<short>(w));
  const __m256i k = _mm256_set1_epi16(static_cast<short>(key));
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    const __m256i b = _mm256_min_epi16(
        _mm256_add_epi16(_mm256_and_si256(dv, five),
                         _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(sv, five), wv), 8)),
        five);
    const __m256i g = _mm256_min_epi16(
        _mm256_add_epi16(_mm256_and_si256(_mm256_srli_epi16(dv, 5), green),
                         _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi16(sv, 5), green), wv), 8)),
        green);
    const __m256i r = _mm256_min_epi16(
        _mm256_add_epi16(_mm256_and_si256(_mm256_srli_epi16(dv, kRedShift), five),
                         _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi16(sv, kRedShift), five), wv), 8)),
        five);
    const __m256i made =
        _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(r, kRedShift), _mm256_slli_epi16(g, 5)), b);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                        keyed ? _mm256_blendv_epi8(made, dv, _mm256_cmpeq_epi16(sv, k)) : made);
  }
  return i;
}
#endif

}  // namespace

void BlendRow16(std::uint16_t* d, const std::uint16_t* s, int n, std::uint32_t w, int greenBits, bool keyed,
                std::uint32_t key) {
  int done = 0;
#if defined(VORN_HAVE_AVX2_LOOPS)
  // The wide loop covers a multiple of sixteen, and done then gives the SSE2 loop its start.
  if (VectorUnitWideAvailable())
    done = greenBits == 6 ? BlendStepsWide<6>(d, s, n, w, keyed, key) : BlendStepsWide<5>(d, s, n, w, keyed, key);
#endif
  // The SSE2 loop adds its own multiple of eight to done, and BlendTail finishes the last zero to
  // seven pixels.
  done += greenBits == 6 ? BlendSteps<6>(d + done, s + done, n - done, w, keyed, key)
                         : BlendSteps<5>(d + done, s + done, n - done, w, keyed, key);
  BlendTail(d + done, s + done, n - done, w, greenBits, keyed, key);
}

void AddRow16(std::uint16_t* d, const std::uint16_t* s, int n, std::uint32_t w, int greenBits, bool keyed,
              std::uint32_t key) {
  int done = 0;
#if defined(VORN_HAVE_AVX2_LOOPS)
  if (VectorUnitWideAvailable())
    done = greenBits == 6 ? AddStepsWide<6>(d, s, n, w, keyed, key) : AddStepsWide<5>(d, s, n, w, keyed, key);
#endif
  // AddRow16 follows the same three-stage order as BlendRow16.
  done += greenBits == 6 ? AddSteps<6>(d + done, s + done, n - done, w, keyed, key)
                         : AddSteps<5>(d + done, s + done, n - done, w, keyed, key);
  AddTail(d + done, s + done, n - done, w, greenBits, keyed, key);
}

#else

void BlendRow16(std::uint16_t* d, const std::uint16_t* s, int n, std::uint32_t w, int greenBits, bool keyed,
                std::uint32_t key) {
  // Without SSE2, the whole row uses the scalar rule.
  BlendTail(d, s, n, w, greenBits, keyed, key);
}

void AddRow16(std::uint16_t* d, const std::uint16_t* s, int n, std::uint32_t w, int greenBits, bool keyed,
              std::uint32_t key) {
  AddTail(d, s, n, w, greenBits, keyed, key);
}

#endif

}  // namespace vorn::blit::vec
