#pragma once

// What saved games need of the scene and its components: the parts of the game entry (the scene
// list and the message backlog) and of the status entry (the already-read registry and the
// layered-image cache), each read with the version of the entry that holds it.

#include <cstdint>

#include "foundation/stream.h"

namespace vorn {

class TSavedSceneParts {
 public:
  virtual ~TSavedSceneParts() = default;

  virtual void SaveScene(TStream& stream) = 0;
  virtual void LoadScene(TStream& stream, std::int32_t version) = 0;
  virtual void SaveBacklog(TStream& stream) = 0;
  virtual void LoadBacklog(TStream& stream, std::int32_t version) = 0;
  // Every top-level message window rebuilds its pages and reveal state from what was loaded.
  virtual void RestoreAfterLoad() = 0;

  // Whether the read registry and the image cache exist (the status entry is written only then).
  virtual bool HasStatusParts() const = 0;
  virtual void SaveReadRegistry(TStream& stream) = 0;
  virtual void LoadReadRegistry(TStream& stream, std::int32_t version) = 0;
  virtual void SaveImageCache(TStream& stream) = 0;
  virtual void LoadImageCache(TStream& stream, std::int32_t version) = 0;
  // Gives back what the scene holds (its components and the pictures and films they hold); the
  // status is made of none of it. The end's last resort when the status could not be made for want
  // of memory.
  virtual void FreeScene() {}
};

// The parts saved games use; null until the scene installs its own.
TSavedSceneParts* GetSavedSceneParts();
void SetSavedSceneParts(TSavedSceneParts* parts);

}  // namespace vorn
