/*
 * Provides the SSE2 forms of the 32-bit row loops declared in blit_vector.h. When
 * VORN_HAVE_AVX2_LOOPS is defined and VectorUnitWideAvailable holds, each loop hands the first
 * part of the row to an AVX2 twin. A twin returns how many pixels it covered, eight at a time; the
 * caller advances d, s and n by that count. The SSE2 loop then takes four pixels a step, and the
 * scalar rule finishes the last zero to three. Without SSE2 at compile time, Compiled returns
 * false and every loop is an empty function.
 */
#include "graphics/blit_vector.h"

#include <algorithm>
#include <cstring>

#include "graphics/blit_common.h"

#include "graphics/vector_intrinsics.h"

#include "graphics/vector_unit.h"

namespace vorn::blit::vec {

#if defined(__SSE2__)

// Returns true when the SSE2 loops are built in; StretchDrawMask checks this before choosing its
// row loop.
bool Compiled() { return true; }

namespace {

// Loads and stores are unaligned, so row pointers need no 16-byte alignment.
inline __m128i Load(const std::uint32_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store(std::uint32_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
// mask ? a : b
inline __m128i Select(__m128i mask, __m128i a, __m128i b) {
  // The mask lanes come from 32-bit compares and are all ones or all zeros, so each pixel is taken
  // whole from a or from b.
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

}  // namespace

#if defined(VORN_HAVE_AVX2_LOOPS)
namespace {

// Wide twins of the SSE2 loops below: eight pixels a step.
__attribute__((target("avx2"))) int AddRow32Wide(std::uint32_t* d, const std::uint32_t* s, int n,
                                                 std::uint32_t w, bool keyed, std::uint32_t key) {
  const __m256i zero = _mm256_setzero_si256();
  // w is repeated in every 16-bit lane to scale the source bytes after they are widened to 16
  // bits.
  const __m256i wv = _mm256_set1_epi16(static_cast<short>(w));
  const __m256i k = _mm256_set1_epi32(static_cast<int>(key));
  const __m256i channels = _mm256_set1_epi32(0x00FFFFFF);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    // AVX2 unpack and pack both work within each 128-bit half, so widening with unpacklo/unpackhi
    // and narrowing with packus return the bytes in their original order.
    const __m256i lo = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(sv, zero), wv), 8);
    const __m256i hi = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(sv, zero), wv), 8);
    // adds_epu8 saturates each byte at 255. The channels mask clears the destination's top byte
    // before the add and the result's top byte after it, so the top byte becomes 0.
    const __m256i sum = _mm256_and_si256(
        _mm256_adds_epu8(_mm256_and_si256(dv, channels), _mm256_packus_epi16(lo, hi)), channels);
    // A keyed pixel keeps the whole destination word, top byte included.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                        keyed ? _mm256_blendv_epi8(sum, dv, _mm256_cmpeq_epi32(sv, k)) : sum);
  }
  return i;
}

__attribute__((target("avx2"))) int CopyKeyedRow32Wide(std::uint32_t* d, const std::uint32_t* s,
                                                       int n, std::uint32_t key) {
  const __m256i k = _mm256_set1_epi32(static_cast<int>(key));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                        _mm256_blendv_epi8(sv, dv, _mm256_cmpeq_epi32(sv, k)));
  }
  return i;
}

}  // namespace
#endif

void CopyKeyedRow32(std::uint32_t* d, const std::uint32_t* s, int n, std::uint32_t key) {
#if defined(VORN_HAVE_AVX2_LOOPS)
  // The wide loop covers the largest multiple of eight. The SSE2 and scalar loops then start at
  // offset 0 of what remains.
  if (VectorUnitWideAvailable()) {
    const int done = CopyKeyedRow32Wide(d, s, n, key);
    d += done;
    s += done;
    n -= done;
  }
#endif
  const __m128i k = _mm_set1_epi32(static_cast<int>(key));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i sv = Load(s + i);
    // A pixel equal to key keeps the destination; any other pixel is copied.
    const __m128i skip = _mm_cmpeq_epi32(sv, k);
    Store(d + i, Select(skip, Load(d + i), sv));
  }
  for (; i < n; ++i)
    if (s[i] != key) d[i] = s[i];
}

#if defined(VORN_HAVE_AVX2_LOOPS)
namespace {

// The wide twin of the SSE2 loop below: eight pixels a step.
__attribute__((target("avx2"))) int BlendRow32Wide(std::uint32_t* d, const std::uint32_t* s, int n,
                                                   std::uint32_t w, bool keyed, std::uint32_t key,
                                                   std::uint32_t keepBytes, bool skipEqual) {
  const __m256i kept = _mm256_set1_epi32(static_cast<int>(keepBytes));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ws = _mm256_set1_epi16(static_cast<short>(w));
  // The two weights sum to 255, so each byte becomes ((255 - w) x d + w x s) >> 8.
  const __m256i wd = _mm256_set1_epi16(static_cast<short>(255 - w));
  const __m256i k = _mm256_set1_epi32(static_cast<int>(key));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    const __m256i lo = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(dv, zero), wd),
                         _mm256_mullo_epi16(_mm256_unpacklo_epi8(sv, zero), ws)),
        8);
    const __m256i hi = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(dv, zero), wd),
                         _mm256_mullo_epi16(_mm256_unpackhi_epi8(sv, zero), ws)),
        8);
    // keep marks the pixels that stay as they are: those equal to the destination when skipEqual
    // is set, or equal to the key when keyed.
    __m256i keep = skipEqual ? _mm256_cmpeq_epi32(sv, dv) : _mm256_setzero_si256();
    if (keyed) keep = _mm256_or_si256(keep, _mm256_cmpeq_epi32(sv, k));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                        _mm256_blendv_epi8(_mm256_and_si256(_mm256_packus_epi16(lo, hi), kept), dv, keep));
  }
  return i;
}

}  // namespace
#endif

