/*
 * Tests a particle track: its defaults, how it reads and writes its byte record, and how it drives
 * an emitter in a scene. A hand-written hex record is the shared reference: the reader must use it
 * exactly, the writer must reproduce it, and the fixture writer must spell the same bytes after
 * the common record. The ParticlePlay fixture joins a 320 by 200 scene and film through
 * SetOwnerList, and SetTime then creates, updates or releases each track's emitter. The last test
 * starts an engine fixture with files to check which files a source pulls in.
 */
#include "motion/particle_frame_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "components/vorn_base_list.h"
#include "components/vorn_particle.h"
#include "fixture/motion_fixture.h"
#include "fixture/project_writer.h"
#include "foundation/hash_collection.h"
#include "foundation/stream.h"
#include "foundation/vocabulary_codes.h"
#include "support/engine_fixture.h"
#include "motion/film_manager.h"
#include "support/motion/hex_bytes.h"

namespace vorn {
namespace {

using testing::Hex;

// Width and height come from the film size set just before, 320 by 200, not from a fixed value.
TEST(ParticleTrack, CreationDefaults) {
  TFilmManager film;
  film.SetSize(320, 200);
  std::unique_ptr<TCustomFrameList> made = CreateFrameList(film, kParticleTrack);
  auto* track = dynamic_cast<TParticleFrameList*>(made.get());
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->GetTypeId(), kParticleTrack);
  EXPECT_EQ(track->GetFromInterval(), 100);
  EXPECT_EQ(track->GetToInterval(), 100);
  EXPECT_EQ(track->GetFromSpread(), 1);
  EXPECT_EQ(track->GetToSpread(), 1);
  EXPECT_EQ(track->GetFromRangeX(), 1);
  EXPECT_EQ(track->GetToRangeY(), 1);
  EXPECT_EQ(track->GetFromWidth(), 320);
  EXPECT_EQ(track->GetToHeight(), 200);
  EXPECT_EQ(track->GetSource(), "");
  EXPECT_EQ(track->GetPartMotion(), 0);
  ASSERT_EQ(track->FrameCount(), 1);
}

// Common record (27 bytes, version 108), then the 40 fields of the particle part.
const char kParticleRecord[] = R"(
ff ff ff ff  0a 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  05 00 00 00  00 00 00
00 00 00 00                # source name: length 0 (the rest follows all the same)
03                         # motion kind: fluff
e8 03 00 00                # index 1000
64 00 00 00  c8 00 00 00   # interval 100 -> 200
14 00 00 00  02 00 00 00   # spread 20 -> 2
05 00 00 00  06 00 00 00   # from emit x, y
07 00 00 00  08 00 00 00   # to emit x, y
09 00 00 00  0a 00 00 00   # from range x, y
0b 00 00 00  0c 00 00 00   # to range x, y
01 02                      # emit modes
00 00 00 00 00 00 f0 3f    # from parameter 1: 1.0
00 00 00 00 00 00 00 40    # from parameter 2: 2.0
00 00 00 00 00 00 08 40    # from parameter 3: 3.0
00 00 00 00 00 00 f8 3f    # to parameter 1: 1.5
00 00 00 00 00 00 00 c0    # to parameter 2: -2.0
00 00 00 00 00 00 e0 3f    # to parameter 3: 0.5
0a 00 00 00  14 00 00 00   # from position 10, 20
1e 00 00 00  28 00 00 00   # to position 30, 40
00 00                      # x mode, y mode
64 00 00 00  32 00 00 00   # from size 100 x 50
c8 00 00 00  19 00 00 00   # to size 200 x 25
03 00 00 00  04 00 00 00   # from clip position
05 00 00 00  06 00 00 00   # from clip size
07 00 00 00  08 00 00 00   # to clip position
09 00 00 00  0a 00 00 00   # to clip size
01 02                      # clip modes
80 00 00 00  ff 00 00 00   # alpha 128 -> 255
)";

