// What a JPEG costs is bounded by its bytes whatever its coding: the files of real encoders decode
// (baseline, progressive and arithmetic-coded, from cjpeg and ImageMagick), while a file whose
// header or scans claim more work than its bytes can honestly hold is refused before the picture
// or libjpeg's own buffers get their memory. The files are made by data/jpeg/make_codings.sh.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/jpeg_codec.h"
#include "graphics/largest_allocation.h"
#include "support/whole_file.h"
#include "vorn_test_paths.h"

namespace vorn {
namespace {

std::vector<std::uint8_t> Coding(const std::string& name) {
  return testing::ReadWholeFile(std::string(VORN_SOURCE_DIR) + "/tests/graphics/data/jpeg/" + name);
}

TEST(JpegCodings, RealFilesDecodeAndCostlyOnesAreRefusedBeforeTheirMemory) {
  const struct {
    const char* file;
    int width, height;  // 0: refused
    const char* refusal;
  } cases[] = {
      {"plasma-baseline.jpg", 160, 120, ""},
      {"plasma-progressive.jpg", 160, 120, ""},
      {"plasma-grey-progressive.jpg", 160, 120, ""},
      {"plasma-magick-progressive.jpg", 160, 120, ""},
      {"plasma-arithmetic.jpg", 160, 120, ""},
      {"plasma-arithmetic-progressive.jpg", 160, 120, ""},
      // The densest files real encoders write: one flat colour, ten scans.
      {"flat-640x480-progressive.jpg", 640, 480, ""},
      {"flat-640x480-magick.jpg", 640, 480, ""},
      // Twenty scans of a tiny picture cost little.
      {"refinements-8-20-scans.jpg", 8, 8, ""},
      // 8192 x 8192 in 128 and 338 bytes: arithmetic coding spends almost nothing on a black block.
      {"arithmetic-black-8192.jpg", 0, 0, "JPEG data shorter than its picture"},
      {"arithmetic-black-8192-colour.jpg", 0, 0, "JPEG data shorter than its picture"},
      // 1024 x 1024 refined 300 times in 3.6 KB: each scan a few bytes of end-of-band runs.
      {"refinements-1024-300-scans.jpg", 0, 0, "JPEG data has more scans than its size allows"},
      // A tiny picture, but more scans than any encoder writes.
      {"refinements-8-1001-scans.jpg", 0, 0, "JPEG data has more scans than its size allows"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<std::uint8_t> file = Coding(c.file);
    ASSERT_FALSE(file.empty());
    test::ResetLargestAllocation();
    std::string error;
    JpegImage image;
    try {
      image = DecodeJpeg(file);
    } catch (const EJpegError& e) {
      error = e.what();
    }
    if (c.width > 0) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(image.width, c.width);
      EXPECT_EQ(image.height, c.height);
      EXPECT_EQ(image.bgr.size(), std::size_t(c.width) * c.height * 3);
    } else {
      EXPECT_EQ(error, c.refusal);
      EXPECT_LT(test::LargestAllocation(), std::size_t{1} << 20);
    }
  }
}

}  // namespace
}  // namespace vorn
