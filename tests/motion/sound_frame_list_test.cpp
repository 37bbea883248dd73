/*
 * Checks sound tracks of films: their defaults, how each film version's stored volumes are read,
 * how sources resolve against the film's folder, the bytes a track writes, when a sound repeats,
 * and how a film drives the scene sounds it makes. Tracks come from fixture records through
 * SoundRecord and Load, which writes them to bytes and reads them back through
 * TFilmManager::LoadFromStream. The play tests point the global Bases at their own main scene for
 * each test and restore it afterwards. The sounds a film makes are looked for there, not in the
 * film's own owner list.
 */
#include "motion/sound_frame_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "components/scene_globals.h"
#include "components/vorn_base_list.h"
#include "components/vorn_sound.h"
#include "fixture/motion_fixture.h"
#include "foundation/hash_collection.h"
#include "foundation/stream.h"
#include "foundation/vocabulary_codes.h"
#include "motion/film_manager.h"
#include "support/motion/hex_bytes.h"
#include "support/sound_world.h"

namespace vorn {
namespace {

using testing::Hex;

// A parent of -1 is a track with no parent. The part's fields follow the order used below: source,
// from and to volume, from and to balance, volume mode, balance mode. By default only the source
// is given.
fixture::MotionFixtureTrack SoundRecord(std::int32_t start, std::int32_t length, std::int32_t parent = -1,
                                        const fixture::MotionFixtureSoundPart& part = {"a.ogg"}) {
  fixture::MotionFixtureTrack track;
  track.type = kSoundTrack;
  track.start = start;
  track.length = length;
  track.parent = parent;
  track.ownPart = fixture::SoundTrackPart(part);
  return track;
}

// The name is the film's path, and the loader resolves relative sources against its folder.
void Load(TFilmManager& film, const fixture::MotionFixture& file, const std::string& name = "film.vmn") {
  TMemoryStream stream(fixture::WriteMotionFixture(file));
  film.LoadFromStream(stream, name);
}

// A fresh track has one frame of the film's size and full volume, 1000, at both ends. It still
// answers key index 0 at tick 9, past its one frame.
TEST(SoundTrack, CreationDefaults) {
  TFilmManager film;
  film.SetSize(64, 48);
  TSoundFrameList track(film);
  EXPECT_EQ(track.GetTypeId(), kSoundTrack);
  ASSERT_EQ(track.FrameCount(), 1);
  EXPECT_NE(dynamic_cast<TSoundFrame*>(track.GetFrame(0)), nullptr);
  EXPECT_EQ(track.GetFrame(0)->GetWidth(), 64);
  EXPECT_EQ(track.GetFrame(0)->GetHeight(), 48);
  EXPECT_EQ(track.GetFromVolume(), 1000);
  EXPECT_EQ(track.GetToVolume(), 1000);
  EXPECT_EQ(track.KeyIndexAt(9), 0);
}

// Version 107 films store another value in the volume fields: -2000 and -2005 both load as 800, 0
// as 1000 and -10000 as 0. From 108 on the stored number is the volume itself, even when it is
// negative. Balances, modes and source pass through either way.
TEST(SoundTrack, OldFilmsStoredAttenuation) {
  struct Case {
    const char* version;
    std::int32_t stored;
    std::int32_t volume;
  };
  const Case cases[] = {{"107", -2000, 800}, {"107", -2005, 800}, {"107", 0, 1000},
                        {"107", -10000, 0},  {"108", -2000, -2000}, {"108", 700, 700}};
  for (const Case& c : cases) {
    fixture::MotionFixture file;
    file.version = c.version;
    file.tracks = {SoundRecord(0, 10, -1, {"a.ogg", c.stored, c.stored, -5, 5, 1, 2})};
    TFilmManager film;
    Load(film, file);
    const TCustomFrameList* track = film.GetTrack(0);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->GetFromVolume(), c.volume) << c.version << " " << c.stored;
    EXPECT_EQ(track->GetToVolume(), c.volume) << c.version << " " << c.stored;
    EXPECT_EQ(track->GetFromBalance(), -5);
    EXPECT_EQ(track->GetToBalance(), 5);
    EXPECT_EQ(track->GetVolumeMode(), 1);
    EXPECT_EQ(track->GetBalanceMode(), 2);
    EXPECT_EQ(track->GetSource(), "a.ogg");
  }
}

// The relative "..\\se\\b.wav" from the folder "C:\\game\\films\\" climbs one folder. The film's
// own folders come back upper-cased, while the written part keeps its case.
TEST(SoundTrack, SourceIsResolvedAgainstTheFilmsFolder) {
  fixture::MotionFixture file;
  file.tracks = {SoundRecord(0, 10, -1, {"..\\se\\b.wav"})};
  TFilmManager film;
  Load(film, file, "C:\\game\\films\\f.vmn");
  EXPECT_EQ(film.GetTrack(0)->GetSource(), "C:\\GAME\\se\\b.wav");
}

// Each record starts with kCommonRecordBytes zero bytes for the part every track kind shares, and
// is read as version 108. A name that claims 40 bytes but has only 2 stops the read: the source
// stays empty and the volumes stay at 1000. A length of -1 reads as no name, and the two volumes
// after it, 300 and 400, are still read. Balance stays 0 in both cases.
TEST(SoundTrack, RecordsCutShortKeepTheValuesAfterCreation) {
  std::vector<std::uint8_t> beyond;
  fixture::AppendInt32(beyond, 40);  // a name of 40 bytes, 2 there
  beyond.insert(beyond.end(), {'a', 'b'});
  std::vector<std::uint8_t> negative;
  fixture::AppendInt32(negative, -1);  // no name
  fixture::AppendInt32(negative, 300);
  fixture::AppendInt32(negative, 400);
  for (const auto& [part, from, to] : {std::tuple{beyond, 1000, 1000}, std::tuple{negative, 300, 400}}) {
    std::vector<std::uint8_t> all(TCustomFrameList::kCommonRecordBytes, 0);
    all.insert(all.end(), part.begin(), part.end());
    TMemoryStream stream(all);
    TFilmManager film;
    TSoundFrameList track(film);
    track.LoadFromStream(stream, "", 108);
    EXPECT_EQ(track.GetSource(), "");
    EXPECT_EQ(track.GetFromVolume(), from);
    EXPECT_EQ(track.GetToVolume(), to);
    EXPECT_EQ(track.GetFromBalance(), 0);
  }
}

// SaveToStream writes the source relative to the folder it is given, with folders upper-cased:
// "C:\\g\\snd\\a.ogg" from "C:\\g\\films\\" becomes "..\\SND\\a.ogg". The child track writes its
// parent as index 0 and its parent's source in place of its own. Its from values are the parent's
// end values, 900 and 300, whatever it was given, and its modes are written as 0.
TEST(SoundTrack, WriterMatchesTheHandWrittenRecords) {
  TFilmManager film;
  auto* first = static_cast<TSoundFrameList*>(film.AddTrack(std::make_unique<TSoundFrameList>(film)));
  auto* second = static_cast<TSoundFrameList*>(film.AddTrack(std::make_unique<TSoundFrameList>(film)));
  first->SetLength(30);
  first->SetSource("C:\\g\\snd\\a.ogg");
  first->SetFromVolume(200);
  first->SetToVolume(900);
  first->SetFromBalance(-100);
  first->SetToBalance(300);
  first->SetVolumeMode(1);
  first->SetBalanceMode(2);
  second->SetParent(first);
  second->SetLength(10);
  second->SetSource("C:\\g\\other.ogg");
  second->SetFromVolume(5);  // ignored while the parent is set
  second->SetToVolume(0);
  second->SetFromBalance(5);
  second->SetToBalance(-300);

  TMemoryStream a;
  first->SaveToStream(a, "C:\\g\\films\\");
  EXPECT_EQ(a.Bytes(), Hex(R"(
      ff ff ff ff  1e 00 00 00  00 00 00 00  00 00 00 00   # parent, length 30, reserved, start
      00 00 00 00  00 00 00 00  00 00 00                   # period, priority, flips, other page
      0c 00 00 00  2e 2e 5c 53 4e 44 5c 61 2e 6f 67 67     # "..\SND\a.ogg" (folders upper-cased)
      c8 00 00 00  84 03 00 00                             # volumes 200, 900
      9c ff ff ff  2c 01 00 00                             # balances -100, 300
      01 02                                                # modes
  )"));
  TMemoryStream b;
  second->SaveToStream(b, "C:\\g\\films\\");
  EXPECT_EQ(b.Bytes(), Hex(R"(
      00 00 00 00  0a 00 00 00  00 00 00 00  00 00 00 00   # parent 0, length 10, reserved, start
      00 00 00 00  00 00 00 00  00 00 00
      0c 00 00 00  2e 2e 5c 53 4e 44 5c 61 2e 6f 67 67     # the parent's source
      84 03 00 00  00 00 00 00                             # from: the parent's end volume; to 0
      2c 01 00 00  d4 fe ff ff                             # from: the parent's end balance; to -300
      00 00
  )"));

  // Reading both back gives the same tracks.
  TFilmManager read;
  // A hand-built film header for the two records: signature, width 640, height 480, -1, a relative
  // flag byte, then origin, loop start and the track count 2.
  std::vector<std::uint8_t> bytes = Hex("56 6f 72 6e 43 69 6e 65 6d 61 31 30 38");  // VornCinema108
  for (std::int32_t value : {640, 480, -1}) fixture::AppendInt32(bytes, value);
  bytes.push_back(0);  // relative
  for (std::int32_t value : {0, 0, 0, 2}) fixture::AppendInt32(bytes, value);  // origin, loop start, count
  // Each track's record is preceded by its kind byte, and the saved records follow unchanged.
  bytes.push_back(kSoundTrack);
  bytes.insert(bytes.end(), a.Bytes().begin(), a.Bytes().end());
  bytes.push_back(kSoundTrack);
  bytes.insert(bytes.end(), b.Bytes().begin(), b.Bytes().end());
  TMemoryStream stream(bytes);
  read.LoadFromStream(stream, "C:\\G\\FILMS\\f.vmn");
  ASSERT_EQ(read.TrackCount(), 2);
  for (int i = 0; i < 2; ++i) {
    const TCustomFrameList* original = film.GetTrack(i);
    const TCustomFrameList* copy = read.GetTrack(i);
    // Both copies carry the first track's source, resolved against "C:\\G\\FILMS\\", because the
    // child's record held its parent's source.
    EXPECT_EQ(copy->GetSource(), "C:\\G\\SND\\a.ogg") << i;
    EXPECT_EQ(copy->GetFromVolume(), original->GetFromVolume()) << i;
    EXPECT_EQ(copy->GetToVolume(), original->GetToVolume()) << i;
    EXPECT_EQ(copy->GetFromBalance(), original->GetFromBalance()) << i;
    EXPECT_EQ(copy->GetToBalance(), original->GetToBalance()) << i;
    EXPECT_EQ(copy->GetVolumeMode(), original->GetVolumeMode()) << i;
    EXPECT_EQ(copy->GetLength(), original->GetLength()) << i;
  }
  // The parent index 0 in the second record links it back to the first loaded track.
  EXPECT_EQ(read.GetTrack(1)->GetParent(), read.GetTrack(0));
}

// One case of RepeatsFor. A second track of length film_end sets the film's length. sound_ms is
// the sound's length, and repeats is the expected answer.
struct RepeatCase {
  const char* what;
  std::int32_t start;
  std::int32_t length;
  std::int32_t film_end;  // of a second track: the film's length
  std::int32_t loop_start;
  std::int64_t sound_ms;
  bool repeats;
};

// At 60 ticks to 1000 ms, a sound repeats when it is shorter than its track: 999 ms does, 1000
// does not, and one tick counts as 17 ms. With a long sound, only a film loop start from the
// track's start up to before its last tick makes it repeat. That holds only on a track that ends
// with the film; loop start 0 never does.
TEST(SoundTrack, RepeatRule) {
  const RepeatCase cases[] = {
      {"sound shorter than the track", 0, 60, 60, 0, 999, true},   // 60 ticks = 1000 ms
      {"sound as long as the track", 0, 60, 60, 0, 1000, false},
      {"one tick rounds to 17 ms", 0, 1, 1, 0, 16, true},
      {"one tick, 17 ms", 0, 1, 1, 0, 17, false},
      {"loop start inside the last track", 10, 50, 60, 20, 99999, true},
      {"loop start at the track's start", 10, 50, 60, 10, 99999, true},
      {"loop start 0", 0, 60, 60, 0, 99999, false},
      {"loop start before the track", 10, 50, 60, 5, 99999, false},
      {"loop start on the last tick", 10, 50, 60, 59, 99999, false},
      {"loop start at the end", 10, 50, 60, 60, 99999, false},
      {"track ends before the film", 10, 40, 60, 20, 99999, false},
  };
  for (const RepeatCase& c : cases) {
    TFilmManager film;
    auto* track = static_cast<TSoundFrameList*>(film.AddTrack(std::make_unique<TSoundFrameList>(film)));
    track->SetStart(c.start);
    track->SetLength(c.length);
    TCustomFrameList* other = film.AddTrack(std::make_unique<TSoundFrameList>(film));
    other->SetLength(c.film_end);
    // The film's length is taken from its tracks before the loop start is set against it.
    film.UpdateLength();
    film.SetLoopStart(c.loop_start);
    EXPECT_EQ(track->RepeatsFor(c.sound_ms), c.repeats) << c.what;
  }
}

// Films whose sound tracks play through the test's managers; the main scene is another scene
// than the film's own.
class SoundTrackPlay : public ::testing::Test {
 protected:
  // Sounds the film creates go into whatever Bases points at. The destructor puts the old list
  // back for other tests.
  SoundTrackPlay() : previous_bases_(Bases) { Bases = &main_scene; }
  ~SoundTrackPlay() override { Bases = previous_bases_; }

  // Deleted sounds can still sit in the list, so only live ones are returned.
  std::vector<TVornSound*> Sounds() const {
    std::vector<TVornSound*> sounds;
    for (int i = 0; i < main_scene.GetObjectCount(); ++i) {
      if (auto* sound = dynamic_cast<TVornSound*>(main_scene.GetObject(i)); sound && !sound->IsDeleted()) {
        sounds.push_back(sound);
      }
    }
    return sounds;
  }
  // The wave the scripted ogg player made last. Tests read and set its position, paused and
  // playing state directly.
  testing::ScriptedWave& Item() { return *world.ogg.last; }
  void ShowAt(TFilmManager& film, std::int32_t t) { film.SetTime(t); }

  testing::SoundWorld world;
  TVornBaseList main_scene;
  TVornBaseList film_scene;

 private:
  TVornBaseList* previous_bases_;
};

// Apply puts the sound in the main scene and leaves the film's scene empty. The track's volume 800
// at film volume 500 becomes 400. The sound starts paused, in the play state, without repeat.
TEST_F(SoundTrackPlay, ApplyStartsAPausedSoundInTheMainScene) {
  fixture::MotionFixture file;
  file.tracks = {SoundRecord(0, 600, -1, {"a.ogg", 800, 800, -300, -300})};
  TFilmManager film;
  film.SetOwnerList(&film_scene);
  film.SetVolume(500);
  Load(film, file);
  film.Apply();
  ASSERT_EQ(Sounds().size(), 1U);
  TVornSound* sound = Sounds()[0];
  EXPECT_EQ(film_scene.GetObjectCount(), 0);
  EXPECT_EQ(sound->GetName().substr(0, 1), "\x01");
  EXPECT_EQ(sound->GetSource(), "a.ogg");
  EXPECT_EQ(sound->GetVolume(), 400);
  EXPECT_EQ(sound->GetBalance(), -300);
  EXPECT_TRUE(sound->GetPaused());
  EXPECT_EQ(sound->GetPlayState(), LP_PLAY);
  EXPECT_FALSE(sound->GetRepeat());  // 10 s of sound in 10 s of film
  ASSERT_NE(sound->item(), nullptr);
  EXPECT_TRUE(Item().paused);
  // A second Apply finds the sound.
  film.Apply();
  EXPECT_EQ(Sounds().size(), 1U);
}

// The first ShowAt unpauses the sound and plays it from 0.
TEST_F(SoundTrackPlay, KeepsTheSoundInStepWithTheFilm) {
  fixture::MotionFixture file;
  file.tracks = {SoundRecord(0, 600)};
  TFilmManager film;
  film.SetOwnerList(&film_scene);
  Load(film, file);
  ShowAt(film, 0);  // the paused sound replays from its start
  ASSERT_EQ(Sounds().size(), 1U);
  TVornSound* sound = Sounds()[0];
  EXPECT_FALSE(sound->GetPaused());
  EXPECT_TRUE(Item().playing);
  EXPECT_EQ(Item().position, 0);

  // At tick 300 the film wants 5000 ms.
  Item().position = 2001;
  // Tick 300 is 5000 ms. A position 2999 ms off is kept, and one 3000 ms off either way is moved
  // to 5000.
  ShowAt(film, 300);
  EXPECT_EQ(Item().position, 2001);  // 2999 ms off: left alone
  Item().position = 2000;
  ShowAt(film, 300);
  EXPECT_EQ(Item().position, 5000);  // 3000 ms off: moved
  Item().position = 8000;
  ShowAt(film, 300);
  EXPECT_EQ(Item().position, 5000);

  // Going back pauses; the same step replays the sound from its start.
  ShowAt(film, 100);
  EXPECT_FALSE(sound->GetPaused());
  EXPECT_EQ(Item().position, 0);

  // The film's last tick pauses it.
  ShowAt(film, 599);
  EXPECT_TRUE(sound->GetPaused());
  EXPECT_TRUE(Item().paused);
}

// The film here has no owner list, and its sound still lands in the main scene. Switching sound
// off pauses at once and stays paused over later frames. Once switched back on, the next frame
// resumes it.
TEST_F(SoundTrackPlay, SwitchingSoundOffPausesTheSound) {
  fixture::MotionFixture file;
  file.tracks = {SoundRecord(0, 600)};
  TFilmManager film;
  Load(film, file);
  ShowAt(film, 10);
  TVornSound* sound = Sounds().at(0);
  ASSERT_FALSE(sound->GetPaused());
  film.SetSoundEnabled(false);
  EXPECT_TRUE(sound->GetPaused());
  ShowAt(film, 11);
  EXPECT_TRUE(sound->GetPaused());
  film.SetSoundEnabled(true);
  ShowAt(film, 12);
  EXPECT_FALSE(sound->GetPaused());
}

// The child track has an empty source and plays on its parent's sound, so the three tracks make
// only two sounds. Each track fades its own part of the shared sound.
TEST_F(SoundTrackPlay, AChainSharesOneSound) {
  fixture::MotionFixture file;
  // 0..299 from 1000 to 500, then 300..599 from 500 to 0.
  file.tracks = {SoundRecord(0, 300, -1, {"a.ogg", 1000, 500}), SoundRecord(0, 300, 0, {"", 0, 0})};
  file.tracks.push_back(SoundRecord(0, 700, -1, {"b.wav"}));  // makes the film longer
  TFilmManager film;
  Load(film, file);
  film.Apply();
  ASSERT_EQ(Sounds().size(), 2U);
  TVornSound* shared = Sounds()[0];
  EXPECT_EQ(shared->GetSource(), "a.ogg");
  ShowAt(film, 0);
  EXPECT_EQ(shared->GetVolume(), 1000);
  EXPECT_FALSE(shared->GetPaused());
  ShowAt(film, 300);
  EXPECT_EQ(shared->GetVolume(), 500);
  // At tick 300 the child's first tick gives 500, the chain's midpoint volume.
  EXPECT_FALSE(shared->GetPaused());  // the first track has a follower: it does not pause
  EXPECT_EQ(Sounds().size(), 2U);
  // The second track seeks by the chain's start: tick 450 is 7500 ms into the sound.
  static_cast<testing::ScriptedWave*>(shared->item())->position = 0;
  // The child's ticks count from the chain's start at 0: 450 ticks × 1000 / 60 = 7500 ms. At 650,
  // past the chain's end at 600, the sound pauses.
  ShowAt(film, 450);
  EXPECT_EQ(shared->GetIndex(), 7500);
  ShowAt(film, 650);
  EXPECT_TRUE(shared->GetPaused());
}

// A new source deletes the track's sound, and the next Apply makes one for the new source. Prepare
// removes the sound, and destroying the film deletes it. The handle is what lets the test read a
// sound that has been deleted.
TEST_F(SoundTrackPlay, TheSoundGoesWithItsTrackOrSource) {
  fixture::MotionFixture file;
  file.tracks = {SoundRecord(0, 600)};
  auto film = std::make_unique<TFilmManager>();
  Load(*film, file);
  film->Apply();
  TObjectHandle sound = Sounds().at(0)->Handle();
  film->GetTrack(0)->SetSource("b.wav");
  EXPECT_TRUE(static_cast<TVornSound*>(sound.Get())->IsDeleted());
  film->Apply();
  sound = Sounds().at(0)->Handle();
  EXPECT_EQ(static_cast<TVornSound*>(sound.Get())->GetSource(), "b.wav");
  film->GetTrack(0)->Prepare();
  EXPECT_TRUE(Sounds().empty());
  film->Apply();
  sound = Sounds().at(0)->Handle();
  film.reset();
  EXPECT_TRUE(static_cast<TVornSound*>(sound.Get())->IsDeleted());
  // And a sound freed first leaves the track nothing to hold.
  TFilmManager again;
  Load(again, file);
  again.Apply();
  Sounds().at(0)->DeleteObject();
  // A sound deleted from outside leaves the track holding nothing. The next frame makes a new one.
  EXPECT_EQ(static_cast<TSoundFrameList*>(again.GetTrack(0))->OwnSound(), nullptr);
  ShowAt(again, 5);
  EXPECT_EQ(Sounds().size(), 1U);
}

// The track flag pauses the track's own sound while it is set and lets it play again once it is
// cleared.
TEST_F(SoundTrackPlay, TrackFlagPausesTheOwnSound) {
  fixture::MotionFixture file;
  file.tracks = {SoundRecord(0, 600)};
  TFilmManager film;
  Load(film, file);
  film.Apply();
  TVornSound* sound = Sounds().at(0);
  sound->SetPaused(false);
  film.SetTrackFlag(true);
  EXPECT_TRUE(sound->GetPaused());
  film.SetTrackFlag(false);
  EXPECT_FALSE(sound->GetPaused());
}

// Two tracks name "a.ogg", one names a file the world lacks and one names nothing. Only the file
// that exists is collected, and only once.
TEST_F(SoundTrackPlay, CollectsExistingSourcesOnce) {
  fixture::MotionFixture file;
  file.tracks = {SoundRecord(0, 10, -1, {"a.ogg"}), SoundRecord(0, 10, -1, {"a.ogg"}),
                 SoundRecord(0, 10, -1, {"missing.ogg"}), SoundRecord(0, 10, -1, {""})};
  TFilmManager film;
  Load(film, file);
  THashCollection files;
  film.CollectFiles(files);
  ASSERT_EQ(files.Count(), 1);
  EXPECT_NE(files.Find("a.ogg"), nullptr);
}

}  // namespace
}  // namespace vorn
