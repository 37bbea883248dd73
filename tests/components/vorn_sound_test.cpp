/*
 * Exercises TVornSound against scripted sound managers from the test sound world: factory
 * defaults, volume-to-level mapping, the choice of manager from the source name, opening and
 * playing, timed fades, stop and stop-fade, end events with repeat and auto-scrap, pausing, length
 * queries, changing the source, replay, destruction, and the saved record of each version.
 * Scripted wave and MIDI items record every call, level and position the sound gives them, so
 * expectations read those logs. Fades are driven by moving the global GameClock and then calling
 * scene.Tick, which also checks for ends and queues PR_ONPLAYEND events on the scene.
 */
#include "components/vorn_sound.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "components/component_factory.h"
#include "components/record_bytes.h"
#include "components/sound_managers.h"
#include "components/vorn_base_list.h"
#include "engine/engine_values.h"
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "foundation/vocabulary_codes.h"
#include "support/sound_world.h"

namespace vorn {
namespace {

using testing::ScriptedMidi;
using testing::ScriptedWave;

class SoundTest : public ::testing::Test {
 protected:
  // The fixture starts GameClock at 1000 and puts it back to 0 afterwards, so one case's clock
  // never carries into the next.
  SoundTest() { GameClock = 1000; }
  ~SoundTest() override { GameClock = 0; }

  TVornSound* NewSound(const std::string& source, const std::string& name = "s") {
    auto* sound = CreateObject<TVornSound>(scene);
    sound->SetName(name);
    sound->SetSource(source);
    return sound;
  }
  // Refers to the last wave item the ogg manager opened; it is only valid after a sound has opened
  // one.
  ScriptedWave& Wave() { return *world.ogg.last; }
  int EndEvents() {
    int count = 0;
    for (int i = 0; i < scene.Events().Count(); ++i) count += scene.Events().Item(i)->GetCode() == PR_ONPLAYEND;
    return count;
  }
  // A handle reads null once its object has been freed, unlike IsDeleted, which only marks it.
  static bool Gone(const TObjectHandle& handle) { return handle.Get() == nullptr; }

  testing::SoundWorld world;
  TVornBaseList scene;
};

TEST_F(SoundTest, FactoryMakesAStoppedSilentSound) {
  TVornObject* made = CreateComponentByType(scene, LT_SOUND);
  auto* sound = dynamic_cast<TVornSound*>(made);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->GetCompoType(), LT_SOUND);
  EXPECT_EQ(sound->GetPlayState(), LP_STOP);
  EXPECT_EQ(sound->GetVolume(), 0);
  EXPECT_EQ(sound->GetDelay(), 0);
  EXPECT_FALSE(sound->GetRepeat());
  EXPECT_FALSE(sound->GetPaused());
  EXPECT_FALSE(sound->GetAutoScrap());
  EXPECT_FALSE(sound->HasEnded());
  EXPECT_EQ(made->AsControl(), nullptr);
}

struct LevelCase {
  std::int32_t volume;
  std::int32_t wave;
  std::int32_t midi;
};

TEST(SoundLevels, VolumeMapsToItemLevel) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  // Wave level: volume 0 or less is silence (-10000), otherwise (volume - 1000) x 5 capped at 0,
  // so 500 gives -2500 and 1 gives -4995. MIDI level is (volume - 1000) x 10 with no cap either
  // way (2000 gives 10000, -5 gives -10050), saturating at the int32 limits instead of
  // overflowing.
  const LevelCase cases[] = {
      {1000, 0, 0},          {500, -2500, -5000},   {0, -10000, -10000},   {999, -5, -10},
      {1, -4995, -9990},    {2, -4990, -9980},     {2000, 0, 10000},      {-5, -10000, -10050},
      {kMax, 0, kMax},       {kMin, -10000, kMin},
  };
  for (const LevelCase& c : cases) {
    EXPECT_EQ(TVornSound::MappedLevel(c.volume, false), c.wave) << c.volume;
    EXPECT_EQ(TVornSound::MappedLevel(c.volume, true), c.midi) << c.volume;
  }
}

