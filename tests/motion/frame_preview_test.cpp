// The key-frame previews of the image, box and label tracks, drawn on the canvas of a 32-bit
// bitmap whose pixels read 0x00RRGGBB.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "components/picture_fixture.h"
#include "graphics/canvas.h"
#include "graphics/dib.h"
#include "motion/box_frame_list.h"
#include "motion/film_manager.h"
#include "motion/image_frame_list.h"
#include "motion/label_frame_list.h"
#include "support/scripted_rasteriser.h"

namespace vorn {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kGrey = 0x808080;
constexpr std::uint32_t kBlue = 0x0000FF;

class FramePreview : public ::testing::Test {
 protected:
  FramePreview() {
    bitmap.SetSize(40, 40, 32);
    canvas().BrushColor = kWhite;
    canvas().FillRect(TRect{0, 0, 40, 40});
  }
  TCanvas& canvas() { return bitmap.GetCanvas(); }
  std::uint32_t At(int x, int y) { return bitmap.GetPixel(x, y) & 0xFFFFFF; }

  test::ScriptedRasteriser raster;
  TDIB bitmap;
  TFilmManager film;
};

TEST_F(FramePreview, ABoxTrackShowsAGreyRectangle) {
  TBoxFrameList track(film);
  track.GetFrame(0)->DrawPreview(canvas(), 0, TRect{2, 3, 10, 12}, 0);
  EXPECT_EQ(At(2, 3), kGrey);
  EXPECT_EQ(At(9, 11), kGrey);
  EXPECT_EQ(At(1, 3), kWhite);
  EXPECT_EQ(At(10, 11), kWhite);
  track.GetFrame(0)->DrawPreviewStretched(canvas(), TRect{20, 20, 30, 30}, TRect{0, 0, 100, 100});
  EXPECT_EQ(At(20, 20), kGrey);
  EXPECT_EQ(At(30, 30), kWhite);
}

// Unscripted glyphs of a 12-pixel font: 6 apart, a box of 4 x 6 pixels one pixel in, at the top.
TEST_F(FramePreview, ALabelTrackWritesItsLinesInBlueOneStepApart) {
  TLabelFrameList track(film);
  track.SetText("ab\r\nc");
  track.SetLineSpace(3);
  track.GetFrame(0)->DrawPreview(canvas(), 0, TRect{0, 0, 30, 35}, 0);
  EXPECT_EQ(At(0, 0), kGrey);
  EXPECT_EQ(At(1, 0), kBlue);
  EXPECT_EQ(At(4, 5), kBlue);
  EXPECT_EQ(At(5, 0), kGrey);
  EXPECT_EQ(At(7, 0), kBlue);  // "b"
  EXPECT_EQ(At(1, 6), kGrey);
  // The second line 12 + 3 lower.
  EXPECT_EQ(At(1, 14), kGrey);
  EXPECT_EQ(At(1, 15), kBlue);
  EXPECT_EQ(At(7, 15), kGrey);
  // Right alignment ends the line at the rectangle's right edge.
  track.SetAlignment(2);
  track.GetFrame(0)->DrawPreview(canvas(), 0, TRect{0, 0, 30, 35}, 0);
  EXPECT_EQ(At(1, 0), kGrey);
  EXPECT_EQ(At(30 - 12 + 1, 0), kBlue);
  EXPECT_EQ(At(30 - 6 + 1, 15), kBlue);
  EXPECT_EQ(At(30, 0), kWhite);
}

TEST_F(FramePreview, AnImageFrameIsDrawnOnGreyAtItsCornerOrStretched) {
  test::TPictureFrame frame;
  frame.width = 4;
  frame.height = 2;
  frame.colour = [](int x, int) { return x == 0 ? test::Rgb(255, 0, 255) : test::Rgb(0, 200, 0); };
  frame.key = test::Rgb(255, 0, 255);
  test::TPictureWorld world;
  world.AddPicture("p.pel", {frame});
  world.Start();
  TImageFrameList track(film);
  track.SetSource("p.pel");
  ASSERT_EQ(track.FrameCount(), 1);
  track.GetFrame(0)->DrawPreview(canvas(), 5, TRect{0, 0, 7, 40}, 6);
  EXPECT_EQ(At(5, 6), kGrey);        // the keyed column shows the grey
  EXPECT_EQ(At(6, 6), 0x00C800u);    // a frame pixel
  EXPECT_EQ(At(7, 6), kWhite);       // cut at the rectangle
  EXPECT_EQ(At(6, 8), kWhite);       // below the picture
  track.GetFrame(0)->DrawPreviewStretched(canvas(), TRect{20, 20, 28, 24}, TRect{0, 0, 4, 2});
  EXPECT_EQ(At(20, 20), kGrey);
  EXPECT_EQ(At(21, 21), kGrey);
  EXPECT_EQ(At(22, 20), 0x00C800u);
  EXPECT_EQ(At(27, 23), 0x00C800u);
  EXPECT_EQ(At(28, 23), kWhite);
}

}  // namespace
}  // namespace vorn
