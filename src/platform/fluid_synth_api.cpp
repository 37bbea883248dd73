#include "platform/fluid_synth_api.h"

namespace vorn::platform {

std::string FluidSynthSoname() { return VORN_FLUIDSYNTH_SONAME; }

std::unique_ptr<FluidSynthApi> LoadFluidSynth(const std::string& soname, std::string* error) {
  auto api = std::make_unique<FluidSynthApi>();
  api->library = SharedLibrary::Open(soname, error);
  if (!api->library.is_open()) return nullptr;
  // Never unloaded: the libraries it pulls in (OpenMP's among them) do not all survive it.
  api->library.Keep();
#define VORN_FLUID_SYNTH_BIND(function) \
  if (!api->library.Bind(api->function, #function, error)) return nullptr;
  VORN_FLUID_SYNTH_FUNCTIONS(VORN_FLUID_SYNTH_BIND)
#undef VORN_FLUID_SYNTH_BIND
  api->library.Bind(api->omp_set_num_threads, "omp_set_num_threads", nullptr);
  return api;
}

const FluidSynthApi* FluidSynth(std::string* error) {
  struct Loaded {
    std::unique_ptr<FluidSynthApi> api;
    std::string error;
  };
  // Kept until the process ends: the synthesiser may still render on the device's thread then.
  static const Loaded* const loaded = [] {
    auto* result = new Loaded;
    result->api = LoadFluidSynth(FluidSynthSoname(), &result->error);
    if (result->api) {
      // Its warnings would go to stderr outside the player's log.
      for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
        result->api->fluid_set_log_function(level, nullptr, nullptr);
      }
    }
    return result;
  }();
  if (!loaded->api && error != nullptr) *error = loaded->error;
  return loaded->api.get();
}

}  // namespace vorn::platform
