#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/memory_gate.h"
#include "foundation/script_faults.h"
#include "foundation/script_location.h"
#include "foundation/system_texts.h"
#include "media/midi_items.h"
#include "platform/clock.h"
#include "platform/midi_out.h"
#include "support/log_recorder.h"
#include "support/midi_test_files.h"
#include "support/temp_folder.h"
#include "support/whole_file.h"

namespace vorn {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Message = platform::HeadlessMidiOut::Message;
using midi_test::ProgramChanges;
using midi_test::Smf;
using midi_test::Track;

// Division 500 at the starting tempo: one tick is one millisecond.
// 0: program 5, volume 100, note 60 on; 100: note 60 off; 200: note 62 on; 300: note 62 off; 400: end.
const Bytes kSong = Smf(0, 500,
                        {Track({0x00, 0xC0, 0x05, 0x00, 0xB0, 0x07, 0x64, 0x00, 0x90, 0x3C, 0x40, 0x64, 0x80, 0x3C, 0x40,
                                0x64, 0x90, 0x3E, 0x40, 0x64, 0x80, 0x3E, 0x40, 0x64, 0xFF, 0x2F, 0x00})});
// The song's own volume at 300 ms, then its end at 400 ms with a note still on (no end-of-track).
const Bytes kLateVolumeSong = Smf(0, 500,
                                  {Track({0x00, 0x90, 0x3C, 0x40, 0x82, 0x2C, 0xB0, 0x07, 0x50, 0x64, 0x80, 0x3C, 0x40})});

const Bytes kGmSystemOn = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};

// The note on of place i (< 16,256) in a pile: channel 0, key i % 128, velocity 1 + i / 128, so
// each message tells its place.
Bytes NoteOn(std::size_t i) {
  return {0x90, static_cast<std::uint8_t>(i % 128), static_cast<std::uint8_t>(1 + i / 128)};
}
// `count` of them at tick 0, all but the first in running status.
Bytes NotesAtOneInstant(std::size_t count) {
  Bytes events;
  for (std::size_t i = 0; i < count; ++i) {
    const Bytes note = NoteOn(i);
    events.push_back(0x00);
    events.insert(events.end(), note.begin() + (i == 0 ? 0 : 1), note.end());
  }
  return events;
}

class MidiPlayer : public ::testing::Test {
 protected:
  std::string File(const std::string& leaf, const Bytes& bytes) {
    const std::string path = folder_ / leaf;
    testing::WriteWholeFile(path, bytes);
    return path;
  }
  TMidiItem& Add(const Bytes& bytes, const std::string& leaf = "song.mid") {
    return *static_cast<TMidiItem*>(manager_.Add(File(leaf, bytes)));
  }
  // Messages sent since the last call.
  std::vector<Message> Sent() {
    std::vector<Message> messages = out_.Messages();
    out_.ClearMessages();
    return messages;
  }
  static std::vector<Bytes> BytesOf(const std::vector<Message>& messages) {
    std::vector<Bytes> bytes;
    for (const Message& message : messages) bytes.push_back(message.bytes);
    return bytes;
  }
  static std::vector<Bytes> OnAllChannels(int controller, int value) {
    std::vector<Bytes> out;
    for (int channel = 0; channel < 16; ++channel) out.push_back(Bytes{static_cast<std::uint8_t>(0xB0 + channel),
                                                                       static_cast<std::uint8_t>(controller),
                                                                       static_cast<std::uint8_t>(value)});
    return out;
  }
  static std::vector<Bytes> Join(std::initializer_list<std::vector<Bytes>> parts) {
    std::vector<Bytes> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
  }

  testing::TempFolder folder_{"midi"};
  platform::VirtualClock clock_;
  platform::HeadlessMidiOut out_{clock_};
  TMidiManager manager_{TMidiManagerContext{nullptr, &out_, clock_}};
};

