// A MIDI file played by the sequencer on a virtual clock, from a place and for a time the first four
// bytes choose: every seek lands on the event it locates, the sequencer's place stays inside the
// song, only status bytes start a short message, and playing, seeking back and closing end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/stream.h"
#include "media/midi_player.h"
#include "platform/clock.h"
#include "platform/midi_out.h"

namespace {

// The sequencer's place after a seek: the located event, or the end of a song shorter than it.
void CheckSeek(const vorn::TMidiPlayV& player, std::size_t located) {
  if (player.current() != std::min(located, player.events().size())) __builtin_trap();
}

void CheckPlace(const vorn::TMidiPlayV& player) {
  if (player.position() < 0 || player.current() > player.events().size() || player.bpm() <= 0) __builtin_trap();
}

// Read as they come: the device keeps only the latest.
void CheckSent(vorn::platform::HeadlessMidiOut& out) {
  for (const auto& message : out.Messages()) {
    if (message.bytes.empty()) __builtin_trap();
    const bool short_message = message.bytes.size() <= 3 && message.bytes[0] != 0xF0;
    if (short_message && (message.bytes[0] & 0x80) == 0) __builtin_trap();
  }
  out.ClearMessages();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kChoiceBytes = 4;
  constexpr std::uint32_t kStepMilliseconds = 10;
  if (size < kChoiceBytes) return 0;
  const bool repeat = (data[0] & 1) != 0;
  const int seek_kind = (data[0] >> 1) & 3;
  const std::int32_t seek = std::int32_t{data[1]} * 97;
  // Up to about ten seconds of the song, in the sequencer's own steps.
  const int steps = 1 + data[2] * 4;
  const std::int32_t volume = data[3];

  vorn::platform::VirtualClock clock;
  vorn::platform::HeadlessMidiOut out(clock);
  out.RecordOnly();
  {
    vorn::TMidiPlayV player(&out, clock);
    vorn::TMemoryStream stream(std::vector<std::uint8_t>(data + kChoiceBytes, data + size));
    player.LoadFromStream(stream, "fuzz.mid");
    if (player.current() != 0 || player.position() != 0) __builtin_trap();
    if (!player.OpenDevice(-1)) __builtin_trap();
    player.ResetDevice();
    player.set_repeat(repeat);
    player.SetControllerScale(7, volume);

    std::size_t located = 0;
    switch (seek_kind) {
      case 0:
        // A tick of 0 would seek by time.
        located = player.LocateTick(seek + 1);
        player.PlayFrom(seek + 1, 0, -1);
        break;
      case 1:
        located = player.LocateTime(seek);
        player.PlayFrom(0, seek, -1);
        break;
      default:
        located = player.LocateBeat(data[1]);
        player.PlayFrom(0, 0, data[1]);
        break;
    }
    CheckSeek(player, located);
    CheckSent(out);
    for (int step = 0; step < steps; ++step) {
      clock.Advance(kStepMilliseconds);
      CheckPlace(player);
      CheckSent(out);
    }
    // Back to the start, a few steps more, then the device closes under the playing song.
    player.PlayFrom(0, 0, -1);
    CheckSeek(player, player.LocateTime(0));
    for (int step = 0; step < 8; ++step) {
      clock.Advance(kStepMilliseconds);
      CheckSent(out);
    }
    CheckPlace(player);
    player.Stop();
    player.CloseDevice();
  }
  CheckSent(out);
  return 0;
}
