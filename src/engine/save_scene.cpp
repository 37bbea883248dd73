/*
 * Keeps the installed saved-scene parts in one process-wide pointer, null until set.
 */
#include "engine/save_scene.h"

namespace vorn {

namespace {
TSavedSceneParts* g_parts = nullptr;
}  // namespace

TSavedSceneParts* GetSavedSceneParts() { return g_parts; }
void SetSavedSceneParts(TSavedSceneParts* parts) { g_parts = parts; }

}  // namespace vorn