TEST_F(MidiPlayer, PlaySendsSystemOnThenEachEventOnceItsTimeIsPassed) {
  TMidiItem& item = Add(kSong);
  item.Play();
  EXPECT_TRUE(item.IsPlaying());
  EXPECT_EQ(out_.opened_device(), -1);
  // The device reset, then volume 0 applied to the loaded 127.
  EXPECT_EQ(BytesOf(Sent()), Join({{kGmSystemOn}, OnAllChannels(7, 127)}));
  clock_.Advance(10);
  EXPECT_EQ(BytesOf(Sent()), (std::vector<Bytes>{{0xC0, 0x05}, {0xB0, 0x07, 0x64}, {0x90, 0x3C, 0x40}}));
  // Due only once the position is past its time: the note off at 100 goes out at the tick of 110.
  clock_.Advance(100);
  const std::vector<Message> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes, (Bytes{0x80, 0x3C, 0x40}));
  EXPECT_EQ(sent[0].time, 110u);
  EXPECT_EQ(item.GetPosition(), 110);
  EXPECT_EQ(item.GetLength(), 400);
}

TEST_F(MidiPlayer, VolumeScalesControllerSevenIncludingTheSongsOwn) {
  struct Case {
    std::int32_t volume;
    int start;  // controller 7 sent at once (127 scaled)
    int song;   // the song's 80 at 300 ms, scaled
  };
  for (const Case c : {Case{0, 127, 80}, Case{-5000, 63, 40}, Case{-10000, 0, 0}, Case{-2147483647 - 1, 0, 0},
                       Case{1000, 127, 88}, Case{2147483647, 127, 127}}) {
    TMidiItem& item = Add(kLateVolumeSong, "volume" + std::to_string(c.volume) + ".mid");
    item.SetVolume(c.volume);
    item.Play();
    EXPECT_EQ(BytesOf(Sent()), Join({{kGmSystemOn}, OnAllChannels(7, c.start)})) << c.volume;
    clock_.Advance(320);
    const std::vector<Bytes> sent = BytesOf(Sent());
    EXPECT_NE(std::find(sent.begin(), sent.end(), Bytes{0xB0, 0x07, static_cast<std::uint8_t>(c.song)}), sent.end())
        << c.volume;
    item.Pause();
    Sent();
  }
}

TEST_F(MidiPlayer, PauseAndPlayResendSystemOnAndChaseSettingsBeforeSoundResumes) {
  // A GS reset and a program change at 0 and a note at 200: paused at 250 and played again, the
  // reset, program change and volume are sent again, with the notes skipped, before sound resumes.
  const Bytes song = Smf(0, 500,
                         {Track({0x00, 0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7, 0x00, 0xC1,
                                 0x09, 0x00, 0x91, 0x3C, 0x40, 0x81, 0x48, 0x91, 0x3E, 0x40, 0x83, 0x60, 0x81, 0x3E, 0x40,
                                 0x00, 0xFF, 0x2F, 0x00})});
  TMidiItem& item = Add(song);
  item.Play();
  clock_.Advance(250);
  item.Pause();
  EXPECT_TRUE(item.IsPaused());
  EXPECT_FALSE(item.IsPlaying());
  EXPECT_EQ(item.GetPosition(), 250);
  Sent();
  clock_.clear_sleeps();
  item.Play();
  const Bytes gs_reset = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
  EXPECT_EQ(BytesOf(Sent()), Join({{kGmSystemOn}, OnAllChannels(123, 0), {gs_reset, {0xC1, 0x09}}, OnAllChannels(7, 127)}));
  EXPECT_EQ(clock_.sleeps(), (std::vector<std::uint32_t>{10}));
  // Chased up to the last event below 250 (the note at 200), the position is the last chased time.
  EXPECT_EQ(manager_.player()->current(), 3u);
  EXPECT_EQ(item.GetPosition(), 0);
}

