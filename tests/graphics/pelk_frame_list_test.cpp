/*
 * Tests loading, flattening and saving of Pelk frame lists, plus PNG and BMP loading and two
 * per-frame helpers. Most tests describe a picture with the fixture types, serialise it with
 * WritePelFixture, and read it back through Load. Load sets TargetBitCount and then calls
 * LoadFromStream, whose result is a list of frames whose Composite() surfaces are inspected pixel
 * by pixel. Rows24 and Plane8 build the padded row buffers those fixtures expect. CompositeRgba
 * flattens a frame into the same top-row-first RGBA byte layout as the reference .rgba files, so
 * whole pictures can be compared in one expectation.
 */
#include "graphics/pelk_frame_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "fixture/pel_fixture.h"
#include "graphics/pel_test_data.h"
#include "graphics/png_decoder.h"
#include "vorn_test_paths.h"

namespace vorn {
namespace {

using fixture::PelFixtureFrame;
using fixture::PelFixtureImage;
using fixture::PelFixtureLayer;
using fixture::PelFixtureRowBytes;

// RGBA of every composite pixel (alpha 255 without an alpha plane).
std::vector<std::uint8_t> CompositeRgba(TPelkFrame& frame) {
  // Rows are walked from y = 0 upward and pixels left to right, so the output is four bytes per
  // pixel in row-major order with the top row first, the layout the .rgba references use.
  TDIBSurface& c = frame.Composite();
  std::vector<std::uint8_t> out;
  for (int y = 0; y < c.Height(); ++y) {
    for (int x = 0; x < c.Width(); ++x) {
      std::uint8_t r, g, b;
      c.PixelToRGB8(c.GetPixel(x, y), false, r, g, b);
      // The alpha plane is read only when the frame reports one; Alpha() is not dereferenced
      // otherwise.
      const std::uint8_t a = frame.HasAlpha() ? c.Alpha()->GetPixel(x, y) : 255;
      out.insert(out.end(), {r, g, b, a});
    }
  }
  return out;
}

// Rows of a 24-bit layer where pixel (x, y) has colour (x * 40, y * 50, 7).
std::vector<std::uint8_t> Rows24(int w, int h) {
  // The stride can be larger than 3 * w; the padding bytes stay 0 because the vector starts
  // zeroed. Each pixel is stored blue, green, red, so pixel (2, 1) gets bytes 7, 50, 80 and later
  // reads back from the composite as (80 << 16) | (50 << 8) | 7.
  const std::size_t stride = PelFixtureRowBytes(w, 24);
  std::vector<std::uint8_t> rows(stride * h, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      rows[stride * y + 3 * x] = 7;
      rows[stride * y + 3 * x + 1] = static_cast<std::uint8_t>(y * 50);
      rows[stride * y + 3 * x + 2] = static_cast<std::uint8_t>(x * 40);
    }
  }
  return rows;
}

// Every byte of the plane, including row padding, gets the same value.
std::vector<std::uint8_t> Plane8(int w, int h, std::uint8_t value) {
  return std::vector<std::uint8_t>(PelFixtureRowBytes(w, 8) * h, value);
}

// Note the argument order: Load takes convert before firstOnly, but LoadFromStream takes firstOnly
// before convert. TargetBitCount is set before the load, so the conversion performed during
// LoadFromStream uses it.
TPelkFrameList Load(const std::vector<std::uint8_t>& bytes, bool convert = false, int target = 0,
                    bool firstOnly = false) {
  TPelkFrameList list;
  list.TargetBitCount = target;
  TMemoryStream stream(bytes);
  list.LoadFromStream(stream, firstOnly, convert);
  return list;
}

// A single layer with its own alpha plane ends up entirely in the composite: no layers remain
// after loading, and pixels and alpha come through unchanged.
TEST(TPelkFrameList, OneLayerAlphaFrameKeepsPixelsAndAlpha) {
  PelFixtureImage image;
  image.background = 0x0000FF;
  PelFixtureFrame frame;
  frame.width = 3;
  frame.height = 2;
  frame.depth = 24;
  PelFixtureLayer layer;
  layer.pixelRows = Rows24(3, 2);
  layer.alphaRows = Plane8(3, 2, 0x80);
  layer.alphaFlag = 1;
  layer.transparentColor = 5;  // dropped: the layer has an alpha plane
  frame.layers.push_back(layer);
  image.frames.push_back(frame);
  TPelkFrameList list = Load(fixture::WritePelFixture(image));
  ASSERT_EQ(list.Count(), 1);
  TPelkFrame& f = list.GetFrame(0);
  EXPECT_TRUE(f.Layers.empty());
  ASSERT_TRUE(f.HasAlpha());
  // Pixel (2, 1) from Rows24: red 2 * 40 = 80, green 1 * 50 = 50, blue 7.
  EXPECT_EQ(f.Composite().GetPixel(2, 1), (80u << 16) | (50u << 8) | 7u);
  EXPECT_EQ(f.Composite().Alpha()->GetPixel(1, 1), 0x80u);
}

// Planes decode straight into the layers' bottom-up bitmaps: rows inflated in stored order go
// in place and are turned over there, every other layout row by row. Each must give the stored
// rows at every height (odd ones keep a middle row), with pixels and alpha, and a zlib stream
// longer than the plane is cut while a shorter one fails.
TEST(TPelkFrameList, EveryPlaneLayoutFillsTheBitmapRowsTopDown) {
  // compression 0 is a zlib plane and 1 is a raw plane. code is both the fixture's scramble code
  // and the list's IdentificationCode; tile sets the tile width and height, with 0 meaning no
  // tiles.
  struct Case {
    const char* what;
    std::uint8_t compression;
    std::uint32_t code;
    int tile;
  };
  const Case cases[] = {{"zlib in order", 0, 0, 0},
                        {"zlib shuffled", 0, 0x2468ACE1, 0},
                        {"zlib tiled", 0, 0, 3},
                        {"raw", 1, 0, 0},
                        {"raw shuffled", 1, 77, 0}};
  // Only width * depth / 8 bytes of each row are written, so row padding stays 0. The value
  // changes with y, so a row that lands at the wrong height fails the comparison. The seed keeps
  // the pixel and alpha patterns apart.
  const auto pattern = [](int width, int height, int depth, int seed) {
    const std::size_t stride = PelFixtureRowBytes(width, depth);
    std::vector<std::uint8_t> rows(stride * height, 0);
    for (int y = 0; y < height; ++y) {
      for (std::size_t i = 0; i < static_cast<std::size_t>(width * depth / 8); ++i) {
        rows[stride * y + i] = static_cast<std::uint8_t>(y * 37 + i * 11 + seed);
      }
    }
    return rows;
  };
  for (const Case& c : cases) {
    for (const int depth : {8, 24, 32}) {
      // Heights 1 and 5 are odd, so they test a middle row that must stay in place when the rows
      // are turned over.
      for (const int height : {1, 2, 5, 6}) {
        SCOPED_TRACE(std::string(c.what) + ", depth " + std::to_string(depth) + ", height " + std::to_string(height));
        constexpr int kWidth = 7;
        PelFixtureImage image;
        image.compression = c.compression;
        image.scrambleCode = c.code;
        image.tileWidth = image.tileHeight = c.tile;
        PelFixtureFrame frame;
        frame.width = kWidth;
        frame.height = height;
        frame.depth = depth;
        // 8-bit frames get a 256-entry grey palette of four bytes per entry (v, v, v, 0).
        if (depth == 8) {
          for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<std::uint8_t>(i);
            frame.palette.insert(frame.palette.end(), {v, v, v, 0});
          }
        }
        PelFixtureLayer layer;
        layer.pixelRows = pattern(kWidth, height, depth, 1);
        layer.alphaRows = pattern(kWidth, height, 8, 2);
        layer.alphaFlag = 1;
        frame.layers.push_back(layer);
        image.frames.push_back(frame);
        TPelkFrameList list;
        // The reading list is given the same code the fixture scrambled with; the unshuffled cases
        // use 0 for both.
        list.IdentificationCode = c.code;
        TMemoryStream stream(fixture::WritePelFixture(image));
        list.LoadFromStream(stream, false, false);
        ASSERT_EQ(list.Count(), 1);
        TDIBSurface& composite = list.GetFrame(0).Composite();
        ASSERT_TRUE(list.GetFrame(0).HasAlpha());
        const std::size_t stride = PelFixtureRowBytes(kWidth, depth);
        const std::size_t alphaStride = PelFixtureRowBytes(kWidth, 8);
        // Scan line y is compared with stored row y, so the bottom-up bitmaps must present the
        // rows top-down.
        for (int y = 0; y < height; ++y) {
          EXPECT_EQ(std::memcmp(composite.ReadScanLine(y), layer.pixelRows.data() + stride * y, stride), 0) << y;
          EXPECT_EQ(std::memcmp(composite.Alpha()->ReadScanLine(y), layer.alphaRows.data() + alphaStride * y,
                                alphaStride),
                    0)
              << y;
        }
      }
    }
  }
  // The pixel plane is passed already deflated, so the zlib stream can hold more or fewer bytes
  // than a 3 x 3 24-bit plane needs.
  const auto storedImage = [](std::vector<std::uint8_t> rowsStored) {
    PelFixtureImage image;
    PelFixtureFrame frame;
    frame.width = 3;
    frame.height = 3;
    frame.depth = 24;
    PelFixtureLayer layer;
    layer.pixelPlaneStored = DeflatePelkPlane(rowsStored, 6);
    frame.layers.push_back(layer);
    image.frames.push_back(frame);
    return fixture::WritePelFixture(image);
  };
  // Rows24(3, 4) inflates to one row more than the frame's three; only the first three rows must
  // appear.
  std::vector<std::uint8_t> longer = Rows24(3, 4);
  TPelkFrameList cut = Load(storedImage(longer));
  ASSERT_EQ(cut.Count(), 1);
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(std::memcmp(cut.GetFrame(0).Composite().ReadScanLine(y), longer.data() + PelFixtureRowBytes(3, 24) * y,
                          PelFixtureRowBytes(3, 24)),
              0);
  }
  // Cutting the rows to two leaves the stream one row short, so the load throws EPelkError and the
  // list keeps no frames.
  longer.resize(PelFixtureRowBytes(3, 24) * 2);
  TPelkFrameList shorter;
  TMemoryStream stream(storedImage(longer));
  EXPECT_THROW(shorter.LoadFromStream(stream, false, false), EPelkError);
  EXPECT_EQ(shorter.Count(), 0);
}

