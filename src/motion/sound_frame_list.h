#pragma once

#include <cstdint>
#include <string>

#include "engine/script_object.h"
#include "motion/custom_frame_list.h"

namespace vorn {

class TVornSound;

// The key frame of a sound track: as large as the film's picture.
class TSoundFrame final : public TCustomFrame {
 public:
  using TCustomFrame::TCustomFrame;
  std::int32_t GetWidth() const override;
  std::int32_t GetHeight() const override;
};

// A sound track (type 4): plays a sound file through a sound component while the film's time lies
// in its window, volume and balance moving from start to end values, kept in step with the film.
// A chain of sound tracks (each the parent of the next) shares one sound, made by the first. The
// sound lives in the main scene, whatever scene the film plays in, so the track holds it by handle:
// either may go first.
class TSoundFrameList final : public TCustomFrameList {
 public:
  // One key frame; volumes 1000.
  explicit TSoundFrameList(TFilmManager& film);
  ~TSoundFrameList() override;

  std::uint8_t GetTypeId() const override { return kSoundTrack; }
  int KeyIndexAt(std::int64_t /*t*/) const override { return 0; }

  // With a parent: the parent's source, and the parent's end values as start values.
  std::string GetSource() const override;
  // A new name lets the sound go.
  void SetSource(const std::string& value) override;
  std::int32_t GetFromVolume() const override;
  void SetFromVolume(std::int32_t value) override { from_volume_ = value; }
  std::int32_t GetToVolume() const override { return to_volume_; }
  void SetToVolume(std::int32_t value) override { to_volume_ = value; }
  std::int32_t GetFromBalance() const override;
  void SetFromBalance(std::int32_t value) override { from_balance_ = value; }
  std::int32_t GetToBalance() const override { return to_balance_; }
  void SetToBalance(std::int32_t value) override { to_balance_ = value; }
  std::uint8_t GetVolumeMode() const override { return volume_mode_; }
  void SetVolumeMode(std::uint8_t value) override { volume_mode_ = value; }
  std::uint8_t GetBalanceMode() const override { return balance_mode_; }
  void SetBalanceMode(std::uint8_t value) override { balance_mode_ = value; }
  bool GetPausedFlag() const override { return paused_flag_; }
  // A change reaches the track's own sound as PAUSED.
  void SetPausedFlag(bool value) override;

  // The sound this track plays: the chain's first track's (this track's own sound goes when it has
  // a parent), or the own one.
  TVornSound* GetSound();
  // The own sound, none once it is gone.
  TVornSound* OwnSound() const;
  // Makes the chain's sound in the main scene when there is none, paused and playing.
  void StartSound() override;
  // Marks the own sound deleted and forgets it.
  void ReleaseComponent() override;
  void PauseSound() override;
  // Sets the source anew: the sound goes.
  void Prepare() override;
  void CollectFiles(THashCollection& collection) override;
  bool DrawAt(std::int32_t t) override;

  // Whether a sound of `sound_ms` should repeat in this track of this film.
  bool RepeatsFor(std::int64_t sound_ms) const;

  void SaveToStream(TStream& stream, const std::string& folder) const override;
  void LoadFromStream(TStream& stream, const std::string& folder, std::int32_t version) override;

 private:
  // The first track of the chain of sound tracks this one ends.
  TSoundFrameList& ChainFirstSound() const;
  // The chain's sound in the main scene, made by its first track.
  void MakeSound();

  std::string source_;
  std::int32_t from_volume_ = 1000;
  std::int32_t to_volume_ = 1000;
  std::int32_t from_balance_ = 0;
  std::int32_t to_balance_ = 0;
  std::uint8_t volume_mode_ = 0;
  std::uint8_t balance_mode_ = 0;
  bool paused_flag_ = false;
  std::int32_t last_time_ = 0;
  TObjectHandle sound_;
};

}  // namespace vorn
