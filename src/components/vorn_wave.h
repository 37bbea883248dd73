#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "components/vorn_control.h"

namespace vorn {

class TDIBXWave;

// The wave (kind 19): draws nothing itself; its descendants draw through a row-offset surface
// whose rows a travelling sine moves sideways.
class TVornWave : public TVornControl {
 public:
  explicit TVornWave(TVornBaseList* owner);
  ~TVornWave() override;

  std::uint8_t GetCompoType() const override { return 19; }

  std::int32_t GetAmp() const override { return amp_; }
  void SetAmp(std::int32_t value) override { amp_ = value; }
  std::int32_t GetWaveLen() const override { return wave_len_; }
  void SetWaveLen(std::int32_t value) override { wave_len_ = value <= 0 ? 1 : value; }
  std::int32_t GetDelay() const override { return delay_; }
  void SetDelay(std::int32_t value) override { delay_ = value <= 0 ? 1 : value; }
  bool GetPaused() const override { return paused_ != 0; }
  void SetPaused(bool value) override { paused_ = value ? 1 : 0; }
  std::string GetOnIdle() const override { return on_idle_; }
  void SetOnIdle(const std::string& value) override { on_idle_ = value; }
  bool GetPlaying() const override { return paused_ == 0 && !GetAniPaused(); }

  void SetWidth(std::int32_t value) override;
  void SetHeight(std::int32_t value) override;
  void SetLeft(std::int32_t value) override;
  void SetTop(std::int32_t value) override;

  // The row-offset surface while the amplitude is not 0, else the layer's surface.
  TCustomDIBX* ChildSurface() const override;

  bool Tick() override;
  void Paint() override;
  // Its children draw through it; it draws nothing of its own.
  bool DrawsOwnPixels() const override { return false; }

  std::int32_t Phase() const { return phase_; }
  std::int32_t Remainder() const { return remainder_; }
  TDIBXWave& RowSurface() const { return *surface_; }

 protected:
  std::int64_t SavedRecordBytes() const override;
  void SaveClassFields(TStream& stream) const override;
  void LoadClassFields(TStream& stream, std::int32_t version) override;
  // Shifted rows reach |amplitude| beyond the rectangle on either side.
  void WidenInvalidRect(TRect& rect) const override;

 private:
  // Rows [first, end) of the row-offset surface.
  struct RowRange {
    std::size_t first = 0;
    std::size_t end = 0;
  };

  TCustomDIBX* LayerSurface() const;
  RowRange RowsOnLayer() const;
  void SizeSurface();
  // The surface's rows start at the wave's screen position, wherever the wave was moved from.
  void PlaceSurface();

  std::unique_ptr<TDIBXWave> surface_;
  std::int32_t amp_ = 10;
  std::int32_t wave_len_ = 200;
  std::int32_t phase_ = 0;
  std::int32_t remainder_ = 0;
  // The rows worked out for the current phase.
  RowRange fresh_;
  std::int32_t delay_ = 2000;
  std::string on_idle_;
  std::uint8_t paused_ = 0;
};

}  // namespace vorn
