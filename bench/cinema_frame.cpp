// One frame of a cinema playing a nested 640 x 480 film (background colour, 50 moving boxes) at
// (80, 60) in an 800 x 600 scene: the scene's tick and paint, the film area dirty every frame.
// Targets, against a copy of the film area's 640 x 480 x 4 bytes in the same run: the frame at
// most 6 times the copy; with 8 small controls elsewhere on the layer repainting every frame, at
// most 1.3 times the frame without them (their rectangles miss the cinema, so the nested scene
// is not painted again for them).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "components/box.h"
#include "components/vorn_base_list.h"
#include "engine/engine_values.h"
#include "engine/script_files.h"
#include "fixture/motion_fixture.h"
#include "motion/vorn_cinema.h"
#include "support/motion/test_tracks.h"

namespace {

constexpr int kFilmWidth = 640;
constexpr int kFilmHeight = 480;
constexpr int kBoxes = 50;
constexpr std::int32_t kFilmTicks = 6000;

struct TCinemaScene {
  explicit TCinemaScene(int small_controls) : previous_files(vorn::SetScriptFiles(&files)) {
    vorn::fixture::MotionFixture film;
    film.width = kFilmWidth;
    film.height = kFilmHeight;
    film.color = 0x202020;
    for (int i = 0; i < kBoxes; ++i) {
      film.tracks.push_back(vorn::testing::BoxFixtureTrack(kFilmTicks, -1, vorn::TPoint{i * 12, 0},
                                                           vorn::TPoint{i * 12, kFilmHeight - 20}));
    }
    files.files["film.vmn"] = vorn::fixture::WriteMotionFixture(film);
    scene.SetWidth(800);
    scene.SetHeight(600);
    scene.SetColor(0x00FF00);
    cinema = vorn::CreateObject<vorn::TVornCinema>(scene);
    cinema->SetParent(scene.GetBase(0));
    cinema->SetLeft(80);
    cinema->SetTop(60);
    cinema->SetSource("film.vmn");
    cinema->SetRepeat(true);
    vorn::FrameDelta = 17;
    scene.Tick();
    vorn::TVornBaseList& nested = *cinema->NestedScene();
    for (int i = 0; i < nested.GetObjectCount(); ++i) {
      if (auto* box = dynamic_cast<vorn::TVornBox*>(nested.GetObject(i))) {
        box->SetWidth(10);
        box->SetHeight(20);
        box->SetColor(0x0000FF + i * 0x000400);
      }
    }
    for (int i = 0; i < small_controls; ++i) {
      vorn::TVornBox* box = vorn::CreateObject<vorn::TVornBox>(scene);
      box->SetParent(scene.GetBase(0));
      box->SetBounds(4 + i * 90, 560, 20, 20);
      box->SetColor(0xFF0000);
      small.push_back(box);
    }
    Frame();
  }
  ~TCinemaScene() {
    scene.ResetScene();
    vorn::SetScriptFiles(previous_files);
  }

  void Frame() {
    for (vorn::TVornBox* box : small) box->SetLeft(box->GetLeft() ^ 1);
    scene.Tick();
    scene.Paint();
    scene.GetBase(0)->DirtyRects().Clear();
    scene.GetBase(1)->DirtyRects().Clear();
  }

  vorn::testing::TScopedTestTracks tracks;
  vorn::TMemoryScriptFiles files;
  vorn::TScriptFiles* previous_files;
  vorn::TVornBaseList scene;
  vorn::TVornCinema* cinema = nullptr;
  std::vector<vorn::TVornBox*> small;
};

void BM_CinemaFrame(benchmark::State& state) {
  TCinemaScene frame(static_cast<int>(state.range(0)));
  for (auto _ : state) frame.Frame();
  benchmark::DoNotOptimize(frame.scene.GetSceneSurface());
}
BENCHMARK(BM_CinemaFrame)->Arg(0)->Arg(8);

// The reference: the bytes of the film area copied once.
void BM_CopyFilmArea(benchmark::State& state) {
  std::vector<std::uint8_t> from(std::size_t{kFilmWidth} * kFilmHeight * 4, 7);
  std::vector<std::uint8_t> to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(to.data());
}
BENCHMARK(BM_CopyFilmArea);

}  // namespace
