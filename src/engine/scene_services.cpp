/*
 * Holds the process-wide backlog, read-registry and game pointers, each setter returning the one
 * it replaces so the caller can restore it. Also gives the default name search over a scene's
 * children.
 */
#include "engine/scene_services.h"

#include "engine/game_requests.h"
#include "engine/script_scene.h"

namespace vorn {

namespace {
TScriptBacklog* current_backlog = nullptr;
TScriptReadList* current_read_list = nullptr;
TScriptGame* current_game = nullptr;
}  // namespace

// Null both when no scene is installed and when the scene does not derive from
// TScriptSceneServices.
TScriptSceneServices* GetSceneServices() { return dynamic_cast<TScriptSceneServices*>(GetScriptScene()); }

bool TScriptSceneServices::AppendChildrenNamed(const TScriptObject& parent, std::string_view name,
                                               std::vector<std::pair<int, TScriptObject*>>& children) const {
  // Stays false when no child bears the name.
  bool known = false;
  const int count = GetChildCount(parent);
  for (int i = 0; i < count; ++i) {
    TScriptObject* child = GetChild(parent, i);
    if (child == nullptr || child->GetName() != name) continue;
    children.emplace_back(i, child);
    known = true;
  }
  return known;
}

TScriptBacklog* GetScriptBacklog() { return current_backlog; }

TScriptBacklog* SetScriptBacklog(TScriptBacklog* backlog) {
  TScriptBacklog* previous = current_backlog;
  current_backlog = backlog;
  return previous;
}

TScriptReadList* GetScriptReadList() { return current_read_list; }

TScriptReadList* SetScriptReadList(TScriptReadList* list) {
  TScriptReadList* previous = current_read_list;
  current_read_list = list;
  return previous;
}

TScriptGame* GetScriptGame() { return current_game; }

TScriptGame* SetScriptGame(TScriptGame* game) {
  TScriptGame* previous = current_game;
  current_game = game;
  return previous;
}

}  // namespace vorn
