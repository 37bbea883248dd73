#pragma once

// Standard MIDI files spelled out by hand: a header chunk and track chunks around event bytes.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace vorn::midi_test {

inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// "MTrk", the events' length, the events.
inline std::vector<std::uint8_t> Track(const std::vector<std::uint8_t>& events) {
  std::vector<std::uint8_t> chunk = {'M', 'T', 'r', 'k'};
  Put32(chunk, static_cast<std::uint32_t>(events.size()));
  chunk.insert(chunk.end(), events.begin(), events.end());
  return chunk;
}

// "MThd", length 6, format, track count, division, then the track chunks.
inline std::vector<std::uint8_t> Smf(std::uint16_t format, std::uint16_t division,
                                     std::initializer_list<std::vector<std::uint8_t>> tracks) {
  std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  const auto count = static_cast<std::uint16_t>(tracks.size());
  for (std::uint16_t value : {format, count, division}) {
    file.push_back(static_cast<std::uint8_t>(value >> 8));
    file.push_back(static_cast<std::uint8_t>(value));
  }
  for (const auto& track : tracks) file.insert(file.end(), track.begin(), track.end());
  return file;
}

// The events of a track of `count` events (count >= 2), all at tick 0: program changes, all but
// the first in running status (2 bytes each), then the track's end.
inline std::vector<std::uint8_t> ProgramChanges(std::size_t count) {
  std::vector<std::uint8_t> events = {0x00, 0xC0, 0x05};
  events.reserve(3 + 2 * count + 4);
  for (std::size_t i = 2; i < count; ++i) events.insert(events.end(), {0x00, 0x05});
  events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
  return events;
}

}  // namespace vorn::midi_test
