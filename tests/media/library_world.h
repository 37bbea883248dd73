#pragma once

// A headless media world for the library-played families: virtual clock, sound device, the
// library initialised as the player does it and the main window's DirectSound component.

#include "engine/engine_values.h"
#include "media/dx_sound.h"
#include "media/vorn_binding.h"
#include "media/vorn_media_library.h"
#include "platform/headless_audio.h"

namespace vorn::testing {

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
