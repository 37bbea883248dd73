#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fixture/pel_fixture.h"
#include "foundation/memory_gate.h"
#include "foundation/stream.h"
#include "graphics/dibx.h"
#include "graphics/pelk_frame_list.h"

namespace vorn {
namespace {

TEST(TPelkFrameAssign, WidensTo32BitsWithTheTopByteClear) {
  TPelkFrameList list;
  TPelkFrame& frame = list.AddFrame();
  frame.Composite().SetSize(2, 2, 24);
  frame.Composite().FillRectPixel(MakeRect(1, 0, 2, 1), 0x112233);
  TDIBX surface;
  surface.SetSize(1, 1, 32);
  frame.AssignTo(surface);
  EXPECT_EQ(surface.GetWidth(), 2);
  EXPECT_EQ(surface.GetHeight(), 2);
  EXPECT_EQ(surface.GetBitCount(), 32);
  EXPECT_EQ(surface.GetPixel(1, 0), 0x00112233u);
  EXPECT_EQ(surface.GetPixel(0, 1), 0u);

  TPelkFrame& wide = list.AddFrame();
  wide.Composite().SetSize(1, 1, 32);
  wide.Composite().SetPixel(0, 0, 0xFF445566u);
  wide.AssignTo(surface);
  EXPECT_EQ(surface.GetPixel(0, 0), 0x00445566u);
}

TEST(TPelkFrameAssign, OtherDepthsGoThroughColours) {
  TPelkFrameList list;
  TPelkFrame& frame = list.AddFrame();
  frame.Composite().SetSize(2, 1, 24);
  frame.Composite().FillRectPixel(MakeRect(0, 0, 1, 1), 0xFF0000);
  TDIBX surface;
  surface.SetSize(1, 1, 16);
  frame.AssignTo(surface);
  EXPECT_EQ(surface.GetBitCount(), 16);
  EXPECT_EQ(surface.GetPixel(0, 0), static_cast<std::uint32_t>(surface.ColorToPixel(0x0000FF)));
  EXPECT_EQ(surface.GetPixel(1, 0), 0u);
}

TEST(TPelkFrameAssign, AlphaPlaneToAnEightBitSurface) {
  TPelkFrameList list;
  TPelkFrame& frame = list.AddFrame();
  frame.Composite().SetSize(3, 2, 24);
  TDIBX target;
  frame.AssignAlphaTo(target);
  EXPECT_TRUE(target.IsEmpty());
  frame.Composite().EnsureAlphaPlane();
  frame.Composite().Alpha()->FillRectPixel(MakeRect(2, 1, 3, 2), 150);
  frame.AssignAlphaTo(target);
  EXPECT_EQ(target.GetBitCount(), 8);
  EXPECT_EQ(target.GetWidth(), 3);
  EXPECT_EQ(target.GetPixel(2, 1), 150u);
  EXPECT_EQ(target.GetPixel(0, 0), 0u);
}

// A frame no visible layer draws on holds its background: shown, it is the surface filled as the
// composite made at full size would fill it, at every depth of frame and surface; a frame with
// only a hidden layer is the same, and a key or a trimmed copy sees the made composite.
TEST(TPelkFrameAssign, AFrameNoLayerCoversShowsAsItsMadeBackground) {
  struct Case {
    int frameDepth;
    int surfaceDepth;
    std::uint32_t background;
    bool hiddenLayer;
  };
  const Case cases[] = {
      {32, 32, 0x00336699, false}, {24, 32, 0x00336699, false}, {24, 24, 0x00010203, false},
      {32, 16, 0x00FF8040, false}, {16, 32, 0x00FF8040, false}, {15, 16, 0x0080C0FF, false},
      {8, 32, 0x00F0E0D0, false},  {8, 8, 0x00000000, false},   {4, 32, 0x00C0C0C0, false},
      {24, 32, 0x00FFFFFF, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("frame " + std::to_string(c.frameDepth) + " bits onto " + std::to_string(c.surfaceDepth) +
                 (c.hiddenLayer ? ", a hidden layer" : ""));
    fixture::PelFixtureImage image;
    image.background = c.background;
    fixture::PelFixtureFrame frame;
    frame.width = 37;
    frame.height = 5;
    frame.depth = c.frameDepth;
    if (c.frameDepth <= 8) {
      // A grey ramp: the background is matched to the nearest entry.
      for (int i = 0; i < (1 << c.frameDepth); ++i) {
        const auto grey = static_cast<std::uint8_t>(i * 255 / ((1 << c.frameDepth) - 1));
        frame.palette.insert(frame.palette.end(), {grey, grey, grey, 0});
      }
    }
    if (c.hiddenLayer) {
      fixture::PelFixtureLayer layer;
      layer.visible = false;
      layer.pixelRows.assign(fixture::PelFixtureRowBytes(frame.width, frame.depth) * frame.height, 0x5A);
      frame.layers.push_back(layer);
    }
    image.frames.push_back(frame);
    const std::vector<std::uint8_t> file = fixture::WritePelFixture(image);

    const auto load = [&file](TPelkFrameList& list) {
      TMemoryStream stream(file);
      list.LoadFromStream(stream, false, false);
      ASSERT_EQ(list.Count(), 1);
    };
    TPelkFrameList plain;
    load(plain);
    TPelkFrameList made;
    load(made);
    EXPECT_EQ(plain.GetFrame(0).Width(), 37);
    EXPECT_EQ(plain.GetFrame(0).Height(), 5);
    made.GetFrame(0).Composite();  // made at full size before it is shown

    TDIBX shown;
    shown.SetSize(1, 1, c.surfaceDepth);
    plain.GetFrame(0).AssignTo(shown);
    TDIBX expected;
    expected.SetSize(1, 1, c.surfaceDepth);
    made.GetFrame(0).AssignTo(expected);
    ASSERT_EQ(shown.GetWidth(), 37);
    ASSERT_EQ(shown.GetHeight(), 5);
    ASSERT_EQ(shown.GetBitCount(), expected.GetBitCount());
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 37; ++x) ASSERT_EQ(shown.GetPixel(x, y), expected.GetPixel(x, y)) << x << ", " << y;
    }
    // Keyed by its one pixel or by another, the frame's alpha plane is clear or opaque throughout,
    // and trimming changes nothing.
    for (const bool keyedByItsPixel : {false, true}) {
      SCOPED_TRACE(keyedByItsPixel ? "keyed by its pixel" : "keyed by another");
      TPelkFrameList plainKeyed;
      load(plainKeyed);
      TPelkFrameList madeKeyed;
      load(madeKeyed);
      const auto pixel = static_cast<std::int32_t>(madeKeyed.GetFrame(0).Composite().GetPixel(0, 0) & 0xFFFFFF);
      for (TPelkFrameList* list : {&plainKeyed, &madeKeyed}) {
        list->GetFrame(0).TransparentPixel = keyedByItsPixel ? pixel : pixel ^ 1;
        list->GetFrame(0).MakeAlphaFromKey();
        EXPECT_TRUE(list->GetFrame(0).HasAlpha());
        EXPECT_EQ(list->GetFrame(0).CropToContent(), MakeRect(0, 0, 37, 5));
      }
      TDIBX alpha;
      plainKeyed.GetFrame(0).AssignAlphaTo(alpha);
      TDIBX expectedAlpha;
      madeKeyed.GetFrame(0).AssignAlphaTo(expectedAlpha);
      ASSERT_EQ(alpha.GetWidth(), 37);
      ASSERT_EQ(alpha.GetHeight(), 5);
      EXPECT_EQ(alpha.GetPixel(0, 0), keyedByItsPixel ? 0u : 255u);
      for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 37; ++x) ASSERT_EQ(alpha.GetPixel(x, y), expectedAlpha.GetPixel(x, y)) << x << ", " << y;
      }
      TDIBSurface& keyedComposite = plainKeyed.GetFrame(0).Composite();
      ASSERT_NE(keyedComposite.Alpha(), nullptr);
      EXPECT_EQ(keyedComposite.Alpha()->GetPixel(36, 4), keyedByItsPixel ? 0u : 255u);
    }
    // Asked for afterwards, the composite is the background at full size.
    TDIBSurface& composite = plain.GetFrame(0).Composite();
    ASSERT_EQ(composite.Width(), 37);
    EXPECT_EQ(composite.GetPixel(36, 4), made.GetFrame(0).Composite().GetPixel(0, 0));
  }
}

