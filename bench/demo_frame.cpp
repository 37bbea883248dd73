// Whole frames of the player (input step, script step, tick, paint, present) over the busiest
// stretch of the demo story: the mask transition into scene two, with its snow, fire, wave, tile,
// gauge and revealing message and the Ogg loop fading in, at 800 x 600 on the headless back ends.
// The benchmark's time is the average frame of the stretch; the counter worst_us is its slowest
// frame. Targets, against a copy of one 800 x 600 x 4-byte frame in the same run: the average at
// most 50 times the copy, the worst at most 200 times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/player.h"
#include "engine/engine_values.h"
#include "fixture/demo_layout.h"
#include "fixture/demo_project.h"
#include "platform/headless_application.h"
#include "platform/headless_input_script.h"

namespace {

namespace demo = vorn::fixture::demo;
using Clock = std::chrono::steady_clock;

// The demo project in a folder of its own, gone with the object.
struct DemoFolder {
  DemoFolder()
      : root(std::filesystem::temp_directory_path() /
             ("vorn-demo-bench-" + std::to_string(Clock::now().time_since_epoch().count()))) {
    vorn::fixture::WriteDemoProject(root.string(), {});
    std::filesystem::create_directories(root / "exe");
  }
  ~DemoFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  std::filesystem::path root;
};

struct StretchTimes {
  double average_us = 0;
  double worst_us = 0;
};

// Plays the story up to the end of the mask transition and times each frame in it.
StretchTimes PlayThroughTheMask(const DemoFolder& folder) {
  constexpr auto last = static_cast<std::uint32_t>(demo::kSceneTwoStart + 2);
  std::filesystem::remove(folder.root / "data" / "save.dat");
  vorn::platform::HeadlessPlatform headless;
  headless.executable.set_path((folder.root / "exe" / "vornplayer").string());
  std::istringstream script(demo::InputScript());
  std::vector<vorn::platform::TimedInputEvent> events = vorn::platform::ParseInputScript(script, 100000);
  std::erase_if(events, [](const vorn::platform::TimedInputEvent& event) { return event.frame > last; });
  vorn::platform::HeadlessInputFeeder input(headless.application, std::move(events));
  headless.application.set_before_dispatch([&input](vorn::platform::Window&, bool waiting) {
    if (waiting) {
      input.PostNextFrame();
    } else {
      input.PostUpTo(static_cast<std::uint32_t>(vorn::FrameCount) + 1u);
    }
  });
  std::vector<double> frames_us;
  Clock::time_point previous = Clock::now();
  bool closing = false;
  headless.application.set_after_idle([&](vorn::platform::Window& window) {
    const Clock::time_point now = Clock::now();
    const auto frame = static_cast<std::uint32_t>(vorn::FrameCount);
    if (frame > static_cast<std::uint32_t>(demo::kMaskStart) && frame <= static_cast<std::uint32_t>(demo::kSceneTwoStart)) {
      frames_us.push_back(std::chrono::duration<double, std::micro>(now - previous).count());
    }
    previous = now;
    if (!closing && frame >= last) {
      window.PostClose();
      closing = true;
    }
  });
  vorn::platform::Platform services = headless.services();
  vorn::RunPlayer(services, {(folder.root / "data").string()}, vorn::PlayerOptions{1});
  StretchTimes times;
  if (frames_us.empty()) return times;
  for (const double us : frames_us) times.average_us += us;
  times.average_us /= static_cast<double>(frames_us.size());
  times.worst_us = *std::max_element(frames_us.begin(), frames_us.end());
  return times;
}

void BM_DemoMaskStretchFrame(benchmark::State& state) {
  const DemoFolder folder;
  double worst_us = 0;
  for (auto _ : state) {
    const StretchTimes times = PlayThroughTheMask(folder);
    state.SetIterationTime(times.average_us / 1e6);
    worst_us = std::max(worst_us, times.worst_us);
  }
  state.counters["worst_us"] = worst_us;
}
// Each iteration plays the story for seconds while reporting one frame's time: left to the minimum
// time, the library would ask for hundreds of plays.
BENCHMARK(BM_DemoMaskStretchFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

// The reference: one 800 x 600 frame of 4-byte pixels copied.
void BM_CopyFrame(benchmark::State& state) {
  std::vector<std::uint8_t> from(std::size_t{demo::kScreenWidth} * demo::kScreenHeight * 4, 7);
  std::vector<std::uint8_t> to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(to.data());
}
BENCHMARK(BM_CopyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
