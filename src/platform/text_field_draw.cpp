// Drawing of the text fields: each field is drawn into scratch pixels (only the parts inside
// the panel) and put on the window through the panel, above whatever the scene drew there.

#include <algorithm>
#include <bit>

#include "platform/clock.h"
#include "platform/face_colors.h"
#include "platform/panel.h"
#include "platform/text_field.h"
#include "platform/text_field_host_state.h"

namespace vorn::platform {

namespace {

// One blink phase: with elapsed 0–499 ms the caret shows, 500–999 it hides, from 1000 it shows
// again.
constexpr std::uint32_t kCaretBlinkMs = 500;
constexpr std::uint32_t kSelectionBack = 0x6A240A;  // 0x00BBGGRR
constexpr std::uint32_t kSelectionText = 0xFFFFFF;
// A disabled field draws its text in this grey, and CaretShown keeps its caret hidden.
constexpr std::uint32_t kDisabledText = 0x808080;

// The high byte of a field colour is masked off before FaceXrgb turns it into the pixel value that
// Fill and FillRect take.
std::uint32_t Xrgb(std::uint32_t bgr) { return FaceXrgb(bgr & 0xFFFFFF); }

// Clips in 64 bits, so offsets from a field far outside the scratch target cannot overflow.
// Example: left -5, width 10 on a 100-wide target gives l 0, r 5, so five columns are filled. It
// does nothing when the clipped area is empty.
void Fill(Framebuffer& target, std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height,
          std::uint32_t xrgb) {
  const std::int64_t l = std::max<std::int64_t>(left, 0), t = std::max<std::int64_t>(top, 0);
  const std::int64_t r = std::min<std::int64_t>(left + width, target.width());
  const std::int64_t b = std::min<std::int64_t>(top + height, target.height());
  if (r <= l || b <= t) return;
  target.FillRect(Rect{static_cast<int>(l), static_cast<int>(t), static_cast<int>(r - l), static_cast<int>(b - t)}, xrgb);
}

// A size×size button: face fill, highlight on the top and left edges, dark shadow on the bottom
// and right, an inner shadow one pixel in, then an arrow.
void Bevel(Framebuffer& target, std::int64_t left, std::int64_t top, int size, bool arrow_up) {
  Fill(target, left, top, size, size, Xrgb(kFaceColors.face));
  Fill(target, left, top, size, 1, Xrgb(kFaceColors.highlight));
  Fill(target, left, top, 1, size, Xrgb(kFaceColors.highlight));
  Fill(target, left, top + size - 1, size, 1, Xrgb(kFaceColors.dark_shadow));
  Fill(target, left + size - 1, top, 1, size, Xrgb(kFaceColors.dark_shadow));
  Fill(target, left + 1, top + size - 2, size - 2, 1, Xrgb(kFaceColors.shadow));
  Fill(target, left + size - 2, top + 1, 1, size - 2, Xrgb(kFaceColors.shadow));
  // A small triangle.
  for (int row = 0; row < 4; ++row) {
    // Row 0 is the one-pixel tip. With size 16, row 0 is x = left+7, width 1, and row 3 is x =
    // left+4, width 7, so every row is centred on left+7. The up arrow's tip is at top+6 and the
    // down arrow's at top+9.
    const std::int64_t y = arrow_up ? top + 6 + row : top + 9 - row;
    Fill(target, left + size / 2 - row - 1, y, 2 * row + 1, 1, Xrgb(kFaceColors.text));
  }
}

}  // namespace

// Only the keyboard holder, while enabled and visible, has a caret; its phase counts from
// blink_start_.
bool TextField::CaretShown() const {
  if (host_->holder != this || !enabled_ || !visible_) return false;
  const std::uint32_t elapsed = host_->Now() - blink_start_;  // the clock wraps
  return (elapsed / kCaretBlinkMs) % 2 == 0;
}

// The target's origin is the top-left of visible, so ox and oy place the field's corner in target
// pixels.
void TextField::RenderScrollBar(Framebuffer& target, const Rect& visible) {
  const std::int64_t ox = std::int64_t{bounds_.left} - visible.left, oy = std::int64_t{bounds_.top} - visible.top;
  const std::int64_t left = ox + bounds_.width - kTextFieldScrollBarWidth;
  const int size = kTextFieldScrollBarWidth;
  Fill(target, left, oy, size, bounds_.height, Xrgb(kFaceColors.light));
  Bevel(target, left, oy, size, true);
  Bevel(target, left, oy + bounds_.height - size, size, false);
  const auto count = static_cast<std::int64_t>(ShownLayout().size());
  const std::int64_t shown = VisibleLines();
  const std::int64_t track = std::int64_t{bounds_.height} - 2 * size;
  // There is no thumb unless more lines exist than fit and the track, the height between the two
  // arrow buttons, has room.
  if (count <= shown || track <= 0) return;
  // Example: height 100 gives track 68; with 10 of 40 lines shown the thumb is 68*10/40 = 17. At
  // top_line_ 30 its top is 16 + 51*30/30 = 67, so it ends at 84, where the down arrow starts.
  const std::int64_t thumb = std::max<std::int64_t>(8, track * shown / count);
  if (thumb >= track) return;
  const std::int64_t top = size + (track - thumb) * static_cast<std::int64_t>(top_line_) / (count - shown);
  Fill(target, left, oy + top, size, thumb, Xrgb(kFaceColors.face));
  Fill(target, left, oy + top, size, 1, Xrgb(kFaceColors.highlight));
  Fill(target, left, oy + top, 1, thumb, Xrgb(kFaceColors.highlight));
  Fill(target, left, oy + top + thumb - 1, size, 1, Xrgb(kFaceColors.dark_shadow));
  Fill(target, left + size - 1, oy + top, 1, thumb, Xrgb(kFaceColors.dark_shadow));
}

// Draws into scratch pixels that stand for the panel rectangle visible, so every position is
// offset by bounds_ minus visible. The clip stops text at the memo's scroll bar.
void TextField::Render(Framebuffer& target, const Rect& visible) {
  TextFieldFont& font = Font();
  const std::int64_t ox = std::int64_t{bounds_.left} - visible.left, oy = std::int64_t{bounds_.top} - visible.top;
  target.FillRect(target.bounds(), Xrgb(back_color_));
  const std::int64_t text_right = ox + (multi_line_ ? std::int64_t{bounds_.width} - kTextFieldScrollBarWidth : bounds_.width);
  const Rect clip{0, 0, static_cast<int>(std::clamp<std::int64_t>(text_right, 0, target.width())), target.height()};

  const GapText& text = ShownText();
  // While composing, the shown text has the composition spliced in at the selection start; those
  // characters are underlined in ink instead of taking selection colours.
  const bool composing = !composition_.empty();
  const std::size_t mark_start = composing ? text_.SelectionStart() : text_.SelectionStart();
  const std::size_t mark_end = composing ? mark_start + composition_.size() : text_.SelectionEnd();
  const bool marks_selection = !composing && mark_end > mark_start;
  const std::uint32_t ink = Xrgb(enabled_ ? text_color_ : kDisabledText);
  const int line_height = LineHeight();

  const std::size_t count = multi_line_ ? ShownLayout().size() : 1;
  const std::size_t first = multi_line_ ? top_line_ : 0;
  const std::size_t last = std::min(count, first + static_cast<std::size_t>(VisibleLines()) + 1);
  for (std::size_t index = first; index < last; ++index) {
    const TextFieldLine line = multi_line_ ? ShownLayout().line(index) : TextFieldLine{0, text.size(), text.size()};
    const std::int64_t top = oy + static_cast<std::int64_t>(index - first) * line_height;
    if (top >= target.height()) break;
    const std::int64_t baseline = top + font.ascent();
    const std::int64_t line_left = ox + LineLeft(line);
    std::int64_t x = line_left;
    for (std::size_t i = line.start; i < line.end; ++i) {
      const char32_t c = text[i];
      const int advance = font.Advance(c);
      if (x >= clip.right()) break;
      if (x + advance > 0 || x + line_height > 0) {
        const bool marked = i >= mark_start && i < mark_end;
        std::uint32_t colour = ink;
        if (marked && marks_selection) {
          Fill(target, x, top, advance, line_height, Xrgb(kSelectionBack));
          colour = Xrgb(kSelectionText);
        }
        // The pen and baseline must sit well inside int range before the casts for DrawGlyph.
        if (x > INT32_MIN / 2 && baseline < INT32_MAX / 2 && baseline > INT32_MIN / 2) {
          font.DrawGlyph(target, static_cast<int>(x), static_cast<int>(baseline), c, colour, clip);
        }
        if (marked && composing) Fill(target, x, top + line_height - 1, advance, 1, ink);
      }
      x += advance;
    }
    // Underline and strike-out span the run just drawn, once per line; the ends are clamped to one
    // pixel beyond the target so the casts fit.
    if (x > line_left && baseline > INT32_MIN / 2 && baseline < INT32_MAX / 2) {
      font.DrawLines(target, static_cast<int>(std::max<std::int64_t>(line_left, -1)),
                     static_cast<int>(std::min<std::int64_t>(x, target.width() + 1)), static_cast<int>(baseline), ink, clip);
    }
  }

  // Recorded so Draw can tell when the blink phase has changed since this drawing.
  drawn_caret_ = CaretShown();
  if (drawn_caret_) {
    const std::size_t caret = ShownCaret();
    const std::size_t line = multi_line_ ? ShownLayout().LineOf(caret) : 0;
    if (line >= first && line < last) {
      const std::int64_t cx = ox + CaretX(line, caret);
      const std::int64_t top = oy + static_cast<std::int64_t>(line - first) * line_height;
      if (cx < clip.right()) Fill(target, cx, top, 1, line_height, Xrgb(text_color_));
    }
  }
  if (multi_line_) RenderScrollBar(target, visible);
}

// One bit per damage pixel, in rows of words_ 64-bit words. Example: damage width 130 gives 3
// words per row.
void TextFieldCoverage::Reset(const Rect& damage) {
  damage_ = damage;
  words_ = (static_cast<std::size_t>(damage.width) + 63) / 64;
  bits_.assign(words_ * static_cast<std::size_t>(damage.height), 0);
  known_ = Rect{};
}

// Marks rect as covered and returns in bands the parts no earlier claim held. Each band is a run
// of rows with the same open span. rect must lie inside the damage, which Draw ensures by
// intersecting first.
void TextFieldCoverage::Claim(const Rect& rect, std::vector<Rect>& bands) {
  bands.clear();
  const Rect known = Intersect(known_, rect);
  // rect lies wholly inside the largest rectangle claimed so far, so nothing of it is open.
  if (known == rect) return;
  const int x0 = rect.left - damage_.left, x1 = rect.right() - damage_.left;
  const std::size_t first_word = static_cast<std::size_t>(x0) / 64, last_word = static_cast<std::size_t>(x1 - 1) / 64;
  Rect band;
  for (int y = rect.top; y < rect.bottom(); ++y) {
    std::uint64_t* row = bits_.data() + static_cast<std::size_t>(y - damage_.top) * words_;
    // low and high span from the row's first open pixel to its last, so covered gaps between them
    // are painted again rather than splitting the row.
    int low = -1, high = -1;
    for (std::size_t word = first_word; word <= last_word; ++word) {
      const int base = static_cast<int>(word * 64);
      const int from = std::max(x0, base) - base, to = std::min(x1, base + 64) - base;
      // A 64-bit shift by 64 is undefined, so a full word takes all ones. Example: from 10, to 20
      // gives 0x3FF << 10.
      const std::uint64_t mask = (to - from == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << (to - from)) - 1)) << from;
      const std::uint64_t open = mask & ~row[word];
      if (open != 0) {
        if (low < 0) low = base + std::countr_zero(open);
        high = base + 64 - std::countl_zero(open);
      }
      // The whole of rect becomes covered, including pixels that were already taken.
      row[word] |= mask;
    }
    if (low < 0) continue;
    const Rect line{damage_.left + low, y, high - low, 1};
    // A row directly below the band with the same span grows the band instead of starting a new
    // one.
    if (!band.empty() && band.bottom() == y && band.left == line.left && band.width == line.width) {
      ++band.height;
      continue;
    }
    if (!band.empty()) bands.push_back(band);
    band = line;
  }
  if (!band.empty()) bands.push_back(band);
  // Each band renders the field's text again: past a few, one rectangle holding them all costs less.
  if (bands.size() > kMaxBands) {
    Rect all;
    for (const Rect& b : bands) all = Union(all, b);
    bands.assign(1, all);
  }
  // Only the largest claimed rectangle is kept, so a rect inside a smaller earlier one still walks
  // the bits and just yields no bands.
  if (static_cast<std::int64_t>(rect.width) * rect.height > static_cast<std::int64_t>(known_.width) * known_.height) {
    known_ = rect;
  }
}