// The source name has length 0, so every later field follows at once. The stream position must
// then equal its size, so the reader took every byte and no more, and saving must give back the
// same bytes.
TEST(ParticleTrack, ReadsAllFieldsAfterAnEmptyNameAndWritesThemBack) {
  const std::vector<std::uint8_t> bytes = Hex(kParticleRecord);
  TMemoryStream stream(bytes);
  TFilmManager film;
  TParticleFrameList track(film);
  track.LoadFromStream(stream, "", 108);
  EXPECT_EQ(stream.Position(), stream.Size());
  EXPECT_EQ(track.GetSource(), "");
  EXPECT_EQ(track.GetPartMotion(), PM_FLUFF);
  EXPECT_EQ(track.GetIndex(), 1000);
  EXPECT_EQ(track.GetToInterval(), 200);
  EXPECT_EQ(track.GetFromSpread(), 20);
  EXPECT_EQ(track.GetToEmitY(), 8);
  EXPECT_EQ(track.GetFromRangeY(), 10);
  EXPECT_EQ(track.GetEmitYMode(), 2);
  // The getter counts parameters from 1, matching the record's "parameter 3". The fixture's
  // fromParam array counts from 0, so the same value sits at fromParam[2].
  EXPECT_EQ(track.GetFromParam(3), 3.0);
  EXPECT_EQ(track.GetToParam(2), -2.0);
  EXPECT_EQ(track.GetToPosition(), (TPoint{30, 40}));
  EXPECT_EQ(track.GetToWidth(), 200);
  EXPECT_EQ(track.GetToClipSize(), (TPoint{9, 10}));
  EXPECT_EQ(track.GetFromAlpha(), 128);
  EXPECT_EQ(track.GetToAlpha(), 255);
  TMemoryStream saved;
  track.SaveToStream(saved, "");
  EXPECT_EQ(saved.Bytes(), bytes);
}

// The fixture writer, which the demo's films use, spells the same record.
TEST(ParticleTrack, TheFixtureWriterSpellsTheHandWrittenRecord) {
  fixture::MotionFixtureParticlePart part;
  part.motionKind = PM_FLUFF;
  part.index = 1000;
  part.toInterval = 200;
  part.fromSpread = 20;
  part.toSpread = 2;
  part.fromEmitX = 5;
  part.fromEmitY = 6;
  part.toEmitX = 7;
  part.toEmitY = 8;
  part.fromRangeX = 9;
  part.fromRangeY = 10;
  part.toRangeX = 11;
  part.toRangeY = 12;
  part.emitXMode = 1;
  part.emitYMode = 2;
  part.fromParam[0] = 1.0;
  part.fromParam[1] = 2.0;
  part.fromParam[2] = 3.0;
  part.toParam[0] = 1.5;
  part.toParam[1] = -2.0;
  part.toParam[2] = 0.5;
  part.fromX = 10;
  part.fromY = 20;
  part.toX = 30;
  part.toY = 40;
  part.fromWidth = 100;
  part.fromHeight = 50;
  part.toWidth = 200;
  part.toHeight = 25;
  part.clip = {3, 4, 5, 6, 7, 8, 9, 10, 1, 2};
  part.fromAlpha = 128;
  part.toAlpha = 255;
  const std::vector<std::uint8_t> record = Hex(kParticleRecord);
  // The fixture writer spells only the particle part, so the 27-byte common record is dropped from
  // the reference. fromInterval is never set here, so the match holds only while the fixture's
  // default equals the record's 100.
  const std::size_t common = 27;
  EXPECT_EQ(fixture::ParticleTrackPart(part), std::vector<std::uint8_t>(record.begin() + common, record.end()));
}

TEST(ParticleTrack, TheSourceIsStoredRelativeToTheFilmsFolder) {
  std::vector<std::uint8_t> bytes = Hex(kParticleRecord);
  const std::vector<std::uint8_t> name = {8, 0, 0, 0, 's', 'n', 'o', 'w', '.', 'p', 'e', 'l'};
  // Replaces the four zero bytes of the empty name with a length prefix of 8 and the eight bytes
  // of "snow.pel", so the record grows by 8 bytes.
  bytes.erase(bytes.begin() + TCustomFrameList::kCommonRecordBytes,
              bytes.begin() + TCustomFrameList::kCommonRecordBytes + 4);
  bytes.insert(bytes.begin() + TCustomFrameList::kCommonRecordBytes, name.begin(), name.end());
  TMemoryStream stream(bytes);
  TFilmManager film;
  TParticleFrameList track(film);
  // The held source is not the bare stored name. Saving with the same folder still gives the
  // original bytes, so the name is written relative to that folder.
  track.LoadFromStream(stream, "films\\", 108);
  EXPECT_EQ(stream.Position(), stream.Size());
  EXPECT_NE(track.GetSource(), "snow.pel");
  TMemoryStream saved;
  track.SaveToStream(saved, "films\\");
  EXPECT_EQ(saved.Bytes(), bytes);
}

