/*
 * Implements the saved-game parts that belong to the components. The scene record goes through the
 * object list given at construction. The backlog, read registry and image cache go through the
 * globals TextHistory, TextRead and PelkMan. When TextHistory is null, a temporary empty history
 * is written or read in its place. When PelkMan is null, the image cache becomes a single zero
 * byte.
 */
#include "components/component_scene_parts.h"

#include "components/pelk_collection.h"
#include "components/vorn_base_list.h"
#include "components/scene_globals.h"
#include "components/vorn_mes.h"
#include "components/vorn_new_history.h"
#include "components/vorn_read_list.h"
#include "foundation/stream_encoding.h"

namespace vorn {

void TComponentSceneParts::SaveScene(TStream& stream) { scene_.SaveToStream(stream); }

void TComponentSceneParts::LoadScene(TStream& stream, std::int32_t version) { scene_.LoadFromStream(stream, version); }

// Only message windows are restored; any other object fails the dynamic_cast and is skipped.
void TComponentSceneParts::RestoreAfterLoad() {
  for (int i = 0; i < scene_.GetObjectCount(); ++i) {
    if (auto* window = dynamic_cast<TVornMes*>(scene_.GetObject(i))) window->RestoreAfterLoad();
  }
}

void TComponentSceneParts::SaveBacklog(TStream& stream) {
  if (TextHistory != nullptr) {
    TextHistory->SaveToStream(stream);
  } else {
    // With no backlog, an empty history is written so that the backlog part still holds a history
    // record.
    TVornNewHistory().SaveToStream(stream);
  }
}

void TComponentSceneParts::LoadBacklog(TStream& stream, std::int32_t version) {
  if (TextHistory != nullptr) {
    TextHistory->LoadFromStream(stream, version);
  } else {
    // The backlog is read into a temporary and then discarded, which moves the stream past it.
    TVornNewHistory().LoadFromStream(stream, version);
  }
}

bool TComponentSceneParts::HasStatusParts() const { return TextRead != nullptr && PelkMan != nullptr; }

void TComponentSceneParts::SaveReadRegistry(TStream& stream) {
  // With no TextRead, this writes nothing and LoadReadRegistry reads nothing.
  if (TextRead != nullptr) TextRead->SaveToStream(stream);
}

void TComponentSceneParts::LoadReadRegistry(TStream& stream, std::int32_t version) {
  if (TextRead != nullptr) TextRead->LoadFromStream(stream, version);
}

void TComponentSceneParts::SaveImageCache(TStream& stream) {
  if (PelkMan != nullptr) {
    PelkMan->SaveToStream(stream);
  } else {
    // This single zero byte stands for the whole cache when PelkMan is absent.
    WriteByteToStream(stream, 0);
  }
}

void TComponentSceneParts::LoadImageCache(TStream& stream, std::int32_t version) {
  if (PelkMan != nullptr) {
    PelkMan->LoadFromStream(stream, version);
  } else if (version > 100) {
    ReadByteFromStream(stream);
  }
}

void TComponentSceneParts::FreeScene() { scene_.ResetScene(); }

}  // namespace vorn
