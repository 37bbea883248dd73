#pragma once

#include <cstdint>
#include <string>

#include "components/film_seam.h"
#include "motion/film_manager.h"

namespace vorn {

// The film an emitter shares among its particles: each particle binds it with its own base point
// and time before a step, so one film shows every particle at its own age.
class TVornMotionParticle final : public TParticleFilm {
 public:
  TVornMotionParticle();
  ~TVornMotionParticle() override;

  // Loads the motion file; raises as a control's film does.
  void LoadMotion(const std::string& file_name);

  void Bind(TVornControl& particle, TPoint base) override;
  void SetTime(std::int32_t ms) override { time_ms_ = ms; }
  bool Step() override;
  bool HasEnded() const override { return ended_; }

  std::int32_t Frame() const { return frame_; }
  TFilmManager& Film() { return film_; }

 private:
  TFilmManager film_;
  std::int32_t time_ms_ = 0;
  std::int32_t frame_ = 0;
  bool ended_ = false;
};

}  // namespace vorn
