// A movie whose pictures pass a component's bound (one HEVC frame of 16000 x 16000 pixels in
// 59 KB, a seed of the container fuzz target) is refused from the sizes its container stores,
// before a decoder makes a frame for it, and told in one line as a damaged movie is; a movie
// within the bound still opens.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/stream.h"
#include "media/libav_video_decoder.h"
#include "support/log_recorder.h"
#include "support/whole_file.h"
#include "container_seed.h"
#include "library_world.h"
#include "vorn_test_paths.h"

namespace vorn {
namespace {

using testing::ContainerSeed;

TEST(MoviePictureBound, PicturesBeyondAComponentAreRefusedBeforeAnyFrame) {
  std::string refused;
  EXPECT_EQ(LibavVideoDecoder::Open(MemoryByteSource(ContainerSeed("movie-hevc-16000-pixels-wide.bin")), &refused),
            nullptr);
  EXPECT_EQ(refused, "its pictures of 16000 x 16000 pixels pass the bound of 67108864 pixels");

  refused.clear();
  const auto within = LibavVideoDecoder::Open(MemoryByteSource(ContainerSeed("movie-avi.bin")), &refused);
  ASSERT_NE(within, nullptr);
  EXPECT_EQ(refused, "");
  DecodedPicture picture;
  EXPECT_TRUE(within->Next(picture));
  EXPECT_TRUE(within->Show(picture));
}

TEST(MoviePictureBound, TheLibraryTellsTheRefusalInOneLine) {
  const std::vector<std::uint8_t> bytes = ContainerSeed("movie-hevc-16000-pixels-wide.bin");
  testing::LibraryWorld world;
  test::LogRecorder log;
  TMemoryStream stream(bytes);
  const VornHandle movie = world.library.vornVidmanAdd("huge.mp4", &stream, false);
  EXPECT_EQ(world.library.vornVideoGetSourceWidth(movie), 0);
  world.library.vornVidmanDel(movie);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"media library: the movie huge.mp4 is refused: its pictures of "
                                                  "16000 x 16000 pixels pass the bound of 67108864 pixels"});
}

}  // namespace
}  // namespace vorn