TEST(TPelkFrameList, BackgroundFillsAFrameWithoutLayers) {
  PelFixtureImage image;
  // The composite pixel reads back as 0x996633: red 0x99, green 0x66, blue 0x33, the byte order
  // reversed from the stored value.
  image.background = 0x00336699;  // 0x00BBGGRR
  PelFixtureFrame frame;
  frame.width = 2;
  frame.height = 2;
  frame.depth = 24;
  image.frames.push_back(frame);
  TPelkFrameList list = Load(fixture::WritePelFixture(image));
  EXPECT_EQ(list.BackgroundColor, 0x00336699u);
  EXPECT_EQ(list.GetFrame(0).Composite().GetPixel(1, 1), 0x996633u);
}

// Layers are drawn in order over a black background. The 8-byte rows are two 3-byte pixels plus 2
// padding bytes.
TEST(TPelkFrameList, LayersAreDrawnByTheirKind) {
  PelFixtureImage image;
  image.background = 0;
  PelFixtureFrame frame;
  frame.width = 2;
  frame.height = 1;
  frame.depth = 24;
  PelFixtureLayer base;  // opaque copy
  // Bytes are blue 10, green 20, red 30, which reads back as 0x1E140A.
  base.pixelRows = {10, 20, 30, 10, 20, 30, 0, 0};
  frame.layers.push_back(base);
  PelFixtureLayer hidden;  // invisible: never drawn
  hidden.visible = false;
  hidden.pixelRows = {255, 255, 255, 255, 255, 255, 0, 0};
  frame.layers.push_back(hidden);
  PelFixtureLayer keyed;  // key 0x000000 at opacity 255: the black pixel is skipped
  keyed.transparentColor = 0;
  // The first pixel matches the key and leaves the base pixel showing; the second (100, 100, 100)
  // replaces it.
  keyed.pixelRows = {0, 0, 0, 100, 100, 100, 0, 0};
  frame.layers.push_back(keyed);
  image.frames.push_back(frame);
  TPelkFrameList list = Load(fixture::WritePelFixture(image));
  TDIBSurface& c = list.GetFrame(0).Composite();
  EXPECT_EQ(c.GetPixel(0, 0), 0x1E140Au);
  EXPECT_EQ(c.GetPixel(1, 0), 0x646464u);
  // Colour keys alone don't give the composite an alpha plane.
  EXPECT_FALSE(list.GetFrame(0).HasAlpha());
}

