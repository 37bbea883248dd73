#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "components/picture_fixture.h"
#include "components/vorn_base_list.h"
#include "fixture/motion_fixture.h"
#include "foundation/memory_gate.h"
#include "motion/custom_frame_list.h"
#include "motion/film_errors.h"
#include "motion/film_manager.h"
#include "motion/vorn_cinema.h"
#include "support/log_recorder.h"

namespace vorn {
namespace {

constexpr std::string_view kRefusal = "more memory than the player gives one film";

std::size_t LinesWith(const test::LogRecorder& log, std::string_view piece) {
  std::size_t count = 0;
  for (const std::string& line : log.Lines()) count += line.find(piece) != std::string::npos ? 1 : 0;
  return count;
}

// A film of box tracks.
std::vector<std::uint8_t> BoxFilm(int tracks) {
  fixture::MotionFixture file;
  fixture::MotionFixtureTrack box;
  box.type = kBoxTrack;
  box.length = 10;
  box.ownPart = fixture::BoxTrackPart({}, 108);
  file.tracks.assign(static_cast<std::size_t>(tracks), box);
  return fixture::WriteMotionFixture(file);
}

// A film refused for the memory it takes is refused again, at once and without being read, for
// every cinema naming its file, by whatever spelling; the line is told once. A film of the same
// bytes in another file is a film of its own.
TEST(FilmRefusal, AFilmRefusedForItsMemoryIsRefusedAgainWithoutBeingRead) {
  if (!TAllocationDrill::GateActive()) GTEST_SKIP() << "the gate sees no allocations in this build";
  constexpr int kTracks = 2000;
  test::TPictureWorld world;
  world.engine.AddFile("big.vmn", BoxFilm(kTracks));
  world.engine.AddFile("copy.vmn", BoxFilm(kTracks));
  world.Start();
  const auto new_cinema = [&] {
    auto* cinema = CreateObject<TVornCinema>(*world.scene);
    cinema->SetParent(world.scene->GetBase(0));
    return cinema;
  };
  // Allocations in the film's scope when a cinema is given the file.
  const auto film_allocations = [&](TVornCinema& cinema, const std::string& name) {
    const TAllocationDrill counted(TMemoryScopeKind::kFilm, 0);
    cinema.SetSource(name);
    return counted.Counted();
  };

  test::LogRecorder log;
  {
    // One allocation refused with all the room a film is given: as a film that asks for more.
    const TAllocationDrill drill(TMemoryScopeKind::kFilm, 1000);
    TVornCinema* first = new_cinema();
    first->SetSource("big.vmn");
    EXPECT_TRUE(drill.Fired());
    EXPECT_EQ(first->Film(), nullptr);
  }
  for (const char* name : {"big.vmn", "big.vmn", "BIG.VMN", "./big.vmn"}) {
    TVornCinema* again = new_cinema();
    EXPECT_EQ(film_allocations(*again, name), 0) << name;
    EXPECT_EQ(again->Film(), nullptr) << name;
  }
  EXPECT_EQ(LinesWith(log, "file big.vmn does not decode: big.vmn: more memory than the player gives one film"), 1u);
  const std::vector<std::string> lines = log.Lines();
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size()) << "a line told twice";

  TVornCinema* copy = new_cinema();
  EXPECT_GT(film_allocations(*copy, "copy.vmn"), kTracks);
  ASSERT_NE(copy->Film(), nullptr);
  EXPECT_EQ(copy->Film()->TrackCount(), kTracks);
}

// A film refused while the rest of the player held all but a little of the memory is not held
// against its file: it loads once there is room.
TEST(FilmRefusal, AFilmRefusedForWantOfRoomLoadsLater) {
  if (!TAllocationDrill::GateActive()) GTEST_SKIP() << "the gate sees no allocations in this build";
  test::TPictureWorld world;
  world.engine.AddFile("big.vmn", BoxFilm(2000));
  world.Start();
  TFilmManager film;
  {
    const TMemoryScope command(TMemoryScopeKind::kCommand, std::int64_t{256} << 10);
    try {
      film.LoadFromFile("big.vmn");
      ADD_FAILURE() << "loaded in the little room";
    } catch (const EFilmError& error) {
      EXPECT_NE(std::string_view(error.what()).find(kRefusal), std::string_view::npos) << error.what();
    }
  }
  EXPECT_EQ(film.TrackCount(), 0);
  film.LoadFromFile("big.vmn");
  EXPECT_EQ(film.TrackCount(), 2000);
}

}  // namespace
}  // namespace vorn
