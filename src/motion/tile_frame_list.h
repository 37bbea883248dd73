#pragma once

#include <cstdint>

#include "motion/image_frame_list.h"

namespace vorn {

// A tile track (type 5): as the image track, shown by a tile whose size, scroll offsets and
// spacing move instead of its angle. Start setters of the sizes and scrolls do nothing while a
// parent is set.
class TTileFrameList final : public TImageFrameList {
 public:
  using TImageFrameList::TImageFrameList;

  std::uint8_t GetTypeId() const override { return kTileTrack; }
  TEditMask GetEditMask() const override { return {0x0001'0005, 0x0000'1FF7, 0}; }
  bool TakesSizeFromParent() const override { return true; }

  std::int32_t GetFromWidth() const override;
  std::int32_t GetFromHeight() const override;
  std::int32_t GetToWidth() const override { return to_width_; }
  std::int32_t GetToHeight() const override { return to_height_; }
  void SetFromWidth(std::int32_t value) override;
  void SetFromHeight(std::int32_t value) override;
  void SetToWidth(std::int32_t value) override { to_width_ = value; }
  void SetToHeight(std::int32_t value) override { to_height_ = value; }
  std::int32_t GetFromScrollX() const override;
  void SetFromScrollX(std::int32_t value) override;
  std::int32_t GetFromScrollY() const override;
  void SetFromScrollY(std::int32_t value) override;
  std::int32_t GetToScrollX() const override { return to_scroll_x_; }
  void SetToScrollX(std::int32_t value) override { to_scroll_x_ = value; }
  std::int32_t GetToScrollY() const override { return to_scroll_y_; }
  void SetToScrollY(std::int32_t value) override { to_scroll_y_ = value; }
  std::uint8_t GetScrollXMode() const override { return scroll_x_mode_; }
  void SetScrollXMode(std::uint8_t value) override { scroll_x_mode_ = value; }
  std::uint8_t GetScrollYMode() const override { return scroll_y_mode_; }
  void SetScrollYMode(std::uint8_t value) override { scroll_y_mode_ = value; }
  std::int32_t GetDistanceX() const override { return distance_x_; }
  void SetDistanceX(std::int32_t value) override { distance_x_ = value; }
  std::int32_t GetDistanceY() const override { return distance_y_; }
  void SetDistanceY(std::int32_t value) override { distance_y_ = value; }

  TVornControl* GetOrCreateComponent() override;

 protected:
  // A first picture fills the sizes still 0 from its first frame.
  void SourceLoaded(const std::string& previous) override;
  void ApplyKeyFrame(std::int32_t t, int key) override;
  // The tile part, then the clip block once more (the image part holds it too).
  void SaveOwnPart(TStream& stream) const override;
  void LoadOwnPart(TStream& stream, std::int32_t version) override;

 private:
  std::int32_t from_width_ = 0;
  std::int32_t from_height_ = 0;
  std::int32_t to_width_ = 0;
  std::int32_t to_height_ = 0;
  std::int32_t from_scroll_x_ = 0;
  std::int32_t from_scroll_y_ = 0;
  std::int32_t to_scroll_x_ = 0;
  std::int32_t to_scroll_y_ = 0;
  std::uint8_t scroll_x_mode_ = 0;
  std::uint8_t scroll_y_mode_ = 0;
  std::int32_t distance_x_ = 0;
  std::int32_t distance_y_ = 0;
};

}  // namespace vorn
