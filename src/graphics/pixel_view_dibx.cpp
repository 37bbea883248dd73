/*
 * Shows borrowed 32-bit pixels as a surface. View accepts only 8-8-8 stores whose rows hold 4
 * bytes per pixel, then binds the device context and the base size to those pixels. Any other
 * store, as well as SetSize and Clear, leaves the view empty with no device context.
 */
#include "graphics/pixel_view_dibx.h"

#include "graphics/blit_common.h"

namespace vorn {

void TPixelViewDIBX::View(const gdi::PixelStore& store) {
  // Requiring 4 bytes per pixel in each row keeps Lock's x * 4 offset inside the row for every
  // in-range x.
  const bool fits = store.Valid() && store.bitCount == 32 && store.redMask == 0xFF0000u &&
                    store.greenMask == 0x00FF00u && store.blueMask == 0x0000FFu &&
                    store.widthBytes >= store.width * 4;
  store_ = fits ? store : gdi::PixelStore{};
  dc_.Bind(store_);
  TCustomDIBX::SetSize(store_.width, store_.height, 32);
}

std::uint8_t* TPixelViewDIBX::Lock(int x, int y) {
  // Outside the viewed size or with no pixels the result is null, which GetPixel reads as 0 and
  // SetPixel ignores.
  if (store_.bits == nullptr || x < 0 || y < 0 || x >= store_.width || y >= store_.height) return nullptr;
  return store_.Row(y) + static_cast<std::ptrdiff_t>(x) * 4;
}

std::uint32_t TPixelViewDIBX::GetPixel(int x, int y) {
  const std::uint8_t* p = Lock(x, y);
  return p != nullptr ? blit::ReadPixel(p, 4) : 0;
}

void TPixelViewDIBX::SetPixel(int x, int y, std::uint32_t value) {
  if (std::uint8_t* p = Lock(x, y)) blit::WritePixel(p, 4, value);
}

// A resize only empties the view, since it owns no pixels it could reallocate.
void TPixelViewDIBX::SetSize(int, int, int) { Clear(); }

gdi::HDC TPixelViewDIBX::GetDC() { return store_.bits != nullptr ? &dc_ : nullptr; }

std::int32_t TPixelViewDIBX::ColorToPixel(std::int32_t color) {
  if (color < 0) return -1;
  const auto c = static_cast<std::uint32_t>(color);
  // Swaps the low and high bytes to match the masks: 0x0000FF becomes 0xFF0000. Negative colours
  // map to -1.
  return static_cast<std::int32_t>(((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu));
}

void TPixelViewDIBX::Clear() {
  store_ = gdi::PixelStore{};
  dc_.Unbind();
  TCustomDIBX::Clear();
}

}  // namespace vorn
