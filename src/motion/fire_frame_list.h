#pragma once

#include <cstdint>
#include <string>

#include "motion/shared_component_track.h"

namespace vorn {

// A fire track (type 7): moves a fire, sizes its heat buffer, zooms it and sets its strength; a
// chain of fire tracks shares one fire. Width and height are the buffer's.
class TFireFrameList final : public TSharedComponentTrack {
 public:
  static constexpr double kDefaultZoom = 4.0;
  static constexpr std::int32_t kDefaultPower = 100;
  static constexpr std::int32_t kDefaultBufferHeight = 30;

  // One key frame; a buffer a quarter of the film wide and 30 cells high.
  explicit TFireFrameList(TFilmManager& film);
  ~TFireFrameList() override;

  std::uint8_t GetTypeId() const override { return kFireTrack; }

  // With a parent the start zooms are the parent's end zooms; the setters store regardless.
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
  std::int32_t GetPower() const override { return power_; }
  void SetPower(std::int32_t value) override { power_ = value; }

  void SaveToStream(TStream& stream, const std::string& folder) const override;
  void LoadFromStream(TStream& stream, const std::string& folder, std::int32_t version) override;

 protected:
  void ApplyKeyFrame(std::int32_t t, int key) override;
  TVornControl* CreateComponentIn(TVornBaseList& scene) override;

 private:
  double from_zoom_x_ = kDefaultZoom;
  double from_zoom_y_ = kDefaultZoom;
  double to_zoom_x_ = kDefaultZoom;
  double to_zoom_y_ = kDefaultZoom;
  std::uint8_t zoom_x_mode_ = 0;
  std::uint8_t zoom_y_mode_ = 0;
  std::int32_t power_ = kDefaultPower;
};

}  // namespace vorn
