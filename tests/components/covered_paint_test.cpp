// A paint leaves out what opaque components painted after it cover, and bounds what one paint of
// a scene draws: the pixels of a scene stay those a paint of every component gives.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "components/box.h"
#include "components/paint_cover.h"
#include "components/vorn_base_list.h"
#include "components/vorn_custom_image.h"
#include "components/vorn_fire.h"
#include "components/vorn_tile.h"
#include "foundation/script_location.h"
#include "graphics/memory_dibx.h"
#include "support/log_recorder.h"
#include "support/recording_dibx.h"
#include "support/test_scene_screen.h"

namespace vorn {
namespace {

TEST(CoverSet, HoldsTheLargeRectanglesAndJoinsThoseThatMakeOne) {
  struct Case {
    const char* what;
    std::vector<TRect> added;
    TRect asked;
    bool covered;
  };
  const Case cases[] = {
      {"nothing held", {}, {0, 0, 1, 1}, false},
      {"an empty rectangle", {}, {5, 5, 5, 9}, true},
      {"within one", {{0, 0, 10, 10}}, {2, 2, 10, 10}, true},
      {"past its edge", {{0, 0, 10, 10}}, {2, 2, 11, 10}, false},
      {"across two apart", {{0, 0, 10, 10}, {20, 0, 30, 10}}, {5, 0, 25, 10}, false},
      {"across two side by side", {{0, 0, 10, 10}, {10, 0, 30, 10}}, {5, 0, 25, 10}, true},
      {"across two one above the other", {{0, 10, 10, 20}, {0, 0, 10, 10}}, {0, 5, 10, 15}, true},
      {"across halves of other rows", {{0, 0, 10, 10}, {10, 1, 30, 10}}, {5, 2, 25, 9}, false},
      {"across four quarters", {{0, 0, 5, 5}, {5, 5, 10, 10}, {5, 0, 10, 5}, {0, 5, 5, 10}}, {1, 1, 9, 9}, true},
      // The fifth rectangle takes the place of the smallest.
      {"the largest kept", {{0, 0, 2, 2}, {10, 0, 12, 2}, {20, 0, 22, 2}, {30, 0, 32, 2}, {0, 10, 50, 60}},
       {0, 10, 50, 60}, true},
      {"the smallest dropped", {{0, 0, 2, 2}, {10, 0, 13, 3}, {20, 0, 24, 4}, {30, 0, 35, 5}, {0, 10, 50, 60}},
       {0, 0, 2, 2}, false},
      {"a smaller one not taken", {{0, 0, 20, 20}, {30, 0, 50, 20}, {60, 0, 80, 20}, {90, 0, 110, 20}, {0, 30, 2, 32}},
       {0, 30, 2, 32}, false},
  };
  for (const Case& c : cases) {
    TCoverSet set;
    for (const TRect& r : c.added) set.Add(r);
    EXPECT_LE(set.Count(), TCoverSet::kMaxRects) << c.what;
    EXPECT_EQ(set.Covers(c.asked), c.covered) << c.what;
  }
}

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Counts its paints; draws nothing of its own.
class TCountingControl : public TVornControl {
 public:
  using TVornControl::TVornControl;
  void Paint() override {
    ++paints;
    TVornControl::Paint();
  }
  int paints = 0;
};

// A scene of kWidth x kHeight drawing on a surface that records its drawing calls, and pictures
// made by hand.
class CoveredPaint : public ::testing::Test {
 public:
  explicit CoveredPaint(int bit_count = 32) : surface(kWidth, kHeight, bit_count), screen(&surface, bit_count) {
    scene.SetScreen(&screen);
    scene.SetWidth(kWidth);
    scene.SetHeight(kHeight);
  }
  ~CoveredPaint() override { scene.ResetScene(); }

