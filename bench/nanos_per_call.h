#pragma once

// The mean time of `calls` calls of f in nanoseconds: the same-run references of the benchmarks
// that print a ratio are timed with it.

#include <chrono>

template <typename F>
double NanosPerCall(F&& f, int calls) {
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < calls; ++k) f();
  const auto stop = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(stop - start).count() / calls;
}
