#pragma once

#include <cstdint>

#include "graphics/custom_dibx.h"
#include "platform/gdi/gdi.h"

namespace vorn {

// A 32-bit surface (blue, green, red and an unused byte) over pixels it does not own, laid out as
// a DIB: rows bottom-up, `widthBytes` apart. Whoever hands them over keeps them alive and in place
// while the view shows them. It is drawn and drawn on like any surface, and its device context is
// bound to the same pixels; SetSize and Clear only empty it.
class TPixelViewDIBX final : public TCustomDIBX {
 public:
  // Views the pixels; a store that is not 32 bits of 8-8-8 empties the view.
  void View(const gdi::PixelStore& store);
  const gdi::PixelStore& Viewed() const { return store_; }

  int GetBitCount() override { return store_.bits != nullptr ? 32 : 0; }
  std::uint32_t GetRedMask() override { return 0xFF0000u; }
  std::uint32_t GetGreenMask() override { return 0x00FF00u; }
  std::uint32_t GetBlueMask() override { return 0x0000FFu; }
  int GetPitch() override { return -store_.widthBytes; }
  std::uint32_t GetPixel(int x, int y) override;
  void SetPixel(int x, int y, std::uint32_t value) override;
  int GetBlueShift() override { return 0; }
  int GetGreenShift() override { return 8; }
  int GetRedShift() override { return 16; }
  void SetSize(int width, int height, int bitCount) override;
  std::uint8_t* Lock(int x, int y) override;
  gdi::HDC GetDC() override;
  std::int32_t ColorToPixel(std::int32_t color) override;
  void Clear() override;

 private:
  gdi::PixelStore store_;
  gdi::MemoryDC dc_;
};

}  // namespace vorn
