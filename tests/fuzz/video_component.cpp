// A movie played in its component. Byte 0 picks how: bit 0 normal mode (otherwise an overlay),
// bit 1 repeats, bit 2 jumps into the movie after the first frames, bit 3 stops it and plays it
// again; the rest is the movie file, m.mpg of a scratch project. The component plays it in a scene
// of 160 x 120 for a few frames of 40 ms, ticked and painted, and the scene is reset.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "components/component_factory.h"
#include "components/pelk_collection.h"
#include "components/vorn_base_list.h"
#include "components/vorn_video.h"
#include "engine/engine_values.h"
#include "engine/script_files.h"
#include "foundation/errors.h"
#include "foundation/scoped_seam.h"
#include "foundation/vocabulary_codes.h"
#include "foundation/vr_file_manager.h"
#include "fuzz/scratch_folder.h"
#include "media/library_world.h"
#include "media/media_managers.h"
#include "media/video_items.h"

namespace {

using namespace vorn;

constexpr int kFrames = 12;
constexpr std::uint32_t kFrameMs = 40;

void Play(TVornVideo& video, testing::LibraryWorld& world, int frames) {
  TVornBaseList& scene = *video.GetOwner();
  for (int frame = 0; frame < frames; ++frame) {
    world.clock.Sleep(kFrameMs);
    GameClock += static_cast<std::int32_t>(kFrameMs);
    scene.Tick();
    scene.Paint();
    scene.FreePendingDeletes();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const fuzz::ScratchFolder& scratch = fuzz::Scratch("video-component");
  scratch.Write("m.mpg", data + 1, size - 1);
  TMemoryScriptFiles files;
  files.files["m.mpg"] = {0};
  ScopedSeam<TScriptFiles> files_seam{SetScriptFiles};
  files_seam.Install(&files);
  testing::LibraryWorld world;
  TVrFileManager project_files;
  project_files.SetBaseDir(scratch.path().string() + "/");
  TVideoManager manager(&world.library, &project_files, nullptr);
  TVideoManager* const previous_manager = VideoManager;
  VideoManager = &manager;
  TPelkCollection cache;
  TPelkCollection* const previous_cache = PelkMan;
  PelkMan = &cache;
  GameClock = 1000;
  {
    TVornBaseList scene;
    scene.SetWidth(160);
    scene.SetHeight(120);
    try {
      auto* video = CreateObject<TVornVideo>(scene);
      video->SetParent(scene.ActiveLayer());
      video->SetOverlay((data[0] & 1) == 0);
      video->SetRepeat((data[0] & 2) != 0);
      video->SetSource("m.mpg");
      video->SetPlayState(LP_PLAY);
      Play(*video, world, kFrames / 2);
      if ((data[0] & 4) != 0) video->SetIndex(video->GetIndex() + 500);
      if ((data[0] & 8) != 0) {
        video->SetPlayState(LP_STOP);
        video->SetPlayState(LP_PLAY);
      }
      Play(*video, world, kFrames / 2);
    } catch (const Exception&) {
      // What the player tells of a movie it cannot open.
    }
    scene.ResetScene();
  }
  GameClock = 0;
  PelkMan = previous_cache;
  VideoManager = previous_manager;
  return 0;
}
