/*
 * Tests CD audio items, the CD player object, the mixer wrapper and the software mixer against a
 * virtual clock, fake drives, a headless mixer device and a table key store. The CdAudio fixture
 * creates its manager only on first use, so a test can insert discs and set keys first. Run
 * advances time in 100 ms steps; at each step it first hands queued notifications to Notify and
 * then calls Poll. The mixer tests share SoundCard's layout, in which the CD line on the speakers
 * has no mute control of its own and is muted through its item in a list.
 */
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "media/audio_mixer.h"
#include "media/cdda_items.h"
#include "platform/cd_drive.h"
#include "platform/clock.h"
#include "platform/headless_audio.h"
#include "platform/key_store.h"
#include "platform/mixer_devices.h"

namespace vorn {
namespace {

namespace mixer = platform::mixer;
using platform::MixerControlInfo;
using platform::MixerLineInfo;

// Track lengths are given in CD frames; GetLength reports milliseconds, so 5 * kSecond reads as
// 5000.
constexpr int kSecond = platform::kCdFramesPerSecond;

// A device like a sound card's: speakers with a MIXER list of wave and CD (the CD line without its
// own mute), and a recording destination with a MUX list; the CD volume is stereo.
platform::HeadlessMixerDevices::Device SoundCard() {
  platform::HeadlessMixerDevices::Device device;
  device.destinations = {
      MixerLineInfo{0, -1, 0, mixer::kComponentDestinationSpeakers, 2, 2,
                    {{10, mixer::kControlVolume, 0, {}}, {11, mixer::kControlMixer, mixer::kFlagMultiple, {100, 101}}}},
      MixerLineInfo{1, -1, 1, 0x0007, 2, 2, {{20, mixer::kControlMux, mixer::kFlagMultiple, {200, 201}}}},
  };
  // Sources are grouped by destination. The CD line on the speakers has only volume control 40,
  // flagged disabled, so its mute must come from list 11.
  device.sources = {
      {MixerLineInfo{0, 0, 100, mixer::kComponentSourceWave, 2, 0, {{30, mixer::kControlVolume, 0, {}}, {31, mixer::kControlMute, mixer::kFlagUniform, {}}}},
       MixerLineInfo{0, 1, 101, mixer::kComponentSourceCompactDisc, 2, 0, {{40, mixer::kControlVolume, mixer::kFlagDisabled, {}}}}},
      {MixerLineInfo{1, 0, 200, 0x1003, 1, 0, {{50, mixer::kControlVolume, mixer::kFlagUniform, {}}}},
       MixerLineInfo{1, 1, 201, mixer::kComponentSourceCompactDisc, 2, 0, {}}},
  };
  return device;
}

class CdAudio : public ::testing::Test {
 protected:
  CdAudio() {
    drives_.AddDrive("D:");
    drives_.AddDrive("E:");
    mixers_.AddDevice(SoundCard());
    // Starting levels. With list 11 at {1, 0}, the CD item reads as mute 0; the saved CD level is
    // 40000 left, 20000 right.
    mixers_.SetValues(10, {60000, 60000});
    mixers_.SetValues(11, {1, 0});
    mixers_.SetValues(20, {0, 1});
    mixers_.SetValues(30, {30000, 30000});
    mixers_.SetValues(31, {0});
    mixers_.SetValues(40, {40000, 20000});
    mixers_.SetValues(50, {1000});
  }

  TCddaManager& Manager() {
    // The completion callback only counts, so notifications reach the manager through Run, as
    // queued messages would.
    if (!manager_) {
      manager_ = std::make_unique<TCddaManager>(
          TCddaManagerContext{&drives_, &mixers_, &keys_, "Vendor\\Game", [this] { ++notifications_; }});
    }
    return *manager_;
  }
  // Assumes the manager returns a TCddaItem for every name added here.
  TCddaItem& Add(const std::string& name) { return *static_cast<TCddaItem*>(Manager().Add(name)); }
  // Moves time on, handing completions to the manager as the main window would.
  void Run(std::uint32_t milliseconds) {
    // Time moves in whole 100 ms steps, so Run(150) advances 200 ms.
    for (std::uint32_t done = 0; done < milliseconds; done += 100) {
      clock_.Advance(100);
      while (notifications_ > 0) {
        --notifications_;
        Manager().Notify();
      }
      Manager().Poll(clock_.TimeGetTime());
    }
  }

