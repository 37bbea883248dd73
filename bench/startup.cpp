// Start-up: the player as a process of its own, from its start to the end of its first presented
// frame on the headless back ends (headless-run --frames 1), on the demo packed into a game.dat
// that carries 100,000 more members, next to the same demo packed alone and to a start that only
// loads the program and prints its usage, in the same run. Target: the large archive's start
// within 50 ms; the demo's own start shows what the archive adds, the usage run what loading the
// program and its libraries costs before any of the player's code runs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include "fixture/demo_project.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFillerMembers = 100000;

struct Projects {
  fs::path root;
  Projects() {
    root = fs::temp_directory_path() / ("vorn-bench-startup-" + std::to_string(std::random_device{}()));
    vorn::fixture::DemoOptions options;
    options.packed = true;
    vorn::fixture::WriteDemoProject((root / "demo").string(), options);
    options.filler_members = kFillerMembers;
    vorn::fixture::WriteDemoProject((root / "large").string(), options);
    fs::create_directories(root / "exe");
  }
  ~Projects() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

Projects& TheProjects() {
  static Projects projects;
  return projects;
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

void Run(benchmark::State& state, const std::string& arguments, int expected_status) {
  const std::string command = Quoted(VORN_HEADLESS_RUN) + " " + arguments + " >/dev/null 2>&1";
  // A few starts before the timed ones, so that every case meets files and program already in the
  // page cache and the machine settled after the projects were written.
  for (int warm = 0; warm < 5; ++warm) std::system(command.c_str());
  for (auto _ : state) {
    const int status = std::system(command.c_str());
    if (status == -1 || (status >> 8) != expected_status) {
      state.SkipWithError(("unexpected exit status of " + command).c_str());
      break;
    }
  }
}

std::string StartArguments(const char* project) {
  const Projects& projects = TheProjects();
  return "--frames 1 --exe-dir " + Quoted(projects.root / "exe") + " " + Quoted(projects.root / project / "data");
}

void BM_StartWithLargeArchive(benchmark::State& state) { Run(state, StartArguments("large"), 0); }
BENCHMARK(BM_StartWithLargeArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartWithDemoArchiveReference(benchmark::State& state) { Run(state, StartArguments("demo"), 0); }
BENCHMARK(BM_StartWithDemoArchiveReference)->Unit(benchmark::kMillisecond)->UseRealTime();

// An unknown option: the program is loaded and linked, prints its usage and ends.
void BM_ProgramLoadReference(benchmark::State& state) { Run(state, "--no-such-option", 2); }
BENCHMARK(BM_ProgramLoadReference)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