void TextFieldHost::Draw(bool all) {
  TextFieldHostState& s = *state_;
  if (s.panel == nullptr) return;
  const Rect area = s.PanelArea();
  // Whatever was drawn on the panel since the last time covered the fields there.
  Rect damage = all ? area : Intersect(s.panel->TakeRepainted(), area);
  for (TextField* field : s.fields) {
    if (field == nullptr || !field->visible_ || field->bounds_.empty()) continue;
    const bool caret = field->CaretShown();
    // A field adds its bounds to the damage only when marked dirty or when its caret's blink phase
    // differs from what was drawn.
    if (!field->dirty_ && caret == field->drawn_caret_) continue;
    field->dirty_ = false;
    field->drawn_caret_ = caret;
    damage = Union(damage, Intersect(field->bounds_, area));
  }
  if (damage.empty()) return;

  // From the front: each field draws only the parts of the damage no field above it holds, so that
  // many fields on top of each other cost what one shows.
  s.coverage.Reset(damage);
  s.paints.clear();
  // Later entries in fields lie in front. Claiming runs front to back so each field gets only what
  // is still open. Painting runs back to front so that where merged bands overlap, front fields
  // land last.
  for (auto it = s.fields.rbegin(); it != s.fields.rend(); ++it) {
    TextField* field = *it;
    if (field == nullptr || !field->visible_ || field->bounds_.empty()) continue;
    const Rect part = Intersect(field->bounds_, damage);
    if (part.empty()) continue;
    s.coverage.Claim(part, s.bands);
    for (const Rect& band : s.bands) s.paints.push_back({field, band});
  }
  for (auto it = s.paints.rbegin(); it != s.paints.rend(); ++it) {
    const Rect& visible = it->second;
    // Each band renders the field again into scratch sized to the band, which is then blitted 1:1
    // to the same panel rectangle.
    s.scratch.Resize(visible.width, visible.height);
    it->first->Render(s.scratch, visible);
    SourcePixels source;
    source.top = reinterpret_cast<const std::uint8_t*>(s.scratch.data());
    // Scratch rows are packed 4-byte XRGB pixels with no padding.
    source.pitch = static_cast<std::ptrdiff_t>(visible.width) * 4;
    source.width = visible.width;
    source.height = visible.height;
    source.format = SourceFormat::kXrgb8888;
    s.panel->Blit(source, Rect{0, 0, visible.width, visible.height}, visible);
  }
  s.paints.clear();
  // The fields' own pixels cover nothing of theirs.
  s.panel->TakeRepainted();
}

}  // namespace vorn::platform
