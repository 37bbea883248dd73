/*
 * Meters the glyph drawing of one render of a text surface. NotePlace records where the text came
 * from, and Open sets a pixel allowance of kInkLayers times the surface area together with a work
 * room. Spend is asked once per character and refuses every character after the first one that
 * exceeds either bound. Close logs one line through Tell when any character was refused. GlyphInk
 * and GlyphPasses give Spend its two arguments for a glyph.
 */
#include "text/ink_budget.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "foundation/script_faults.h"
#include "text/font_pixel.h"

namespace vorn {

void TInkBudget::NotePlace() {
  const ScriptLocation* running = CurrentScriptLocation();
  if (running != nullptr) {
    place_ = *running;
  } else {
    place_.reset();
  }
}

void TInkBudget::Open(std::int32_t width, std::int32_t height, std::int64_t room) {
  // Negative sizes count as zero, and the product is taken in 64 bits so that two int32 maxima
  // cannot overflow. The multiply by kInkLayers saturates: 100 × 50 gives 5000 pixels and an
  // allowance of 20000.
  const std::int64_t area = std::int64_t{std::max(width, 0)} * std::max(height, 0);
  left_ = area > INT64_MAX / kInkLayers ? INT64_MAX : kInkLayers * area;
  room_ = std::max<std::int64_t>(room, 0);
  SetWork(0);
  drawn_ = 0;
  withheld_ = 0;
  beyond_scene_ = false;
}

bool TInkBudget::Spend(std::int64_t pixels, std::int64_t passes) {
  if (!IsOpen() || pixels == 0) return true;
  const std::int64_t work = pixels > INT64_MAX / passes ? INT64_MAX : pixels * passes;
  // The scene's room is checked only while nothing has been withheld and the pixels would still
  // fit, so beyond_scene_ records which of the two bounds stopped the render for Close's message.
  if (withheld_ == 0 && pixels <= left_ && work > room_ - work_) beyond_scene_ = true;
  if (withheld_ > 0 || pixels > left_ || beyond_scene_) {
    ++withheld_;
    return false;
  }
  left_ -= pixels;
  SetWork(work_ + work);
  ++drawn_;
  return true;
}

void TInkBudget::Close(std::string_view what) {
  if (IsOpen() && withheld_ > 0) {
    const std::string line = std::string(what) +
                             (beyond_scene_ ? " beyond what the scene may draw" : " piled up on its surface") +
                             ": the characters after the first " + std::to_string(drawn_) + " left blank";
    Tell(line);
  }
  left_ = -1;
}

void TInkBudget::Tell(std::string_view line) const {
  if (place_) {
    const ScopedScriptLocation at(*place_);
    LogScriptMistake(line);
  } else {
    LogScriptMistake(line);
  }
}

std::int64_t GlyphInk(const TFontPixel& glyph, std::int64_t left, std::int64_t top, std::int32_t border,
                      std::int32_t shadow, std::int32_t width, std::int32_t height) {
  if (!glyph.HasBitmap()) return 0;
  const std::int64_t frame = 2 * std::int64_t{std::max(border, 0)} + std::max(shadow, 0);
  const std::int64_t x = left + glyph.originX, y = top + glyph.originY;
  const std::int64_t w = std::min<std::int64_t>(x + glyph.bitmapWidth + frame, width) - std::max<std::int64_t>(x, 0);
  const std::int64_t h = std::min<std::int64_t>(y + glyph.bitmapHeight + frame, height) - std::max<std::int64_t>(y, 0);
  return w > 0 && h > 0 ? w * h : 0;
}

std::int64_t GlyphPasses(std::int32_t border, std::int32_t shadow) {
  const std::int64_t side = 2 * std::int64_t{std::max(border, 0)} + 1;
  if (side == 1) return shadow > 0 ? 2 * kPlainInkWork : kPlainInkWork;
  return kPlainInkWork + (side * side - 1) * (shadow > 0 ? 2 : 1);
}

}  // namespace vorn
