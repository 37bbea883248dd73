// The scene's input step on memory surfaces: the callbacks' facts go in, the queue is compared
// after each step (target name, code, arguments).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "components/vorn_base_list.h"
#include "components/vorn_control.h"
#include "engine/engine_values.h"
#include "foundation/vocabulary_codes.h"

namespace vorn {
namespace {

// A control with every mouse and key label set to its own name, a settable pause and a
// right-click cancel that can be armed.
class TInputProbe : public TVornControl {
 public:
  using TVornControl::TVornControl;
  // The input step reads these three overrides; with paused set, a test below shows the control
  // posts nothing and takes no capture.
  bool GetPaused() const override { return paused; }
  bool GetRClickScrap() const override { return rclick_scrap; }
  // Counts each call so a test can check the open menu was offered a right press exactly once; the
  // answer decides whether that press is swallowed or goes on to the control under the mouse.
  bool RightClickCancel() override {
    ++cancel_calls;
    return cancels;
  }
  bool paused = false;
  bool rclick_scrap = false;
  bool cancels = false;
  int cancel_calls = 0;
};

class InputDispatch : public ::testing::Test {
 protected:
  // FrameDelta is global: ten per frame gives the timing the key timeline counts in steps, and the
  // destructor puts it back to 0 so later tests do not inherit it.
  InputDispatch() {
    scene.SetWidth(200);
    scene.SetHeight(200);
    FrameDelta = 10;
  }
  ~InputDispatch() override { FrameDelta = 0; }

  // The last two values of bounds act as width and height, as the hit tests below show; without a
  // parent the probe goes on the active layer.
  TInputProbe* Add(const std::string& name, TRect bounds, TVornControl* parent = nullptr) {
    auto* probe = CreateObject<TInputProbe>(scene);
    probe->SetName(name);
    probe->SetParent(parent != nullptr ? parent : scene.ActiveLayer());
    probe->SetBounds(bounds.left, bounds.top, bounds.right, bounds.bottom);
    // Each label is "p:" plus the name, so Step can cut two characters and get the name back.
    for (auto setter : {&TVornControl::SetOnLBtnDown, &TVornControl::SetOnLBtnUp, &TVornControl::SetOnRBtnDown,
                        &TVornControl::SetOnRBtnUp, &TVornControl::SetOnMouseMove, &TVornControl::SetOnMouseIn,
                        &TVornControl::SetOnMouseOut, &TVornControl::SetOnWheelDown, &TVornControl::SetOnWheelUp,
                        &TVornControl::SetOnKeyDown, &TVornControl::SetOnKeyUp, &TVornControl::SetOnKeyRepeat,
                        &TVornControl::SetOnFocusIn, &TVornControl::SetOnFocusOut}) {
      (probe->*setter)("p:" + name);
    }
    return probe;
  }
  TLayerMouse& Mouse() { return scene.ActiveLayer()->Mouse(); }
  // What the window's callbacks write.
  void Move(int x, int y) {
    // Both bases are given the same position, as the window's callbacks write to each.
    scene.GetBase(0)->SetMousePos(x, y);
    scene.GetBase(1)->SetMousePos(x, y);
  }
  // Only one button is held at a time: pressing right clears left held, which the
  // right-press-during-capture test relies on to get the left release posted.
  void Press(bool left) {
    for (int i = 0; i < 2; ++i) {
      scene.GetBase(i)->Mouse().left_held = left ? 1 : 0;
      scene.GetBase(i)->Mouse().right_held = left ? 0 : 1;
    }
    Mouse().left_press_request = left ? 1 : 0;
    Mouse().right_press_request = left ? 0 : 1;
  }
  // Releasing only clears the held flags; the release event itself comes from the next Step.
  void Release() {
    for (int i = 0; i < 2; ++i) scene.GetBase(i)->Mouse().left_held = scene.GetBase(i)->Mouse().right_held = 0;
  }
  // One input step; answers the queue as "name code [args]" and clears it.
  std::vector<std::string> Step() {
    scene.ProcessInput();
    std::vector<std::string> posted;
    // For example, label "p:a", code 34 and arguments 10 and 20 give the line "a 34 10 20".
    for (int i = 0; i < scene.Events().Count(); ++i) {
      const TTimerData& event = *scene.Events().Item(i);
      std::string line = event.GetLabel().substr(2) + " " + std::to_string(event.GetCode());
      for (int a = 0; a < event.GetArguments().Count(); ++a) line += " " + event.GetArguments().Get(a);
      posted.push_back(line);
    }
    // Cleared so each Step answers only what that one step posted.
    scene.Events().Clear();
    return posted;
  }

