// A Vorbis set-up header's codebooks, read before libvorbis sees them. The first byte picks what
// the rest is: odd, an Ogg file whose every Vorbis stream's set-up is handed to the probe; even, one
// set-up header packet. Whatever the probe accepts is within its bounds.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/stream.h"
#include "media/frame_source.h"
#include "media/stream_callbacks.h"
#include "media/vorbis_setup_probe.h"
#include "platform/vorbis_file.h"

namespace {

void Check(const vorn::VorbisSetupEstimate& estimate) {
  if (estimate.verdict != vorn::VorbisSetupVerdict::kAccepted) return;
  if (estimate.books < 1 || estimate.books > 256 || estimate.entries < 0 ||
      estimate.entries > estimate.books * vorn::kMaxVorbisBookEntries || estimate.table_bytes <= 0 ||
      estimate.table_bytes > vorn::kMaxVorbisSetupTableBytes) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  if ((data[0] & 1) == 0) {
    Check(vorn::ProbeVorbisSetup(rest));
    return 0;
  }
  vorn::TMemoryStream file(std::vector<std::uint8_t>(rest.begin(), rest.end()));
  vorn::CallbackStream stream(vorn::PlayerStreamCallbacks(), &file);
  int setups = 0;
  vorn::platform::VorbisFile::EachSetup(stream, [&](std::span<const std::uint8_t> setup) {
    ++setups;
    const vorn::VorbisSetupEstimate estimate = vorn::ProbeVorbisSetup(setup);
    Check(estimate);
    return estimate.verdict == vorn::VorbisSetupVerdict::kAccepted;
  });
  // Each set-up comes after an identification and a comment header of its stream: at least 27 + 1
  // + 7 bytes of a page each.
  if (setups > 0 && static_cast<std::size_t>(setups) > size / 35) __builtin_trap();
  return 0;
}
