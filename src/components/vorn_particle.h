#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "components/vorn_control.h"
#include "components/vorn_images.h"
#include "engine/extended_float.h"
#include "engine/script_object.h"

namespace vorn {

class TParticleFilm;
class TVornImageList;
class TVornParser;
class TVornParticle;

// Where particles appear and how long to wait for the next: set by a film's particle track in
// place of the emitter's expressions. Each value is base + a uniform integer below its range.
struct TVornParticleParam {
  std::int32_t x_base = 0;
  std::int32_t y_base = 0;
  std::int32_t x_range = 0;
  std::int32_t y_range = 0;
  std::int32_t interval_base = 0;
  std::int32_t interval_range = 0;
  friend bool operator==(const TVornParticleParam&, const TVornParticleParam&) = default;
};

// One particle: a looping multi-frame picture inside its emitter that moves by its kind's rule or
// along the emitter's shared film. A system object (its name begins with 0x01): never saved.
class TVornParticleImages : public TVornCustomImages {
 public:
  explicit TVornParticleImages(TVornBaseList* owner);
  ~TVornParticleImages() override;
  void Destroying() override;

  std::uint8_t GetCompoType() const override { return 0; }
  bool WantsAutoName() const override { return false; }
  bool GetRepeat() const override { return true; }
  TVornImageList* CurrentList() const override { return frames_.get(); }

  long double GetParticleParam(int number) const override;
  void SetParticleParam(int number, long double value) override;

  // What the emitter hands over at birth; the motion may be none.
  void Attach(TVornParticle& emitter, std::shared_ptr<TVornImageList> frames,
              std::shared_ptr<TParticleFilm> motion, std::uint8_t kind);
  // The kind's starting values (position made the centre first).
  void Start();
  // Moves by n particle steps; the age grows by n steps first.
  void Move(std::int64_t n);
  bool Tick() override;

  bool IsFinished() const { return finished_; }
  // In its emitter's list of living particles: until its tick answers true or it is destroyed.
  bool IsListed() const { return listed_; }
  std::int64_t Age() const { return age_ms_; }
  std::uint8_t Kind() const { return kind_; }
  TPoint Origin() const { return {origin_x_, origin_y_}; }

 private:
  TVornControl* Emitter() const;
  void MoveSnow(double e);
  void MoveStar(std::int64_t n);
  void MoveFluff(double e);
  void MoveTwister(double e);
  // The tests of a particle driven by a film: it is finished once it leaves the emitter.
  bool LeftTheEmitter() const;

  std::array<TExtended, 3> params_{};
  // Working values of the kinds: snow (angle, angular speed, amplitude, fall), star (angle,
  // radius, limit), fluff (float x, elapsed steps), twister (float y, radius, angular speed, angle).
  double float_x_ = 0;
  double float_y_ = 0;
  double elapsed_ = 0;
  double radius_ = 0;
  double angular_speed_ = 0;
  double angle_ = 0;
  double limit_radius_ = 0;
  double fall_ = 0;
  std::int32_t origin_x_ = 0;
  std::int32_t origin_y_ = 0;
  std::uint8_t kind_ = 0;
  std::int64_t age_ms_ = 0;
  bool finished_ = false;
  bool listed_ = true;
  TObjectHandle emitter_;
  std::shared_ptr<TVornImageList> frames_;
  std::shared_ptr<TParticleFilm> motion_;
  bool has_base_ = false;
  TPoint base_{};
};

// The particle emitter (kind 14): makes particles as its own children at intervals and lets them
// move, for ever or until DURATION runs out; then it waits for the last particle and goes.
class TVornParticle : public TVornControl {
 public:
  enum TRunState : std::uint8_t { kRestart = 0, kEmitting = 1, kDraining = 2 };
  // Every emission takes at least 2 ms, so more particles than this in one tick come only from a
  // warm-up far longer than anything can show.
  static constexpr std::int64_t kMaxEmissionsPerTick = 100000;
  static constexpr std::int32_t kMinInterval = 2;
  // Particles that never end (snow that does not fall, a star of parameter 1) would add up for as
  // long as the game runs: beyond this many alive, an emitter makes new ones only as old ones end.
  static constexpr std::size_t kMaxLivingParticles = 10000;
  // And however many emitters a game makes, the particles of all of them together.
  static constexpr std::size_t kMaxParticlesTogether = 50000;
  // Particles alive now, of every emitter in every scene.
  static std::size_t ParticlesAlive();

