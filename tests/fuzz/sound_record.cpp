// A sound component's record after its object record (any bytes), as the one top-level component
// of a saved scene; the first byte picks the save version. The project "has" a.ogg, b.wav, c.mid
// and d.wma, played by scripted managers. The scene is loaded, plays a few frames and is saved.
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "components/pelk_collection.h"
#include "components/vorn_base_list.h"
#include "fixture/scene_record_writer.h"
#include "foundation/stream.h"
#include "foundation/vocabulary_codes.h"
#include "support/record_bytes.h"
#include "support/sound_world.h"

namespace {

using namespace vorn;

// Either side of every version at which a field of the object or sound record appears.
constexpr std::array<std::int32_t, 9> kVersions = {134, 103, 104, 107, 108, 119, 120, 128, 129};

// An empty scene whose one top-level component is a sound named "s" with the given class bytes.
std::vector<std::uint8_t> SceneWithSound(const std::uint8_t* class_bytes, std::size_t size, std::int32_t version) {
  std::vector<std::uint8_t> bytes = fixture::SceneRecordBytes(fixture::SavedScene{}, version);
  // The empty scene ends with its component count, the event count and, later, the focus name.
  bytes.resize(bytes.size() - (version >= 119 ? 12 : 8));
  test::RecordBytes sound;
  sound.I32(1).U8(LT_SOUND).Str("s").I32(0);  // one component: kind, name, priority
  if (version >= 104) sound.I32(0);           // sub-priority
  if (version >= 120) sound.Str("");          // tag
  sound.bytes.insert(sound.bytes.end(), class_bytes, class_bytes + size);
  sound.I32(0);                               // no events
  if (version >= 119) sound.Str("");          // no focus
  bytes.insert(bytes.end(), sound.bytes.begin(), sound.bytes.end());
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  constexpr int kFrames = 4;
  const std::int32_t version = kVersions[data[0] % kVersions.size()];
  testing::SoundWorld world;
  TPelkCollection cache;
  TPelkCollection* previous_cache = PelkMan;
  PelkMan = &cache;
  {
    TVornBaseList scene;
    TMemoryStream stream(SceneWithSound(data + 1, size - 1, version));
    try {
      scene.LoadFromStream(stream, version);
      for (int frame = 0; frame < kFrames; ++frame) {
        scene.Tick();
        scene.FreePendingDeletes();
      }
      TMemoryStream out;
      scene.SaveToStream(out);
    } catch (const std::exception&) {
      // What the player's game load catches.
    }
    scene.ResetScene();
  }
  PelkMan = previous_cache;
  return 0;
}
