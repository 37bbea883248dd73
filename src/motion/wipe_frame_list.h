#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "motion/custom_frame_list.h"

namespace vorn {

// A transition track (type 3): while the film's time lies in its window the film switches the
// scene to the other page through the transition it names, with its parameters, mask and
// direction. The track draws nothing itself.
class TWipeFrameList final : public TCustomFrameList {
 public:
  static constexpr int kScratchBytes = 31;

  // One key frame, length 1, transition 1.
  explicit TWipeFrameList(TFilmManager& film);

  std::uint8_t GetTypeId() const override { return kWipeTrack; }
  // A transition shows no picture, so it has no size: its key frame, which asks its track for
  // one, is answered here rather than asked back.
  bool HasSize() const override { return false; }
  std::int32_t GetWidth() const override { return 0; }
  std::int32_t GetHeight() const override { return 0; }
  int KeyIndexAt(std::int64_t /*t*/) const override { return 0; }
  bool DrawAt(std::int32_t /*t*/) override { return false; }

  // A changed value makes the film start the transition anew at its next SetTime.
  std::uint8_t GetWipeType() const override { return wipe_type_; }
  void SetWipeType(std::uint8_t value) override { Change(wipe_type_, value); }
  std::int32_t GetWipeParam0() const override { return param0_; }
  void SetWipeParam0(std::int32_t value) override { Change(param0_, value); }
  std::int32_t GetWipeParam1() const override { return param1_; }
  void SetWipeParam1(std::int32_t value) override { Change(param1_, value); }
  std::string GetMaskName() const override { return mask_; }
  void SetMaskName(const std::string& value) override { Change(mask_, value); }
  std::uint8_t GetDirection() const override { return direction_; }
  void SetDirection(std::uint8_t value) override { Change(direction_, value); }

  // Kept for editors, never stored; indexes outside 0..30 read 0 and write nothing.
  std::uint8_t GetScratchByte(int index) const override;
  void SetScratchByte(int index, std::uint8_t value) override;

  void SaveToStream(TStream& stream, const std::string& folder) const override;
  void LoadFromStream(TStream& stream, const std::string& folder, std::int32_t version) override;

 private:
  template <typename T>
  void Change(T& field, const T& value) {
    if (field == value) return;
    field = value;
    ForgetWipe();
  }
  void ForgetWipe();

  std::uint8_t wipe_type_ = 1;
  std::array<std::uint8_t, kScratchBytes> scratch_{};
  std::string mask_;
  std::int32_t param0_ = 0;
  std::int32_t param1_ = 0;
  std::uint8_t direction_ = 0;
};

// The mask name a transition track stores for `mask`: without the film's folder in front when the
// name begins with it.
std::string StoredMaskName(const std::string& mask, const std::string& folder);
// The mask name to open for a stored one: an absolute name ("\..." or "X:...") as it stands, any
// other after the film's folder; no name stays none.
std::string ResolvedMaskName(const std::string& stored, const std::string& folder);

}  // namespace vorn
