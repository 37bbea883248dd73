// Containers that claim a duration no frame count holds (an ASF file of 298 bytes whose header
// says about 7.8 x 10^14 ms, an AVI file whose picture stream claims about 10^15 ms): as a movie
// and as a media-player sound the length is unknown, and they open, play and close like any other.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/stream.h"
#include "media/frame_source.h"
#include "support/log_recorder.h"
#include "support/whole_file.h"
#include "container_seed.h"
#include "library_world.h"
#include "vorn_test_paths.h"

namespace vorn {
namespace {

using testing::ContainerSeed;

TEST(LongDuration, AsAMediaPlayerSoundAndAsAMovieTheLengthIsUnknown) {
  const std::vector<std::uint8_t> bytes = ContainerSeed("movie-long-duration.bin");
  ASSERT_EQ(bytes.size(), 298u);
  testing::LibraryWorld world;
  test::LogRecorder log;
  TVornMediaLibrary& library = world.library;

  const VornHandle sound = library.vornWmpmanAdd(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  ASSERT_NE(sound, 0u);
  EXPECT_EQ(library.vornWmpGetLen(sound), 0);
  library.vornWmpPlay(sound);
  world.clock.Sleep(200);
  // It holds no sound the decoder gives: played, it is at its end at once.
  EXPECT_TRUE(library.vornWmpIsEnd(sound));
  library.vornWmpmanDel(sound);

  TMemoryStream stream(bytes);
  const VornHandle movie = library.vornVidmanAdd("long.asf", &stream, true);
  ASSERT_NE(movie, 0u);
  EXPECT_EQ(library.vornVideoGetLen(movie), 0);
  library.vornVideoPlay(movie);
  world.clock.Sleep(200);
  EXPECT_TRUE(library.vornVideoIsEnd(movie));
  library.vornVidmanDel(movie);
}

// The AVI fixture of 6 pictures and 240 ms of sound, its picture stream's header changed to claim
// 4,294,967,295 pictures of 240 s each (about 10^15 ms): the movie's length is unknown too.
TEST(LongDuration, AMovieWhosePictureStreamClaimsTooMuchHasAnUnknownLength) {
  const std::vector<std::uint8_t> bytes = ContainerSeed("movie-avi-picture-stream-too-long.bin");
  testing::LibraryWorld world;
  test::LogRecorder log;
  TVornMediaLibrary& library = world.library;
  TMemoryStream stream(bytes);
  const VornHandle movie = library.vornVidmanAdd("long.avi", &stream, true);
  ASSERT_NE(movie, 0u);
  EXPECT_EQ(library.vornVideoGetSourceWidth(movie), 16);
  EXPECT_EQ(library.vornVideoGetLen(movie), 0);
  library.vornVideoPlay(movie);
  world.clock.Sleep(400);
  EXPECT_TRUE(library.vornVideoIsEnd(movie));
  library.vornVidmanDel(movie);
}

// The frames of a duration, and where a duration stops being one the frame count holds.
TEST(LongDuration, FramesOfADurationBeyondTheKnownFramesAreUnknown) {
  struct Case {
    std::int64_t ms;
    int rate;
    std::int64_t frames;
  };
  const std::int64_t longest_ms = kMaxKnownFrames / 44100 * 1000;
  const Case cases[] = {
      {1000, 44100, 44100},
      {1, 22050, 22},
      {0, 44100, 0},
      {-5, 44100, 0},
      {longest_ms, 44100, longest_ms * 44100 / 1000},
      {longest_ms + 1, 44100, 0},
      {781019111516919, 44100, 0},  // the ASF file's
      {INT64_MAX, 1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FramesOfDurationMs(c.ms, c.rate), c.frames) << c.ms << " ms at " << c.rate;
  // Almost 55 days at 44.1 kHz; that many frames at 1 Hz still make 44.1 kHz frames whose
  // milliseconds fit.
  EXPECT_GT(longest_ms, std::int64_t{54} * 24 * 3600 * 1000);
  EXPECT_LE(kMaxKnownFrames, INT64_MAX / 44100 / 1000);
}

}  // namespace
}  // namespace vorn
