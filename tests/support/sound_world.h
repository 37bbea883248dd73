/*
 * ScriptedManager hands out a scripted item of its Item type for each Add, gives it the manager's
 * length and keeps the newest in last. SoundWorld installs itself as the sound manager table, and
 * its in-memory files as the script files. It answers the Ogg and MIDI kinds with its two managers
 * and null for any other.
 */
#pragma once

// Sound components over managers of the test's own: every Add makes a scripted item, and the
// files the project "has" are those listed in memory.

#include <memory>
#include <string>

#include "components/sound_managers.h"
#include "engine/script_files.h"
#include "foundation/scoped_seam.h"
#include "media/media_manager.h"
#include "support/scripted_sound_item.h"

namespace vorn::testing {

template <typename Item>
class ScriptedManager final : public TMediaManager {
 public:
  // Frees the items in the derived destructor, so their destructors can still report through freed
  // while the manager is whole.
  ~ScriptedManager() override { FreeItems(); }
  TDMediaItem* Add(const std::string& name) override {
    // Refused calls are counted too; refuse makes Add answer null without making an item.
    ++adds;
    if (refuse) return nullptr;
    auto item = std::make_unique<Item>(this, name);
    item->length = length;
    last = item.get();
    return Append(std::move(item));
  }
  Item* last = nullptr;
  int adds = 0;
  bool refuse = false;
  std::int32_t length = 10000;
};

struct SoundWorld : TSoundManagerTable {
  SoundWorld() {
    table_seam.Install(this);
    files_seam.Install(&files);
    // Four files, one for each kind of extension, each with a one-byte body.
    for (const char* name : {"a.ogg", "b.wav", "c.mid", "d.wma"}) files.files[name] = {0};
  }
  TMediaManager* Get(TSoundManagerKind kind) override {
    switch (kind) {
      case TSoundManagerKind::kOgg:
        return &ogg;
      case TSoundManagerKind::kMidi:
        return &midi;
      default:
        return nullptr;
    }
  }

  ScriptedManager<ScriptedWave> ogg;
  ScriptedManager<ScriptedMidi> midi;
  TMemoryScriptFiles files;
  // The seams are declared last, so they are destroyed before the managers and files they point
  // to.
  ScopedSeam<TSoundManagerTable> table_seam{SetSoundManagerTable};
  ScopedSeam<TScriptFiles> files_seam{SetScriptFiles};
};

}  // namespace vorn::testing
