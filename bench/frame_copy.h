#pragma once

// The reference of the frame benchmarks: one memcpy of a whole 32-bit frame.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace vorn::bench {

inline void CopyWholeFrame(benchmark::State& state, int width, int height) {
  std::vector<std::uint32_t> from(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0x00203040u);
  std::vector<std::uint32_t> to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(std::uint32_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}

}  // namespace vorn::bench
