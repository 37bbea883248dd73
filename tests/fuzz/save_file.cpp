// Bytes as the whole of save.dat, read as the player reads it (with the tagged scene double): at
// the start (the slot captions and the status entry; a file that does not read is set aside, one
// whose status entry does not read is copied), then a load of every listed slot, and the status
// saved as at the end, which carries the game entries over.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/call_man.h"
#include "engine/db_table.h"
#include "engine/engine_values.h"
#include "engine/param_collection.h"
#include "engine/save_data.h"
#include "engine/save_scene.h"
#include "engine/script_files.h"
#include "fixture/tagged_scene_parts.h"
#include "foundation/log_line.h"
#include "platform/message_box.h"

namespace {

// Loads tried per input: enough to reach every kind of entry a seed holds.
constexpr std::size_t kMostLoads = 4;

// A folder of this process's own, emptied before every input and removed at the end.
struct TFolder {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("vorn-fuzz-save-file-" + std::to_string(std::random_device{}()));
  TFolder() { std::filesystem::create_directories(path); }
  ~TFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

const std::filesystem::path& Folder() {
  static const TFolder folder;
  return folder.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vorn;
  SetLogToStderr(false);
  // Version 110, result type 1, no mask rows, two labels.
  static const std::vector<std::uint8_t> kPage = {
      0x6E, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0,
      3, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 'a',
      3, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 'b',
  };
  const std::filesystem::path& folder = Folder();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) std::filesystem::remove_all(entry, ec);
  {
    std::ofstream out(folder / "save.dat", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  TMemoryScriptFiles files;
  files.files["main.vsb"] = kPage;
  TScriptFiles* previous = SetScriptFiles(&files);
  {
    TParamCollection params;
    TDBManager tables;
    TCallMan callman;
    fixture::TTaggedSceneParts parts;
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
  }
  SetScriptFiles(previous);
  StopFlag = false;
  return 0;
}