  TVornBase* Layer() { return scene.ActiveLayer(); }
  // A 32-bit picture whose pixels tell their place apart.
  TMemoryDIBX* Picture(int w, int h, std::uint32_t seed = 1) {
    auto* picture = pictures.emplace_back(std::make_unique<TMemoryDIBX>(w, h, 32)).get();
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        picture->SetPixel(x, y, (seed * 0x9E3779B1u + static_cast<std::uint32_t>(x) * 0x51u +
                                 static_cast<std::uint32_t>(y) * 0x3F00u) & 0xFFFFFFu);
      }
    }
    return picture;
  }
  // An 8-bit mask of three levels.
  TMemoryDIBX* Mask(int w, int h) {
    auto* mask = pictures.emplace_back(std::make_unique<TMemoryDIBX>(w, h, 8)).get();
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) mask->SetPixel(x, y, static_cast<std::uint32_t>((x + y) % 3 * 127));
    }
    return mask;
  }
  template <typename T>
  T* Make(TVornControl* parent, TRect bounds) {
    auto* control = CreateObject<T>(scene);
    control->SetParent(parent != nullptr ? parent : Layer());
    control->SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
    return control;
  }
  TVornBox* Box(TVornControl* parent, TRect bounds, std::int32_t color, std::int32_t alpha) {
    auto* box = Make<TVornBox>(parent, bounds);
    box->SetColor(color);
    box->SetAlpha(alpha);
    return box;
  }
  TVornCustomImage* Image(TVornControl* parent, TRect bounds, TCustomDIBX* picture) {
    auto* image = Make<TVornCustomImage>(parent, bounds);
    image->SetExternalSurface(picture);
    return image;
  }
  TVornTile* Tile(TVornControl* parent, TRect bounds, TCustomDIBX* picture) {
    auto* tile = Make<TVornTile>(parent, bounds);
    tile->SetExternalSurface(picture);
    return tile;
  }
  // The whole layer painted once, as a frame paints it.
  void PaintAll() {
    Layer()->InvalidateAll();
    surface.Calls.clear();
    scene.Paint();
    Layer()->DirtyRects().Clear();
  }
  std::vector<std::uint32_t> Pixels() {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) pixels.push_back(surface.GetPixel(x, y));
    }
    return pixels;
  }

  test::RecordingDIBX surface;
  test::TTestSceneScreen screen;
  TVornBaseList scene;
  std::vector<std::unique_ptr<TMemoryDIBX>> pictures;
};

// A component of the whole layer under each kind of component over the whole layer: painted
// unless what lies over it draws every pixel there.
TEST_F(CoveredPaint, WhatAnOpaqueComponentCoversIsNotPainted) {
  const TRect whole{0, 0, kWidth, kHeight};
  struct Case {
    const char* what;
    std::function<void(CoveredPaint&)> cover;
    bool painted;
  };
  const Case cases[] = {
      {"nothing over it", [](CoveredPaint&) {}, true},
      {"an opaque box", [&](CoveredPaint& t) { t.Box(nullptr, whole, 0x123456, 255); }, false},
      {"a half-opaque box", [&](CoveredPaint& t) { t.Box(nullptr, whole, 0x123456, 128); }, true},
      {"an added box", [&](CoveredPaint& t) { t.Box(nullptr, whole, 0x123456, 300); }, true},
      {"a box without a colour", [&](CoveredPaint& t) { t.Box(nullptr, whole, -1, 255); }, true},
      {"a box with a border", [&](CoveredPaint& t) { t.Box(nullptr, whole, 0x123456, 255)->SetBorderWidth(2); }, true},
      {"a box short of the layer", [&](CoveredPaint& t) { t.Box(nullptr, {0, 0, kWidth, kHeight - 1}, 0x123456, 255); },
       true},
      {"a hidden box", [&](CoveredPaint& t) { t.Box(nullptr, whole, 0x123456, 255)->SetVisible(false); }, true},
      {"a box clipped",
       [&](CoveredPaint& t) {
         TVornBox* box = t.Box(nullptr, whole, 0x123456, 255);
         box->SetClipWidth(kWidth - 1);
         box->SetClipHeight(kHeight);
       },
       true},
      {"an opaque picture", [&](CoveredPaint& t) { t.Image(nullptr, whole, t.Picture(kWidth, kHeight)); }, false},
      {"an opaque picture stretched", [&](CoveredPaint& t) { t.Image(nullptr, whole, t.Picture(7, 5)); }, false},
      {"a keyed picture",
       [&](CoveredPaint& t) {
         TMemoryDIBX* picture = t.Picture(kWidth, kHeight);
         picture->ColorKey = static_cast<std::int32_t>(picture->GetPixel(3, 3));
         t.Image(nullptr, whole, picture);
       },
       true},
      {"a masked picture",
       [&](CoveredPaint& t) { t.Image(nullptr, whole, t.Picture(kWidth, kHeight))->SetExternalMask(t.Mask(kWidth, kHeight)); },
       true},
      {"a half-opaque picture", [&](CoveredPaint& t) { t.Image(nullptr, whole, t.Picture(kWidth, kHeight))->SetAlpha(128); },
       true},
      {"a turned picture", [&](CoveredPaint& t) { t.Image(nullptr, whole, t.Picture(kWidth, kHeight))->SetAngle(128); },
       true},
      {"a picture of pieces",
       [&](CoveredPaint& t) {
         TMemoryDIBX* picture = t.Picture(kWidth, kHeight);
         picture->Rects1 = {{0, 0, kWidth, kHeight}};
         t.Image(nullptr, whole, picture);
       },
       true},
      {"an opaque tile", [&](CoveredPaint& t) { t.Tile(nullptr, whole, t.Picture(5, 3)); }, false},
      {"a zoomed tile", [&](CoveredPaint& t) { t.Tile(nullptr, whole, t.Picture(5, 3))->SetZoomX(512); }, true},
      {"a tile with gaps", [&](CoveredPaint& t) { t.Tile(nullptr, whole, t.Picture(5, 3))->SetDistanceX(9); }, true},
      {"a half-opaque tile", [&](CoveredPaint& t) { t.Tile(nullptr, whole, t.Picture(5, 3))->SetAlpha(128); }, true},
      // Only a sibling painted after it covers it: a child of another control does not.
      {"an opaque box inside a clear one",
       [&](CoveredPaint& t) { t.Box(t.Box(nullptr, whole, -1, 255), whole, 0x123456, 255); }, true},
  };
  for (const Case& c : cases) {
    scene.ResetScene();
    auto* below = Make<TCountingControl>(nullptr, whole);
    auto* below_child = Make<TCountingControl>(below, {1, 1, 5, 5});
    c.cover(*this);
    PaintAll();
    EXPECT_EQ(below->paints > 0, c.painted) << c.what;
    EXPECT_EQ(below_child->paints > 0, c.painted) << c.what;
  }
}

