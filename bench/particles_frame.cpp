// One frame (scene tick, then the paint of the layer's dirty rectangles) of an 800 x 600 emitter
// whose parameter record keeps about 2,000 particles alive: 16 x 16 frames with an alpha plane,
// drawn at alpha 128. Snow falls and the twister rises at the same speed, so both hold the same
// number once a life of frames has passed; Snow/2 halves the interval. Against a memcpy of the
// 800 x 600 x 4-byte frame in the same run (FrameCopy). Targets: snow at most 60 times the copy,
// the twister at most 1.5 times snow, 4,000 particles at most 2.2 times the time of 2,000. Each
// reports its live count.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_screen.h"
#include "frame_copy.h"
#include "memory_pictures.h"
#include "components/pelk_collection.h"
#include "components/vorn_base_list.h"
#include "components/vorn_particle.h"
#include "engine/engine_values.h"
#include "engine/run_time_random.h"
#include "foundation/stream.h"
#include "foundation/vocabulary_codes.h"
#include "graphics/memory_dibx.h"
#include "graphics/pelk_frame_list.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSide = 16;
// Pixels a particle travels per particle step: 600 / 1.2 = 500 steps of life.
constexpr double kSpeed = 1.2;

// A round flake: opaque inside the circle, transparent outside.
std::vector<std::uint8_t> FlakeBytes() {
  vorn::TPelkFrameList list;
  vorn::TPelkFrame& frame = list.AddFrame();
  frame.Composite().SetSize(kSide, kSide, 24);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const int dx = 2 * x - kSide + 1;
      const int dy = 2 * y - kSide + 1;
      frame.Composite().SetPixel(x, y, dx * dx + dy * dy < kSide * kSide ? 0xF0F8FFu : 0u);
    }
  }
  frame.TransparentPixel = 0;
  frame.MakeAlphaFromKey();
  vorn::TMemoryStream stream;
  list.SaveToStream(stream, vorn::kPelkZlib, 70);
  return stream.TakeBytes();
}

struct TParticleScene {
  TParticleScene(std::uint8_t kind, std::int32_t interval)
      : surface(kWidth, kHeight, 32), screen(surface), pictures(FlakeBytes(), &scene) {
    previous = vorn::PelkMan;
    vorn::PelkMan = &pictures;
    vorn::Randomize(7);
    vorn::FrameDelta = vorn::FrameWait;
    scene.SetScreen(&screen);
    scene.SetWidth(kWidth);
    scene.SetHeight(kHeight);
    emitter = vorn::CreateObject<vorn::TVornParticle>(scene);
    emitter->SetName("emitter");
    emitter->SetParent(scene.ActiveLayer());
    emitter->SetBounds(0, 0, kWidth, kHeight);
    emitter->SetSource("flake.pel");
    emitter->SetAlpha(128);
    emitter->SetPartMotion(kind);
    if (kind == vorn::PM_SNOW) {
      emitter->SetParticleParam(0, kSpeed);  // fall per step
      emitter->SetParticleParam(1, 20);      // sway
      emitter->SetParticleParam(2, 40);
      emitter->SetParam({0, -kSide, kWidth, 1, interval, 1});
    } else {
      emitter->SetParticleParam(0, kSpeed);  // rise per step
      emitter->SetParticleParam(1, 300);     // spiral diameter
      emitter->SetParticleParam(2, 0.05);    // turn per step
      emitter->SetParam({kWidth / 2, kHeight + kSide, 1, 1, interval, 1});
    }
    // A warm-up longer than a particle's life fills the emitter. A twister rises once per move
    // whatever the steps, so its warm-up particles all start near the bottom and would die
    // together a life later: a life of plain frames more reaches the steady count for both kinds.
    constexpr std::int32_t kLifeSteps = static_cast<std::int32_t>((kHeight + 2 * kSide) / kSpeed);
    emitter->SetIndex(kLifeSteps * vorn::FrameWait);
    scene.Tick();
    for (std::int32_t frame = 0; frame <= kLifeSteps; ++frame) scene.Tick();
    scene.ActiveLayer()->InvalidateAll();
    scene.Paint();
    scene.ActiveLayer()->DirtyRects().Clear();
  }
  ~TParticleScene() {
    scene.ResetScene();
    vorn::PelkMan = previous;
  }
  vorn::TMemoryDIBX surface;
  vorn::bench::TBenchScreen screen;
  vorn::TVornBaseList scene;
  vorn::bench::TMemoryPictures pictures;
  vorn::TPelkCollection* previous = nullptr;
  vorn::TVornParticle* emitter = nullptr;
};

void Frames(benchmark::State& state, std::uint8_t kind) {
  TParticleScene bench(kind, static_cast<std::int32_t>(state.range(0)));
  vorn::TVornBase& layer = *bench.scene.ActiveLayer();
  double living = 0;
  for (auto _ : state) {
    bench.scene.Tick();
    bench.scene.Paint();
    layer.DirtyRects().Clear();
    living += static_cast<double>(bench.emitter->Particles().size());
  }
  state.counters["living"] = state.iterations() > 0 ? living / static_cast<double>(state.iterations()) : 0.0;
}

// An interval of 4 ms gives four particles a step: 2,000 over a life of 500 steps; 2 ms, 4,000.
void Snow(benchmark::State& state) { Frames(state, vorn::PM_SNOW); }
BENCHMARK(Snow)->Arg(4)->Arg(2)->Unit(benchmark::kMicrosecond);

void Twister(benchmark::State& state) { Frames(state, vorn::PM_TWISTER); }
BENCHMARK(Twister)->Arg(4)->Unit(benchmark::kMicrosecond);

void FrameCopy(benchmark::State& state) { vorn::bench::CopyWholeFrame(state, kWidth, kHeight); }
BENCHMARK(FrameCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
