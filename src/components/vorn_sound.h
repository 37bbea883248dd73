#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "components/vorn_mixer.h"
#include "components/vorn_object.h"

namespace vorn {

class TDMediaItem;

// A sound file or CD audio track played through the media manager of its kind: start, stop,
// pause, repeat, volume, balance, position, fades and an end event. Draws nothing. The item
// belongs to its manager; the sound gives it back when it stops, changes source or goes.
class TVornSound : public TVornComponent {
 public:
  using TVornComponent::TVornComponent;

  std::uint8_t GetCompoType() const override { return 17; }
  void Destroying() override;

  std::string GetSource() const override { return source_; }
  void SetSource(const std::string& value) override;
  std::int32_t GetDelay() const override { return delay_; }
  void SetDelay(std::int32_t value) override { delay_ = value; }
  // Milliseconds into the sound.
  std::int32_t GetIndex() const override;
  void SetIndex(std::int32_t value) override;
  // Length in milliseconds. Without an open item this opens the whole file once: never per frame.
  std::int32_t GetCount() const override;
  bool GetRepeat() const override { return repeat_ != 0; }
  void SetRepeat(bool value) override;
  bool GetPaused() const override { return paused_ != 0; }
  void SetPaused(bool value) override;
  void SetAniPaused(bool value) override;
  std::int32_t GetVolume() const override { return volume_; }
  void SetVolume(std::int32_t value) override;
  std::int32_t GetBalance() const override { return balance_; }
  void SetBalance(std::int32_t value) override;
  bool GetPlaying() const override;
  bool GetAutoScrap() const override { return auto_scrap_ != 0; }
  void SetAutoScrap(bool value) override { auto_scrap_ = value ? 1 : 0; }
  std::string GetOnPlayEnd() const override { return on_play_end_; }
  void SetOnPlayEnd(const std::string& value) override { on_play_end_ = value; }
  bool GetRewindOnLoad() const override { return rewind_on_load_ != 0; }
  void SetRewindOnLoad(bool value) override { rewind_on_load_ = value ? 1 : 0; }
  bool GetMuteOnLoad() const override { return mute_on_load_ != 0; }
  void SetMuteOnLoad(bool value) override { mute_on_load_ = value ? 1 : 0; }

  // LP_PLAY, LP_PLAYFADE, LP_STOP or LP_STOPFADE; other values are kept and do nothing.
  std::int32_t GetPlayState() const override { return play_state_; }
  void SetPlayState(std::int32_t state) override;
  // Starts again from the beginning, fading in over the delay.
  void Replay() override;
  bool Tick() override;

  // The level given to the item for a volume of 0..1000 (0 full, -10000 silent).
  static std::int32_t MappedLevel(std::int32_t volume, bool midi);
  TDMediaItem* item() const { return item_; }
  const TVornMixer* fade() const { return fade_.get(); }
  bool HasEnded() const { return ended_ != 0; }

 protected:
  std::int64_t SavedRecordBytes() const override;
  void SaveClassFields(TStream& stream) const override;
  void LoadClassFields(TStream& stream, std::int32_t version) override;

 private:
  std::int32_t ItemLevel() const;
  bool OpenItem();
  void ReleaseItem();
  void ApplyPauseState();
  void StartFadeIn();
  std::uint8_t StoredPlayState() const;

  std::string source_;
  std::uint8_t play_state_ = 2;  // LP_STOP
  TDMediaItem* item_ = nullptr;
  std::uint8_t repeat_ = 0;
  std::uint8_t paused_ = 0;
  std::int32_t volume_ = 0;
  std::int32_t balance_ = 0;
  std::unique_ptr<TVornMixer> fade_;
  std::int32_t delay_ = 0;
  // Applied at the next open, in milliseconds.
  std::int32_t position_ = 0;
  std::uint8_t auto_scrap_ = 0;
  std::string on_play_end_;
  std::uint8_t ani_paused_ = 0;
  // Set once the item reported its end without repeat; the end event goes out once per end.
  std::uint8_t ended_ = 0;
  std::uint8_t rewind_on_load_ = 0;
  std::uint8_t mute_on_load_ = 0;
};

}  // namespace vorn
