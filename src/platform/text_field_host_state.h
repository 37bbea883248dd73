#pragma once

// What a text-field host and its fields share: the panel, the clock and clipboard, the fields in
// creation order, which of them holds the keyboard and which one a press began in. Fields hold it
// by shared pointer, so a field that outlives its host stays safe (the host clears the panel).

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/cursors.h"
#include "platform/panel.h"
#include "platform/text_field.h"

namespace vorn::platform {

class IClipboard;

inline std::int64_t ClampToRange(std::int64_t v, std::int64_t lo, std::int64_t hi) { return std::max(lo, std::min(v, hi)); }

// Which pixels of a damaged rectangle the fields nearer the front already hold, one bit each.
class TextFieldCoverage {
 public:
  void Reset(const Rect& damage);
  // Marks rect (inside the damage) held and puts in bands the rectangles holding what no field
  // before held of it, top to bottom: none when all of it was held.
  void Claim(const Rect& rect, std::vector<Rect>& bands);

 private:
  static constexpr std::size_t kMaxBands = 8;
  Rect damage_;
  std::size_t words_ = 0;
  std::vector<std::uint64_t> bits_;
  // The largest rectangle claimed whole: what lies inside it needs no look at the bits.
  Rect known_;
};

struct TextFieldHostState {
  Panel* panel = nullptr;
  Clock* clock = nullptr;
  IClipboard* clipboard = nullptr;
  Cursors* cursors = nullptr;
  // Fields in creation order; a gone one leaves a null until the list is packed.
  std::vector<TextField*> fields;
  std::size_t gone = 0;
  // Fields of one face, height and style share their font and its glyphs.
  std::map<std::tuple<std::string, int, unsigned>, std::weak_ptr<TextFieldFont>> fonts;
  std::size_t fonts_packed_at = 0;
  TextField* holder = nullptr;
  TextField* pressed = nullptr;
  MouseButton pressed_button = MouseButton::kLeft;
  bool over_text = false;
  bool text_input = false;
  Rect input_rect;
  // Drawing: what the fields hold of the damage, and one field's pixels at a time.
  TextFieldCoverage coverage;
  std::vector<Rect> bands;
  std::vector<std::pair<TextField*, Rect>> paints;
  Framebuffer scratch;

  std::uint32_t Now() const { return clock != nullptr ? clock->TimeGetTime() : 0; }

  // The part of the panel fields show in (panel coordinates): the panel minus a covering strip.
  Rect PanelArea() const {
    if (panel == nullptr) return {};
    const Rect b = panel->bounds();
    const int covered = std::clamp(panel->covered_above() - b.top, 0, std::max(0, b.height));
    return Rect{0, covered, b.width, b.height - covered};
  }

  TextField* FieldAt(int x, int y) const {
    const Rect area = PanelArea();
    if (!area.Contains(x, y)) return nullptr;
    for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
      if (*it != nullptr && (*it)->TakesPointerAt(x, y)) return *it;
    }
    return nullptr;
  }

  void SetOverText(bool over) {
    if (over == over_text) return;
    over_text = over;
    if (cursors != nullptr) cursors->SetPointerOverText(over);
  }

  void UpdateTextInput() {
    if (panel == nullptr) return;
    Window& window = panel->window();
    TextField* field = holder;
    if (field == nullptr || !field->visible_ || !field->Writable()) {
      if (text_input) window.StopTextInput();
      text_input = false;
      return;
    }
    const std::size_t line = field->multi_line_ ? field->ShownLayout().LineOf(field->ShownCaret()) : 0;
    const std::int64_t x = field->CaretX(line, field->ShownCaret());
    const std::int64_t y = field->multi_line_ ? (static_cast<std::int64_t>(line) - static_cast<std::int64_t>(field->top_line_)) * field->LineHeight() : 0;
    const Rect b = panel->bounds();
    const Rect rect{static_cast<int>(ClampToRange(b.left + std::int64_t{field->bounds_.left} + x, INT32_MIN / 2, INT32_MAX / 2)),
                    static_cast<int>(ClampToRange(b.top + std::int64_t{field->bounds_.top} + y, INT32_MIN / 2, INT32_MAX / 2)),
                    1, field->LineHeight()};
    if (!text_input || rect != input_rect) window.StartTextInput(rect);
    text_input = true;
    input_rect = rect;
  }

  void Add(TextField* field) {
    field->slot_ = fields.size();
    fields.push_back(field);
  }

  std::shared_ptr<TextFieldFont> SharedFont(const TextFieldFontSpec& spec) {
    std::weak_ptr<TextFieldFont>& held = fonts[{spec.face, spec.height, spec.style}];
    std::shared_ptr<TextFieldFont> font = held.lock();
    if (font == nullptr) {
      font = std::make_shared<TextFieldFont>(spec);
      held = font;
    }
    if (fonts.size() >= 2 * fonts_packed_at + 16) {
      std::erase_if(fonts, [](const auto& entry) { return entry.second.expired(); });
      fonts_packed_at = fonts.size();
    }
    return font;
  }

  void Forget(TextField* field) {
    fields[field->slot_] = nullptr;
    if (++gone > fields.size() / 2) {
      std::erase(fields, nullptr);
      for (std::size_t i = 0; i < fields.size(); ++i) fields[i]->slot_ = i;
      gone = 0;
    }
    if (pressed == field) {
      pressed = nullptr;
      if (panel != nullptr) panel->window().CaptureMouse(false);
    }
    if (holder == field) {
      holder = nullptr;
      UpdateTextInput();
    }
  }

  void DropPress(TextField* field) {
    if (pressed != field) return;
    field->Release();
    pressed = nullptr;
    if (panel != nullptr) panel->window().CaptureMouse(false);
  }

  void LoseKeyboard(TextField* field) {
    if (holder != field) return;
    holder = nullptr;
    field->MarkDirty();
    UpdateTextInput();
  }
};


}  // namespace vorn::platform
