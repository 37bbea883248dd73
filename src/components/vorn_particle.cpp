/*
 * Runs a particle emitter and the particles it creates. On each scene tick, TVornParticle::Tick
 * moves through a three-state machine (restart, emitting, draining) that turns elapsed frame time
 * into whole particle steps. Emit moves every living particle by those steps and, while emitting,
 * EmitParticles keeps making new particles until the next emission time lies in the future. Each
 * particle (TVornParticleImages) holds a handle to its emitter and shares the emitter's frame list
 * and optional film. It then either follows the film or moves by its kind's formula in Move,
 * ending by its kind's own test. A count of living particles across all emitters caps creation,
 * and creation runs inside a memory budget.
 */
#include "components/vorn_particle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/film_seam.h"
#include "components/unreadable_file.h"
#include "components/vorn_base_list.h"
#include "components/vorn_image_list.h"
#include "engine/command_eval.h"
#include "engine/custom_param.h"
#include "engine/engine_values.h"
#include "engine/param_collection.h"
#include "engine/number_text.h"
#include "engine/run_time_random.h"
#include "engine/vorn_parser.h"
#include "foundation/log_line.h"
#include "foundation/memory_gate.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"
#include "foundation/vocabulary_codes.h"

namespace vorn {

namespace {

// Particles live on the scene's thread only.
std::size_t g_particles_alive = 0;

// Records older than this version carry no on-idle text, pause flag or duration; LoadClassFields
// then leaves those three fields as they were.
constexpr std::int32_t kFirstVersionWithDuration = 104;
// What the emitter starts with where nothing else is given.
constexpr std::uint8_t kDefaultPartMotion = PM_SNOW;
constexpr std::int32_t kDefaultAlpha = 255;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// A star whose radius has grown past the 32-bit range ends at once. Rounded would turn such a
// radius into 0 and put the particle back at its origin.
constexpr double kRadiusLimit = 2147483647.0;
// What one particle may hold (the component, its name and its place in the scene; its frames are
// the emitter's), and beside the particles what a tick's expressions may take.
constexpr std::int64_t kParticleBytes = 16 << 10;
// Emit passes both values to ScopeBudget, together with the room left under kMaxLivingParticles.
constexpr std::int64_t kEmissionBytesBeside = 1 << 20;

// A real rounded half to even and cut to 32 bits (NaN, infinities and huge values give 0).
std::int32_t Rounded(double value) { return FloatToInt(std::nearbyint(static_cast<TExtended>(value))); }

// Adds in 64 bits before Wrap32 brings the sum back to 32 bits, so an origin plus a large offset
// never overflows int32 arithmetic.
std::int32_t Plus(std::int32_t a, std::int32_t b) { return Wrap32(std::int64_t{a} + b); }

// One particle step lasts one frame wait in ms. Move ages a particle by this, and the emitter's
// Tick divides elapsed time by it.
std::int32_t ParticleStepMs() { return FrameWait; }

}  // namespace

// ---- one particle ----

TVornParticleImages::TVornParticleImages(TVornBaseList* owner) : TVornCustomImages(owner) { ++g_particles_alive; }

// Pairs with the constructor's increment. EmitParticles compares this count with
// kMaxParticlesTogether.
TVornParticleImages::~TVornParticleImages() { --g_particles_alive; }

std::size_t TVornParticle::ParticlesAlive() { return g_particles_alive; }

// When a film drives the particle, its area is invalidated before the film is released. Clearing
// listed_ makes the emitter's Particles skip it and PruneParticles drop its handle.
void TVornParticleImages::Destroying() {
  if (motion_) Invalidate();
  motion_.reset();
  listed_ = false;
  TVornCustomImages::Destroying();
}

// Null when the handle yields no TVornObject. Every caller checks for this and then uses 0 for the
// emitter's size or skips its test.
TVornControl* TVornParticleImages::Emitter() const {
  auto* object = dynamic_cast<TVornObject*>(emitter_.Get());
  return object != nullptr ? object->AsControl() : nullptr;
}

// Only parameters 0 to 2 exist; any other number reads 0, and writes to it are ignored.
long double TVornParticleImages::GetParticleParam(int number) const {
  return number >= 0 && number < 3 ? params_[static_cast<std::size_t>(number)] : 0.0L;
}

void TVornParticleImages::SetParticleParam(int number, long double value) {
  if (number >= 0 && number < 3) params_[static_cast<std::size_t>(number)] = value;
}

// Frames and film are the emitter's shared pointers, so a later SetSource that replaces the
// emitter's own does not free them under this particle.
void TVornParticleImages::Attach(TVornParticle& emitter, std::shared_ptr<TVornImageList> frames,
                                 std::shared_ptr<TParticleFilm> motion, std::uint8_t kind) {
  emitter_ = TObjectHandle(&emitter);
  frames_ = std::move(frames);
  motion_ = std::move(motion);
  kind_ = kind;
}

// The offset of half the size makes the position the particle's centre. Per kind: snow uses p1 as
// fall per step and p2 to p3 as swing amplitude; star uses p1 as start radius, p2 as growth factor
// and p3 as turn per step; fluff uses p1 as upward acceleration and p2 to p3 as horizontal speed;
// twister uses p1 as rise, p2 as width and p3 as turning speed.
void TVornParticleImages::Start() {
  SetOffsetX(GetWidth() / 2);
  SetOffsetY(GetHeight() / 2);
  const double p1 = static_cast<double>(params_[0]);
  const double p2 = static_cast<double>(params_[1]);
  const double p3 = static_cast<double>(params_[2]);
  switch (kind_) {
    case PM_SNOW:
      origin_x_ = GetLeft();
      origin_y_ = GetTop();
      angle_ = 0;
      // Snow swings at 0.02 to 0.04 radians per step.
      angular_speed_ = 0.02 + 0.02 * RandomReal();
      // A fall speed of zero or less becomes 0.1, which MoveSnow reads from params_[0].
      if (params_[0] <= 0) params_[0] = 0.1L;
      // Extra amplitude below p3 minus p2. For example, p2 10 and p3 30 give 0 to 20, so the swing
      // is 10 to 30 pixels.
      radius_ = p3 > p2 ? RandomReal() * (p3 - p2) : 0.0;
      break;
    case PM_STAR: {
      origin_x_ = GetLeft();
      origin_y_ = GetTop();
      // A random direction. The 0.1 keeps a star with p1 of 0 moving, since MoveStar multiplies
      // the radius by p2 and 0 would stay 0.
      angle_ = kTwoPi * RandomReal();
      radius_ = p1 + 0.1;
      SetLeft(Plus(origin_x_, Rounded(radius_ * std::cos(angle_))));
      SetTop(Plus(origin_y_, Rounded(radius_ * std::sin(angle_))));
      const TVornControl* emitter = Emitter();
      const double w = emitter != nullptr ? emitter->GetWidth() : 0.0;
      const double h = emitter != nullptr ? emitter->GetHeight() : 0.0;
      // The limit is the distance from the origin to the emitter's farthest corner. For example, a
      // 200 by 100 emitter with origin (50, 80) picks corner (200, 0), giving hypot(150, -80) =
      // 170.
      const double corner_x = origin_x_ >= w / 2 ? 0.0 : w;
      const double corner_y = origin_y_ >= h / 2 ? 0.0 : h;
      limit_radius_ = std::hypot(corner_x - origin_x_, corner_y - origin_y_);
      // Each star turns by its own share of p3 per step, between 0.7 and 1 times p3.
      params_[2] = params_[2] * (0.7L + 0.3L * RandomReal());
      break;
    }
    case PM_FLUFF:
      // The chosen horizontal speed is stored back in params_[1], so MoveFluff and LeftTheEmitter
      // read its sign as the drift direction.
      params_[1] = params_[1] + (params_[2] - params_[1]) * RandomReal();
      float_x_ = GetLeft();
      origin_y_ = GetTop();
      elapsed_ = 0;
      break;
    case PM_TWISTER:
      origin_x_ = GetLeft();
      float_y_ = GetTop();
      // Twister radius is half of p2 times 0.95 to 1; angular speed is half of p3 times 1 to 2.
      radius_ = p2 / 2 * (0.95 + 0.05 * RandomReal());
      angular_speed_ = p3 / 2 * (1 + RandomReal());
      angle_ = 0;
      break;
    default:
      break;
  }
}

// The age grows before the kind's move. Tick hands the age to the film as its time. An unknown
// kind ends at the first move.
void TVornParticleImages::Move(std::int64_t n) {
  age_ms_ += n * ParticleStepMs();
  // Snow, fluff and twister scale their change by e. Star needs the whole count for its power of
  // p2.
  const double e = static_cast<double>(n);
  switch (kind_) {
    case PM_SNOW:
      MoveSnow(e);
      break;
    case PM_STAR:
      MoveStar(n);
      break;
    case PM_FLUFF:
      MoveFluff(e);
      break;
    case PM_TWISTER:
      MoveTwister(e);
      break;
    default:
      finished_ = true;
      break;
  }
}

// Fall gathers fractional pixels in fall_ and moves only by rounded whole pixels. For example,
// with p1 0.3 the sum reaches 1.2 after four steps, so the particle moves down 1 pixel and keeps
// 0.2.
void TVornParticleImages::MoveSnow(double e) {
  const double p1 = static_cast<double>(params_[0]);
  const double p2 = static_cast<double>(params_[1]);
  angle_ += e * angular_speed_;
  SetLeft(Plus(Rounded(std::sin(angle_) * (p2 + radius_)), origin_x_));
  fall_ += e * p1;
  if (fall_ >= 1) {
    const std::int32_t k = Rounded(fall_);
    SetTop(Plus(GetTop(), k));
    fall_ -= k;
  }
  const TVornControl* emitter = Emitter();
  // Snow ends once its drawn top reaches the emitter's height.
  if (emitter != nullptr && GetDrawTop() >= emitter->GetHeight()) finished_ = true;
}

// When n is more than 1, the n-1 skipped growths are applied in one power before placing, and one
// more growth follows. For example, radius 10, p2 1.1 and n 3 place the particle at 12.1 and leave
// 13.31.
void TVornParticleImages::MoveStar(std::int64_t n) {
  const double p2 = static_cast<double>(params_[1]);
  if (n > 1) radius_ *= std::pow(p2, static_cast<double>(n - 1));
  // The negated test also ends a particle whose radius is NaN.
  if (!(radius_ >= -kRadiusLimit && radius_ <= kRadiusLimit)) {
    finished_ = true;
    return;
  }
  SetLeft(Plus(Rounded(std::cos(angle_) * radius_), origin_x_));
  SetTop(Plus(Rounded(std::sin(angle_) * radius_), origin_y_));
  radius_ *= p2;
  // Ends once the radius reaches the corner distance from Start. A NaN radius also fails the test.
  if (!(radius_ < limit_radius_)) finished_ = true;
  angle_ += static_cast<double>(params_[2]);
}

// x advances p2 per step through float_x_, so fractions add up. y rises with the square of elapsed
// steps; for example, p1 0.5 after 4 steps is 8 pixels above the start. The particle ends when it
// is wholly above the top edge or past the side it drifts toward.
void TVornParticleImages::MoveFluff(double e) {
  const double p1 = static_cast<double>(params_[0]);
  const double p2 = static_cast<double>(params_[1]);
  float_x_ += e * p2;
  SetLeft(Rounded(float_x_));
  elapsed_ += e;
  SetTop(Wrap32(std::int64_t{origin_y_} - Rounded(p1 * elapsed_ * elapsed_)));
  const TVornControl* emitter = Emitter();
  const std::int64_t x = GetDrawLeft();
  const std::int64_t y = GetDrawTop();
  const bool above = y + GetHeight() < 0;
  if (p2 >= 0) {
    if ((emitter != nullptr && x >= emitter->GetWidth()) || above) finished_ = true;
  } else if (x + GetWidth() < 0 || above) {
    finished_ = true;
  }
}

// g runs from 0.5 to 1 with |cos(angle/2)|, so zoom runs from 128 to 256. It also scales the
// sideways swing, and the particle rises p1 pixels on each call.
void TVornParticleImages::MoveTwister(double e) {
  const double p1 = static_cast<double>(params_[0]);
  angle_ += e * angular_speed_;
  // One subtraction keeps the angle at or below 2π as long as a call turns it by less than 2π.
  if (angle_ > kTwoPi) angle_ -= kTwoPi;
  const double g = std::fabs(std::cos(angle_ / 2)) * 0.5 + 0.5;
  const std::int32_t zoom = Rounded(256 * g);
  // The rectangle the particle was painted in is invalidated first, then only the one it ends in.
  SetZoom(zoom, zoom);
  const std::int32_t left = Plus(Rounded(g * std::sin(angle_) * radius_), origin_x_);
  float_y_ -= p1;
  const bool moved = MoveAfterInvalidate(left, Rounded(float_y_));
  // SetPriority, less its repaint when the move has just invalidated the same rectangle.
  if (const std::int32_t priority = Rounded((g - 0.5) / 0.5 * 2000 - 1000); priority != GetPriority()) {
    ChangeOrder(priority, 0, !moved);
  }
  // Ends once the whole particle is above the top edge.
  if (std::int64_t{GetDrawTop()} + GetHeight() < 0) finished_ = true;
}

// Uses screen coordinates relative to the emitter's screen position. Star and unknown kinds never
// count as having left here.
bool TVornParticleImages::LeftTheEmitter() const {
  const TVornControl* emitter = Emitter();
  if (emitter == nullptr) return false;
  const TRect screen = GetScreenRect();
  const std::int64_t emitter_left = emitter->GetScreenLeft();
  const std::int64_t emitter_top = emitter->GetScreenTop();
  switch (kind_) {
    case PM_SNOW:
      return screen.top - emitter_top >= emitter->GetHeight();
    case PM_FLUFF:
      if (screen.bottom - emitter_top < 0) return true;
      return params_[1] >= 0 ? screen.left - emitter_left >= emitter->GetWidth() : screen.right - emitter_left < 0;
    case PM_TWISTER:
      return screen.bottom - emitter_top < 0;
    default:
      return false;
  }
}

// A film-driven particle fixes its base position at its first tick, after Start and any pre-move,
// and binds the film to it every tick. Once done, listed_ turns false, so the emitter's next
// PruneParticles drops it.
bool TVornParticleImages::Tick() {
  bool done = finished_;
  if (!done && motion_) {
    if (!has_base_) {
      base_ = {GetLeft(), GetTop()};
      has_base_ = true;
    }
    motion_->Bind(*this, base_);
    // The age is clamped so the film's 32-bit time cannot wrap.
    motion_->SetTime(static_cast<std::int32_t>(std::min<std::int64_t>(age_ms_, INT32_MAX)));
    done = motion_->Step() || LeftTheEmitter();
  } else if (!done) {
    const bool scrap = TVornCustomImages::Tick();
    // StepFrames stands left of the "or", so it runs even when the base tick already asks to end.
    done = StepFrames(true) || scrap;
  }
  if (done) {
    finished_ = true;
    listed_ = false;
  }
  return done;
}

// ---- the emitter ----

TVornParticle::TVornParticle(TVornBaseList* owner)
    : TVornControl(owner),
      frames_(std::make_shared<TVornImageList>(owner)),
      part_motion_(kDefaultPartMotion),
      alpha_(kDefaultAlpha) {}

TVornParticle::~TVornParticle() = default;

// The step in ms that Tick, Emit and MakeParticle divide and multiply by.
std::int64_t TVornParticle::Step() const { return ParticleStepMs(); }

// Handles whose object is gone or no longer listed are skipped. The list holds handles in creation
// order.
std::vector<TVornParticleImages*> TVornParticle::Particles() const {
  std::vector<TVornParticleImages*> living;
  for (const TObjectHandle& handle : particles_) {
    auto* particle = dynamic_cast<TVornParticleImages*>(handle.Get());
    if (particle != nullptr && particle->IsListed()) living.push_back(particle);
  }
  return living;
}

// erase_if keeps the remaining handles in creation order.
void TVornParticle::PruneParticles() {
  std::erase_if(particles_, [](const TObjectHandle& handle) {
    const auto* particle = dynamic_cast<const TVornParticleImages*>(handle.Get());
    return particle == nullptr || !particle->IsListed();
  });
}

// Particles() is taken as a copy before the loop, and each particle is detached from the emitter
// before being marked deleted.
void TVornParticle::DeleteParticles() {
  // The particles go now; those the scene frees later keep the old frames and film alive.
  for (TVornParticleImages* particle : Particles()) {
    particle->SetParent(nullptr);
    particle->MarkDeleted();
  }
  particles_.clear();
}

// Setting the same source does nothing, so existing particles survive it. A fresh frame list
// replaces the old one rather than clearing it, because old particles still hold the old one. A
// name that is neither .pel nor a motion file leaves empty frames and no film.
void TVornParticle::SetSource(const std::string& value) {
  if (value == source_) return;
  source_ = value;
  DeleteParticles();
  frames_ = std::make_shared<TVornImageList>(GetOwner());
  motion_.reset();
  state_ = kRestart;
  if (PictureExtension(value) == ".pel") {
    frames_->LoadFromFile(value, false);
  } else if (IsMotionFileName(value)) {
    LoadUnlessUnreadable(value, [&] { motion_ = GetFilmMaker().CreateParticleFilm(value); });
  }
}

// Particles already alive keep the kind they were given at Attach; only the restart uses the new
// one.
void TVornParticle::SetPartMotion(std::uint8_t value) {
  if (value == part_motion_) return;
  part_motion_ = value;
  state_ = kRestart;
}

long double TVornParticle::GetParticleParam(int number) const {
  return number >= 0 && number < 3 ? params_[static_cast<std::size_t>(number)] : 0.0L;
}

void TVornParticle::SetParticleParam(int number, long double value) {
  if (number >= 0 && number < 3) params_[static_cast<std::size_t>(number)] = value;
}

// Only particles made after this get the new alpha, since MakeParticle copies alpha_ and this does
// not touch living particles.
void TVornParticle::SetAlpha(std::int32_t value) {
  if (value == alpha_) return;
  alpha_ = value;
  Invalidate();
}

// A film that has ended means not playing, whatever the pause flags say.
bool TVornParticle::GetPlaying() const {
  if (motion_ && motion_->HasEnded()) return false;
  return paused_ == 0 && !GetAniPaused();
}

// Slots 0, 1 and 2 hold x, y and interval. The checked growth is the new size less what the slot
// held: for example, an old 40 bytes and a new 100 check 60. The check runs before the copy
// replaces anything.
void TVornParticle::AssignExpression(TObjectExpression which, const TVornParser& source) {
  std::unique_ptr<TVornParser>* target = nullptr;
  std::size_t slot = 0;
  switch (which) {
    case TObjectExpression::kParticleAppearX:
      target = &x_expression_;
      break;
    case TObjectExpression::kParticleAppearY:
      target = &y_expression_;
      slot = 1;
      break;
    case TObjectExpression::kParticleDelay:
      target = &interval_expression_;
      slot = 2;
      break;
    default:
      return;
  }
  const std::int64_t bytes = SavedExpressionBytes(&source) - SavedExpressionBytes(nullptr);
  CheckRecordGrowth(bytes - expression_bytes_[slot], "a component's expression");
  auto copy = std::make_unique<TVornParser>();
  copy->Assign(source);
  *target = std::move(copy);
  expression_bytes_[slot] = bytes;
  RecountSavedRecord();
}

// An existing record is overwritten in place rather than reallocated.
void TVornParticle::SetParam(const TVornParticleParam& param) {
  if (!param_) param_ = std::make_unique<TVornParticleParam>();
  *param_ = param;
}

void TVornParticle::DropParam() { param_.reset(); }

// While the animation is paused, particles neither move nor appear. Restart turns warm_up_ into
// whole steps and carries the rest. For example, with a 20 ms step, a warm-up of 130 emits over 6
// steps and leaves 10 ms in the accumulator.
bool TVornParticle::Tick() {
  const bool scrap = TVornControl::Tick();
  if (GetAniPaused()) return scrap;
  PruneParticles();
  const std::int64_t step = Step();
  switch (state_) {
    case kRestart:
      state_ = kEmitting;
      next_emission_ = 0;
      accumulator_ = warm_up_ % step;
      Emit(warm_up_ / step, true);
      break;
    // Frame time gathers until it makes whole steps. A duration of 0 or less never counts down, so
    // the emitter runs for ever; a positive one falls by FrameDelta, stops at 0 and then starts
    // draining.
    case kEmitting: {
      accumulator_ += FrameDelta;
      const std::int64_t n = accumulator_ / step;
      accumulator_ %= step;
      Emit(n, true);
      if (duration_ > 0) {
        duration_ = static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{duration_} - FrameDelta, 0));
        if (duration_ <= 0) state_ = kDraining;
      }
      break;
    }
    case kDraining: {
      // The emitter answers true only when draining finds no living particle. Until then it moves
      // particles but makes none.
      if (Particles().empty()) return true;
      accumulator_ += FrameDelta;
      const std::int64_t n = accumulator_ / step;
      accumulator_ %= step;
      Emit(n, false);
      break;
    }
  }
  return scrap;
}

