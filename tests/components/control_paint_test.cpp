#include <gtest/gtest.h>

#include "support/test_scene_screen.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "components/vorn_base_list.h"
#include "components/vorn_control.h"
#include "graphics/memory_dibx.h"

namespace vorn {
namespace {

// Records the drawing rectangle its paint sees, and how often it invalidates and hears about
// position and clip changes.
class TRecordingControl : public TVornControl {
 public:
  using TVornControl::TVornControl;
  void Paint() override {
    if (GetSurface() != nullptr) painted.push_back(GetSurface()->GetDirtyRect());
    TVornControl::Paint();
  }
  void Invalidate() override {
    ++invalidations;
    TVornControl::Invalidate();
  }
  std::vector<TRect> painted;
  int invalidations = 0;
  int position_changes = 0;
  int clip_changes = 0;

 protected:
  void OnPositionChanged() override { ++position_changes; }
  void OnClipChanged() override { ++clip_changes; }
};

class TBorderRecordingSurface : public TMemoryDIBX {
 public:
  using TMemoryDIBX::TMemoryDIBX;
  void DrawBorder(const TRect& rect, int width, TCustomDIBX& pattern, int offset_x, int offset_y) override {
    borders.push_back({rect, width, &pattern, offset_x, offset_y});
  }
  struct Border {
    TRect rect;
    int width;
    TCustomDIBX* pattern;
    int offset_x;
    int offset_y;
  };
  std::vector<Border> borders;
};

class ControlPaintTest : public ::testing::Test {
 protected:
  ControlPaintTest() : surface(200, 200, 32) {
    scene.SetWidth(200);
    scene.SetHeight(200);
    scene.SetScreen(&screen);
    layer()->DirtyRects().Clear();
  }
  TVornBase* layer() { return scene.ActiveLayer(); }
  // The layer's children within the surface's drawing rectangle, as a control paints them (the
  // layer's own paint walks its dirty rectangles instead).
  void PaintLayerChildren() { layer()->TVornControl::Paint(); }
  TRecordingControl* NewControl(TVornControl* parent, TRect bounds) {
    auto* control = CreateObject<TRecordingControl>(scene);
    control->SetParent(parent);
    control->SetBounds(bounds.left, bounds.top, bounds.right, bounds.bottom);
    control->invalidations = 0;
    control->position_changes = 0;
    return control;
  }
  std::vector<TRect> Dirty() { return layer()->DirtyRects().Rects(); }

