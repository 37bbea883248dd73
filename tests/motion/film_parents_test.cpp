// Parents a track cannot follow: a transition track has no size, so a track that starts at its
// parent's end size (box, particle, fire, tile) plays on its own after one, and the film says so
// in one line naming the film and the command that started it. Long chains cost no walk.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "components/box.h"
#include "components/pelk_collection.h"
#include "components/scene_globals.h"
#include "components/vorn_base_list.h"
#include "components/vorn_sound.h"
#include "fixture/motion_fixture.h"
#include "foundation/script_location.h"
#include "foundation/stream.h"
#include "motion/film_manager.h"
#include "motion/sound_frame_list.h"
#include "motion/wipe_frame_list.h"
#include "support/log_recorder.h"
#include "support/whole_file.h"
#include "vorn_test_paths.h"

namespace vorn {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kVersion = 108;
// Every sized track of these films grows from this width to that one.
constexpr std::int32_t kFromWidth = 30;
constexpr std::int32_t kToWidth = 40;
constexpr std::int32_t kParentLength = 2;

fixture::MotionFixtureTrack Track(std::uint8_t type, std::int32_t parent, std::int32_t length) {
  fixture::MotionFixtureTrack track;
  track.type = type;
  track.parent = parent;
  track.length = length;
  fixture::MotionFixtureRect rect;
  rect.fromWidth = rect.fromHeight = kFromWidth;
  rect.toWidth = rect.toHeight = kToWidth;
  switch (type) {
    case kWipeTrack:
      track.ownPart = fixture::WipeTrackPart({}, kVersion);
      break;
    case kBoxTrack: {
      fixture::MotionFixtureBoxPart box;
      box.fromWidth = box.fromHeight = kFromWidth;
      box.toWidth = box.toHeight = kToWidth;
      track.ownPart = fixture::BoxTrackPart(box, kVersion);
      break;
    }
    case kParticleTrack: {
      fixture::MotionFixtureParticlePart particle;
      particle.rect = rect;
      track.ownPart = fixture::ParticleTrackPart(particle);
      break;
    }
    case kFireTrack: {
      fixture::MotionFixtureFirePart fire;
      fire.rect = rect;
      track.ownPart = fixture::FireTrackPart(fire);
      break;
    }
    case kTileTrack: {
      fixture::MotionFixtureTilePart tile;
      tile.fromWidth = tile.fromHeight = kFromWidth;
      tile.toWidth = tile.toHeight = kToWidth;
      track.ownPart = fixture::TileTrackPart({}, tile, kVersion);
      break;
    }
    default:
      track.ownPart = fixture::ImageTrackPart({}, kVersion);
      break;
  }
  return track;
}

// A film in a scene of its own, its pictures from a cache of its own.
class FilmParents : public ::testing::Test {
 protected:
  FilmParents() : previous_cache_(std::exchange(PelkMan, &cache_)) {
    scene_.SetWidth(64);
    scene_.SetHeight(48);
    film_.SetOwnerList(&scene_);
  }
  ~FilmParents() override {
    film_.Clear();
    scene_.ResetScene();
    PelkMan = previous_cache_;
  }

  void Load(const Bytes& bytes, const std::string& name) {
    TMemoryStream stream(bytes);
    film_.LoadFromStream(stream, name);
  }
  // Every tick of the film and one after.
  void Play() {
    for (std::int32_t t = 0; t <= film_.GetLength(); ++t) film_.SetTime(t);
  }