// With flag 1 the keyed first layer is copied whole, so its black pixel covers the white
// background. With flag 0 the key applies and the background stays visible.
TEST(TPelkFrameList, FirstLayerOpaqueFlagCopiesAKeyedFirstLayer) {
  for (int flag : {0, 1}) {
    PelFixtureImage image;
    image.background = 0x00FFFFFF;
    image.firstLayerOpaque = static_cast<std::uint8_t>(flag);
    PelFixtureFrame frame;
    frame.width = 1;
    frame.height = 1;
    frame.depth = 24;
    PelFixtureLayer layer;
    layer.transparentColor = 0;
    layer.pixelRows = {0, 0, 0, 0};
    frame.layers.push_back(layer);
    image.frames.push_back(frame);
    TPelkFrameList list = Load(fixture::WritePelFixture(image));
    EXPECT_EQ(list.GetFrame(0).Composite().GetPixel(0, 0), flag ? 0u : 0xFFFFFFu) << flag;
  }
}

// TransparentPixel keeps the stored value, and TransparentColor is that pixel widened to
// 0x00BBGGRR. Worked example for 0x8410: the red field 0x10 gives 0x84, the 6-bit green field 0x20
// gives (0x20 << 2) | (0x20 >> 4) = 0x82, and blue gives 0x84, so the result is 0x848284.
TEST(TPelkFrameList, TransparentColourOfPixelValues) {
  struct Case {
    int depth;
    std::int32_t pixel;
    std::int32_t colour;
  };
  // 16-bit fields widen with their top bits repeated (0x1F -> 0xFF, 0x10 -> 0x84).
  for (const Case c : {Case{24, 0x123456, 0x563412}, Case{16, 0xF800, 0x0000FF},
                       Case{16, 0x8410, 0x848284}, Case{15, 0x7C1F, 0xFF00FF},
                       Case{8, 2, 0x010203}}) {
    PelFixtureImage image;
    PelFixtureFrame frame;
    frame.width = 1;
    frame.height = 1;
    frame.depth = c.depth;
    frame.transparentPixel = c.pixel;
    if (c.depth == 8) {
      // 1024 bytes hold 256 entries of four bytes each, blue, green, red and a fourth byte.
      frame.palette.assign(1024, 0);
      frame.palette[8] = 1;  // entry 2: blue 1, green 2, red 3
      frame.palette[9] = 2;
      frame.palette[10] = 3;
    }
    frame.layers.push_back(PelFixtureLayer{});
    frame.layers[0].pixelRows.assign(4, 0);
    image.frames.push_back(frame);
    TPelkFrameList list = Load(fixture::WritePelFixture(image));
    EXPECT_EQ(list.GetFrame(0).TransparentPixel, c.pixel);
    EXPECT_EQ(list.GetFrame(0).TransparentColor, c.colour) << c.depth;
  }
}