// A frame no layer covers converted (as a picture dithered to the screen's depth is) gives the
// pixels its composite made at full size and then converted gives, at every depth of frame and
// target; where each pixel converts on its own, it does so without making the full-size composite.
TEST(TPelkFrameAssign, AFrameNoLayerCoversConvertsAsItsMadeComposite) {
  struct Case {
    int frameDepth;
    int targetDepth;
    std::uint32_t background;
  };
  const Case cases[] = {
      {32, 32, 0x00336699}, {24, 32, 0x00336699}, {32, 24, 0x00FF8041}, {16, 32, 0x00FF8040},
      {15, 24, 0x0080C0FF}, {8, 32, 0x00F0E0D0}, {4, 24, 0x00C0C0C0}, {32, 16, 0x00FF8041},
      {24, 16, 0x00123457}, {24, 16, 0x00408020}, {32, 16, 0x00F8FCF8}, {24, 15, 0x00081018},
      {24, 15, 0x00081418}, {8, 16, 0x00F0E0D0}, {16, 16, 0x00FF8040}, {24, 8, 0x00808080},
  };
  const auto pel = [](const Case& c, int width, int height) {
    fixture::PelFixtureImage image;
    image.background = c.background;
    fixture::PelFixtureFrame frame;
    frame.width = width;
    frame.height = height;
    frame.depth = c.frameDepth;
    if (c.frameDepth <= 8) {
      for (int i = 0; i < (1 << c.frameDepth); ++i) {
        const auto grey = static_cast<std::uint8_t>(i * 255 / ((1 << c.frameDepth) - 1));
        frame.palette.insert(frame.palette.end(), {grey, grey, grey, 0});
      }
    }
    image.frames.push_back(frame);
    return fixture::WritePelFixture(image);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("frame " + std::to_string(c.frameDepth) + " bits to " + std::to_string(c.targetDepth));
    const std::vector<std::uint8_t> file = pel(c, 37, 5);
    TPelkFrameList plain;
    TPelkFrameList made;
    for (TPelkFrameList* list : {&plain, &made}) {
      TMemoryStream stream(file);
      list->LoadFromStream(stream, false, false);
      ASSERT_EQ(list->Count(), 1);
    }
    made.GetFrame(0).Composite().ConvertTo(c.targetDepth, 0, true);
    plain.GetFrame(0).ConvertTo(c.targetDepth, true);
    EXPECT_EQ(plain.GetFrame(0).Width(), 37);
    TDIBSurface& expected = made.GetFrame(0).Composite();
    TDIBSurface& converted = plain.GetFrame(0).Composite();
    ASSERT_EQ(converted.Width(), 37);
    ASSERT_EQ(converted.Height(), 5);
    ASSERT_EQ(converted.GetBitCount(), expected.GetBitCount());
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 37; ++x) ASSERT_EQ(converted.GetPixel(x, y), expected.GetPixel(x, y)) << x << ", " << y;
    }
  }
  if (!TAllocationDrill::GateActive()) return;
  // 4096 x 4096 pixels of one colour: the conversion asks for no block of the frame's size.
  for (const Case& c : {Case{24, 32, 0x00336699}, Case{24, 16, 0x00408020}}) {
    SCOPED_TRACE("4096 x 4096 to " + std::to_string(c.targetDepth) + " bits");
    const std::vector<std::uint8_t> large = pel(c, 4096, 4096);
    TPelkFrameList list;
    TMemoryStream stream(large);
    list.LoadFromStream(stream, false, false);
    ASSERT_EQ(list.Count(), 1);
    WatchLargestAllocation();
    list.GetFrame(0).ConvertTo(c.targetDepth, true);
    EXPECT_LT(LargestAllocationSeen(), std::size_t{1} << 20);
  }
}

}  // namespace
}  // namespace vorn
