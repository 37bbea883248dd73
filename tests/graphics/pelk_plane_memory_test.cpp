// What reading a plane may claim: no block larger than the picture's own bytes or than what the
// file's bytes can inflate to (zlib gives at most 1032 bytes for a stored byte), whatever size the
// header's tiles claim; nor a JPEG picture larger than its bytes can describe.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fixture/pel_fixture.h"
#include "graphics/jpeg_codec.h"
#include "graphics/largest_allocation.h"
#include "graphics/pel_test_data.h"
#include "graphics/pelk_format.h"

namespace vorn {
namespace {

void Put32(std::vector<std::uint8_t>& b, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}

// A version 106 picture of one frame of one 1 x 1 24-bit layer, zlib planes, tiles of the given
// size; its pixel plane is the zlib stream of the tile table entry (-1, 0) alone: one tile whose
// rows would follow, and none do.
std::vector<std::uint8_t> OnePixelWithTiles(std::int32_t tileWidth, std::int32_t tileHeight) {
  std::vector<std::uint8_t> b = {'P', 'e', 'l', 'k', '1', '0', '6'};
  Put32(b, 40);              // header size
  Put32(b, 106);             // version
  Put32(b, 1);               // width
  Put32(b, 1);               // height
  Put32(b, 24);              // depth
  Put32(b, 1);               // frame count
  b.insert(b.end(), {1, 0, 0, 0});  // byte 20, not scrambled, zlib, padding
  Put32(b, 0);               // background
  Put32(b, tileWidth);
  Put32(b, tileHeight);
  b.insert(b.end(), {0, 70, 0, 0});  // first layer not opaque, JPEG quality, padding
  Put32(b, 1);               // frame name "F"
  b.push_back('F');
  Put32(b, -1);              // transparent pixel
  Put32(b, 100);             // delay
  b.insert(b.end(), 5, 0);   // skipped
  Put32(b, 1);               // layer count
  Put32(b, 1);               // width
  Put32(b, 1);               // height
  Put32(b, 24);              // depth
  b.insert(b.end(), 8, 0);   // layer: skipped
  b.push_back(1);            // visible
  Put32(b, -1);              // transparent colour
  Put32(b, 255);             // opacity
  b.push_back(0);            // alpha flag
  Put32(b, 1);               // layer name "L"
  b.push_back('L');
  // zlib of FF FF FF FF 00 00 00 00, made by zlib at level 6.
  const std::vector<std::uint8_t> plane = {0x78, 0x9C, 0xFB, 0xFF, 0xFF, 0xFF, 0x7F, 0x06,
                                           0x20, 0x00, 0x00, 0x19, 0xEE, 0x03, 0xFD};
  Put32(b, static_cast<std::int32_t>(plane.size()));
  b.insert(b.end(), plane.begin(), plane.end());
  Put32(b, 0);               // no alpha plane
  Put32(b, 0);               // rectangle lists
  Put32(b, 0);
  return b;
}

// A scrambled 8-bit picture of zeros, its plane deflated by zlib at level 9: about as far as zlib
// inflates, read through the reader's own buffer (shuffled rows never inflate in place).
std::vector<std::uint8_t> ZerosAtFullRatio(int side) {
  fixture::PelFixtureImage image;
  image.scrambleCode = 12345;
  fixture::PelFixtureFrame frame;
  frame.width = frame.height = side;
  frame.depth = 8;
  frame.palette.assign(1024, 0);
  const std::vector<std::uint8_t> rows(fixture::PelFixtureRowBytes(side, 8) * side, 0);
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::vector<std::uint8_t> stored(size);
  EXPECT_EQ(compress2(stored.data(), &size, rows.data(), static_cast<uLong>(rows.size()), 9), Z_OK);
  stored.resize(size);
  fixture::PelFixtureLayer layer;
  layer.pixelPlaneStored = stored;
  frame.layers.push_back(layer);
  image.frames.push_back(frame);
  return fixture::WritePelFixture(image);
}

struct PlaneMemoryCase {
  const char* name;
  std::vector<std::uint8_t> file;
  std::size_t pictureBytes;
  bool reads;
};

TEST(PelkPlaneMemory, NoBlockBeyondThePictureOrWhatTheFileInflatesTo) {
  constexpr int kSide = 2000;
  const std::vector<PlaneMemoryCase> cases = {
      {"tiles 715,827,879 pixels wide", OnePixelWithTiles(715827879, 1), 4, false},
      {"tiles 357,913,941 pixels wide and 2 high", OnePixelWithTiles(357913941, 2), 4, false},
      {"tiles 80,000,000 pixels wide", OnePixelWithTiles(80000000, 1), 4, false},
      {"zeros deflated at level 9", ZerosAtFullRatio(kSide), std::size_t{kSide} * kSide, true},
  };
  for (const PlaneMemoryCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream stream(c.file);
    std::vector<PelkFrameData> frames;
    bool read = false;
    std::string error;
    test::ResetLargestAllocation();
    try {
      const PelkHeader header = ReadPelkHeader(stream);
      PelkReadOptions options;
      options.identificationCode = 12345;
      ReadPelkFrames(stream, header, options, frames);
      read = true;
    } catch (const EPelkError& e) {
      error = e.what();
    }
    const std::size_t largest = test::LargestAllocation();
    EXPECT_LE(largest, std::max(c.pictureBytes, c.file.size() * 1032)) << error;
    EXPECT_EQ(read, c.reads) << error;
    if (read) {
      ASSERT_EQ(frames.size(), 1u);
      const PelkPlane& plane = frames[0].layers.at(0).pixels;
      bool zeros = true;
      for (int y = 0; y < plane.height; ++y) {
        zeros = zeros && std::all_of(plane.Row(y), plane.Row(y) + plane.stride,
                                     [](std::uint8_t v) { return v == 0; });
      }
      EXPECT_TRUE(zeros);
    }
  }
}

// The reference JPEG of 7 x 5 pixels with its frame header (SOF0 at byte 158: height at 163,
// width at 165, big-endian) claiming width x height.
std::vector<std::uint8_t> JpegClaiming(std::uint16_t width, std::uint16_t height) {
  std::vector<std::uint8_t> file = testing::PelReference("source.jpg");
  EXPECT_EQ(file[158], 0xFF);
  EXPECT_EQ(file[159], 0xC0);
  file[163] = static_cast<std::uint8_t>(height >> 8);
  file[164] = static_cast<std::uint8_t>(height);
  file[165] = static_cast<std::uint8_t>(width >> 8);
  file[166] = static_cast<std::uint8_t>(width);
  return file;
}

// A JPEG of 717 bytes holds at most 717 x 8 blocks of 8 x 8 pixels: one claiming 8000 x 8000
// pixels is refused before the picture gets 192 MB; the file as it is still decodes.
TEST(JpegMemory, NoPictureBeyondWhatTheFileCanHold) {
  const struct {
    const char* name;
    std::uint16_t width, height;
    bool decodes;
  } cases[] = {{"as stored", 7, 5, true}, {"8000 x 8000", 8000, 8000, false}, {"2000 x 1000", 2000, 1000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> file = JpegClaiming(c.width, c.height);
    test::ResetLargestAllocation();
    bool decoded = false;
    try {
      const JpegImage image = DecodeJpeg(file);
      decoded = image.width == c.width && image.height == c.height;
    } catch (const EJpegError&) {
    }
    EXPECT_EQ(decoded, c.decodes);
    EXPECT_LE(test::LargestAllocation(), file.size() * 512 * 3);
  }
}

}  // namespace
}  // namespace vorn
