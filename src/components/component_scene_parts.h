#pragma once

#include <cstdint>

#include "engine/save_scene.h"

namespace vorn {

class TVornBaseList;

// The parts of saved games that the components write: the scene record comes from the scene it is
// given; the backlog, the read registry and the image cache are the scene globals.
class TComponentSceneParts final : public TSavedSceneParts {
 public:
  explicit TComponentSceneParts(TVornBaseList& scene) : scene_(scene) {}

  void SaveScene(TStream& stream) override;
  void LoadScene(TStream& stream, std::int32_t version) override;
  void SaveBacklog(TStream& stream) override;
  void LoadBacklog(TStream& stream, std::int32_t version) override;
  // Every message window of the scene's object list rebuilds its pages and reveal state.
  void RestoreAfterLoad() override;
  // The read registry is TextRead, the image cache PelkMan.
  bool HasStatusParts() const override;
  void SaveReadRegistry(TStream& stream) override;
  void LoadReadRegistry(TStream& stream, std::int32_t version) override;
  void SaveImageCache(TStream& stream) override;
  void LoadImageCache(TStream& stream, std::int32_t version) override;
  // Resets the scene.
  void FreeScene() override;

 private:
  TVornBaseList& scene_;
};

}  // namespace vorn
