#pragma once

#include <cstdint>

#include "foundation/rect.h"
#include "motion/custom_frame_list.h"

namespace vorn {

// Where a rectangle track's component stands at one time. The size is formed in 64 bits from the
// interpolated right and bottom edges and held to 32 bits.
struct TTrackBounds {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const TTrackBounds&, const TTrackBounds&) = default;
};

// The base of the tracks whose component fills a rectangle that moves and resizes: position and
// size with their start and end values, and the clip rectangle. Start values come from the parent's
// end values while a parent is set; the position and size start setters then do nothing.
class TRectFrameList : public TCustomFrameList {
 public:
  static constexpr std::int32_t kDefaultSize = 100;

  // Length 1, sizes 100 at both ends.
  explicit TRectFrameList(TFilmManager& film);

  int KeyIndexAt(std::int64_t /*t*/) const override { return 0; }
  bool TakesSizeFromParent() const override { return true; }
  // The start size.
  std::int32_t GetWidth() const override { return GetFromWidth(); }
  std::int32_t GetHeight() const override { return GetFromHeight(); }

  TPoint GetFromPosition() const override;
  void SetFromPosition(const TPoint& value) override;
  TPoint GetToPosition() const override { return to_position_; }
  void SetToPosition(const TPoint& value) override { to_position_ = value; }
  std::uint8_t GetXMode() const override { return x_mode_; }
  void SetXMode(std::uint8_t value) override { x_mode_ = value; }
  std::uint8_t GetYMode() const override { return y_mode_; }
  void SetYMode(std::uint8_t value) override { y_mode_ = value; }

  std::int32_t GetFromWidth() const override;
  std::int32_t GetFromHeight() const override;
  std::int32_t GetToWidth() const override { return to_width_; }
  std::int32_t GetToHeight() const override { return to_height_; }
  void SetFromWidth(std::int32_t value) override;
  void SetFromHeight(std::int32_t value) override;
  void SetToWidth(std::int32_t value) override { to_width_ = value; }
  void SetToHeight(std::int32_t value) override { to_height_ = value; }

  TPoint GetFromClipPos() const override;
  void SetFromClipPos(const TPoint& value) override { from_clip_pos_ = value; }
  TPoint GetFromClipSize() const override;
  void SetFromClipSize(const TPoint& value) override { from_clip_size_ = value; }
  TPoint GetToClipPos() const override { return to_clip_pos_; }
  void SetToClipPos(const TPoint& value) override { to_clip_pos_ = value; }
  TPoint GetToClipSize() const override { return to_clip_size_; }
  void SetToClipSize(const TPoint& value) override { to_clip_size_ = value; }
  std::uint8_t GetClipXMode() const override { return clip_x_mode_; }
  void SetClipXMode(std::uint8_t value) override { clip_x_mode_ = value; }
  std::uint8_t GetClipYMode() const override { return clip_y_mode_; }
  void SetClipYMode(std::uint8_t value) override { clip_y_mode_ = value; }

  // x and y by their modes; the right and bottom edges likewise from size + position - 1 at both
  // ends, so width = right - x + 1.
  TTrackBounds InterpolateBounds(std::int64_t i, std::int64_t n) const;

 protected:
  // Record pieces in the order the tracks store them: from and to position with the two modes;
  // from width, from height, to width, to height.
  void ReadPositionBlock(TStream& stream);
  void WritePositionBlock(TStream& stream) const;
  void ReadSizeBlock(TStream& stream);
  void WriteSizeBlock(TStream& stream) const;

 private:
  TPoint from_position_{};
  TPoint to_position_{};
  std::uint8_t x_mode_ = 0;
  std::uint8_t y_mode_ = 0;
  std::int32_t from_width_ = kDefaultSize;
  std::int32_t from_height_ = kDefaultSize;
  std::int32_t to_width_ = kDefaultSize;
  std::int32_t to_height_ = kDefaultSize;
  TPoint from_clip_pos_{};
  TPoint from_clip_size_{};
  TPoint to_clip_pos_{};
  TPoint to_clip_size_{};
  std::uint8_t clip_x_mode_ = 0;
  std::uint8_t clip_y_mode_ = 0;
};

}  // namespace vorn
