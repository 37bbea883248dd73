// One frame of a cinema playing a nested 640 x 480 film (background colour, 50 moving boxes) at
// (80, 60) in an 800 x 600 scene: the scene's tick and paint, the film area dirty every frame (the
// cinema is invalidated before each frame, so the whole nested scene is painted and copied). Targets, against a copy of
// the film area's 640 x 480 x 4 bytes in the same run: the frame at most 6 times the copy; with 8
// small controls elsewhere on the layer repainting every frame, at most 1.3 times the frame
// without them (their rectangles miss the cinema, so the nested scene is not painted again for
// them).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "components/box.h"
#include "components/vorn_base_list.h"
#include "engine/engine_values.h"
#include "engine/script_files.h"
#include "fixture/motion_fixture.h"
#include "graphics/custom_dibx.h"
#include "motion/vorn_cinema.h"

namespace {

constexpr int kFilmWidth = 640;
constexpr int kFilmHeight = 480;
constexpr int kBoxes = 50;
// The boxes run down the film in 256 ticks; the film repeats.
constexpr std::int32_t kFilmTicks = 256;
constexpr std::uint8_t kBoxTrack = 2;

vorn::fixture::MotionFixtureTrack BoxTrack(const vorn::fixture::MotionFixtureBoxPart& part) {
  vorn::fixture::MotionFixtureTrack track;
  track.type = kBoxTrack;
  track.length = kFilmTicks;
  track.ownPart = vorn::fixture::BoxTrackPart(part, 108);
  return track;
}

struct TCinemaScene {
  explicit TCinemaScene(int small_controls) : previous_files(vorn::SetScriptFiles(&files)) {
    vorn::fixture::MotionFixture film;
    film.width = kFilmWidth;
    film.height = kFilmHeight;
    film.color = 0x202020;
    for (int i = 0; i < kBoxes; ++i) {
      vorn::fixture::MotionFixtureBoxPart box;
      box.fromX = box.toX = i * 12;
      box.toY = kFilmHeight - 20;
      box.fromWidth = box.toWidth = 10;
      box.fromHeight = box.toHeight = 20;
      box.fromColor = box.toColor = 0x0000FF + i * 0x000400;
      film.tracks.push_back(BoxTrack(box));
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
    cinema->Invalidate();
    for (vorn::TVornBox* box : small) box->SetLeft(box->GetLeft() ^ 1);
    scene.Tick();
    for (const vorn::TRect& r : scene.GetBase(0)->DirtyRects().Rects()) {
      dirty_pixels += std::int64_t{r.right - r.left} * (r.bottom - r.top);
    }
    scene.Paint();
    scene.GetBase(0)->DirtyRects().Clear();
    scene.GetBase(1)->DirtyRects().Clear();
  }

  vorn::TMemoryScriptFiles files;
  vorn::TScriptFiles* previous_files;
  vorn::TVornBaseList scene;
  vorn::TVornCinema* cinema = nullptr;
  std::vector<vorn::TVornBox*> small;
  std::int64_t dirty_pixels = 0;
};

void BM_CinemaFrame(benchmark::State& state) {
  TCinemaScene frame(static_cast<int>(state.range(0)));
  if (frame.cinema->NestedScene()->GetObjectCount() < kBoxes) {
    state.SkipWithError("the film did not make its boxes");
    return;
  }
  // The film must reach the scene's picture: its background right of the boxes.
  vorn::TCustomDIBX* picture = frame.scene.GetSceneSurface();
  if (picture == nullptr ||
      picture->GetPixel(80 + 630, 60 + 470) != static_cast<std::uint32_t>(picture->ColorToPixel(0x202020))) {
    state.SkipWithError("the film is not on the scene's picture");
    return;
  }
  frame.dirty_pixels = 0;
  for (auto _ : state) frame.Frame();
  // Share of the film area the layer repaints a frame: at least 1.
  state.counters["dirty_share"] = static_cast<double>(frame.dirty_pixels) /
                                  (static_cast<double>(state.iterations()) * kFilmWidth * kFilmHeight);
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