// next_emission_ holds the ms until the next particle, and emitting consumes n steps of it. r
// starts as the time those steps cover and shrinks by each interval, so a particle born earlier in
// the span is pre-moved further.
void TVornParticle::Emit(std::int64_t n, bool emitting) {
  const std::int64_t step = Step();
  if (emitting) next_emission_ -= n * step;
  if (n > 0) {
    const std::vector<TVornParticleImages*> living = Particles();
    for (auto it = living.rbegin(); it != living.rend(); ++it) (*it)->Move(n);
  }
  if (!emitting || part_motion_ == PM_NONE) return;
  std::int64_t r = n * step;
  // Hang mend: a warm-up of years would make a particle per 2 ms of it in this one tick. Only the
  // last 2 x kMaxEmissionsPerTick ms can still show; the time before is passed over unmade.
  const std::int64_t longest_fill = kMinInterval * kMaxEmissionsPerTick;
  // For example, at -500000 ms, with longest_fill 2 × 100000, 300000 ms are skipped and both
  // next_emission_ and r move up by that.
  if (-next_emission_ > longest_fill) {
    const std::int64_t skipped = -next_emission_ - longest_fill;
    next_emission_ += skipped;
    r -= skipped;
    LogLine("particle emitter " + GetName() + ": " + std::to_string(skipped) + " ms of emission skipped");
  }
  // What the particles of a tick hold is the emitter's to answer for: a tick that cannot have
  // them makes none more this tick, and the ones it made stay.
  const std::size_t room = particles_.size() < kMaxLivingParticles ? kMaxLivingParticles - particles_.size() : 0;
  TVornParticleImages* unfinished = nullptr;
  // If the budget is refused, MakeParticle's half-made particle is detached and deleted while
  // finished ones stay. The log line is written once per emitter.
  WithinScope(
      TMemoryScopeKind::kCommand, ScopeBudget(static_cast<std::int64_t>(room), kParticleBytes, kEmissionBytesBeside),
      [&] { EmitParticles(r, unfinished); },
      [&] {
        if (unfinished != nullptr) {
          unfinished->SetParent(nullptr);
          unfinished->MarkDeleted();
        }
        if (refusal_told_) return;
        refusal_told_ = true;
        LogLine("particle emitter " + GetName() + ": more memory than the player gives the particles of one tick; " +
                std::to_string(particles_.size()) + " stay alive");
      });
}