TEST_F(MidiPlayer, ASeekPastManyResetsPausesOnceForThem) {
  // 1,000 GS resets at 0, then a note at 1000 ms: a seek to 900 chases them all and sends each,
  // but waits for the device once, not a second at each hundred of them.
  const Bytes gs_reset_event = {0x00, 0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
  Bytes events;
  for (int i = 0; i < 1000; ++i) events.insert(events.end(), gs_reset_event.begin(), gs_reset_event.end());
  const Bytes note_and_end = {0x87, 0x68, 0x90, 0x3C, 0x40, 0x64, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};
  events.insert(events.end(), note_and_end.begin(), note_and_end.end());
  TMidiItem& item = Add(Smf(0, 500, {Track(events)}));
  item.Play();
  Sent();
  clock_.clear_sleeps();
  const std::uint32_t before = clock_.TimeGetTime();
  item.SetPosition(900);
  const std::vector<Message> sent = Sent();
  EXPECT_GE(std::count_if(sent.begin(), sent.end(), [](const Message& m) { return m.bytes.size() == 11; }), 999);
  EXPECT_EQ(clock_.sleeps(), (std::vector<std::uint32_t>{10}));
  EXPECT_EQ(clock_.TimeGetTime() - before, 10u);
}

TEST_F(MidiPlayer, SongsPastTheMostOpenAtOnceStaySilentToldOnce) {
  ForgetScriptFaults();
  test::LogRecorder log;
  const std::string path = File("many.mid", kSong);
  std::vector<TDMediaItem*> items;
  for (std::size_t i = 0; i < TMidiManager::kMostSongs + 10; ++i) items.push_back(manager_.Add(path));
  EXPECT_EQ(std::count(items.begin(), items.end(), nullptr), 10);
  ASSERT_EQ(log.Lines().size(), 1U);
  EXPECT_NE(log.Lines()[0].find("many.mid not played: more than 256 MIDI sounds are open at once"), std::string::npos)
      << log.Lines()[0];
  manager_.Remove(items[0]);
  EXPECT_NE(manager_.Add(path), nullptr);
}

TEST_F(MidiPlayer, RepeatRestartsAtTheFirstEventWithAllNotesOff) {
  TMidiItem& item = Add(kSong);
  item.Play();
  item.SetAutoRepeat(true);
  EXPECT_TRUE(item.GetAutoRepeat());
  clock_.Advance(400);
  Sent();
  clock_.Advance(10);  // the end-of-track at 400 is due at 410
  EXPECT_EQ(BytesOf(Sent()), OnAllChannels(123, 0));
  EXPECT_FALSE(item.IsEnd());
  clock_.Advance(10);
  EXPECT_EQ(BytesOf(Sent()), (std::vector<Bytes>{{0xC0, 0x05}, {0xB0, 0x07, 0x64}, {0x90, 0x3C, 0x40}}));
  EXPECT_EQ(item.GetPosition(), 10);
}

// A tick sends at most kMostEventsATick events; a song lasting less than a tick, or no time at
// all, starts over at most once a tick, with all notes off (16 messages) each time.
TEST_F(MidiPlayer, ARepeatingSongOfLittleOrNoLengthSendsAtMostTheBoundATick) {
  constexpr std::uint64_t kBound = TMidiPlayV::kMostEventsATick;
  const Bytes end_at_once = {0x00, 0xFF, 0x2F, 0x00};
  const Bytes end_at_5_ms = {0x05, 0xFF, 0x2F, 0x00};
  struct Case {
    const char* leaf;
    std::size_t notes;
    Bytes end;
    std::vector<std::uint64_t> per_tick;  // messages each tick sends
  };
  const Case cases[] = {
      {"one-note.mid", 1, end_at_once, {17, 17, 17, 17, 17, 17}},
      {"five-ms.mid", 1, end_at_5_ms, {17, 17, 17, 17, 17, 17}},
      {"piled.mid", 3 * kBound + 500, end_at_once, {kBound, kBound, kBound, 500 + 16, kBound, kBound, kBound, 500 + 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leaf);
    Bytes events = NotesAtOneInstant(c.notes);
    events.insert(events.end(), c.end.begin(), c.end.end());
    TMidiItem& item = Add(Smf(0, 500, {Track(events)}), c.leaf);
    item.Play();
    item.SetAutoRepeat(true);
    Sent();
    std::vector<std::uint64_t> per_tick;
    for (std::size_t tick = 0; tick < c.per_tick.size(); ++tick) {
      clock_.Advance(10);
      per_tick.push_back(out_.messages_sent());
      out_.ClearMessages();
    }
    EXPECT_EQ(per_tick, c.per_tick);
    EXPECT_EQ(item.GetPosition(), 0);
    manager_.Remove(&item);
  }
}

// Events piled at one instant beyond what a tick sends go out in order over the next ticks, the
// song's time held at them meanwhile: what follows comes as much later as they took.
TEST_F(MidiPlayer, EventsPiledAtOneInstantGoOutInOrderOverTicksAndTheSongWaitsForThem) {
  constexpr std::size_t kNotes = 2 * TMidiPlayV::kMostEventsATick + 500;
  Bytes events = NotesAtOneInstant(kNotes);
  // Key 0 off at 100 ms, the end at 200 ms.
  events.insert(events.end(), {0x64, 0x80, 0x00, 0x40, 0x64, 0xFF, 0x2F, 0x00});
  TMidiItem& item = Add(Smf(0, 500, {Track(events)}));
  item.Play();
  Sent();
  std::vector<Bytes> sent;
  for (const std::int32_t position : {0, 0, 10}) {
    clock_.Advance(10);
    const std::vector<Bytes> tick = BytesOf(Sent());
    EXPECT_LE(tick.size(), TMidiPlayV::kMostEventsATick);
    sent.insert(sent.end(), tick.begin(), tick.end());
    EXPECT_EQ(item.GetPosition(), position);
  }
  std::vector<Bytes> expected;
  for (std::size_t i = 0; i < kNotes; ++i) expected.push_back(NoteOn(i));
  EXPECT_EQ(sent, expected);
  // Due once the position passes 100: 100 ms after the third tick, 20 ms later than without the pile.
  clock_.Advance(100);
  const std::vector<Message> off = Sent();
  ASSERT_EQ(off.size(), 1u);
  EXPECT_EQ(off[0].bytes, (Bytes{0x80, 0x00, 0x40}));
  EXPECT_EQ(off[0].time, 130u);
}

TEST_F(MidiPlayer, WithoutRepeatTheEndStopsThePositionAndSilencesHangingNotes) {
  TMidiItem& item = Add(kLateVolumeSong);
  item.Play();
  clock_.Advance(390);
  EXPECT_TRUE(item.IsEnd());
  Sent();
  clock_.Advance(20);
  // The last event (a note off) is never sent; all notes off stands in for it, once.
  EXPECT_EQ(BytesOf(Sent()), OnAllChannels(123, 0));
  const std::int32_t position = item.GetPosition();
  clock_.Advance(500);
  EXPECT_EQ(item.GetPosition(), position);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(MidiPlayer, SetPositionLocatesAndBeyondTheEndStartsOver) {
  TMidiItem& item = Add(kSong);
  item.SetPosition(-1);
  item.Play();
  EXPECT_EQ(item.GetPosition(), 0);
  item.SetPosition(250);
  // Chased up to the last event below 250 (the note on at 200, index 4).
  EXPECT_EQ(manager_.player()->current(), 4u);
  EXPECT_EQ(item.GetPosition(), 100);
  item.SetPosition(2147483647);
  EXPECT_EQ(manager_.player()->current(), 0u);
  EXPECT_EQ(item.GetPosition(), 0);
  // Paused: only remembered.
  item.Pause();
  item.SetPosition(120);
  EXPECT_FALSE(item.IsPlaying());
  item.Play();
  EXPECT_EQ(manager_.player()->current(), 3u);
}

TEST_F(MidiPlayer, StallsSlowTheMusicInsteadOfSkippingIt) {
  TMidiItem& item = Add(kSong);
  item.Play();
  clock_.Advance(20);
  clock_.Set(clock_.TimeGetTime() + 60000);
  clock_.Advance(10);
  EXPECT_EQ(item.GetPosition(), 20 + 1000);
}

TEST_F(MidiPlayer, LocatesByTickTimeAndBeat) {
  TMidiItem& item = Add(kSong);
  item.Play();
  const TMidiPlayV& player = *manager_.player();
  struct Case {
    std::int32_t target;
    std::size_t index;
  };
  // Events at 0, 0, 0, 100, 200, 300, 400 (ticks and milliseconds alike).
  for (const Case c : {Case{0, 0}, Case{50, 2}, Case{100, 3}, Case{150, 3}, Case{400, 6}, Case{401, 0}, Case{-5, 0}}) {
    EXPECT_EQ(player.LocateTick(c.target), c.index) << c.target;
    EXPECT_EQ(player.LocateTime(c.target), c.index) << c.target;
  }
  // Beats of 48 ticks: entry 3 is tick 144, whose last event below is the note off at 100.
  EXPECT_EQ(player.LocateBeat(3), 3u);
  EXPECT_EQ(player.LocateBeat(-1), 0u);
  EXPECT_EQ(player.LocateBeat(1000), 0u);
  manager_.player()->PlayFrom(0, 0, 5);  // tick 240: the note on at 200
  EXPECT_EQ(manager_.player()->current(), 4u);
}

TEST_F(MidiPlayer, DeviceNamesSelectionAndUnknownNames) {
  EXPECT_EQ(manager_.GetDeviceCount(), 2);
  EXPECT_EQ(manager_.GetDeviceNames(0), texts::kMidiMapperName);
  EXPECT_EQ(manager_.GetDeviceNames(1), "FluidSynth");
  EXPECT_EQ(manager_.GetDeviceNames(2), texts::kMidiMapperName);
  EXPECT_EQ(manager_.GetDeviceNames(-1), texts::kMidiMapperName);
  EXPECT_EQ(manager_.GetDeviceName(), texts::kMidiMapperName);
  manager_.SetDeviceName("FluidSynth");
  EXPECT_EQ(manager_.GetDeviceName(), "FluidSynth");
  manager_.SetDeviceName(std::string("\x81\xFF\0x", 4));
  EXPECT_EQ(manager_.GetDeviceName(), texts::kMidiMapperName);
  manager_.Select(99);
  EXPECT_EQ(manager_.selected(), 1);
}

TEST_F(MidiPlayer, SelectWhilePlayingReopensAndResumesAtThePosition) {
  TMidiItem& item = Add(kSong);
  item.Play();
  clock_.Advance(150);
  EXPECT_EQ(out_.opens(), 1);
  manager_.SetDeviceName("FluidSynth");
  EXPECT_EQ(out_.opens(), 2);
  EXPECT_EQ(out_.opened_device(), 0);
  EXPECT_TRUE(item.IsPlaying());
  EXPECT_EQ(manager_.player()->current(), 3u);  // the last event below 150
}

TEST_F(MidiPlayer, ItemsTakeTurnsAndTheLastFreedClosesTheDevice) {
  TMidiItem& first = Add(kSong, "first.mid");
  TMidiItem& second = Add(kLateVolumeSong, "second.mid");
  first.Play();
  second.Play();
  EXPECT_FALSE(first.IsPlaying());
  EXPECT_EQ(first.GetPosition(), 0);
  EXPECT_TRUE(second.IsPlaying());
  EXPECT_EQ(manager_.current(), &second);
  manager_.Remove(&second);
  EXPECT_EQ(manager_.current(), nullptr);
  EXPECT_FALSE(out_.is_open());
  EXPECT_EQ(out_.resets(), 1);
}

// A damaged song loads as an empty one that has ended; one log line names the file, why it holds
// nothing and the command that first played it, however often it is made and played again.
TEST_F(MidiPlayer, DamagedSongsLoadAsEmptySongsThatHaveEndedWithOneLogLine) {
  const struct {
    const char* leaf;
    Bytes bytes;
    const char* why;
  } cases[] = {
      {"riff.mid", Bytes{'R', 'I', 'F', 'F', 1, 2, 3}, "it has no MIDI header"},
      {"frames.mid", Smf(0, 0xE728, {Track({0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00})}),
       "its division 59176 gives no tempo"},
      {"no-tracks.mid", Smf(0, 96, {}), "it holds no events"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.leaf);
    ForgetScriptFaults();
    test::LogRecorder log;
    for (int round = 0; round < 3; ++round) {
      const ScopedScriptLocation running("title.vsb", 7 + round);
      TMidiItem& item = Add(c.bytes, c.leaf);
      EXPECT_EQ(item.GetLength(), 0);
      item.Play();
      EXPECT_TRUE(item.IsEnd());
      clock_.Advance(100);
      for (const Bytes& message : BytesOf(Sent())) EXPECT_NE(message[0] & 0xF0, 0x90) << "no note sounds";
      manager_.Remove(&item);
    }
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"MIDI file " + (folder_ / c.leaf) + " does not decode: " +
                                                    std::string(c.why) + ", nothing plays (title.vsb line 7)"});
  }
  ForgetScriptFaults();
}

// A song is read inside a sound scope: one refused its memory part way is the file's damage, told
// with the command that played it, and leaves the player free for the next song.
TEST_F(MidiPlayer, ASongRefusedItsMemoryIsTheFilesFaultAndThePlayerGoesOn) {
  if (!TAllocationDrill::GateActive()) GTEST_SKIP() << "the sanitizer's runtime owns operator new";
  ForgetScriptFaults();
  test::LogRecorder log;
  std::int64_t allocations = 0;
  {
    const TAllocationDrill counting(TMemoryScopeKind::kSound, 0);
    EXPECT_EQ(Add(kSong, "counted.mid").GetLength(), 400);
    allocations = counting.Counted();
  }
  for (const std::int64_t fail_at : {std::int64_t{1}, allocations / 2, allocations}) {
    SCOPED_TRACE(fail_at);
    TMidiItem& refused = Add(kSong, "refused.mid");
    {
      const ScopedScriptLocation running("title.vsb", 4);
      const TAllocationDrill drill(TMemoryScopeKind::kSound, fail_at);
      refused.Play();
      EXPECT_TRUE(drill.Fired());
    }
    EXPECT_TRUE(refused.IsEnd());
    clock_.Advance(100);
    for (const Bytes& message : BytesOf(Sent())) EXPECT_NE(message[0] & 0xF0, 0x90) << "no note sounds";
    manager_.Remove(&refused);
    TMidiItem& next = Add(kSong, "next.mid");
    next.Play();
    clock_.Advance(10);
    EXPECT_EQ(BytesOf(Sent()).back(), (Bytes{0x90, 0x3C, 0x40}));
    manager_.Remove(&next);
  }
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"MIDI file " + (folder_ / "refused.mid") +
                                                  " does not decode: more memory than the player gives one sound, "
                                                  "nothing plays (title.vsb line 4)"});
  ForgetScriptFaults();
}

