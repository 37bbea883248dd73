#include "platform/midi_out.h"

#include <fluidsynth.h>

#include <array>
#include <filesystem>

namespace vorn::platform {
namespace {

// Fullest first: fluid-soundfont-gm when installed, else the set libfluidsynth pulls in.
constexpr std::array<const char*, 3> kSoundFonts = {
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
};
constexpr double kSynthGain = 0.5;

class FluidSynthVoice final : public SynthVoice {
 public:
  FluidSynthVoice(fluid_settings_t* settings, fluid_synth_t* synth) : settings_(settings), synth_(synth) {}
  ~FluidSynthVoice() override {
    delete_fluid_synth(synth_);
    delete_fluid_settings(settings_);
  }

  void ShortMessage(std::uint32_t message) override {
    const int status = static_cast<int>(message & 0xFF);
    const int channel = status & 0x0F;
    const int first = static_cast<int>((message >> 8) & 0x7F);
    const int second = static_cast<int>((message >> 16) & 0x7F);
    switch (status >> 4) {
      case 0x8: fluid_synth_noteoff(synth_, channel, first); break;
      case 0x9: fluid_synth_noteon(synth_, channel, first, second); break;
      case 0xA: fluid_synth_key_pressure(synth_, channel, first, second); break;
      case 0xB: fluid_synth_cc(synth_, channel, first, second); break;
      case 0xC: fluid_synth_program_change(synth_, channel, first); break;
      case 0xD: fluid_synth_channel_pressure(synth_, channel, first); break;
      case 0xE: fluid_synth_pitch_bend(synth_, channel, first | (second << 7)); break;
      default: break;
    }
  }

  void LongMessage(std::span<const std::uint8_t> bytes) override {
    // The synthesiser takes the message without its framing bytes.
    if (!bytes.empty() && bytes.front() == 0xF0) bytes = bytes.subspan(1);
    if (!bytes.empty() && bytes.back() == 0xF7) bytes = bytes.first(bytes.size() - 1);
    if (bytes.empty()) return;
    fluid_synth_sysex(synth_, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), nullptr,
                      nullptr, nullptr, 0);
  }

  void AllNotesOff() override { fluid_synth_all_notes_off(synth_, -1); }

  void Pull(std::int16_t* out, std::size_t frames) override {
    fluid_synth_write_s16(synth_, static_cast<int>(frames), out, 0, 2, out, 1, 2);
  }

 private:
  fluid_settings_t* settings_;
  fluid_synth_t* synth_;
};

}  // namespace

std::string SynthVoice::FindSoundFont() {
  std::error_code error;
  for (const char* path : kSoundFonts) {
    if (std::filesystem::is_regular_file(path, error)) return path;
  }
  return {};
}

std::unique_ptr<SynthVoice> SynthVoice::Create(std::string* error) {
  const std::string font = FindSoundFont();
  if (font.empty()) {
    if (error != nullptr) *error = "no General MIDI soundfont installed";
    return nullptr;
  }
  // The synthesiser's own warnings would go to stderr outside the log channel.
  static const bool quiet = [] {
    for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, nullptr, nullptr);
    return true;
  }();
  (void)quiet;
  fluid_settings_t* settings = new_fluid_settings();
  if (settings == nullptr) {
    if (error != nullptr) *error = "FluidSynth settings could not be made";
    return nullptr;
  }
  fluid_settings_setnum(settings, "synth.sample-rate", kAudioRate);
  fluid_settings_setnum(settings, "synth.gain", kSynthGain);
  fluid_synth_t* synth = new_fluid_synth(settings);
  if (synth == nullptr) {
    delete_fluid_settings(settings);
    if (error != nullptr) *error = "FluidSynth did not start";
    return nullptr;
  }
  auto voice = std::make_unique<FluidSynthVoice>(settings, synth);
  if (fluid_synth_sfload(synth, font.c_str(), 1) == FLUID_FAILED) {
    if (error != nullptr) *error = "the soundfont " + font + " did not load";
    return nullptr;
  }
  return voice;
}

SynthMidiOut::~SynthMidiOut() { Close(); }

bool SynthMidiOut::Open(int) {
  std::lock_guard lock(mutex_);
  if (open_) return true;
  if (audio_ == nullptr) return false;
  if (!synth_ && !tried_) {
    tried_ = true;
    synth_ = SynthVoice::Create(nullptr);
  }
  if (!synth_) return false;
  audio_open_ = audio_->Open();
  if (audio_open_) audio_->AddVoice(*synth_);
  open_ = true;
  return true;
}

void SynthMidiOut::Close() {
  std::lock_guard lock(mutex_);
  if (!open_) return;
  synth_->AllNotesOff();
  if (audio_open_) {
    audio_->RemoveVoice(*synth_);
    audio_->Close();
    audio_open_ = false;
  }
  open_ = false;
}

void SynthMidiOut::ShortMessage(std::uint32_t message) {
  std::lock_guard lock(mutex_);
  if (open_) synth_->ShortMessage(message);
}

void SynthMidiOut::LongMessage(std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  if (open_) synth_->LongMessage(bytes);
}

void SynthMidiOut::Reset() {
  std::lock_guard lock(mutex_);
  if (open_) synth_->AllNotesOff();
}

bool HeadlessMidiOut::Open(int device) {
  {
    std::lock_guard lock(mutex_);
    if (fail_open_) return false;
    open_ = true;
    ++opens_;
    opened_device_ = device;
  }
  synth_.Open(device);
  return true;
}

void HeadlessMidiOut::Close() {
  synth_.Close();
  std::lock_guard lock(mutex_);
  open_ = false;
}

void HeadlessMidiOut::ShortMessage(std::uint32_t message) {
  {
    std::lock_guard lock(mutex_);
    if (!open_) return;
    const int status = static_cast<int>(message & 0xFF);
    const int size = (status >> 4) == 0xC || (status >> 4) == 0xD ? 2 : 3;
    Message recorded{clock_.TimeGetTime(), {}};
    for (int i = 0; i < size; ++i) recorded.bytes.push_back(static_cast<std::uint8_t>(message >> (8 * i)));
    messages_.push_back(std::move(recorded));
  }
  synth_.ShortMessage(message);
}

void HeadlessMidiOut::LongMessage(std::span<const std::uint8_t> bytes) {
  {
    std::lock_guard lock(mutex_);
    if (!open_) return;
    messages_.push_back(Message{clock_.TimeGetTime(), std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
  }
  synth_.LongMessage(bytes);
}

void HeadlessMidiOut::Reset() {
  {
    std::lock_guard lock(mutex_);
    ++resets_;
  }
  synth_.Reset();
}

std::vector<HeadlessMidiOut::Message> HeadlessMidiOut::Messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

void HeadlessMidiOut::ClearMessages() {
  std::lock_guard lock(mutex_);
  messages_.clear();
}

bool HeadlessMidiOut::is_open() const {
  std::lock_guard lock(mutex_);
  return open_;
}

int HeadlessMidiOut::opens() const {
  std::lock_guard lock(mutex_);
  return opens_;
}

int HeadlessMidiOut::resets() const {
  std::lock_guard lock(mutex_);
  return resets_;
}

int HeadlessMidiOut::opened_device() const {
  std::lock_guard lock(mutex_);
  return opened_device_;
}

}  // namespace vorn::platform
