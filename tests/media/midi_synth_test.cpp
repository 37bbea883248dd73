// The real synthesiser, without a sound device: a csvmidi-made tune rendered into a buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/stream.h"
#include "media/midi_file.h"
#include "platform/midi_out.h"
#include "support/sound_fixtures.h"

namespace vorn {
namespace {

// Root mean square of the samples in [from, to); an empty or reversed range gives 0 instead of
// dividing by zero.
double Rms(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
  return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

TEST(MidiSynth, RendersATuneIntoSound) {
  std::string error;
  std::unique_ptr<platform::SynthVoice> synth = platform::SynthVoice::Create(&error);
  if (!synth) GTEST_SKIP() << error;
  TMemoryStream stream(testing::SoundFixtureBytes("tune-format1.mid"));
  TMidiV tune;
  tune.LoadFromStream(stream);
  ASSERT_FALSE(tune.events().empty());

  // Before any note: silence.
  std::vector<std::int16_t> silence(2 * 4410);
  // Pull takes a count of frames; each frame is two interleaved samples, so the buffer holds twice
  // that.
  synth->Pull(silence.data(), 4410);
  EXPECT_LT(Rms(silence, 0, silence.size()), 1.0);

  std::vector<std::int16_t> rendered;
  std::int32_t rendered_ms = 0;
  for (const TMidiMsgEvent& event : tune.events()) {
    const std::int32_t until = event.time;
    // Events sharing a timestamp render nothing between them; only a later time pulls more sound.
    if (until > rendered_ms) {
      // The millisecond gap is multiplied before dividing, so each gap keeps its whole frames and
      // drops only a fraction.
      const std::size_t frames = static_cast<std::size_t>(until - rendered_ms) * platform::kAudioRate / 1000;
      const std::size_t at = rendered.size();
      rendered.resize(at + 2 * frames);
      synth->Pull(rendered.data() + at, frames);
      rendered_ms = until;
    }
    const auto data = tune.Data(event);
    if (event.event_class == TMidiEventClass::kSysEx) {
      synth->LongMessage(data);
    } else if (event.event_class == TMidiEventClass::kChannel) {
      // Packs up to three bytes little-endian into one word, a missing byte as zero: 0x90, 60, 100
      // gives 0x643C90.
      synth->ShortMessage(data[0] | (data.size() > 1 ? data[1] << 8 : 0) | (data.size() > 2 ? data[2] << 16 : 0));
    }
  }
  // The first note sounds from 0 to about 400 ms.
  EXPECT_GT(Rms(rendered, 0, 2 * 17640), 100.0);
  synth->AllNotesOff();
}

}  // namespace
}  // namespace vorn