// Frame 0 is keyed on palette index 1 and frame 1 is the same frame without a key; both are loaded
// with convert on.
TEST(TPelkFrameList, ConvertMakesAlphaFromTheKeyAndWidensPaletteFrames) {
  PelFixtureImage image;
  PelFixtureFrame frame;
  frame.width = 3;
  frame.height = 1;
  frame.depth = 8;
  frame.palette.assign(1024, 0);
  frame.palette[4 * 1 + 2] = 200;  // entry 1: red 200
  frame.palette[4 * 2 + 1] = 100;  // entry 2: green 100
  frame.transparentPixel = 1;
  PelFixtureLayer layer;
  // The three indices 2, 1, 2 plus one padding byte. The key makes the middle pixel's alpha 0 and
  // the others 255.
  layer.pixelRows = {2, 1, 2, 0};
  frame.layers.push_back(layer);
  image.frames.push_back(frame);
  PelFixtureFrame plain = frame;
  plain.transparentPixel = -1;
  image.frames.push_back(plain);
  const auto bytes = fixture::WritePelFixture(image);

  TPelkFrameList list = Load(bytes, true);
  TPelkFrame& keyed = list.GetFrame(0);
  ASSERT_TRUE(keyed.HasAlpha());
  EXPECT_EQ(keyed.Composite().Alpha()->GetPixel(0, 0), 255u);
  EXPECT_EQ(keyed.Composite().Alpha()->GetPixel(1, 0), 0u);
  // Without a target bit count palette frames become 24-bit, and the key follows the pixel.
  EXPECT_EQ(keyed.Composite().GetBitCount(), 24);
  // Once widened to 24 bits, the key is the colour of index 1 (red 200) as a 24-bit pixel value:
  // 200 << 16 = 0xC80000.
  EXPECT_EQ(keyed.TransparentPixel, 0xC80000);
  // The plain frame is widened to 24 bits.
  TPelkFrame& wide = list.GetFrame(1);
  EXPECT_EQ(wide.Composite().GetBitCount(), 24);
  EXPECT_EQ(wide.Composite().GetPixel(0, 0), 100u << 8);

  // With a target of 16, both the keyed and the plain frame come out 16-bit.
  TPelkFrameList to16 = Load(bytes, true, 16);
  EXPECT_EQ(to16.GetFrame(0).Composite().GetBitCount(), 16);
  EXPECT_EQ(to16.GetFrame(1).Composite().GetBitCount(), 16);
}

