// How deep controls nest: a script that would pass the bound leaves the control where it was (or
// on the layer when it had no parent), and a saved scene's deeper controls join the deepest one
// allowed; each is told in the log.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "components/box.h"
#include "components/vorn_base_list.h"
#include "components/vorn_control.h"
#include "fixture/scene_record_writer.h"
#include "foundation/script_location.h"
#include "foundation/stream.h"
#include "support/log_recorder.h"

namespace vorn {
namespace {

TVornControl* NewControl(TVornBaseList& scene, const std::string& name, TVornControl* parent) {
  auto* control = CreateObject<TVornControl>(scene);
  control->SetName(name);
  if (parent != nullptr) control->SetParent(parent);
  return control;
}

// `levels` controls c1, c2, ... each inside the one before, c1 on the layer: the last one stands
// at that level.
std::vector<TVornControl*> Chain(TVornBaseList& scene, int levels) {
  std::vector<TVornControl*> chain;
  TVornControl* parent = scene.ActiveLayer();
  for (int i = 1; i <= levels; ++i) {
    parent = NewControl(scene, "c" + std::to_string(i), parent);
    chain.push_back(parent);
  }
  return chain;
}

// A control with `below` levels of descendants under it, standing on the layer.
TVornControl* Tree(TVornBaseList& scene, const std::string& name, int below) {
  TVornControl* root = NewControl(scene, name, scene.ActiveLayer());
  TVornControl* parent = root;
  for (int i = 1; i <= below; ++i) parent = NewControl(scene, name + "_" + std::to_string(i), parent);
  return root;
}

int DeepestLevel(const TVornBaseList& scene) {
  int deepest = 0;
  for (int i = 0; i < scene.GetObjectCount(); ++i) {
    if (const TVornControl* control = scene.GetObject(i)->AsControl()) {
      deepest = std::max(deepest, control->NestingLevel());
    }
  }
  return deepest;
}

constexpr char kTooDeep[] = ": controls nest at most 64 levels deep";

TEST(ControlNesting, AScriptNestsUpToTheBoundAndNoDeeper) {
  struct Case {
    const char* what;
    int parent_level;     // where the parent asked for stands
    int below;            // levels of descendants the moved control has
    bool on_layer;        // the moved control already stands on the layer
    bool accepted;
  };
  const Case cases[] = {
      {"a new control at the deepest level", kMaxNesting - 1, 0, false, true},
      {"a new control one level too deep", kMaxNesting, 0, false, false},
      {"a control on the layer one level too deep", kMaxNesting, 0, true, false},
      {"a subtree whose deepest descendant reaches the bound", kMaxNesting - 4, 3, true, true},
      {"a subtree whose deepest descendant passes it", kMaxNesting - 3, 3, true, false},
      {"a new subtree whose deepest descendant passes it", kMaxNesting - 3, 3, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TVornBaseList scene;
    const std::vector<TVornControl*> chain = Chain(scene, c.parent_level);
    TVornControl* parent = chain.back();
    TVornControl* moved = Tree(scene, "m", c.below);
    if (!c.on_layer) moved->SetParent(nullptr);
    test::LogRecorder log;
    moved->SetParent(parent);
    if (c.accepted) {
      EXPECT_EQ(moved->GetParent(), parent);
      EXPECT_TRUE(log.Lines().empty());
    } else {
      // Where it was, or without a parent on the layer of the one asked for.
      EXPECT_EQ(moved->GetParent(), scene.ActiveLayer());
      const std::string told = "m cannot go inside " + parent->GetName() + kTooDeep +
                               (c.on_layer ? "" : ", put on its layer instead");
      EXPECT_EQ(log.Lines(), std::vector<std::string>{told});
    }
    EXPECT_LE(DeepestLevel(scene), kMaxNesting);
  }
}

TEST(ControlNesting, ADeepSubtreeMovesShallowerAndBackToTheDepthItFits) {
  TVornBaseList scene;
  const std::vector<TVornControl*> chain = Chain(scene, kMaxNesting);
  constexpr int kHalf = kMaxNesting / 2;
  // c(kHalf) and the kHalf levels below it.
  TVornControl* middle = chain[kHalf - 1];
  TVornControl* deeper = NewControl(scene, "deeper", chain[kHalf - 2]);
  middle->SetParent(scene.ActiveLayer());
  EXPECT_EQ(chain.back()->NestingLevel(), kHalf + 1);
  middle->SetParent(chain[kHalf - 3]);
  EXPECT_EQ(middle->GetParent(), chain[kHalf - 3]);
  test::LogRecorder log;
  middle->SetParent(deeper);
  EXPECT_EQ(middle->GetParent(), chain[kHalf - 3]);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"c" + std::to_string(kHalf) + " cannot go inside deeper" + kTooDeep});
  middle->SetParent(chain[kHalf - 2]);
  EXPECT_EQ(middle->GetParent(), chain[kHalf - 2]);
  EXPECT_EQ(DeepestLevel(scene), kMaxNesting);
}

// A page whose loop makes each control inside the one before: every 65th goes onto the layer and
// the next ones nest inside it again, each refusal told once for its command.
TEST(ControlNesting, TenThousandControlsEachInsideTheOneBeforeStayWithinTheBound) {
  TVornBaseList scene;
  test::LogRecorder log;
  const ScopedScriptLocation place("start.vsb", 7);
  TVornControl* parent = scene.ActiveLayer();
  for (int i = 0; i < 10000; ++i) parent = NewControl(scene, "n" + std::to_string(i), parent);
  EXPECT_EQ(DeepestLevel(scene), kMaxNesting);
  EXPECT_EQ(scene.ActiveLayer()->GetChildCount(), (10000 + kMaxNesting - 1) / kMaxNesting);
  EXPECT_EQ(parent->NestingLevel(), 10000 % kMaxNesting);
  const std::vector<std::string> lines = log.Lines();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(10000 / kMaxNesting));
  EXPECT_EQ(lines[0], std::string("n64 cannot go inside n63") + kTooDeep + ", put on its layer instead (start.vsb line 7)");
  scene.ResetScene();
  EXPECT_EQ(scene.GetObjectCount(), 0);
}