  TVornBaseList scene;
  TBorderRecordingSurface surface;
  test::TTestSceneScreen screen{&surface};
};

// ---- invalidation ----

TEST_F(ControlPaintTest, InvalidateAddsTheScreenRectangleToTheLayer) {
  NewControl(layer(), {10, 20, 30, 40});
  layer()->DirtyRects().Clear();
  layer()->GetChild(0)->Invalidate();
  EXPECT_EQ(Dirty(), (std::vector<TRect>{{10, 20, 40, 60}}));
}

// A move whose caller invalidated the starting rectangle itself dirties only the rectangle it ends
// in, lands at the new place, and tells the subtree of the move.
TEST_F(ControlPaintTest, MoveAfterInvalidateDirtiesOnlyTheEndRectangle) {
  struct Case {
    std::int32_t left;
    std::int32_t top;
    std::vector<TRect> dirty;
  };
  const TRect start{10, 20, 30, 40};
  const std::vector<Case> cases = {
      {60, 20, {{60, 20, 90, 60}}},
      {10, 90, {{10, 90, 40, 130}}},
      {100, 120, {{100, 120, 130, 160}}},
      {10, 20, {}},  // no move, nothing to repaint
  };
  TRecordingControl* control = NewControl(layer(), start);
  for (const Case& c : cases) {
    control->SetBounds(start.left, start.top, start.right, start.bottom);
    layer()->DirtyRects().Clear();
    control->position_changes = 0;
    EXPECT_EQ(control->MoveAfterInvalidate(c.left, c.top), !c.dirty.empty());
    EXPECT_EQ(Dirty(), c.dirty) << "to " << c.left << ", " << c.top;
    EXPECT_EQ(control->GetLeft(), c.left);
    EXPECT_EQ(control->GetTop(), c.top);
    EXPECT_GE(control->position_changes, 1);
  }
}

TEST_F(ControlPaintTest, InvalidateIsCutByTheLayerTheParentAndTheOwnClip) {
  TRecordingControl* parent = NewControl(layer(), {0, 0, 20, 20});
  TRecordingControl* child = NewControl(parent, {10, 10, 30, 30});
  layer()->DirtyRects().Clear();
  child->Invalidate();
  EXPECT_EQ(Dirty(), (std::vector<TRect>{{10, 10, 20, 20}}));

  layer()->DirtyRects().Clear();
  child->SetParent(layer());
  child->SetClipWidth(4);
  child->SetClipHeight(3);
  layer()->DirtyRects().Clear();
  child->Invalidate();
  EXPECT_EQ(Dirty(), (std::vector<TRect>{{10, 10, 14, 13}}));

  child->SetLeft(190);
  layer()->DirtyRects().Clear();
  child->SetClipWidth(100);
  child->SetClipHeight(100);
  layer()->DirtyRects().Clear();
  child->Invalidate();
  EXPECT_EQ(Dirty(), (std::vector<TRect>{{190, 10, 200, 40}}));
}

TEST_F(ControlPaintTest, InvisibleOrLayerlessControlsInvalidateNothing) {
  TRecordingControl* hidden = NewControl(layer(), {10, 10, 10, 10});
  hidden->SetVisible(false);
  TRecordingControl* orphan = NewControl(nullptr, {10, 10, 10, 10});
  layer()->DirtyRects().Clear();
  hidden->Invalidate();
  orphan->Invalidate();
  hidden->SetLeft(100);
  EXPECT_TRUE(Dirty().empty());
}

TEST_F(ControlPaintTest, SettersInvalidateOldAndNewRectangleAndNothingWhenUnchanged) {
  TRecordingControl* control = NewControl(layer(), {10, 10, 10, 10});
  layer()->DirtyRects().Clear();
  control->SetLeft(150);
  EXPECT_EQ(Dirty(), (std::vector<TRect>{{10, 10, 20, 20}, {150, 10, 160, 20}}));

  struct Case {
    const char* what;
    void (*change)(TRecordingControl&);
    int invalidations;
    int position_changes;
    int clip_changes;
  };
  const Case cases[] = {
      {"left", [](TRecordingControl& c) { c.SetLeft(1); }, 2, 1, 0},
      {"same left", [](TRecordingControl& c) { c.SetLeft(150); }, 0, 1, 0},
      {"same top", [](TRecordingControl& c) { c.SetTop(10); }, 0, 1, 0},
      {"offset x", [](TRecordingControl& c) { c.SetOffsetX(3); }, 2, 1, 0},
      {"same offset y", [](TRecordingControl& c) { c.SetOffsetY(0); }, 0, 1, 0},
      {"width", [](TRecordingControl& c) { c.SetWidth(11); }, 2, 0, 0},
      {"same height", [](TRecordingControl& c) { c.SetHeight(10); }, 0, 0, 0},
      {"colour", [](TRecordingControl& c) { c.SetColor(0xFF); }, 1, 0, 0},
      {"same colour", [](TRecordingControl& c) { c.SetColor(0); }, 0, 0, 0},
      {"plus x", [](TRecordingControl& c) { c.SetPlusX(2); }, 2, 0, 0},
      {"pos zoomed", [](TRecordingControl& c) { c.SetPosZoomed(true); }, 2, 0, 0},
      {"clip", [](TRecordingControl& c) { c.SetClipWidth(5); }, 2, 0, 1},
      {"same clip", [](TRecordingControl& c) { c.SetClipTop(0); }, 0, 0, 0},
      {"bounds", [](TRecordingControl& c) { c.SetBounds(1, 2, 3, 4); }, 2, 1, 0},
      {"same bounds", [](TRecordingControl& c) { c.SetBounds(150, 10, 10, 10); }, 0, 0, 0},
      {"priority", [](TRecordingControl& c) { c.SetPriority(4); }, 1, 0, 0},
      {"same priority", [](TRecordingControl& c) { c.SetPriority(0); }, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TRecordingControl* probe = NewControl(layer(), {150, 10, 10, 10});
    probe->clip_changes = 0;
    c.change(*probe);
    EXPECT_EQ(probe->invalidations, c.invalidations) << c.what;
    EXPECT_EQ(probe->position_changes, c.position_changes) << c.what;
    EXPECT_EQ(probe->clip_changes, c.clip_changes) << c.what;
  }
}

TEST_F(ControlPaintTest, PositionAndClipChangesReachTheWholeSubtree) {
  TRecordingControl* parent = NewControl(layer(), {0, 0, 50, 50});
  TRecordingControl* child = NewControl(parent, {0, 0, 5, 5});
  TRecordingControl* grandchild = NewControl(child, {0, 0, 5, 5});
  grandchild->position_changes = 0;
  parent->SetLeft(3);
  parent->SetClipHeight(9);
  EXPECT_EQ(grandchild->position_changes, 1);
  EXPECT_EQ(grandchild->clip_changes, 1);
}

// ---- paint ----

TEST_F(ControlPaintTest, ChildrenPaintInsideTheirParentNarrowedByTheirClip) {
  TRecordingControl* parent = NewControl(layer(), {10, 10, 50, 50});
  TRecordingControl* plain = NewControl(parent, {5, 5, 10, 10});
  TRecordingControl* clipped = NewControl(parent, {0, 0, 100, 100});
  clipped->SetClipLeft(30);
  clipped->SetClipTop(30);
  clipped->SetClipWidth(100);
  clipped->SetClipHeight(100);
  TRecordingControl* outside = NewControl(parent, {0, 0, 10, 10});
  outside->SetClipLeft(100);
  outside->SetClipWidth(5);
  outside->SetClipHeight(5);
  TRecordingControl* hidden = NewControl(parent, {0, 0, 10, 10});
  hidden->SetVisible(false);

  surface.SetDirtyRect({0, 0, 40, 200});
  PaintLayerChildren();
  EXPECT_EQ(parent->painted, (std::vector<TRect>{{0, 0, 40, 200}}));
  // A child without a clip paints in its parent's rectangle cut by the drawing rectangle.
  EXPECT_EQ(plain->painted, (std::vector<TRect>{{10, 10, 40, 60}}));
  EXPECT_TRUE(clipped->painted.empty());  // its clip starts where the drawing rectangle ends
  EXPECT_TRUE(outside->painted.empty());
  EXPECT_TRUE(hidden->painted.empty());
  EXPECT_EQ(surface.DirtyRect, (TRect{0, 0, 40, 200}));

  surface.ResetDirtyRect();
  PaintLayerChildren();
  EXPECT_EQ(clipped->painted, (std::vector<TRect>{{40, 40, 60, 60}}));
  EXPECT_EQ(plain->painted.back(), (TRect{10, 10, 60, 60}));
}

TEST_F(ControlPaintTest, HighlightFrameIsDrawnLastFromTheSelectionPattern) {
  TMemoryDIBX pattern(2, 2, 32);
  scene.SetSelRectDIB(&pattern);
  TRecordingControl* control = NewControl(layer(), {10, 20, 30, 40});
  surface.SetDirtyRect({0, 0, 100, 100});
  PaintLayerChildren();
  EXPECT_TRUE(surface.borders.empty());
  control->SetHighlight(true);
  PaintLayerChildren();
  ASSERT_EQ(surface.borders.size(), 1u);
  EXPECT_EQ(surface.borders[0].rect, (TRect{10, 20, 40, 60}));
  EXPECT_EQ(surface.borders[0].width, 2);
  EXPECT_EQ(surface.borders[0].pattern, &pattern);
  EXPECT_EQ(surface.borders[0].offset_x, 0);
  EXPECT_EQ(surface.borders[0].offset_y, 0);
}

TEST_F(ControlPaintTest, AVideoNeverShowsTheHighlightFrame) {
  class TVideoLike : public TVornControl {
   public:
    using TVornControl::TVornControl;
    bool IsVideo() const override { return true; }
  };
  TMemoryDIBX pattern(2, 2, 32);
  scene.SetSelRectDIB(&pattern);
  auto* video = CreateObject<TVideoLike>(scene);
  video->SetParent(layer());
  video->SetBounds(0, 0, 10, 10);
  video->SetHighlight(true);
  PaintLayerChildren();
  EXPECT_TRUE(surface.borders.empty());
}

// Fills its screen rectangle (inside the drawing rectangle) with its colour before its children.
class TFillControl : public TVornControl {
 public:
  using TVornControl::TVornControl;
  void Paint() override {
    if (TCustomDIBX* surface = GetSurface()) {
      surface->FillRect(GetScreenRect(), static_cast<std::uint32_t>(surface->ColorToPixel(fill)));
    }
    TVornControl::Paint();
  }
  std::int32_t fill = 0;
};

// A chain far deeper than paints nest before they hand their subtrees to the walk (with two
// levels below it, as deep as controls nest): each subtree still paints whole before the next
// sibling, and the drawing rectangle comes back as it was.
TEST_F(ControlPaintTest, SubtreesBeyondTheNestingLimitPaintInOrder) {
  std::vector<TFillControl*> chain;
  for (int i = 0; i < kMaxNesting - 2; ++i) {
    auto* control = CreateObject<TFillControl>(scene);
    control->SetBounds(0, 0, 50, 50);
    control->fill = i;
    chain.push_back(control);
  }
  for (std::size_t i = chain.size() - 1; i > 0; --i) chain[i]->SetParent(chain[i - 1]);
  chain.front()->SetParent(layer());
  // Under the deepest: a child with a child of its own, then a sibling over the right half.
  auto add = [&](TVornControl* parent, const std::string& name, TRect bounds, std::int32_t fill) {
    auto* control = CreateObject<TFillControl>(scene);
    control->SetName(name);
    control->SetParent(parent);
    control->SetBounds(bounds.left, bounds.top, bounds.right, bounds.bottom);
    control->fill = fill;
    return control;
  };
  TFillControl* first = add(chain.back(), "c1", {0, 0, 40, 40}, 0x111111);
  add(first, "c1a", {0, 0, 40, 40}, 0x222222);
  add(chain.back(), "c2", {20, 0, 20, 40}, 0x333333);
  // A sibling of the chain's second level paints over all of it.
  add(chain[0], "zz", {0, 45, 50, 5}, 0x444444);
  TMemoryDIBX pattern(2, 2, 32);
  scene.SetSelRectDIB(&pattern);
  chain[50]->SetHighlight(true);
  chain[30]->SetHighlight(true);

  surface.SetDirtyRect({0, 0, 200, 200});
  PaintLayerChildren();
  auto pixel = [this](std::int32_t colour) { return static_cast<std::uint32_t>(surface.ColorToPixel(colour)); };
  EXPECT_EQ(surface.GetPixel(5, 5), pixel(0x222222));
  EXPECT_EQ(surface.GetPixel(25, 5), pixel(0x333333));
  EXPECT_EQ(surface.GetPixel(45, 42), pixel(kMaxNesting - 3));
  EXPECT_EQ(surface.GetPixel(5, 47), pixel(0x444444));
  EXPECT_EQ(surface.GetPixel(60, 60), pixel(0));
  // Highlight frames end their control's paint: the deeper one first.
  ASSERT_EQ(surface.borders.size(), 2u);
  EXPECT_EQ(surface.borders[0].rect, (TRect{0, 0, 50, 50}));
  EXPECT_EQ(surface.DirtyRect, (TRect{0, 0, 200, 200}));
}

TEST_F(ControlPaintTest, TheDeepestChainAllowedPaintsWithoutExhaustingTheStack) {
  std::vector<TVornControl*> chain;
  for (int i = 0; i < kMaxNesting - 1; ++i) {
    auto* control = CreateObject<TVornControl>(scene);
    control->SetBounds(0, 0, 50, 50);
    chain.push_back(control);
  }
  TRecordingControl* deepest = CreateObject<TRecordingControl>(scene);
  deepest->SetBounds(0, 0, 50, 50);
  chain.push_back(deepest);
  for (std::size_t i = chain.size() - 1; i > 0; --i) chain[i]->SetParent(chain[i - 1]);
  chain.front()->SetParent(layer());
  surface.SetDirtyRect({0, 0, 200, 200});
  PaintLayerChildren();
  EXPECT_EQ(deepest->painted, (std::vector<TRect>{{0, 0, 50, 50}}));
  EXPECT_EQ(surface.DirtyRect, (TRect{0, 0, 200, 200}));
}

// ---- child order ----

TEST(ChildOrder, SortsSystemNamesFirstThenOrderValueThenBytesAndTheScreenCopyLast) {
  struct Child {
    std::string name;
    std::int32_t priority;
    std::int32_t sub_priority;
  };
  const std::vector<Child> children = {
      {"c", 0, 0},     {"\x01\x01", -100, 0}, {"b", 0, 0},     {"a", 0, 0},        {"B", 0, 0},
      {"\x01z", 5, 0}, {"low", -1, 0},        {"sum", 2, -3}, {"big", INT32_MAX, 1}, {"\x01" "a", 9, 0},
  };
  TVornBaseList scene;
  for (const Child& c : children) {
    auto* control = CreateObject<TVornControl>(scene);
    control->SetName(c.name);
    control->SetPriority(c.priority);
    control->SetSubPriority(c.sub_priority);
    control->SetParent(scene.ActiveLayer());
  }
  std::vector<std::string> order;
  for (TVornControl* child : scene.ActiveLayer()->Children()) order.push_back(child->GetName());
  EXPECT_EQ(order, (std::vector<std::string>{"\x01z", "\x01" "a", "low", "sum", "B", "a", "b", "c",
                                             "big", "\x01\x01"}));
}

// The rank a name gives follows every rename of one object, whatever it was named before.
TEST(ChildOrder, ARenamedChildSortsByItsNewName) {
  struct Case {
    std::string name;  // the renamed child's name, in turn
    bool before;       // it sorts before its sibling "m" of the same priority
  };
  const std::vector<Case> cases = {
      {"z", false}, {"\x01z", true}, {"\x01\x01", false}, {"a", true}, {"", true},
      {"\x01\x01", false}, {"\x01", true}, {"\x01\x01x", true}, {"n", false},
  };
  TVornBaseList scene;
  auto* renamed = CreateObject<TVornControl>(scene);
  auto* sibling = CreateObject<TVornControl>(scene);
  sibling->SetName("m");
  for (const Case& c : cases) {
    renamed->SetName(c.name);
    EXPECT_EQ(TVornControl::ChildBefore(renamed, sibling), c.before) << c.name;
    EXPECT_EQ(TVornControl::ChildBefore(sibling, renamed), !c.before) << c.name;
  }
}

TEST(ChildOrder, PriorityChangesResortAndResetTheSubPriority) {
  TVornBaseList scene;
  auto* first = CreateObject<TVornControl>(scene);
  auto* second = CreateObject<TVornControl>(scene);
  first->SetName("x");
  second->SetName("y");
  first->SetParent(scene.ActiveLayer());
  second->SetParent(scene.ActiveLayer());
  first->SetSubPriority(7);
  EXPECT_EQ(scene.ActiveLayer()->GetChild(1), first);
  first->SetPriority(-1);
  EXPECT_EQ(first->GetSubPriority(), 0);
  EXPECT_EQ(scene.ActiveLayer()->GetChild(0), first);
}

// One child moving after its priority changes ends where a stable sort of the whole list would
// put it, among unnamed equals too: few children with many equals, and a long list with values
// far apart, where a child moves hundreds of places and others shift it between its look-ups.
TEST(ChildOrder, APriorityChangeMovesTheChildWhereAStableSortPutsIt) {
  struct Case {
    int children;
    std::uint32_t first_values;  // priorities i % first_values at the start
    std::uint32_t new_values;    // changes pick from -1 .. new_values - 2
  };
  for (const Case& c : {Case{60, 5, 7}, Case{400, 1000, 1000}}) {
    TVornBaseList scene;
    std::vector<TVornControl*> made;
    for (int i = 0; i < c.children; ++i) {
      auto* control = CreateObject<TVornControl>(scene);
      control->SetName(i % 3 == 0 ? std::string() : "c" + std::to_string(i));
      control->SetPriority(static_cast<std::int32_t>((static_cast<std::uint32_t>(i) * 7) % c.first_values));
      control->SetParent(scene.ActiveLayer());
      made.push_back(control);
    }
    std::mt19937 generator(11);
    for (int change = 0; change < 500; ++change) {
      std::vector<TVornControl*> expected = scene.ActiveLayer()->Children();
      TVornControl* moved = made[generator() % made.size()];
      const std::int32_t value = static_cast<std::int32_t>(generator() % c.new_values) - 1;
      if (change % 4 == 0) {
        moved->SetSubPriority(value);
      } else {
        moved->SetPriority(value);
      }
      std::stable_sort(expected.begin(), expected.end(), TVornControl::ChildBefore);
      ASSERT_EQ(scene.ActiveLayer()->Children(), expected) << c.children << " children, change " << change;
    }
  }
}

// Renames do not re-sort: a renamed child keeps its place until the next add, order change or
// sort, which then stands the children as a stable sort of the whole list did. The reference keeps
// the list that way: it sorts it all at each of those steps. Names come from a small pool, so that
// a new bearer renames the old one (two renames before a sort when the new one already has its
// parent), and scrapped children share the empty name; another control takes children away and
// gives them back. A few hundred children made first put children further from where they were
// last looked up than the search near there reaches.
TEST(ChildOrder, AddsRenamesAndDeletesLeaveTheChildrenWhereSortingTheWholeListPutThem) {
  struct Case {
    std::uint32_t seed;
    int made_first;
    int steps;
  };
  const std::vector<std::string> pool = {"a", "b", "c", "b_2", "b_3", "m", "\x01s", "\x01\x01", "z", "a_2"};
  for (const Case& c : {Case{1, 0, 3000}, Case{2, 0, 3000}, Case{3, 0, 3000}, Case{4, 400, 3000}, Case{5, 400, 3000}}) {
    TVornBaseList scene;
    TVornControl* layer = scene.ActiveLayer();
    auto* other = CreateObject<TVornControl>(scene);
    other->SetName("\x01other");
    std::vector<TVornControl*> expected;
    const auto sort_expected = [&expected] {
      std::stable_sort(expected.begin(), expected.end(), TVornControl::ChildBefore);
    };
    std::mt19937 generator(c.seed);
    const auto pick = [&generator](std::size_t size) { return static_cast<std::size_t>(generator() % size); };
    for (int i = 0; i < c.made_first; ++i) {
      auto* made = CreateObject<TVornControl>(scene);
      made->SetName("p" + std::to_string(i));
      made->SetPriority(static_cast<std::int32_t>(pick(3)));
      made->SetParent(layer);
      expected.push_back(made);
    }
    sort_expected();
    for (int step = 0; step < c.steps; ++step) {
      const std::size_t what = pick(expected.size() < 8 ? 2 : 9);
      if (what <= 1) {
        auto* made = CreateObject<TVornControl>(scene);
        made->SetPriority(static_cast<std::int32_t>(pick(3)));
        const std::string name = pool[pick(pool.size())];
        if (what == 0) made->SetName(name);
        made->SetParent(layer);
        expected.push_back(made);
        sort_expected();
        if (what == 1) made->SetName(name);
      } else if (what == 2 || what == 3) {
        expected[pick(expected.size())]->SetName(pool[pick(pool.size())] + (what == 3 ? "" : "_" + std::to_string(pick(4))));
      } else if (what == 4) {
        expected[pick(expected.size())]->MarkDeleted();
      } else if (what == 5) {
        TVornControl* changed = expected[pick(expected.size())];
        const auto value = static_cast<std::int32_t>(pick(4)) - 1;
        bool sort_after = false;
        // Setting the value it has changes nothing, and sorts nothing.
        if (pick(2) == 0) {
          if (value != changed->GetPriority()) sort_after = true;
          changed->SetPriority(value);
        } else {
          if (value != changed->GetSubPriority()) sort_after = true;
          changed->SetSubPriority(value);
        }
        if (sort_after) sort_expected();
      } else if (what == 6) {
        const std::size_t at = pick(expected.size());
        TVornControl* gone = expected[at];
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
        if (pick(2) == 0) {
          gone->DeleteObject();
        } else {
          gone->SetParent(other);
        }
      } else if (what == 7) {
        if (other->GetChildCount() > 0) {
          TVornControl* back = other->GetChild(static_cast<int>(pick(static_cast<std::size_t>(other->GetChildCount()))));
          back->SetParent(layer);
          expected.push_back(back);
          sort_expected();
        } else {
          std::erase_if(expected, [](const TVornControl* child) { return child->IsDeleted(); });
          scene.FreePendingDeletes();
        }
      } else {
        layer->SortChildren();
        sort_expected();
      }
      ASSERT_EQ(layer->Children(), expected) << "seed " << c.seed << ", step " << step << ", what " << what;
    }
  }
}

}  // namespace
}  // namespace vorn
