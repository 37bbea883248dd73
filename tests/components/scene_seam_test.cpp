#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "components/vorn_base_list.h"
#include "components/vorn_control.h"
#include "engine/scene_services.h"
#include "engine/script_scene.h"
#include "support/growth.h"

namespace vorn {
namespace {

// PARENT written by name, as the bridge does it over the engine's view of the scene.
void WriteParentByName(TScriptScene& scene, TScriptObject& object, const std::string& name) {
  if (object.IsLayer()) return;
  if (TScriptObject* parent = scene.FindControl(name)) object.SetParentObject(parent);
}

TEST(SceneSeam, ParentByNameGoesThroughFindControl) {
  TVornBaseList scene;
  TScriptScene& engine_view = scene;
  auto* box = CreateObject<TVornControl>(scene);
  auto* frame = CreateObject<TVornControl>(scene);
  auto* timer_like = CreateObject<TVornComponent>(scene);
  frame->SetName("frame");
  timer_like->SetName("timer");

  WriteParentByName(engine_view, *box, "");
  EXPECT_EQ(box->GetParent(), scene.ActiveLayer());
  WriteParentByName(engine_view, *box, "frame");
  EXPECT_EQ(box->GetParentObject(), frame);
  EXPECT_EQ(box->GetParentObject()->GetName(), "frame");
  WriteParentByName(engine_view, *box, "nobody");
  EXPECT_EQ(box->GetParent(), frame);
  WriteParentByName(engine_view, *box, "timer");
  EXPECT_EQ(box->GetParent(), frame);
  // A non-control handed over directly is refused as well.
  box->SetParentObject(timer_like);
  EXPECT_EQ(box->GetParent(), frame);
  // A layer ignores PARENT.
  WriteParentByName(engine_view, *scene.GetBase(1), "frame");
  EXPECT_EQ(scene.GetBase(1)->GetParent(), nullptr);
  // A box named after itself cannot become its own parent.
  box->SetName("box");
  WriteParentByName(engine_view, *box, "box");
  EXPECT_EQ(box->GetParent(), frame);
}

TEST(SceneSeam, InterpreterTakesRunsAndRemovesEventsThroughTheQueueInterface) {
  TVornBaseList scene;
  TScriptScene& engine_view = scene;
  auto* button = CreateObject<TVornControl>(scene);
  button->SetName("btn");
  scene.Events().PostEvent(button, "main.vsb:click", nullptr, 36);
  scene.Events().PostEvent(button, "main.vsb:move", nullptr, 34);

  TScriptEventQueue& queue = engine_view.GetEventQueue();
  TScriptEvent* event = queue.NextEvent();
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->GetLabel(), "main.vsb:click");
  event->SetDone(1);
  TScriptObject* sender = event->GetSender().Get();
  ASSERT_EQ(sender, button);
  EXPECT_EQ(engine_view.IndexOfObject(sender), 0);
  EXPECT_EQ(engine_view.FindComponent("btn"), button);
  EXPECT_EQ(queue.NextEvent()->GetLabel(), "main.vsb:move");
  queue.RemoveByFlag(1);
  EXPECT_EQ(scene.Events().Count(), 1);
  queue.Clear();
  EXPECT_EQ(queue.NextEvent(), nullptr);
}

// The scene finds a parent's children of a name by the name's bearers: the same children, at the
// same places, as a walk of the children finds, whatever else bears the name.
TEST(SceneSeam, ChildrenOfANameAreThoseAWalkOfTheChildrenFinds) {
  TVornBaseList scene;
  TScriptSceneServices& services = scene;
  TVornControl* layer = scene.ActiveLayer();
  const auto control = [&](const std::string& name, TVornControl* parent) {
    auto* made = CreateObject<TVornControl>(scene);
    made->SetName(name);
    made->SetParent(parent);
    return made;
  };
  TVornControl* frame = control("frame", layer);
  for (const char* name : {"a", "b", "c", "z1", "z2"}) control(name, layer);
  control("inner", frame);
  control("away", scene.GetBase(1));
  CreateObject<TVornComponent>(scene)->SetName("timer");
  control("gone", layer)->MarkDeleted();
  using TFound = std::vector<std::pair<int, TScriptObject*>>;
  const auto sorted = [](TFound found) {
    std::ranges::sort(found);
    return found;
  };
  for (const TVornControl* parent : std::vector<const TVornControl*>{layer, frame, scene.GetBase(1)}) {
    for (const char* name : {"a", "c", "z2", "frame", "inner", "away", "timer", "gone", "nobody"}) {
      SCOPED_TRACE(std::string(name));
      TFound looked_up;
      TFound walked;
      const bool known = services.AppendChildrenNamed(*parent, name, looked_up);
      services.TScriptSceneServices::AppendChildrenNamed(*parent, name, walked);
      EXPECT_EQ(sorted(looked_up), sorted(walked));
      // Known means some object of the scene bears it, a child of that parent or not.
      EXPECT_EQ(known, scene.FindComponent(name) != nullptr);
    }
  }
}

TEST(SceneSeam, ChildrenOfANameCostTheirBearersNotTheChildren) {
  std::unique_ptr<TVornBaseList> scene;
  const auto seconds = [&](int children) {
    return test::BestSeconds(
        [&] {
          scene.reset();
          scene = std::make_unique<TVornBaseList>();
          for (int i = 0; i < children; ++i) CreateObject<TVornControl>(*scene)->SetParent(scene->ActiveLayer());
          CreateObject<TVornControl>(*scene)->SetName("named");
          scene->FindControl("named")->SetParent(scene->ActiveLayer());
        },
        [&] {
          TScriptSceneServices& services = *scene;
          std::vector<std::pair<int, TScriptObject*>> found;
          for (int i = 0; i < 2000; ++i) {
            found.clear();
            services.AppendChildrenNamed(*scene->ActiveLayer(), "named", found);
            services.AppendChildrenNamed(*scene->ActiveLayer(), "nobody", found);
          }
          EXPECT_EQ(found.size(), 1u);
        });
  };
  // Sixteen times the children: about the same work for the same lookups.
  EXPECT_LT(test::GrowthRatio([&] { return seconds(1000); }, [&] { return seconds(16000); }), 4);
}

TEST(SceneSeam, ASceneCanBeHandedToTheEngine) {
  TVornBaseList scene;
  SetScriptScene(&scene);
  EXPECT_EQ(GetScriptScene()->FindComponent(""), scene.ActiveLayer());
  SetScriptScene(nullptr);
}

}  // namespace
}  // namespace vorn
