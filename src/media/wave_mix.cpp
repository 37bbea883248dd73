/*
 * Turns blocks of 8- or 16-bit PCM into 44.1 kHz 16-bit stereo in place, scales samples by a
 * volume out of 256, and adds them into a mix with saturation. Each operation has a scalar form
 * and a vector form. The vector form runs 256-bit AVX2 steps when they are compiled in, switched
 * on and supported by the processor, then 128-bit SSE2 steps, and leaves the remainder to the
 * scalar form, so every path keeps the same bits. SetVectorMixing and SetWideVectors pick the
 * paths at run time for every caller.
 */
#include "media/wave_mix.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VORN_WIDE_MIX 1
#endif

namespace vorn {
namespace {

// Read on every call, so a switch takes effect from the next block.
std::atomic<bool> vector_mixing{true};

#if defined(VORN_WIDE_MIX)
bool ProcessorHasWideVectors() {
  // The processor is asked once, on first use, and the answer is cached.
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
std::atomic<bool> wide_vectors{true};

bool UseWideVectors() { return wide_vectors.load(std::memory_order_relaxed) && ProcessorHasWideVectors(); }

// 16 samples a step, the same lane arithmetic as the 128-bit forms; answers how many were done.
__attribute__((target("avx2"))) std::size_t AddSaturatingWide(std::int16_t* out, const std::int16_t* add,
                                                                std::size_t count) {
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(add + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_adds_epi16(a, b));
  }
  return i;
}

__attribute__((target("avx2"))) __m256i ScaledWide(__m256i samples, __m256i factor) {
  const __m256i lo = _mm256_mullo_epi16(samples, factor);
  const __m256i hi = _mm256_mulhi_epi16(samples, factor);
  // Keeps bits 8..23 of each 32-bit product, the same bits ApplyVolumeScalar keeps after its shift
  // and 16-bit cast.
  return _mm256_or_si256(_mm256_srli_epi16(lo, 8), _mm256_slli_epi16(hi, 8));
}

__attribute__((target("avx2"))) std::size_t ApplyVolumeWide(std::int16_t* samples, std::size_t count, int volume) {
  const __m256i factor = _mm256_set1_epi16(static_cast<std::int16_t>(volume));
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(samples + i), ScaledWide(s, factor));
  }
  return i;
}

__attribute__((target("avx2"))) std::size_t MixScaledWide(std::int16_t* out, const std::int16_t* samples,
                                                            std::size_t count, int volume) {
  const __m256i factor = _mm256_set1_epi16(static_cast<std::int16_t>(volume));
  std::size_t i = 0;
  // Two steps a turn keep both multipliers busy.
  for (; i + 32 <= count; i += 32) {
    const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + i));
    const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + i + 16));
    const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + i));
    const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + i + 16));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_adds_epi16(a0, ScaledWide(s0, factor)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 16), _mm256_adds_epi16(a1, ScaledWide(s1, factor)));
  }
  for (; i + 16 <= count; i += 16) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + i));
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_adds_epi16(a, ScaledWide(s, factor)));
  }
  return i;
}
#else
bool UseWideVectors() { return false; }
#endif

// Unsigned 8-bit samples centre on 128: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
std::int16_t FromUnsigned8(std::uint8_t b) { return static_cast<std::int16_t>((b - 128) * 256); }