// Stacks of boxes, pictures and tiles in every state, nested and clipped, painted with the
// skipping and by a paint of every component: the same pixels, at 32 and at 16 bits, while the
// skipping leaves drawing out.
class CoveredPaintPixels : public CoveredPaint, public ::testing::WithParamInterface<int> {
 protected:
  CoveredPaintPixels() : CoveredPaint(GetParam()) {}

  TRect RandomRect(std::mt19937& random) {
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // Often the whole layer, so that covers are common.
    if (pick(0, 2) == 0) return {0, 0, kWidth, kHeight};
    const int left = pick(-8, kWidth - 4);
    const int top = pick(-8, kHeight - 4);
    return {left, top, left + pick(1, kWidth), top + pick(1, kHeight)};
  }
  void AddRandomComponent(std::mt19937& random, TVornControl* parent, int depth) {
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const TRect bounds = RandomRect(random);
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    const std::int32_t alphas[] = {255, 255, 255, 128, 300};
    const std::int32_t alpha = alphas[pick(0, 4)];
    TVornControl* made = nullptr;
    switch (pick(0, 2)) {
      case 0: {
        TVornBox* box = Box(parent, bounds, pick(0, 3) == 0 ? -1 : pick(0, 0xFFFFFF), alpha);
        if (pick(0, 3) == 0) box->SetBorderWidth(pick(1, 3));
        if (pick(0, 3) == 0) box->SetBorderColor(-1);
        made = box;
        break;
      }
      case 1: {
        // Its own size, or stretched to the rectangle.
        const bool own = pick(0, 1) == 0;
        TMemoryDIBX* picture =
            Picture(own ? width : pick(1, 40), own ? height : pick(1, 30), static_cast<std::uint32_t>(pick(1, 1000)));
        TVornCustomImage* image = Image(parent, bounds, picture);
        image->SetAlpha(alpha);
        if (pick(0, 4) == 0) picture->ColorKey = static_cast<std::int32_t>(picture->GetPixel(0, 0));
        if (pick(0, 4) == 0) image->SetExternalMask(Mask(picture->GetWidth(), picture->GetHeight()));
        if (pick(0, 5) == 0) image->SetAngle(pick(1, 255));
        if (pick(0, 5) == 0) picture->Rects1 = {{0, 0, picture->GetWidth() / 2 + 1, picture->GetHeight()}};
        image->SetFlipH(pick(0, 3) == 0);
        image->SetFlipV(pick(0, 3) == 0);
        made = image;
        break;
      }
      default: {
        TMemoryDIBX* picture = Picture(pick(1, 12), pick(1, 9), static_cast<std::uint32_t>(pick(1, 1000)));
        TVornTile* tile = Tile(parent, bounds, picture);
        tile->SetAlpha(alpha);
        if (pick(0, 4) == 0) tile->SetZoomX(pick(64, 700));
        if (pick(0, 4) == 0) tile->SetDistanceY(pick(1, 20));
        if (pick(0, 4) == 0) picture->ColorKey = static_cast<std::int32_t>(picture->GetPixel(0, 0));
        tile->SetScrollX(pick(-9, 9));
        tile->SetFlipH(pick(0, 3) == 0);
        made = tile;
        break;
      }
    }
    if (pick(0, 4) == 0) {
      made->SetClipLeft(pick(-4, 20));
      made->SetClipTop(pick(-4, 20));
      made->SetClipWidth(pick(1, kWidth));
      made->SetClipHeight(pick(1, kHeight));
    }
    if (pick(0, 6) == 0) made->SetVisible(false);
    if (depth < 2 && pick(0, 3) == 0) {
      for (int n = pick(1, 3); n > 0; --n) AddRandomComponent(random, made, depth + 1);
    }
  }
};

