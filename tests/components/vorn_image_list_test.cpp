/*
 * Tests an image list that loads a cached picture file as one item per frame and registers itself
 * as a user of the cache item. The tests cover index and remaining delay rules, Animate's frame
 * walk with a carried overshoot and at most one wrap per call, brightness copies of a frame's
 * surface at 32, 16 and 15 bits, and DrawTo tiling at a given opacity. The ImageList fixture adds
 * the picture to a TPictureWorld, starts the world and only then creates and loads the list;
 * TearDown drops the list while the world is still alive.
 */
#include <gtest/gtest.h>

#include "components/picture_fixture.h"
#include "components/vorn_image_list.h"
#include "engine/engine_values.h"
#include "graphics/memory_dibx.h"

namespace vorn {
namespace {

using test::FrameDeltaScope;
using test::Rgb;
using test::Solid;
using test::TPictureFrame;
using test::TPictureWorld;
using test::TRgb;

class ImageList : public ::testing::Test {
 protected:
  explicit ImageList(int bits = 32) : world(bits) {}
  void Start(const std::vector<TPictureFrame>& frames) {
    world.AddPicture("p.pel", frames);
    world.Start();
    list = std::make_unique<TVornImageList>(world.scene.get());
    list->LoadFromFile("p.pel", false);
  }
  void TearDown() override { list.reset(); }