// Box i of a saved chain: its name and a border width of its own, so that the class fields each
// record appends after its children are seen read by the right box.
fixture::SavedComponent SavedBox(int i) {
  fixture::SavedComponent box;
  box.kind = 2;
  box.name = "b" + std::to_string(i);
  box.control.width = 10;
  box.control.height = 10;
  box.box.border_width = i;
  return box;
}

// A saved layer holding a chain of `depth` boxes b0, b1, ..., each the only child of the one before.
std::vector<std::uint8_t> SavedChain(int depth) {
  fixture::SavedComponent inner = SavedBox(depth - 1);
  for (int i = depth - 2; i >= 0; --i) {
    fixture::SavedComponent outer = SavedBox(i);
    outer.children.push_back(std::move(inner));
    inner = std::move(outer);
  }
  fixture::SavedScene saved;
  saved.layers[0].children.push_back(std::move(inner));
  return fixture::SceneRecordBytes(saved, 134);
}

void Load(TVornBaseList& scene, const std::vector<std::uint8_t>& bytes) {
  TMemoryStream in(bytes);
  scene.LoadFromStream(in, 134);
  EXPECT_EQ(in.Position(), in.Size());
}

TEST(ControlNesting, ASavedChainDeeperThanTheBoundJoinsTheDeepestControlAllowed) {
  struct Case {
    int depth;
    std::vector<std::string> told;
  };
  const Case cases[] = {
      {kMaxNesting, {}},
      {kMaxNesting + 1, {"saved scene: 1 controls nested deeper than 64 levels put at level 64"}},
      {1000, {"saved scene: 936 controls nested deeper than 64 levels put at level 64"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    const std::vector<std::uint8_t> bytes = SavedChain(c.depth);
    TVornBaseList scene;
    test::LogRecorder log;
    Load(scene, bytes);
    EXPECT_EQ(log.Lines(), c.told);
    ASSERT_EQ(scene.GetObjectCount(), c.depth);
    const TVornControl* deepest_parent = scene.FindControl("b" + std::to_string(kMaxNesting - 2));
    for (int i = 0; i < c.depth; ++i) {
      const auto* box = dynamic_cast<const TVornBox*>(scene.FindControl("b" + std::to_string(i)));
      ASSERT_NE(box, nullptr) << i;
      EXPECT_EQ(box->GetBorderWidth(), i);
      EXPECT_EQ(box->NestingLevel(), std::min(i + 1, kMaxNesting)) << i;
      if (i >= kMaxNesting - 1) {
        EXPECT_EQ(box->GetParent(), deepest_parent) << i;
      }
    }
    // Saved again it loads as it stands, with nothing to tell.
    TMemoryStream again;
    scene.SaveToStream(again);
    TVornBaseList reloaded;
    test::LogRecorder quiet;
    Load(reloaded, again.Bytes());
    EXPECT_TRUE(quiet.Lines().empty());
    EXPECT_EQ(DeepestLevel(reloaded), std::min(c.depth, kMaxNesting));
    TMemoryStream third;
    reloaded.SaveToStream(third);
    EXPECT_EQ(third.Bytes(), again.Bytes());
  }
}

}  // namespace
}  // namespace vorn