// Each pass pushes next_emission_ up by at least kMinInterval, or sets it to one step. The time
// advances even when the caps stop creation, so the loop always ends.
void TVornParticle::EmitParticles(std::int64_t r, TVornParticleImages*& unfinished) {
  const std::int64_t step = Step();
  while (next_emission_ <= 0) {
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (param_) {
      x = Plus(param_->x_base, Random(param_->x_range));
      y = Plus(param_->y_base, Random(param_->y_range));
      const std::int64_t d =
          std::max<std::int64_t>(std::int64_t{param_->interval_base} + Random(param_->interval_range), kMinInterval);
      next_emission_ += d;
      r -= d;
    } else {
      const TCustomParam* interval = nullptr;
      if (interval_expression_) {
        interval_expression_->Execute();
        interval = interval_expression_->Result();
      }
      if (interval != nullptr) {
        const std::int64_t d = std::max<std::int64_t>(interval->GetAsInt(), kMinInterval);
        next_emission_ += d;
        r -= d;
      } else {
        // Set rather than added, so any deficit is dropped and one particle comes per step.
        next_emission_ = step;
        r -= step;
      }
      // The interval expression runs before x and y; a missing expression gives 0.
      x = IntOr(x_expression_.get(), 0);
      y = IntOr(y_expression_.get(), 0);
    }
    // Either cap is logged only the first time it stops creation.
    if (particles_.size() < kMaxLivingParticles && g_particles_alive < kMaxParticlesTogether) {
      MakeParticle(x, y, r, unfinished);
    } else if (!ceiling_told_) {
      ceiling_told_ = true;
      const bool own = particles_.size() >= kMaxLivingParticles;
      LogLine("particle emitter " + GetName() + ": " +
              std::to_string(own ? kMaxLivingParticles : kMaxParticlesTogether) +
              (own ? " particles alive" : " particles of all emitters alive") +
              "; new ones are made only as these end");
    }
  }
}

