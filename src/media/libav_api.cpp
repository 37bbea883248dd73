#include "media/libav_api.h"

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
#include <libswscale/version.h>
}

#include "foundation/log_line.h"

namespace vorn {
namespace {

std::string Soname(const char* library, int major) { return std::string(library) + ".so." + std::to_string(major); }

}  // namespace

LibavNames HeaderLibavNames() {
  return LibavNames{Soname("libavutil", LIBAVUTIL_VERSION_MAJOR), Soname("libavcodec", LIBAVCODEC_VERSION_MAJOR),
                    Soname("libavformat", LIBAVFORMAT_VERSION_MAJOR), Soname("libswscale", LIBSWSCALE_VERSION_MAJOR),
                    Soname("libswresample", LIBSWRESAMPLE_VERSION_MAJOR)};
}

std::unique_ptr<LibavApi> LoadLibav(const LibavNames& names, std::string* error) {
  auto api = std::make_unique<LibavApi>();
  // Lowest first, so a missing library is named rather than the one that needs it.
  for (auto [library, soname] : {std::pair{&api->util, &names.util}, std::pair{&api->codec, &names.codec},
                                 std::pair{&api->format, &names.format}, std::pair{&api->resample, &names.resample},
                                 std::pair{&api->scale, &names.scale}}) {
    *library = platform::SharedLibrary::Open(*soname, error);
    if (!library->is_open()) return nullptr;
    // Never unloaded: the libraries they pull in (OpenMP's among them) do not all survive it.
    library->Keep();
  }
#define VORN_LIBAV_BIND(library, function) \
  if (!api->library.Bind(api->function, #function, error)) return nullptr;
  VORN_LIBAV_FUNCTIONS(VORN_LIBAV_BIND)
#undef VORN_LIBAV_BIND
  return api;
}

const LibavApi* Libav() {
  static const LibavApi* const api = [] {
    std::string error;
    std::unique_ptr<LibavApi> loaded = LoadLibav(HeaderLibavNames(), &error);
    if (!loaded) {
      LogLine("media library: the ffmpeg libraries are not usable (" + error +
              "); movies and media-player sounds do not play");
      return static_cast<const LibavApi*>(nullptr);
    }
    loaded->av_log_set_level(AV_LOG_QUIET);
    // Kept until the process ends: decoders may still run on other threads while it exits.
    return static_cast<const LibavApi*>(loaded.release());
  }();
  return api;
}

}  // namespace vorn
