#pragma once

// CD audio: sounds named like "CD_5" play that track of the disc in the drive. The manager owns
// one CD player and one mixer, finds the drive and the mixer's CD line once, and lets its items
// take turns on the drive. An item's volume goes to the CD line; the line's own setting is put
// back when the player loses focus and at shutdown.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "media/audio_mixer.h"
#include "media/cd_player.h"
#include "media/media_manager.h"
#include "platform/cd_drive.h"
#include "platform/key_store.h"
#include "platform/mixer_devices.h"

namespace vorn {

class TCddaManager;

// The track number of a CD sound's name: decimal digits from the fourth character, 1..99.
std::optional<std::int32_t> CdTrackOfName(const std::string& name);

class TCddaItem : public TDMediaItem {
 public:
  TCddaItem(TCddaManager& manager, std::string name);
  ~TCddaItem() override;

  bool GetAutoRepeat() override { return repeat_; }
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

  const std::optional<std::int32_t>& track() const { return track_; }

 private:
  bool IsCurrent() const;
  void Prepare();

  TCddaManager& cdda_manager_;
  std::string name_;
  std::optional<std::int32_t> track_;
  std::int32_t saved_seconds_ = 0;
  bool paused_ = false;
  std::int32_t volume_ = 0;
  std::int32_t length_ = 0;
  bool repeat_ = false;
};

struct TCddaManagerContext {
  platform::CdDrives* drives = nullptr;
  platform::MixerDevices* mixers = nullptr;
  platform::KeyStore* key_store = nullptr;
  // The project's registry key name (CP932).
  std::string registry_key;
  // Hands a play's completion to the main thread, which then calls Notify.
  std::function<void()> post_notify;
};

class TCddaManager final : public TMediaManager {
 public:
  explicit TCddaManager(TCddaManagerContext context);
  ~TCddaManager() override;

  TDMediaItem* Add(const std::string& name) override;
  // The CD line's saved volume written back, and read again; nothing while no CD line is known.
  void ApplyVolume();
  void ReadVolume();
  // Finds and opens the drive (the search happens once), then the CD line.
  void OpenDrive();
  // The main thread's share: completion of a play, and the drive's poll.
  void Notify();
  void Poll(std::uint32_t now);

  TCDP& cdp() { return *cdp_; }
  TAudioMixer& mixer() { return *mixer_; }
  TCddaItem* current() const { return current_; }
  void set_current(TCddaItem* item) { current_ = item; }
  bool line_known() const { return line_destination_ >= 0; }
  std::int32_t drive_choice() const { return drive_choice_; }
  std::int32_t line_destination() const { return line_destination_; }
  std::int32_t line_source() const { return line_source_; }
  std::int32_t saved_left() const { return saved_left_; }
  std::int32_t saved_right() const { return saved_right_; }
  std::int32_t saved_mute() const { return saved_mute_; }

 private:
  void FindLine();
  void Inserted();

  TCddaManagerContext context_;
  std::unique_ptr<TCDP> cdp_;
  std::unique_ptr<TAudioMixer> mixer_;
  TCddaItem* current_ = nullptr;
  std::int32_t line_destination_ = -1;
  std::int32_t line_source_ = -1;
  std::int32_t saved_left_ = -1;
  std::int32_t saved_right_ = -1;
  std::int32_t saved_mute_ = -1;
  // -1 not searched, -2 searched without success, else the drive's index.
  std::int32_t drive_choice_ = -1;
};

}  // namespace vorn