// unfinished is set at once and cleared only after the handle is stored, so a refusal in between
// lets Emit delete exactly this particle. Attach and the parameters come before Start, which reads
// the kind, the emitter and params_.
void TVornParticle::MakeParticle(std::int32_t x, std::int32_t y, std::int64_t r, TVornParticleImages*& unfinished) {
  TVornBaseList* scene = GetOwner();
  if (scene == nullptr) return;
  auto* particle = CreateObject<TVornParticleImages>(*scene);
  unfinished = particle;
  particle->SetName(scene->MakeUniqueName(std::string("\x01") + GetName() + "\x01"));
  particle->Attach(*this, frames_, motion_, part_motion_);
  particle->SetIgnoreMouse(IM_ALL);
  particle->SetParent(this);
  particle->SetLeft(x);
  particle->SetTop(y);
  particle->SetAlpha(alpha_);
  for (int i = 0; i < 3; ++i) particle->SetParticleParam(i, params_[static_cast<std::size_t>(i)]);
  if (frames_->Count() > 0) particle->SetIndex(0);
  particle->Start();
  // Only whole steps of r are pre-moved. For example, r 45 with a 20 ms step moves 2 steps.
  if (r > 0) particle->Move(r / Step());
  particles_.emplace_back(particle);
  unfinished = nullptr;
}

