/*
 * Checks the particle emitter and its particles against hand-worked timings, replayed random draws
 * and saved records. Each test builds an emitter with MakeEmitter in a world whose every Tick
 * advances S milliseconds. The emitter's Tick counts down to its next emission, places new
 * particles from its appear expressions or its parameter record, and moves them. Motion tests seed
 * the shared generator, call MakeParticle, reseed with the same value and replay the draws, so the
 * expected positions come from the same random numbers. Other tests cover the living-particle
 * ceilings, refused memory, film sources, painting by dirty rectangles and records of several
 * versions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "components/drawn_control_fixture.h"
#include "components/vorn_base_list.h"
#include "components/vorn_image_list.h"
#include "components/vorn_particle.h"
#include "engine/build_vorn_parser.h"
#include "engine/engine_values.h"
#include "engine/extended_float.h"
#include "engine/run_time_random.h"
#include "engine/vorn_parser.h"
#include "fixture/scene_record_writer.h"
#include "foundation/memory_gate.h"
#include "foundation/stream.h"
#include "foundation/vocabulary_codes.h"
#include "support/log_recorder.h"
#include "support/record_bytes.h"
#include "support/recording_film.h"
#include "support/script_expression.h"

namespace vorn {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// Every world Tick advances S milliseconds. The countdown in
// TheFirstEmissionLeavesRNegativeAndMovesNothing goes from 100 after the first tick to 4 after six
// more, which pins S at 16. Particle ages come out as multiples of it.
constexpr std::int32_t S = FrameWait;

// The returned pointer is a temporary of the calling statement, so dereferencing it inside an
// AssignExpression call keeps the parser alive for that call.
std::unique_ptr<TVornParser> Compiled(std::string_view text) { return testing::CompiledExpression(text); }

// Expected coordinates are rounded with this. std::nearbyint follows the current rounding mode,
// which by default takes halves to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
std::int32_t Round(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

class ParticleTest : public ::testing::Test {
 protected:
  // Registers a two-frame picture of 4 by 2 pixels before Start, so an emitter whose source is
  // dot.pel finds two frames and makes particles 4 pixels wide.
  void SetUp() override {
    test::TPictureFrame dot;
    dot.width = 4;
    dot.height = 2;
    w.world.AddPicture("dot.pel", {dot, dot});
    w.Start();
  }
  // Builds a 200 by 150 emitter named em. An empty interval leaves the delay expression
  // unassigned, while empty x or y are still compiled and assigned.
  TVornParticle* MakeEmitter(std::uint8_t kind = PM_SNOW, std::string_view interval = "100", std::string_view x = "10",
                             std::string_view y = "20") {
    auto* emitter = w.Make<TVornParticle>();
    emitter->SetName("em");
    emitter->SetBounds(0, 0, 200, 150);
    emitter->SetPartMotion(kind);
    if (!interval.empty()) emitter->AssignExpression(TObjectExpression::kParticleDelay, *Compiled(interval));
    emitter->AssignExpression(TObjectExpression::kParticleAppearX, *Compiled(x));
    emitter->AssignExpression(TObjectExpression::kParticleAppearY, *Compiled(y));
    return emitter;
  }
  // A particle of the emitter made by hand at (x, y) with the parameters, started.
  TVornParticleImages* MakeParticle(TVornParticle& emitter, std::uint8_t kind, std::array<double, 3> p, int x,
                                    int y) {
    // Tests seed the generator just before this call and replay the same draws afterwards, so
    // nothing between the seeding and Start may draw random numbers of its own.
    auto* particle = CreateObject<TVornParticleImages>(w.Scene());
    particle->Attach(emitter, nullptr, nullptr, kind);
    particle->SetParent(&emitter);
    particle->SetLeft(x);
    particle->SetTop(y);
    // Indices 0 to 2 are the only ones kept; CreationValuesAndSetters shows that others are
    // ignored.
    for (int i = 0; i < 3; ++i) particle->SetParticleParam(i, p[static_cast<std::size_t>(i)]);
    particle->Start();
    return particle;
  }
  // One drawn world per test, stepping S milliseconds per Tick, holds every emitter and particle
  // the test makes.
  test::TDrawnWorld w{S};
};

// Parameter indices outside 0 to 2 are dropped on write and read back as 0. A first Tick moves the
// emitter to emitting, and only a different kind sends it back to restart.
TEST_F(ParticleTest, CreationValuesAndSetters) {
  auto* emitter = w.Make<TVornParticle>();
  EXPECT_EQ(emitter->GetCompoType(), LT_PARTICLE);
  EXPECT_EQ(emitter->GetPartMotion(), PM_SNOW);
  EXPECT_EQ(emitter->GetAlpha(), 255);
  EXPECT_EQ(emitter->GetIndex(), 0);
  EXPECT_EQ(emitter->GetDuration(), 0);
  EXPECT_TRUE(emitter->GetPlaying());
  emitter->SetParticleParam(1, 2.5L);
  emitter->SetParticleParam(3, 9.0L);
  emitter->SetParticleParam(-1, 9.0L);
  EXPECT_EQ(emitter->GetParticleParam(1), 2.5L);
  EXPECT_EQ(emitter->GetParticleParam(3), 0.0L);
  EXPECT_EQ(emitter->GetParticleParam(-1), 0.0L);
  emitter->Tick();
  EXPECT_EQ(emitter->RunState(), TVornParticle::kEmitting);
  emitter->SetPartMotion(PM_SNOW);
  EXPECT_EQ(emitter->RunState(), TVornParticle::kEmitting) << "an equal kind changes nothing";
  emitter->SetPartMotion(PM_STAR);
  EXPECT_EQ(emitter->RunState(), TVornParticle::kRestart);
  emitter->SetPaused(true);
  EXPECT_FALSE(emitter->GetPlaying());
}

TEST_F(ParticleTest, TheFirstEmissionLeavesRNegativeAndMovesNothing) {
  TVornParticle* emitter = MakeEmitter(PM_FLUFF);
  emitter->Tick();
  ASSERT_EQ(emitter->Particles().size(), 1u);
  TVornParticleImages* first = emitter->Particles()[0];
  EXPECT_EQ(first->GetLeft(), 10);
  EXPECT_EQ(first->GetTop(), 20);
  EXPECT_EQ(first->Age(), 0);
  EXPECT_EQ(first->GetIgnoreMouse(), IM_ALL);
  // The particle's name starts with the emitter's name between two \x01 bytes; rfind from position
  // 0 tests only that prefix.
  EXPECT_EQ(first->GetName().rfind("\x01" "em\x01", 0), 0u);
  // Particles are left out of the saved scene.
  EXPECT_FALSE(first->IsSavedInScene());
  // Six more ticks of 16 ms take the countdown from 100 to 4 without emitting, and the first
  // particle ages by 6 * S = 96 ms.
  EXPECT_EQ(emitter->NextEmission(), 100);
  for (int i = 0; i < 6; ++i) emitter->Tick();
  EXPECT_EQ(emitter->NextEmission(), 4);
  EXPECT_EQ(emitter->Particles().size(), 1u);
  EXPECT_EQ(first->Age(), 6 * S);
  emitter->Tick();  // next -12: one particle, r = 16 - 100 = -84, not moved
  ASSERT_EQ(emitter->Particles().size(), 2u);
  // The countdown carries its overshoot: -12 + 100 = 88.
  EXPECT_EQ(emitter->NextEmission(), 88);
  EXPECT_EQ(emitter->Particles()[1]->Age(), 0);
}

TEST_F(ParticleTest, ABirthBeforeTheTickEndsIsMovedByItsWholeSteps) {
  // Warm-up 40 ms with interval 10: n = 2, r = 32 at the start; births at r = 22, 12, 2, -8.
  TVornParticle* emitter = MakeEmitter(PM_TWISTER, "10", "50", "100");
  // Parameter 0 of a twister is its rise per move, so a moved particle sits at 100 - 3 = 97.
  emitter->SetParticleParam(0, 3.0L);
  // SetIndex sets the warm-up time in milliseconds, which the first Tick makes up at once.
  emitter->SetIndex(40);
  emitter->Tick();
  const std::vector<TVornParticleImages*> p = emitter->Particles();
  ASSERT_EQ(p.size(), 4u);
  // r >= S: one step; 0 < r < S: a move by 0 steps still lifts a twister by parameter 1; r < 0: no move.
  EXPECT_EQ(p[0]->Age(), S);
  EXPECT_EQ(p[0]->GetTop(), 97);
  EXPECT_EQ(p[1]->Age(), 0);
  EXPECT_EQ(p[1]->GetTop(), 97);
  EXPECT_EQ(p[2]->GetTop(), 97);
  EXPECT_EQ(p[3]->GetTop(), 100);
}

TEST_F(ParticleTest, AnIntervalOf1OrLessGivesOneParticlePer2Ms) {
  // An interval of -5 counts as 2 ms. The first Tick emits one particle, and the next tick's 16 ms
  // emit S / 2 = 8 more.
  TVornParticle* emitter = MakeEmitter(PM_SNOW, "-5");
  emitter->Tick();
  EXPECT_EQ(emitter->Particles().size(), 1u);
  emitter->Tick();
  EXPECT_EQ(emitter->Particles().size(), 1u + S / 2);
}

TEST_F(ParticleTest, WithoutAnIntervalTheNextComesAfterOneStep) {
  // With no delay, x or y expressions, the particle appears at 0 and the countdown is one step, so
  // each Tick emits one particle.
  TVornParticle* emitter = MakeEmitter(PM_SNOW, "", "", "");
  emitter->Tick();
  ASSERT_EQ(emitter->Particles().size(), 1u);
  EXPECT_EQ(emitter->Particles()[0]->GetLeft(), 0);
  EXPECT_EQ(emitter->NextEmission(), S);
  emitter->Tick();
  EXPECT_EQ(emitter->Particles().size(), 2u);
}

TEST_F(ParticleTest, TheParameterRecordPlacesAndTimesTheParticles) {
  TVornParticle* emitter = MakeEmitter(PM_FLUFF);
  emitter->SetParam({30, 40, 5, 1, 1, 0});  // interval 1 is raised to 2
  // The emitter's draws are replayed below from the same seed. For each particle they come in this
  // order: the x spread, two draws that come out 0 here, and the fluff's start value. A change to
  // that order shifts every later expected left.
  Randomize(3);
  emitter->Tick();
  emitter->Tick();
  const auto p = emitter->Particles();
  ASSERT_EQ(p.size(), 1u + S / 2);
  Randomize(3);
  std::vector<std::int32_t> xs;
  for (std::size_t i = 0; i < p.size(); ++i) {
    xs.push_back(30 + Random(5));
    EXPECT_EQ(Random(1), 0);
    EXPECT_EQ(Random(0), 0);
    RandomReal();  // the fluff's start
  }
  for (std::size_t i = 0; i < p.size(); ++i) {
    // Each origin y stays at the record's 40, while each left is 30 plus its replayed spread.
    EXPECT_EQ(p[i]->Origin().y, 40);
    EXPECT_EQ(p[i]->GetLeft(), xs[i]) << i;
  }
}

TEST_F(ParticleTest, NoneEmitsNothingAndIsNeverDeleted) {
  TVornParticle* emitter = MakeEmitter(PM_NONE);
  // A none-kind emitter's Tick returns false every time and emits nothing.
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(emitter->Tick());
  EXPECT_TRUE(emitter->Particles().empty());
}

TEST_F(ParticleTest, DurationStopsTheEmissionThenTheEmitterGoes) {
  TVornParticle* emitter = MakeEmitter(PM_SNOW, "100", "10", "140");
  emitter->SetParticleParam(0, 2.0L);
  emitter->SetDuration(3000);
  int ticks = 0;
  // Scene ticks stop at draining; the bound of 1000 keeps a failing run from looping forever.
  while (emitter->RunState() != TVornParticle::kDraining && ticks < 1000) {
    w.Scene().Tick();
    ++ticks;
  }
  // The 3000 ms duration takes integer (3000 + 15) / 16 = 188 ticks, and one more reaches
  // draining: 189.
  EXPECT_EQ(ticks, (3000 + S - 1) / S + 1);
  const std::size_t left = emitter->Particles().size();
  EXPECT_GT(left, 0u);
  int more = 0;
  // Particles are still alive at draining. The emitter is then expected to leave the scene once
  // they are gone, which takes under 20 ticks with y at 140 and parameter 0 of 2.
  while (w.Scene().FindControl("em") != nullptr && more < 1000) {
    w.Scene().Tick();
    ++more;
  }
  EXPECT_EQ(w.Scene().FindControl("em"), nullptr);
  EXPECT_LT(more, 20);
}

TEST_F(ParticleTest, AWarmUpShowsASecondOfSpreadParticles) {
  test::LogRecorder log;
  TVornParticle* emitter = MakeEmitter(PM_FLUFF, "100", "0", "140");
  emitter->SetParticleParam(1, 1.0L);
  emitter->SetParticleParam(2, 1.0L);
  // A warm-up of 1000 ms at interval 100 makes ten particles in one Tick. The oldest has flown
  // furthest, so each left is smaller than the one before.
  emitter->SetIndex(1000);
  emitter->Tick();
  const auto p = emitter->Particles();
  ASSERT_EQ(p.size(), 10u);
  for (std::size_t i = 1; i < p.size(); ++i) EXPECT_GT(p[i - 1]->GetLeft(), p[i]->GetLeft());
  // With S = 16, integer division gives 892 / 16 = 55 steps, so the oldest particle is 880 ms old.
  EXPECT_EQ(p[0]->Age(), (992 - 100) / S * S);
  // A warm-up that stays within the ceilings logs nothing.
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ParticleTest, AnEndlessWarmUpMakesOnlyItsLast200Seconds) {
  test::LogRecorder log;
  TVornParticle* emitter = MakeEmitter(PM_STAR, "2", "100", "75");
  emitter->SetParticleParam(1, 1.0L);
  // The largest 32-bit warm-up is cut to its last 200000 ms. Interval 2 over that span would still
  // give 100000 particles, far past the ceiling.
  emitter->SetIndex(2147483647);
  emitter->Tick();
  const auto p = emitter->Particles();
  // The living particles' ceiling comes first.
  EXPECT_EQ(p.size(), TVornParticle::kMaxLivingParticles);
  for (const TVornParticleImages* particle : p) ASSERT_LE(particle->Age(), 200000);
  // Two lines are logged, one of them the living-particle ceiling of em.
  EXPECT_EQ(log.Lines().size(), 2u);
  EXPECT_TRUE(log.Contains("particle emitter em: 10000 particles alive"));
  emitter->DeleteObject();  // one pass over the subtree
}

// Stars of parameter 1 never end: an emitter keeps at most its ceiling of them alive, says so once,
// and makes new ones only as old ones end.
TEST_F(ParticleTest, LivingParticlesStopAtTheCeilingToldOnceAndMoreComeAsTheyEnd) {
  test::LogRecorder log;
  TVornParticle* emitter = MakeEmitter(PM_STAR, "2", "100", "75");
  emitter->SetParticleParam(1, 1.0L);
  emitter->SetIndex(2 * TVornParticle::kMaxLivingParticles + 100);  // warm-up time for 50 past the ceiling
  emitter->Tick();
  ASSERT_EQ(emitter->Particles().size(), TVornParticle::kMaxLivingParticles);
  emitter->Tick();
  EXPECT_EQ(emitter->Particles().size(), TVornParticle::kMaxLivingParticles);
  // A tick's time makes S / 2 of them: room for 8 is filled in one.
  std::vector<TVornParticleImages*> particles = emitter->Particles();
  for (std::size_t i = 0; i < S / 2; ++i) particles[i * 100]->DeleteObject();
  emitter->Tick();
  particles = emitter->Particles();
  EXPECT_EQ(particles.size(), TVornParticle::kMaxLivingParticles);
  // The newest particle was made in this tick, so it is at most one step old.
  EXPECT_LE(particles.back()->Age(), S);
  // Reaching and holding the ceiling over three ticks logs its message only once.
  EXPECT_EQ(log.Lines(),
            std::vector<std::string>{"particle emitter em: 10000 particles alive; new ones are made only as these end"});
  emitter->DeleteObject();  // one pass over the subtree
}

// However many emitters a game makes, their particles together stay under one ceiling: the
// emitter that reaches it says so once and makes more only as particles end.
TEST_F(ParticleTest, ManyEmittersTogetherStopAtTheSharedCeiling) {
  test::LogRecorder log;
  // Each emitter fills to the living ceiling, so two more emitters than the shared ceiling holds
  // make sure the last ones meet that shared ceiling.
  constexpr std::size_t kEmitters = TVornParticle::kMaxParticlesTogether / TVornParticle::kMaxLivingParticles + 2;
  std::vector<TVornParticle*> emitters;
  for (std::size_t i = 0; i < kEmitters; ++i) {
    TVornParticle* emitter = MakeEmitter(PM_STAR, "2", "100", "75");
    emitter->SetName("em" + std::to_string(i));
    emitter->SetParticleParam(1, 1.0L);
    emitter->SetIndex(2 * TVornParticle::kMaxLivingParticles + 100);
    emitter->Tick();
    emitters.push_back(emitter);
  }
  std::size_t together = 0;
  for (TVornParticle* emitter : emitters) together += emitter->Particles().size();
  EXPECT_EQ(together, TVornParticle::kMaxParticlesTogether);
  // ParticlesAlive is one count over every emitter; deleting all the emitters brings it back to 0.
  EXPECT_EQ(TVornParticle::ParticlesAlive(), TVornParticle::kMaxParticlesTogether);
  EXPECT_TRUE(log.Contains("particles of all emitters alive; new ones are made only as these end"));
  for (TVornParticle* emitter : emitters) emitter->DeleteObject();
  EXPECT_EQ(TVornParticle::ParticlesAlive(), 0u);
}

// A tick's particles are made inside a scope: one that cannot be given its memory keeps the
// particles made so far, each whole, leaves none half made, and is told once.
TEST_F(ParticleTest, ATickRefusedItsMemoryKeepsWholeParticlesAndIsToldOnce) {
  if (!TAllocationDrill::GateActive()) GTEST_SKIP() << "the sanitizer's runtime owns operator new";
  // Placed and timed by a parameter record, so that no expression of the emitter runs.
  const auto stars = [this] {
    TVornParticle* emitter = MakeEmitter(PM_STAR, "", "", "");
    emitter->SetParam({100, 75, 0, 0, 2, 0});
    emitter->SetParticleParam(1, 1.0L);
    emitter->SetIndex(100);  // 50 particles in the first tick
    return emitter;
  };
  test::LogRecorder log;
  TVornParticle* counted = stars();
  std::int64_t allocations = 0;
  {
    // A fail position of 0 only counts the allocations of a whole tick. The failing runs below
    // stop at the first allocation, at a third of that count and at two thirds of it.
    const TAllocationDrill drill(TMemoryScopeKind::kCommand, 0);
    counted->Tick();
    allocations = drill.Counted();
  }
  const std::size_t whole_tick = counted->Particles().size();
  // A near-full count is needed for the smaller counts of the failing runs to be compared against.
  ASSERT_GE(whole_tick, 49u);
  for (const std::int64_t fail_at : {std::int64_t{1}, allocations / 3, allocations * 2 / 3}) {
    SCOPED_TRACE(fail_at);
    TVornParticle* emitter = stars();
    // The scene's object count before the tick bounds what the failed tick may leave listed.
    const auto listed = static_cast<std::size_t>(w.Scene().GetObjectCount());
    {
      const TAllocationDrill drill(TMemoryScopeKind::kCommand, fail_at);
      emitter->Tick();
      EXPECT_TRUE(drill.Fired());
    }
    const std::vector<TVornParticleImages*> made = emitter->Particles();
    EXPECT_LT(made.size(), whole_tick);
    // Each particle kept hangs under its emitter.
    for (TVornParticleImages* particle : made) EXPECT_EQ(particle->GetParent(), emitter);
    // What the scene lists beyond the particles kept is the half-made one, on its way out.
    EXPECT_LE(static_cast<std::size_t>(w.Scene().GetObjectCount()), listed + made.size() + 1);
    // On the next tick, with memory back, the emitter goes on making particles.
    emitter->Tick();
    EXPECT_GT(emitter->Particles().size(), made.size());
  }
  // Three failing emitters log one line each; the counting run logs none.
  EXPECT_EQ(log.Lines().size(), 3u);
  EXPECT_TRUE(log.Contains("particle emitter em: more memory than the player gives the particles of one tick"));
}

// The moves of each kind, computed here from the rules with the same generator.
struct Expected {
  std::int32_t left, top;
  bool finished;
};

TEST_F(ParticleTest, SnowSwaysAndFalls) {
  TVornParticle* emitter = MakeEmitter();
  Randomize(11);
  TVornParticleImages* particle = MakeParticle(*emitter, PM_SNOW, {0.0, 5.0, 15.0}, 60, 10);
  Randomize(11);
  // Speed and sway amplitude are the snow's two draws at Start; the sway radius is parameter 1
  // plus that amplitude.
  const double speed = 0.02 + 0.02 * RandomReal();
  const double amp = RandomReal() * 10.0;
  double angle = 0;
  double fall = 0;
  std::int32_t top = 10;
  for (int step = 1; step <= 30; ++step) {
    particle->Move(1);
    angle += speed;
    fall += 0.1;  // parameter 1 of 0 falls 0.1 px per step
    // Ten sums of 0.1 in doubles stay just below 1, so the first carry comes at step 11. The top
    // of 12 after thirty steps confirms two carries.
    if (fall >= 1) {
      top += Round(fall);
      fall -= Round(fall);
    }
    EXPECT_EQ(particle->GetLeft(), Round(std::sin(angle) * (5.0 + amp)) + 60) << step;
    EXPECT_EQ(particle->GetTop(), top) << step;
  }
  EXPECT_EQ(top, 12);
  // 1380 steps at 0.1 px add 138, taking the top from 12 to 150, the emitter's height.
  particle->Move(1380);
  EXPECT_TRUE(particle->IsFinished()) << "at or below the emitter's height";
}

TEST_F(ParticleTest, StarRadiatesUntilItsLimit) {
  TVornParticle* emitter = MakeEmitter();
  Randomize(5);
  TVornParticleImages* particle = MakeParticle(*emitter, PM_STAR, {2.0, 1.5, 0.25}, 50, 40);
  Randomize(5);
  // The star's draws at Start: first its angle, then the factor that scales parameter 2 into its
  // turn per move.
  double angle = kTwoPi * RandomReal();
  // This is the expected starting radius for parameter 0 of 2.0; the first check confirms the
  // particle is placed at it before any move.
  double radius = 2.1;
  const double turn = 0.25 * (0.7 + 0.3 * RandomReal());
  EXPECT_EQ(particle->GetLeft(), 50 + Round(radius * std::cos(angle)));
  // The limit is the distance from the start to the emitter's far corner: hypot(150, 110), about
  // 186.
  const double limit = std::hypot(200.0 - 50, 150.0 - 40);
  for (const int n : {1, 1, 3, 2}) {
    particle->Move(n);
    // A move of n steps grows the radius by parameter 1 (1.5) n times but turns the angle only
    // once. The n - 1 extra growths come before placing and the last one after.
    if (n > 1) radius *= std::pow(1.5, n - 1);
    EXPECT_EQ(particle->GetLeft(), Round(std::cos(angle) * radius) + 50);
    EXPECT_EQ(particle->GetTop(), Round(std::sin(angle) * radius) + 40);
    radius *= 1.5;
    angle += turn;
    // After the moves of 1, 1, 3 and 2 steps, the radius is 2.1 * 1.5^7, about 35.9, still under
    // 186.
    EXPECT_EQ(particle->IsFinished(), radius >= limit);
  }
  while (!particle->IsFinished()) particle->Move(1);
  // From 35.9, five more growths of 1.5 pass 186, well within 30 steps.
  EXPECT_LT(particle->Age(), 30 * S);
}

TEST_F(ParticleTest, StarWithParameter2Of1NeverEndsAndAHugeOneEndsOutsideThe32BitRange) {
  TVornParticle* emitter = MakeEmitter();
  TVornParticleImages* still = MakeParticle(*emitter, PM_STAR, {3.0, 1.0, 0.1}, 50, 40);
  // Parameter 1 of 1 keeps the radius at its start, so the star never reaches its limit.
  for (int i = 0; i < 2000; ++i) still->Move(1);
  EXPECT_FALSE(still->IsFinished());
  emitter->SetWidth(2000000000);
  emitter->SetHeight(2000000000);
  // The limit is about 2.83e9 here, so only the radius's own range ends the first.
  TVornParticleImages* huge = MakeParticle(*emitter, PM_STAR, {2.2e9, 1.0, 0.1}, 0, 0);
  TVornParticleImages* large = MakeParticle(*emitter, PM_STAR, {2.1e9, 1.0, 0.1}, 0, 0);
  // Parameter 0 of 2.2e9 lies past the largest 32-bit value, about 2.147e9, and 2.1e9 lies below
  // it; only the first is expected to end after one move.
  huge->Move(1);
  large->Move(1);
  EXPECT_TRUE(huge->IsFinished());
  EXPECT_FALSE(large->IsFinished());
  // NaN compares false against every limit, yet the particle is expected to end after one move.
  TVornParticleImages* nan = MakeParticle(*emitter, PM_STAR, {std::numeric_limits<double>::quiet_NaN(), 1.0, 0.1}, 0, 0);
  nan->Move(1);
  EXPECT_TRUE(nan->IsFinished());
}

TEST_F(ParticleTest, FluffFliesOnAParabola) {
  TVornParticle* emitter = MakeEmitter();
  Randomize(2);
  TVornParticleImages* particle = MakeParticle(*emitter, PM_FLUFF, {0.05, 1.0, 3.0}, 20, 100);
  Randomize(2);
  // The fluff's single draw sets its speed, here 1 + 2 * RandomReal() px per step for parameters
  // 1.0 and 3.0.
  const double speed = 1.0 + 2.0 * RandomReal();
  double x = 20;
  double elapsed = 0;
  for (const int n : {1, 4, 10}) {
    particle->Move(n);
    x += n * speed;
    elapsed += n;
    EXPECT_EQ(particle->GetLeft(), Round(x));
    // Height is parameter 0 times the square of the total steps. After 15 steps, 0.05 * 225 =
    // 11.25, so the top is 100 - 11 = 89.
    EXPECT_EQ(particle->GetTop(), 100 - Round(0.05 * elapsed * elapsed));
    EXPECT_FALSE(particle->IsFinished());
  }
  particle->Move(100);
  // After 115 steps the expected rise, 0.05 * 115^2, is about 661 px.
  EXPECT_TRUE(particle->IsFinished());
  TVornParticleImages* back = MakeParticle(*emitter, PM_FLUFF, {0.0, -2.0, -2.0}, 20, 100);
  back->Move(10);
  // With parameters -2 and -2 the speed is -2 every step: 20 - 2 * 10 = 0.
  EXPECT_EQ(back->GetLeft(), 0);
  EXPECT_FALSE(back->IsFinished());
  back->Move(1);
  EXPECT_TRUE(back->IsFinished()) << "x + width = -2 < 0";
}

TEST_F(ParticleTest, TwisterTurnsWithDepthAndPriority) {
  TVornParticle* emitter = MakeEmitter();
  Randomize(9);
  TVornParticleImages* particle = MakeParticle(*emitter, PM_TWISTER, {2.0, 40.0, 0.5}, 100, 120);
  Randomize(9);
  // The twister's two draws at Start are its radius, between 19 and 20 here, and its turn speed,
  // between 0.25 and 0.5 per step.
  const double radius = 20.0 * (0.95 + 0.05 * RandomReal());
  const double speed = 0.25 * (1 + RandomReal());
  double angle = 0;
  double y = 120;
  for (const int n : {1, 3, 20, 1}) {
    particle->Move(n);
    angle += n * speed;
    if (angle > kTwoPi) angle -= kTwoPi;
    // g runs from 0.5 to 1. At angle 0 it is 1, giving zoom 256 and priority 1000; at angle pi it
    // is 0.5, giving zoom 128 and priority -1000.
    const double g = std::fabs(std::cos(angle / 2)) * 0.5 + 0.5;
    y -= 2.0;
    EXPECT_EQ(particle->GetZoomX(), Round(256 * g));
    EXPECT_EQ(particle->GetZoomY(), Round(256 * g));
    EXPECT_EQ(particle->GetLeft(), Round(g * std::sin(angle) * radius) + 100);
    EXPECT_EQ(particle->GetTop(), Round(y)) << "rises by parameter 1 once per move";
    EXPECT_EQ(particle->GetPriority(), Round((g - 0.5) / 0.5 * 2000 - 1000));
  }
  // Rising 2 px per move from 120 - 2 * 4 = 112, sixty more moves take the top to -8.
  for (int i = 0; i < 60; ++i) particle->Move(1);
  EXPECT_TRUE(particle->IsFinished());
}

// A moving twister invalidates the rectangle it was painted in and the one it ends in, not the
// places between: painting only the dirty rectangles, frame by frame, leaves the pixels a whole
// repaint gives, while the overlapping half-transparent particles turn, shrink and change order.
TEST_F(ParticleTest, TwisterFramesPaintedByTheirDirtyRectanglesEqualAWholeRepaint) {
  TVornParticle* emitter = MakeEmitter(PM_TWISTER);
  emitter->SetSource("dot.pel");
  emitter->SetAlpha(128);
  emitter->SetParticleParam(0, 0.7);
  emitter->SetParticleParam(1, 40);
  emitter->SetParticleParam(2, 0.3);
  // Placed by the parameter record at interval 12, enough particles overlap for the final check of
  // more than 20.
  emitter->SetParam({32, 50, 1, 1, 12, 1});
  Randomize(5);
  // A whole repaint first, so the dirty-rectangle frames start from correct pixels.
  w.PaintAll();
  std::size_t most = 0;
  for (int frame = 1; frame <= 160; ++frame) {
    w.Scene().Tick();
    w.Scene().Paint();
    // Clearing after each paint leaves the next frame to repaint only what its own moves dirtied.
    w.Scene().ActiveLayer()->DirtyRects().Clear();
    most = std::max(most, emitter->Particles().size());
    if (frame % 20 != 0) continue;
    std::vector<test::TRgb> painted;
    for (int y = 0; y < test::TPictureWorld::kHeight; ++y) {
      for (int x = 0; x < test::TPictureWorld::kWidth; ++x) painted.push_back(w.At(x, y));
    }
    // The whole repaint gives the reference and also becomes the base of the next twenty frames.
    w.PaintAll();
    std::size_t i = 0;
    int differ = 0;
    for (int y = 0; y < test::TPictureWorld::kHeight; ++y) {
      for (int x = 0; x < test::TPictureWorld::kWidth; ++x) differ += w.At(x, y) != painted[i++];
    }
    EXPECT_EQ(differ, 0) << "frame " << frame;
  }
  EXPECT_GT(most, 20u);
}

TEST_F(ParticleTest, AnUnknownKindFinishesAtOnce) {
  TVornParticle* emitter = MakeEmitter();
  // Kind 9 is no known motion. The particle is not finished at creation, its first Move, even of 0
  // steps, finishes it, and Tick then returns true.
  TVornParticleImages* particle = MakeParticle(*emitter, 9, {0.0, 0.0, 0.0}, 1, 1);
  EXPECT_FALSE(particle->IsFinished());
  particle->Move(0);
  EXPECT_TRUE(particle->IsFinished());
  EXPECT_TRUE(particle->Tick());
}

TEST_F(ParticleTest, FramesLoopAndAFinishedParticleLeavesTheList) {
  // An interval of 100000 ms keeps this to one particle, and parameter 0 of 50 makes it fall out
  // of the emitter within three more ticks.
  TVornParticle* emitter = MakeEmitter(PM_SNOW, "100000", "10", "20");
  emitter->SetParticleParam(0, 50.0L);
  emitter->SetSource("dot.pel");
  EXPECT_EQ(emitter->Frames().Count(), 2);
  w.Scene().Tick();
  ASSERT_EQ(emitter->Particles().size(), 1u);
  TVornParticleImages* particle = emitter->Particles()[0];
  // A new particle starts at frame 0 and takes the picture's width of 4 px.
  EXPECT_EQ(particle->GetIndex(), 0);
  EXPECT_EQ(particle->GetWidth(), 4);
  for (int i = 0; i < 3; ++i) w.Scene().Tick();
  EXPECT_TRUE(emitter->Particles().empty()) << "fell out of the emitter";
}

TEST_F(ParticleTest, ANewSourceDropsTheParticlesAndFrames) {
  TVornParticle* emitter = MakeEmitter(PM_SNOW, "2");
  emitter->SetSource("dot.pel");
  emitter->Tick();
  emitter->Tick();
  ASSERT_FALSE(emitter->Particles().empty());
  // The handle sees the particle until it is freed, which happens only at the end of the scene
  // step.
  const TObjectHandle old(emitter->Particles()[0]);
  // The same name in other letter case still counts as a new source.
  emitter->SetSource("DOT.PEL");
  EXPECT_TRUE(emitter->Particles().empty());
  EXPECT_EQ(emitter->GetChildCount(), 0);
  EXPECT_EQ(emitter->RunState(), TVornParticle::kRestart);
  EXPECT_NE(old.Get(), nullptr) << "freed at the end of the step";
  w.Scene().Tick();
  EXPECT_EQ(old.Get(), nullptr);
}

TEST_F(ParticleTest, AFilmSourceIsSharedAndBoundWithEachParticlesBasePoint) {
  testing::TRecordingFilmMaker films;
  // Each particle's film lasts 48 ms, three steps.
  films.particle_length = 3 * S;
  TVornParticle* emitter = MakeEmitter(PM_SNOW, "32", "10", "20");
  emitter->SetSource("fly.vmn");
  ASSERT_NE(emitter->Motion(), nullptr);
  // One load serves the emitter; its particles share that film.
  EXPECT_EQ(films.log.back(), "particle load fly.vmn");
  films.log.clear();
  emitter->Tick();
  emitter->Tick();
  // With interval 32, the first tick emits and the countdown goes 32, 16, 0 over the next two, so
  // the third tick makes the second particle.
  emitter->Tick();  // the second particle
  const auto p = emitter->Particles();
  ASSERT_EQ(p.size(), 2u);
  p[0]->Tick();
  // A particle's Tick binds the film at the emitter's appear point, sets the time to the
  // particle's age (32 ms after two more steps) and steps it.
  EXPECT_EQ(films.log, (std::vector<std::string>{"particle bind 10,20", "particle time 32", "particle step"}));
  // Moving the particle leaves the bound point at 10,20.
  p[0]->SetLeft(77);
  films.log.clear();
  p[1]->Tick();
  p[0]->Tick();
  EXPECT_EQ(films.log, (std::vector<std::string>{"particle bind 10,20", "particle time 0", "particle step",
                                                 "particle bind 10,20", "particle time 32", "particle step"}));
  emitter->Tick();
  // One more emitter tick makes the first particle 48 ms old, the film's length, so its Tick
  // reports it finished.
  EXPECT_TRUE(p[0]->Tick()) << "the film ended at 48 ms";
  EXPECT_EQ(emitter->Particles().size(), 1u);
  // Marking the shared film ended stops the emitter playing.
  films.particle_motions[0]->ended = true;
  EXPECT_FALSE(emitter->GetPlaying());
  emitter->DeleteObject();  // the films go before their maker
  EXPECT_EQ(films.log.back(), "particle free");
}

TEST_F(ParticleTest, RecordOfEachVersion) {
  // The fields after the warm-up exist only above 103.
  for (const std::int32_t version : {103, 104, 134}) {
    test::RecordBytes r;
    TMemoryStream expressions;
    // Three compiled expressions open the class record; the second, 6, is what places a particle's
    // origin y.
    Compiled("5")->SaveToStream(expressions);
    Compiled("6")->SaveToStream(expressions);
    Compiled("70")->SaveToStream(expressions);
    const auto* data = static_cast<const std::uint8_t*>(expressions.Memory());
    r.bytes.assign(data, data + expressions.Size());
    r.Str("dot.pel").U8(PM_FLUFF);
    for (std::uint8_t b : {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F}) r.U8(b);  // 1.5
    for (std::uint8_t b : {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0}) r.U8(b);  // -2
    for (int i = 0; i < 10; ++i) r.U8(0);                                    // 0
    r.I32(128).I32(500);                                                     // alpha, warm-up
    // Only above 103: a string, a pause byte of 1 and a duration of 3000.
    if (version > 103) r.Str("p.vsb:idle").U8(1).I32(3000);

    fixture::SavedScene saved;
    fixture::SavedComponent component;
    component.kind = LT_PARTICLE;
    component.name = "em";
    component.class_bytes = r.bytes;
    saved.layers[0].children.push_back(component);
    // The class bytes are wrapped in a scene record of the given version and loaded through the
    // scene.
    const std::vector<std::uint8_t> bytes = fixture::SceneRecordBytes(saved, version);
    TMemoryStream in;
    in.WriteBuffer(bytes.data(), bytes.size());
    in.SetPosition(0);
    w.Scene().LoadFromStream(in, version);
    auto* emitter = dynamic_cast<TVornParticle*>(w.Scene().FindControl("em"));
    ASSERT_NE(emitter, nullptr) << version;
    EXPECT_EQ(emitter->GetSource(), "dot.pel");
    EXPECT_EQ(emitter->Frames().Count(), 2);
    EXPECT_EQ(emitter->GetPartMotion(), PM_FLUFF);
    EXPECT_EQ(emitter->GetParticleParam(0), 1.5L);
    EXPECT_EQ(emitter->GetParticleParam(1), -2.0L);
    EXPECT_EQ(emitter->GetAlpha(), 128);
    EXPECT_EQ(emitter->GetIndex(), 500);
    EXPECT_EQ(emitter->GetDuration(), version > 103 ? 3000 : 0);
    EXPECT_EQ(emitter->GetPaused(), version > 103);
    // A loaded emitter starts from restart, and above 103 it is also paused, so it must be
    // unpaused before ticking.
    EXPECT_EQ(emitter->RunState(), TVornParticle::kRestart);
    emitter->SetPaused(false);
    emitter->Tick();
    ASSERT_FALSE(emitter->Particles().empty());
    EXPECT_EQ(emitter->Particles().back()->Origin().y, 6);
    if (version == 134) {
      // Paused again so the pause byte written matches the 1 in the record; the saved scene must
      // then hold the class bytes unchanged.
      emitter->SetPaused(true);
      TMemoryStream out;
      w.Scene().SaveToStream(out);
      const auto* written_data = static_cast<const std::uint8_t*>(out.Memory());
      const std::vector<std::uint8_t> written(written_data, written_data + out.Size());
      EXPECT_NE(std::search(written.begin(), written.end(), r.bytes.begin(), r.bytes.end()), written.end());
    }
  }
}

}  // namespace
}  // namespace vorn
