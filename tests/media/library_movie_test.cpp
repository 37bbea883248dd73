// A movie shown far from its only key frame catches up from it, decoding at most a second's pixels
// of the bound on claims in one update: some seconds of work for the largest pictures. Movies
// catching up at once share that second, while one keeping its clock still gets its pictures. A
// stop the player is asked for meanwhile (a signal, the close box) ends the catch-up at its next
// look.

#include "media/library_movie.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "foundation/scoped_seam.h"
#include "graphics/picture_limits.h"
#include "media/libav_input.h"
#include "media/libav_video_decoder.h"
#include "support/stopping_host.h"
#include "support/whole_file.h"
#include "vorn_test_paths.h"

namespace vorn {
namespace {

// 34 s of 4096 x 4096 pixels at 25 pictures a second, one key frame, in 64 KB of H.264.
const std::string kOneKeyMovie = std::string(VORN_SOURCE_DIR) + "/tests/app/data/movies/h264-4096-25fps-one-key.mp4";

// Its pictures are 40 ms apart from 0.
constexpr std::int64_t kPictureMs = 40;

std::unique_ptr<LibraryMovie> OpenOneKeyMovie() {
  auto video = LibavVideoDecoder::Open(MemoryByteSource(testing::ReadWholeFile(kOneKeyMovie)));
  if (!video) return nullptr;
  return std::make_unique<LibraryMovie>(std::move(video), false, "m.mp4");
}

TEST(LibraryMovie, AStopAskedForEndsACatchUpAtItsNextLook) {
  auto video = LibavVideoDecoder::Open(MemoryByteSource(testing::ReadWholeFile(kOneKeyMovie)));
  ASSERT_NE(video, nullptr);
  LibraryMovie movie(std::move(video), false, "m.mp4");
  MovieCatchUp catch_up;
  movie.Update(0, false, catch_up);
  ASSERT_TRUE(movie.NeedPaint());
  // The movie's clock jumps far ahead: it seeks, and catches up from the key frame.
  testing::StoppingHost host;
  ScopedSeam<TScriptHost> seam{SetScriptHost};
  seam.Install(&host);
  movie.Update(33000, false, catch_up);
  EXPECT_GT(host.asked, 0);
  // A whole catch-up reaches 4.8 s (120 pictures), each picture some milliseconds of work: a look
  // every 20 ms stops it within a few.
  EXPECT_LT(movie.shown_ms.load(), 1600);
}

TEST(LibraryMovie, MoviesCatchingUpAtOnceShareOneSecondsPixels) {
  MovieCatchUp catch_up;
  std::array<std::unique_ptr<LibraryMovie>, 2> movies;
  for (auto& movie : movies) {
    movie = OpenOneKeyMovie();
    ASSERT_NE(movie, nullptr);
    movie->Update(0, false, catch_up);
    ASSERT_TRUE(movie->NeedPaint());
  }
  // Both clocks jump far ahead at once: each seeks, and catches up from the key frame.
  std::int64_t reached_ms = 0;
  for (auto& movie : movies) {
    movie->Update(33000, false, catch_up);
    reached_ms += movie->shown_ms.load();
  }
  // One movie alone reaches 4.8 s (120 pictures, a second's pixels of the bound); two, each with
  // a second of its own, reached 4.8 s each.
  EXPECT_GT(reached_ms, 4000);
  EXPECT_LE(reached_ms, 5000);
  EXPECT_LE(catch_up.pixels, 0);
}

TEST(LibraryMovie, AMovieKeepingItsClockGetsItsPicturesWhileTheCatchUpIsSpent) {
  // Other movies have spent the catch-up, and run it into debt by one picture of the largest.
  MovieCatchUp catch_up;
  catch_up.pixels = -kMaxPicturePixels;
  auto movie = OpenOneKeyMovie();
  ASSERT_NE(movie, nullptr);
  // Ticks of a frame, one of a picture, and a stall of a second.
  for (const std::int64_t clock_ms : {0, 16, 33, 50, 66, 83, 100, 140, 180, 220, 1220, 1236, 1252, 1300, 1340}) {
    movie->Update(clock_ms, false, catch_up);
    EXPECT_EQ(movie->shown_ms.load(), clock_ms / kPictureMs * kPictureMs) << "at " << clock_ms << " ms";
  }
  // It earns twice what it shows: what it leaves refills the catch-up, at most a second's pixels.
  EXPECT_GT(catch_up.pixels, 0);
  EXPECT_LE(catch_up.pixels, MovieCatchUp::kMostPixels);
}

}  // namespace
}  // namespace vorn
