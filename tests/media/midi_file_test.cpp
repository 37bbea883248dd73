#include "media/midi_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/scoped_seam.h"
#include "foundation/stream.h"
#include "support/midi_test_files.h"
#include "support/sound_fixtures.h"
#include "support/stopping_host.h"

namespace vorn {
namespace {

using Bytes = std::vector<std::uint8_t>;
using midi_test::ProgramChanges;
using midi_test::Smf;
using midi_test::Track;

TMidiV Load(const Bytes& file) {
  TMidiV model;
  TMemoryStream stream(file);
  model.LoadFromStream(stream, "test.mid");
  return model;
}

std::string Hex(std::span<const std::uint8_t> data) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : data) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// (tick, track, bytes) of every event, one a line, as the csvmidi fixtures list them.
std::string Listing(const TMidiV& model) {
  std::ostringstream out;
  for (const TMidiMsgEvent& event : model.events()) out << event.tick << ' ' << event.track << ' ' << Hex(model.Data(event)) << '\n';
  return out.str();
}

struct TimingCase {
  const char* name;
  std::uint16_t division;
  Bytes track;
  std::vector<std::int32_t> times;  // of the events in order
};

class MidiTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(MidiTiming, EventTimesFollowTempoAndDivision) {
  const TimingCase& c = GetParam();
  const TMidiV model = Load(Smf(0, c.division, {Track(c.track)}));
  std::vector<std::int32_t> times;
  for (const TMidiMsgEvent& event : model.events()) times.push_back(event.time);
  EXPECT_EQ(times, c.times);
  EXPECT_EQ(model.total_length(), c.times.back());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MidiTiming,
    ::testing::Values(
        // Without a tempo event a quarter note lasts 500 ms.
        TimingCase{"DefaultTempo", 480, {0x83, 0x60, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00}, {500, 500}},
        // Half the tempo value at tick 0: the same note at 250 ms.
        TimingCase{"TempoAtStart",
                   480,
                   {0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90, 0x83, 0x60, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00},
                   {0, 250, 250}},
        // A tempo event also times the gap that ends at it.
        TimingCase{"TempoTimesTheGapBeforeIt",
                   480,
                   {0x83, 0x60, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90, 0x83, 0x60, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00},
                   {250, 500, 500}},
        // 0.5 ms a tick: every gap rounds on its own, halves to even (1 tick 0, 3 ticks 2, 1 tick 0, 5 ticks 2).
        TimingCase{"GapsRoundHalfToEven",
                   96,
                   {0x00, 0xFF, 0x51, 0x03, 0x00, 0xBB, 0x80, 0x01, 0x90, 0x3C, 0x40, 0x03, 0x3E, 0x40, 0x01, 0x40, 0x40,
                    0x05, 0xFF, 0x2F, 0x00},
                   {0, 0, 2, 2, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MidiFile, EventsAtOneTickKeepTrackOrderAndReadOrderCountsFromZero) {
  const TMidiV model = Load(Smf(1, 96,
                                {Track({0x00, 0xC0, 0x05, 0x00, 0xC1, 0x06, 0x10, 0xFF, 0x2F, 0x00}),
                                 Track({0x00, 0xC2, 0x07, 0x00, 0xFF, 0x2F, 0x00})}));
  EXPECT_EQ(Listing(model), "0 0 c005\n0 0 c106\n0 1 c207\n0 1 ff2f\n16 0 ff2f\n");
  std::vector<std::int32_t> numbers;
  for (const TMidiMsgEvent& event : model.events()) numbers.push_back(event.number);
  EXPECT_EQ(numbers, (std::vector<std::int32_t>{0, 1, 3, 4, 2}));
}

TEST(MidiFile, RunningStatusReadsASecondNoteOn) {
  const TMidiV model = Load(Smf(0, 96, {Track({0x00, 0x90, 0x3C, 0x40, 0x10, 0x3E, 0x40, 0x00, 0xFF, 0x2F, 0x00})}));
  ASSERT_EQ(model.events().size(), 3u);
  EXPECT_EQ(Hex(model.Data(model.events()[1])), "903e40");
  EXPECT_EQ(model.events()[1].kind, midi_kind::kNoteOn);
  EXPECT_EQ(model.events()[1].delta, 16);
}

TEST(MidiFile, MetaAndSysExLengthsAreVariableLengthQuantities) {
  Bytes track = {0x00, 0xFF, 0x01, 0x81, 0x48};  // a text of 200 bytes
  track.insert(track.end(), 200, 'a');
  const Bytes tail = {0x00, 0xF0, 0x03, 0x01, 0x02, 0xF7, 0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};
  track.insert(track.end(), tail.begin(), tail.end());
  const TMidiV model = Load(Smf(0, 96, {Track(track)}));
  ASSERT_EQ(model.events().size(), 4u);
  EXPECT_EQ(model.events()[0].length, 202u);
  EXPECT_EQ(model.events()[0].event_class, TMidiEventClass::kMeta);
  EXPECT_EQ(Hex(model.Data(model.events()[1])), "f00102f7");
  EXPECT_EQ(model.events()[1].event_class, TMidiEventClass::kSysEx);
  EXPECT_EQ(model.events()[2].kind, midi_kind::kNoteOn);
}

struct KindCase {
  Bytes data;
  std::uint8_t kind;
};

TEST(MidiFile, KindsFromTheFirstBytes) {
  const std::vector<KindCase> cases = {
      {{0x93, 0x3C, 0x40}, 1},  {{0x93, 0x3C, 0x00}, 2},  {{0x83, 0x3C, 0x40}, 2},
      {{0xA0, 1, 2}, 3},        {{0xB0, 7, 100}, 4},      {{0xC0, 1}, 5},
      {{0xD0, 1}, 6},           {{0xE0, 0, 64}, 7},       {{0xFF, 0x00, 0, 1}, 10},
      {{0xFF, 0x03, 'a'}, 13},  {{0xFF, 0x07}, 17},       {{0xFF, 0x2F}, 18},
      {{0xFF, 0x51, 7, 0xA1, 0x20}, 9}, {{0xFF, 0x52}, 19}, {{0xFF, 0x58, 4, 2, 24, 8}, 20},
      {{0xFF, 0x59, 0, 0}, 21}, {{0xFF, 0x7F, 1}, 0},     {{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, 0},
      {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}, 8},
      // One byte more is no longer the GS reset.
      {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7, 0xF7}, 0},
  };
  for (const KindCase& c : cases) EXPECT_EQ(MidiEventKind(c.data), c.kind) << Hex(c.data);
}

class MidiCsvFixture : public ::testing::TestWithParam<const char*> {};

// The files csvmidi wrote, read by us, against midicsv's own reading of them.
TEST_P(MidiCsvFixture, EventListMatchesMidicsv) {
  const std::string name = GetParam();
  const TMidiV model = Load(testing::SoundFixtureBytes(name));
  std::ifstream reference(testing::SoundFixture(name + ".events"));
  ASSERT_TRUE(reference) << name;
  std::stringstream expected;
  expected << reference.rdbuf();
  EXPECT_EQ(Listing(model), expected.str());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MidiCsvFixture, ::testing::Values("tune-format1.mid", "tune-format0-long-text.mid"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name) if (c == '-' || c == '.') c = '_';
                           return name;
                         });

TEST(MidiFile, CsvTuneHeaderTrackNamesAndTimes) {
  const TMidiV model = Load(testing::SoundFixtureBytes("tune-format1.mid"));
  EXPECT_EQ(model.format(), 1);
  EXPECT_EQ(model.track_count(), 3);
  EXPECT_EQ(model.division(), 96);
  ASSERT_EQ(model.tracks().size(), 3u);
  EXPECT_EQ(model.tracks()[1].name, "Melody");
  EXPECT_EQ(model.tracks()[2].name, "Drums and extras");
  // 400000 us a quarter for the 96 ticks to the first notes (400 ms); the tempo event at 192 also
  // times the gap that ends at it, so 600000 us for the 304 ticks to the end (1900 ms).
  EXPECT_EQ(model.total_length(), 2300);
  const auto gs_resets = std::count_if(model.events().begin(), model.events().end(),
                                       [](const TMidiMsgEvent& event) { return event.kind == midi_kind::kGsReset; });
  EXPECT_EQ(gs_resets, 1);
}

TEST(MidiFile, NotesEndByNoteOffOrByNoteOnOfVelocityZero) {
  // Division 480: unit 10. Key 60 on at 1000, off at 1480; key 62 on at 1480, ended by velocity 0 at 2000;
  // a note off for key 64, never started, ends nothing.
  const TMidiV model = Load(Smf(0, 480,
                                {Track({0x87, 0x68, 0x91, 0x3C, 0x50, 0x83, 0x60, 0x81, 0x3C, 0x40, 0x00, 0x91, 0x3E, 0x60,
                                        0x84, 0x08, 0x91, 0x3E, 0x00, 0x00, 0x81, 0x40, 0x00, 0x00, 0xFF, 0x2F, 0x00})}));
  EXPECT_EQ(model.unit(), 10);
  ASSERT_TRUE(model.tracks()[0].channels[1]);
  EXPECT_FALSE(model.tracks()[0].channels[0]);
  const TChannel& channel = *model.tracks()[0].channels[1];
  ASSERT_EQ(channel.notes.size(), 2u);
  EXPECT_EQ(channel.notes[0].key, 60);
  EXPECT_EQ(channel.notes[0].velocity, 0x50);
  EXPECT_EQ(channel.notes[0].start, 100);
  EXPECT_EQ(channel.notes[0].end, 148);
  EXPECT_EQ(channel.notes[1].start, 148);
  EXPECT_EQ(channel.notes[1].end, 200);
  EXPECT_FALSE(channel.on[60]);
  EXPECT_FALSE(channel.on[62]);
  EXPECT_EQ(channel.last_note[64], -1);
  EXPECT_EQ(model.end_tick(), 2000);
}

TEST(MidiFile, ThreeFourGivesBeatsAndBarsOnTheGrid) {
  // 3/4 at tick 0, division 96 (beat 96 ticks), notes to tick 384.
  const TMidiV model = Load(Smf(0, 96,
                                {Track({0x00, 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08, 0x00, 0x90, 0x3C, 0x40, 0x83, 0x00,
                                        0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00})}));
  ASSERT_EQ(model.rhythms().size(), 2u);
  EXPECT_EQ(model.rhythms()[1].numerator, 3);
  EXPECT_EQ(model.rhythms()[1].denominator, 4);
  EXPECT_EQ(model.rhythms()[1].beat_ticks, 96);
  ASSERT_EQ(model.grid().size(), 4u);
  std::vector<std::pair<std::int32_t, std::int32_t>> beats;
  for (const TVibrant& entry : model.grid()) beats.emplace_back(entry.beat, entry.bar);
  EXPECT_EQ(beats, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}, {1, 0}, {2, 0}, {0, 1}}));
  EXPECT_EQ(model.grid()[3].position, 288 / model.unit());
}

