// Movie containers and media-player sound: the bytes opened as a movie from a memory stream, up to
// ten pictures decoded and converted, then closed; and the same bytes as media-player sound.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/stream.h"
#include "media/stream_callbacks.h"
#include "media/vorn_media_library.h"
#include "platform/clock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  vorn::platform::VirtualClock clock;
  vorn::TVornMediaLibrary library;
  vorn::VornInitArgs args;
  args.callbacks = vorn::PlayerStreamCallbacks();
  args.clock = &clock;
  library.vornInit(args);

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

  const vorn::VornHandle sound = library.vornWmpmanAdd(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  library.vornWmpPlay(sound);
  clock.Sleep(100);
  library.vornWmpSetPosition(sound, 50);
  clock.Sleep(100);
  library.vornWmpmanDel(sound);
  library.vornFinal();
  return 0;
}
