#pragma once

// A headless media world for the library-played families: virtual clock, sound device, the
// library initialised as the player does it and the main window's DirectSound component.

#include <cstdint>
#include <vector>

#include "engine/engine_values.h"
#include "media/dx_sound.h"
#include "media/vorn_binding.h"
#include "media/vorn_media_library.h"
#include "platform/headless_audio.h"

namespace vorn::testing {

// Periods of a tone in the left channel of interleaved stereo, counted with hysteresis so that a
// lossy codec's noise around zero does not count.
inline int ToneCycles(const std::vector<std::int16_t>& interleaved) {
  int cycles = 0;
  bool low = false;
  for (std::size_t i = 0; i < interleaved.size(); i += 2) {
    if (interleaved[i] < -1000) low = true;
    if (low && interleaved[i] > 1000) {
      ++cycles;
      low = false;
    }
  }
  return cycles;
}

struct LibraryWorld {
  LibraryWorld() {
    VornDirectSound = nullptr;
    VornDirectSoundHandedOver = false;
    clock.Set(10000);
    VornInitArgs args;
    args.direct_sound = &VornDirectSound;
    args.callbacks = PlayerStreamCallbacks();
    args.clock = &clock;
    args.main_window = &window;
    args.panel = &panel;
    library.vornInit(args);
    library.vornOggmanSetUseThread(true);
  }
  ~LibraryWorld() {
    library.vornFinal();
    dx_sound.Finalize();
    VornDirectSound = nullptr;
    VornDirectSoundHandedOver = false;
  }

  platform::VirtualClock clock;
  platform::HeadlessAudioOutput audio{clock};
  TVornMediaLibrary library;
  TDXSound dx_sound{&audio, true};
  platform::Window* window = nullptr;
  platform::Panel* panel = nullptr;
};

}  // namespace vorn::testing