TEST(MidiFile, SignatureBetweenGridTicksActsAtTheNextAndGridTimesComeFromEvents) {
  // Division 96; the starting 4/4 has beats of 48 ticks. 2/2 (beats of 192) at tick 150, between
  // the grid ticks 144 and 192; events at 0, 150, 200 and 400.
  const TMidiV model = Load(Smf(0, 96,
                                {Track({0x00, 0x90, 0x3C, 0x40, 0x81, 0x16, 0xFF, 0x58, 0x04, 0x02, 0x01, 0x18, 0x08,
                                        0x32, 0x80, 0x3C, 0x40, 0x81, 0x48, 0xFF, 0x2F, 0x00})}));
  ASSERT_EQ(model.events().size(), 4u);
  std::vector<std::int32_t> ticks;
  std::vector<std::pair<std::int32_t, std::int32_t>> beats;
  std::vector<std::int32_t> times;
  for (const TVibrant& entry : model.grid()) {
    ticks.push_back(entry.tick);
    beats.emplace_back(entry.beat, entry.bar);
    times.push_back(entry.time);
  }
  EXPECT_EQ(ticks, (std::vector<std::int32_t>{0, 48, 96, 144, 192, 384}));
  EXPECT_EQ(beats, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}}));
  // Each entry: the time of the first event at or after its tick.
  const auto time_of = [&](std::size_t i) { return model.events()[i].time; };
  EXPECT_EQ(times, (std::vector<std::int32_t>{0, time_of(1), time_of(1), time_of(1), time_of(2), time_of(3)}));
  EXPECT_EQ(time_of(1), 781);  // 150 ticks of 500/96 ms
  EXPECT_EQ(model.rhythms()[1].time, time_of(1));
}

