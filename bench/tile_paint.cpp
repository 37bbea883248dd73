// An 800 x 600 tile of a 64 x 64 masked picture, drawn copy by copy through its content
// rectangles (TileCopies) and as one spaced draw (TileSpaced), against one masked draw of an
// 800 x 600 picture (MaskedPicture) in the same run: each tile should stay within twice the
// reference.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "components/vorn_base_list.h"
#include "components/vorn_tile.h"
#include "graphics/memory_dibx.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kPicture = 64;

// Gives the tile scene a 32-bit, non-full-screen screen whose surface is the in-memory bitmap it
// is handed.
class TSceneScreen final : public vorn::TSceneScreen {
 public:
  explicit TSceneScreen(vorn::TCustomDIBX& surface) : surface_(surface) {}
  vorn::TCustomDIBX* GetSurface() const override { return &surface_; }
  int GetBitCount() const override { return 32; }
  bool IsFullScreen() const override { return false; }

 private:
  // Only a reference: the surface must outlive the screen. TTileScene declares the surface first,
  // so it is built before the screen and destroyed after it.
  vorn::TCustomDIBX& surface_;
};

void FillPicture(vorn::TMemoryDIBX& picture, vorn::TMemoryDIBX& mask) {
  for (int y = 0; y < picture.GetHeight(); ++y) {
    for (int x = 0; x < picture.GetWidth(); ++x) {
      picture.SetPixel(x, y, static_cast<std::uint32_t>(x * 0x030201 + y * 0x010305));
      // Mask levels vary over 0 to 255 across the picture, so blending is not limited to fully
      // opaque or fully clear pixels.
      mask.SetPixel(x, y, static_cast<std::uint32_t>((x * 7 + y * 13) & 0xFF));
    }
  }
}

// Members are declared in the order the constructor uses them: the surface, screen, picture and
// mask exist before the scene and tile.
struct TTileScene {
  explicit TTileScene(bool copies)
      : surface(kWidth, kHeight, 32), screen(surface), picture(kPicture, kPicture, 32), mask(kPicture, kPicture, 8) {
    FillPicture(picture, mask);
    // Copy by copy needs content rectangles: four quarters of the picture.
    if (copies) {
      // Only the copy-by-copy case gets content rectangles, four 32 x 32 quarters covering the 64
      // x 64 picture.
      picture.Rects1 = {vorn::TRect{0, 0, 32, 32}, vorn::TRect{32, 0, 64, 32}, vorn::TRect{0, 32, 32, 64},
                        vorn::TRect{32, 32, 64, 64}};
    }
    scene.SetScreen(&screen);
    scene.SetWidth(kWidth);
    scene.SetHeight(kHeight);
    tile = vorn::CreateObject<vorn::TVornTile>(scene);
    tile->SetParent(scene.ActiveLayer());
    tile->SetExternalSurface(&picture);
    tile->SetExternalMask(&mask);
    tile->SetBounds(0, 0, kWidth, kHeight);
    // Copies repeat every 72 pixels, the 64-pixel picture plus an 8-pixel gap: about 11.1 steps
    // across 800 and 8.3 down 600.
    tile->SetDistanceX(kPicture + 8);
    tile->SetDistanceY(kPicture + 8);
    tile->SetScrollX(5);
    tile->SetScrollY(7);
  }
  // The destructor body runs before the members are destroyed, so the scene is reset while its
  // surfaces still exist.
  ~TTileScene() { scene.ResetScene(); }
  vorn::TMemoryDIBX surface;
  TSceneScreen screen;
  vorn::TMemoryDIBX picture;
  vorn::TMemoryDIBX mask;
  vorn::TVornBaseList scene;
  vorn::TVornTile* tile = nullptr;
};

void PaintTile(benchmark::State& state, bool copies) {
  TTileScene bench(copies);
  for (auto _ : state) {
    // Each paint starts with a cleared dirty rectangle, so no iteration inherits the previous
    // one's.
    bench.surface.ResetDirtyRect();
    bench.tile->PaintImage();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void TileCopies(benchmark::State& state) { PaintTile(state, true); }
void TileSpaced(benchmark::State& state) { PaintTile(state, false); }

void MaskedPicture(benchmark::State& state) {
  vorn::TMemoryDIBX surface(kWidth, kHeight, 32);
  vorn::TMemoryDIBX picture(kWidth, kHeight, 32);
  vorn::TMemoryDIBX mask(kWidth, kHeight, 8);
  FillPicture(picture, mask);
  const vorn::TRect whole{0, 0, kWidth, kHeight};
  for (auto _ : state) {
    // The reference: a single masked draw of the whole 800 x 600 picture onto the surface.
    surface.DrawMask(0, 0, picture, whole, false, false, &mask);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

BENCHMARK(TileCopies);
BENCHMARK(TileSpaced);
BENCHMARK(MaskedPicture);

}  // namespace
