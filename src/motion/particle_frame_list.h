#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "motion/shared_component_track.h"

namespace vorn {

// A particle track (type 6): moves and sizes a particle emitter and hands it where new particles
// appear, how often and the three particle parameters; a chain of particle tracks shares one
// emitter. Start values come from the parent's end values while a parent is set.
class TParticleFrameList final : public TSharedComponentTrack {
 public:
  static constexpr std::int32_t kDefaultInterval = 100;

  // One key frame; the film's size at both ends.
  explicit TParticleFrameList(TFilmManager& film);
  // Makes the emitter drop the parameter record the track gave it, then lets the emitter go.
  ~TParticleFrameList() override;

  std::uint8_t GetTypeId() const override { return kParticleTrack; }

  std::int32_t GetFromAlpha() const override;
  void SetFromAlpha(std::int32_t value) override;
  std::int32_t GetToAlpha() const override { return to_alpha_; }
  void SetToAlpha(std::int32_t value) override { to_alpha_ = value; }
  std::string GetSource() const override { return source_; }
  // A new name lets the emitter go: the next time in the window makes it again.
  void SetSource(const std::string& value) override;
  std::uint8_t GetPartMotion() const override { return motion_kind_; }
  void SetPartMotion(std::uint8_t value) override { motion_kind_ = value; }
  std::int32_t GetIndex() const override { return index_; }
  void SetIndex(std::int32_t value) override { index_ = value; }
  std::int32_t GetFromInterval() const override;
  void SetFromInterval(std::int32_t value) override { from_interval_ = value; }
  std::int32_t GetToInterval() const override { return to_interval_; }
  void SetToInterval(std::int32_t value) override { to_interval_ = value; }
  std::int32_t GetFromSpread() const override;
  void SetFromSpread(std::int32_t value) override { from_spread_ = value; }
  std::int32_t GetToSpread() const override { return to_spread_; }
  void SetToSpread(std::int32_t value) override { to_spread_ = value; }
  std::int32_t GetFromEmitX() const override;
  void SetFromEmitX(std::int32_t value) override { from_emit_x_ = value; }
  std::int32_t GetFromEmitY() const override;
  void SetFromEmitY(std::int32_t value) override { from_emit_y_ = value; }
  std::int32_t GetToEmitX() const override { return to_emit_x_; }
  void SetToEmitX(std::int32_t value) override { to_emit_x_ = value; }
  std::int32_t GetToEmitY() const override { return to_emit_y_; }
  void SetToEmitY(std::int32_t value) override { to_emit_y_ = value; }
  std::uint8_t GetEmitXMode() const override { return emit_x_mode_; }
  void SetEmitXMode(std::uint8_t value) override { emit_x_mode_ = value; }
  std::uint8_t GetEmitYMode() const override { return emit_y_mode_; }
  void SetEmitYMode(std::uint8_t value) override { emit_y_mode_ = value; }
  std::int32_t GetFromRangeX() const override;
  void SetFromRangeX(std::int32_t value) override { from_range_x_ = value; }
  std::int32_t GetFromRangeY() const override;
  void SetFromRangeY(std::int32_t value) override { from_range_y_ = value; }
  std::int32_t GetToRangeX() const override { return to_range_x_; }
  void SetToRangeX(std::int32_t value) override { to_range_x_ = value; }
  std::int32_t GetToRangeY() const override { return to_range_y_; }
  void SetToRangeY(std::int32_t value) override { to_range_y_ = value; }
  // Parameters 1..3.
  double GetFromParam(int number) const override;
  void SetFromParam(int number, double value) override;
  double GetToParam(int number) const override;
  void SetToParam(int number, double value) override;

  // Adds the source when it exists and the collection lacks it; a motion file's own files too,
  // each motion file read once per collection (films naming each other end there).
  void CollectFiles(THashCollection& collection) override;

  void SaveToStream(TStream& stream, const std::string& folder) const override;
  void LoadFromStream(TStream& stream, const std::string& folder, std::int32_t version) override;

 protected:
  void ApplyKeyFrame(std::int32_t t, int key) override;
  TVornControl* CreateComponentIn(TVornBaseList& scene) override;

 private:
  const TCustomFrameList* StartSource() const { return GetParent(); }

  std::int32_t from_alpha_ = 0;
  std::int32_t to_alpha_ = 0;
  std::string source_;
  std::uint8_t motion_kind_ = 0;
  std::int32_t index_ = 0;
  std::int32_t from_interval_ = kDefaultInterval;
  std::int32_t to_interval_ = kDefaultInterval;
  std::int32_t from_spread_ = 1;
  std::int32_t to_spread_ = 1;
  std::int32_t from_emit_x_ = 0;
  std::int32_t from_emit_y_ = 0;
  std::int32_t to_emit_x_ = 0;
  std::int32_t to_emit_y_ = 0;
  std::uint8_t emit_x_mode_ = 0;
  std::uint8_t emit_y_mode_ = 0;
  std::int32_t from_range_x_ = 1;
  std::int32_t from_range_y_ = 1;
  std::int32_t to_range_x_ = 1;
  std::int32_t to_range_y_ = 1;
  std::array<double, 3> from_params_{};
  std::array<double, 3> to_params_{};
};

}  // namespace vorn
