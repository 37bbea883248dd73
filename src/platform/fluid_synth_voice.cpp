// SynthVoice by FluidSynth.
#include <array>
#include <filesystem>

#include "platform/fluid_synth_api.h"
#include "platform/midi_out.h"

namespace vorn::platform {
namespace {

// Fullest first: fluid-soundfont-gm when installed, else the set libfluidsynth pulls in.
constexpr std::array<const char*, 3> kSoundFonts = {
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
};
// Passed as the "synth.gain" setting of each synthesiser Create makes, before the synthesiser is
// built from those settings.
constexpr double kSynthGain = 0.5;

// Owns one synthesiser and the settings it was made from, and turns packed MIDI messages into
// calls through the table; api_ refers to the table FluidSynth returns, which is kept until the
// process ends, so the reference outlives every voice.
class FluidSynthVoice final : public SynthVoice {
 public:
  FluidSynthVoice(const FluidSynthApi& api, fluid_settings_t* settings, fluid_synth_t* synth)
      : api_(api), settings_(settings), synth_(synth) {}
  // The synthesiser is deleted first, because it was made from the settings.
  ~FluidSynthVoice() override {
    api_.delete_fluid_synth(synth_);
    api_.delete_fluid_settings(settings_);
  }

  // The status byte is the low byte and the two data bytes follow, each masked to seven bits; for
  // example 0x7F3C91 is a note-on on channel 1 for key 0x3C at velocity 0x7F.
  void ShortMessage(std::uint32_t message) override {
    const int status = static_cast<int>(message & 0xFF);
    const int channel = status & 0x0F;
    const int first = static_cast<int>((message >> 8) & 0x7F);
    const int second = static_cast<int>((message >> 16) & 0x7F);
    // System messages (status 0xF0 and above) and a low byte under 0x80 reach default and are
    // dropped.
    switch (status >> 4) {
      case 0x8: api_.fluid_synth_noteoff(synth_, channel, first); break;
      case 0x9: api_.fluid_synth_noteon(synth_, channel, first, second); break;
      case 0xA: api_.fluid_synth_key_pressure(synth_, channel, first, second); break;
      case 0xB: api_.fluid_synth_cc(synth_, channel, first, second); break;
      case 0xC: api_.fluid_synth_program_change(synth_, channel, first); break;
      case 0xD: api_.fluid_synth_channel_pressure(synth_, channel, first); break;
      // Pitch bend joins the two seven-bit bytes, low byte first, into 0..16383; the bytes 0x00
      // and 0x40 give the centre, 8192.
      case 0xE: api_.fluid_synth_pitch_bend(synth_, channel, first | (second << 7)); break;
      default: break;
    }
  }

  // A message that is only framing, such as F0 F7, ends up empty and is not sent.
  void LongMessage(std::span<const std::uint8_t> bytes) override {
    // The synthesiser takes the message without its framing bytes.
    if (!bytes.empty() && bytes.front() == 0xF0) bytes = bytes.subspan(1);
    if (!bytes.empty() && bytes.back() == 0xF7) bytes = bytes.first(bytes.size() - 1);
    if (bytes.empty()) return;
    // No reply buffer is given, and the message is applied rather than tried as a dry run.
    api_.fluid_synth_sysex(synth_, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                           nullptr, nullptr, nullptr, 0);
  }

  // A channel of -1 stands for every channel.
  void AllNotesOff() override { api_.fluid_synth_all_notes_off(synth_, -1); }

  void Pull(std::int16_t* out, std::size_t frames) override {
    // The frames are interleaved stereo: left samples start at out[0] and right samples at out[1],
    // each stepping by 2, so out must hold 2 * frames values.
    api_.fluid_synth_write_s16(synth_, static_cast<int>(frames), out, 0, 2, out, 1, 2);
  }

 private:
  const FluidSynthApi& api_;
  fluid_settings_t* settings_;
  fluid_synth_t* synth_;
};

}  // namespace

// Returns the first regular file in kSoundFonts order. Because an error_code is passed, a path
// that cannot be examined counts as absent rather than throwing. Returns empty when none is found.
std::string SynthVoice::FindSoundFont() {
  std::error_code error;
  for (const char* path : kSoundFonts) {
    if (std::filesystem::is_regular_file(path, error)) return path;
  }
  return {};
}

// The soundfont is looked for before the library loads, so a machine without one never loads
// FluidSynth.
std::unique_ptr<SynthVoice> SynthVoice::Create(std::string* error) {
  const std::string font = FindSoundFont();
  if (font.empty()) {
    if (error != nullptr) *error = "no General MIDI soundfont installed";
    return nullptr;
  }
  const FluidSynthApi* api = FluidSynth(error);
  if (api == nullptr) return nullptr;
  fluid_settings_t* settings = api->new_fluid_settings();
  if (settings == nullptr) {
    if (error != nullptr) *error = "FluidSynth settings could not be made";
    return nullptr;
  }
  api->fluid_settings_setnum(settings, "synth.sample-rate", kAudioRate);
  api->fluid_settings_setnum(settings, "synth.gain", kSynthGain);
  fluid_synth_t* synth = api->new_fluid_synth(settings);
  if (synth == nullptr) {
    api->delete_fluid_settings(settings);
    if (error != nullptr) *error = "FluidSynth did not start";
    return nullptr;
  }
  // The voice is made before the soundfont loads so that, if the load fails below, returning null
  // destroys the voice and its destructor frees the synthesiser and the settings.
  auto voice = std::make_unique<FluidSynthVoice>(*api, settings, synth);
  // The soundfont loads on this thread alone: FluidSynth's OpenMP workers spend longer waiting on
  // each other than loading (two to three times as long on a busy machine) and spin on cores the
  // player needs. The setting holds for the calling thread only.
  if (api->omp_set_num_threads != nullptr) api->omp_set_num_threads(1);
  if (api->fluid_synth_sfload(synth, font.c_str(), 1) == FLUID_FAILED) {
    if (error != nullptr) *error = "the soundfont " + font + " did not load";
    return nullptr;
  }
  return voice;
}

}  // namespace vorn::platform
