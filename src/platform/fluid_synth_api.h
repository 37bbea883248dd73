#pragma once

// The FluidSynth functions the MIDI synthesiser calls, found in the library when the first MIDI
// device opens rather than linked into the program (the library and the many it pulls in would
// cost every start, also of games without MIDI).

#include <fluidsynth.h>

#include <memory>
#include <string>

#include "platform/shared_library.h"

namespace vorn::platform {

#define VORN_FLUID_SYNTH_FUNCTIONS(X)                                                                 \
  X(fluid_set_log_function) X(new_fluid_settings) X(delete_fluid_settings) X(fluid_settings_setnum)   \
  X(new_fluid_synth) X(delete_fluid_synth) X(fluid_synth_sfload) X(fluid_synth_noteon)                \
  X(fluid_synth_noteoff) X(fluid_synth_key_pressure) X(fluid_synth_cc) X(fluid_synth_program_change)  \
  X(fluid_synth_channel_pressure) X(fluid_synth_pitch_bend) X(fluid_synth_sysex)                      \
  X(fluid_synth_all_notes_off) X(fluid_synth_write_s16)

// Each member has the name and type of the FluidSynth function it calls.
struct FluidSynthApi {
#define VORN_FLUID_SYNTH_MEMBER(function) decltype(&::function) function = nullptr;
  VORN_FLUID_SYNTH_FUNCTIONS(VORN_FLUID_SYNTH_MEMBER)
#undef VORN_FLUID_SYNTH_MEMBER
  // OpenMP's, when the library was built with it (null otherwise).
  void (*omp_set_num_threads)(int) = nullptr;

  SharedLibrary library;
};

// The library the build found beside the headers ("libfluidsynth.so.3").
std::string FluidSynthSoname();

// Null when the library or one of its functions is missing; `error` names which.
std::unique_ptr<FluidSynthApi> LoadFluidSynth(const std::string& soname, std::string* error);

// The table of FluidSynthSoname, loaded once by the first caller on any thread and kept for the
// life of the process, with the library's own messages to stderr turned off. Null when it did not
// load; `error` (when given) then says why.
const FluidSynthApi* FluidSynth(std::string* error);

}  // namespace vorn::platform
