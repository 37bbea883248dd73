#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "components/vorn_base_list.h"
#include "components/vorn_control.h"
#include "components/vorn_object.h"
#include "foundation/memory_gate.h"

namespace vorn {
namespace {

// Six named controls, the last three children of the first.
std::vector<std::string> FillScene(TVornBaseList& scene) {
  std::vector<std::string> names;
  std::vector<TVornControl*> made;
  for (int i = 0; i < 6; ++i) {
    auto* control = CreateObject<TVornControl>(scene);
    names.push_back("part" + std::to_string(i));
    control->SetName(names.back());
    if (i >= 3) control->SetParent(made.front());
    made.push_back(control);
  }
  return names;
}

// No empty slot in the list, and every name that still answers names an object of the list.
void ExpectWhole(TVornBaseList& scene, const std::vector<std::string>& names) {
  for (int i = 0; i < scene.GetObjectCount(); ++i) {
    ASSERT_NE(scene.GetObject(i), nullptr) << "slot " << i;
    EXPECT_EQ(scene.IndexOfObject(scene.GetObject(i)), i);
  }
  for (const std::string& name : names) {
    TVornObject* found = scene.FindComponent(name);
    if (found == nullptr) continue;
    const int index = scene.IndexOfObject(found);
    ASSERT_GE(index, 0) << name << " names an object that is not in the list";
    EXPECT_EQ(scene.GetObject(index), found) << name;
  }
}

// Each allocation of a scene's freeing (inside a request's scope) fails in turn: whatever the
// refusal strikes, the scene stays whole, and taking it apart afterwards is clean.
TEST(SceneFreeing, ARefusalAnywhereLeavesTheSceneWhole) {
  if (!TAllocationDrill::GateActive()) GTEST_SKIP() << "the gate sees no allocations in this build";
  const struct {
    const char* what;
    std::function<void(TVornBaseList&)> free;
  } cases[] = {
      {"a reset", [](TVornBaseList& scene) { scene.ResetScene(); }},
      {"a subtree deleted", [](TVornBaseList& scene) { scene.DeleteObject(scene.GetObject(0)); }},
      {"scrapped objects freed",
       [](TVornBaseList& scene) {
         scene.MarkPendingDelete(scene.GetObject(0));
         scene.MarkPendingDelete(scene.GetObject(1));
         scene.FreePendingDeletes();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::int64_t made = 0;
    {
      TVornBaseList scene;
      FillScene(scene);
      const TAllocationDrill count_only(TMemoryScopeKind::kCommand, 0);
      const TMemoryScope request(TMemoryScopeKind::kCommand);
      c.free(scene);
      made = count_only.Counted();
    }
    ASSERT_GT(made, 0);
    int refused = 0;
    for (std::int64_t n = 1; n <= made; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(made));
      auto scene = std::make_unique<TVornBaseList>();
      const std::vector<std::string> names = FillScene(*scene);
      {
        const TAllocationDrill drill(TMemoryScopeKind::kCommand, n);
        const TMemoryScope request(TMemoryScopeKind::kCommand);
        try {
          c.free(*scene);
        } catch (const std::bad_alloc&) {
          ++refused;
        }
        EXPECT_TRUE(drill.Fired());
      }
      ExpectWhole(*scene, names);
      // Freed again in full once memory is there: nothing dangles for the second pass.
      scene->ResetScene();
      EXPECT_EQ(scene->GetObjectCount(), 0);
      for (const std::string& name : names) EXPECT_EQ(scene->FindComponent(name), nullptr) << name;
      scene.reset();
    }
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
}  // namespace vorn
