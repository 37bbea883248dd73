/*
 * Parses a standard MIDI file into one byte pool, a list of events pointing into it, per-track
 * note lists, time signatures and a beat grid. The Reader walks the bytes once, keeping each
 * event's status and data in the pool. It raises StopReading when the file runs out, and
 * TooManyEvents or StopAsked to give up on a file. Load catches these, then sorts the events by
 * tick and runs BuildGrid, ComputeTimes and AssignGridTimes in that order: the grid needs the
 * signatures and end tick, the times need sorted events, and the grid times need both.
 */
#include "media/midi_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/stop_look.h"
#include "foundation/log_line.h"

namespace vorn {
namespace {

// The MIDI default tempo, 120 quarter notes a minute, used until a tempo event is met.
constexpr std::int32_t kStartTempo = 500000;  // microseconds per quarter note
// With unit_ = division / 48, a grid position counts 48ths of a quarter note; with division 480,
// unit_ is 10 and tick 960 is position 96.
constexpr std::int32_t kGridUnitsPerQuarter = 48;
constexpr std::int32_t kMaxSignatureExponent = 30;
// Ticks and millisecond times saturate here so they fit the 32-bit fields.
constexpr std::int64_t kMaxTick = std::numeric_limits<std::int32_t>::max();
constexpr std::array<std::uint8_t, 11> kGsReset = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};

// Meta types 0x00 to 0x07 map to kinds 10 to 17 (type 0x03 gives 13); any type not listed gives 0.
std::uint8_t MetaKind(std::uint8_t type) {
  if (type <= 0x07) return static_cast<std::uint8_t>(10 + type);
  switch (type) {
    case 0x2F: return midi_kind::kEndOfTrack;
    case 0x51: return midi_kind::kTempo;
    case 0x52: return 19;
    case 0x58: return midi_kind::kTimeSignature;
    case 0x59: return 21;
    default: return 0;
  }
}

// The read ran into the end of the file, or into bytes no event can start with.
struct StopReading {};
// The file holds more than kMostEvents events.
struct TooManyEvents {};
// The player was asked to stop while the file was read.
struct StopAsked {};

}  // namespace

// Classifies an event's kept bytes by the status byte's high nibble; empty data gives 0.
std::uint8_t MidiEventKind(std::span<const std::uint8_t> data) {
  if (data.empty()) return 0;
  switch (data[0] >> 4) {
    case 0x8: return midi_kind::kNoteOff;
    // A note-on of velocity 0, such as 90 3C 00, or one shorter than three bytes counts as a
    // note-off.
    case 0x9: return data.size() >= 3 && data[2] != 0 ? midi_kind::kNoteOn : midi_kind::kNoteOff;
    case 0xA: return midi_kind::kKeyPressure;
    case 0xB: return midi_kind::kControlChange;
    case 0xC: return midi_kind::kProgramChange;
    case 0xD: return midi_kind::kChannelPressure;
    case 0xE: return midi_kind::kPitchBend;
    case 0xF:
      if (std::equal(data.begin(), data.end(), kGsReset.begin(), kGsReset.end())) return midi_kind::kGsReset;
      // Only a meta event's second byte is a type; a system-exclusive message's is its first
      // data byte and says nothing of what the event is.
      if (data[0] == 0xFF && data.size() >= 2) return MetaKind(data[1]);
      return 0;
    default: return 0;
  }
}

class TMidiV::Reader {
 public:
  Reader(TMidiV& model, const std::vector<std::uint8_t>& file) : model_(model), file_(file) {}

  // Answers false, leaving has_header_ unset, when the first tag is not MThd. The chunk length is
  // read but not used, and the three fields follow it directly.
  bool ReadHeader() {
    if (!TakeTag("MThd")) return false;
    model_.has_header_ = true;
    (void)Take32();
    model_.format_ = Take16();
    model_.track_count_ = Take16();
    model_.division_ = Take16();
    return true;
  }

  void ReadTrack(std::int32_t index) {
    // A track entry is added before its tag is checked, so tracks_.back() is this track while its
    // notes and name are recorded.
    model_.tracks_.emplace_back();
    // A chunk of another kind adds nothing; the next track is read right after its tag.
    if (!TakeTag("MTrk")) return;
    if (Take32() == 0) return;
    std::int64_t tick = 0;
    std::uint8_t status = 0;
    bool ended = false;
    // Marks where the event being read starts in the pool, so a cut-off event leaves none of its
    // bytes behind; events are pushed only once complete.
    std::size_t pool_mark = model_.bytes_.size();
    // A track cut short, even inside a delta, still reaches as far as it was read.
    try {
      while (!ended) {
        const std::int64_t delta = TakeVlq();
        // A large delta saturates the tick at kMaxTick instead of overflowing.
        tick = std::min(tick + delta, kMaxTick);
        pool_mark = model_.bytes_.size();
        ended = ReadEvent(index, static_cast<std::int32_t>(tick), static_cast<std::int32_t>(delta), status);
      }
    } catch (const StopReading&) {
      // The pool drops the half-read event while end_tick_ still counts how far the track reached.
      // The rethrow ends reading of all later tracks.
      model_.bytes_.resize(pool_mark);
      model_.end_tick_ = std::max(model_.end_tick_, static_cast<std::int32_t>(tick));
      throw;
    }
    model_.end_tick_ = std::max(model_.end_tick_, static_cast<std::int32_t>(tick));
  }