// Without convert, a palette frame keeps 8 bits and its key stays a key, with no alpha plane.
TEST(TPelkFrameList, WithoutConvertNothingChanges) {
  PelFixtureImage image;
  PelFixtureFrame frame;
  frame.width = 1;
  frame.height = 1;
  frame.depth = 8;
  frame.palette.assign(1024, 0);
  frame.transparentPixel = 0;
  frame.layers.push_back(PelFixtureLayer{});
  frame.layers[0].pixelRows.assign(4, 0);
  image.frames.push_back(frame);
  TPelkFrameList list = Load(fixture::WritePelFixture(image));
  EXPECT_FALSE(list.GetFrame(0).HasAlpha());
  EXPECT_EQ(list.GetFrame(0).Composite().GetBitCount(), 8);
}

// Two complete frames are written and then 3 bytes are cut off, so only the second frame is
// damaged.
TEST(TPelkFrameList, FailuresLeaveTheListEmpty) {
  PelFixtureImage image;
  PelFixtureFrame frame;
  frame.width = 2;
  frame.height = 2;
  frame.depth = 24;
  frame.layers.push_back(PelFixtureLayer{});
  frame.layers[0].pixelRows = Rows24(2, 2);
  image.frames.push_back(frame);
  image.frames.push_back(frame);
  auto bytes = fixture::WritePelFixture(image);
  bytes.resize(bytes.size() - 3);
  TPelkFrameList list;
  // The frame added before loading must also be gone after the failed load.
  list.AddFrame();
  TMemoryStream stream(bytes);
  EXPECT_THROW(list.LoadFromStream(stream, false, true), Exception);
  EXPECT_EQ(list.Count(), 0);
  // The first frame alone is complete.
  TMemoryStream again(bytes);
  // Reading the first frame only stops before the damaged bytes, so this load succeeds.
  list.LoadFromStream(again, true, false);
  EXPECT_EQ(list.Count(), 1);
}

