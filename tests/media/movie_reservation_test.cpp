// What a movie's decoder takes through malloc is reserved from the process's total: counted by
// HeldBytes() while the movie plays (at least what the process's resident size grows by) and given
// back when it goes, and a movie that does not fit is refused before it decodes, in one line. The
// seed movie-h264-b-frames.bin (16 x 16 H.264, three B-frames, four references) needs more
// pictures than its decoder is given up front: they are reserved one by one as it asks for them,
// and refused once the process has no room left.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/memory_gate.h"
#include "foundation/stream.h"
#include "media/decoder_pictures.h"
#include "media/libav_video_decoder.h"
#include "support/log_recorder.h"
#include "support/whole_file.h"
#include "container_seed.h"
#include "library_world.h"
#include "vorn_test_paths.h"

namespace vorn {
namespace {

using testing::ContainerSeed;
using testing::ReadWholeFile;

constexpr std::int64_t kMiB = std::int64_t{1} << 20;
// What the process takes besides a movie's pictures while it plays one (its sound, tables, stacks).
constexpr std::int64_t kNoise = 12 * kMiB;
// One red picture of 4096 x 4096 pixels, twice, in 5 KB of H.264.
const std::string kLargeMovie = std::string(VORN_SOURCE_DIR) + "/tests/media/data/h264-4096.mp4";

// The sanitizers keep shadow memory and freed blocks aside: the resident size then says nothing
// of what the player holds.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kResidentSizeTells = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kResidentSizeTells = false;
#else
constexpr bool kResidentSizeTells = true;
#endif
#else
constexpr bool kResidentSizeTells = true;
#endif

// What the process holds in memory now, as the kernel counts it.
std::int64_t ResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string key; status >> key;) {
    std::int64_t kib = 0;
    if (key == "VmRSS:" && status >> kib) return kib * 1024;
  }
  ADD_FAILURE() << "no resident size in /proc/self/status";
  return 0;
}

// Everything the process may still hold, reserved: nothing more fits until it goes.
TMemoryReservation ReserveAllLeft() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    TMemoryReservation rest(kMaxHeldBytes - HeldBytes());
    if (rest.Held()) return rest;
  }
  ADD_FAILURE() << "the process's total never stood still";
  return TMemoryReservation();
}

// Decodes and shows every picture; how many there were.
int PlayThrough(LibavVideoDecoder& video) {
  DecodedPicture picture;
  int pictures = 0;
  while (video.Next(picture)) pictures += video.Show(picture) ? 1 : 0;
  return pictures;
}

TEST(MovieReservation, TheProcessTotalHoldsAPlayingMovieAndLosesItWhenItGoes) {
  testing::LibraryWorld world;
  // The ffmpeg libraries are loaded first: their pages are no movie's.
  const std::vector<std::uint8_t> small = ContainerSeed("movie-h264-b-frames.bin");
  TMemoryStream small_stream(small);
  world.library.vornVidmanDel(world.library.vornVidmanAdd("b.mp4", &small_stream, true));

  const std::vector<std::uint8_t> bytes = ReadWholeFile(kLargeMovie);
  const std::int64_t held_before = HeldBytes();
  const std::int64_t resident_before = ResidentBytes();
  TMemoryStream stream(bytes);
  const VornHandle movie = world.library.vornVidmanAdd("large.mp4", &stream, true);
  ASSERT_EQ(world.library.vornVideoGetSourceWidth(movie), 4096);
  world.library.vornVideoPlay(movie);
  world.clock.Sleep(60);
  ASSERT_NE(world.library.vornVideoGetDC(movie), 0u);
  // What the movie made the process hold (its decoder's pictures and the shown one, 64 MiB) is in
  // the total.
  const std::int64_t held = HeldBytes() - held_before;
  const std::int64_t resident = ResidentBytes() - resident_before;
  EXPECT_GE(held, 64 * kMiB);
  if (kResidentSizeTells) {
    // Pages earlier tests of this process freed may still be resident and serve part of it.
    EXPECT_GE(resident, 64 * kMiB - kNoise);
    EXPECT_LE(resident, held + kNoise) << "held " << held / kMiB << " MiB";
  }
  world.library.vornVidmanDel(movie);
  EXPECT_LE(HeldBytes() - held_before, kNoise);
}

TEST(MovieReservation, PicturesTheStreamAsksForAreReservedOneByOne) {
  auto video = LibavVideoDecoder::Open(MemoryByteSource(ContainerSeed("movie-h264-b-frames.bin")));
  ASSERT_NE(video, nullptr);
  const std::int64_t up_front = video->ReservedBytes();
  EXPECT_EQ(PlayThrough(*video), 25);
  EXPECT_GT(video->ReservedBytes(), up_front);
  EXPECT_FALSE(video->PicturesRefused());
}

TEST(MovieReservation, APictureThatDoesNotFitEndsTheMoviesPictures) {
  auto video = LibavVideoDecoder::Open(MemoryByteSource(ContainerSeed("movie-h264-b-frames.bin")));
  ASSERT_NE(video, nullptr);
  const std::int64_t up_front = video->ReservedBytes();
  const TMemoryReservation rest = ReserveAllLeft();
  EXPECT_LT(PlayThrough(*video), 25);
  EXPECT_TRUE(video->PicturesRefused());
  EXPECT_EQ(video->ReservedBytes(), up_front);
}

TEST(MovieReservation, TheLibraryTellsInOneLineThatAMoviesPicturesStop) {
  const std::vector<std::uint8_t> bytes = ContainerSeed("movie-h264-b-frames.bin");
  testing::LibraryWorld world;
  test::LogRecorder log;
  TMemoryStream stream(bytes);
  const VornHandle movie = world.library.vornVidmanAdd("b.mp4", &stream, true);
  world.library.vornVideoPlay(movie);
  {
    const TMemoryReservation rest = ReserveAllLeft();
    for (int step = 0; step < 75; ++step) {
      world.clock.Sleep(20);
      world.library.vornVideoGetDC(movie);
    }
  }
  world.library.vornVidmanDel(movie);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"media library: the movie b.mp4 stops: its decoder asks for more "
                                                  "pictures than the player has memory left for"});
}

TEST(MovieReservation, AMovieThatDoesNotFitIsRefusedInOneLineBeforeItDecodes) {
  const std::vector<std::uint8_t> bytes = ReadWholeFile(kLargeMovie);
  testing::LibraryWorld world;
  test::LogRecorder log;
  TMemoryStream stream(bytes);
  VornHandle movie = 0;
  {
    // Room for the container and the sound, none for the pictures.
    TMemoryReservation rest = ReserveAllLeft();
    rest.Release();
    rest = TMemoryReservation(kMaxHeldBytes - HeldBytes() - 8 * kMiB);
    ASSERT_TRUE(rest.Held());
    movie = world.library.vornVidmanAdd("large.mp4", &stream, true);
  }
  EXPECT_EQ(world.library.vornVideoGetSourceWidth(movie), 0);
  world.library.vornVidmanDel(movie);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].rfind("media library: the movie large.mp4 is refused: its pictures of 4096 x 4096 pixels "
                                 "need ",
                                 0),
            0u)
      << log.Lines()[0];
  EXPECT_NE(log.Lines()[0].find(" MiB, more than the player has left ("), std::string::npos) << log.Lines()[0];
}

}  // namespace
}  // namespace vorn