 private:
  std::uint8_t Take() {
    if (at_ >= file_.size()) throw StopReading{};
    return file_[at_++];
  }
  std::uint32_t Take16() { return (std::uint32_t{Take()} << 8) | Take(); }
  std::uint32_t Take32() { return (Take16() << 16) | Take16(); }
  bool TakeTag(const char* tag) {
    // Fewer than four bytes left stops the read; otherwise the position moves past the four bytes
    // whether or not they match.
    if (file_.size() - at_ < 4) throw StopReading{};
    const bool same = std::memcmp(file_.data() + at_, tag, 4) == 0;
    at_ += 4;
    return same;
  }
  // Seven bits a byte, high bit on all but the last; saturates instead of wrapping.
  std::int64_t TakeVlq() {
    std::uint64_t value = 0;
    std::uint8_t byte = 0;
    do {
      byte = Take();
      // Bytes 81 00 give (1 << 7) | 0 = 128. Capping each step keeps the value at kMaxTick once it
      // is reached.
      value = std::min<std::uint64_t>((value << 7) | (byte & 0x7F), kMaxTick);
    } while ((byte & 0x80) != 0);
    return static_cast<std::int64_t>(value);
  }
  void Keep(std::uint8_t byte) { model_.bytes_.push_back(byte); }
  void KeepRun(std::int64_t length) {
    // A run longer than what is left stops the read before anything is copied.
    if (length > static_cast<std::int64_t>(file_.size() - at_)) throw StopReading{};
    model_.bytes_.insert(model_.bytes_.end(), file_.begin() + static_cast<std::ptrdiff_t>(at_),
                         file_.begin() + static_cast<std::ptrdiff_t>(at_ + static_cast<std::size_t>(length)));
    at_ += static_cast<std::size_t>(length);
  }

  // Answers whether the event ended the track.
  bool ReadEvent(std::int32_t track, std::int32_t tick, std::int32_t delta, std::uint8_t& status) {
    // A byte with the high bit set is a new status. A data byte reuses the previous status
    // (running status) and is put back so it is read as data.
    const std::uint8_t first = Take();
    if ((first & 0x80) != 0) {
      status = first;
    } else {
      if (status == 0) throw StopReading{};  // a data byte before any status
      --at_;
    }
    TMidiMsgEvent event;
    event.offset = static_cast<std::uint32_t>(model_.bytes_.size());
    // The status is kept even under running status, so each event's pool bytes stand alone.
    Keep(status);
    switch (status >> 4) {
      case 0x8:
      case 0x9:
      case 0xA:
      case 0xB:
      case 0xE:
        Keep(Take());
        Keep(Take());
        break;
      case 0xC:
      case 0xD:
        Keep(Take());
        break;
      default:
        // The default case covers statuses 0xF0 to 0xFF. A meta event keeps 0xFF and its type;
        // every other one is kept as system-exclusive. Both then take a length and copy that many
        // bytes, and the length itself is not kept.
        if (status == 0xFF) {
          Keep(Take());
          event.event_class = TMidiEventClass::kMeta;
        } else {
          event.event_class = TMidiEventClass::kSysEx;
        }
        KeepRun(TakeVlq());
        break;
    }
    // Counts only kept bytes: a tempo event FF 51 03 t1 t2 t3 keeps FF 51 t1 t2 t3, five bytes,
    // which is the layout ComputeTimes reads.
    event.length = static_cast<std::uint32_t>(model_.bytes_.size() - event.offset);
    event.track = track;
    event.tick = tick;
    event.delta = delta;
    event.number = static_cast<std::int32_t>(model_.events_.size());
    const std::span<const std::uint8_t> data = model_.Data(event);
    event.kind = MidiEventKind(data);
    // Checked before the push, so a file fails once kMostEvents events are already held; the stop
    // request is looked at once every kEventsBetweenStopLooks events.
    if (model_.events_.size() >= kMostEvents) throw TooManyEvents{};
    if (model_.events_.size() % kEventsBetweenStopLooks == kEventsBetweenStopLooks - 1 && stop_look_.Asked()) {
      throw StopAsked{};
    }
    model_.events_.push_back(event);

    if ((status >> 4) == 0x8 || (status >> 4) == 0x9) TrackNote(data, tick);
    if (event.event_class != TMidiEventClass::kMeta) return false;
    switch (event.kind) {
      case midi_kind::kEndOfTrack: return true;
      // The name is the meta data after the status and type bytes.
      case midi_kind::kTrackName: model_.tracks_.back().name.assign(data.begin() + 2, data.end()); break;
      case midi_kind::kTimeSignature: AddRhythm(data, tick); break;
      default: break;
    }
    return false;
  }