TEST(TPelkFrameList, SavesAndReadsBack) {
  // The list that reads back gets the same constructor value as the list that saved.
  TPelkFrameList list(0x5151);
  TPelkFrame& first = list.AddFrame();
  // A new frame starts with a delay of 100 and no key (-1).
  EXPECT_EQ(first.Delay, 100);
  EXPECT_EQ(first.TransparentPixel, -1);
  first.Composite().SetSize(3, 2, 15);
  first.Composite().FillRectPixel(first.Composite().GetBoundsRect(), 0x7C00);
  first.Composite().EnsureAlphaPlane();
  // The alpha plane is 9 at (0, 0) and 0 elsewhere, which the checks below read back.
  first.Composite().Alpha()->FillRectPixel(MakeRect(0, 0, 1, 1), 9);
  TPelkFrame& second = list.AddFrame();
  second.Composite().SetSize(2, 2, 24);
  second.Composite().FillRectPixel(MakeRect(1, 1, 2, 2), 0x123456);
  second.TransparentPixel = 0x123456;
  second.Delay = 33;
  for (int compression : {0, 1, 2}) {
    TMemoryStream stream;
    list.SaveToStream(stream, compression, 90);
    stream.SetPosition(0);
    TPelkFrameList back(0x5151);
    back.LoadFromStream(stream, false, false);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.GetFrame(0).Composite().GetBitCount(), 15);
    EXPECT_EQ(back.GetFrame(0).Name, "Frame1");
    EXPECT_EQ(back.GetFrame(1).Delay, 33);
    EXPECT_EQ(back.GetFrame(1).TransparentPixel, 0x123456);
    ASSERT_TRUE(back.GetFrame(0).HasAlpha());
    EXPECT_EQ(back.GetFrame(0).Composite().Alpha()->GetPixel(0, 0), 9u);
    EXPECT_EQ(back.GetFrame(0).Composite().Alpha()->GetPixel(1, 0), 0u);
    // For compression 2, colour values are not compared; bit count, names, delays, keys and alpha
    // still are.
    if (compression != 2) {
      EXPECT_EQ(back.GetFrame(0).Composite().GetPixel(2, 1), 0x7C00u);
      EXPECT_EQ(back.GetFrame(1).Composite().GetPixel(1, 1), 0x123456u);
    }
  }
}

// Each PNG is compared, after MakeAlphaFromKey, with its reference RGBA dump.
TEST(TPelkFrameList, LoadsPngFilesLikeImageMagick) {
  for (const char* name : {"palette-trns", "palette-alpha", "grey16", "rgba", "grey-alpha",
                           "interlaced", "rgb-trns", "rgb48"}) {
    SCOPED_TRACE(name);
    const auto bytes = testing::PelReference(std::string(name) + ".png");
    const auto expected = testing::PelReference(std::string(name) + ".rgba");
    TPelkFrameList list;
    TMemoryStream stream(bytes);
    list.LoadPngFromStream(stream);
    ASSERT_EQ(list.Count(), 1);
    TPelkFrame& frame = list.GetFrame(0);
    // Whether the frame had a key is noted before MakeAlphaFromKey runs. A PNG without one must
    // report TransparentColor -1.
    const bool keyed = frame.TransparentPixel >= 0;
    frame.MakeAlphaFromKey();
    EXPECT_EQ(CompositeRgba(frame), expected);
    if (!keyed) {
      EXPECT_EQ(frame.TransparentColor, -1);
    }
  }
}

// The header declares a 62-byte file with pixels at offset 54, a 40-byte info header, width 2,
// height 1, one plane, 32 bits per pixel and 8 bytes of image data. The second pixel's bytes 4, 5,
// 6 read as 0x060504, and the first pixel's fourth byte 0x40 becomes its alpha.
TEST(TPelkFrameList, Loads32BitBitmapsWithAlphaPlane) {
  // A 2 x 1 32-bit BMP spelled out: file header, info header, two BGRA pixels.
  std::vector<std::uint8_t> bmp = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,
                                   40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 32, 0,
                                   0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   0, 0, 0, 0, 0, 0, 0, 0,
                                   1, 2, 3, 0x40, 4, 5, 6, 0xFF};
  TPelkFrameList list;
  TMemoryStream stream(bmp);
  list.LoadBitmapFromStream(stream);
  ASSERT_EQ(list.Count(), 1);
  TPelkFrame& frame = list.GetFrame(0);
  EXPECT_EQ(frame.Composite().GetBitCount(), 24);
  EXPECT_EQ(frame.Composite().GetPixel(1, 0), 0x060504u);
  ASSERT_TRUE(frame.HasAlpha());
  EXPECT_EQ(frame.Composite().Alpha()->GetPixel(0, 0), 0x40u);
}

