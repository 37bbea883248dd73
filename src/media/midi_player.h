#pragma once

// The sequencer: plays the merged events of a loaded MIDI file on the output device from a timing
// thread, with a controller table through which volume is applied.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "media/midi_file.h"
#include "media/mm_timer.h"
#include "platform/clock.h"
#include "platform/midi_out.h"

namespace vorn {

class TMidiPlayV : public TMidiV {
 public:
  static constexpr std::uint32_t kTickInterval = 10;
  static constexpr std::uint32_t kMaxAdvance = 1000;
  // Events one tick sends at most: more than a MIDI cable carries in a second (3,125 bytes, some
  // 1,600 messages in running status), so a tick catching up kMaxAdvance of any song a cable could
  // play sends all of it. The rest wait for the next tick with the song's time held at the first of
  // them: events piled up at one instant stretch over ticks.
  static constexpr std::size_t kMostEventsATick = 2048;

  // `out` may be null: no device, so every open fails.
  TMidiPlayV(platform::MidiOut* out, platform::Clock& clock);
  ~TMidiPlayV() override;

  // Stops, loads the file and sets controller 7 of every channel to 127.
  void LoadFromStream(TStream& stream, std::string_view name = {});
  // -1: the mapper.
  bool OpenDevice(int index);
  void CloseDevice();
  // By tick when tick > 0, else by milliseconds when key is -1, else by the beat grid entry `key`.
  void PlayFrom(std::int32_t tick, std::int32_t milliseconds, std::int32_t key);
  void Stop();
  bool IsPlaying() const { return timer_->Active(); }
  bool IsEnd() const;
  void SetControllerScale(int controller, std::int32_t percent);
  // Sends the GM System On message.
  void ResetDevice();

  // The event index for a tick or a time: the one equal to it, else the last one below it; 0 when
  // none is below or the target lies beyond every event.
  std::size_t LocateTick(std::int32_t tick) const;
  std::size_t LocateTime(std::int32_t milliseconds) const;
  // The tick locate of the grid entry `key`'s tick; 0 for a key outside the grid.
  std::size_t LocateBeat(std::int32_t key) const;

  std::int32_t position() const { return position_.load(); }
  std::size_t current() const { return current_.load(); }
  bool repeat() const { return repeat_.load(); }
  void set_repeat(bool repeat) { repeat_.store(repeat); }
  bool is_open() const { return open_; }
  std::int32_t bpm() const { return bpm_.load(); }

 private:
  template <typename Value>
  std::size_t Locate(std::int32_t target, Value value) const;
  void Tick();
  void Chase(std::size_t target);
  void AllNotesOff();
  void SendController(int channel, int controller);
  void SendEvent(const TMidiMsgEvent& event);
  void Lock() { timer_->Lock(); }
  void Unlock() { timer_->Unlock(); }

  platform::MidiOut* out_;
  platform::Clock& clock_;
  bool open_ = false;
  std::atomic<bool> repeat_{false};
  std::atomic<std::size_t> current_{0};
  std::atomic<std::int32_t> position_{0};
  std::uint32_t last_tick_ = 0;
  // Set once a song without repeat has played its last event.
  bool finished_ = false;
  std::array<std::array<std::int32_t, 128>, 16> controllers_{};
  std::array<std::array<std::int32_t, 128>, 16> scales_{};
  std::atomic<std::int32_t> bpm_{120};
  // Last: its thread ends before the rest goes.
  std::unique_ptr<TMMTimer> timer_;
};

}  // namespace vorn
