/*
 * Plays one film shared by an emitter's particles. Bind aims it at one particle with that
 * particle's base point and priority 0, and SetTime gives the particle's age in ms. Step then
 * shows the frame for that age and advances the age by one frame.
 */
#include "motion/vorn_motion_particle.h"

#include <algorithm>
#include <cmath>

#include "components/vorn_control.h"
#include "engine/engine_values.h"
#include "engine/number_text.h"

namespace vorn {

TVornMotionParticle::TVornMotionParticle() { film_.SetDirect(true); }

TVornMotionParticle::~TVornMotionParticle() { film_.Clear(); }

void TVornMotionParticle::LoadMotion(const std::string& file_name) { film_.LoadFromFile(file_name); }

void TVornMotionParticle::Bind(TVornControl& particle, TPoint base) {
  film_.SetTarget(&particle);
  film_.SetBasePoint(film_.GetRelative() ? base : TPoint{});
  film_.SetBasePriority(0);
}

bool TVornMotionParticle::Step() {
  const std::int64_t length = film_.GetLength();
  std::int64_t frame = FloatToInt(std::nearbyint(static_cast<TExtended>(time_ms_) / kFilmTickMs));
  ended_ = frame >= length;
  // Past the end the last frame is held; an empty film gives frame 0 and sets no time.
  if (ended_) frame = std::max<std::int64_t>(length - 1, 0);
  frame_ = static_cast<std::int32_t>(frame);
  if (length > 0) film_.SetTime(frame_);
  time_ms_ = Wrap32(std::int64_t{time_ms_} + FrameDelta);
  return ended_;
}

}  // namespace vorn