  void TrackNote(std::span<const std::uint8_t> data, std::int32_t tick) {
    TTrack& track = model_.tracks_.back();
    // A channel is allocated the first time the track plays a note on it.
    std::unique_ptr<TChannel>& slot = track.channels[data[0] & 0x0F];
    if (!slot) slot = std::make_unique<TChannel>();
    TChannel& channel = *slot;
    const std::size_t key = data[1] & 0x7F;
    const std::int32_t position = tick / model_.unit_;
    if (MidiEventKind(data) == midi_kind::kNoteOn) {
      channel.notes.push_back(TNote{data[1], data[2], position, position});
      // A note-off closes only the most recent note-on of its key; an earlier, still-sounding note
      // of that key keeps an end equal to its start.
      channel.last_note[key] = static_cast<std::int32_t>(channel.notes.size() - 1);
      channel.on[key] = true;
      return;
    }
    const std::int32_t index = channel.last_note[key];
    // An index below 0 or past the list is ignored, so a note-off with no matching note-on changes
    // no note.
    if (index >= 0 && static_cast<std::size_t>(index) < channel.notes.size()) channel.notes[index].end = position;
    channel.on[key] = false;
  }

  void AddRhythm(std::span<const std::uint8_t> data, std::int32_t tick) {
    TRhythm rhythm;
    rhythm.tick = tick;
    rhythm.numerator = data.size() > 2 ? data[2] : 0;
    // The exponent is capped at 30 so the shift fits in 32 bits. Time signature 6/8 (bytes 06 03)
    // at division 480 gives denominator 8 and 480 * 4 / 8 = 240 ticks a beat.
    const int exponent = std::min<int>(data.size() > 3 ? data[3] : 0, kMaxSignatureExponent);
    rhythm.denominator = std::int32_t{1} << exponent;
    // At least one tick a beat, so BuildGrid's loop always moves forward.
    rhythm.beat_ticks = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::int64_t{model_.division_} * 4 / rhythm.denominator));
    model_.rhythms_.push_back(rhythm);
  }

  TMidiV& model_;
  const std::vector<std::uint8_t>& file_;
  std::size_t at_ = 0;
  // Reading a file of a million events takes a second or more, inside the command that plays it
  // or a game save that measures it: a stop request must not wait for the rest.
  TStopLook stop_look_;
};

void TMidiV::Clear() {
  // The memory goes too: a song refused part way must not keep what it had taken.
  std::exchange(bytes_, {});
  std::exchange(events_, {});
  std::exchange(tracks_, {});
  std::exchange(rhythms_, {});
  std::exchange(grid_, {});
  has_header_ = false;
  too_many_events_ = false;
  stopped_ = false;
  format_ = 0;
  track_count_ = 0;
  division_ = 0;
  // unit_ of 1 keeps tick / unit_ well defined after a clear.
  unit_ = 1;
  total_length_ = 0;
  end_tick_ = 0;
}

std::string TMidiV::WhyEmpty() const {
  // An empty answer both when there are events and when reading was stopped on request.
  if (!events_.empty() || stopped_) return {};
  if (too_many_events_) return "it holds more than " + std::to_string(kMostEvents) + " events";
  if (!has_header_) return "it has no MIDI header";
  if (division_ == 0 || (division_ & 0x8000) != 0) return "its division " + std::to_string(division_) + " gives no tempo";
  return "it holds no events";
}

void TMidiV::LoadFromStream(TStream& stream, std::string_view name) {
  try {
    Load(stream, name);
  } catch (...) {
    // Whatever Load raised, the model is emptied before the error goes on.
    Clear();
    throw;
  }
}

