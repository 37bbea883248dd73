/*
 * Runs a motion film against one control in direct mode, and hands out such drivers and shared
 * particle films through TMotionFilmMaker. Each Tick turns the driver's millisecond clock into a
 * film tick, then wraps or ends that tick at the film's length. It then has the film set its
 * tracks at that tick, with the control invalidated before and after. A (re)start holds the clock
 * for two steps at tick 0 and takes the base point and base priority from the control on the first
 * of them. Destruction clears the film and zeroes the control's motion offset and sub-priority.
 */
#include "motion/vorn_motion.h"

#include <cmath>

#include "components/vorn_control.h"
#include "engine/engine_values.h"
#include "motion/vorn_motion_particle.h"

namespace vorn {
namespace {

// Rounds in the current rounding mode (half to even by default) and clamps into int32; NaN gives
// 0. For example, 2.5 gives 2, 3.5 gives 4 and 1e10 gives INT32_MAX.
std::int32_t NearestTick(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::nearbyint(value);
  if (rounded >= 2147483647.0) return INT32_MAX;
  if (rounded <= -2147483648.0) return INT32_MIN;
  return static_cast<std::int32_t>(rounded);
}

}  // namespace

TVornMotion::TVornMotion(TVornControl& control) : control_(control) {
  film_.SetDirect(true);
  film_.SetTarget(&control);
}

TVornMotion::~TVornMotion() {
  film_.Clear();
  // Zeroes the offset and sub-priority the tracks may have written, so a control that has lost its
  // film is not left displaced.
  control_.SetMotionLeft(0);
  control_.SetMotionTop(0);
  control_.SetSubPriority(0);
}

void TVornMotion::LoadMotion(const std::string& file_name) {
  film_.LoadFromFile(file_name);
  // A new file always starts from the two-step countdown at time 0.
  Rewind();
}

void TVornMotion::RestartMotion() { Rewind(); }

void TVornMotion::Rewind() {
  elapsed_ = 0;
  countdown_ = kStartCountdown;
  ended_ = false;
}

void TVornMotion::Reapply() {
  // An empty film, or a tick outside 0..length-1, shows nothing.
  if (tick_ >= 0 && tick_ < film_.GetLength()) ShowAt(tick_);
}

void TVornMotion::ShowAt(std::int32_t t) {
  // Invalidating both before and after the time change repaints the area the control leaves as
  // well as the area it moves to.
  control_.Invalidate();
  film_.SetTime(t);
  control_.Invalidate();
}

std::int32_t TVornMotion::BasePriority() const {
  const std::int32_t priority = control_.GetPriority();
  // A restart would otherwise add the track's priority once more on top of the last run's.
  if (film_.WrotePriority() && priority == film_.WrittenPriority()) {
    // For example, priority 15 written by a film that added 5 gives a base of 10; if the script
    // has since set 20, 20 stays the base.
    return Wrap32(std::int64_t{priority} - film_.AddedPriority());
  }
  return priority;
}

bool TVornMotion::Tick() {
  const std::int32_t left = control_.GetLeft();
  const std::int32_t top = control_.GetTop();
  bool redraw = false;
  // This applies only once running (countdown 0) and only to relative films; last_left_ and
  // last_top_ are refreshed at the end of each Tick, so any later move shows up here.
  if (countdown_ == 0 && (left != last_left_ || top != last_top_) && film_.GetRelative()) {
    // Moved by the script: the film goes on from the new place.
    film_.SetBasePoint(TPoint{left, top});
    ended_ = false;
    redraw = true;
  }
  if (ended_) return false;
  // On the first step after a (re)start the base point is the control's place for a relative film
  // and the origin otherwise.
  if (countdown_ == kStartCountdown) {
    film_.SetBasePoint(film_.GetRelative() ? TPoint{left, top} : TPoint{});
    film_.SetBasePriority(BasePriority());
    last_left_ = left;
    last_top_ = top;
  }
  // The clock moves only after the countdown and while animation is not paused.
  if (countdown_ == 0 && !control_.GetAniPaused()) elapsed_ = Wrap32(std::int64_t{elapsed_} + FrameDelta);
  tick_ = NearestTick(static_cast<double>(elapsed_) / kFilmTickMs);

  bool ended_now = false;
  const std::int64_t length = film_.GetLength();
  if (tick_ >= length) {
    if (control_.GetRepeat()) {
      // With repeat, the tick wraps modulo the length plus the loop start, is clamped to the last
      // tick, and the clock is set back to match. For example, length 10 and loop start 3 turn
      // tick 12 into 5 and tick 17 into 10, clamped to 9.
      const std::int64_t wrapped = length != 0 ? tick_ % length + film_.GetLoopStart() : 0;
      tick_ = static_cast<std::int32_t>(std::max<std::int64_t>(std::min(wrapped, length - 1), INT32_MIN));
      elapsed_ = NearestTick(static_cast<double>(tick_) * kFilmTickMs);
    } else {
      // Without repeat the last tick stays shown; ended_now reports the end on this step only, and
      // later steps stop at the ended_ check.
      tick_ = static_cast<std::int32_t>(std::max<std::int64_t>(length - 1, INT32_MIN));
      ended_ = true;
      ended_now = true;
    }
  }
  if (countdown_ == kStartCountdown || film_.GetCurrentTime() != tick_ || redraw) ShowAt(tick_);
  if (countdown_ > 0) --countdown_;
  // Read after showing, so the next Tick compares against where this step left the control.
  last_left_ = control_.GetLeft();
  last_top_ = control_.GetTop();
  return ended_now;
}

std::unique_ptr<TControlFilm> TMotionFilmMaker::CreateFilm(TVornControl& holder) {
  return std::make_unique<TVornMotion>(holder);
}

std::unique_ptr<TParticleFilm> TMotionFilmMaker::CreateParticleFilm(const std::string& file_name) {
  auto film = std::make_unique<TVornMotionParticle>();
  film->LoadMotion(file_name);
  return film;
}

}  // namespace vorn
