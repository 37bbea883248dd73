#pragma once

// The MIDI output device: one synthesiser behind the MIDI mapper (hardware ports are not
// offered). Messages may come from any thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/audio_output.h"
#include "platform/clock.h"

namespace vorn::platform {

// Told the reason a device that answered Open makes no sound (its synthesiser did not load). It
// may run on any thread and must not call the device.
using MidiFailureListener = std::function<void(const std::string& reason)>;

class MidiOut {
 public:
  virtual ~MidiOut() = default;
  // The devices besides the mapper, in order.
  virtual std::vector<std::string> DeviceNames() const = 0;
  // -1: the mapper. Answers whether the device is open.
  virtual bool Open(int device) = 0;
  // Silences every note, then closes; nothing when not open.
  virtual void Close() = 0;
  // The status in the lowest byte, then up to two data bytes. Nothing while closed.
  virtual void ShortMessage(std::uint32_t message) = 0;
  // A whole system-exclusive message, F0 to F7, done when this returns. Nothing while closed.
  virtual void LongMessage(std::span<const std::uint8_t> bytes) = 0;
  // Turns off every note on every channel.
  virtual void Reset() = 0;
  // An empty listener stops the reports. Devices that fail only in Open report nothing.
  virtual void SetFailureListener(MidiFailureListener listener) { (void)listener; }
};

// The synthesiser's device name beside the mapper.
inline constexpr const char* kSynthDeviceName = "FluidSynth";

// A General MIDI synthesiser rendering into a voice of the shared output. Null from Create when
// the synthesiser cannot start or no soundfont is installed (the reason goes to `error`).
class SynthVoice : public AudioVoice {
 public:
  static std::unique_ptr<SynthVoice> Create(std::string* error);
  // The soundfont Create loads: the fullest General MIDI set installed, else an empty string.
  static std::string FindSoundFont();
  ~SynthVoice() override = default;

  virtual void ShortMessage(std::uint32_t message) = 0;
  virtual void LongMessage(std::span<const std::uint8_t> bytes) = 0;
  virtual void AllNotesOff() = 0;
};

// The real device. The synthesiser is made, and its soundfont loaded, on a thread of its own from
// Preload or else the first Open, so opening costs the frame that plays the first song nothing.
// Until it is ready messages wait in their order and the device plays silence; where the device's
// pulls may wait (headless) a pull waits for it instead, so the sound is the same as with a
// synthesiser made at once. A synthesiser that fails to load is reported to the failure listener.
class SynthMidiOut final : public MidiOut {
 public:
  using SynthFactory = std::function<std::unique_ptr<SynthVoice>(std::string* error)>;

  explicit SynthMidiOut(AudioOutput* audio, SynthFactory create = &SynthVoice::Create);
  ~SynthMidiOut() override;

  // Starts loading the synthesiser without opening the device, for a player that starts it while
  // its game loads; a game that never plays music just keeps it. Nothing once a load began.
  void Preload();
  // For the device a process ends with: its synthesiser is left to the end of the process instead
  // of torn down (FluidSynth spends milliseconds freeing a soundfont). A load in progress is still
  // waited for.
  void KeepSynthesiserAtEnd() { keep_at_end_ = true; }

  std::vector<std::string> DeviceNames() const override { return {kSynthDeviceName}; }
  bool Open(int device) override;
  void Close() override;
  void ShortMessage(std::uint32_t message) override;
  void LongMessage(std::span<const std::uint8_t> bytes) override;
  void Reset() override;
  void SetFailureListener(MidiFailureListener listener) override;

 private:
  class LoadingVoice;

  AudioOutput* audio_;
  std::mutex mutex_;
  std::unique_ptr<LoadingVoice> voice_;
  bool open_ = false;
  bool audio_open_ = false;
  bool keep_at_end_ = false;
};

// Headless: records the messages with the virtual time each was sent at; with an output and an
// installed soundfont it also plays them, so captures hold the music. The record keeps the latest
// messages only, within kMostKeptMessages and kMostKeptBytes (the newest is kept whatever its
// size), and counts all: a process plays for as long as it runs, and a song of a few KB packed
// may send thousands of events every tick.
class HeadlessMidiOut final : public MidiOut {
 public:
  struct Message {
    std::uint32_t time = 0;
    std::vector<std::uint8_t> bytes;  // short messages as their 1 to 3 bytes
  };
  // About 4 MiB of short messages, each a block of its own.
  static constexpr std::size_t kMostKeptMessages = std::size_t{1} << 16;
  static constexpr std::size_t kMostKeptBytes = std::size_t{1} << 20;

  explicit HeadlessMidiOut(Clock& clock, AudioOutput* audio = nullptr) : clock_(clock), synth_(audio) {}

  std::vector<std::string> DeviceNames() const override { return names_; }
  bool Open(int device) override;
  void Close() override;
  void ShortMessage(std::uint32_t message) override;
  void LongMessage(std::span<const std::uint8_t> bytes) override;
  void Reset() override;
  void SetFailureListener(MidiFailureListener listener) override { synth_.SetFailureListener(std::move(listener)); }
  void Preload() { synth_.Preload(); }
  void KeepSynthesiserAtEnd() { synth_.KeepSynthesiserAtEnd(); }
  // Records the messages without playing them, for a run whose sound nobody captures: no
  // synthesiser is loaded and no pull waits for one. Set before the first Open.
  void RecordOnly() { record_only_ = true; }

  void set_device_names(std::vector<std::string> names) { names_ = std::move(names); }
  void set_fail_open(bool fail) { fail_open_ = fail; }
  // The messages kept, oldest first.
  std::vector<Message> Messages() const;
  // Every message recorded since the last ClearMessages, the ones no longer kept included.
  std::uint64_t messages_sent() const;
  void ClearMessages();
  bool is_open() const;
  int opens() const;
  int resets() const;
  // The device of the last successful Open.
  int opened_device() const;

 private:
  Clock& clock_;
  SynthMidiOut synth_;
  std::vector<std::string> names_{kSynthDeviceName};
  bool fail_open_ = false;
  bool record_only_ = false;
  // With mutex_ held.
  void Keep(Message message);

  mutable std::mutex mutex_;
  std::deque<Message> messages_;
  std::size_t kept_bytes_ = 0;
  std::uint64_t sent_ = 0;
  bool open_ = false;
  int opens_ = 0;
  int resets_ = 0;
  int opened_device_ = -2;
};

}  // namespace vorn::platform