struct BadCase {
  const char* name;
  Bytes file;
  std::size_t events;
};

class MidiBadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(MidiBadInput, LoadsWhatCanBeReadAndNoMore) {
  const BadCase& c = GetParam();
  const TMidiV model = Load(c.file);
  EXPECT_EQ(model.events().size(), c.events);
  EXPECT_LE(model.grid().size(), TMidiV::kMaxGridEntries);
  for (const TMidiMsgEvent& event : model.events()) EXPECT_GE(event.time, 0);
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Bytes kNoteTrack = {0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};

INSTANTIATE_TEST_SUITE_P(
    Cases, MidiBadInput,
    ::testing::Values(
        BadCase{"Empty", {}, 0}, BadCase{"NotAMidiFile", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 4, 0, 0, 0, 1}, 0},
        BadCase{"HeaderCutShort", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0}, 0},
        BadCase{"DivisionZero", Smf(0, 0, {Track(kNoteTrack)}), 0},
        BadCase{"FrameDivision", Smf(0, 0xE728, {Track(kNoteTrack)}), 0},
        BadCase{"DivisionBelowTheGridUnit", Smf(0, 24, {Track(kNoteTrack)}), 3},
        BadCase{"DataByteBeforeAnyStatus", Smf(1, 96, {Track(kNoteTrack), Track({0x00, 0x3C, 0x40})}), 3},
        BadCase{"MetaLengthBeyondTheFile", Smf(0, 96, {Track({0x00, 0xC0, 0x01, 0x00, 0xFF, 0x01, 0x8F, 0x7F, 'a'})}), 1},
        BadCase{"SysExLengthBeyondTheFile", Smf(0, 96, {Track({0x00, 0xF0, 0x70, 0x01})}), 0},
        BadCase{"NoEndOfTrack", Smf(0, 96, {Track({0x00, 0x90, 0x3C, 0x40, 0x10, 0x80, 0x3C})}), 1},
        // A declared length of 0 reads no events, whatever follows.
        BadCase{"ZeroLengthTrack",
                Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 0, 0, 0xC0, 1}, 0},
        // Lengths are not used to find the next chunk: a short one still reads to end-of-track.
        BadCase{"ShortDeclaredLength",
                Concat(Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 1}, kNoteTrack), 3},
        // A chunk of another kind uses up one track; the next is read right after its tag.
        BadCase{"ForeignChunk",
                Concat(Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 96, 'X', 'X', 'X', 'X'}, Track(kNoteTrack)), 3},
        // A denominator of 2^7 at division 24 gives a beat shorter than a tick.
        BadCase{"BeatShorterThanATick",
                Smf(0, 24, {Track({0x00, 0xFF, 0x58, 0x04, 0x04, 0x07, 0x18, 0x08, 0x83, 0x00, 0xFF, 0x2F, 0x00})}), 2},
        BadCase{"HugeSignatureExponent",
                Smf(0, 96, {Track({0x00, 0xFF, 0x58, 0x02, 0x04, 0xFF, 0x83, 0x00, 0xFF, 0x2F, 0x00})}), 2},
        BadCase{"SignatureWithoutBytes", Smf(0, 96, {Track({0x00, 0xFF, 0x58, 0x00, 0x83, 0x00, 0xFF, 0x2F, 0x00})}), 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MidiFile, HeaderClaimingManyTracksCostsOnlyWhatIsThere) {
  Bytes file = Smf(1, 96, {Track(kNoteTrack)});
  file[10] = 0xFF;
  file[11] = 0xFF;
  const TMidiV model = Load(file);
  EXPECT_EQ(model.track_count(), 65535);
  EXPECT_EQ(model.events().size(), 3u);
  EXPECT_LE(model.tracks().size(), 2u);
}

