// A sound file's bytes as the PCM stream the player's own mixer reads: the first byte picks Ogg
// (odd) or WAV (even) and whether the sound repeats (bit 1); the rest is the file. Opened as a
// sound of the mixer, played through a bounded number of blocks, moved to positions taken from
// the input and played again. Bytes that hold no sound are refused with ESoundDataError.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/stream.h"
#include "media/ogg_stream.h"
#include "media/pcm_format.h"
#include "media/vorn_media_library.h"
#include "media/wave_out.h"
#include "platform/clock.h"
#include "platform/headless_audio.h"

namespace {

// Enough blocks of 100 ms to reach the end of a short sound, or to come round a repeating one a
// few times, without playing a long one out.
constexpr int kBlocksPlayed = 24;

void PlayBlocks(vorn::TWavOut& out, vorn::TWavBuffer& source, int blocks) {
  std::vector<std::int16_t> block(out.block_bytes() / 2);
  for (int i = 0; i < blocks && !source.IsFinished(); ++i) out.MixAll(block.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool is_ogg = (data[0] & 1) != 0;
  const bool repeat = (data[0] & 2) != 0;
  vorn::TMemoryStream file(std::vector<std::uint8_t>(data + 1, data + size));
  vorn::TVornMediaLibrary library;
  vorn::VornInitArgs args;
  args.callbacks = vorn::PlayerStreamCallbacks();
  library.vornInit(args);
  {
    vorn::platform::VirtualClock clock;
    vorn::platform::HeadlessAudioOutput audio{clock};
    vorn::TWavOut out(&audio, clock, 100);
    try {
      vorn::TOggStream stream(library, file, is_ogg);
      const vorn::PcmFormat& format = stream.format();
      if (format.block_align == 0 || format.samples_per_second == 0) __builtin_trap();
      const std::int64_t decoded = stream.Size();
      if (decoded < 0 || stream.GetLength() < 0) __builtin_trap();
      if (out.Open()) {
        vorn::TWavBuffer* source = out.AddBuffer(format, stream);
        source->SetRepeat(repeat);
        source->Play();
        PlayBlocks(out, *source, kBlocksPlayed);
        for (std::size_t i = 1; i + 1 < size && i < 7; i += 2) {
          // The sound item clamps a position to the decoded size before the mixer sees it.
          source->SetPosition(std::min<std::int64_t>(static_cast<std::int64_t>(data[i] | (data[i + 1] << 8)) * 257,
                                                     decoded));
          if (source->GetPosition() < 0) __builtin_trap();
          source->Play();
          PlayBlocks(out, *source, 2);
        }
        out.RemoveBuffer(source);
      }
      // The stream clamps what it is asked to reach.
      const std::int64_t end = stream.Seek(decoded + 1000, vorn::SeekOrigin::kBegin);
      const std::int64_t start = stream.Seek(-1, vorn::SeekOrigin::kBegin);
      if (end < 0 || end > decoded || start != 0) __builtin_trap();
      out.Close();
    } catch (const vorn::ESoundDataError&) {
    }
  }
  library.vornFinal();
  return 0;
}
