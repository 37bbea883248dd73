#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "components/vorn_control.h"

namespace vorn {

class TDIBX;

// The fire (kind 6): an 8-bit heat buffer fed from a permanently hot bottom edge, carried upward
// one step every 40 ms and drawn additively through the fire colours onto the layer.
class TVornFire : public TVornControl {
 public:
  // Cells below this value are not drawn.
  static constexpr int kDrawThreshold = 17;
  static constexpr std::uint8_t kColdCell = 16;
  static constexpr std::uint8_t kHotCell = 254;
  static constexpr std::int32_t kStepMs = 40;
  static constexpr double kCreationStrength = 4.5;

  explicit TVornFire(TVornBaseList* owner);
  ~TVornFire() override;

  std::uint8_t GetCompoType() const override { return 6; }

  std::int32_t GetPower() const override { return power_; }
  void SetPower(std::int32_t value) override;
  std::int32_t GetOrigWidth() const override { return orig_width_; }
  void SetOrigWidth(std::int32_t value) override;
  std::int32_t GetOrigHeight() const override { return orig_height_; }
  void SetOrigHeight(std::int32_t value) override;
  std::int32_t GetZoomX() const override { return zoom_x_; }
  void SetZoomX(std::int32_t value) override;
  std::int32_t GetZoomY() const override { return zoom_y_; }
  void SetZoomY(std::int32_t value) override;
  // WIDTH and HEIGHT follow from the buffer size and the zoom.
  void SetWidth(std::int32_t /*value*/) override {}
  void SetHeight(std::int32_t /*value*/) override {}
  bool GetPaused() const override { return paused_ != 0; }
  void SetPaused(bool value) override { paused_ = value ? 1 : 0; }
  std::string GetOnIdle() const override { return on_idle_; }
  void SetOnIdle(const std::string& value) override { on_idle_ = value; }
  bool GetPlaying() const override { return paused_ == 0 && !GetAniPaused(); }

  bool Tick() override;
  bool TickIsIdle() const override { return running_ && MadeEmptyAndStill(); }
  void Paint() override;

  // Inspection.
  bool IsRunning() const { return running_; }
  // Empty until the first tick, and while the size cannot be held.
  bool HasBuffer() const { return !random_.empty(); }
  std::uint8_t Cell(int x, int y) const;
  const std::array<std::uint8_t, 1024>& HeatTable() const { return *heat_; }
  std::int32_t ColumnPhase() const { return column_phase_; }
  std::int32_t RowPhase() const { return row_phase_; }
  const std::vector<std::uint8_t>& RandomTable() const { return random_; }
  // One step of the flames, as a tick that passes 39 ms makes it.
  void Step();

  // Entry s = round(s / (x - 0.05 * ((1023 - s) / 1023)^3)), halves to even, at most 254.
  static std::array<std::uint8_t, 1024> BuildHeatTable(double strength);
  // The strength a power gives: (128 - power) / 128 * 1.2825 + 4.2175.
  static double StrengthOfPower(std::int32_t power);
  // The 256 pixel values the blit adds at that depth (0 when the depth is not drawn on).
  static std::array<std::uint32_t, 256> ColourTable(int bit_count);

 protected:
  std::int64_t SavedRecordBytes() const override;
  void SaveClassFields(TStream& stream) const override;
  void LoadClassFields(TStream& stream, std::int32_t version) override;

 private:
  void UpdateSize();
  // Asks the scene for the cells of the size set: refused, the fire is made empty.
  void AskCells();
  void Initialise();
  void DropTables();

  std::int32_t power_ = 1;
  std::int32_t orig_width_ = 0;
  std::int32_t orig_height_ = 0;
  std::int32_t zoom_x_ = 0;
  std::int32_t zoom_y_ = 0;
  std::unique_ptr<TDIBX> buffer_;
  std::vector<std::uint8_t> random_;
  std::vector<std::int32_t> column_wrap_;
  std::vector<std::int32_t> row_wrap_;
  // The tables follow from the power and the depth alone: every fire reads the one made for them.
  const std::array<std::uint8_t, 1024>* heat_ = nullptr;
  std::int32_t column_phase_ = 0;
  std::int32_t row_phase_ = 0;
  bool running_ = false;
  std::string on_idle_;
  std::uint8_t paused_ = 0;
  std::int64_t accumulated_ms_ = 0;
};

}  // namespace vorn
