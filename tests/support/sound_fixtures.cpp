/*
 * Locates sound fixture files under the build tree and builds little-endian RIFF/WAVE byte images
 * in memory. AppendChunk writes one chunk, PcmFormatBody the body of a format chunk, and RiffWave
 * wraps finished chunks in the file header. Channel and RisingZeroCrossings take one channel out
 * of interleaved samples and count its rising crossings, which lets a test check a tone's
 * frequency.
 */
#include "support/sound_fixtures.h"

#include "support/whole_file.h"
#include "vorn_test_paths.h"

namespace vorn::testing {

std::filesystem::path SoundFixture(std::string_view name) {
  return std::filesystem::path(VORN_BINARY_DIR) / "tests" / "media" / "data" / std::string(name);
}

std::vector<std::uint8_t> SoundFixtureBytes(std::string_view name) { return ReadWholeFile(SoundFixture(name)); }

namespace {

// Lowest byte first: 0x12345678 is written as 78 56 34 12.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace

void AppendChunk(std::vector<std::uint8_t>& out, std::string_view id, const std::vector<std::uint8_t>& body,
                 std::int64_t declared_size) {
  out.insert(out.end(), id.begin(), id.end());
  // A negative declared_size writes the body's real size; any other value is written as it stands,
  // so a test can declare a size that disagrees with the body.
  Put32(out, static_cast<std::uint32_t>(declared_size < 0 ? body.size() : declared_size));
  out.insert(out.end(), body.begin(), body.end());
  // An odd body is padded with one zero byte that the written size does not count.
  if (body.size() % 2 == 1) out.push_back(0);
}

std::vector<std::uint8_t> PcmFormatBody(int format_tag, int channels, std::uint32_t rate, int block_align, int bits) {
  std::vector<std::uint8_t> body;
  Put16(body, static_cast<std::uint32_t>(format_tag));  // format tag
  Put16(body, static_cast<std::uint32_t>(channels));    // channels
  Put32(body, rate);                                    // samples per second
  // Bytes per second is rate times block align: 44100 Hz with block 4 gives 176400.
  Put32(body, rate * static_cast<std::uint32_t>(block_align));  // bytes per second
  Put16(body, static_cast<std::uint32_t>(block_align)); // block align
  Put16(body, static_cast<std::uint32_t>(bits));        // bits per sample
  return body;
}

std::vector<std::uint8_t> RiffWave(const std::vector<std::uint8_t>& chunks) {
  std::vector<std::uint8_t> out{'R', 'I', 'F', 'F'};
  // The size counts the "WAVE" tag and the chunks, but not the first eight bytes.
  Put32(out, static_cast<std::uint32_t>(4 + chunks.size()));
  out.insert(out.end(), {'W', 'A', 'V', 'E'});
  out.insert(out.end(), chunks.begin(), chunks.end());
  return out;
}

std::vector<std::int16_t> Channel(const std::vector<std::int16_t>& interleaved, int channels, int channel) {
  std::vector<std::int16_t> out;
  // Starts at the channel index and steps by the channel count: in stereo, channel 1 takes samples
  // 1, 3, 5 and so on.
  for (std::size_t i = static_cast<std::size_t>(channel); i < interleaved.size(); i += static_cast<std::size_t>(channels)) {
    out.push_back(interleaved[i]);
  }
  return out;
}

int RisingZeroCrossings(const std::vector<std::int16_t>& samples) {
  int count = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    // Only a step from negative to non-negative counts: {-1, 0, -2, 3} gives 2, while 0 to 5 gives
    // none.
    if (samples[i - 1] < 0 && samples[i] >= 0) ++count;
  }
  return count;
}

}  // namespace vorn::testing
