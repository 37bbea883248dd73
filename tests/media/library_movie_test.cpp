// A movie shown far from its only key frame catches up from it, decoding at most a second's pixels
// of the bound on claims in one update: some seconds of work for the largest pictures. A stop the
// player is asked for meanwhile (a signal, the close box) ends the catch-up at its next look.

#include "media/library_movie.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/scoped_seam.h"
#include "media/libav_input.h"
#include "media/libav_video_decoder.h"
#include "support/stopping_host.h"
#include "support/whole_file.h"
#include "vorn_test_paths.h"

namespace vorn {
namespace {

// 34 s of 4096 x 4096 pixels at 25 pictures a second, one key frame, in 64 KB of H.264.
const std::string kOneKeyMovie = std::string(VORN_SOURCE_DIR) + "/tests/app/data/movies/h264-4096-25fps-one-key.mp4";

TEST(LibraryMovie, AStopAskedForEndsACatchUpAtItsNextLook) {
  auto video = LibavVideoDecoder::Open(MemoryByteSource(testing::ReadWholeFile(kOneKeyMovie)));
  ASSERT_NE(video, nullptr);
  LibraryMovie movie(std::move(video), false, "m.mp4");
  movie.Update(0);
  ASSERT_TRUE(movie.NeedPaint());
  // The movie's clock jumps far ahead: it seeks, and catches up from the key frame.
  testing::StoppingHost host;
  ScopedSeam<TScriptHost> seam{SetScriptHost};
  seam.Install(&host);
  movie.Update(33000);
  EXPECT_GT(host.asked, 0);
  // A whole catch-up reaches 4.8 s (120 pictures), each picture some milliseconds of work: a look
  // every 20 ms stops it within a few.
  EXPECT_LT(movie.shown_ms.load(), 1600);
}

}  // namespace
}  // namespace vorn