std::int16_t Load16(const std::uint8_t* p) {
  std::int16_t v;
  // memcpy reads the sample whatever the buffer's alignment.
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

WaveConversion ConversionFor(int channels, int rate, int bits) {
  struct Row {
    int channels, rate, bits;
    WaveConversion conversion;
  };
  // Only these eight formats convert, and a match must be exact in all three fields; anything else
  // is kUnsupported.
  static constexpr Row kRows[] = {
      {2, 44100, 16, WaveConversion::kNone},        {1, 44100, 16, WaveConversion::kMono16},
      {2, 22050, 16, WaveConversion::kStereo16Half}, {2, 44100, 8, WaveConversion::kStereo8},
      {1, 44100, 8, WaveConversion::kMono8},         {2, 22050, 8, WaveConversion::kStereo8Half},
      {1, 22050, 16, WaveConversion::kMono16Half},   {1, 22050, 8, WaveConversion::kMono8Half},
  };
  for (const Row& row : kRows) {
    if (row.channels == channels && row.rate == rate && row.bits == bits) return row.conversion;
  }
  return WaveConversion::kUnsupported;
}

std::size_t SourceBytesFor(WaveConversion conversion, std::size_t block_bytes) {
  switch (conversion) {
    case WaveConversion::kNone: return block_bytes;
    case WaveConversion::kMono16:
    case WaveConversion::kStereo16Half:
    case WaveConversion::kStereo8: return block_bytes / 2;
    case WaveConversion::kMono8:
    case WaveConversion::kStereo8Half:
    case WaveConversion::kMono16Half: return block_bytes / 4;
    // Counts the source bytes that expand into block_bytes of output. One 8-bit mono 22050 Hz byte
    // becomes two stereo 16-bit frames (8 bytes), so a 4096-byte block takes 512.
    case WaveConversion::kMono8Half: return block_bytes / 8;
    case WaveConversion::kUnsupported: return 0;
  }
  return 0;
}

// The buffer must already have room for the expanded size. The result counts 16-bit samples:
// kMono16 with n = 8 reads 4 samples and returns 8, and an odd trailing byte of 16-bit input is
// ignored.
std::size_t ConvertInPlace(WaveConversion conversion, std::uint8_t* buffer, std::size_t n) {
  auto put = [buffer](std::size_t index, std::int16_t value) {
    std::memcpy(buffer + 2 * index, &value, sizeof value);
  };
  switch (conversion) {
    case WaveConversion::kNone: return n / 2;
    case WaveConversion::kMono16: {
      const std::size_t samples = n / 2;
      // Output is wider than input and shares its buffer, so the loop walks from the end: each
      // sample is read before its wider copy is written at or beyond it, and no write lands on
      // source bytes still unread.
      for (std::size_t i = samples; i-- > 0;) {
        const std::int16_t s = Load16(buffer + 2 * i);
        put(2 * i + 1, s);
        put(2 * i, s);
      }
      return 2 * samples;
    }
    case WaveConversion::kStereo16Half: {
      const std::size_t frames = n / 4;
      for (std::size_t i = frames; i-- > 0;) {
        const std::int16_t l = Load16(buffer + 4 * i);
        const std::int16_t r = Load16(buffer + 4 * i + 2);
        // Each frame is written twice, doubling 22050 Hz to 44100 Hz by repetition, without
        // interpolation.
        put(4 * i + 3, r);
        put(4 * i + 2, l);
        put(4 * i + 1, r);
        put(4 * i, l);
      }
      return 4 * frames;
    }
    case WaveConversion::kStereo8: {
      // Stereo 8-bit only widens, byte i becoming 2-byte sample i, so this loop also runs
      // backwards.
      for (std::size_t i = n; i-- > 0;) put(i, FromUnsigned8(buffer[i]));
      return n;
    }
    case WaveConversion::kMono8: {
      for (std::size_t i = n; i-- > 0;) {
        const std::int16_t s = FromUnsigned8(buffer[i]);
        put(2 * i + 1, s);
        put(2 * i, s);
      }
      return 2 * n;
    }
    case WaveConversion::kStereo8Half: {
      const std::size_t frames = n / 2;
      for (std::size_t i = frames; i-- > 0;) {
        const std::int16_t l = FromUnsigned8(buffer[2 * i]);
        const std::int16_t r = FromUnsigned8(buffer[2 * i + 1]);
        put(4 * i + 3, r);
        put(4 * i + 2, l);
        put(4 * i + 1, r);
        put(4 * i, l);
      }
      return 4 * frames;
    }
    case WaveConversion::kMono16Half: {
      const std::size_t samples = n / 2;
      for (std::size_t i = samples; i-- > 0;) {
        const std::int16_t s = Load16(buffer + 2 * i);
        // One mono sample fills two stereo frames, four equal samples.
        for (std::size_t k = 4; k-- > 0;) put(4 * i + k, s);
      }
      return 4 * samples;
    }
    case WaveConversion::kMono8Half: {
      for (std::size_t i = n; i-- > 0;) {
        const std::int16_t s = FromUnsigned8(buffer[i]);
        for (std::size_t k = 4; k-- > 0;) put(4 * i + k, s);
      }
      return 4 * n;
    }
    case WaveConversion::kUnsupported: return 0;
  }
  return 0;
}

void ApplyVolumeScalar(std::int16_t* samples, std::size_t count, int volume) {
  // A volume of 255 or more counts as full and leaves samples untouched. Below that, each sample
  // becomes sample times volume over 256, e.g. 1000 at 128 gives 500.
  if (volume >= 255) return;
  for (std::size_t i = 0; i < count; ++i) {
    samples[i] = static_cast<std::int16_t>((static_cast<std::int64_t>(samples[i]) * volume) >> 8);
  }
}

void ApplyVolumeVector(std::int16_t* samples, std::size_t count, int volume) {
  if (volume >= 255) return;
  std::size_t i = 0;
#if defined(VORN_WIDE_MIX)
  // The lanes carry the volume as a 16-bit value, so a volume below -32768 skips every vector step
  // and the scalar loop does all the work.
  if (volume >= -32768 && UseWideVectors()) i = ApplyVolumeWide(samples, count, volume);
#endif
#if defined(__SSE2__)
  // The 32-bit product of two 16-bit lanes is hi:lo; its bits 8..23 are (lo >> 8) | (hi << 8).
  if (volume >= -32768) {
    const __m128i factor = _mm_set1_epi16(static_cast<std::int16_t>(volume));
    for (; i + 8 <= count; i += 8) {
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
      const __m128i lo = _mm_mullo_epi16(s, factor);
      const __m128i hi = _mm_mulhi_epi16(s, factor);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + i), _mm_or_si128(_mm_srli_epi16(lo, 8), _mm_slli_epi16(hi, 8)));
    }
  }
