#pragma once

// MIDI music: the manager owns one sequencer, and its items take turns on it, so at most one
// (the current item) sounds at a time. The manager also answers the scripts' device functions.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_seams.h"
#include "foundation/vr_file_manager.h"
#include "media/media_manager.h"
#include "media/midi_player.h"
#include "platform/clock.h"
#include "platform/midi_out.h"

namespace vorn {

class TMidiManager;

class TMidiItem : public TDMediaItem {
 public:
  TMidiItem(TMidiManager& manager, std::string name);
  ~TMidiItem() override;

  bool GetAutoRepeat() override;
  void SetAutoRepeat(bool repeat) override;
  std::int32_t GetVolume() override { return volume_; }
  void SetVolume(std::int32_t volume) override;
  std::int32_t GetPosition() override;
  void SetPosition(std::int32_t milliseconds) override;
  std::int32_t GetLength() override;
  bool IsEnd() override;
  bool IsPlaying() override;
  bool IsPaused() override { return paused_; }
  void Play() override;
  void Pause() override;

  const std::string& name() const { return name_; }

 protected:
  // For stand-ins that replace every operation (tests): no MIDI manager behind the item.
  explicit TMidiItem(TMediaManager* manager) : TDMediaItem(manager), midi_manager_(nullptr) {}

 private:
  bool IsCurrent() const;
  TMidiPlayV* player() const;
  std::vector<std::uint8_t> ReadFile() const;
  void Prepare();
  void Measured(const TMidiV& song);

  TMidiManager* midi_manager_;
  std::string name_;
  std::int32_t saved_position_ = 0;
  bool paused_ = false;
  std::int32_t volume_ = 0;
  std::int32_t length_ = 0;
  // The file was read once: its length is known (0 for a song of 0 ms), or it was refused (no
  // events, too many, memory), and reading it again would give the same. A save asks every sound
  // its length, so either must not cost a read and a parse each time.
  bool measured_ = false;
  bool refused_ = false;
};

struct TMidiManagerContext {
  // Null: no project files (every item's file is missing).
  TVrFileManager* files = nullptr;
  // Null: no device; the mapper alone, opening nothing.
  platform::MidiOut* out = nullptr;
  platform::Clock& clock;
};

class TMidiManager final : public TMediaManager, public TMidiControl {
 public:
  explicit TMidiManager(const TMidiManagerContext& context);
  ~TMidiManager() override;

  // Items open at once. Each that plays reads and parses its file again, as it becomes the one
  // song the player holds: 12,000 sounds of one 64 KB file took 9 s.
  static constexpr std::size_t kMostSongs = 256;
  // Null, told once per file and command, while kMostSongs items are open.
  TDMediaItem* Add(const std::string& name) override;

  // Device names: the mapper first, then every output device.
  std::int32_t GetDeviceCount() const override;
  std::string GetDeviceNames(std::int32_t index) const override;
  std::string GetDeviceName() const override;
  void SetDeviceName(std::string_view name) override;
  // Clamped to the list; a playing song moves to the new device at its position.
  void Select(std::int32_t index);

  TMidiPlayV* player() const { return player_.get(); }
  TMidiItem* current() const { return current_; }
  void set_current(TMidiItem* item) { current_ = item; }
  std::int32_t selected() const { return selected_; }
  TVrFileManager* files() const { return files_; }
  platform::Clock& clock() const { return clock_; }

 private:
  TVrFileManager* files_;
  platform::Clock& clock_;
  std::unique_ptr<TMidiPlayV> player_;
  std::vector<std::string> names_;
  std::int32_t selected_ = 0;
  TMidiItem* current_ = nullptr;
};

}  // namespace vorn
