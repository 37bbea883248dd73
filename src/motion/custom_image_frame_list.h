#pragma once

#include <cstdint>
#include <string>

#include "motion/custom_frame_list.h"

namespace vorn {

class TCustomDIBX;

// The values an image, tile or label track puts on its component at one time.
struct TImageTrackValues {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t offset_x = 0;
  std::int32_t offset_y = 0;
  std::int32_t zoom_x = 256;
  std::int32_t zoom_y = 256;
  TTrackClip clip{};
  // 1/256 turns.
  std::int32_t angle = 0;
  std::int32_t alpha = 255;
};

// A zoom factor as 1/256 units, truncated; NaN counts as 0 and the 32-bit limits hold the rest.
std::int32_t ZoomUnits(double zoom);
// An angle in degrees as 1/256 turns: round(a * 256 / 360), kept in 0..255 (255 - (|X| mod 256)
// below 0).
std::int32_t AngleUnits(double degrees);

// The base of the image, tile and label tracks: anchor, position, angle, zooms, alpha and clip,
// each moving from a start to an end value. Start setters store their value even while a parent
// is set; the getters then answer the parent's end value.
class TCustomImageFrameList : public TCustomFrameList {
 public:
  using TCustomFrameList::TCustomFrameList;

  TPoint GetAnchor() const override { return anchor_; }
  void SetAnchor(const TPoint& value) override { anchor_ = value; }
  TPoint GetFromPosition() const override;
  void SetFromPosition(const TPoint& value) override { from_position_ = value; }
  TPoint GetToPosition() const override { return to_position_; }
  void SetToPosition(const TPoint& value) override { to_position_ = value; }
  std::uint8_t GetXMode() const override { return x_mode_; }
  void SetXMode(std::uint8_t value) override { x_mode_ = value; }
  std::uint8_t GetYMode() const override { return y_mode_; }
  void SetYMode(std::uint8_t value) override { y_mode_ = value; }
  std::int32_t GetFromAngle() const override;
  void SetFromAngle(std::int32_t value) override { from_angle_ = value; }
  std::int32_t GetToAngle() const override { return to_angle_; }
  void SetToAngle(std::int32_t value) override { to_angle_ = value; }
  std::uint8_t GetAngleMode() const override { return angle_mode_; }
  void SetAngleMode(std::uint8_t value) override { angle_mode_ = value; }
  double GetFromZoomX() const override;
  void SetFromZoomX(double value) override { from_zoom_x_ = value; }
  double GetFromZoomY() const override;
  void SetFromZoomY(double value) override { from_zoom_y_ = value; }
  double GetToZoomX() const override { return to_zoom_x_; }
  void SetToZoomX(double value) override { to_zoom_x_ = value; }
  double GetToZoomY() const override { return to_zoom_y_; }
  void SetToZoomY(double value) override { to_zoom_y_ = value; }
  std::uint8_t GetZoomXMode() const override { return zoom_x_mode_; }
  void SetZoomXMode(std::uint8_t value) override { zoom_x_mode_ = value; }
  std::uint8_t GetZoomYMode() const override { return zoom_y_mode_; }
  void SetZoomYMode(std::uint8_t value) override { zoom_y_mode_ = value; }
  std::int32_t GetFromAlpha() const override;
  void SetFromAlpha(std::int32_t value) override { from_alpha_ = value; }
  std::int32_t GetToAlpha() const override { return to_alpha_; }
  void SetToAlpha(std::int32_t value) override { to_alpha_ = value; }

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

  bool DrawAt(std::int32_t t) override { return DrawComponentAt(t); }

  // The common record and the image part up to the zoom y fields; the source, the tile part and
  // the label part follow in the derived tracks.
  void SaveToStream(TStream& stream, const std::string& folder) const override;
  void LoadFromStream(TStream& stream, const std::string& folder, std::int32_t version) override;

  // The values at film time t for a key frame with the given offset.
  TImageTrackValues ValuesAt(std::int32_t t, TPoint frame_offset) const;

 protected:
  // Invalidates the component, lets it drop its surface when it shows one, marks it deleted and
  // forgets it.
  void ReleaseShownComponent();

 private:
  TPoint anchor_{};
  TPoint from_position_{};
  TPoint to_position_{};
  std::uint8_t x_mode_ = 0;
  std::uint8_t y_mode_ = 0;
  std::int32_t from_angle_ = 0;
  std::int32_t to_angle_ = 0;
  double from_zoom_x_ = 1.0;
  double to_zoom_x_ = 1.0;
  double from_zoom_y_ = 1.0;
  double to_zoom_y_ = 1.0;
  std::uint8_t zoom_x_mode_ = 0;
  std::uint8_t zoom_y_mode_ = 0;
  std::int32_t from_alpha_ = 0;
  std::int32_t to_alpha_ = 0;
  std::uint8_t angle_mode_ = 0;
  TPoint from_clip_pos_{};
  TPoint from_clip_size_{};
  TPoint to_clip_pos_{};
  TPoint to_clip_size_{};
  std::uint8_t clip_x_mode_ = 0;
  std::uint8_t clip_y_mode_ = 0;
};

}  // namespace vorn