  TPelkCollection cache_;
  TPelkCollection* previous_cache_;
  TVornBaseList scene_;
  TFilmManager film_;
};

struct ParentCase {
  std::uint8_t parent;
  std::uint8_t child;
  bool follows;
};

TEST_F(FilmParents, ATrackThatStartsAtItsParentsSizeCannotFollowATransition) {
  const ParentCase cases[] = {
      {kWipeTrack, kBoxTrack, false},     {kWipeTrack, kParticleTrack, false}, {kWipeTrack, kFireTrack, false},
      {kWipeTrack, kTileTrack, false},    {kParticleTrack, kBoxTrack, true},   {kFireTrack, kBoxTrack, true},
      {kBoxTrack, kParticleTrack, true},  {kWipeTrack, kImageTrack, true},
  };
  for (const ParentCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.parent) + " then " + std::to_string(c.child));
    fixture::MotionFixture file;
    file.tracks = {Track(c.parent, -1, kParentLength), Track(c.child, 0, 5)};
    test::LogRecorder log;
    {
      const ScopedScriptLocation command("start.vsb", 4);
      Load(fixture::WriteMotionFixture(file), "pair.vmn");
    }
    ASSERT_EQ(film_.TrackCount(), 2);
    TCustomFrameList* parent = film_.GetTrack(0);
    TCustomFrameList* child = film_.GetTrack(1);
    const std::vector<std::string> refusal = {
        "track 1 of the film cannot follow track 0, which has no size to start it from, and plays on its own"
        " (film pair.vmn, started at start.vsb line 4)"};
    if (c.follows) {
      EXPECT_EQ(child->GetParent(), parent);
      EXPECT_EQ(child->GetStart(), kParentLength);
      EXPECT_TRUE(log.Lines().empty());
    } else {
      EXPECT_EQ(child->GetParent(), nullptr);
      EXPECT_EQ(child->GetStart(), 0);
      EXPECT_EQ(child->GetFromWidth(), kFromWidth);
      EXPECT_EQ(log.Lines(), refusal);
      // Nor can an editor set it.
      child->SetParent(parent);
      EXPECT_EQ(child->GetParent(), nullptr);
    }
    if (c.follows && child->TakesSizeFromParent()) {
      EXPECT_EQ(child->GetFromWidth(), kToWidth);
    }
    Play();
    film_.Clear();
    scene_.ResetScene();
  }
}

TEST_F(FilmParents, OneLineTellsEveryRefusedTrackOfALoad) {
  fixture::MotionFixture file;
  file.tracks = {Track(kWipeTrack, -1, kParentLength), Track(kBoxTrack, 0, 5), Track(kBoxTrack, 1, 5),
                 Track(kFireTrack, 0, 5), Track(kTileTrack, 0, 5)};
  test::LogRecorder log;
  Load(fixture::WriteMotionFixture(file), "many.vmn");
  EXPECT_EQ(log.Lines(), std::vector<std::string>{
                             "track 1 of the film cannot follow track 0, which has no size to start it from, and plays"
                             " on its own; so do 2 more tracks (film many.vmn)"});
  // The box after the refused one still follows it.
  EXPECT_EQ(film_.GetTrack(2)->GetParent(), film_.GetTrack(1));
  EXPECT_EQ(film_.GetTrack(2)->GetStart(), 5);
}

// The fuzzer's film: a transition of 2 ticks, then a box of 60 ticks that names it as its parent,
// from (0, 0) at 20 x 20 to (10, 10) at 30 x 30.
TEST_F(FilmParents, TheBoxAfterATransitionOfTheFoundFilmPlaysOnItsOwn) {
  test::LogRecorder log;
  Load(testing::ReadWholeFile(std::string(VORN_SOURCE_DIR) +
                              "/tests/fuzz/corpus/motion_file/film-box-parent-transition.vmn"),
       "film-box-parent-transition.vmn");
  ASSERT_EQ(film_.TrackCount(), 2);
  EXPECT_EQ(film_.GetTrack(1)->GetParent(), nullptr);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{
                             "track 1 of the film cannot follow track 0, which has no size to start it from, and plays"
                             " on its own (film film-box-parent-transition.vmn)"});
  EXPECT_EQ(film_.GetLength(), 60);
  film_.SetTime(0);
  auto* box = dynamic_cast<TVornBox*>(film_.GetTrack(1)->GetComponent());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetWidth(), 20);
  film_.SetTime(59);
  EXPECT_EQ(box->GetLeft(), 10);
  EXPECT_EQ(box->GetWidth(), 30);
}