void TMidiV::Load(TStream& stream, std::string_view name) {
  Clear();
  // A default-built signature comes first so rhythms_[0] exists for BuildGrid; each failure path
  // that clears puts it back.
  rhythms_.push_back(TRhythm{});
  // The whole rest of the stream is read, and the buffer is cut to what Read returned.
  std::vector<std::uint8_t> file(static_cast<std::size_t>(stream.Remaining()));
  file.resize(stream.Read(file.data(), file.size()));

  Reader reader(*this, file);
  try {
    // Without a header, or with a file too short for one, the model stays empty and WhyEmpty
    // explains why.
    if (!reader.ReadHeader()) return;
  } catch (const StopReading&) {
    return;
  }
  // Frame-based timing and a zero division give no milliseconds per tick: nothing to play.
  if (division_ == 0 || (division_ & 0x8000) != 0) return;
  // Division 480 gives unit_ 10; any division below 96 gives 1.
  unit_ = std::max(1, division_ / kGridUnitsPerQuarter);
  try {
    // Tracks are read back to back, up to the count in the header.
    for (std::int32_t index = 0; index < track_count_; ++index) reader.ReadTrack(index);
  } catch (const StopReading&) {
    // A file that ends early keeps what was read.
  } catch (const TooManyEvents&) {
    Clear();
    rhythms_.push_back(TRhythm{});
    too_many_events_ = true;
    return;
  } catch (const StopAsked&) {
    Clear();
    rhythms_.push_back(TRhythm{});
    stopped_ = true;
    return;
  }
  // A stable sort keeps events at the same tick in the order they were read, track by track.
  std::stable_sort(events_.begin(), events_.end(),
                   [](const TMidiMsgEvent& a, const TMidiMsgEvent& b) { return a.tick < b.tick; });
  BuildGrid(name);
  ComputeTimes();
  AssignGridTimes();
}

void TMidiV::BuildGrid(std::string_view name) {
  std::int64_t tick = 0;
  std::int32_t beat = 0;
  std::int32_t bar = 0;
  std::size_t signature = 0;
  // Lays one grid entry per beat from tick 0 to end_tick_, moving to each later signature once its
  // tick is reached.
  while (tick < end_tick_) {
    if (grid_.size() >= kMaxGridEntries) {
      LogLine("MIDI file " + std::string(name) + ": beat grid cut at " + std::to_string(kMaxGridEntries) + " beats");
      break;
    }
    while (signature + 1 < rhythms_.size() && tick >= rhythms_[signature + 1].tick) ++signature;
    const TRhythm& rhythm = rhythms_[signature];
    TVibrant entry;
    entry.tick = static_cast<std::int32_t>(tick);
    entry.position = static_cast<std::int32_t>(tick / unit_);
    entry.beat = beat;
    entry.bar = bar;
    grid_.push_back(entry);
    // With numerator 4 the beats run 0, 1, 2, 3, then the bar advances; a numerator of 0 or 1
    // starts a new bar every beat.
    if (rhythm.numerator < beat + 2) {
      ++bar;
      beat = 0;
    } else {
      ++beat;
    }
    tick += rhythm.beat_ticks;
  }
}

void TMidiV::ComputeTimes() {
  std::int32_t tempo = kStartTempo;
  std::int64_t time = 0;
  std::int32_t previous = 0;
  for (TMidiMsgEvent& event : events_) {
    const std::span<const std::uint8_t> data = Data(event);
    if (data.size() >= 5 && data[0] == 0xFF && data[1] == 0x51) tempo = (data[2] << 16) | (data[3] << 8) | data[4];
    // Tempo 500000 at division 480 gives about 1.0417 ms a tick. Each gap is rounded to whole
    // milliseconds before it is added.
    const float ms_per_tick = static_cast<float>(static_cast<double>(tempo) / division_ / 1000.0);
    const double gap = static_cast<double>(ms_per_tick) * (static_cast<std::int64_t>(event.tick) - previous);
    // Accumulated time saturates at kMaxTick.
    time = std::min<std::int64_t>(time + static_cast<std::int64_t>(std::nearbyint(gap)), kMaxTick);
    event.time = static_cast<std::int32_t>(time);
    previous = event.tick;
  }
  // With the events sorted, the last one's time is the song's length.
  total_length_ = events_.empty() ? 0 : events_.back().time;
}

void TMidiV::AssignGridTimes() {
  // Takes the time of the first event at or after the tick, by binary search over the sorted
  // events; past the last event the entry keeps its own time.
  auto time_at = [this](std::int32_t tick, std::int32_t fallback) {
    const auto found = std::lower_bound(events_.begin(), events_.end(), tick,
                                        [](const TMidiMsgEvent& event, std::int32_t value) { return event.tick < value; });
    return found == events_.end() ? fallback : found->time;
  };
  for (TVibrant& entry : grid_) entry.time = time_at(entry.tick, entry.time);
  // Starts at 1, skipping the default signature Load put first.
  for (std::size_t i = 1; i < rhythms_.size(); ++i) rhythms_[i].time = time_at(rhythms_[i].tick, rhythms_[i].time);
}

}  // namespace vorn
