// One step and one paint of a fire on an 800 x 600 32-bit layer: 800 x 600 cells drawn unscaled
// (Unscaled) and 200 x 150 cells stretched four times each way (Stretched), against a memcpy of
// the 800 x 600 x 4-byte frame in the same run (FrameCopy). Targets: at most 20 times the copy
// unscaled, at most 12 times stretched. The table blits have no vector variant, so the plain
// loops are what is measured.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_screen.h"
#include "frame_copy.h"
#include "components/vorn_base_list.h"
#include "components/vorn_fire.h"
#include "engine/engine_values.h"
#include "engine/run_time_random.h"
#include "graphics/colour_tables.h"
#include "graphics/memory_dibx.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

struct TFireScene {
  TFireScene(int cells_x, int cells_y, int zoom) : surface(kWidth, kHeight, 32), screen(surface) {
    vorn::BuildGreyTables(32);
    vorn::Randomize(7);
    scene.SetScreen(&screen);
    scene.SetWidth(kWidth);
    scene.SetHeight(kHeight);
    fire = vorn::CreateObject<vorn::TVornFire>(scene);
    fire->SetParent(scene.ActiveLayer());
    fire->SetOrigWidth(cells_x);
    fire->SetOrigHeight(cells_y);
    fire->SetZoomX(zoom);
    fire->SetZoomY(zoom);
    // The first ticks build the tables and let the flames climb before anything is measured.
    vorn::FrameDelta = 40;
    for (int i = 0; i < 60; ++i) fire->Tick();
  }
  ~TFireScene() { scene.ResetScene(); }
  vorn::TMemoryDIBX surface;
  vorn::bench::TBenchScreen screen;
  vorn::TVornBaseList scene;
  vorn::TVornFire* fire = nullptr;
};

void FireFrame(benchmark::State& state, int cells_x, int cells_y, int zoom) {
  TFireScene bench(cells_x, cells_y, zoom);
  if (bench.fire->GetWidth() != kWidth || bench.fire->GetHeight() != kHeight) {
    state.SkipWithError("the fire does not cover the layer");
    return;
  }
  for (auto _ : state) {
    bench.fire->Step();
    bench.fire->Paint();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void Unscaled(benchmark::State& state) { FireFrame(state, kWidth, kHeight, 256); }
BENCHMARK(Unscaled)->Unit(benchmark::kMicrosecond);

void Stretched(benchmark::State& state) { FireFrame(state, kWidth / 4, kHeight / 4, 1024); }
BENCHMARK(Stretched)->Unit(benchmark::kMicrosecond);

void FrameCopy(benchmark::State& state) { vorn::bench::CopyWholeFrame(state, kWidth, kHeight); }
BENCHMARK(FrameCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
