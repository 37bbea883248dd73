#pragma once

#include <algorithm>
#include <ctime>
#include <functional>

namespace vorn::test {

// The shortest of a few runs of work (set up afresh by prepare, which is not timed), in seconds of
// the process's processor time: other processes on a busy machine do not count, and what they
// still cost it (caches shared) only ever makes a run longer, so the shortest is nearest the work.
inline double BestSeconds(const std::function<void()>& prepare, const std::function<void()>& work, int runs = 3) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    prepare();
    const std::clock_t started = std::clock();
    work();
    best = std::min(best, static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC);
  }
  return best;
}

// How much longer the large case took than the small one, each the best of a few runs, with the
// small case held to at least a tenth of a millisecond so that a clock tick cannot make the ratio.
inline double GrowthRatio(const std::function<double()>& small, const std::function<double()>& large) {
  const double small_seconds = std::max(small(), 1e-4);
  return large() / small_seconds;
}

}  // namespace vorn::test
