#pragma once

#include <algorithm>
#include <functional>

#include "platform/thread_cpu_time.h"

namespace vorn::test {

// The shortest of a few runs of work (set up afresh by prepare, which is not timed), in seconds of
// the calling thread's processor time: other threads and processes on a busy machine do not count,
// and what they still cost it (caches shared) only ever makes a run longer, so the shortest is
// nearest the work.
inline double BestSeconds(const std::function<void()>& prepare, const std::function<void()>& work, int runs = 3) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    prepare();
    const double started = platform::ThreadCpuSeconds();
    work();
    best = std::min(best, platform::ThreadCpuSeconds() - started);
  }
  return best;
}

// How much longer the large case took than the small one: each measured three times, the two
// taking turns so that a machine busy for a while weighs on both alike, and the shortest of each
// kept; the small case held to at least a tenth of a millisecond so that a clock tick cannot make
// the ratio.
inline double GrowthRatio(const std::function<double()>& small, const std::function<double()>& large) {
  double small_seconds = 1e9;
  double large_seconds = 1e9;
  for (int turn = 0; turn < 3; ++turn) {
    small_seconds = std::min(small_seconds, small());
    large_seconds = std::min(large_seconds, large());
  }
  return large_seconds / std::max(small_seconds, 1e-4);
}

}  // namespace vorn::test