// Each test gets a fresh scene and film, so emitters and pending deletes never carry over between
// tests.
class ParticlePlay : public ::testing::Test {
 protected:
  ParticlePlay() {
    scene.SetWidth(320);
    scene.SetHeight(200);
    film.SetOwnerList(&scene);
    film.SetSize(320, 200);
  }
  // The film takes ownership of the track; the returned raw pointer lives as long as the film. A
  // parent chains this track onto an earlier one, which then shares its emitter.
  TParticleFrameList* Add(std::int32_t start, std::int32_t length, TParticleFrameList* parent = nullptr) {
    auto* track = static_cast<TParticleFrameList*>(film.AddTrack(std::make_unique<TParticleFrameList>(film)));
    track->SetStart(start);
    track->SetLength(length);
    if (parent != nullptr) track->SetParent(parent);
    return track;
  }
  TVornBaseList scene;
  TFilmManager film;
};

// Emit x runs from 10 to 30 and parameter 2 from 1.0 to 3.0 over a length of 3. Time 1 is
// therefore between the ends and time 2 is the end value.
TEST_F(ParticlePlay, TheEmitterGetsItsBoundsValuesAndParameterRecord) {
  TParticleFrameList* track = Add(0, 3);
  track->SetPartMotion(PM_STAR);
  track->SetIndex(500);
  track->SetFromInterval(100);
  track->SetToInterval(100);
  track->SetFromSpread(20);
  track->SetToSpread(20);
  track->SetFromEmitX(10);
  track->SetToEmitX(30);
  track->SetFromParam(2, 1.0);
  track->SetToParam(2, 3.0);
  track->SetPriority(6);
  film.SetTime(1);
  auto* emitter = dynamic_cast<TVornParticle*>(track->GetComponent());
  ASSERT_NE(emitter, nullptr);
  EXPECT_EQ(emitter->GetParent(), scene.GetBase(0));
  EXPECT_EQ(emitter->GetWidth(), 320);
  EXPECT_EQ(emitter->GetPartMotion(), PM_STAR);
  EXPECT_EQ(emitter->GetIndex(), 500);
  EXPECT_EQ(emitter->GetPriority(), 6);
  // Track parameter 2 shows up as the emitter's parameter 1, so the emitter counts from 0.
  EXPECT_GT(emitter->GetParticleParam(1), 1.0L);
  EXPECT_LT(emitter->GetParticleParam(1), 3.0L);
  ASSERT_NE(emitter->Param(), nullptr);
  // Interval 100 with spread 20 gives base 90 and range 20: the base sits half the spread below
  // the interval.
  EXPECT_EQ(emitter->Param()->interval_base, 90);
  EXPECT_EQ(emitter->Param()->interval_range, 20);
  // At time 1 the emit x is halfway, 20, because time runs 0 to 2 over a length of 3. The default
  // range x of 1 passes through unchanged.
  EXPECT_EQ(emitter->Param()->x_base, 20);
  EXPECT_EQ(emitter->Param()->x_range, 1);
  film.SetTime(2);
  EXPECT_EQ(emitter->GetParticleParam(1), 3.0L);
  EXPECT_EQ(emitter->Param()->x_base, 30);
}

// With the default spread of 1, half the spread is 0 in integer division. So the base stays at the
// interval, 100 - 0, and the range is 1.
TEST_F(ParticlePlay, SpreadOf1KeepsTheInterval) {
  TParticleFrameList* track = Add(0, 2);
  film.SetTime(0);
  auto* emitter = dynamic_cast<TVornParticle*>(track->GetComponent());
  ASSERT_NE(emitter, nullptr);
  EXPECT_EQ(emitter->Param()->interval_base, 100);
  EXPECT_EQ(emitter->Param()->interval_range, 1);
}

// The second track covers times 5 to 9 under the first. At time 8 the first still holds the one
// emitter and the second holds none. At 11 both have ended, so the emitter is released to the
// scene's pending deletes.
TEST_F(ParticlePlay, ChainedTracksShareOneEmitterAndANewSourceReleasesIt) {
  TParticleFrameList* first = Add(0, 5);
  TParticleFrameList* second = Add(5, 5, first);
  second->SetToEmitX(50);
  film.SetTime(2);
  TVornControl* emitter = first->GetComponent();
  ASSERT_NE(emitter, nullptr);
  film.SetTime(8);
  EXPECT_EQ(first->GetComponent(), emitter);
  EXPECT_EQ(second->GetComponent(), nullptr);
  film.SetTime(11);
  EXPECT_EQ(first->GetComponent(), nullptr);
  EXPECT_TRUE(scene.IsPendingDelete(emitter));
  film.SetTime(1);
  ASSERT_NE(first->GetComponent(), nullptr);
  // Changing the source drops the emitter at once, without waiting for the next SetTime.
  first->SetSource("other.pel");
  EXPECT_EQ(first->GetComponent(), nullptr);
}