// Release and restore mirror each other: the frames go first and come back last.
void TVornParticle::ReleaseSurfaces() {
  frames_->ReleaseAll();
  TVornControl::ReleaseSurfaces();
}

void TVornParticle::RestoreSurfaces() {
  TVornControl::RestoreSurfaces();
  frames_->RestoreAll();
}

// Expression sizes come from the cached expression_bytes_ rather than being measured again.
std::int64_t TVornParticle::SavedRecordBytes() const {
  return TVornControl::SavedRecordBytes() + SavedTextBytes(source_) + SavedTextBytes(on_idle_) + expression_bytes_[0] +
         expression_bytes_[1] + expression_bytes_[2];
}

// A missing expression is written as an empty parser, so a load always reads three. The field
// order here must match LoadClassFields.
void TVornParticle::SaveClassFields(TStream& stream) const {
  TVornControl::SaveClassFields(stream);
  for (const auto* expression : {&x_expression_, &y_expression_, &interval_expression_}) {
    if (*expression) {
      (*expression)->SaveToStream(stream);
    } else {
      TVornParser().SaveToStream(stream);
    }
  }
  WriteStrToStream(stream, source_);
  WriteByteToStream(stream, part_motion_);
  for (const TExtended value : params_) WriteExtendedToStream(stream, value);
  WriteIntToStream(stream, alpha_);
  WriteIntToStream(stream, warm_up_);
  WriteStrToStream(stream, on_idle_);
  WriteByteToStream(stream, paused_);
  WriteIntToStream(stream, duration_);
}

