/*
 * Tests the map image component: a picture with a hover picture and a region file whose named
 * regions turn pointer moves, presses and cursor keys into queued script events. The fixture
 * builds a picture world with three pictures and three region files, then makes map images through
 * the component factory with every event label set. Tests drive a map image by setting mouse and
 * key state, running one input step and reading the scene's event queue back as text lines.
 * Painting tests read back pixels of the world. Record tests build byte records by hand for each
 * version and load them from a memory stream.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "components/component_factory.h"
#include "components/picture_fixture.h"
#include "components/region_coverage.h"
#include "components/vorn_map_image.h"
#include "engine/engine_values.h"
#include "engine/param_collection.h"
#include "fixture/region_writer.h"
#include "fixture/scene_record_writer.h"
#include "foundation/stream.h"
#include "foundation/vocabulary_codes.h"
#include "graphics/custom_dibx.h"
#include "platform/key_codes.h"
#include "support/log_recorder.h"

namespace vorn {
namespace {

using platform::kVkDown;
using platform::kVkEscape;
using platform::kVkLeft;
using platform::kVkReturn;
using platform::kVkRight;
using platform::kVkUp;

using fixture::RegionFixture;
using test::Rgb;
using test::TPictureFrame;
using test::TPictureWorld;
using test::TRgb;

// Red is the map picture and green the first hover frame; after Paint clears the world, any pixel
// the control does not cover reads as the dark blue background.
constexpr TRgb kRed = Rgb(255, 0, 0);
constexpr TRgb kGreen = Rgb(0, 255, 0);
constexpr TRgb kBack = Rgb(0, 0, 64);
constexpr int kX = 10, kY = 10;  // where the map image sits

// Builds one frame of a single colour, opaque at every pixel; delay is the frame's duration, so
// hover.pel's two 50-unit frames let a tick longer than 50 advance the animation.
TPictureFrame Solid(int w, int h, TRgb colour, std::int32_t delay = 100) {
  TPictureFrame frame;
  frame.width = w;
  frame.height = h;
  frame.delay = delay;
  frame.colour = [colour](int, int) { return colour; };
  frame.alpha = [](int, int) { return std::uint8_t{255}; };
  return frame;
}

class MapImageTest : public ::testing::Test {
 protected:
  // FrameDelta is a global the engine reads during ticks, so the destructor puts it back to 0 for
  // the next test.
  MapImageTest() {
    FrameDelta = 16;
    world.AddPicture("map.pel", {Solid(20, 20, kRed)});
    // A 6x4 picture, smaller than map.pel, so that switching sources shows the old 20x20 area
    // being repainted.
    world.AddPicture("small.pel", {Solid(6, 4, kRed)});
    // Two green frames of 50 each, so the hover picture animates and marks dirty rectangles when
    // ticked.
    world.AddPicture("hover.pel", {Solid(20, 20, kGreen, 50), Solid(20, 20, Rgb(0, 128, 0), 50)});
    // "left" covers columns 0..9, "right" 10..19; "all" overlaps both and never wins.
    world.engine.AddFile("map.dat", fixture::WriteRegionFile({RegionFixture::Rect("left", 0, 0, 9, 19),
                                                              RegionFixture::Rect("right", 10, 0, 19, 19),
                                                              RegionFixture::Rect("all", 0, 0, 19, 19)}));
    // Raw bytes the region decoder cannot read; used to check that a failed decode leaves no
    // regions and writes a log line naming the file.
    world.engine.AddFile("broken.dat", {3, 0, 0, 0, 1, 0});
    // A star crossing itself and a wedge, both polygons.
    world.engine.AddFile(
        "poly.dat", fixture::WriteRegionFile({RegionFixture::Polygon("star", {{10, 0}, {16, 19}, {1, 7}, {19, 7}, {4, 19}}),
                                              RegionFixture::Polygon("wedge", {{0, 0}, {19, 3}, {2, 18}})}));
    // Start must come before any scene use; the colour change and the start itself can queue
    // events, so the queue is cleared afterwards.
    world.Start();
    world.scene->ActiveLayer()->SetColor(kBack);
    world.scene->Events().Clear();
  }
  ~MapImageTest() override {
    if (world.scene) {
      // Deletes from the last index down, so removing an object never shifts an index still to be
      // visited.
      for (int i = world.scene->GetObjectCount() - 1; i >= 0; --i) world.scene->GetObject(i)->DeleteObject();
    }
    FrameDelta = 0;
  }

  // Every label gets a "p:" name so each event the control posts shows in Drain; the queue is
  // cleared last so setting up posts nothing into the first Step.
  TVornMapImage* Make(const std::string& name = "map") {
    auto* map = static_cast<TVornMapImage*>(CreateComponentByType(*world.scene, LT_MAPIMG));
    map->SetName(name);
    map->SetParent(world.scene->ActiveLayer());
    map->SetLeft(kX);
    map->SetTop(kY);
    map->SetSource("map.pel");
    map->SetHoverSource("hover.pel");
    map->SetMapSource("map.dat");
    map->SetAlpha(255);
    map->SetOnMapIn("p:in");
    map->SetOnMapOut("p:out");
    map->SetOnSelect("p:sel");
    map->SetOnMouseOut("p:mouseout");
    map->SetOnKeyRepeat("p:key");
    world.scene->Events().Clear();
    return map;
  }
  TVornBaseList& Scene() { return *world.scene; }
  TLayerMouse& Mouse() { return Scene().ActiveLayer()->Mouse(); }
  // The same position goes to base 0 and base 1, so both agree on where the pointer is during the
  // next step.
  void Move(int x, int y) {
    Scene().GetBase(0)->SetMousePos(x, y);
    Scene().GetBase(1)->SetMousePos(x, y);
  }
  // Sets the held and press-request flags for one button and clears them for the other, so a
  // single step sees exactly one fresh press.
  void Press(bool left) {
    Mouse().left_held = left ? 1 : 0;
    Mouse().right_held = left ? 0 : 1;
    Mouse().left_press_request = left ? 1 : 0;
    Mouse().right_press_request = left ? 0 : 1;
  }
  // Clears only the held flags; the press requests are left as they are.
  void Release() { Mouse().left_held = Mouse().right_held = 0; }
  void Key(int code) {
    Scene().SetKeyDown(code, true);
    Scene().SetKeyClick(code, true);
  }
  // One input step; the queue as "label args" and emptied (each handler ran to its end).
  std::vector<std::string> Step() {
    Scene().ProcessInput();
    return Drain();
  }
  // Each event becomes its label followed by its arguments, each after a space: label p:in with
  // arguments left and 0 gives "p:in left 0". The queue is cleared, so the next call returns only
  // newer events.
  std::vector<std::string> Drain() {
    std::vector<std::string> posted;
    TTimerList& queue = Scene().Events();
    for (int i = 0; i < queue.Count(); ++i) {
      std::string line = queue.Item(i)->GetLabel();
      for (const std::string& argument : queue.Item(i)->GetArguments().Items()) line += " " + argument;
      posted.push_back(line);
    }
    queue.Clear();
    return posted;
  }
  std::string SelText() { return CurrentParams()->SelectedText(); }
  std::int32_t SelIndex() { return CurrentParams()->SelectedIndex(); }
  // Clears the world and invalidates the whole layer, so everything is redrawn; the bare
  // Scene().Paint() calls in the tests redraw only what was marked dirty.
  void Paint() {
    world.Clear(kBack);
    Scene().ActiveLayer()->InvalidateAll();
    Scene().Paint();
  }
  // Looks the control up by name, since a pointer to a freed map image cannot be tested.
  bool Alive(const std::string& name = "map") { return Scene().IndexOfName(name) >= 0; }

  TPictureWorld world;
};

using Posted = std::vector<std::string>;

// SetRepeat(false) leaves GetRepeat true, and the factory alone places the new map image in the
// scene's menu list.
TEST_F(MapImageTest, MadeByTheFactoryWithItsDefaultsAndRegistered) {
  auto* map = dynamic_cast<TVornMapImage*>(CreateComponentByType(Scene(), LT_MAPIMG));
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->GetCompoType(), 18);
  EXPECT_EQ(map->GetAlpha(), 0);
  EXPECT_EQ(map->GetBrightness(), 0);
  EXPECT_EQ(map->HoveredIndex(), -1);
  EXPECT_EQ(map->CloseState(), 0);
  EXPECT_TRUE(map->GetRepeat());
  map->SetRepeat(false);
  EXPECT_TRUE(map->GetRepeat());
  ASSERT_EQ(Scene().Menus().Count(), 1);
  EXPECT_EQ(Scene().Menus().Get(0), map);
}

// Covers both ways out: DeleteObject removes the first one from the menu list at once, and the
// second, only marked deleted, is freed by the tick; the right press that follows then posts
// nothing.
TEST_F(MapImageTest, ARightPressAfterAMapImageWasDeletedReachesNothingFreed) {
  TVornMapImage* map = Make();
  map->SetRClickScrap(true);
  map->DeleteObject();
  EXPECT_EQ(Scene().Menus().Count(), 0);
  TVornMapImage* other = Make("other");
  other->SetRClickScrap(true);
  other->MarkDeleted();
  Scene().Tick();  // freed at the end of the step
  Move(kX + 2, kY + 2);
  Press(false);
  EXPECT_EQ(Step(), Posted{});
}

// Width and height follow the first frame of the source; Scene().Paint() after the switch must
// repaint the old 20x20 area, or the red pixel at 15,15 would stay.
TEST_F(MapImageTest, SourceSizesFromTheFirstFrameAndRepaintsWhatItLeaves) {
  TVornMapImage* map = Make();
  EXPECT_EQ(map->GetWidth(), 20);
  EXPECT_EQ(map->GetHeight(), 20);
  Paint();
  EXPECT_EQ(world.At(kX + 15, kY + 15), kRed);
  // A smaller picture: the old area is repainted, so no stale pixels stay.
  map->SetSource("small.pel");
  EXPECT_EQ(map->GetWidth(), 6);
  EXPECT_EQ(map->GetHeight(), 4);
  Scene().Paint();
  EXPECT_EQ(world.At(kX + 15, kY + 15), kBack);
  EXPECT_EQ(world.At(kX + 1, kY + 1), kRed);
  // No picture at all.
  map->SetSource("");
  EXPECT_EQ(map->GetWidth(), 0);
  EXPECT_EQ(map->GetHeight(), 0);
  Scene().Paint();
  EXPECT_EQ(world.At(kX + 1, kY + 1), kBack);
}

// Region 0 covers columns 0..9, so hovering it turns those green and leaves column 10 red; the
// twin, drawn from the same cached picture, stays red inside its own region 0.
TEST_F(MapImageTest, HoverCutsTheRegionOutAndShowsTheHoverPictureInside) {
  TVornMapImage* map = Make();
  TVornMapImage* twin = Make("twin");  // the same cached picture, never hovered
  twin->SetLeft(kX + 25);
  map->SetHover(0);
  Paint();
  EXPECT_EQ(world.At(kX + 0, kY + 5), kGreen);
  EXPECT_EQ(world.At(kX + 9, kY + 19), kGreen);
  EXPECT_EQ(world.At(kX + 10, kY + 5), kRed);
  EXPECT_EQ(world.At(kX + 25 + 5, kY + 5), kRed);  // the cache's mask has no hole
  map->SetHover(-1);
  Paint();
  EXPECT_EQ(world.At(kX + 5, kY + 5), kRed);
  // The hover picture alone is not drawn while nothing is hovered.
  map->SetSource("");
  map->SetSource("map.pel");
  map->SetAlpha(0);
  map->SetHover(1);
  Paint();
  EXPECT_EQ(world.At(kX + 15, kY + 5), kBack);
}

// The mask prepared for slot 0 holds region 1 ("right", columns 10..19): 255 at column 5 where the
// main picture shows, and 0 at column 15 where it is cut out. The 77 written at 15,5 survives a
// repaint with the same hover, so no rebuild happened; release and restore reset the index to -1,
// and the next paint rebuilds the mask back to 0.
TEST_F(MapImageTest, PreparedMasksAreRebuiltOnlyForAnotherRegionAndAfterARestore) {
  TVornMapImage* map = Make();
  map->SetHover(1);
  Paint();
  TCustomDIBX* mask = map->PreparedPictureMask(0);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(map->PreparedPictureIndex(0), 1);
  EXPECT_EQ(mask->GetPixel(5, 5), 255u);
  EXPECT_EQ(mask->GetPixel(15, 5), 0u);
  mask->SetPixel(15, 5, 77);  // stays while the same region is hovered
  Paint();
  EXPECT_EQ(mask->GetPixel(15, 5), 77u);
  map->ReleaseSurfaces();
  map->RestoreSurfaces();
  EXPECT_EQ(map->PreparedPictureIndex(0), -1);
  Paint();
  EXPECT_EQ(mask->GetPixel(15, 5), 0u);
}

// Polygon coverage is walked once per region per file and kept. Three rounds of five hovers over
// two regions, on two map images sharing poly.dat, add exactly two walks, and release and restore
// add none.
TEST_F(MapImageTest, APolygonIsWalkedAtItsFirstHoverOnlyAndDrawnAsItsOutlineAtEach) {
  TVornMapImage* map = Make();
  map->SetMapSource("poly.dat");
  TVornMapImage* twin = Make("twin");  // the same file: its walks are shared
  twin->SetMapSource("poly.dat");
  twin->SetLeft(kX + 25);
  const std::int64_t walks = TRegionCoverage::Walks();
  // Counts pixels whose colour is wrong: green where the hovered region contains the point, red
  // elsewhere; index -1 expects every pixel red.
  auto drawn_as_outline = [&](int index) {
    int wrong = 0;
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 20; ++x) {
        const bool inside = index >= 0 && map->Region(index).region.Contains(x, y);
        wrong += world.At(kX + x, kY + y) != (inside ? kGreen : kRed);
      }
    }
    return wrong;
  };
  for (int round = 0; round < 3; ++round) {
    for (int index : {0, -1, 1, 0, -1}) {
      map->SetHover(index);
      Paint();
      EXPECT_EQ(drawn_as_outline(index), 0) << "round " << round << ", region " << index;
    }
  }
  // The picture and the hover picture are of one size: one walk a region.
  EXPECT_EQ(TRegionCoverage::Walks() - walks, 2);
  twin->SetHover(1);
  map->SetHover(0);
  map->ReleaseSurfaces();
  map->RestoreSurfaces();
  Paint();
  EXPECT_EQ(drawn_as_outline(0), 0);
  EXPECT_EQ(TRegionCoverage::Walks() - walks, 2);
}

// Moves inside one region post nothing more; leaving the control posts the region's out event
// before the mouse-out event.
TEST_F(MapImageTest, MouseMovesPostRegionEventsWithTextAndIndex) {
  Make();
  Move(kX + 2, kY + 2);
  EXPECT_EQ(Step(), (Posted{"p:in left 0"}));
  Move(kX + 3, kY + 3);
  EXPECT_EQ(Step(), Posted{});
  Move(kX + 12, kY + 3);  // the first region in the file wins over "all"
  EXPECT_EQ(Step(), (Posted{"p:out left 0", "p:in right 1"}));
  Move(kX + 40, kY + 3);  // off the control
  EXPECT_EQ(Step(), (Posted{"p:out right 1", "p:mouseout"}));
}

// SetHover posts an in event, so it is drained before checking that changing the file clears the
// hover with no out event.
TEST_F(MapImageTest, ChangingTheRegionFileUnhoversSilently) {
  TVornMapImage* map = Make();
  map->SetHover(0);
  Drain();
  map->SetMapSource("missing.dat");  // not in the project: no regions, no message
  EXPECT_EQ(map->HoveredIndex(), -1);
  EXPECT_EQ(map->RegionCount(), 0);
  EXPECT_EQ(Drain(), Posted{});
  // A region file that does not decode counts as one the project does not hold, with a log line.
  test::LogRecorder log;
  EXPECT_NO_THROW(map->SetMapSource("broken.dat"));
  EXPECT_EQ(map->RegionCount(), 0);
  EXPECT_TRUE(log.Contains("broken.dat"));
  map->SetMapSource("map.dat");
  EXPECT_EQ(map->RegionCount(), 3);
  EXPECT_EQ(map->Region(2).text, "all");
}

// The first step hovers "right"; the press then selects it, and both the event arguments and the
// current params carry its text and index.
TEST_F(MapImageTest, LeftPressSelectsTheHoveredRegion) {
  Make();
  Move(kX + 12, kY + 2);
  Step();
  Press(true);
  EXPECT_EQ(Step(), (Posted{"p:sel right 1"}));
  EXPECT_EQ(SelText(), "right");
  EXPECT_EQ(SelIndex(), 1);
  Release();
  Step();
}

// LBtnDown is called directly, bypassing scene input: IM_NONE and IM_RCLICK select, while pausing
// or IM_LCLICK blocks the selection.
TEST_F(MapImageTest, PressModesAndPauseDecideTheSelection) {
  struct Case {
    std::uint8_t mode;
    bool paused;
    bool selects;
  };
  for (const Case& c : {Case{IM_NONE, false, true}, Case{IM_RCLICK, false, true}, Case{IM_NONE, true, false},
                        Case{IM_LCLICK, false, false}}) {
    TVornMapImage* map = Make();
    map->SetIgnoreMouse(c.mode);
    map->SetPaused(c.paused);
    map->SetHover(0);
    Drain();
    map->LBtnDown();
    EXPECT_EQ(Drain(), c.selects ? Posted{"p:sel left 0"} : Posted{}) << int{c.mode} << c.paused;
    map->DeleteObject();
  }
}

// The first press selects and blocks events at once, so the second press and the hover change post
// nothing. The first tick moves to kMapClosed with the object still alive, and the second tick
// deletes it.
TEST_F(MapImageTest, AutoScrapSelectsOnceBlocksAtOnceAndGoesTwoTicksLater) {
  TVornMapImage* map = Make();
  map->SetAutoScrap(true);
  map->SetHover(0);
  Drain();
  map->LBtnDown();
  EXPECT_TRUE(map->IsEventBlocked());
  map->LBtnDown();
  map->SetHover(1);
  EXPECT_EQ(Drain(), Posted{"p:sel left 0"});
  Scene().Tick();
  EXPECT_TRUE(Alive());
  EXPECT_EQ(map->CloseState(), kMapClosed);
  Scene().Tick();
  EXPECT_FALSE(Alive());
}

TEST_F(MapImageTest, ASelectionWaitingInTheQueueIsNotPostedAgain) {
  TVornMapImage* map = Make();
  map->SetHover(0);
  Drain();
  // The second Select finds the first selection still queued and posts nothing.
  map->Select();
  map->Select();
  EXPECT_EQ(Drain(), Posted{"p:sel left 0"});
}

TEST_F(MapImageTest, RightPressCancelsInModesThatTakeIt) {
  struct Case {
    std::uint8_t mode;
    bool cancels;
  };
  // Mode 4 (IM_RCLICK) lets right presses through: the scene does not even offer it one.
  for (const Case& c : {Case{IM_NONE, true}, Case{IM_LCLICK, true}, Case{IM_RCLICK, false}}) {
    TVornMapImage* map = Make();
    map->SetRClickScrap(true);
    map->SetIgnoreMouse(c.mode);
    map->SetOnRBtnDown("p:rdown");
    // Seeds a selection so the cancel can be seen clearing it to "" and -1, or leaving index 5
    // when the mode lets the right press through.
    CurrentParams()->SetSelectedText("old");
    CurrentParams()->SetSelectedIndex(5);
    Move(kX + 2, kY + 2);
    Press(false);
    const Posted posted = Step();
    Release();
    Step();
    if (c.cancels) {
      EXPECT_EQ(posted, Posted{}) << int{c.mode};  // consumed: no right-down either
      EXPECT_EQ(SelText(), "");
      EXPECT_EQ(SelIndex(), -1);
      EXPECT_EQ(map->CloseState(), kMapClosing);
      EXPECT_TRUE(map->IsEventBlocked());
    } else {
      EXPECT_EQ(map->CloseState(), 0) << int{c.mode};
      EXPECT_EQ(SelIndex(), 5);
    }
    map->DeleteObject();
  }
  TVornMapImage* map = Make();
  map->SetRClickScrap(true);
  map->SetHover(0);
  // The first cancel blocks events, so a second cancel on the same map image returns false.
  map->RightClickCancel();
  EXPECT_FALSE(map->RightClickCancel());  // already blocked
}

// Three regions: from none, Up gives 2, Up 1, Left 0, Left wraps to 2, Down wraps to 0, Right 1,
// Down 2, Down 0. Left acts as Up and Right as Down. Releasing the key after each step makes the
// next Key call a fresh press.
TEST_F(MapImageTest, CursorKeysWrapAroundTheRegions) {
  TVornMapImage* map = Make();
  map->SetHandleKey(true);
  Scene().SetFocusedControl(map);
  Drain();
  struct Case {
    int key;
    int hovered;
  };
  // From none, Up goes to the last region and Down to the first.
  for (const Case& c : {Case{kVkUp, 2}, Case{kVkUp, 1}, Case{kVkLeft, 0}, Case{kVkLeft, 2}, Case{kVkDown, 0},
                        Case{kVkRight, 1}, Case{kVkDown, 2}, Case{kVkDown, 0}}) {
    Key(c.key);
    Step();
    Scene().SetKeyDown(c.key, false);
    EXPECT_EQ(map->HoveredIndex(), c.hovered) << c.key;
  }
  map->SetHover(-1);
  Key(kVkDown);
  Step();
  Scene().SetKeyDown(kVkDown, false);
  EXPECT_EQ(map->HoveredIndex(), 0);
}

// Both events come from one step, the selection before the key-repeat event.
TEST_F(MapImageTest, EnterSelectsAndTheKeyRepeatEventFollows) {
  TVornMapImage* map = Make();
  map->SetHandleKey(true);
  Scene().SetFocusedControl(map);
  map->SetHover(1);
  Drain();
  Key(kVkReturn);
  EXPECT_EQ(Step(), (Posted{"p:sel right 1", "p:key"}));
  EXPECT_EQ(SelIndex(), 1);
}

// Escape posts only the key event; the map image starts closing with events still open and the
// selection cleared. The first tick blocks events and the second deletes it, in both click modes.
TEST_F(MapImageTest, EscapeClosesInEitherClickModeAndTheNextTickBlocks) {
  for (std::uint8_t mode : {IM_LCLICK, IM_RCLICK}) {
    TVornMapImage* map = Make();
    map->SetRClickScrap(true);
    map->SetIgnoreMouse(mode);
    map->SetHandleKey(true);
    Scene().SetFocusedControl(map);
    map->SetHover(0);
    CurrentParams()->SetSelectedIndex(3);
    Drain();
    Key(kVkEscape);
    EXPECT_EQ(Step(), Posted{"p:key"}) << int{mode};
    Scene().SetKeyDown(kVkEscape, false);
    EXPECT_EQ(map->CloseState(), kMapClosing);
    EXPECT_FALSE(map->IsEventBlocked());
    EXPECT_EQ(SelText(), "");
    EXPECT_EQ(SelIndex(), -1);
    Scene().Tick();
    EXPECT_TRUE(map->IsEventBlocked());
    Scene().Tick();
    EXPECT_FALSE(Alive()) << int{mode};
  }
}

// Without right-click scrap, Escape posts only the key event and never starts closing.
TEST_F(MapImageTest, EscapeWithoutRightClickScrapDoesNothing) {
  TVornMapImage* map = Make();
  map->SetHandleKey(true);
  Scene().SetFocusedControl(map);
  Drain();
  Key(kVkEscape);
  EXPECT_EQ(Step(), Posted{"p:key"});
  EXPECT_EQ(map->CloseState(), 0);
}

// A tick of 60 passes the 50-unit hover frame, so only the hovered box is dirtied: region 1,
// columns 10..19, gives x from kX+10 to kX+20 over the full height. Pausing the animation dirties
// nothing, and deleting dirties the whole 20x20 picture.
TEST_F(MapImageTest, TickAnimatesTheHoverPictureOnlyInsideTheHoveredBox) {
  TVornMapImage* map = Make();
  map->SetHover(1);
  world.Clear(kBack);
  FrameDelta = 60;
  Scene().Tick();
  TClipList& dirty = Scene().ActiveLayer()->DirtyRects();
  ASSERT_EQ(dirty.Count(), 1);
  EXPECT_EQ(dirty.GetRect(0), (TRect{kX + 10, kY, kX + 20, kY + 20}));
  map->SetAniPaused(true);
  world.Clear(kBack);
  Scene().Tick();
  EXPECT_EQ(dirty.Count(), 0);
  map->DeleteObject();  // a freed map image leaves no picture behind
  ASSERT_EQ(dirty.Count(), 1);
  EXPECT_EQ(dirty.GetRect(0), (TRect{kX, kY, kX + 20, kY + 20}));
}

// Paused, two ticks neither advance the closing state nor delete the control.
TEST_F(MapImageTest, PausedMapImageIsNotTicked) {
  TVornMapImage* map = Make();
  map->SetRClickScrap(true);
  map->RightClickCancel();
  map->SetPaused(true);
  Scene().Tick();
  Scene().Tick();
  EXPECT_TRUE(Alive());
  EXPECT_EQ(map->CloseState(), kMapClosing);
}

// ---- record ----

using Bytes = std::vector<std::uint8_t>;

// Writes four bytes, least significant first: -20 becomes EC FF FF FF.
void Int(Bytes& out, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int s = 0; s < 32; s += 8) out.push_back(static_cast<std::uint8_t>(u >> s));
}
// A four-byte length, then the characters with no terminator.
void Str(Bytes& out, const std::string& s) {
  Int(out, static_cast<std::int32_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}

// The map image's fields after the control record: sources, alpha, brightness, map in and out,
// auto scrap, right-click scrap, then above 103 idle, paused, select, and above 114 the close
// state.
Bytes MapFields(std::int32_t version) {
  Bytes out;
  Str(out, "map.pel");
  Str(out, "hover.pel");
  Str(out, "map.dat");
  Int(out, 128);
  Int(out, -20);
  Str(out, "p:in");
  Str(out, "p:out");
  // Auto scrap and right-click scrap are one byte each, not four.
  out.push_back(1);
  out.push_back(1);
  if (version > 103) {
    Str(out, "p:idle");
    // The paused flag, also a single byte, between the idle and select labels.
    out.push_back(1);
    Str(out, "p:sel");
  }
  if (version > 114) Int(out, kMapClosing);
  return out;
}

// Version 103 has neither later block, 104 and 114 add idle, paused and select, and 115 and 134
// add the close state. A remaining count of 0 shows the loader reads exactly the fields written
// for each version. Three regions show map.dat was loaded as part of the load. At 134, saving must
// reproduce the record byte for byte.
TEST_F(MapImageTest, RecordAtEachVersion) {
  for (std::int32_t version : {103, 104, 114, 115, 134}) {
    fixture::SavedComponent component;
    component.kind = LT_MAPIMG;
    component.name = "saved";
    component.control.width = 20;  // what the picture sizes it to
    component.control.height = 20;
    Bytes record = fixture::ComponentRecordBytes(component, version);
    const Bytes fields = MapFields(version);
    record.insert(record.end(), fields.begin(), fields.end());
    auto* map = CreateObject<TVornMapImage>(Scene());
    TMemoryStream stream(record);
    map->LoadFromStream(stream, version);
    EXPECT_EQ(stream.Remaining(), 0) << version;
    EXPECT_EQ(map->GetSource(), "map.pel");
    EXPECT_EQ(map->GetWidth(), 20);
    EXPECT_EQ(map->GetHoverSource(), "hover.pel");
    EXPECT_EQ(map->RegionCount(), 3);
    EXPECT_EQ(map->GetAlpha(), 128);
    EXPECT_EQ(map->GetBrightness(), -20);
    EXPECT_EQ(map->GetOnMapIn(), "p:in");
    EXPECT_EQ(map->GetOnMapOut(), "p:out");
    EXPECT_TRUE(map->GetAutoScrap());
    EXPECT_TRUE(map->GetRClickScrap());
    EXPECT_EQ(map->GetOnIdle(), version > 103 ? "p:idle" : "");
    EXPECT_EQ(map->GetPaused(), version > 103);
    EXPECT_EQ(map->GetOnSelect(), version > 103 ? "p:sel" : "");
    EXPECT_EQ(map->CloseState(), version > 114 ? kMapClosing : 0);
    if (version == 134) {
      TMemoryStream again;
      map->SaveToStream(again);
      EXPECT_EQ(again.Bytes(), record);
    }
    map->DeleteObject();
  }
}

}  // namespace
}  // namespace vorn