// A game save asks every sound its length. A song's is measured once, even when it is 0 ms, and
// a file refused once stays refused for that sound: the file is not read again (here it is gone).
TEST_F(MidiPlayer, ASongIsReadOnceForItsLengthWhateverItIs) {
  ForgetScriptFaults();
  test::LogRecorder log;
  struct Case {
    const char* leaf;
    Bytes bytes;
    bool play_first;
    std::int32_t length;
  };
  const Bytes zero_ms = Smf(0, 500, {Track({0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00})});
  const Bytes no_header = {'n', 'o', 'p', 'e'};
  const Case cases[] = {
      {"long.mid", kSong, false, 400},         {"long-played.mid", kSong, true, 400},
      {"zero.mid", zero_ms, false, 0},         {"zero-played.mid", zero_ms, true, 0},
      {"refused.mid", no_header, false, 0},    {"refused-played.mid", no_header, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leaf);
    TMidiItem& item = Add(c.bytes, c.leaf);
    if (c.play_first) item.Play();
    EXPECT_EQ(item.GetLength(), c.length);
    std::filesystem::remove(folder_ / c.leaf);
    EXPECT_EQ(item.GetLength(), c.length);
    if (c.bytes == no_header) {
      // Another song takes the player; playing this one again holds it without reading its file.
      Add(kSong, "other.mid").Play();
      item.Play();
      EXPECT_TRUE(item.IsEnd());
    }
    manager_.Remove(&item);
  }
  EXPECT_EQ(log.Lines().size(), 2u) << "each refused file told once";
  ForgetScriptFaults();
}