  explicit TVornParticle(TVornBaseList* owner);
  ~TVornParticle() override;

  std::uint8_t GetCompoType() const override { return 14; }

  std::string GetSource() const override { return source_; }
  void SetSource(const std::string& value) override;
  std::uint8_t GetPartMotion() const override { return part_motion_; }
  void SetPartMotion(std::uint8_t value) override;
  long double GetParticleParam(int number) const override;
  void SetParticleParam(int number, long double value) override;
  std::int32_t GetAlpha() const override { return alpha_; }
  void SetAlpha(std::int32_t value) override;
  std::int32_t GetIndex() const override { return warm_up_; }
  void SetIndex(std::int32_t value) override { warm_up_ = value; }
  std::int32_t GetDuration() const override { return duration_; }
  void SetDuration(std::int32_t value) override { duration_ = value; }
  bool GetPaused() const override { return paused_ != 0; }
  void SetPaused(bool value) override { paused_ = value ? 1 : 0; }
  std::string GetOnIdle() const override { return on_idle_; }
  void SetOnIdle(const std::string& value) override { on_idle_ = value; }
  bool GetPlaying() const override;
  void AssignExpression(TObjectExpression which, const TVornParser& source) override;

  // The film's particle track sets (or drops, with nullopt) the parameter record.
  void SetParam(const TVornParticleParam& param);
  void DropParam();
  const TVornParticleParam* Param() const { return param_.get(); }

  bool Tick() override;
  // Moves the particles by n steps and, when emitting, fills the time up with new particles.
  void Emit(std::int64_t n, bool emitting);
  void ReleaseSurfaces() override;
  void RestoreSurfaces() override;

  TRunState RunState() const { return state_; }
  std::int64_t NextEmission() const { return next_emission_; }
  // The living particles in creation order.
  std::vector<TVornParticleImages*> Particles() const;
  TVornImageList& Frames() const { return *frames_; }
  TParticleFilm* Motion() const { return motion_.get(); }

 protected:
  std::int64_t SavedRecordBytes() const override;
  void SaveClassFields(TStream& stream) const override;
  void LoadClassFields(TStream& stream, std::int32_t version) override;

 private:
  void DeleteParticles();
  // Drops the particles that left the list since the last tick.
  void PruneParticles();
  // Fills the time up to the next emission with new particles, r the ms left in the tick.
  void EmitParticles(std::int64_t r, TVornParticleImages*& unfinished);
  void MakeParticle(std::int32_t x, std::int32_t y, std::int64_t r, TVornParticleImages*& unfinished);
  std::int64_t Step() const;

  TRunState state_ = kRestart;
  std::unique_ptr<TVornParser> x_expression_;
  std::unique_ptr<TVornParser> y_expression_;
  std::unique_ptr<TVornParser> interval_expression_;
  // What each of the three takes in the record beyond an empty expression.
  std::array<std::int64_t, 3> expression_bytes_{};
  std::unique_ptr<TVornParticleParam> param_;
  std::string source_;
  // Shared with the particles, which may outlive a change of source while they wait for deletion.
  std::shared_ptr<TVornImageList> frames_;
  std::vector<TObjectHandle> particles_;
  std::uint8_t part_motion_;
  std::array<TExtended, 3> params_{};
  std::int32_t alpha_;
  std::int64_t next_emission_ = 0;
  std::int64_t accumulator_ = 0;
  std::int32_t warm_up_ = 0;
  std::string on_idle_;
  std::uint8_t paused_ = 0;
  std::int32_t duration_ = 0;
  std::shared_ptr<TParticleFilm> motion_;
  bool ceiling_told_ = false;
  bool refusal_told_ = false;
};

}  // namespace vorn