  TVornBaseList scene;
};

TEST_F(InputDispatch, KeyTimelineAtTenMillisecondFrames) {
  TInputProbe* edit = Add("edit", {0, 0, 10, 10});
  edit->SetHandleKey(true);
  // The first step makes the focus choice, which lands on the only control handling keys.
  Step();  // the focus choice
  ASSERT_EQ(scene.GetFocusedControl(), edit);
  scene.SetKeyDown(65, true);
  scene.SetKeyClick(65, true);
  std::vector<int> clicked;
  std::vector<int> pushed;
  std::vector<int> repeats;
  // At ten units a frame, the push repeats 30 steps after the first and then every 5 steps: steps
  // 1, 31, 36 and 41.
  for (int step = 1; step <= 43; ++step) {
    const std::vector<std::string> posted = Step();
    if (step == 1) {
      EXPECT_EQ(posted, (std::vector<std::string>{"edit 144", "edit 146"}));
    }
    if (scene.GetKeyClick(65)) clicked.push_back(step);
    if (scene.GetKeyPush(65)) pushed.push_back(step);
    for (const std::string& line : posted) {
      if (line == "edit 146") repeats.push_back(step);
    }
  }
  EXPECT_EQ(clicked, (std::vector<int>{1}));
  EXPECT_EQ(pushed, (std::vector<int>{1, 31, 36, 41}));
  EXPECT_EQ(repeats, (std::vector<int>{1, 31, 36, 41}));
  scene.SetKeyDown(65, false);
  EXPECT_EQ(Step(), (std::vector<std::string>{"edit 145"}));
  EXPECT_FALSE(scene.GetKeyPush(65));

  // Without a step between, a second key-down event is not queued while the first waits.
  scene.SetKeyDown(66, true);
  // No Step between the two downs, so the queue still holds the first when the second comes.
  scene.ProcessInput();
  scene.SetKeyDown(66, false);
  scene.SetKeyDown(66, true);
  scene.ProcessInput();
  int downs = 0;
  for (int i = 0; i < scene.Events().Count(); ++i) downs += scene.Events().Item(i)->GetCode() == PR_ONKEYDOWN;
  EXPECT_EQ(downs, 1);

  // Codes on either side of the range and one far past it are dropped by the setters and read as
  // false.
  for (const int code : {-1, 256, 1 << 20}) {
    scene.SetKeyDown(code, true);
    scene.SetKeyClick(code, true);
    EXPECT_FALSE(scene.GetKeyDown(code));
    EXPECT_FALSE(scene.GetKeyClick(code));
    EXPECT_FALSE(scene.GetKeyPush(code));
  }
}

TEST_F(InputDispatch, HitTestMasksAndVisibility) {
  TInputProbe* parent = Add("parent", {10, 10, 50, 50});
  // The child spans 40 to 70 while its parent spans 10 to 60.
  TInputProbe* child = Add("child", {40, 40, 30, 30}, parent);  // reaches beyond its parent
  TVornBase& layer = *scene.ActiveLayer();
  EXPECT_EQ(layer.HitTest({20, 20}, kHoverMask), parent);
  EXPECT_EQ(layer.HitTest({55, 55}, kHoverMask), child);
  // Inside the child but outside its parent: the walk does not go into a parent the point misses,
  // so the layer answers.
  EXPECT_EQ(layer.HitTest({75, 75}, kHoverMask), &layer);  // outside the parent: never asked
  // Mode 2 hides the child from a left press yet keeps it for hover.
  child->SetIgnoreMouse(2);
  EXPECT_EQ(layer.HitTest({55, 55}, kLeftPressMask), parent);
  EXPECT_EQ(layer.HitTest({55, 55}, kHoverMask), child);
  for (const std::uint8_t mode : {5, 7, 8, 31, 32, 200, 255}) {
    child->SetIgnoreMouse(mode);
    EXPECT_EQ(layer.HitTest({55, 55}, kHoverMask), parent) << int{mode};
  }
  parent->SetVisible(false);
  EXPECT_EQ(layer.HitTest({55, 55}, kHoverMask), &layer);
  layer.SetVisible(false);
  // A hidden layer answers nullptr rather than itself.
  EXPECT_EQ(layer.HitTest({55, 55}, kHoverMask), nullptr);
}

// Which control hears a left press, a right press and a move when a control in mode m lies over
// one in mode 0.
TEST_F(InputDispatch, OverlappingControlsByMode) {
  struct Case {
    std::uint8_t mode;
    const char* left;
    const char* right;
    const char* move;
  };
  // By this table mode 0 hears all three, modes 1 and 7 hear none, mode 2 only the move, mode 3
  // the right press and the move, mode 4 the left press and the move.
  const Case cases[] = {
      {0, "top", "top", "top"},       {1, "bottom", "bottom", "bottom"}, {2, "bottom", "bottom", "top"},
      {3, "bottom", "top", "top"},    {4, "top", "bottom", "top"},       {7, "bottom", "bottom", "bottom"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.mode});
    struct Action {
      const char* expected;
      int code;
      std::function<void()> act;
    };
    const Action actions[] = {{c.left, PR_ONLBTNDOWN, [this] { Press(true); }},
                              {c.right, PR_ONRBTNDOWN, [this] { Press(false); }},
                              {c.move, PR_ONMOUSEMOVE, [this] { Move(21, 21); }}};
    for (const Action& action : actions) {
      // A fresh scene for each action, so no hover or capture left by the last one is carried
      // over.
      scene.ResetScene();
      Add("bottom", {0, 0, 50, 50});
      Add("top", {10, 10, 20, 20})->SetIgnoreMouse(c.mode);
      // This step settles the hover at (20, 20); the move action then goes to (21, 21) so a move
      // is posted.
      Move(20, 20);
      Step();
      action.act();
      bool found = false;
      for (const std::string& line : Step()) {
        // rfind at position 0 is a starts-with test; the other control must post nothing with this
        // code.
        if (line.rfind(std::string(action.expected) + " " + std::to_string(action.code), 0) == 0) found = true;
        const std::string other = std::string(action.expected) == "top" ? "bottom" : "top";
        EXPECT_NE(line.rfind(other + " " + std::to_string(action.code), 0), 0u) << line;
      }
      EXPECT_TRUE(found) << action.expected << " " << action.code;
      Release();
    }
  }
}

TEST_F(InputDispatch, CaptureKeepsTheHoverUntilTheStepAfterTheRelease) {
  Add("a", {0, 0, 50, 50});
  Add("b", {100, 100, 50, 50});
  Move(10, 20);
  // Arguments are relative to the control: the earlier test with a at left -5 gets 15 for x 10.
  EXPECT_EQ(Step(), (std::vector<std::string>{"a 103", "a 34 10 20"}));
  Press(true);
  EXPECT_EQ(Step(), (std::vector<std::string>{"a 36 10 20"}));
  // The press went to the control, so the layer's latch stays 0.
  EXPECT_EQ(Mouse().left_pressed, 0);  // taken by the control
  Move(120, 110);
  // Captured, a still hears the move though the pointer is over b.
  EXPECT_EQ(Step(), (std::vector<std::string>{"a 34 120 110"}));
  EXPECT_FALSE(scene.ActiveLayer()->IsLeftHeldFree());
  Release();
  EXPECT_EQ(Step(), (std::vector<std::string>{"a 37 120 110"}));
  // The hover moves only the step after the release: a goes out, b comes in, and (120, 110) is
  // (20, 10) from b's corner.
  EXPECT_EQ(Step(), (std::vector<std::string>{"a 35", "b 103", "b 34 20 10"}));
}

// The pointer went onto the tool strip or out of the window: what it hovered hears it go, and
// nothing is under it, also after a scene reset, until it comes back, be it to the same point.
// Scripts still read where it was last seen.
TEST_F(InputDispatch, APointerThatLeftTheSceneIsOverNothingUntilItComesBack) {
  const auto leave = [this] {
    scene.GetBase(0)->PointerLeft();
    scene.GetBase(1)->PointerLeft();
  };
  Add("a", {0, 0, 50, 50});
  Move(10, 20);
  EXPECT_EQ(Step(), (std::vector<std::string>{"a 103", "a 34 10 20"}));
  leave();
  EXPECT_EQ(Step(), (std::vector<std::string>{"a 35"}));
  EXPECT_EQ(Step(), std::vector<std::string>{});
  EXPECT_EQ(scene.ActiveLayer()->GetHoverObject(), nullptr);
  // The last seen position stays readable while the pointer is over nothing.
  EXPECT_EQ(Mouse().x, 10);
  EXPECT_EQ(Mouse().y, 20);
  Move(10, 20);
  EXPECT_EQ(Step(), (std::vector<std::string>{"a 103", "a 34 10 20"}));

  leave();
  // After leaving and a reset, a control under the old point is not entered until the pointer
  // moves again.
  scene.ResetScene();
  Add("b", {0, 0, 50, 50});
  EXPECT_EQ(Step(), std::vector<std::string>{});
  Move(10, 20);
  EXPECT_EQ(Step(), (std::vector<std::string>{"b 103", "b 34 10 20"}));
}

TEST_F(InputDispatch, APausedControlNeitherPostsNorCaptures) {
  Add("a", {0, 0, 50, 50})->paused = true;
  Move(5, 5);
  Step();
  Press(true);
  EXPECT_EQ(Step(), std::vector<std::string>{});
  EXPECT_EQ(Mouse().capture, 0);
  EXPECT_EQ(Mouse().left_pressed, 0);
  Release();
  EXPECT_EQ(Step(), std::vector<std::string>{});
}

TEST_F(InputDispatch, APressOnTheBareLayerStaysLatchedForTheStep) {
  // Outside any control on the 200 by 200 scene, so the press falls on the layer itself.
  Move(150, 150);
  Press(true);
  EXPECT_EQ(Step(), std::vector<std::string>{});
  // Latched for this step and cleared by the step after the release.
  EXPECT_EQ(Mouse().left_pressed, 1);
  EXPECT_EQ(scene.ActiveLayer()->GetHoverObject(), scene.ActiveLayer());
  EXPECT_TRUE(scene.ActiveLayer()->IsLeftHeldFree());
  Release();
  Step();
  EXPECT_EQ(Mouse().left_pressed, 0);
}

TEST_F(InputDispatch, AnOpenMenuTakesTheRightPressFirst) {
  for (const bool cancels : {true, false}) {
    SCOPED_TRACE(cancels);
    scene.ResetScene();
    Add("target", {0, 0, 50, 50});
    // The menu lies away from the pointer, so only the menu list gives it the right press.
    TInputProbe* menu = Add("menu", {150, 150, 10, 10});
    menu->rclick_scrap = true;
    menu->cancels = cancels;
    scene.Menus().AddUnique(menu);
    Move(5, 5);
    Step();
    Press(false);
    const std::vector<std::string> posted = Step();
    EXPECT_EQ(menu->cancel_calls, 1);
    // A cancelling menu swallows the press; otherwise the target gets it with its arguments.
    if (cancels) {
      EXPECT_EQ(posted, std::vector<std::string>{});
      EXPECT_EQ(Mouse().right_pressed, 0);
    } else {
      EXPECT_EQ(posted, (std::vector<std::string>{"target 38 5 5"}));
    }
    scene.Menus().Remove(menu);
    Release();
  }
}

// The right press arriving while the left is captured ends that capture: the window clears left
// held, so the step posts the left release; the right press was still offered to the menus.
TEST_F(InputDispatch, ARightPressDuringALeftCapture) {
  Add("a", {0, 0, 50, 50});
  TInputProbe* menu = Add("menu", {150, 150, 10, 10});
  menu->rclick_scrap = true;
  scene.Menus().AddUnique(menu);
  Move(5, 5);
  Step();
  Press(true);
  Step();
  Press(false);
  // Press(false) cleared left held, so this step posts the left release to the captor.
  EXPECT_EQ(Step(), (std::vector<std::string>{"a 37 5 5"}));
  EXPECT_EQ(menu->cancel_calls, 1);
  // Not cancelled by the menu, the right press stays latched for the layer.
  EXPECT_EQ(Mouse().right_pressed, 1);  // "@RClick" still sees it
}

TEST_F(InputDispatch, ALeftPressFocusesAControlThatHandlesKeys) {
  TInputProbe* first = Add("first", {0, 0, 50, 50});
  TInputProbe* second = Add("second", {100, 0, 50, 50});
  first->SetHandleKey(true);
  second->SetHandleKey(true);
  // Focus is set by hand and the choice request and queue cleared, so the press's step alone posts
  // the focus lines: the press first, then the old focus, then the new.
  scene.SetFocusedControl(first);
  scene.ClearFocusChoiceRequest();
  scene.Events().Clear();
  Move(110, 10);
  Step();
  Press(true);
  EXPECT_EQ(Step(), (std::vector<std::string>{"second 36 10 10", "first 149", "second 148"}));
  EXPECT_EQ(scene.GetFocusedControl(), second);
}

TEST_F(InputDispatch, TheHoverObjectDeletedWhileCapturing) {
  TInputProbe* a = Add("a", {0, 0, 50, 50});
  Move(5, 5);
  Step();
  Press(true);
  Step();
  // Deleted while it holds the capture: the release posts nothing and the hover falls back to the
  // layer.
  a->DeleteObject();
  Release();
  EXPECT_EQ(Step(), std::vector<std::string>{});
  EXPECT_EQ(Mouse().capture, 0);
  EXPECT_EQ(scene.ActiveLayer()->GetHoverObject(), scene.ActiveLayer());
}

TEST_F(InputDispatch, WheelGoesToTheControlUnderTheMouse) {
  Add("a", {0, 0, 50, 50});
  Move(5, 5);
  Step();
  Mouse().wheel_down_request = 1;
  // The request becomes wheel_down for one step and is cleared at the next.
  EXPECT_EQ(Step(), (std::vector<std::string>{"a 40"}));
  EXPECT_EQ(Mouse().wheel_down, 1);
  Mouse().wheel_up_request = 1;
  EXPECT_EQ(Step(), (std::vector<std::string>{"a 41"}));
  EXPECT_EQ(Mouse().wheel_down, 0);
}

TEST_F(InputDispatch, PositionsNearTheIntegerLimitsWrapInTheArguments) {
  TInputProbe* a = Add("a", {-5, 0, 100, 50});
  Move(10, 5);
  EXPECT_EQ(Step(), (std::vector<std::string>{"a 103", "a 34 15 5"}));
  Press(true);
  EXPECT_EQ(Step(), (std::vector<std::string>{"a 36 15 5"}));
  // Captured, the control moves to the far left: the difference is taken in 64 bits and narrowed.
  a->SetLeft(INT32_MIN);
  Move(100, 5);
  EXPECT_EQ(Step(), (std::vector<std::string>{"a 34 -2147483548 5"}));
  Release();
  Step();
  // A point outside the scene is over nothing, not over the layer.
  Move(INT32_MAX, INT32_MIN);
  EXPECT_EQ(Step(), (std::vector<std::string>{"a 35"}));
  EXPECT_EQ(scene.ActiveLayer()->GetHoverObject(), nullptr);
}

TEST(InputDispatchChain, TheDeepestChainAllowedIsHitWithoutRecursion) {
  TVornBaseList scene;
  scene.SetWidth(100);
  scene.SetHeight(100);
  std::vector<TVornControl*> chain;
  // Only the deepest control handles keys, so the focus choice must reach the end of the chain.
  for (int i = 0; i < kMaxNesting; ++i) {
    auto* control = CreateObject<TVornControl>(scene);
    control->SetBounds(0, 0, 50, 50);
    control->SetHandleKey(i == kMaxNesting - 1);
    chain.push_back(control);
  }
  // Linked from the deepest up, so each control is parented before the top one joins the layer.
  for (std::size_t i = chain.size() - 1; i > 0; --i) chain[i]->SetParent(chain[i - 1]);
  chain.front()->SetParent(scene.ActiveLayer());
  EXPECT_EQ(scene.ActiveLayer()->HitTest({10, 10}, kHoverMask), chain.back());
  scene.ProcessInput();
  EXPECT_EQ(scene.GetFocusedControl(), chain.back());
  // The frame step also walks the full chain once.
  scene.Tick();
}

}  // namespace
}  // namespace vorn
