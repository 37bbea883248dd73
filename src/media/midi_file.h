#pragma once

// A standard MIDI file (format 0 or 1) read into one list of the events of all tracks, sorted by
// tick and stably by reading order, each timed in milliseconds. Beside it: per-track note lists,
// the time signatures and a grid of beats, whose one reader is the player's locate by beat.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/stream.h"

namespace vorn {

struct TMidiStdData {
  std::int32_t tick = 0;  // absolute
  std::int32_t time = 0;  // milliseconds
  std::int32_t delta = 0;
};

enum class TMidiEventClass : std::uint8_t { kChannel = 0, kSysEx = 1, kMeta = 2 };

// Kinds an event is told apart by (the others are the meta types 0x00..0x07, 0x52 and 0x59 as
// 10..17, 19 and 21; 0 for every unknown meta or system type).
namespace midi_kind {
inline constexpr std::uint8_t kNoteOn = 1;
inline constexpr std::uint8_t kNoteOff = 2;
inline constexpr std::uint8_t kKeyPressure = 3;
inline constexpr std::uint8_t kControlChange = 4;
inline constexpr std::uint8_t kProgramChange = 5;
inline constexpr std::uint8_t kChannelPressure = 6;
inline constexpr std::uint8_t kPitchBend = 7;
inline constexpr std::uint8_t kGsReset = 8;
inline constexpr std::uint8_t kTempo = 9;
inline constexpr std::uint8_t kTrackName = 13;
inline constexpr std::uint8_t kEndOfTrack = 18;
inline constexpr std::uint8_t kTimeSignature = 20;
}  // namespace midi_kind

// One event. Its bytes (the status, then the event's bytes; a meta event's are FF, the type and
// the bytes after the length) live in the model's byte pool, so a file of tiny events costs a
// bounded multiple of its size.
struct TMidiMsgEvent : TMidiStdData {
  std::int32_t number = 0;  // reading order, from 0
  std::int32_t track = 0;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  TMidiEventClass event_class = TMidiEventClass::kChannel;
  std::uint8_t kind = 0;
};

// The kind of an event from its bytes.
std::uint8_t MidiEventKind(std::span<const std::uint8_t> data);

struct TNote {
  std::uint8_t key = 0;
  std::uint8_t velocity = 0;
  std::int32_t start = 0;  // grid units
  std::int32_t end = 0;
};

struct TChannel {
  TChannel() { last_note.fill(-1); }
  std::vector<TNote> notes;
  // Per key: the index of its last started note (-1: none) and whether it sounds.
  std::array<std::int32_t, 128> last_note;
  std::array<bool, 128> on{};
};

struct TTrack {
  std::string name;
  // Each made at its first note, so many tracks of a note or two cost little beside their bytes.
  std::array<std::unique_ptr<TChannel>, 16> channels;
};

struct TRhythm : TMidiStdData {
  std::int32_t numerator = 4;
  std::int32_t denominator = 4;  // the value, a power of two
  std::int32_t beat_ticks = 48;
};

struct TVibrant : TMidiStdData {
  std::int32_t position = 0;  // grid units
  std::int32_t beat = 0;
  std::int32_t bar = 0;
};

class TMidiV {
 public:
  // The grid stops here: a few huge deltas could otherwise ask for millions of beats, and a 40-byte
  // file would cost every load tens of megabytes for a grid the player never reads. 65,536 beats
  // are hours of music even in beats of a 32nd note.
  static constexpr std::size_t kMaxGridEntries = std::size_t{1} << 16;
  // Events a song may hold. An hour of dense orchestral music is some hundred thousand; a file
  // that claims more is refused whole, as one that does not decode: reading one costs about a
  // microsecond an event, and a few kilobytes of a packed archive inflate to millions of them.
  static constexpr std::size_t kMostEvents = std::size_t{1} << 20;
  // The read looks for a stop request (a signal, the window's close) after this many events.
  static constexpr std::size_t kEventsBetweenStopLooks = 4096;

  TMidiV() = default;
  TMidiV(TMidiV&&) = default;
  TMidiV& operator=(TMidiV&&) = default;
  virtual ~TMidiV() = default;

  // The stream holds the whole file from its position on. Anything but a readable header leaves
  // the model empty; a file that ends early keeps the events read so far; a load that raises
  // (memory refused), a file of more than kMostEvents events and a read ended by a stop request
  // leave it empty. `name` only labels log lines.
  void LoadFromStream(TStream& stream, std::string_view name = {});
  void Clear();

  const std::vector<TMidiMsgEvent>& events() const { return events_; }
  std::span<const std::uint8_t> Data(const TMidiMsgEvent& event) const {
    return {bytes_.data() + event.offset, event.length};
  }
  const std::vector<TTrack>& tracks() const { return tracks_; }
  const std::vector<TRhythm>& rhythms() const { return rhythms_; }
  const std::vector<TVibrant>& grid() const { return grid_; }

  std::int32_t format() const { return format_; }
  std::int32_t track_count() const { return track_count_; }
  std::int32_t division() const { return division_; }
  std::int32_t unit() const { return unit_; }
  std::int32_t total_length() const { return total_length_; }
  std::int32_t end_tick() const { return end_tick_; }
  // Why a loaded song holds no events ("it has no MIDI header"); empty when it holds some, and when
  // the read was ended by a stop request (nothing to tell: the player ends).
  std::string WhyEmpty() const;
  // The last load was ended by a stop request.
  bool stopped() const { return stopped_; }

 private:
  class Reader;

  void Load(TStream& stream, std::string_view name);
  void BuildGrid(std::string_view name);
  void ComputeTimes();
  void AssignGridTimes();

  std::vector<std::uint8_t> bytes_;
  std::vector<TMidiMsgEvent> events_;
  std::vector<TTrack> tracks_;
  std::vector<TRhythm> rhythms_;
  std::vector<TVibrant> grid_;
  std::int32_t format_ = 0;
  std::int32_t track_count_ = 0;
  bool has_header_ = false;
  bool too_many_events_ = false;
  bool stopped_ = false;
  std::int32_t division_ = 0;
  std::int32_t unit_ = 1;
  std::int32_t total_length_ = 0;
  std::int32_t end_tick_ = 0;
};

}  // namespace vorn
