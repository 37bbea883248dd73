/*
 * Checks that a particle film made from a motion file places each bound box from that box's own
 * time and base point. SetUp writes two copies of one three-tick film into a test project before
 * the engine starts: one marked relative and one absolute. Each test binds a box with a base
 * point, sets a time in milliseconds and calls Step. Step returns true once the film has ended.
 */
#include "motion/vorn_motion_particle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "components/box.h"
#include "components/film_seam.h"
#include "components/vorn_base_list.h"
#include "engine/engine_values.h"
#include "fixture/motion_fixture.h"
#include "fixture/project_writer.h"
#include "motion/vorn_motion.h"
#include "support/engine_fixture.h"

namespace vorn {
namespace {

// A film of one box track of three ticks moving from x 0 to x 20.
std::vector<std::uint8_t> MovingFilm(bool relative) {
  // The relative flag is the only difference between the two films SetUp registers.
  fixture::MotionFixture file;
  file.relative = relative ? 1 : 0;
  fixture::MotionFixtureTrack track;
  track.type = kBoxTrack;
  track.length = 3;
  fixture::MotionFixtureBoxPart part;
  // Comma expressions set all four fields. Because y stays at 4, a relative film shows the top at
  // base y plus 4.
  part.fromX = 0, part.toX = 20, part.fromY = 4, part.toY = 4;
  track.ownPart = fixture::BoxTrackPart(part, 108);
  file.tracks = {track};
  return fixture::WriteMotionFixture(file);
}

class ParticleFilm : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.AddProject(fixture::ProjectWriter());
    engine.AddFile("rel.vmn", MovingFilm(true));
    engine.AddFile("abs.vmn", MovingFilm(false));
    engine.Start();
  }
  testing::EngineFixture engine{"particle_film"};
  TVornBaseList scene;
};

TEST_F(ParticleFilm, EachParticleIsShownAtItsOwnTimeAroundItsOwnBasePoint) {
  TMotionFilmMaker maker;
  std::unique_ptr<TParticleFilm> film = maker.CreateParticleFilm("rel.vmn");
  TVornBox* a = CreateObject<TVornBox>(scene);
  TVornBox* b = CreateObject<TVornBox>(scene);
  // Bind chooses the box the next Step moves. After b is bound, a is not touched and keeps its
  // frame-0 place.
  film->Bind(*a, {100, 50});
  film->SetTime(0);
  EXPECT_FALSE(film->Step());
  EXPECT_EQ(a->GetMotionLeft(), 100);
  EXPECT_EQ(a->GetMotionTop(), 54);
  film->Bind(*b, {200, 60});
  // Frame 1 puts the track at x 10, so b lands at base 200 plus 10.
  film->SetTime(17);  // frame 1
  EXPECT_FALSE(film->Step());
  EXPECT_EQ(b->GetMotionLeft(), 210);
  EXPECT_EQ(a->GetMotionLeft(), 100) << "the first particle keeps its place";
  film->Bind(*a, {100, 50});
  film->SetTime(50);  // frame 3: past the end, the last frame stays
  // At 50 ms the film is past its three ticks. Step reports the end and adds the last frame's x of
  // 20 to base 100.
  EXPECT_TRUE(film->Step());
  EXPECT_TRUE(film->HasEnded());
  EXPECT_EQ(a->GetMotionLeft(), 120);
}

TEST_F(ParticleFilm, AnAbsoluteFilmIgnoresTheBasePoint) {
  TMotionFilmMaker maker;
  std::unique_ptr<TParticleFilm> film = maker.CreateParticleFilm("abs.vmn");
  TVornBox* a = CreateObject<TVornBox>(scene);
  film->Bind(*a, {100, 50});
  film->SetTime(17);
  film->Step();
  // The absolute film shows the track's own x 10 and y 4, whatever base point Bind gave.
  EXPECT_EQ(a->GetMotionLeft(), 10);
  EXPECT_EQ(a->GetMotionTop(), 4);
}

TEST_F(ParticleFilm, AMissingFileRaises) {
  TMotionFilmMaker maker;
  EXPECT_ANY_THROW(maker.CreateParticleFilm("missing.vmn"));
}

}  // namespace
}  // namespace vorn
