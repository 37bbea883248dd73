// A movie picture (640 x 480, 32 bits) copied into a component's frame surface with gdi::BitBlt,
// into a 32-bit and into a 5-6-5 surface, against memcpy of the same bytes.
// Targets: the 32-bit copy within 1.5 times memcpy, the 16-bit one within 4 times.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Store {
  std::vector<std::uint8_t> bytes;
  vorn::gdi::PixelStore store;
  Store(int bits, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    store.width = kWidth;
    store.height = kHeight;
    store.bitCount = bits;
    store.widthBytes = ((bits * kWidth + 31) >> 5) * 4;
    bytes.assign(static_cast<std::size_t>(store.widthBytes) * kHeight, 0);
    store.bits = bytes.data();
    store.redMask = r;
    store.greenMask = g;
    store.blueMask = b;
  }
};

Store Picture() {
  Store picture(32, 0xFF0000, 0x00FF00, 0x0000FF);
  std::uint32_t seed = 1;
  for (auto& byte : picture.bytes) byte = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
  return picture;
}

void BM_Memcpy32(benchmark::State& state) {
  Store picture = Picture();
  Store target(32, 0xFF0000, 0x00FF00, 0x0000FF);
  for (auto _ : state) {
    std::memcpy(target.bytes.data(), picture.bytes.data(), picture.bytes.size());
    benchmark::DoNotOptimize(target.bytes.data());
  }
}
BENCHMARK(BM_Memcpy32);

void BitBltInto(benchmark::State& state, Store target) {
  Store picture = Picture();
  vorn::gdi::MemoryDC source(picture.store);
  vorn::gdi::MemoryDC destination(target.store);
  for (auto _ : state) {
    vorn::gdi::BitBlt(&destination, 0, 0, kWidth, kHeight, &source, 0, 0, vorn::gdi::SRCCOPY);
    benchmark::DoNotOptimize(target.bytes.data());
  }
}

void BM_BitBlt32(benchmark::State& state) { BitBltInto(state, Store(32, 0xFF0000, 0x00FF00, 0x0000FF)); }
BENCHMARK(BM_BitBlt32);

void BM_BitBlt565(benchmark::State& state) { BitBltInto(state, Store(16, 0xF800, 0x07E0, 0x001F)); }
BENCHMARK(BM_BitBlt565);

}  // namespace