TEST(MidiFile, HugeDeltasClampTicksAndBoundTheGrid) {
  const TMidiV model = Load(Smf(0, 24,
                                {Track({0x8F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x3C, 0x40, 0xFF, 0xFF, 0xFF, 0x7F,
                                        0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00})}));
  ASSERT_EQ(model.events().size(), 3u);
  EXPECT_EQ(model.events()[2].tick, 0x7FFFFFFF);
  EXPECT_EQ(model.grid().size(), TMidiV::kMaxGridEntries);
}

TEST(MidiFile, ATrackCutInsideADeltaStillReachesItsLastEvent) {
  // Division 96: a note at 0, its end at 480, then the file ends inside the next delta.
  const TMidiV model = Load(Smf(0, 96, {Track({0x00, 0x90, 0x3C, 0x40, 0x83, 0x60, 0x80, 0x3C, 0x40, 0x81})}));
  ASSERT_EQ(model.events().size(), 2u);
  EXPECT_EQ(model.end_tick(), 480);
  EXPECT_EQ(model.grid().size(), 10u);  // beats of 48 ticks up to 480
}

TEST(MidiFile, ReloadingStartsAfresh) {
  TMidiV model;
  TMemoryStream first(Smf(0, 96, {Track(kNoteTrack)}));
  model.LoadFromStream(first);
  TMemoryStream second(Bytes{'n', 'o', 'p', 'e'});
  model.LoadFromStream(second);
  EXPECT_TRUE(model.events().empty());
  EXPECT_TRUE(model.tracks().empty());
  EXPECT_EQ(model.rhythms().size(), 1u);
  EXPECT_EQ(model.total_length(), 0);
}