TEST(SoundManagers, ExtensionChoosesTheManager) {
  // Extensions match in any case and are tried first: .mid and .sgt go to MIDI, .wma, .asf and
  // .wmv to WMP, .ogg and .wav to ogg. Only a name beginning with upper-case "CD_" and with no
  // such extension is a CD track, so "CD_a.ogg" stays ogg and "cd_03" gets nothing.
  const std::pair<const char*, TSoundManagerKind> cases[] = {
      {"a.mid", TSoundManagerKind::kMidi}, {"A.MID", TSoundManagerKind::kMidi},  {"b.Sgt", TSoundManagerKind::kMidi},
      {"c.wma", TSoundManagerKind::kWmp},  {"c.ASF", TSoundManagerKind::kWmp},   {"c.wmv", TSoundManagerKind::kWmp},
      {"d.ogg", TSoundManagerKind::kOgg},  {"d.WAV", TSoundManagerKind::kOgg},   {"CD_03", TSoundManagerKind::kCdda},
      {"CD_x.mp3", TSoundManagerKind::kCdda}, {"cd_03", TSoundManagerKind::kNone}, {"e.mp3", TSoundManagerKind::kNone},
      {"midi", TSoundManagerKind::kNone},  {"", TSoundManagerKind::kNone},       {"CD_a.ogg", TSoundManagerKind::kOgg},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(SoundManagerKindOf(name), kind) << name;
}

TEST_F(SoundTest, PlayOpensTheItemWithBalanceVolumeAndPosition) {
  TVornSound* sound = NewSound("a.ogg");
  sound->SetVolume(500);
  sound->SetBalance(-20000);
  sound->SetRepeat(true);
  // With no item open the position is held and given to the item when it opens, both before and
  // after Play. The balance of -20000 clamps to -10000 in the sound and in the item alike.
  sound->SetIndex(1500);  // no item: kept for the open
  sound->SetPlayState(LP_PLAY);
  ASSERT_NE(sound->item(), nullptr);
  EXPECT_EQ(Wave().name, "a.ogg");
  EXPECT_EQ(Wave().pan, -10000);
  EXPECT_EQ(sound->GetBalance(), -10000);
  EXPECT_EQ(Wave().volume, -2500);
  EXPECT_TRUE(Wave().repeat);
  EXPECT_EQ(Wave().calls, (std::vector<std::string>{"SetPosition 1500", "Play", "SetPosition 1500"}));
  EXPECT_TRUE(sound->GetPlaying());

  // Opened already: only the state changes.
  sound->SetPlayState(LP_PLAYFADE);
  EXPECT_EQ(world.ogg.adds, 1);
  EXPECT_EQ(sound->fade(), nullptr);
}

TEST_F(SoundTest, MidiItemGetsTheMidiLevel) {
  TVornSound* sound = NewSound("c.mid");
  sound->SetVolume(500);
  sound->SetPlayState(LP_PLAY);
  ASSERT_NE(world.midi.last, nullptr);
  EXPECT_EQ(world.midi.last->volume, -5000);
  // A volume change reaches the open MIDI item at once: 999 gives (999 - 1000) x 10 = -10.
  sound->SetVolume(999);
  EXPECT_EQ(world.midi.last->volume, -10);
}

TEST_F(SoundTest, WhatCannotBeOpenedStaysSilent) {
  struct Case {
    const char* source;
    bool auto_scrap;
    bool deleted;
  };
  // A sound is deleted only when its file is missing and it is auto-scrap. A source with no usable
  // manager leaves an auto-scrap sound in place. Each case opens nothing and reports length 0.
  const Case cases[] = {
      {"missing.ogg", false, false},  // a missing file
      {"missing.ogg", true, true},    // ... deletes an auto-scrap sound
      {"d.wma", true, false},         // no such manager here
      {"e.mp3", false, false},        // no manager for the extension
      {"CD_02", true, false},         // a CD track needs no file, but there is no CD manager
  };
  for (const Case& c : cases) {
    TVornSound* sound = NewSound(c.source);
    sound->SetAutoScrap(c.auto_scrap);
    sound->SetPlayState(LP_PLAY);
    EXPECT_EQ(sound->item(), nullptr) << c.source;
    EXPECT_EQ(sound->IsDeleted(), c.deleted) << c.source;
    EXPECT_EQ(sound->GetCount(), 0) << c.source;
  }
  world.ogg.refuse = true;
  TVornSound* refused = NewSound("a.ogg", "r");
  refused->SetPlayState(LP_PLAY);
  EXPECT_EQ(refused->item(), nullptr);
  EXPECT_EQ(refused->GetCount(), 0);
  // The refused manager is asked twice: once to play and once for the temporary item GetCount
  // opens.
  EXPECT_EQ(world.ogg.adds, 2);  // the play and the length
}

TEST_F(SoundTest, FadeInWithDelayAndPlayAtOnceWithout) {
  TVornSound* sound = NewSound("a.ogg");
  sound->SetVolume(1000);
  // With delay 0 a fade-in plays at once at full level: volume 1000 maps to 0.
  sound->SetPlayState(LP_PLAYFADE);  // delay 0
  EXPECT_EQ(sound->GetPlayState(), LP_PLAY);
  EXPECT_EQ(Wave().volume, 0);
  EXPECT_EQ(sound->fade(), nullptr);

  TVornSound* faded = NewSound("b.wav", "f");
  faded->SetVolume(1000);
  faded->SetDelay(1000);
  // With a delay the sound waits for the next tick, which starts Play at silence. The volume then
  // ramps linearly over the delay, so halfway the volume is 500, level -2500, and at the end the
  // fade is removed.
  faded->SetPlayState(LP_PLAYFADE);
  EXPECT_EQ(faded->GetPlayState(), LP_PLAYFADE);
  ASSERT_NE(faded->fade(), nullptr);
  EXPECT_TRUE(Wave().calls.empty());
  scene.Tick();
  EXPECT_EQ(Wave().volumes.back(), -10000);
  EXPECT_EQ(Wave().calls, std::vector<std::string>{"Play"});
  GameClock += 500;
  scene.Tick();
  EXPECT_EQ(Wave().volume, -2500);
  GameClock += 500;
  scene.Tick();
  EXPECT_EQ(Wave().volume, 0);
  EXPECT_EQ(faded->fade(), nullptr);
  EXPECT_FALSE(faded->IsDeleted());
}

TEST_F(SoundTest, StopReleasesTheItemAndDeletesTheSound) {
  TVornSound* idle = NewSound("a.ogg", "idle");
  idle->SetPlayState(LP_STOP);  // nothing open: stays
  EXPECT_FALSE(idle->IsDeleted());

  TVornSound* sound = NewSound("a.ogg");
  sound->SetPlayState(LP_PLAY);
  bool freed = false;
  Wave().freed = &freed;
  // Stopping frees the open item, empties the manager's list and marks the sound deleted.
  sound->SetPlayState(LP_STOP);
  EXPECT_TRUE(freed);
  EXPECT_EQ(sound->item(), nullptr);
  EXPECT_TRUE(sound->IsDeleted());
  EXPECT_TRUE(world.ogg.items().empty());
}

TEST_F(SoundTest, StopFadeRenamesAtOnceAndDeletesWhenFadedOut) {
  TVornSound* sound = NewSound("a.ogg", "bgm");
  sound->SetVolume(1000);
  sound->SetPlayState(LP_PLAY);
  sound->SetDelay(400);
  const TObjectHandle handle = sound->Handle();
  // Stop-fade renames the sound at once, so "bgm" can no longer be found and the sound is left out
  // of the saved scene. The fade then runs from the item's level over the 400 ms delay: 500 at 200
  // ms (-2500), then gone.
  sound->SetPlayState(LP_STOPFADE);
  EXPECT_EQ(sound->GetName(), "\x01SCRAP_bgm");
  EXPECT_FALSE(sound->IsSavedInScene());
  EXPECT_EQ(scene.FindComponent("bgm"), nullptr);
  scene.Tick();  // the fade takes the item's level
  GameClock += 200;
  scene.Tick();
  EXPECT_EQ(Wave().volume, -2500);
  GameClock += 200;
  scene.Tick();
  EXPECT_TRUE(Gone(handle));
  EXPECT_TRUE(world.ogg.items().empty());

  TVornSound* closed = NewSound("a.ogg", "closed");
  // With nothing open there is nothing to fade, and stop-fade deletes the sound at once.
  closed->SetPlayState(LP_STOPFADE);
  EXPECT_TRUE(closed->IsDeleted());
}

TEST_F(SoundTest, NegativeDelayStopFadeStillEnds) {
  TVornSound* sound = NewSound("a.ogg");
  sound->SetPlayState(LP_PLAY);
  // A negative delay must not keep the fade running: the sound is gone after two ticks.
  sound->SetDelay(-1);
  const TObjectHandle handle = sound->Handle();
  sound->SetPlayState(LP_STOPFADE);
  scene.Tick();
  scene.Tick();
  EXPECT_TRUE(Gone(handle));
}

TEST_F(SoundTest, EndPostsOncePerEnd) {
  TVornSound* sound = NewSound("a.ogg");
  sound->SetOnPlayEnd("p.vsb:end");
  sound->SetPlayState(LP_PLAY);
  scene.Tick();
  EXPECT_EQ(EndEvents(), 0);
  // The item keeps reporting its end, as waves, MIDI and CD tracks do.
  Wave().ended = true;
  scene.Tick();
  scene.Tick();
  scene.Tick();
  EXPECT_EQ(EndEvents(), 1);
  EXPECT_TRUE(sound->HasEnded());
  // A new position starts another run to the end.
  sound->SetIndex(0);
  EXPECT_FALSE(sound->HasEnded());
  scene.Tick();
  EXPECT_EQ(EndEvents(), 2);
}

TEST_F(SoundTest, RepeatingSoundRewindsAtItsEnd) {
  TVornSound* sound = NewSound("a.ogg");
  sound->SetOnPlayEnd("p.vsb:end");
  sound->SetRepeat(true);
  sound->SetPlayState(LP_PLAY);
  Wave().ended = true;
  Wave().position = 9000;
  // A repeating sound at its end moves the item back to 0 and posts no end event.
  scene.Tick();
  EXPECT_EQ(Wave().position, 0);
  EXPECT_EQ(EndEvents(), 0);
  EXPECT_FALSE(sound->HasEnded());
}

TEST_F(SoundTest, AutoScrapSoundGoesAtItsEndWithoutEvent) {
  TVornSound* sound = NewSound("a.ogg");
  sound->SetOnPlayEnd("p.vsb:end");
  sound->SetAutoScrap(true);
  sound->SetPlayState(LP_PLAY);
  const TObjectHandle handle = sound->Handle();
  Wave().ended = true;
  // An auto-scrap sound is freed at its end, item and all, and its end label is never posted.
  scene.Tick();
  EXPECT_TRUE(Gone(handle));
  EXPECT_EQ(EndEvents(), 0);
  EXPECT_TRUE(world.ogg.items().empty());
}

TEST_F(SoundTest, RepeatOnAtTheEndRewinds) {
  TVornSound* sound = NewSound("a.ogg");
  sound->SetPlayState(LP_PLAY);
  Wave().ended = true;
  scene.Tick();
  ASSERT_TRUE(sound->HasEnded());
  Wave().position = Wave().length - 1;
  // Turning repeat on after the end rewinds the item, clears the ended mark and passes repeat to
  // the item.
  sound->SetRepeat(true);
  EXPECT_EQ(Wave().position, 0);
  EXPECT_FALSE(sound->HasEnded());
  EXPECT_TRUE(Wave().repeat);
}

TEST_F(SoundTest, PauseSilencesAndResumeRestoresOrFadesIn) {
  TVornSound* sound = NewSound("a.ogg");
  sound->SetVolume(1000);
  sound->SetPlayState(LP_PLAY);
  Wave().calls.clear();
  // Pausing calls Pause and silences the item. The same value again is ignored, but pausing by the
  // animation flag and unpausing while that flag still holds each call Pause again, which gives
  // three calls. Clearing the last flag plays and restores level 0.
  sound->SetPaused(true);
  EXPECT_EQ(Wave().calls, std::vector<std::string>{"Pause"});
  EXPECT_EQ(Wave().volume, -10000);
  sound->SetPaused(true);  // unchanged: nothing
  EXPECT_EQ(Wave().calls.size(), 1U);
  sound->SetAniPaused(true);
  sound->SetPaused(false);  // still paused by the animation flag
  EXPECT_EQ(Wave().calls, (std::vector<std::string>{"Pause", "Pause", "Pause"}));
  sound->SetAniPaused(false);
  EXPECT_EQ(Wave().calls.back(), "Play");
  EXPECT_EQ(Wave().volume, 0);

  TVornSound* faded = NewSound("b.wav", "f");
  faded->SetVolume(1000);
  faded->SetDelay(100);
  faded->SetPaused(true);
  // A fade asked for while paused is only created when the pause ends.
  faded->SetPlayState(LP_PLAYFADE);  // paused: no fade yet
  EXPECT_EQ(faded->fade(), nullptr);
  faded->SetPaused(false);
  EXPECT_NE(faded->fade(), nullptr);
}

TEST_F(SoundTest, CountOpensATemporaryItemWhenClosed) {
  TVornSound* sound = NewSound("a.ogg");
  // GetCount on a closed sound opens a temporary item for its length and frees it again. Once the
  // sound is open, the count comes from its own item.
  world.ogg.length = 2500;
  EXPECT_EQ(sound->GetCount(), 2500);
  EXPECT_TRUE(world.ogg.items().empty());
  EXPECT_EQ(sound->item(), nullptr);
  sound->SetPlayState(LP_PLAY);
  Wave().length = 777;
  EXPECT_EQ(sound->GetCount(), 777);
}

TEST_F(SoundTest, NewSourceReleasesAndResets) {
  TVornSound* sound = NewSound("a.ogg");
  sound->SetDelay(100);
  sound->SetPlayState(LP_PLAYFADE);
  sound->SetPaused(true);
  sound->SetSource("a.ogg");  // the same name: nothing
  EXPECT_NE(sound->item(), nullptr);
  // A different source frees the item and the fade, returns the state to stop and clears the
  // pause, but does not delete the sound.
  sound->SetSource("b.wav");
  EXPECT_EQ(sound->item(), nullptr);
  EXPECT_EQ(sound->fade(), nullptr);
  EXPECT_EQ(sound->GetPlayState(), LP_STOP);
  EXPECT_FALSE(sound->GetPaused());
  EXPECT_TRUE(world.ogg.items().empty());
  EXPECT_FALSE(sound->IsDeleted());
}

TEST_F(SoundTest, ReplayStartsOverWithOrWithoutFade) {
  TVornSound* sound = NewSound("a.ogg");
  sound->SetVolume(1000);
  sound->SetPlayState(LP_PLAY);
  sound->SetPaused(true);
  Wave().position = 4000;
  Wave().calls.clear();
  // Replay with no delay unpauses, rewinds to 0 and plays at full level at once.
  sound->Replay();
  EXPECT_FALSE(sound->GetPaused());
  EXPECT_EQ(sound->GetPlayState(), LP_PLAY);
  EXPECT_EQ(Wave().calls, (std::vector<std::string>{"SetPosition 0", "Play"}));
  EXPECT_EQ(Wave().volume, 0);

  sound->SetDelay(300);
  Wave().calls.clear();
  // With a delay, replay pauses, rewinds and silences the item, then fades in from there.
  sound->Replay();
  EXPECT_EQ(sound->GetPlayState(), LP_PLAYFADE);
  EXPECT_EQ(Wave().calls, (std::vector<std::string>{"Pause", "SetPosition 0"}));
  EXPECT_EQ(Wave().volume, -10000);
  ASSERT_NE(sound->fade(), nullptr);

  // A closed sound opens again.
  TVornSound* closed = NewSound("b.wav", "closed");
  closed->Replay();
  EXPECT_NE(closed->item(), nullptr);
}

TEST_F(SoundTest, DestructionSilencesAndReleases) {
  TVornSound* sound = NewSound("a.ogg");
  sound->SetVolume(1000);
  sound->SetPlayState(LP_PLAY);
  bool freed = false;
  std::int32_t level = 0;
  Wave().freed = &freed;
  Wave().volume_when_freed = &level;
  // The item is silenced to -10000 before it is released.
  sound->Destroying();
  EXPECT_TRUE(freed);
  EXPECT_EQ(level, -10000);
  EXPECT_EQ(sound->item(), nullptr);
}

TEST_F(SoundTest, UnknownPlayStateIsKeptAndOpensNothing) {
  TVornSound* sound = NewSound("a.ogg");
  // A play state outside the known ones is stored as given and opens no item.
  sound->SetPlayState(7);
  EXPECT_EQ(sound->GetPlayState(), 7);
  EXPECT_EQ(sound->item(), nullptr);
  EXPECT_FALSE(sound->IsDeleted());
}

// The sound's record after the object record (name, priority, sub-priority, tag), by version.
test::RecordBytes SoundRecord(std::int32_t version, const std::string& source, std::uint8_t state,
                              std::int32_t position, std::uint8_t rewind, std::uint8_t mute) {
  test::RecordBytes r;
  r.Str("snd").I32(0).I32(0);          // object record: name, priority, sub-priority
  if (version >= 120) r.Str("");       // ... tag
  r.Str(source);                       // source
  r.U8(0);                             // repeat
  r.U8(0);                             // auto scrap
  r.U8(0);                             // paused
  r.U8(0);                             // animation paused
  r.U8(0);                             // ended
  r.I32(800);                          // volume
  r.I32(-300);                         // balance
  r.I32(250);                          // delay
  r.I32(position);                     // position
  r.U8(state);                         // play state
  r.Str("p.vsb:e");                    // on-play-end label
  if (version > 107) r.U8(rewind);     // rewind on load
  if (version > 128) r.U8(mute);       // mute on load
  return r;
}

struct LoadCase {
  std::int32_t version;
  std::uint8_t rewind;
  std::uint8_t mute;
  std::int32_t position;  // where the item is set on opening; -1: not set
  std::int32_t volume;
};

TEST_F(SoundTest, LoadsEachVersionAndReopens) {
  // Rewind skips the saved position, so the last call is not a SetPosition, and mute loads the
  // volume as 0. Version 107 has neither flag, and version 128 has no mute flag.
  const LoadCase cases[] = {
      {107, 1, 1, 1200, 800},  // neither flag stored: the saved position, the saved volume
      {108, 1, 1, -1, 800},    // rewind
      {108, 0, 1, 1200, 800},
      {128, 1, 1, -1, 800},    // mute not stored yet
      {129, 0, 1, 1200, 0},    // mute
      {129, 1, 0, -1, 800},
  };
  for (const LoadCase& c : cases) {
    const test::RecordBytes r = SoundRecord(c.version, "a.ogg", LP_PLAY, 1200, c.rewind, c.mute);
    TMemoryStream stream(r.bytes);
    auto* sound = CreateObject<TVornSound>(scene);
    sound->LoadFromStream(stream, c.version);
    // Every field is read, leaving the stream at its end.
    EXPECT_EQ(stream.Position(), stream.Size()) << c.version;
    ASSERT_NE(sound->item(), nullptr) << c.version;
    EXPECT_EQ(sound->GetName(), "snd");
    EXPECT_EQ(sound->GetVolume(), c.volume) << c.version;
    EXPECT_EQ(sound->GetBalance(), -300);
    EXPECT_EQ(sound->GetDelay(), 250);
    EXPECT_EQ(sound->GetOnPlayEnd(), "p.vsb:e");
    EXPECT_EQ(sound->GetPlayState(), LP_PLAY);
    // Reopened without a fade-in even though a delay is set.
    EXPECT_EQ(sound->fade(), nullptr);
    const auto& calls = Wave().calls;
    const bool positioned = !calls.empty() && calls.back().rfind("SetPosition", 0) == 0;
    if (c.position < 0) {
      EXPECT_FALSE(positioned) << c.version;
    } else {
      EXPECT_EQ(calls.back(), "SetPosition " + std::to_string(c.position)) << c.version;
    }
    sound->DeleteObject();
  }
}

TEST_F(SoundTest, TruncatedRecordRaises) {
  const test::RecordBytes r = SoundRecord(129, "a.ogg", LP_PLAY, 0, 0, 0);
  // Records cut by one byte, by ten, or down to 20 bytes all raise EReadError.
  for (std::size_t cut : {r.bytes.size() - 1, r.bytes.size() - 10, std::size_t{20}}) {
    std::vector<std::uint8_t> bytes(r.bytes.begin(), r.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    TMemoryStream stream(bytes);
    auto* sound = CreateObject<TVornSound>(scene);
    EXPECT_THROW(sound->LoadFromStream(stream, 129), EReadError) << cut;
  }
}

TEST_F(SoundTest, SavedRecordBytes) {
  TVornSound* sound = NewSound("a.ogg", "snd");
  sound->SetVolume(800);
  sound->SetBalance(-300);
  sound->SetDelay(250);
  sound->SetOnPlayEnd("p.vsb:e");
  sound->SetRewindOnLoad(false);
  sound->SetMuteOnLoad(true);
  world.ogg.length = 5000;
  // The item reports its live position, 1200, which is the position saved. The play-with-fade
  // state is written as set, in the newest layout.
  sound->SetPlayState(LP_PLAYFADE);
  Wave().position = 1200;
  TMemoryStream saved;
  sound->SaveToStream(saved);
  const test::RecordBytes expected = SoundRecord(129, "a.ogg", LP_PLAYFADE, 1200, 0, 1);
  EXPECT_EQ(saved.Bytes(), expected.bytes);
}

struct ShortSoundCase {
  const char* what;
  std::int32_t length;
  bool repeat;
  std::uint8_t stored_state;
};

TEST_F(SoundTest, ShortOneShotComesBackStopped) {
  // A non-repeating sound shorter than 3000 is saved as stopped (2999 stops, 3000 plays). A
  // repeating one keeps playing whatever its length.
  const ShortSoundCase cases[] = {
      {"two-second one-shot", 2000, false, LP_STOP},
      {"just short enough", 2999, false, LP_STOP},
      {"three-second one-shot", 3000, false, LP_PLAY},
      {"short but repeating", 2000, true, LP_PLAY},
  };
  for (const ShortSoundCase& c : cases) {
    SCOPED_TRACE(c.what);
    world.ogg.length = c.length;
    TVornSound* sound = NewSound("a.ogg", "one");
    sound->SetRepeat(c.repeat);
    sound->SetPlayState(LP_PLAY);
    Wave().position = 1000;
    TMemoryStream saved;
    sound->SaveToStream(saved);
    sound->DeleteObject();

    saved.SetPosition(0);
    auto* loaded = CreateObject<TVornSound>(scene);
    loaded->LoadFromStream(saved, 134);
    EXPECT_EQ(loaded->GetPlayState(), c.stored_state);
    if (c.stored_state == LP_STOP) {
      // Stopped with nothing open: the sound stays, silent.
      EXPECT_EQ(loaded->item(), nullptr);
      EXPECT_FALSE(loaded->IsDeleted());
    } else {
      ASSERT_NE(loaded->item(), nullptr);
      // The saved position was 1000; rewind-on-load is off after construction.
      EXPECT_EQ(Wave().calls.back(), "SetPosition 1000");
    }
    loaded->DeleteObject();
  }
}

TEST_F(SoundTest, EndedSoundLoadsWithoutReopening) {
  test::RecordBytes r;
  r.Str("e").I32(0).I32(0).Str("");  // object record
  r.Str("a.ogg");                    // source
  r.U8(1).U8(0).U8(0).U8(0);         // repeat, auto scrap, paused, animation paused
  r.U8(1);                           // ended
  r.I32(1000).I32(0).I32(0).I32(0);  // volume, balance, delay, position
  r.U8(LP_PLAY);                     // play state
  r.Str("").U8(0).U8(0);             // label, rewind, mute
  // A repeating sound whose ended mark is saved loads in its play state but opens no item and
  // still reports its end.
  TMemoryStream stream(r.bytes);
  auto* sound = CreateObject<TVornSound>(scene);
  sound->LoadFromStream(stream, 134);
  EXPECT_EQ(sound->item(), nullptr);
  EXPECT_EQ(sound->GetPlayState(), LP_PLAY);
  EXPECT_TRUE(sound->HasEnded());
}

}  // namespace
}  // namespace vorn
