#pragma once

// The screen a benchmark's scene draws on: a surface of the benchmark's own, 32 bits, windowed.

#include "components/vorn_base_list.h"
#include "graphics/custom_dibx.h"

namespace vorn::bench {

class TBenchScreen final : public TSceneScreen {
 public:
  explicit TBenchScreen(TCustomDIBX& surface) : surface_(surface) {}
  TCustomDIBX* GetSurface() const override { return &surface_; }
  int GetBitCount() const override { return 32; }
  bool IsFullScreen() const override { return false; }

 private:
  TCustomDIBX& surface_;
};

}  // namespace vorn::bench