// The expression size cache is rebuilt from what was read. The source goes through
// ApplySavedFileName with SetSource. The restart makes the warm-up replay on the next tick.
void TVornParticle::LoadClassFields(TStream& stream, std::int32_t version) {
  TVornControl::LoadClassFields(stream, version);
  std::size_t slot = 0;
  for (auto* expression : {&x_expression_, &y_expression_, &interval_expression_}) {
    auto loaded = std::make_unique<TVornParser>();
    loaded->LoadFromStream(stream);
    expression_bytes_[slot++] = SavedExpressionBytes(loaded.get()) - SavedExpressionBytes(nullptr);
    *expression = std::move(loaded);
  }
  ApplySavedFileName(*this, &TVornParticle::SetSource, ReadStrFromStream(stream));
  part_motion_ = ReadByteFromStream(stream);
  for (TExtended& value : params_) value = ReadExtendedFromStream(stream);
  alpha_ = ReadIntFromStream(stream);
  warm_up_ = ReadIntFromStream(stream);
  if (version >= kFirstVersionWithDuration) {
    ReadStrFromStream(stream, on_idle_);
    paused_ = ReadByteFromStream(stream);
    duration_ = ReadIntFromStream(stream);
  }
  state_ = kRestart;
}

}  // namespace vorn
