// Bytes as the whole of save.dat, read as the player reads it: at the start, a load of every
// listed slot and the status saved at the end; once with the tagged scene double, once with the
// player's own scene parts.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "components/component_scene_parts.h"
#include "components/scene_globals.h"
#include "engine/call_man.h"
#include "engine/db_table.h"
#include "engine/engine_values.h"
#include "engine/param_collection.h"
#include "engine/save_data.h"
#include "engine/save_scene.h"
#include "engine/script_files.h"
#include "fixture/tagged_scene_parts.h"
#include "foundation/log_line.h"
#include "fuzz/scratch_folder.h"
#include "motion/motion_components.h"
#include "platform/message_box.h"
#include "support/test_scene_screen.h"

namespace vorn {
namespace {

// Loads tried per input: enough to reach every kind of entry a seed holds.
constexpr std::size_t kMostLoads = 4;

// The start of a run (slot captions and the status entry: a file that does not read is set aside,
// one whose status entry does not read is copied), a load of every listed slot, and the status
// saved as at the end, which carries the game entries over.
void ReadAsThePlayer(const std::filesystem::path& folder, TSavedSceneParts& parts) {
  TParamCollection params;
  TDBManager tables;
  TCallMan callman;
  platform::HeadlessMessageBoxes boxes;
  TSaveData save(SaveFilePathIn(folder.string()));
  save.SetInterpreter(&callman);
  save.SetVariables(&params);
  save.SetTables(&tables);
  save.SetSceneParts(&parts);
  save.SetMessageBoxes(&boxes);
  try {
    save.ReadAtStart();
    const std::vector<TSlotCaption> captions = save.SlotCaptions();
    for (std::size_t i = 0; i < captions.size() && i < kMostLoads; ++i) {
      StopFlag = false;
      save.LoadGame(captions[i].slot);
    }
    save.SaveStatus();
    save.ReadSlotCaptions();
  } catch (const std::exception&) {
  }
  StopFlag = false;
}

// The scene globals as the player makes them (scene, backlog, read registry, image cache) with the
// component kinds of the films, for the parts the player's own components write.
class TComponentWorld {
 public:
  TComponentWorld() {
    RegisterMotionComponents();
    CreateSceneGlobals(screen_);
  }
  ~TComponentWorld() {
    Bases->ResetScene();
    FreeSceneGlobals();
  }
  TComponentWorld(const TComponentWorld&) = delete;
  TComponentWorld& operator=(const TComponentWorld&) = delete;

 private:
  test::TTestSceneScreen screen_;
};

}  // namespace
}  // namespace vorn

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vorn;
  SetLogToStderr(false);
  // Version 110, result type 1, no mask rows, two labels.
  static const std::vector<std::uint8_t> kPage = {
      0x6E, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0,
      3, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 'a',
      3, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 'b',
  };
  const fuzz::ScratchFolder& folder = fuzz::Scratch("save-file");
  // The pages the seeds' games resume at.
  TMemoryScriptFiles files;
  files.files["main.vsb"] = kPage;
  files.files["start.vsb"] = kPage;
  TScriptFiles* previous = SetScriptFiles(&files);
  // The same bytes twice: read with the tagged double's short scene parts, then with the real
  // components, backlog, read registry and image cache (and the registry and cache put back when a
  // status entry does not read).
  folder.Clear();
  folder.Write("save.dat", data, size);
  {
    fixture::TTaggedSceneParts parts;
    ReadAsThePlayer(folder.path(), parts);
  }
  folder.Clear();
  folder.Write("save.dat", data, size);
  {
    TComponentWorld world;
    TComponentSceneParts parts(*Bases);
    ReadAsThePlayer(folder.path(), parts);
  }
  SetScriptFiles(previous);
  return 0;
}