namespace {

void BlendRowWith(std::uint32_t* d, const std::uint32_t* s, int n, std::uint32_t w, bool keyed,
                  std::uint32_t key, std::uint32_t keepBytes, bool skipEqual) {
#if defined(VORN_HAVE_AVX2_LOOPS)
  if (VectorUnitWideAvailable()) {
    const int done = BlendRow32Wide(d, s, n, w, keyed, key, keepBytes, skipEqual);
    d += done;
    s += done;
    n -= done;
  }
#endif
  const __m128i zero = _mm_setzero_si128();
  const __m128i ws = _mm_set1_epi16(static_cast<short>(w));
  const __m128i wd = _mm_set1_epi16(static_cast<short>(255 - w));
  const __m128i k = _mm_set1_epi32(static_cast<int>(key));
  // keepBytes is ANDed into every blended pixel: all ones keeps all four bytes, and 0x00FFFFFF
  // clears the top byte. Kept pixels are stored unmasked.
  const __m128i kept = _mm_set1_epi32(static_cast<int>(keepBytes));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i sv = Load(s + i);
    const __m128i dv = Load(d + i);
    // (255 - w) x d + w x s is at most 255 x 255: it fits unsigned 16-bit lanes.
    const __m128i lo = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), wd),
                      _mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), ws)),
        8);
    const __m128i hi = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), wd),
                      _mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), ws)),
        8);
    __m128i keep = skipEqual ? _mm_cmpeq_epi32(sv, dv) : _mm_setzero_si128();
    if (keyed) keep = _mm_or_si128(keep, _mm_cmpeq_epi32(sv, k));
    Store(d + i, Select(keep, dv, _mm_and_si128(_mm_packus_epi16(lo, hi), kept)));
  }
  for (; i < n; ++i) {
    if ((keyed && s[i] == key) || (skipEqual && s[i] == d[i])) continue;
    // The scalar tail applies Blend4 with the same mask and the same skips.
    d[i] = Blend4(d[i], s[i], w) & keepBytes;
  }
}

}  // namespace

void BlendRow32(std::uint32_t* d, const std::uint32_t* s, int n, std::uint32_t w, bool keyed,
                std::uint32_t key) {
  // BlendRow32 blends all four bytes and leaves pixels equal to the destination untouched.
  BlendRowWith(d, s, n, w, keyed, key, 0xFFFFFFFFu, true);
}

void BlendRowChannels32(std::uint32_t* d, const std::uint32_t* s, int n, std::uint32_t w,
                        bool keyed, std::uint32_t key) {
  // BlendRowChannels32 blends equal pixels like any other, so their top byte is cleared as well.
  BlendRowWith(d, s, n, w, keyed, key, 0x00FFFFFFu, false);
}

void AddRow32(std::uint32_t* d, const std::uint32_t* s, int n, std::uint32_t w, bool keyed,
              std::uint32_t key) {
#if defined(VORN_HAVE_AVX2_LOOPS)
  if (VectorUnitWideAvailable()) {
    const int done = AddRow32Wide(d, s, n, w, keyed, key);
    d += done;
    s += done;
    n -= done;
  }
#endif
  const __m128i zero = _mm_setzero_si128();
  const __m128i wv = _mm_set1_epi16(static_cast<short>(w));
  const __m128i k = _mm_set1_epi32(static_cast<int>(key));
  const __m128i channels = _mm_set1_epi32(0x00FFFFFF);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i sv = Load(s + i);
    const __m128i dv = Load(d + i);
    // w x s is at most 256 x 255: it fits unsigned 16-bit lanes.
    const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), wv), 8);
    const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), wv), 8);
    const __m128i sum =
        _mm_and_si128(_mm_adds_epu8(_mm_and_si128(dv, channels), _mm_packus_epi16(lo, hi)), channels);
    // A keyed pixel keeps the full destination word; every other pixel gets the sum with its top
    // byte 0.
    Store(d + i, keyed ? Select(_mm_cmpeq_epi32(sv, k), dv, sum) : sum);
  }
  // The scalar tail treats the three low bytes as separate channels for WeightedAdd, the same
  // layout the vector lanes use.
  const Channels c{0xFF0000u, 0xFF00u, 0xFFu};
  for (; i < n; ++i) {
    if (keyed && s[i] == key) continue;
    d[i] = WeightedAdd(d[i], s[i], w, c);
  }
}

#else

// Without SSE2, Compiled returns false and each loop writes nothing.
bool Compiled() { return false; }
void CopyKeyedRow32(std::uint32_t*, const std::uint32_t*, int, std::uint32_t) {}
void BlendRow32(std::uint32_t*, const std::uint32_t*, int, std::uint32_t, bool, std::uint32_t) {}
void BlendRowChannels32(std::uint32_t*, const std::uint32_t*, int, std::uint32_t, bool, std::uint32_t) {}
void AddRow32(std::uint32_t*, const std::uint32_t*, int, std::uint32_t, bool, std::uint32_t) {}

#endif

}  // namespace vorn::blit::vec