// The film is held in a unique_ptr so it can be destroyed partway through. The emitter is only
// queued for deletion, so its pointer can still be read after the film is gone.
TEST_F(ParticlePlay, DestroyingTheTrackLeavesTheEmitterWithoutItsRecord) {
  auto own = std::make_unique<TFilmManager>();
  own->SetOwnerList(&scene);
  own->SetSize(320, 200);
  auto* track = static_cast<TParticleFrameList*>(own->AddTrack(std::make_unique<TParticleFrameList>(*own)));
  track->SetLength(4);
  own->SetTime(0);
  auto* emitter = dynamic_cast<TVornParticle*>(track->GetComponent());
  ASSERT_NE(emitter, nullptr);
  ASSERT_NE(emitter->Param(), nullptr);
  own.reset();
  // The emitter's parameter record belonged to the track, so destroying the track clears the
  // pointer.
  EXPECT_EQ(emitter->Param(), nullptr);
  EXPECT_TRUE(scene.IsPendingDelete(emitter));
}

// In direct mode no object is created. The target only gets its place and size, and it keeps its
// own kind and a null parameter record.
TEST_F(ParticlePlay, DirectModeWritesOnlyTheTargetsPlace) {
  TVornParticle* target = CreateObject<TVornParticle>(scene);
  TParticleFrameList* track = Add(0, 3);
  track->SetPartMotion(PM_TWISTER);
  film.SetDirect(true);
  film.SetTarget(target);
  const int objects = scene.GetObjectCount();
  film.SetTime(1);
  EXPECT_EQ(scene.GetObjectCount(), objects);
  EXPECT_EQ(target->GetWidth(), 320);
  EXPECT_EQ(target->GetPartMotion(), PM_SNOW) << "the kind is not written in direct mode";
  EXPECT_EQ(target->Param(), nullptr);
}

// A film of one particle track naming the source.
std::vector<std::uint8_t> FilmNaming(const std::string& source) {
  // Saves a default track with only the source set, strips the common record and wraps the rest in
  // a one-track film of length 1.
  TFilmManager scratch;
  TParticleFrameList track(scratch);
  track.SetSource(source);
  TMemoryStream record;
  track.SaveToStream(record, "");
  const std::vector<std::uint8_t> bytes = record.Bytes();
  fixture::MotionFixture file;
  fixture::MotionFixtureTrack part;
  part.type = kParticleTrack;
  part.length = 1;
  part.ownPart.assign(bytes.begin() + TCustomFrameList::kCommonRecordBytes, bytes.end());
  file.tracks = {part};
  return fixture::WriteMotionFixture(file);
}

TEST(ParticleTrack, CollectsItsSourceAndTheFilesOfAFilmEachFilmOnce) {
  testing::EngineFixture engine("particle_collect");
  engine.AddProject(fixture::ProjectWriter());
  engine.AddFile("snow.pel", {1, 2, 3});
  engine.AddFile("one.vmn", FilmNaming("snow.pel"));
  engine.AddFile("outer.vmn", FilmNaming("one.vmn"));
  engine.AddFile("ping.vmn", FilmNaming("pong.vmn"));
  engine.AddFile("pong.vmn", FilmNaming("ping.vmn"));
  engine.AddFile("self.vmn", FilmNaming("SELF.VMN"));
  engine.Start();
  struct Case {
    const char* source;
    std::vector<std::string> collected;
  };
  const Case cases[] = {{"snow.pel", {"snow.pel"}},
                        {"missing.pel", {}},
                        {"one.vmn", {"one.vmn", "snow.pel"}},
                        {"outer.vmn", {"outer.vmn", "one.vmn", "snow.pel"}},
                        {"ping.vmn", {"ping.vmn", "pong.vmn"}},
                        {"self.vmn", {"self.vmn"}}};
  for (const Case& c : cases) {
    TFilmManager film;
    TParticleFrameList track(film);
    track.SetSource(c.source);
    THashCollection files;
    track.CollectFiles(files);
    // Checking the count catches extra entries that the Find checks alone would miss.
    EXPECT_EQ(files.Count(), static_cast<int>(c.collected.size())) << c.source;
    for (const std::string& name : c.collected) EXPECT_NE(files.Find(name), nullptr) << c.source << " " << name;
  }
}

}  // namespace
}  // namespace vorn
