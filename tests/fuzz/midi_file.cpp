// The MIDI file model over arbitrary bytes: every event's bytes inside the pool, the list sorted
// by tick, times never negative nor going back, the beat grid within its bound.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/stream.h"
#include "media/midi_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vorn::TMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  vorn::TMidiV model;
  model.LoadFromStream(stream, "fuzz.mid");
  std::int32_t previous_tick = 0;
  std::int32_t previous_time = 0;
  for (const vorn::TMidiMsgEvent& event : model.events()) {
    if (event.length == 0 || event.tick < previous_tick || event.time < previous_time) __builtin_trap();
    if (model.Data(event).size() != event.length) __builtin_trap();
    previous_tick = event.tick;
    previous_time = event.time;
  }
  if (model.grid().size() > vorn::TMidiV::kMaxGridEntries) __builtin_trap();
  if (model.total_length() != (model.events().empty() ? 0 : model.events().back().time)) __builtin_trap();
  return 0;
}
