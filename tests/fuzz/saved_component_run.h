#pragma once

// One component's class record (the fuzzed bytes) inside a saved scene: the scene is loaded,
// `after_load` acts on it, it plays a few frames, paints and is saved again. Errors the player
// reports (a damaged record, a file it names that is missing or broken) end the run quietly.
#include <cstdint>
#include <string>
#include <vector>

#include "components/pelk_collection.h"
#include "components/vorn_base_list.h"
#include "fixture/scene_record_writer.h"
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "motion/motion_components.h"

namespace vorn::fuzz {

template <typename AfterLoad>
void RunSavedComponent(fixture::SavedComponent component, std::vector<std::uint8_t> class_bytes,
                       std::int32_t version, int scene_width, int scene_height, AfterLoad&& after_load) {
  constexpr int kFrames = 4;
  // The player registers the kinds that live with the films at start-up.
  RegisterMotionComponents();
  fixture::SavedScene saved;
  saved.width = scene_width;
  saved.height = scene_height;
  component.class_bytes = std::move(class_bytes);
  saved.layers[0].children.push_back(component);
  TPelkCollection cache;
  TPelkCollection* previous_cache = PelkMan;
  PelkMan = &cache;
  {
    TVornBaseList scene;
    TMemoryStream stream(fixture::SceneRecordBytes(saved, version));
    try {
      scene.LoadFromStream(stream, version);
      after_load(scene);
      for (int frame = 0; frame < kFrames; ++frame) {
        scene.Tick();
        scene.Paint();
        scene.FreePendingDeletes();
      }
      TMemoryStream out;
      scene.SaveToStream(out);
    } catch (const Exception&) {
    }
    scene.ResetScene();
  }
  PelkMan = previous_cache;
}

}  // namespace vorn::fuzz