  platform::VirtualClock clock_;
  platform::FakeCdDrives drives_{clock_};
  platform::HeadlessMixerDevices mixers_;
  platform::TableKeyStore keys_;
  int notifications_ = 0;
  std::unique_ptr<TCddaManager> manager_;
};

// Only digits from the fourth character are read, giving a track of 1..99; an empty, zero,
// three-digit, spaced, signed or trailing-letter name has no track.
TEST(CdTrackName, DigitsFromTheFourthCharacter) {
  struct Case {
    const char* name;
    std::optional<std::int32_t> track;
  };
  for (const Case& c : {Case{"CD_1", 1}, Case{"CD_07", 7}, Case{"cd_99", 99}, Case{"CD_", std::nullopt},
                        Case{"CD_0", std::nullopt}, Case{"CD_999", std::nullopt}, Case{"CD_ 5", std::nullopt},
                        Case{"CD_5a", std::nullopt}, Case{"CD_-1", std::nullopt}}) {
    EXPECT_EQ(CdTrackOfName(c.name), c.track) << c.name;
  }
}

TEST_F(CdAudio, ANameWithoutATrackDoesNothing) {
  drives_.InsertDisc("D:", {100 * kSecond});
  for (const char* name : {"CD_", "CD_0", "CD_999", "CD_ 5"}) {
    TCddaItem& item = Add(name);
    item.Play();
    EXPECT_EQ(item.GetLength(), 0) << name;
    EXPECT_EQ(item.GetPosition(), 0) << name;
    EXPECT_FALSE(item.IsPlaying()) << name;
  }
  // No drive was opened for any of these names.
  EXPECT_EQ(drives_.opens("D:"), 0);
}

TEST_F(CdAudio, ConfiguredDriveIsTheOnlyOneTried) {
  // The key path is "Software\\" plus the context's path; "e" in lower case still selects E:,
  // index 1.
  keys_.Set("Software\\Vendor\\Game", "CDDrive", "e");
  drives_.InsertDisc("D:", {100 * kSecond});
  drives_.InsertDisc("E:", {100 * kSecond});
  Add("CD_1").Play();
  EXPECT_EQ(drives_.opens("D:"), 0);
  EXPECT_EQ(drives_.opens("E:"), 1);
  EXPECT_EQ(Manager().drive_choice(), 1);
}

TEST_F(CdAudio, WithoutAValueTheFirstDriveWithTracksIsChosen) {
  // D: holds a disc with no tracks, so it is opened and passed over before E: is chosen.
  drives_.InsertDisc("D:", {});
  drives_.InsertDisc("E:", {100 * kSecond});
  Add("CD_1").Play();
  EXPECT_EQ(drives_.opens("D:"), 1);
  EXPECT_EQ(drives_.opens("E:"), 1);
  EXPECT_EQ(Manager().drive_choice(), 1);
}

TEST_F(CdAudio, AFailedSearchIsNotRepeated) {
  drives_.InsertDisc("D:", {});
  TCddaItem& item = Add("CD_1");
  item.Play();
  item.GetLength();
  Add("CD_2").Play();
  // A search that finds nothing leaves drive_choice at -2, and a later item opens no drive again.
  EXPECT_EQ(Manager().drive_choice(), -2);
  EXPECT_EQ(drives_.opens("D:"), 1);
  EXPECT_EQ(drives_.opens("E:"), 1);
}

TEST_F(CdAudio, PlaysToASecondBeforeTheEndThenStopsAtTheStartOrRepeats) {
  // Track 2 is 5 s long. Playback stops at 4 s, a second before its end, so it is still playing
  // after 3900 ms but at the end after 4100 ms, rewound to 0.
  drives_.InsertDisc("D:", {10 * kSecond, 5 * kSecond});
  TCddaItem& item = Add("CD_2");
  EXPECT_EQ(item.GetLength(), 5000);
  item.Play();
  EXPECT_TRUE(item.IsPlaying());
  Run(3900);
  EXPECT_TRUE(item.IsPlaying());
  Run(200);  // up to 0:04:00 of the track
  EXPECT_FALSE(item.IsPlaying());
  EXPECT_TRUE(item.IsEnd());
  EXPECT_EQ(item.GetPosition(), 0);

  // With repeat on, 4100 ms runs past the 4 s stop and restarts the track, so the position is back
  // under a second.
  item.SetAutoRepeat(true);
  item.Play();
  Run(4100);
  EXPECT_TRUE(item.IsPlaying());
  EXPECT_FALSE(item.IsEnd());
  EXPECT_LE(item.GetPosition(), 1000);
}

TEST_F(CdAudio, PausingResumesASecondEarlierAndIsNoEnd) {
  drives_.InsertDisc("D:", {200 * kSecond});
  TCddaItem& item = Add("CD_1");
  item.Play();
  Run(90000);
  EXPECT_EQ(item.GetPosition(), 90000);
  item.Pause();
  EXPECT_FALSE(item.IsPlaying());
  EXPECT_FALSE(item.IsEnd());
  item.Play();
  // Paused at 90000 ms, the track resumes at 89000.
  EXPECT_EQ(item.GetPosition(), 89000);
  EXPECT_TRUE(item.IsPlaying());
}

TEST_F(CdAudio, VolumeScalesTheSavedLineAndKeepsItsMute) {
  drives_.InsertDisc("D:", {100 * kSecond});
  TCddaItem& item = Add("CD_1");
  item.Play();
  ASSERT_TRUE(Manager().line_known());
  EXPECT_EQ(Manager().line_destination(), 0);
  EXPECT_EQ(Manager().line_source(), 1);
  // The saved levels are control 40's starting values.
  EXPECT_EQ(Manager().saved_left(), 40000);
  EXPECT_EQ(Manager().saved_right(), 20000);
  EXPECT_EQ(Manager().saved_mute(), 0);  // by the speakers' list
  struct Case {
    std::int32_t volume;
    std::uint32_t left;
    std::uint32_t right;
  };
  // 0 keeps the saved 40000/20000, -2500 halves it to 20000/10000, -5000 and lower reach 0, and
  // the largest int32 gives 65535 on both sides. List 11 stays at {1, 0}, so the mute is
  // untouched.
  for (const Case c : {Case{0, 40000, 20000}, Case{-2500, 20000, 10000}, Case{-5000, 0, 0}, Case{-10000, 0, 0},
                       Case{-2147483647 - 1, 0, 0}, Case{2147483647, 65535, 65535}}) {
    item.SetVolume(c.volume);
    EXPECT_EQ(mixers_.Values(40), (std::vector<std::uint32_t>{c.left, c.right})) << c.volume;
    EXPECT_EQ(mixers_.Values(11), (std::vector<std::uint32_t>{1, 0})) << c.volume;
  }
  // Put back when the player loses focus and at shutdown.
  Manager().ApplyVolume();
  EXPECT_EQ(mixers_.Values(40), (std::vector<std::uint32_t>{40000, 20000}));
  mixers_.SetValues(40, {1000, 2000});
  Manager().ReadVolume();
  EXPECT_EQ(Manager().saved_left(), 1000);
  item.SetVolume(-2500);
  manager_.reset();
  EXPECT_EQ(mixers_.Values(40), (std::vector<std::uint32_t>{1000, 2000}));
}

TEST_F(CdAudio, ADiscInsertedLaterIsFoundWithinSixPollsAndItsRemovalIsSeen) {
  drives_.InsertDisc("D:", {100 * kSecond, 50 * kSecond});
  TCddaItem& item = Add("CD_2");
  item.Play();
  int inserts = 0;
  int exits = 0;
  TCDP& cdp = Manager().cdp();
  // The counting handler keeps calling the manager's own, which narrows PlayList to the item's
  // track.
  const auto insert_handler = cdp.OnCDInsert;
  cdp.OnCDInsert = [&] {
    ++inserts;
    insert_handler();
  };
  cdp.OnCDExit = [&] { ++exits; };
  // 1300 ms gives 13 polls of 100 ms.
  Run(6 * 200 + 100);
  EXPECT_EQ(inserts, 1);
  // Narrowed to the current item's track.
  EXPECT_EQ(cdp.PlayList, (std::vector<std::string>{"2"}));
  // Opening the door stops the item at once and sets Mode 5; the exit handler runs only on a later
  // poll.
  drives_.SetDoorOpen("D:", true);
  EXPECT_FALSE(item.IsPlaying());
  EXPECT_EQ(cdp.Mode(), 5);
  Run(300);
  EXPECT_EQ(exits, 1);
  EXPECT_TRUE(cdp.PlayList.empty());
}

TEST_F(CdAudio, NextEntryChangesTheSongAndPublishedSettingsReadBack) {
  drives_.InsertDisc("D:", {3 * kSecond, 3 * kSecond});
  TCDP& cdp = Manager().cdp();
  ASSERT_TRUE(cdp.Open(0));
  int changes = 0;
  cdp.OnSongChange = [&] { ++changes; };
  cdp.PlayList = {"1", "2"};
  // Tracks are 3 s long and playback moves on a second before the end, so the change to track 2
  // comes within 2100 ms. The remaining checks read back the player's published settings.
  cdp.PlayEntry(0);
  EXPECT_EQ(changes, 0);
  Run(2100);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(cdp.current_track(), 2);
  EXPECT_EQ(cdp.Mode(), 0);
  EXPECT_FALSE(cdp.IntroPlay);
  EXPECT_EQ(cdp.IntroTime, 10);
  EXPECT_EQ(cdp.NotifyAt, 0);
  EXPECT_EQ(cdp.Seconds, 3);
  EXPECT_FALSE(cdp.ShufflePlay);
  EXPECT_EQ(cdp.TimeFormat, "%.2d:%.2d");
  EXPECT_EQ(cdp.TimeMode, TCDPTimeMode::cdpTrackPast);
}

TEST_F(CdAudio, TrackOfNoLengthAndClosedDrives) {
  // Both tracks have length 0.
  drives_.InsertDisc("D:", {0, 0});
  TCDP& cdp = Manager().cdp();
  EXPECT_EQ(cdp.Mode(), 4);  // closed: not playing
  ASSERT_TRUE(cdp.Open(0));
  cdp.PlayList = {"1"};
  cdp.PlayEntry(0);
  Run(100);
  EXPECT_NE(cdp.Mode(), 0);
  EXPECT_EQ(cdp.PositionInTrack(), 0);

  platform::VirtualClock clock;
  // A manager with no drives, mixers or key store still accepts items, which then do nothing.
  TCddaManager without_drives(TCddaManagerContext{nullptr, nullptr, nullptr, "", nullptr});
  auto* item = static_cast<TCddaItem*>(without_drives.Add("CD_1"));
  item->Play();
  EXPECT_FALSE(item->IsPlaying());
  EXPECT_FALSE(item->IsEnd());
  EXPECT_EQ(item->GetLength(), 0);
}

// The real drive service on a machine without a drive: CD sounds play nothing and make no sound.
TEST(CdAudioWithoutADrive, CdSoundsStaySilent) {
  platform::VirtualClock clock;
  platform::HeadlessAudioOutput audio(clock);
  platform::SoftwareMixer mixer;
  platform::LibcdioDrives drives(&audio, &mixer);
  // The test needs a machine with no CD drive.
  if (!drives.DriveList().empty()) GTEST_SKIP() << "this machine has a CD drive";
  TCddaManager manager(TCddaManagerContext{&drives, &mixer, nullptr, "Vendor\\Game", nullptr});
  auto* item = static_cast<TCddaItem*>(manager.Add("CD_1"));
  item->Play();
  item->SetVolume(-2500);
  clock.Advance(100);
  EXPECT_FALSE(item->IsPlaying());
  EXPECT_FALSE(item->IsEnd());
  EXPECT_EQ(item->GetLength(), 0);
  EXPECT_EQ(manager.cdp().Mode(), 4);
  // No audio output was opened.
  EXPECT_FALSE(audio.IsOpen());
  // The software mixer's CD line keeps its full level: no line was found to change.
  EXPECT_EQ(mixer.left.load(), 65535u);
}

TEST(AudioMixer, ReadsVolumesMutesAndTheirFlags) {
  platform::HeadlessMixerDevices devices;
  devices.AddDevice(SoundCard());
  devices.SetValues(10, {60000, 50000});
  devices.SetValues(11, {1, 0});
  devices.SetValues(20, {0, 1});
  devices.SetValues(30, {30000, 31000});
  devices.SetValues(31, {1});
  devices.SetValues(40, {40000, 20000});
  devices.SetValues(50, {1000});
  // The device's lists and values are read when TAudioMixer is built.
  TAudioMixer audio_mixer(&devices);
  EXPECT_EQ(audio_mixer.MixerId(), 0);
  ASSERT_EQ(audio_mixer.destinations().size(), 2u);

  const TMixerVolume speakers = audio_mixer.GetVolume(0, -1);
  EXPECT_TRUE(speakers.found);
  EXPECT_EQ(speakers.left, 60000);
  EXPECT_EQ(speakers.right, 50000);
  EXPECT_TRUE(speakers.stereo);
  EXPECT_EQ(speakers.mute, -1);  // a destination reads no list for itself

  const TMixerVolume wave = audio_mixer.GetVolume(0, 0);
  // The wave line has mute control 31, which was set to 1.
  EXPECT_EQ(wave.mute, 1);
  EXPECT_FALSE(wave.mute_by_selection);

  const TMixerVolume cd = audio_mixer.GetVolume(0, 1);
  // The CD line's volume control is flagged disabled, and its mute comes from its item in list 11.
  EXPECT_TRUE(cd.volume_disabled);
  EXPECT_EQ(cd.mute, 0);
  EXPECT_TRUE(cd.mute_by_selection);

  const TMixerVolume line_in = audio_mixer.GetVolume(1, 0);
  // The mono line-in's single uniform value is reported on both sides.
  EXPECT_EQ(line_in.left, 1000);
  EXPECT_EQ(line_in.right, 1000);
  EXPECT_FALSE(line_in.stereo);
  EXPECT_EQ(line_in.mute, 0);

  const TMixerVolume missing = audio_mixer.GetVolume(5, 0);
  EXPECT_FALSE(missing.found);
  // An unknown destination reports found false and -1 levels.
  EXPECT_EQ(missing.left, -1);
}

TEST(AudioMixer, WritesVolumesMutesAndListSelections) {
  platform::HeadlessMixerDevices devices;
  devices.AddDevice(SoundCard());
  devices.SetValues(11, {1, 0});
  devices.SetValues(20, {0, 1});
  devices.SetValues(30, {0, 0});
  devices.SetValues(31, {0});
  devices.SetValues(40, {0, 0});
  devices.SetValues(50, {0});
  TAudioMixer audio_mixer(&devices);
  EXPECT_TRUE(audio_mixer.SetVolume(0, 0, 1, -1, 7000));
  // A -1 level takes the other side's value, 7000 on both.
  EXPECT_EQ(devices.Values(30), (std::vector<std::uint32_t>{7000, 7000}));
  EXPECT_EQ(devices.Values(31), (std::vector<std::uint32_t>{1}));
  // The CD line's mute is its item in the speakers' MIXER list: only that item changes.
  EXPECT_TRUE(audio_mixer.SetVolume(0, 1, 1, 300, 200));
  EXPECT_EQ(devices.Values(40), (std::vector<std::uint32_t>{200, 300}));
  EXPECT_EQ(devices.Values(11), (std::vector<std::uint32_t>{1, 1}));
  // A multiplexer selects one source: the others are cleared first.
  devices.SetValues(20, {1, 0});
  EXPECT_TRUE(audio_mixer.SetVolume(1, 1, 1, -1, -1));
  EXPECT_EQ(devices.Values(20), (std::vector<std::uint32_t>{0, 1}));
  // A uniform control takes one value.
  EXPECT_TRUE(audio_mixer.SetVolume(1, 0, -1, 9, 8));
  EXPECT_EQ(devices.Values(50), (std::vector<std::uint32_t>{8}));
  // There is no source 7, so the call returns false.
  EXPECT_FALSE(audio_mixer.SetVolume(0, 7, 0, 0, 0));
}

TEST(AudioMixer, OpenAttemptsAndUnreadableLines) {
  struct Case {
    int failures;
    std::int32_t id;
    std::vector<bool> attempts;  // whether each attempt asked for notifications
  };
  // With no failures, one open asks for notifications. After two failures, the third attempt drops
  // that request and succeeds. Three failures end with id -1 after the same three attempts.
  for (const Case& c : {Case{0, 0, {true}}, Case{2, 0, {true, true, false}}, Case{3, -1, {true, true, false}}}) {
    platform::HeadlessMixerDevices devices;
    platform::HeadlessMixerDevices::Device device = SoundCard();
    device.unreadable = {{0, 0}, {1, -1}};
    devices.AddDevice(device);
    devices.FailOpens(c.failures);
    TAudioMixer audio_mixer(&devices);
    EXPECT_EQ(audio_mixer.MixerId(), c.id) << c.failures;
    EXPECT_EQ(devices.open_attempts(), c.attempts) << c.failures;
    if (c.id == -1) {
      EXPECT_TRUE(audio_mixer.destinations().empty());
    } else {
      ASSERT_EQ(audio_mixer.destinations().size(), 1u);
      ASSERT_EQ(audio_mixer.destinations()[0].connections.size(), 1u);
      EXPECT_EQ(audio_mixer.destinations()[0].connections[0].line_id, 101u);
    }
    audio_mixer.SetMixerId(4);  // out of range: ignored
    EXPECT_EQ(audio_mixer.MixerId(), c.id);
  }
}

TEST(SoftwareMixer, ScalesTheCdSoundByItsLine) {
  platform::SoftwareMixer software;
  TAudioMixer audio_mixer(&software);
  ASSERT_EQ(audio_mixer.destinations().size(), 1u);
  EXPECT_EQ(audio_mixer.destinations()[0].connections[0].component_type, mixer::kComponentSourceCompactDisc);
  // Samples are interleaved pairs: even indices scale by 32768, so 32767 → 16383 (16383.75) and 3
  // → 1; odd indices scale by 16384, so -100 → -25 and 3 → 0 (0.75).
  audio_mixer.SetVolume(0, 0, 0, 16384, 32768);
  std::vector<std::int16_t> samples = {32767, 32767, -32768, -100, 3, 3};
  software.Apply(samples.data(), 3);
  // out = sample x value / 65535, truncated toward zero.
  EXPECT_EQ(samples, (std::vector<std::int16_t>{16383, 8191, -16384, -25, 1, 0}));
  // Muting the line zeroes every sample.
  audio_mixer.SetVolume(0, 0, 1, -1, -1);
  software.Apply(samples.data(), 3);
  EXPECT_EQ(samples, (std::vector<std::int16_t>{0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace vorn
