// Movie containers and media-player sound. Byte 0 bit 0 picks the reader: clear, the rest is opened
// as a movie from a memory stream, up to ten pictures decoded and converted, then closed; set, the
// rest plays as media-player sound. One reader a run: opening a container sets up its decoders,
// which costs more than all the rest of a run.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/stream.h"
#include "media/stream_callbacks.h"
#include "media/vorn_media_library.h"
#include "platform/clock.h"

namespace {

void PlayMovie(vorn::TVornMediaLibrary& library, vorn::platform::VirtualClock& clock,
               const std::vector<std::uint8_t>& bytes) {
  vorn::TMemoryStream stream(bytes);
  const vorn::VornHandle movie = library.vornVidmanAdd("fuzz.avi", &stream, true);
  library.vornVideoPlay(movie);
  int pictures = 0;
  for (int step = 0; step < 100 && pictures < 10 && !library.vornVideoIsEnd(movie); ++step) {
    if (library.vornVideoNeedPaint(movie)) {
      library.vornVideoGetDC(movie);
      ++pictures;
    }
    clock.Sleep(20);
  }
  library.vornVidmanDel(movie);
}

void PlaySound(vorn::TVornMediaLibrary& library, vorn::platform::VirtualClock& clock,
               const std::vector<std::uint8_t>& bytes) {
  const vorn::VornHandle sound = library.vornWmpmanAdd(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  library.vornWmpPlay(sound);
  clock.Sleep(100);
  library.vornWmpSetPosition(sound, 50);
  clock.Sleep(100);
  library.vornWmpmanDel(sound);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::vector<std::uint8_t> bytes(data + 1, data + size);
  vorn::platform::VirtualClock clock;
  vorn::TVornMediaLibrary library;
  vorn::VornInitArgs args;
  args.callbacks = vorn::PlayerStreamCallbacks();
  args.clock = &clock;
  library.vornInit(args);
  if ((data[0] & 1) != 0) {
    PlaySound(library, clock, bytes);
  } else {
    PlayMovie(library, clock, bytes);
  }
  library.vornFinal();
  return 0;
}