// The content box is the region where alpha is nonzero, (2, 1)-(4, 4). The rectangle lists are
// shifted by (-2, -1) and clipped to the 2 x 3 result. Rects1 (0, 0, 3, 3) becomes (-2, -1, 1, 2),
// clipped to (0, 0, 1, 2). Rects2 (3, 2, 6, 5) becomes (1, 1, 4, 4), clipped to (1, 1, 2, 3).
TEST(TPelkFrame, CropToContentCutsAndMovesTheRectangleLists) {
  TPelkFrameList list;
  TPelkFrame& frame = list.AddFrame();
  frame.Composite().SetSize(6, 5, 24);
  frame.Composite().EnsureAlphaPlane();
  frame.Composite().Alpha()->FillRectPixel(MakeRect(2, 1, 4, 4), 255);
  frame.Composite().FillRectPixel(MakeRect(2, 1, 3, 2), 0xABCDEF);
  frame.Rects1 = {MakeRect(0, 0, 3, 3)};
  frame.Rects2 = {MakeRect(3, 2, 6, 5)};
  const TRect content = frame.CropToContent();
  EXPECT_EQ(content, MakeRect(2, 1, 4, 4));
  EXPECT_EQ(frame.Composite().Width(), 2);
  EXPECT_EQ(frame.Composite().Height(), 3);
  EXPECT_EQ(frame.Composite().GetPixel(0, 0), 0xABCDEFu);
  EXPECT_EQ(frame.Composite().Alpha()->Width(), 2);
  EXPECT_EQ(frame.Rects1[0], MakeRect(0, 0, 1, 2));
  EXPECT_EQ(frame.Rects2[0], MakeRect(1, 1, 2, 3));
  // Whole content: nothing changes.
  TPelkFrame& full = list.AddFrame();
  // With no alpha plane the whole bounds count as content, so the size is kept.
  full.Composite().SetSize(3, 3, 24);
  EXPECT_EQ(full.CropToContent(), MakeRect(0, 0, 3, 3));
  EXPECT_EQ(full.Composite().Width(), 3);
}

// Without an alpha plane the target is left empty. With one, the target becomes an 8-bit surface
// of the frame's size holding the alpha values.
TEST(TPelkFrame, AssignAlphaToSurface) {
  TPelkFrameList list;
  TPelkFrame& frame = list.AddFrame();
  TDIBSurface target;
  frame.AssignAlphaToSurface(target);
  EXPECT_TRUE(target.GetEmpty());
  frame.Composite().SetSize(3, 2, 16);
  frame.Composite().EnsureAlphaPlane();
  frame.Composite().Alpha()->FillRectPixel(MakeRect(1, 1, 2, 2), 77);
  frame.AssignAlphaToSurface(target);
  EXPECT_EQ(target.BitCount(), 8);
  EXPECT_EQ(target.Width(), 3);
  EXPECT_EQ(target.GetPixel(1, 1), 77u);
  EXPECT_EQ(target.GetPixel(0, 1), 0u);
}

// An extension the loader doesn't handle clears the list, including the frame added beforehand.
TEST(TPelkFrameList, UnknownExtensionLoadsNothing) {
  TPelkFrameList list;
  list.AddFrame();
  list.LoadFromFile("picture.gif", false, false);
  EXPECT_EQ(list.Count(), 0);
}

// The upper-case .PEL ending still selects the Pelk format for both save and load. A file written
// by this code reads back as version 106.
TEST(TPelkFrameList, FilesByExtension) {
  const std::string dir = std::string(VORN_BINARY_DIR) + "/pel_frame_list_files";
  std::filesystem::create_directories(dir);
  TPelkFrameList list;
  TPelkFrame& frame = list.AddFrame();
  frame.Composite().SetSize(2, 2, 24);
  frame.Composite().FillRectPixel(frame.Composite().GetBoundsRect(), 0x010203);
  list.SaveToFile(dir + "/saved.PEL");
  TPelkFrameList back;
  back.LoadFromFile(dir + "/saved.PEL", false, false);
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.GetFrame(0).Composite().GetPixel(1, 1), 0x010203u);
  EXPECT_EQ(back.Version, 106);
  TPelkFrameList png;
  // A PNG loaded with the third argument true comes back with an alpha plane.
  png.LoadFromFile(std::string(VORN_SOURCE_DIR) + "/tests/graphics/data/pel/rgba.png", false, true);
  ASSERT_EQ(png.Count(), 1);
  EXPECT_TRUE(png.GetFrame(0).HasAlpha());
}

}  // namespace
}  // namespace vorn