  TPictureWorld world;
  std::unique_ptr<TVornImageList> list;
};

TEST_F(ImageList, LoadsOneItemPerFrameAsItsOwnUser) {
  Start({Solid(2, 2, 0, 40), Solid(2, 2, 0, 60), Solid(2, 2, 0, 80)});
  EXPECT_EQ(list->Count(), 3);
  EXPECT_EQ(list->GetIndex(), 0);
  // Setting an index loads that frame's delay plus one: 40 becomes 41, and 80 becomes 81 further
  // down.
  EXPECT_EQ(list->GetRemainingDelay(), 41);
  ASSERT_NE(list->CacheItem(), nullptr);
  EXPECT_TRUE(list->CacheItem()->HasUser(list.get()));
  EXPECT_EQ(list->CacheItem()->Name(), "p.pel");  // never the trimmed variant
  // Indices outside 0..Count - 1 give no item.
  EXPECT_EQ(list->GetItem(3), nullptr);
  EXPECT_EQ(list->GetItem(-1), nullptr);
  EXPECT_EQ(list->GetItem(1)->GetDelay(), 60);

  list->SetIndex(10);
  // An index past the end is clamped to the last frame.
  EXPECT_EQ(list->GetIndex(), 2);
  EXPECT_EQ(list->GetRemainingDelay(), 81);
  list->SetRemainingDelay(7);
  list->SetIndex(-1);
  // An index of -1 is kept as -1, and the remaining delay set just before stays as it was.
  EXPECT_EQ(list->GetIndex(), -1);
  EXPECT_EQ(list->GetRemainingDelay(), 7);

  // Two lists of one file are two users: clearing one leaves the other's frames in use.
  TVornImageList other(world.scene.get());
  // The name is looked up without regard to case, so both lists share one cache item.
  other.LoadFromFile("P.PEL", false);
  EXPECT_EQ(other.CacheItem(), list->CacheItem());
  list->Clear();
  EXPECT_EQ(list->Count(), 0);
  EXPECT_FALSE(other.CacheItem()->IsIdle());
  other.Clear();
  // The cache item becomes idle only after its last user clears.
  EXPECT_TRUE(world.cache->Find("p.pel")->IsIdle());
}

TEST_F(ImageList, AnimateStepsByTheFrameTimeWithOneWrapPerCall) {
  Start({Solid(1, 1, 0, 100), Solid(1, 1, 0, 50), Solid(1, 1, 0, 30)});
  struct Case {
    std::int32_t start_index;
    std::int32_t remaining;
    std::int32_t delta;
    bool changed;
    std::int32_t index;
    std::int32_t left;
  };
  const Case cases[] = {
      {0, 101, 16, false, 0, 85},      // time left: nothing
      {0, 101, 100, false, 0, 1},      // one millisecond left still holds the frame
      {0, 101, 101, true, 1, 50},      // exactly used up: the next frame's delay
      {0, 101, 140, true, 1, 11},      // the overshoot is carried
      {1, 10, 30, true, 2, 10},        // 10 - 30 + 30
      {0, 101, 200, true, 0, 100},     // through frames 1 and 2 to the wrap: frame 0 from scratch
      {0, 101, 1000000, true, 0, 100}, // however long the frame, one wrap
      {2, 5, 10, true, 0, 100},        // the wrap forgets the overshoot
  };
  for (const Case& c : cases) {
    list->SetIndex(c.start_index);
    list->SetRemainingDelay(c.remaining);
    FrameDeltaScope delta(c.delta);
    // Animate answers whether the shown frame changed. A wrap reloads frame 0's delay without the
    // extra one a SetIndex call adds (100, not 101).
    EXPECT_EQ(list->Animate(), c.changed) << c.start_index << " " << c.remaining << " " << c.delta;
    EXPECT_EQ(list->GetIndex(), c.index) << c.start_index << " " << c.remaining << " " << c.delta;
    EXPECT_EQ(list->GetRemainingDelay(), c.left) << c.start_index << " " << c.remaining << " " << c.delta;
  }
}

TEST_F(ImageList, AnimatePassesShortFramesAsAStepByStepWalkWould) {
  std::vector<std::int32_t> delays;
  std::vector<TPictureFrame> frames;
  for (int i = 0; i < 120; ++i) {
    // Delays are 70 at multiples of 29 (frame 0 included), 20 at other multiples of 7, and 1
    // elsewhere, so long frame times pass runs of one-millisecond frames.
    delays.push_back(i % 29 == 0 ? 70 : i % 7 == 0 ? 20 : 1);
    frames.push_back(Solid(1, 1, 0, delays.back()));
  }
  Start(frames);
  for (const std::int32_t delta : {1, 16, 45, 400, 100000}) {
    FrameDeltaScope frame_time(delta);
    list->SetIndex(0);
    std::int32_t index = list->GetIndex();
    std::int32_t remaining = list->GetRemainingDelay();
    for (int call = 0; call < 300; ++call) {
      // The same walk, one frame at a time.
      remaining = AddDelay(remaining, -std::int64_t{delta});
      // The frame changes only once the remaining time reaches 0 or below.
      const bool changes = remaining < 1;
      while (remaining < 1) {
        index = (index + 1) % static_cast<std::int32_t>(delays.size());
        // Reaching frame 0 restarts from its delay and ends the walk, so a call wraps at most
        // once.
        if (index == 0) {
          remaining = delays.front();
          break;
        }
        remaining = AddDelay(remaining, delays[static_cast<std::size_t>(index)]);
      }
      ASSERT_EQ(list->Animate(), changes) << "delta " << delta << ", call " << call;
      ASSERT_EQ(list->GetIndex(), index) << "delta " << delta << ", call " << call;
      ASSERT_EQ(list->GetRemainingDelay(), remaining) << "delta " << delta << ", call " << call;
    }
  }
}

TEST_F(ImageList, OneFrameNeverAnimates) {
  Start({Solid(1, 1, 0, 1)});
  FrameDeltaScope delta(1000);
  // A single frame reports no change, however long the frame time.
  EXPECT_FALSE(list->Animate());
  EXPECT_EQ(list->GetIndex(), 0);
}

// Brightness over a keyed frame, at every surface depth the screen may have.
class ImageBrightness : public ::testing::TestWithParam<int> {
 protected:
  ImageBrightness() : world(GetParam()) {}
  void TearDown() override { list.reset(); }
  TPictureWorld world;
  std::unique_ptr<TVornImageList> list;
};

TEST_P(ImageBrightness, ShiftsEveryChannelAndKeepsKeyedPixelsTransparent) {
  TPictureFrame frame = Solid(3, 1, 0);
  // Pixel 0 has the key colour; pixels 1 and 2 are visible.
  frame.colour = [](int x, int) {
    return x == 0 ? Rgb(255, 0, 255) : x == 1 ? Rgb(100, 200, 40) : Rgb(0, 0, 8);
  };
  frame.key = Rgb(255, 0, 255);
  world.AddPicture("k.pel", {frame});
  world.Start();
  list = std::make_unique<TVornImageList>(world.scene.get());
  list->LoadFromFile("k.pel", false);
  TVornImageData& data = *list->GetItem(0);
  TCustomDIBX* cached = data.GetSurface();
  const TRgb before = TPictureWorld::PixelColour(*cached, 1, 0);

  data.SetBrightness(80);
  TCustomDIBX* bright = data.GetSurface();
  // A nonzero brightness makes a separate surface rather than altering the cached one.
  ASSERT_NE(bright, cached);
  const auto up = [](int v) { return std::min(255, v + 80); };
  // TRgb keeps red in its low byte, so each channel is raised by 80 and capped at 255.
  const TRgb expected_up = Rgb(up(before & 0xFF), up((before >> 8) & 0xFF), up((before >> 16) & 0xFF));
  // At 15 and 16 bits the grey itself is rounded down to the channel's steps.
  const int tolerance = GetParam() == 32 ? 0 : 8;
  const TRgb got = TPictureWorld::PixelColour(*bright, 1, 0);
  for (int shift : {0, 8, 16}) {
    EXPECT_NEAR((got >> shift) & 0xFF, (expected_up >> shift) & 0xFF, tolerance) << shift;
  }
  // The keyed pixel keeps the key value on the brightened surface.
  EXPECT_EQ(static_cast<std::int32_t>(bright->GetPixel(0, 0)), bright->ColorKey);

  // -255: every visible pixel black, yet none of them equal to the (now black) key.
  data.SetBrightness(-255);
  TCustomDIBX& dark = *data.GetSurface();
  EXPECT_EQ(static_cast<std::int32_t>(dark.GetPixel(0, 0)), dark.ColorKey);
  for (int x : {1, 2}) {
    EXPECT_NE(static_cast<std::int32_t>(dark.GetPixel(x, 0)), dark.ColorKey) << x;
    // The mask drops each channel's low three bits, which lower depths lose. The bound leaves room
    // for a pixel that is nearly black without being equal to the key.
    EXPECT_LE(TPictureWorld::PixelColour(dark, x, 0) & 0xF8F8F8, 0x080000) << x;
  }
  TMemoryDIBX target(3, 1, GetParam());
  target.Fill(static_cast<std::uint32_t>(target.ColorToPixel(Rgb(0, 255, 0))));
  data.DrawTo(target, TRect{0, 0, 3, 1}, 255, 0, 0);
  // The keyed pixel lets the green background show through.
  EXPECT_EQ(TPictureWorld::PixelColour(target, 0, 0), Rgb(0, 255, 0));  // keyed: the background shows
  EXPECT_LE(TPictureWorld::PixelColour(target, 1, 0) & 0xF8F8F8, 0x080000);

  // Values beyond the range are limited; 0 gives back the cached surface.
  data.SetBrightness(-1000);
  EXPECT_EQ(data.GetBrightness(), -255);
  data.SetBrightness(0);
  EXPECT_EQ(data.GetSurface(), cached);

  // Release drops the copy; restore makes it again.
  data.SetBrightness(80);
  data.ReleaseSurface();
  EXPECT_EQ(data.GetSurface(), cached);
  data.RestoreSurface();
  EXPECT_NE(data.GetSurface(), cached);
  // The restored copy repeats the brightened value of pixel 1.
  EXPECT_EQ(TPictureWorld::PixelColour(*data.GetSurface(), 1, 0), got);
}

// Runs every brightness case at 32, 16 and 15 bits.
INSTANTIATE_TEST_SUITE_P(Depths, ImageBrightness, ::testing::Values(32, 16, 15));

TEST_F(ImageList, DrawToTilesAtTheCallersOpacity) {
  TPictureFrame frame = Solid(2, 1, 0);
  frame.colour = [](int x, int) { return x == 0 ? Rgb(200, 0, 0) : Rgb(0, 0, 100); };
  Start({frame});
  TVornImageData& data = *list->GetItem(0);
  struct Case {
    std::int32_t opacity;
    TRgb at0;
  };
  // Over grey 40: a blend is ((255 - w) * d + w * s) >> 8, an addition d + (w * s >> 8).
  const Case cases[] = {
      {0, Rgb(40, 40, 40)},
      {255, Rgb(200, 0, 0)},
      {128, Rgb(((127 * 40 + 128 * 200) >> 8), (127 * 40) >> 8, (127 * 40) >> 8)},
      {600, Rgb(40 + ((255 * 200) >> 8), 40, 40)},
  };
  for (const Case& c : cases) {
    TMemoryDIBX target(4, 1, 32);
    target.Fill(static_cast<std::uint32_t>(target.ColorToPixel(Rgb(40, 40, 40))));
    data.DrawTo(target, TRect{0, 0, 4, 1}, c.opacity, 0, 0);
    EXPECT_EQ(TPictureWorld::PixelColour(target, 0, 0), c.at0) << c.opacity;
    // The target is 4 wide and the frame 2 wide, so pixel 2 repeats pixel 0.
    EXPECT_EQ(TPictureWorld::PixelColour(target, 2, 0), c.at0) << c.opacity;  // repeated
  }
}

}  // namespace
}  // namespace vorn