TEST(TransitionTrack, HasNoSizeAndItsKeyFrameDoesNotAskBack) {
  TFilmManager film;
  TWipeFrameList track(film);
  EXPECT_FALSE(track.HasSize());
  for (const std::int32_t size : {track.GetWidth(), track.GetHeight(), track.GetFromWidth(), track.GetToHeight(),
                                  track.GetFrame(0)->GetWidth(), track.GetFrame(0)->GetHeight()}) {
    EXPECT_EQ(size, 0);
  }
}

// A chain of many sound tracks shares the first one's sound and source; every track finds the
// chain's first without walking it, so a long chain neither exhausts the stack nor costs a walk per
// track and frame.
TEST(FilmChains, EveryTrackOfALongSoundChainPlaysTheFirstOnesSound) {
  constexpr std::int32_t kTracks = 3000;
  fixture::MotionFixture file;
  for (std::int32_t i = 0; i < kTracks; ++i) {
    fixture::MotionFixtureTrack track;
    track.type = kSoundTrack;
    track.parent = i - 1;
    track.length = 1;
    track.ownPart = fixture::SoundTrackPart({i == 0 ? "first.ogg" : "other.ogg"});
    file.tracks.push_back(track);
  }
  TVornBaseList main_scene;
  TVornBaseList* previous_bases = std::exchange(Bases, &main_scene);
  {
    TFilmManager film;
    film.SetOwnerList(&main_scene);
    TMemoryStream stream(fixture::WriteMotionFixture(file));
    test::LogRecorder log;
    film.LoadFromStream(stream, "chain.vmn");
    film.Apply();
    for (const std::int32_t t : {0, kTracks / 2, kTracks - 2}) film.SetTime(t);
    auto& first = static_cast<TSoundFrameList&>(*film.GetTrack(0));
    auto& last = static_cast<TSoundFrameList&>(*film.GetTrack(kTracks - 1));
    ASSERT_NE(first.GetSound(), nullptr);
    EXPECT_EQ(last.GetSound(), first.GetSound());
    EXPECT_EQ(last.OwnSound(), nullptr);
    EXPECT_EQ(last.GetSource(), "first.ogg");
    EXPECT_EQ(&last.GetChainFirst(), &first);
    // Cut after the first track: the second leads the rest now.
    film.GetTrack(1)->SetParent(nullptr);
    EXPECT_EQ(&last.GetChainFirst(), film.GetTrack(1));
    EXPECT_EQ(last.GetSource(), "other.ogg");
  }
  main_scene.ResetScene();
  Bases = previous_bases;
}

// A chain of sound tracks that follows a track of another kind has no sound of its own to share,
// and its source is that track's.
TEST(FilmChains, SoundTracksAfterATrackOfAnotherKindPlayNoSound) {
  fixture::MotionFixture file;
  file.tracks = {Track(kBoxTrack, -1, 2)};
  for (std::int32_t parent : {0, 1}) {
    fixture::MotionFixtureTrack track;
    track.type = kSoundTrack;
    track.parent = parent;
    track.length = 2;
    track.ownPart = fixture::SoundTrackPart({"s.ogg"});
    file.tracks.push_back(track);
  }
  TVornBaseList main_scene;
  TVornBaseList* previous_bases = std::exchange(Bases, &main_scene);
  {
    TFilmManager film;
    film.SetOwnerList(&main_scene);
    TMemoryStream stream(fixture::WriteMotionFixture(file));
    film.LoadFromStream(stream, "after-box.vmn");
    film.Apply();
    for (const std::int32_t t : {0, 2, 4}) film.SetTime(t);
    for (const int i : {1, 2}) {
      auto& track = static_cast<TSoundFrameList&>(*film.GetTrack(i));
      EXPECT_EQ(track.GetSound(), nullptr) << i;
      EXPECT_EQ(track.GetSource(), "") << i;
    }
    // None made, not even for a moment.
    for (int i = 0; i < main_scene.GetObjectCount(); ++i) {
      EXPECT_EQ(dynamic_cast<TVornSound*>(main_scene.GetObject(i)), nullptr);
    }
  }
  main_scene.ResetScene();
  Bases = previous_bases;
}

}  // namespace
}  // namespace vorn
