#include "media/libav_input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vorn {
namespace {

void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutTag(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// A PCM WAV file of 16-bit silence, spelled out field by field: the rate and channel count are
// whatever the header claims.
std::vector<std::uint8_t> Wav(std::uint32_t rate, std::uint16_t channels) {
  constexpr std::uint32_t kFrames = 26;
  const std::uint32_t block = channels * 2u;
  std::vector<std::uint8_t> out;
  PutTag(out, "RIFF");
  PutLe(out, 36 + kFrames * block, 4);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);  // PCM
  PutLe(out, channels, 2);
  PutLe(out, rate, 4);
  PutLe(out, rate * block, 4);  // bytes a second (wraps for the hostile rates; nothing reads it)
  PutLe(out, block, 2);
  PutLe(out, 16, 2);
  PutTag(out, "data");
  PutLe(out, kFrames * block, 4);
  out.resize(out.size() + kFrames * block, 0);
  return out;
}

// Rates and channel counts no sound device plays would make the resampler's windows huge (a rate
// of 541,677,121 Hz costs seconds and close to a gigabyte): the stream is refused before any
// decoder or resampler is set up, as one that holds no sound.
TEST(LibavInput, AudioBeyondAnySoundDeviceIsRefused) {
  struct Case {
    const char* what;
    std::uint32_t rate;
    std::uint16_t channels;
    bool opens;
  };
  const Case cases[] = {
      {"CD sound", 44100, 2, true},
      {"the highest rate", 384000, 1, true},
      {"eight channels", 48000, 8, true},
      {"one hertz above", 384001, 1, false},
      {"541,677,121 Hz", 541677121, 1, false},
      {"nine channels", 48000, 9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto input = LibavInput::Open(MemoryByteSource(Wav(c.rate, c.channels)), LibavInput::Kind::kAudio);
    EXPECT_EQ(input != nullptr, c.opens);
  }
}

}  // namespace
}  // namespace vorn