// A refused song is refused for the sound that names it; naming the file again reads it again.
TEST_F(MidiPlayer, ARefusedSongIsReadAgainOnlyWhenNamedAgain) {
  ForgetScriptFaults();
  test::LogRecorder log;
  TMidiItem& refused = Add(Bytes{'n', 'o', 'p', 'e'}, "mended.mid");
  EXPECT_EQ(refused.GetLength(), 0);
  File("mended.mid", kSong);
  EXPECT_EQ(refused.GetLength(), 0);
  refused.Play();
  clock_.Advance(100);
  for (const Bytes& message : BytesOf(Sent())) EXPECT_NE(message[0] & 0xF0, 0x90) << "no note sounds";
  EXPECT_EQ(static_cast<TMidiItem*>(manager_.Add(folder_ / "mended.mid"))->GetLength(), 400);
  ForgetScriptFaults();
}

// More events than a song may hold: the file's damage, told once with the command that measured
// it, and not read again.
TEST_F(MidiPlayer, ASongOfTooManyEventsIsTheFilesFault) {
  ForgetScriptFaults();
  test::LogRecorder log;
  TMidiItem& item = Add(Smf(0, 96, {Track(ProgramChanges(TMidiV::kMostEvents + 1))}), "dense.mid");
  {
    const ScopedScriptLocation running("title.vsb", 7);
    EXPECT_EQ(item.GetLength(), 0);
    item.Play();
  }
  EXPECT_TRUE(item.IsEnd());
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"MIDI file " + (folder_ / "dense.mid") +
                                                  " does not decode: it holds more than 1048576 events, "
                                                  "nothing plays (title.vsb line 7)"});
  ForgetScriptFaults();
}

TEST_F(MidiPlayer, ClosedDeviceSendsNothingWhileThePositionStillRuns) {
  out_.set_fail_open(true);
  TMidiItem& item = Add(kSong);
  item.Play();
  clock_.Advance(150);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(item.GetPosition(), 150);
}

TEST_F(MidiPlayer, InactiveManagerMarksThePlayForLater) {
  TMidiItem& item = Add(kSong);
  manager_.SetActive(false);
  item.Play();
  EXPECT_TRUE(item.resume_mark);
  EXPECT_FALSE(item.IsPlaying());
  EXPECT_EQ(out_.opens(), 0);
}

TEST_F(MidiPlayer, MissingFileRaisesFromPlayAndLength) {
  TMidiItem& item = *static_cast<TMidiItem*>(manager_.Add(folder_ / "absent.mid"));
  EXPECT_ANY_THROW(item.Play());
  EXPECT_ANY_THROW(item.GetLength());
}

}  // namespace
}  // namespace vorn
