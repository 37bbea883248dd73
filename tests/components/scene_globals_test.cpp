/*
 * Tests the creation and freeing of the scene globals. CreateSceneGlobals builds the scene Bases
 * on a test screen, an empty clip manager and two shared patterns: a 2x2 highlight and a 32x32
 * checkerboard. FreeSceneGlobals frees them in a fixed order, which is traced through the debug
 * trace recorder, and clears the pointers. The fixture's destructor frees them as well, so no test
 * sees another test's globals.
 */
#include "components/scene_globals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/vorn_base_list.h"
#include "foundation/debug_trace.h"
#include "graphics/custom_dibx.h"
#include "graphics/memory_dibx.h"
#include "support/test_scene_screen.h"

namespace vorn {
namespace {

class SceneGlobals : public ::testing::Test {
 protected:
  ~SceneGlobals() override { FreeSceneGlobals(); }
  // A 64x48 surface at 16 bits serves as the screen; the scene must draw straight onto it and
  // report its bit count.
  TMemoryDIBX screen_surface{64, 48, 16};
  test::TTestSceneScreen screen{&screen_surface, 16};
};

TEST_F(SceneGlobals, CreateSceneMakesTheSceneOnTheScreenAndThePatterns) {
  CreateSceneGlobals(screen);
  ASSERT_NE(Bases, nullptr);
  ASSERT_NE(ClipMan, nullptr);
  EXPECT_EQ(ClipMan->Count(), 0);
  EXPECT_EQ(Bases->GetSceneSurface(), &screen_surface);
  EXPECT_EQ(Bases->GetScreenBitCount(), 16);
  // Giving the scene a size makes its layers. The active layer draws on the screen surface itself,
  // while the other layer gets its own surface at the screen's 16 bits.
  Bases->SetWidth(64);
  Bases->SetHeight(48);
  EXPECT_EQ(Bases->ActiveLayer()->GetSurface(), &screen_surface);
  EXPECT_EQ(Bases->OtherLayer()->LayerSurface()->GetBitCount(), 16);

  // The highlight pattern, shared by the scene: white on the diagonal, black off it.
  ASSERT_NE(SelRectDIB, nullptr);
  EXPECT_EQ(Bases->SelRectDIB(), SelRectDIB);
  EXPECT_EQ(SelRectDIB->GetWidth(), 2);
  EXPECT_EQ(SelRectDIB->GetHeight(), 2);
  EXPECT_EQ(SelRectDIB->GetBitCount(), 32);
  EXPECT_EQ(SelRectDIB->GetPixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(SelRectDIB->GetPixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(SelRectDIB->GetPixel(1, 0) & 0xFFFFFF, 0u);
  EXPECT_EQ(SelRectDIB->GetPixel(0, 1) & 0xFFFFFF, 0u);

  // The checkerboard: light squares top left and bottom right.
  ASSERT_NE(TransBGDIB, nullptr);
  EXPECT_EQ(TransBGDIB->GetWidth(), 32);
  EXPECT_EQ(TransBGDIB->GetHeight(), 32);
  EXPECT_EQ(TransBGDIB->GetBitCount(), 32);
  const struct {
    int x, y;
    std::uint32_t colour;
  } cells[] = {{0, 0, 0xC0C0C0}, {15, 15, 0xC0C0C0}, {16, 0, 0x808080}, {0, 16, 0x808080},
               {16, 16, 0xC0C0C0}, {31, 31, 0xC0C0C0}, {31, 0, 0x808080}, {15, 16, 0x808080}};
  // The squares are 16 pixels wide: (15,15) and (16,16) are both light and (15,16) is dark, so
  // each edge falls between 15 and 16.
  for (const auto& cell : cells) {
    EXPECT_EQ(TransBGDIB->GetPixel(cell.x, cell.y) & 0xFFFFFF, cell.colour) << cell.x << "," << cell.y;
  }
}

TEST_F(SceneGlobals, FreedInTheShutdownOrder) {
  CreateSceneGlobals(screen);
  std::vector<std::string> steps;
  // The recorder is swapped in so each freeing step is captured, and the previous one is put back
  // afterwards.
  DebugTraceRecorder previous = SetDebugTraceRecorder([&steps](std::string_view step) { steps.emplace_back(step); });
  FreeSceneGlobals();
  FreeSceneGlobals();  // nothing left: nothing traced again
  SetDebugTraceRecorder(std::move(previous));
  // Text parts are freed first, then the scene, then both patterns, and the picture cache and clip
  // manager last.
  EXPECT_EQ(steps, (std::vector<std::string>{"TextRead.Free", "TextHistory.Free", "Bases.Free", "SelRectDIB.Free", "TransBGDIB.Free", "PelkMan.Free", "ClipMan.Free"}));
  EXPECT_EQ(Bases, nullptr);
  EXPECT_EQ(SelRectDIB, nullptr);
  EXPECT_EQ(TransBGDIB, nullptr);
  EXPECT_EQ(ClipMan, nullptr);
}

}  // namespace
}  // namespace vorn