TEST_P(CoveredPaintPixels, AreThoseOfAPaintOfEveryComponent) {
  std::mt19937 random(GetParam());
  std::size_t calls_skipping = 0;
  std::size_t calls_all = 0;
  for (int round = 0; round < 600; ++round) {
    SCOPED_TRACE("scene " + std::to_string(round));
    scene.ResetScene();
    pictures.clear();
    Layer()->SetColor(0x203040);
    const int count = std::uniform_int_distribution<int>(2, 7)(random);
    for (int i = 0; i < count; ++i) AddRandomComponent(random, nullptr, 0);
    surface.Fill(0);
    PaintAll();
    calls_skipping += surface.Calls.size();
    const std::vector<std::uint32_t> skipping = Pixels();
    surface.Fill(0);
    {
      const TPaintEveryComponent every;
      PaintAll();
    }
    calls_all += surface.Calls.size();
    ASSERT_EQ(skipping, Pixels());
  }
  EXPECT_LT(calls_skipping * 10, calls_all * 9) << calls_skipping << " drawing calls against " << calls_all;
}

INSTANTIATE_TEST_SUITE_P(Depths, CoveredPaintPixels, ::testing::Values(32, 16));

// What one paint draws is bounded: past the figure, the components painted after are drawn as
// nothing, told in one line naming the first of them and the command that made it; a covered
// component costs nothing of it, and the next paint starts afresh.
TEST_F(CoveredPaint, APaintDrawsAsManyPixelsAsItsFigureAndTellsOfTheRest) {
  const TRect whole{0, 0, kWidth, kHeight};
  const std::int64_t screen = std::int64_t{kWidth} * kHeight;
  // Made empty, a fire over the whole layer draws nothing and costs nothing.
  {
    const test::LogRecorder told_apart;
    auto* fire = Make<TVornFire>(nullptr, whole);
    fire->SetName("a fire");
    fire->SetOrigWidth(65536);
    fire->SetOrigHeight(32768);
    ASSERT_TRUE(fire->IsMadeEmpty());
  }
  {
    // Added colour: each box draws, whatever lies under it. Painted in the order of their names.
    const ScopedScriptLocation at("start.vsb", 7);
    for (int i = 0; i < 6; ++i) Box(nullptr, whole, 0x010203, 300)->SetName("added" + std::to_string(i));
  }
  test::LogRecorder log;
  scene.Tick();
  for (int paint = 0; paint < 2; ++paint) {
    const TScenePaintWork work(3 * screen + screen / 2);
    PaintAll();
    EXPECT_EQ(surface.Count("AddColorRect"), 3) << paint;
  }
  const std::vector<std::string> lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("component added3 and those painted after it pass the 268435456 pixels"), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[0].find("drawn as nothing (start.vsb line 7)"), std::string::npos) << lines[0];

  // Under an opaque box over them all, none of them costs anything.
  Box(nullptr, whole, 0x405060, 255)->SetName("top");
  {
    const TScenePaintWork work(screen);
    PaintAll();
  }
  EXPECT_EQ(surface.Count("AddColorRect"), 0);
  EXPECT_EQ(surface.Named("FillRect").back().rect, whole);
  EXPECT_EQ(log.Lines().size(), 1u);
}

}  // namespace
}  // namespace vorn
