// A message window on an 800 × 600 32-bit layer showing a fully revealed page of 400 kana at
// 24 px with border 1 and shadow 1, in one run with a memcpy of the 800 × 600 frame:
//  (a) a full repaint of the layer (the page drawn over the whole window): target ≤ 10× the memcpy;
//  (b) one revealing frame (tick uncovering one glyph, then the paint of the dirty rectangles the
//      step left on the layer): target ≤ 2× the memcpy.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench_screen.h"
#include "components/vorn_base_list.h"
#include "components/vorn_mes.h"
#include "engine/engine_values.h"
#include "foundation/scoped_seam.h"
#include "graphics/memory_dibx.h"
#include "text/font_pixel.h"
#include "text/wd_row.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kGlyphs = 400;
constexpr std::int32_t kFrameMs = 16;

// 400 hiragana; with a wait of one frame per glyph each tick uncovers one.
std::string PageMarkup(int wait) {
  std::string text = "<WAIT VALUE=" + std::to_string(wait) + ">";
  for (int i = 0; i < kGlyphs; ++i) {
    text += '\x82';
    text += static_cast<char>(0x9F + i % 83);
  }
  return text;
}

struct TBenchWindow {
  explicit TBenchWindow(int wait) : surface(kWidth, kHeight, 32), screen(surface), markup(PageMarkup(wait)) {
    installed.Install(&glyphs);
    vorn::FrameDelta = kFrameMs;
    scene.SetScreen(&screen);
    scene.SetWidth(kWidth);
    scene.SetHeight(kHeight);
    window = vorn::CreateObject<vorn::TVornMes>(scene);
    window->SetParent(scene.ActiveLayer());
    window->SetVisible(true);
    window->SetName("mes");
    window->SetWidth(kWidth);
    window->SetHeight(kHeight);
    window->SetFontHeight(24);
    window->SetFontBorder(1);
    window->SetFontShadow(1);
    window->SetFontColor(0xFFFFFF);
    window->SetFontBorderColor(0x202020);
    window->SetFontShadowColor(0x000000);
    window->SetDelay(0);
    window->SetText(markup);
  }
  ~TBenchWindow() { vorn::FrameDelta = 0; }

  bool Revealing() const {
    const vorn::TWdPage* page = window->CurrentPage();
    return page != nullptr && !page->Finished();
  }
  void TickToEnd() {
    while (Revealing()) window->Tick();
    window->Tick();
  }
  void PaintDirty() {
    scene.Paint();
    scene.ActiveLayer()->DirtyRects().Clear();
  }

  vorn::TMemoryDIBX surface;
  vorn::bench::TBenchScreen screen;
  vorn::TFontPixelManager glyphs;
  vorn::ScopedSeam<vorn::TFontPixelManager> installed{vorn::ExchangeFontPixelManager};
  vorn::TVornBaseList scene;
  vorn::TVornMes* window = nullptr;
  std::string markup;
};

void BM_FullRepaint(benchmark::State& state) {
  TBenchWindow bench(0);
  bench.TickToEnd();
  if (bench.Revealing() || bench.window->GetText().empty()) state.SkipWithError("the page did not reveal");
  for (auto _ : state) {
    bench.scene.ActiveLayer()->InvalidateAll();
    bench.PaintDirty();
  }
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);

void BM_RevealingFrame(benchmark::State& state) {
  TBenchWindow bench(kFrameMs);
  // The page's first steps render it and wait out the start; frames after that uncover a glyph each.
  for (int i = 0; i < 4; ++i) {
    bench.window->Tick();
    bench.PaintDirty();
  }
  for (auto _ : state) {
    if (!bench.Revealing()) {
      state.PauseTiming();
      bench.window->SetText(bench.markup);
      for (int i = 0; i < 4; ++i) {
        bench.window->Tick();
        bench.PaintDirty();
      }
      state.ResumeTiming();
    }
    bench.window->Tick();
    bench.PaintDirty();
  }
}
BENCHMARK(BM_RevealingFrame)->Unit(benchmark::kMicrosecond);

// The reference: one 800 × 600 32-bit frame copied.
void BM_MemcpyFrame(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(kWidth) * kHeight * 4;
  std::vector<std::uint8_t> from(bytes, 0x5A);
  std::vector<std::uint8_t> to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
