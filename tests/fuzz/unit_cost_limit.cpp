// Every fuzz target runs through here: each unit's processor time is held to a limit that grows
// with its size, so that a unit of a few hundred bytes taking over a second fails, in a replay of
// the corpus as while fuzzing. Processor time rather than libFuzzer's own -timeout (wall time): a
// busy machine stretches the wall time of a unit, not the work it does. The target's own entry is
// renamed to VornFuzzOneInput when it is compiled (tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

extern "C" int VornFuzzOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// A second for any unit, and a second more for each 8 KiB it holds: the larger seeds (pages, films,
// saved scenes of 20 KB) do that much honest work under the sanitizers.
constexpr double kUnitSeconds = 1.0;
constexpr double kBytesPerExtraSecond = 8192.0;

double UnitSecondsAllowed(std::size_t size) { return kUnitSeconds + static_cast<double>(size) / kBytesPerExtraSecond; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::clock_t started = std::clock();
  const int result = VornFuzzOneInput(data, size);
  const double seconds = static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC;
  if (seconds > UnitSecondsAllowed(size)) {
    std::fprintf(stderr, "a unit of %zu bytes took %.2f s of processor time, over its %.2f s\n", size, seconds,
                 UnitSecondsAllowed(size));
    std::abort();
  }
  return result;
}