// A file of millions of tiny events (a few kilobytes of a packed archive inflate to them) is
// refused whole, as damage, rather than read for seconds; the bound itself still reads.
TEST(MidiFile, ASongOfMoreEventsThanTheBoundIsRefusedWhole) {
  struct Case {
    std::size_t events;
    bool refused;
  };
  for (const Case c : {Case{TMidiV::kMostEvents, false}, Case{TMidiV::kMostEvents + 1, true}}) {
    SCOPED_TRACE(c.events);
    const TMidiV model = Load(Smf(0, 96, {Track(ProgramChanges(c.events))}));
    EXPECT_EQ(model.events().size(), c.refused ? 0 : c.events);
    EXPECT_EQ(model.WhyEmpty(), c.refused ? "it holds more than 1048576 events" : "");
    EXPECT_EQ(model.rhythms().size(), 1u);
    EXPECT_FALSE(model.stopped());
  }
}

// A long read looks for a stop request and ends there, leaving the song empty with nothing to
// tell; a short one never asks.
TEST(MidiFile, AStopAskedForEndsTheReadAtItsNextLook) {
  testing::StoppingHost host;
  ScopedSeam<TScriptHost> seam{SetScriptHost};
  seam.Install(&host);
  const TMidiV shorter = Load(Smf(0, 96, {Track(ProgramChanges(TMidiV::kEventsBetweenStopLooks - 1))}));
  EXPECT_EQ(host.asked, 0);
  EXPECT_EQ(shorter.events().size(), TMidiV::kEventsBetweenStopLooks - 1);
  const TMidiV longer = Load(Smf(0, 96, {Track(ProgramChanges(TMidiV::kEventsBetweenStopLooks * 4))}));
  EXPECT_EQ(host.asked, 1);
  EXPECT_TRUE(longer.stopped());
  EXPECT_TRUE(longer.events().empty());
  EXPECT_EQ(longer.WhyEmpty(), "");
}

}  // namespace
}  // namespace vorn
