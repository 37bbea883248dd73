#include "graphics/png_decoder.h"

#include <gtest/gtest.h>

#include "foundation/stream.h"
#include "foundation/zlib_stream.h"
#include "graphics/largest_allocation.h"
#include "graphics/pel_test_data.h"
#include "support/growth.h"

namespace vorn {
namespace {

using testing::PelReference;

struct PngCase {
  const char* file;
  int depth;
  bool alpha;
  int transparentPixel;  // -2: any value >= 0
};

class PngReference : public ::testing::TestWithParam<PngCase> {};

// Every pixel decodes to what ImageMagick (or the Python script that wrote the file) gives as
// RGBA; a single transparent colour counts as alpha 0.
TEST_P(PngReference, DecodesLikeTheIndependentTool) {
  const PngCase& c = GetParam();
  const auto file = PelReference(std::string(c.file) + ".png");
  const auto expected = PelReference(std::string(c.file) + ".rgba");
  ASSERT_FALSE(file.empty());
  const PngImage image = DecodePng(file);
  EXPECT_EQ(image.depth, c.depth);
  EXPECT_EQ(!image.alpha.empty(), c.alpha);
  if (c.transparentPixel == -2) {
    EXPECT_GE(image.transparentPixel, 0);
  } else {
    EXPECT_EQ(image.transparentPixel, c.transparentPixel);
  }
  int w = 0, h = 0;
  const auto rgba = DecodePngRgba(file, w, h);
  ASSERT_EQ(rgba.size(), expected.size());
  EXPECT_EQ(rgba, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PngReference,
    ::testing::Values(PngCase{"palette-trns", 8, false, -2}, PngCase{"palette-alpha", 8, true, -1},
                      PngCase{"palette-1bit", 8, false, -1}, PngCase{"grey2", 8, false, -1},
                      PngCase{"grey16", 8, false, -1}, PngCase{"rgb48", 24, false, -1},
                      PngCase{"rgba", 24, true, -1}, PngCase{"grey-alpha", 8, true, -1},
                      PngCase{"interlaced", 24, false, -1}, PngCase{"rgb-trns", 24, false, -2}),
    [](const auto& info) {
      std::string name = info.param.file;
      for (char& ch : name) {
        if (ch == '-') ch = '_';
      }
      return name;
    });

TEST(PngDecoder, TransparentColourOfAnRgbFileIsItsPixelAndColour) {
  // rgb-trns.png keys #1E3C5A.
  const PngImage image = DecodePng(PelReference("rgb-trns.png"));
  EXPECT_EQ(image.transparentColor, 0x5A3C1E);
  EXPECT_EQ(image.transparentPixel, 0x1E3C5A);
}

TEST(PngDecoder, GreyFilesGetAGreyRamp) {
  const PngImage image = DecodePng(PelReference("grey2.png"));
  ASSERT_EQ(image.palette.size(), 1024u);
  EXPECT_EQ(image.palette[4 * 200], 200);
  EXPECT_EQ(image.palette[4 * 200 + 2], 200);
}

TEST(PngDecoder, BrokenFilesRaise) {
  auto file = PelReference("rgba.png");
  EXPECT_THROW(DecodePng(std::span(file).first(40)), EPngError);
  file[file.size() - 30] ^= 0x55;  // inside IDAT: the CRC no longer matches
  EXPECT_THROW(DecodePng(file), EPngError);
  const std::vector<std::uint8_t> nothing;
  EXPECT_THROW(DecodePng(nothing), EPngError);
}

// The file with its IHDR's width and height (big-endian at bytes 16 and 20) replaced and the
// chunk's CRC made anew, so that only the size can refuse it.
std::vector<std::uint8_t> WithSize(std::vector<std::uint8_t> file, std::uint32_t width, std::uint32_t height) {
  for (int i = 0; i < 4; ++i) {
    file[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
    file[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
  }
  std::uint32_t crc = 0xFFFFFFFFu;
  for (int i = 12; i < 29; ++i) {
    crc ^= file[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  crc ^= 0xFFFFFFFFu;
  for (int i = 0; i < 4; ++i) file[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  return file;
}

// 8000 x 8000 pixels lie within the limit, but a file of a few hundred bytes cannot inflate to
// them: it is refused before its rows get 256 MB.
TEST(PngDecoder, RowsGetNoMoreMemoryThanTheFileCanInflateTo) {
  const auto file = WithSize(PelReference("rgba.png"), 8000, 8000);
  test::ResetLargestAllocation();
  EXPECT_THROW(DecodePng(file), EPngError);
  EXPECT_LE(test::LargestAllocation(), file.size() * 1032);
}

TEST(PngDecoder, RefusesPicturesLargerThanTheLimit) {
  auto file = PelReference("rgba.png");
  // IHDR width at byte 16 (big-endian): 20000 pixels; fix the CRC so only the limit refuses it.
  file[16] = 0;
  file[17] = 0;
  file[18] = 0x4E;
  file[19] = 0x20;
  std::uint32_t crc = 0xFFFFFFFFu;
  for (int i = 12; i < 29; ++i) {
    crc ^= file[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  crc ^= 0xFFFFFFFFu;
  for (int i = 0; i < 4; ++i) file[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  EXPECT_THROW(DecodePng(file), EPngError);
}

void PutBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (24 - 8 * i)));
}

// The file with `count` chunks of `type` holding `data` each, after its IHDR.
std::vector<std::uint8_t> WithChunks(std::vector<std::uint8_t> file, const char* type, const std::vector<std::uint8_t>& data,
                                     int count) {
  std::vector<std::uint8_t> chunk;
  PutBig32(chunk, static_cast<std::uint32_t>(data.size()));
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 4; i < chunk.size(); ++i) {
    crc ^= chunk[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  PutBig32(chunk, crc ^ 0xFFFFFFFFu);
  constexpr std::ptrdiff_t kAfterHeader = 8 + 25;
  for (int i = 0; i < count; ++i) file.insert(file.begin() + kAfterHeader, chunk.begin(), chunk.end());
  return file;
}

// Text the picture never shows costs no more compressed than stored: twelve compressed comments
// of 2 MiB each are not inflated (as they were, and kept until the picture was done).
TEST(PngDecoder, CompressedTextIsPassedOverUnread) {
  const std::vector<std::uint8_t> keyword{'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
  TMemoryStream text(std::vector<std::uint8_t>(2 << 20, 'a'));
  CompressStream(text);
  std::vector<std::uint8_t> compressed = keyword;
  compressed.push_back(0);  // deflate
  compressed.insert(compressed.end(), text.Bytes().begin(), text.Bytes().end());
  std::vector<std::uint8_t> stored = keyword;
  stored.resize(compressed.size(), 'a');
  const auto plain = WithChunks(PelReference("rgba.png"), "tEXt", stored, 12);
  const auto inflating = WithChunks(PelReference("rgba.png"), "zTXt", compressed, 12);
  ASSERT_EQ(plain.size(), inflating.size());
  const PngImage reference = DecodePng(PelReference("rgba.png"));
  for (const auto* file : {&plain, &inflating}) {
    const PngImage image = DecodePng(*file);
    EXPECT_EQ(image.pixels, reference.pixels);
  }
  const auto decoding = [](const std::vector<std::uint8_t>& file) {
    return [&file] { return test::BestSeconds([] {}, [&file] { DecodePng(file); }); };
  };
  EXPECT_LT(test::GrowthRatio(decoding(plain), decoding(inflating)), 4);
}

}  // namespace
}  // namespace vorn