#endif
  // Finishes whatever the vector steps left, or the whole block.
  ApplyVolumeScalar(samples + i, count - i, volume);
}

void ApplyVolume(std::int16_t* samples, std::size_t count, int volume) {
  if (VectorMixing()) {
    ApplyVolumeVector(samples, count, volume);
  } else {
    ApplyVolumeScalar(samples, count, volume);
  }
}

void AddSaturatingScalar(std::int16_t* out, const std::int16_t* add, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    // Summed in 32 bits, then clamped, the same result _mm_adds_epi16 gives: 30000 + 10000 gives
    // 32767.
    out[i] = static_cast<std::int16_t>(std::clamp(static_cast<std::int32_t>(out[i]) + add[i], -32768, 32767));
  }
}

void AddSaturatingVector(std::int16_t* out, const std::int16_t* add, std::size_t count) {
  std::size_t i = 0;
#if defined(VORN_WIDE_MIX)
  if (UseWideVectors()) i = AddSaturatingWide(out, add, count);
#endif
#if defined(__SSE2__)
  for (; i + 8 <= count; i += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(add + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_adds_epi16(a, b));
  }
#endif
  AddSaturatingScalar(out + i, add + i, count - i);
}

// samples is not const because the scalar path scales it in place before adding it into out.
void MixScaled(std::int16_t* out, std::int16_t* samples, std::size_t count, int volume) {
  if (!VectorMixing()) {
    ApplyVolumeScalar(samples, count, volume);
    AddSaturatingScalar(out, samples, count);
    return;
  }
  std::size_t i = 0;
#if defined(__SSE2__)
  // One pass: scaled as ApplyVolumeVector scales, then added with saturation.
  if (volume >= 255) {
    AddSaturatingVector(out, samples, count);
    return;
  }
  if (volume >= -32768) {
#if defined(VORN_WIDE_MIX)
    if (UseWideVectors()) i = MixScaledWide(out, samples, count, volume);
#endif
    const __m128i factor = _mm_set1_epi16(static_cast<std::int16_t>(volume));
    for (; i + 8 <= count; i += 8) {
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
      const __m128i lo = _mm_mullo_epi16(s, factor);
      const __m128i hi = _mm_mulhi_epi16(s, factor);
      const __m128i scaled = _mm_or_si128(_mm_srli_epi16(lo, 8), _mm_slli_epi16(hi, 8));
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_adds_epi16(a, scaled));
    }
  }
#endif
  // Without SSE2, or for a volume below -32768, i stays 0 and these two calls handle the whole
  // block.
  ApplyVolumeScalar(samples + i, count - i, volume);
  AddSaturatingScalar(out + i, samples + i, count - i);
}

void SetVectorMixing(bool on) { vector_mixing.store(on); }
bool VectorMixing() { return vector_mixing.load(); }

#if defined(VORN_WIDE_MIX)
bool WideVectorsAvailable() { return ProcessorHasWideVectors(); }
// Switching on has no effect on a processor without AVX2, because UseWideVectors also asks the
// processor.
void SetWideVectors(bool on) { wide_vectors.store(on); }
#else
bool WideVectorsAvailable() { return false; }
// In a build without the AVX2 steps the switch does nothing.
void SetWideVectors(bool) {}
#endif

void AddSaturating(std::int16_t* out, const std::int16_t* add, std::size_t count) {
  if (VectorMixing()) {
    AddSaturatingVector(out, add, count);
  } else {
    AddSaturatingScalar(out, add, count);
  }
}

}  // namespace vorn
