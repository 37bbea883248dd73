/*
 * Implements a scrolling list box whose items are the lines of its text, each drawn through two
 * label lists: `normal_` for ordinary rows and `hover_` for the hovered row, with label index
 * equal to item index. Every setter stores its value, marks the control `dirty_` when sizes depend
 * on it, and invalidates. `Tick` then remeasures through `UpdateSize`, which charges the label
 * area and resizes the control. `Paint` narrows the surface's dirty rectangle to the control and
 * draws, in order, the outline, the fill, the border cell images, the scroll bar and the rows.
 * Mouse presses are classified into `mouse_state_` on button down, repeated per frame and resolved
 * into a selection on button up. `SaveClassFields` and `LoadClassFields` must write and read the
 * same fields in the same order.
 */
#include "components/vorn_list_box.h"

#include <algorithm>
#include <limits>

#include "components/fixed_point.h"
#include "components/pelk_collection.h"
#include "components/press_repeat.h"
#include "components/picture_paint.h"
#include "components/vorn_base_list.h"
#include "components/vorn_image_list.h"
#include "engine/engine_values.h"
#include "engine/param_collection.h"
#include "engine/project.h"
#include "foundation/font_size_ceiling.h"
#include "foundation/log_line.h"
#include "foundation/sjis.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"
#include "foundation/vocabulary_codes.h"
#include "foundation/vr_file_manager.h"
#include "graphics/custom_dibx.h"
#include "platform/key_codes.h"

namespace vorn {

namespace {

// The scroll strip image is cut into seven equal-width cells: up arrow at 0, down arrow at 2,
// track at 4, each with its pressed look in the next cell, and the thumb at 6.
constexpr int kScrollCells = 7;
// The check strip has two cells: cell 0 is drawn on ordinary rows and cell 1 on the hovered row.
constexpr int kCheckCells = 2;
constexpr int kUpCell = 0;
constexpr int kDownCell = 2;
constexpr int kTrackCell = 4;
constexpr int kThumbCell = 6;
// Quality given to both label lists while anti-aliasing is on; 0 is used when it is off.
constexpr std::int32_t kAntiAliasQuality = 3;
// `GetIgnoreMouse` value at which leaving the control keeps the current hover.
constexpr std::uint8_t kIgnoreAll = 1;
// Streams older than this carry one extra byte after the top index, which `LoadClassFields` reads
// and drops.
constexpr std::int32_t kFirstVersionWithoutSpareByte = 104;
// `on_idle_` is only present in streams of this version or later, and `on_map_in_`/`on_map_out_`
// from the next constant on.
constexpr std::int32_t kFirstVersionWithIdle = 131;
constexpr std::int32_t kFirstVersionWithMapLabels = 134;

// Guards every per-cell getter and setter, so an out-of-range cell reads as empty or zero and
// writes are ignored.
bool ValidCell(int cell) { return cell >= 0 && cell < TVornCustomListBox::kCells; }

// Sizes are taken from the first image of a list, or treated as absent when the list is empty,
// while `PaintCells` draws the current image.
TPelkItemFrame* FirstFrame(const TVornImageList& list) {
  TVornImageData* data = list.GetItem(0);
  return data != nullptr ? &data->Frame() : nullptr;
}

// Strip cells split the width evenly by integer division; a 140-pixel strip in 7 cells gives
// 20-pixel cells, so cell 4 is {80, 0, 100, height} and any remainder pixels on the right are
// never used.
TRect CellOf(const TPelkItemFrame& frame, int cell, int cells) {
  const int width = frame.Surface().GetWidth() / cells;
  return TRect{cell * width, 0, (cell + 1) * width, frame.Surface().GetHeight()};
}

// Control characters go from the start; from the end goes every last character (two-byte
// characters counted whole) below 32.
std::string StripControls(const std::string& text) {
  // Example: "\x01\x02ab\r\n" skips two leading bytes, then `keep` stops after 'b', giving "ab"; a
  // break between two items stays because a later printable character moves `keep` past it.
  std::size_t start = 0;
  while (start < text.size() && static_cast<std::uint8_t>(text[start]) < 32) ++start;
  std::size_t keep = start;
  for (std::size_t i = start; i < text.size();) {
    const std::size_t length = CharLengthAt(text, i);
    // A two-byte character always extends `keep`, so its second byte is never judged on its own
    // value.
    if (length == 2 || static_cast<std::uint8_t>(text[i]) >= 32) keep = i + length;
    i += length;
  }
  return text.substr(start, keep - start);
}

// line(begin, length) for each line of the text split at CR, LF or CR LF (none for no text).
template <class Line>
void ForEachLine(const std::string& text, Line line) {
  // No text gives no lines, so `LineCount` is 0, while text ending in a break gives a final empty
  // line: "a\n" yields (0,1) and (2,0).
  if (text.empty()) return;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = CharLengthAt(text, i);
    // Only single-byte characters are tested, so the second byte of a two-byte character is never
    // mistaken for a break.
    if (length == 1 && (text[i] == '\r' || text[i] == '\n')) {
      line(begin, i - begin);
      // CR LF is consumed as one break: "a\r\nb" yields (0,1) and (3,1), not an empty line between
      // them.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      begin = i + 1;
      i = begin;
      continue;
    }
    i += length;
  }
  line(begin, text.size() - begin);
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  ForEachLine(text, [&](std::size_t begin, std::size_t length) { lines.emplace_back(text, begin, length); });
  return lines;
}

std::size_t LineCount(const std::string& text) {
  std::size_t count = 0;
  ForEachLine(text, [&count](std::size_t, std::size_t) { ++count; });
  return count;
}

// Saturates 64-bit coordinates and indexes into the 32-bit range expected by drawing and
// `SetTopIndex`.
std::int32_t Clamp32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// The pixels of every label of the list as measured (at most INT64_MAX).
std::int64_t LabelPixels(const TZkLabelList& labels) {
  std::int64_t pixels = 0;
  for (int i = 0; i < labels.Count(); ++i) {
    const TZkLabelDIB& label = *labels.GetLabel(i);
    // Each addition is capped at the room left below INT64_MAX, so the sum saturates there instead
    // of overflowing.
    pixels += std::min(AreaPixels(label.Width(), label.Height()), std::numeric_limits<std::int64_t>::max() - pixels);
  }
  return pixels;
}

}  // namespace

// The scroll strip, the check strip and every border cell get their own image list owned by the
// same scene.
TVornCustomListBox::TVornCustomListBox(TVornBaseList* owner)
    : TVornControl(owner),
      scroll_(std::make_unique<TVornImageList>(owner)),
      check_(std::make_unique<TVornImageList>(owner)) {
  for (auto& border : borders_) border = std::make_unique<TVornImageList>(owner);
  // A colour of -1 means no fill: `PaintOwn` only fills the inner rectangle when `GetColor()` is
  // not -1.
  TVornControl::SetColor(-1);
  // Both label lists ask the owning scene for the same room.
  normal_.ink_room = hover_.ink_room = [this] { return SceneInkRoom(GetOwner(), 0); };
  // The ink totals of both label lists feed into this control's total.
  normal_.InkTotal().JoinTo(&InkTotal());
  hover_.InkTotal().JoinTo(&InkTotal());
}

// Ink work is the sum over the normal and hovered label lists.
std::int64_t TVornCustomListBox::InkWork() const { return normal_.InkWork() + hover_.InkWork(); }

TVornCustomListBox::~TVornCustomListBox() = default;

// ---- text and numbers ----

void TVornCustomListBox::SetText(const std::string& value) {
  // The text keeps every item it gives, and a saved game a check byte for each, however many of
  // them the scene had room for: both count toward the saved game.
  std::string text = StripControls(value);
  // Lines are counted on the full stripped text, before `TextWithinRoom` may shorten what becomes
  // `items_`.
  const std::size_t lines = LineCount(text);
  // Only the growth is checked: new text bytes plus one check byte per new line, minus the old
  // text bytes and the old check count.
  CheckRecordGrowth(SavedTextBytes(text) + static_cast<std::int64_t>(lines) - SavedTextBytes(text_) -
                        static_cast<std::int64_t>(checks_.size()),
                    "a component's text");
  // `text_` keeps the full stripped text, which is what gets saved, while `items_` holds only the
  // part the scene had room for.
  text_ = std::move(text);
  items_ = SplitLines(TextWithinRoom(text_, SceneTextRoom(GetOwner(), TextCharacters()), kListItemCharacters,
                                     "list item text"));
  TextTotal().SetOwn(TextCharacters());
  // Every check is cleared whenever the text is set, including the call from `LoadClassFields`,
  // which reads the saved checks afterwards.
  checks_.assign(lines, 0);
  RecountSavedRecord();
  normal_.Clear();
  hover_.Clear();
  // One label per item in each list, in order, so `GetLabel(i)` on either list is item i.
  for (const std::string& item : items_) {
    normal_.AddLabel()->SetText(item);
    hover_.AddLabel()->SetText(item);
  }
  // New text always scrolls back to the top; the hover survives only while its index is still an
  // item.
  top_index_ = 0;
  if (hover_index_ >= ItemCount()) hover_index_ = -1;
  // Label sizes are now stale, so the next `Tick` calls `UpdateSize`.
  dirty_ = true;
  Invalidate();
}

void TVornCustomListBox::SetTopIndex(std::int32_t value) {
  // With 10 items and 4 rows the last top index is 6, so 9 becomes 6 and -3 becomes 0; with no
  // more items than rows the only top index is 0.
  const std::int64_t last = std::max<std::int64_t>(0, std::int64_t{ItemCount()} - row_count_);
  const auto clamped = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, last));
  // Nothing is repainted when clamping leaves the top index where it was.
  if (clamped == top_index_) return;
  top_index_ = clamped;
  Invalidate();
}

void TVornCustomListBox::SetRowCount(std::int32_t value) {
  // The row, spacing, margin and border setters all set `dirty_`, because `UpdateSize` uses these
  // values to compute the control's size.
  row_count_ = value;
  dirty_ = true;
  Invalidate();
}

void TVornCustomListBox::SetLineSpace(std::int32_t value) {
  line_space_ = value;
  dirty_ = true;
  Invalidate();
}

void TVornCustomListBox::SetMarginX(std::int32_t value) {
  margin_x_ = value;
  dirty_ = true;
  Invalidate();
}

void TVornCustomListBox::SetMarginY(std::int32_t value) {
  margin_y_ = value;
  dirty_ = true;
  Invalidate();
}

void TVornCustomListBox::SetBorderWidth(std::int32_t value) {
  border_width_ = value;
  dirty_ = true;
  Invalidate();
}

// Colour and alignment do not affect the size, so `SetBorderColor` and `SetHAlign` only repaint.
void TVornCustomListBox::SetBorderColor(std::int32_t value) {
  border_color_ = value;
  Invalidate();
}

void TVornCustomListBox::SetAlpha(std::int32_t value) {
  alpha_ = value;
  // `alpha_` drives the fills, cells and strips, while both label lists get the same value as
  // their own opacity.
  normal_.opacity = value;
  hover_.opacity = value;
  Invalidate();
}

void TVornCustomListBox::SetHAlign(std::uint8_t value) {
  h_align_ = value;
  Invalidate();
}

std::string TVornCustomListBox::GetBorderSource(int cell) const {
  return ValidCell(cell) ? border_sources_[static_cast<std::size_t>(cell)] : std::string();
}

void TVornCustomListBox::SetBorderSource(int cell, const std::string& value) {
  if (!ValidCell(cell)) return;
  const auto at = static_cast<std::size_t>(cell);
  // Setting the same name again returns early and does not reload the image.
  if (value == border_sources_[at]) return;
  border_sources_[at] = value;
  // An empty name leaves the cell without an image, so it then counts as 0 in `BorderSizes`.
  borders_[at]->Clear();
  if (!value.empty()) borders_[at]->LoadFromFile(value, false);
  dirty_ = true;
  Invalidate();
}

std::uint8_t TVornCustomListBox::GetBorderHAlign(int cell) const {
  return ValidCell(cell) ? border_h_align_[static_cast<std::size_t>(cell)] : 0;
}

void TVornCustomListBox::SetBorderHAlign(int cell, std::uint8_t value) {
  if (!ValidCell(cell)) return;
  border_h_align_[static_cast<std::size_t>(cell)] = value;
  Invalidate();
}

std::uint8_t TVornCustomListBox::GetBorderVAlign(int cell) const {
  return ValidCell(cell) ? border_v_align_[static_cast<std::size_t>(cell)] : 0;
}

void TVornCustomListBox::SetBorderVAlign(int cell, std::uint8_t value) {
  if (!ValidCell(cell)) return;
  border_v_align_[static_cast<std::size_t>(cell)] = value;
  Invalidate();
}

void TVornCustomListBox::SetStrip(std::unique_ptr<TVornImageList>& list, std::string& name, const std::string& value) {
  // The name is stored, and later saved, even when nothing is loaded for it.
  name = value;
  // A name the project does not have keeps the picture loaded before.
  TProject* project = CurrentProject();
  if (value.empty() || project == nullptr || !project->Files().Exists(value)) return;
  list->LoadFromFile(value, false);
  dirty_ = true;
  Invalidate();
}

void TVornCustomListBox::SetScrollSource(const std::string& value) { SetStrip(scroll_, scroll_source_, value); }

void TVornCustomListBox::SetCheckSource(const std::string& value) { SetStrip(check_, check_source_, value); }

void TVornCustomListBox::SetPaused(bool value) {
  // Kept as a byte because `SaveClassFields` writes it with `WriteByteToStream`.
  paused_ = value ? 1 : 0;
  TVornBaseList* scene = GetOwner();
  if (scene == nullptr) return;
  if (value) {
    // Pausing drops focus; resuming asks the scene to choose a focus only when no control holds
    // it.
    ForgetFocus();
  } else if (scene->GetFocusedControl() == nullptr) {
    scene->RequestFocusChoice();
  }
}

void TVornCustomListBox::SetFontName(const std::string& value) {
  normal_.face = value;
  hover_.face = value;
  normal_.Invalidate();
  hover_.Invalidate();
  dirty_ = true;
  Invalidate();
}

void TVornCustomListBox::SetFontHeight(std::int32_t value) {
  // The height is limited by the font size ceiling before both lists take it; the list's name
  // labels any message this produces.
  const std::int32_t size = FontSizeWithinCeiling(value, "list " + LogText(GetName()));
  normal_.SetFontSize(size);
  hover_.SetFontSize(size);
  dirty_ = true;
  Invalidate();
}

void TVornCustomListBox::SetFontBorder(std::int32_t value) {
  // Border and shadow sizes are limited per list, with ", hovered" added to the label for the
  // hovered list's values.
  SetStyleSize(normal_.border_width, FontBorderWithinCeiling(value, "list " + LogText(GetName())));
}

void TVornCustomListBox::SetFontHoverBorder(std::int32_t value) {
  SetStyleSize(hover_.border_width, FontBorderWithinCeiling(value, "list " + LogText(GetName()) + ", hovered"));
}

void TVornCustomListBox::SetFontShadow(std::int32_t value) {
  SetStyleSize(normal_.shadow_offset, FontShadowWithinCeiling(value, "list " + LogText(GetName())));
}

void TVornCustomListBox::SetFontHoverShadow(std::int32_t value) {
  SetStyleSize(hover_.shadow_offset, FontShadowWithinCeiling(value, "list " + LogText(GetName()) + ", hovered"));
}

void TVornCustomListBox::SetAntiAlias(bool value) {
  // The hovered list copies the normal list's quality, so anti-aliasing is always the same for
  // both.
  normal_.quality = value ? kAntiAliasQuality : 0;
  hover_.quality = normal_.quality;
  normal_.Invalidate();
  hover_.Invalidate();
  dirty_ = true;
  Invalidate();
}

void TVornCustomListBox::SetFontStyle(TFontStyleSet value) {
  // Only the normal list's flags are set here.
  normal_.flags = static_cast<std::uint8_t>(value.ToBits());
  normal_.Invalidate();
  dirty_ = true;
  Invalidate();
}

// A colour change redraws the given list but does not set `dirty_`, since colours do not change
// sizes.
void TVornCustomListBox::SetStyleColor(TZkLabelList& list, std::int32_t& field, std::int32_t value) {
  field = value;
  list.Invalidate();
  Invalidate();
}

// Sizes change measured label extents, so both lists redraw and the control is remeasured.
void TVornCustomListBox::SetStyleSize(std::int32_t& field, std::int32_t value) {
  field = value;
  normal_.Invalidate();
  hover_.Invalidate();
  dirty_ = true;
  Invalidate();
}

bool TVornCustomListBox::GetItemChecked(int item) const {
  // Items outside `0..ItemCount()-1` read as unchecked.
  return item >= 0 && item < ItemCount() && checks_[static_cast<std::size_t>(item)] != 0;
}

void TVornCustomListBox::SetItemChecked(int item, bool checked) {
  // Out-of-range items are ignored.
  if (item < 0 || item >= ItemCount()) return;
  checks_[static_cast<std::size_t>(item)] = checked ? 1 : 0;
  Invalidate();
}

// ---- geometry ----

TVornCustomListBox::TBorders TVornCustomListBox::BorderSizes() const {
  // Cells without an image count as 0 in both directions.
  std::array<std::int64_t, kCells> widths{};
  std::array<std::int64_t, kCells> heights{};
  for (int cell = 0; cell < kCells; ++cell) {
    if (const TPelkItemFrame* frame = FirstFrame(*borders_[static_cast<std::size_t>(cell)])) {
      widths[static_cast<std::size_t>(cell)] = frame->Surface().GetWidth();
      heights[static_cast<std::size_t>(cell)] = frame->Surface().GetHeight();
    }
  }
  TBorders b;
  // Cells are indexed row by row, three per row, so column 0 holds 0, 3 and 6; left and right
  // borders take the widest cell in their column, top and bottom the tallest in their row. With 8,
  // 12 and 10 pixel wide left cells, `left` is 12.
  b.left = std::max({widths[0], widths[3], widths[6]});
  b.right = std::max({widths[2], widths[5], widths[8]});
  b.top = std::max({heights[0], heights[1], heights[2]});
  b.bottom = std::max({heights[6], heights[7], heights[8]});
  return b;
}

// The control's screen rectangle inset by `border_width_` on every side, which is where cells,
// scroll bar and rows are laid out.
TRect64 TVornCustomListBox::FrameRect() const {
  const std::int64_t left = GetScreenLeft();
  const std::int64_t top = GetScreenTop();
  return {left + border_width_, top + border_width_, left + GetWidth() - border_width_,
          top + GetHeight() - border_width_};
}

TRect64 TVornCustomListBox::CellRect(int cell) const {
  if (!ValidCell(cell)) return {};
  const TRect64 f = FrameRect();
  const TBorders b = BorderSizes();
  std::int64_t width = 0;
  std::int64_t height = 0;
  if (const TPelkItemFrame* frame = FirstFrame(*borders_[static_cast<std::size_t>(cell)])) {
    width = frame->Surface().GetWidth();
    height = frame->Surface().GetHeight();
  }
  TRect64 r;
  // Side columns are pinned to the content edge and grow outward by their own image width, so a
  // narrower corner hugs the content. With f.left 100, b.left 12 and an 8-pixel cell, the left
  // column spans 104 to 112.
  switch (cell % 3) {
    case 0:
      r.right = f.left + b.left;
      r.left = r.right - width;
      break;
    case 1:
      r.left = f.left + b.left;
      r.right = f.right - b.right;
      break;
    default:
      r.left = f.right - b.right;
      r.right = r.left + width;
      break;
  }
  switch (cell / 3) {
    case 0:
      r.bottom = f.top + b.top;
      r.top = r.bottom - height;
      break;
    case 1:
      r.top = f.top + b.top;
      r.bottom = f.bottom - b.bottom;
      break;
    default:
      r.top = f.bottom - b.bottom;
      r.bottom = r.top + height;
      // When the frame is shorter than the top border, the bottom row collapses to zero height.
      if (f.Height() < b.top) r.bottom = r.top;
      break;
  }
  // Only the vertical extent is clipped to the frame; the horizontal extent is left as computed.
  r.top = std::max(r.top, f.top);
  r.bottom = std::min(r.bottom, f.bottom);
  return r;
}

std::int64_t TVornCustomListBox::TileOrigin(std::uint8_t align, std::int64_t cell, std::int64_t image) {
  // A zero or negative image size returns 0, which also keeps the modulo below from dividing by
  // zero.
  if (image <= 0) return 0;
  switch (align) {
    case 1:
      // Align 1 centres and align 2 aligns to the far edge; anything else starts at 0. For a
      // 50-pixel cell and a 20-pixel image, centre gives -5 and far edge -10; for a 60-pixel image
      // in the same cell it is also -5 and -10.
      return image < cell ? -((cell % image) / 2) : (cell - image) / 2;
    case 2:
      return image < cell ? -(cell % image) : cell - image;
    default:
      return 0;
  }
}

std::int64_t TVornCustomListBox::RowHeight() const {
  std::int64_t height = 0;
  // Every row is assumed to be as tall as item 0, taking the taller of its normal and hovered
  // labels; with no labels the height is 0.
  if (const TZkLabelDIB* label = normal_.GetLabel(0)) height = label->Height();
  if (const TZkLabelDIB* label = hover_.GetLabel(0)) height = std::max<std::int64_t>(height, label->Height());
  return height;
}

std::int64_t TVornCustomListBox::ScrollWidth() const {
  const TPelkItemFrame* frame = FirstFrame(*scroll_);
  // One strip cell wide, or 0 when no scroll image is loaded; `ScrollHeight` gives the full strip
  // height.
  return frame != nullptr ? frame->Surface().GetWidth() / kScrollCells : 0;
}

std::int64_t TVornCustomListBox::ScrollHeight() const {
  const TPelkItemFrame* frame = FirstFrame(*scroll_);
  return frame != nullptr ? frame->Surface().GetHeight() : 0;
}

std::int64_t TVornCustomListBox::CheckWidth() const {
  const TPelkItemFrame* frame = FirstFrame(*check_);
  return frame != nullptr ? frame->Surface().GetWidth() / kCheckCells : 0;
}

std::int64_t TVornCustomListBox::CheckHeight() const {
  const TPelkItemFrame* frame = FirstFrame(*check_);
  return frame != nullptr ? frame->Surface().GetHeight() : 0;
}

std::int64_t TVornCustomListBox::ThumbTop() const {
  const TBorders b = BorderSizes();
  const std::int64_t sh = ScrollHeight();
  // Travel is the inner height less the border rows and three strip heights: up arrow, down arrow
  // and the thumb itself.
  const std::int64_t travel = std::int64_t{GetHeight()} - 2 * std::int64_t{border_width_} - b.top - b.bottom - 3 * sh;
  const std::int64_t hidden = std::int64_t{ItemCount()} - row_count_;
  const std::int64_t base = std::int64_t{GetScreenTop()} + border_width_ + b.top + sh;
  // Example: height 200, border width 2, top and bottom cells 10 and strip height 20 give travel
  // 116; with 10 items, 4 rows and top index 3, hidden is 6, so the thumb sits 58 pixels below the
  // up arrow. With nothing hidden, it stays just below the up arrow.
  return hidden > 0 ? base + travel * top_index_ / hidden : base;
}

std::int64_t TVornCustomListBox::ItemLeft() const {
  // The check column sits between the left margin and the text, so text starts one check width
  // further right.
  return FrameRect().left + BorderSizes().left + margin_x_ + CheckWidth();
}

std::int64_t TVornCustomListBox::ItemWidth() const {
  const std::int64_t width = FrameRect().right - BorderSizes().right - margin_x_ - ItemLeft();
  // The scroll bar's width comes off the text area only while `Scrolling()` holds.
  return Scrolling() ? width - ScrollWidth() : width;
}

std::int64_t TVornCustomListBox::ItemTop() const { return FrameRect().top + BorderSizes().top + margin_y_; }

int TVornCustomListBox::ItemAt(std::int64_t x, std::int64_t y) const {
  const TBorders b = BorderSizes();
  // The hit area extends past the margins by half the line space, but never by more than the
  // margin itself.
  const std::int64_t h = std::min<std::int64_t>(line_space_ / 2, margin_y_);
  const std::int64_t left = std::int64_t{GetScreenLeft()} + border_width_ + b.left;
  std::int64_t right = std::int64_t{GetScreenLeft()} + GetWidth() - border_width_ - b.right;
  if (Scrolling()) right -= ScrollWidth();
  const std::int64_t top = std::int64_t{GetScreenTop()} + border_width_ + b.top + margin_y_ - h;
  const std::int64_t bottom = std::int64_t{GetScreenTop()} + GetHeight() - border_width_ - b.bottom - margin_y_ + h;
  if (x < left || x >= right || y < top || y >= bottom) return -1;
  const std::int64_t step = RowHeight() + line_space_;
  // A zero or negative row step cannot be divided by, so such a layout hits no row.
  if (step <= 0) return -1;
  const std::int64_t first = ItemTop() - line_space_ / 2;
  if (y < first) return -1;
  // Rows start half a gap above `ItemTop()`: with ItemTop 30, row height 16 and line space 4,
  // `first` is 28 and the step is 20, so y 49 is row 1.
  const std::int64_t row = (y - first) / step;
  if (row > row_count_) return -1;
  const std::int64_t index = top_index_ + row;
  // Rows past the last item point at nothing.
  return index < ItemCount() ? static_cast<int>(index) : -1;
}

TVornCustomListBox::TScrollPart TVornCustomListBox::ScrollPartAt(std::int64_t x, std::int64_t y) const {
  // Without scrolling or a loaded strip, no scroll part is ever hit.
  if (!Scrolling() || scroll_->Count() == 0) return TScrollPart::kNone;
  const TRect64 f = FrameRect();
  const TBorders b = BorderSizes();
  const std::int64_t sw = ScrollWidth();
  const std::int64_t sh = ScrollHeight();
  // The bar is the rightmost strip-width column inside the right border cells.
  const std::int64_t bar_left = f.right - b.right - sw;
  if (x < bar_left || x >= bar_left + sw) return TScrollPart::kNone;
  const std::int64_t up_top = f.top + b.top;
  const std::int64_t down_top = f.bottom - b.bottom - sh;
  const std::int64_t thumb = ThumbTop();
  // The thumb is tested first, so where it overlaps an arrow the thumb wins.
  if (y >= thumb && y < thumb + sh) return TScrollPart::kThumb;
  if (y >= up_top && y < up_top + sh) return TScrollPart::kUpArrow;
  if (y >= down_top && y < down_top + sh) return TScrollPart::kDownArrow;
  // Track parts are only the spans between an arrow and the thumb.
  if (y >= up_top + sh && y < thumb) return TScrollPart::kTrackUp;
  if (y >= thumb + sh && y < down_top) return TScrollPart::kTrackDown;
  return TScrollPart::kNone;
}

void TVornCustomListBox::UpdateSize() {
  // `UpdateSize` is what `Tick` runs while `dirty_` is set.
  dirty_ = false;
  // Both lists must be measured before `AskItemArea` sums their label pixels and before their
  // widths are read below.
  normal_.Measure();
  hover_.Measure();
  AskItemArea();
  const TBorders b = BorderSizes();
  // The width fits the widest label of either list plus the outline, the side border cells, both
  // margins, the check column and, when scrolling, the scroll bar.
  std::int64_t width = std::max<std::int64_t>(normal_.MaxWidth(), hover_.MaxWidth()) + 2 * std::int64_t{border_width_} +
                       b.left + b.right + 2 * std::int64_t{margin_x_} + CheckWidth();
  if (Scrolling()) width += ScrollWidth();
  // Only as many rows as there are items count toward the height, up to `row_count_`.
  const std::int64_t rows = std::min<std::int64_t>(row_count_, ItemCount());
  // Row height here comes from font size, twice the text border and the shadow offset, taking the
  // larger of the two lists rather than a measured label.
  const std::int64_t v = std::max<std::int64_t>(
      2 * std::int64_t{normal_.border_width} + normal_.font_size + normal_.shadow_offset,
      2 * std::int64_t{hover_.border_width} + hover_.font_size + hover_.shadow_offset);
  // Example: 3 rows of 20, line space 4, outline 2, no border cells and margin 5 give 60 + 8 + 4 +
  // 10 = 82.
  const std::int64_t height = rows * v + (rows - 1) * line_space_ + 2 * std::int64_t{border_width_} + b.top + b.bottom +
                              2 * std::int64_t{margin_y_};
  SetWidth(Wrap32(width));
  SetHeight(Wrap32(height));
  Invalidate();
}

void TVornCustomListBox::AskItemArea() {
  const std::int64_t normal = LabelPixels(normal_);
  // Both lists' pixel totals are added with saturation at INT64_MAX.
  const std::int64_t pixels = normal + std::min(LabelPixels(hover_), std::numeric_limits<std::int64_t>::max() - normal);
  const ScriptLocation* asked_at = dirty_.AskedAt();
  // The charge is recorded at the script location where the change was asked when one is known,
  // otherwise at the current one.
  AreaCharge().Ask(GetOwner(), "menu", LogText(GetName()), std::to_string(pixels) + " pixels of items", pixels,
                   PixelBytes(pixels, kTextPixelBytes), asked_at != nullptr ? asked_at : CurrentScriptLocation());
}

// ---- tick and paint ----

void TVornCustomListBox::AnimateBorders() {
  // While animation is paused no border cell advances.
  if (GetAniPaused()) return;
  for (int cell = 0; cell < kCells; ++cell) {
    // Only cells whose animation moved are repainted.
    if (!borders_[static_cast<std::size_t>(cell)]->Animate()) continue;
    TVornBase* layer = GetBase();
    TRect rect;
    // The cell's rectangle is clipped to the layer, and nothing is repainted without a layer or
    // while hidden.
    if (layer != nullptr && GetVisible() &&
        ClipRect64(CellRect(cell), TRect{0, 0, layer->GetWidth(), layer->GetHeight()}, rect)) {
      layer->InvalidateRect(rect);
    }
  }
}

bool TVornCustomListBox::Tick() {
  if (dirty_) UpdateSize();
  AnimateBorders();
  // Tick always returns false.
  return false;
}

void TVornCustomListBox::ReleaseSurfaces() {
  // Only the border cell images are released and restored; restoring also redraws the labels of
  // both lists.
  for (auto& border : borders_) border->ReleaseAll();
}

void TVornCustomListBox::RestoreSurfaces() {
  for (auto& border : borders_) border->RestoreAll();
  normal_.Invalidate();
  hover_.Invalidate();
  Invalidate();
}

void TVornCustomListBox::Paint() {
  TCustomDIBX* surface = GetSurface();
  // Nothing of its own is drawn when hidden, when `alpha_` does not draw, or when the control has
  // no area; the base `Paint` still runs.
  if (surface != nullptr && GetVisible() && DrawsAtOpacity(alpha_) && GetWidth() > 0 && GetHeight() > 0) {
    const TRect saved = surface->GetDirtyRect();
    TRect visible;
    if (ClipRect64(TRect64::Bounds(GetScreenLeft(), GetScreenTop(), GetWidth(), GetHeight()), saved, visible)) {
      // The surface's dirty rectangle is narrowed to the part of the control inside it, so every
      // draw in `PaintOwn` clips there; the saved rectangle is put back afterwards.
      surface->ResetDirtyRect();
      surface->SetDirtyRect(visible);
      PaintOwn(*surface);
      surface->ResetDirtyRect();
      surface->SetDirtyRect(saved);
    }
  }
  TVornControl::Paint();
}

void TVornCustomListBox::PaintOwn(TCustomDIBX& surface) {
  // The label lists draw onto whatever surface is set as their target, so the target is set before
  // any label is drawn.
  normal_.target = &surface;
  hover_.target = &surface;
  const TRect bounds = GetScreenRect();
  // The outline is drawn only with a positive width, a colour other than -1 and a control at least
  // that tall.
  if (border_width_ > 0 && border_color_ != -1 && GetHeight() >= border_width_) {
    FrameByAlpha(surface, bounds, border_width_, border_color_, alpha_);
  }
  TRect inner;
  if (GetColor() != -1 && ClipRect64(FrameRect(), surface.GetDirtyRect(), inner)) {
    FillByAlpha(surface, inner, GetColor(), alpha_);
  }
  PaintCells(surface);
  // While `open_state_` is nonzero, only the outline, fill and cells are drawn, without scroll bar
  // or rows.
  if (open_state_ != 0) return;
  PaintScrollBar(surface);
  PaintItems(surface);
}

void TVornCustomListBox::PaintCells(TCustomDIBX& surface) {
  for (int cell = 0; cell < kCells; ++cell) {
    TVornImageList& list = *borders_[static_cast<std::size_t>(cell)];
    // The current image is drawn, so animated cells show their present frame.
    TVornImageData* data = list.Current();
    if (data == nullptr) continue;
    TRect64 rect = CellRect(cell);
    // The centre cell stops at the scroll bar, so its image is not laid under the bar drawn next.
    if (cell == 4 && Scrolling() && open_state_ == 0) rect.right -= ScrollWidth();
    if (rect.IsEmpty()) continue;
    const TPelkItemFrame& frame = data->Frame();
    const std::int64_t image_w = frame.Surface().GetWidth();
    const std::int64_t image_h = frame.Surface().GetHeight();
    const std::int64_t origin_x = TileOrigin(border_h_align_[static_cast<std::size_t>(cell)], rect.Width(), image_w);
    const std::int64_t origin_y = TileOrigin(border_v_align_[static_cast<std::size_t>(cell)], rect.Height(), image_h);
    // The origins are passed negated to `PaintTiled`.
    PaintTiled(surface, frame, frame.Surface().GetBoundsRect(), rect, alpha_, false, false, -origin_x, -origin_y);
  }
}

void TVornCustomListBox::PaintScrollBar(TCustomDIBX& surface) {
  const TPelkItemFrame* frame = FirstFrame(*scroll_);
  if (!Scrolling() || frame == nullptr) return;
  const TRect64 f = FrameRect();
  const TBorders b = BorderSizes();
  const std::int64_t sw = ScrollWidth();
  const std::int64_t sh = ScrollHeight();
  if (sw <= 0 || sh <= 0) return;
  const std::int64_t x = f.right - b.right - sw;
  const std::int64_t up_top = f.top + b.top;
  const std::int64_t down_top = f.bottom - b.bottom - sh;
  const std::int64_t thumb = ThumbTop();
  // A part shows its pressed cell only while it is held and the pointer is still on it.
  auto held = [this](TMouseState state) { return mouse_state_ == state && on_pressed_part_; };
  auto draw = [&](int cell, std::int64_t top) {
    TRect visible;
    // Each strip cell is drawn only where it meets the dirty rectangle.
    if (!ClipRect64(TRect64::Bounds(x, top, sw, sh), surface.GetDirtyRect(), visible)) return;
    frame->Draw(surface, static_cast<int>(x), static_cast<int>(top), alpha_, false, false,
                CellOf(*frame, cell, kScrollCells));
  };
  draw(held(kUpArrow) ? kUpCell + 1 : kUpCell, up_top);
  draw(held(kDownArrow) ? kDownCell + 1 : kDownCell, down_top);
  const TRect64 upper{x, up_top + sh, x + sw, thumb};
  const TRect64 lower{x, thumb + sh, x + sw, down_top};
  PaintTiled(surface, *frame, CellOf(*frame, held(kTrackUp) ? kTrackCell + 1 : kTrackCell, kScrollCells), upper,
             alpha_, false, false, 0, 0);
  // The lower track continues the upper one's pattern.
  PaintTiled(surface, *frame, CellOf(*frame, held(kTrackDown) ? kTrackCell + 1 : kTrackCell, kScrollCells), lower,
             alpha_, false, false, 0, lower.top - upper.top);
  // The thumb is drawn last, so it covers any track or arrow it overlaps.
  draw(kThumbCell, thumb);
}

void TVornCustomListBox::PaintItems(TCustomDIBX& surface) {
  const TRect clip = surface.GetDirtyRect();
  const TRect64 f = FrameRect();
  const TBorders b = BorderSizes();
  const std::int64_t x0 = ItemLeft();
  const std::int64_t width = ItemWidth();
  const std::int64_t row_height = RowHeight();
  const std::int64_t cw = CheckWidth();
  const std::int64_t ch = CheckHeight();
  const std::int32_t hover_color = GetHoverColor();
  // The hover bar extends above and below the row by the same half-gap that `ItemAt` adds to the
  // hit area.
  const std::int64_t h = std::min<std::int64_t>(line_space_ / 2, margin_y_);
  const TPelkItemFrame* check = FirstFrame(*check_);
  std::int64_t y = ItemTop();
  for (std::int64_t k = 0; k < row_count_; ++k) {
    const std::int64_t index = top_index_ + k;
    if (index >= ItemCount()) break;
    // Rows below the drawing rectangle cannot show (a negative step would bring them back).
    if (y >= clip.bottom && row_height + line_space_ >= 0) break;
    const bool hovered = index == hover_index_;
    if (hovered && hover_color != -1) {
      TRect bar;
      // The bar starts one pixel inside the left border and spans the check column, both margins
      // and the text width, less two pixels.
      if (ClipRect64(TRect64::Bounds(f.left + b.left + 1, y - h, 2 * std::int64_t{margin_x_} + width + cw - 2,
                                     row_height + 2 * h),
                     clip, bar)) {
        FillByAlpha(surface, bar, hover_color, alpha_);
      }
    }
    TZkLabelDIB* label = (hovered ? hover_ : normal_).GetLabel(static_cast<int>(index));
    if (label != nullptr && !IsMadeEmpty()) {
      std::int64_t x = x0;
      // Align 1 centres the label in the text width and align 2 puts it against the right edge;
      // any other value keeps it at the left.
      if (h_align_ == 1) x = x0 + (width - label->Width()) / 2;
      if (h_align_ == 2) x = x0 + width - label->Width();
      TRect shown;
      if (ClipRect64(TRect64::Bounds(x, y, label->Width(), label->Height()), clip, shown)) {
        // Coordinates are saturated into 32 bits for the label's `Draw`.
        label->Draw(surface, Clamp32(x), Clamp32(y));
      }
    }
    // Unchecked rows draw nothing in the check column.
    if (checks_[static_cast<std::size_t>(index)] != 0 && check != nullptr) {
      const std::int64_t cx = x0 - cw;
      // The check image is centred on the row height, in the column just left of the text, and the
      // hovered row takes strip cell 1.
      const std::int64_t cy = y + (row_height - ch) / 2;
      TRect shown;
      if (ClipRect64(TRect64::Bounds(cx, cy, cw, ch), clip, shown)) {
        check->Draw(surface, static_cast<int>(cx), static_cast<int>(cy), alpha_, false, false,
                    CellOf(*check, hovered ? 1 : 0, kCheckCells));
      }
    }
    y += row_height + line_space_;
  }
}

// ---- events ----

void TVornCustomListBox::PostItemEvent(const std::string& label, std::uint8_t code, const std::string& text,
                                       std::int32_t number) {
  TVornBaseList* scene = GetOwner();
  // Nothing is posted without a scene, or when `CanPostEvent` refuses under its deduplicated rule.
  if (scene == nullptr || !CanPostEvent(scene->Events(), *this, label, code, TPostKind::kDeduplicated)) return;
  TArrayString arguments;
  // Handlers receive the item text and the number as two string arguments, in that order.
  arguments.Add(text);
  arguments.Add(std::to_string(number));
  scene->Events().PostEvent(this, label, &arguments, code);
}

void TVornCustomListBox::SetHover(int index) {
  if (index == hover_index_) return;
  // Map-out is posted only when the hover is cleared, and before the index changes so it names the
  // item being left; moving straight between items posts only map-in.
  if (index == -1 && hover_index_ >= 0 && hover_index_ < ItemCount()) {
    PostItemEvent(on_map_out_, PR_ONMAPOUT, Item(hover_index_), index_);
  }
  hover_index_ = index;
  // Every hover change clears `index_`.
  index_ = -1;
  Invalidate();
  if (index >= 0 && index < ItemCount()) PostItemEvent(on_map_in_, PR_ONMAPIN, Item(index), index_);
}

void TVornCustomListBox::Select(int index) {
  // Out-of-range indexes are ignored.
  if (index < 0 || index >= ItemCount()) return;
  index_ = index;
  // The selection is stored in the current parameters, when there are any, before the event is
  // posted.
  if (TParamCollection* params = CurrentParams()) {
    params->SetSelectedText(Item(index));
    params->SetSelectedIndex(index);
  }
  PostItemEvent(on_select_, PR_ONSELECT, Item(index), index);
  AfterSelect();
}

// ---- mouse ----

TPoint TVornCustomListBox::Pointer() const {
  TVornBase* layer = GetBase();
  // The pointer is read from the control's own layer, then from the scene's active layer, and is
  // (0,0) when neither exists.
  if (layer == nullptr && GetOwner() != nullptr) layer = GetOwner()->ActiveLayer();
  if (layer == nullptr) return {};
  return {layer->Mouse().x, layer->Mouse().y};
}

bool TVornCustomListBox::PointerOnPressedPart() const {
  const TPoint p = Pointer();
  const TScrollPart part = ScrollPartAt(p.x, p.y);
  // Only arrow and track presses can be on their part; the thumb and item states always give
  // false.
  switch (mouse_state_) {
    case kUpArrow:
      return part == TScrollPart::kUpArrow;
    case kDownArrow:
      return part == TScrollPart::kDownArrow;
    case kTrackUp:
      return part == TScrollPart::kTrackUp;
    case kTrackDown:
      return part == TScrollPart::kTrackDown;
    default:
      return false;
  }
}

void TVornCustomListBox::ScrollStep() {
  const std::int64_t top = top_index_;
  switch (mouse_state_) {
    case kUpArrow:
      // Arrows move one row and the track a page of `row_count_` rows; `SetTopIndex` clamps, so
      // top 2 paging up by 4 lands on 0.
      SetTopIndex(Clamp32(top - 1));
      break;
    case kDownArrow:
      // Down stops once the last item is already in view.
      if (top + row_count_ < ItemCount()) SetTopIndex(Clamp32(top + 1));
      break;
    case kTrackUp:
      SetTopIndex(Clamp32(top - row_count_));
      break;
    case kTrackDown:
      SetTopIndex(Clamp32(top + row_count_));
      break;
    default:
      break;
  }
}

void TVornCustomListBox::DragThumb(std::int64_t y) {
  const TBorders b = BorderSizes();
  const std::int64_t sh = ScrollHeight();
  // Uses the same travel as `ThumbTop`, and a layout with no travel ignores the drag.
  const std::int64_t travel = std::int64_t{GetHeight()} - 2 * std::int64_t{border_width_} - b.top - b.bottom - 3 * sh;
  if (travel <= 0) return;
  const std::int64_t hidden = std::int64_t{ItemCount()} - row_count_;
  // `drag_offset_` was taken at the press, so the unmoved pointer gives the thumb's current offset
  // and the top index does not jump.
  const std::int64_t offset = y - drag_offset_ - GetScreenTop() - border_width_ - b.top - sh - sh / 2;
  // The offset is scaled to the hidden rows, rounding half to even: with travel 116 and 6 hidden,
  // offset 58 gives top index 3.
  SetTopIndex(Clamp32(MulDivHalfEven(hidden, offset, travel)));
}

void TVornCustomListBox::LBtnDown() {
  TVornBase* layer = GetBase();
  // A paused control, or one without a layer, starts no press, but the base handler still runs.
  if (paused_ == 0 && layer != nullptr) {
    const TPoint p = Pointer();
    switch (ScrollPartAt(p.x, p.y)) {
      case TScrollPart::kThumb:
        mouse_state_ = kThumb;
        // Remembers where within the thumb the press landed, measured from its middle.
        drag_offset_ = std::int64_t{p.y} - ThumbTop() - ScrollHeight() / 2;
        break;
      case TScrollPart::kUpArrow:
        mouse_state_ = kUpArrow;
        break;
      case TScrollPart::kDownArrow:
        mouse_state_ = kDownArrow;
        break;
      case TScrollPart::kTrackUp:
        mouse_state_ = kTrackUp;
        break;
      case TScrollPart::kTrackDown:
        mouse_state_ = kTrackDown;
        break;
      case TScrollPart::kNone:
        mouse_state_ = kItems;
        break;
    }
    // The left button is captured, so the release comes back here even off the control.
    layer->Mouse().capture |= kLeftCapture;
    layer->Mouse().left_pressed = 0;
    if (mouse_state_ >= kUpArrow && mouse_state_ <= kTrackDown) {
      on_pressed_part_ = PointerOnPressedPart();
      // A press on an arrow or track steps once at once, then waits `kFirstRepeatMs` before
      // repeating.
      if (on_pressed_part_) ScrollStep();
      countdown_ = kFirstRepeatMs;
      Invalidate();
    }
  }
  TVornControl::LBtnDown();
}

void TVornCustomListBox::MouseStepEnd() {
  // Runs per frame, for arrow and track presses only.
  if (mouse_state_ < kUpArrow || mouse_state_ > kTrackDown) return;
  const bool on = PointerOnPressedPart();
  // The pressed look follows the pointer onto and off the part, redrawing on each change.
  if (on != on_pressed_part_) {
    on_pressed_part_ = on;
    Invalidate();
  }
  // The countdown runs even with the pointer off the part, but a step is only taken when due and
  // on it.
  const bool due = AdvancePressRepeat(countdown_, FrameDelta);
  if (due && on) ScrollStep();
}

void TVornCustomListBox::MouseMove() {
  if (mouse_state_ == kThumb) {
    DragThumb(Pointer().y);
  } else if ((mouse_state_ == kItems || mouse_state_ == kIdle) && paused_ == 0) {
    const TPoint p = Pointer();
    SetHover(ItemAt(p.x, p.y));
  }
  TVornControl::MouseMove();
}

void TVornCustomListBox::MouseOut(TVornObject* next) {
  // Leaving the control clears the hover unless paused or all mouse input is ignored.
  if (paused_ == 0 && GetIgnoreMouse() != kIgnoreAll) SetHover(-1);
  TVornControl::MouseOut(next);
}

void TVornCustomListBox::LBtnUp() {
  // Only a press that began on the rows, with a hovered item and events not blocked, selects on
  // release.
  const bool selects = !IsEventBlocked() && mouse_state_ == kItems && hover_index_ >= 0;
  const std::int32_t released = mouse_state_;
  // The press state is reset before `Select`, so handlers it triggers see an idle control.
  mouse_state_ = kIdle;
  on_pressed_part_ = false;
  if (released >= kUpArrow && released <= kTrackDown) Invalidate();
  // `Select` can run handlers that destroy this control; the handle shows that, and no member is
  // touched afterwards.
  const TObjectHandle self(this);
  if (selects) Select(hover_index_);
  if (self.Get() == nullptr) return;
  TVornControl::LBtnUp();
  // The capture taken in `LBtnDown` is released after the base handler.
  if (TVornBase* layer = GetBase()) layer->Mouse().capture &= ~kLeftCapture;
}

// ---- keys ----

void TVornCustomListBox::HandleListKeys() {
  TVornBaseList* scene = GetOwner();
  const std::int64_t count = ItemCount();
  // Nothing happens without a scene or with no items.
  if (scene == nullptr || count == 0) return;
  const std::int64_t last = count - 1;
  const std::int64_t hover = hover_index_;
  std::int64_t next = hover;
  // One key per call, tested in the order Up, Down, Prior, Next.
  if (scene->GetKeyPush(platform::kVkUp)) {
    // With nothing hovered, Up and Prior go to the last item and Down and Next to the first; Up on
    // item 0 gives -1, which clears the hover.
    next = hover == -1 ? last : hover - 1;
  } else if (scene->GetKeyPush(platform::kVkDown)) {
    next = hover == -1 ? 0 : std::min(hover + 1, last);
  } else if (scene->GetKeyPush(platform::kVkPrior)) {
    next = hover == -1 ? last : std::max<std::int64_t>(hover - row_count_, 0);
  } else if (scene->GetKeyPush(platform::kVkNext)) {
    next = hover == -1 ? 0 : std::min(hover + row_count_, last);
  }
  // Keeps the result between -1 and the last item.
  next = std::clamp<std::int64_t>(next, -1, last);
  if (next == hover) return;
  SetHover(static_cast<int>(next));
  // The list then scrolls just enough to show the new hover: with 10 items, 4 rows and top 0,
  // moving down to item 4 sets top 1; -1 scrolls to the top.
  if (next < top_index_) {
    SetTopIndex(Clamp32(next));
  } else if (next >= std::int64_t{top_index_} + row_count_) {
    SetTopIndex(Clamp32(next - row_count_ + 1));
  }
}

void TVornCustomListBox::KeyRepeat() {
  // List keys are handled before the base control's own key repeat.
  HandleListKeys();
  TVornControl::KeyRepeat();
}

// ---- record ----

std::int64_t TVornCustomListBox::SavedRecordBytes() const {
  // Counts the strings and check bytes that `SaveClassFields` writes, for checking how much the
  // saved game grows.
  std::int64_t bytes = TVornControl::SavedRecordBytes() + SavedTextBytes(normal_.face) + SavedTextBytes(hover_.face) +
                       SavedTextBytes(text_) + static_cast<std::int64_t>(checks_.size()) +
                       SavedTextBytes(scroll_source_) + SavedTextBytes(check_source_) + SavedTextBytes(on_select_) +
                       SavedTextBytes(on_idle_) + SavedTextBytes(on_map_in_) + SavedTextBytes(on_map_out_);
  for (const std::string& source : border_sources_) bytes += SavedTextBytes(source);
  return bytes;
}

void TVornCustomListBox::SaveClassFields(TStream& stream) const {
  TVornControl::SaveClassFields(stream);
  // Fields are written in exactly the order `LoadClassFields` reads them.
  normal_.SaveToStream(stream);
  hover_.SaveToStream(stream);
  WriteStrToStream(stream, text_);
  // Seven ints in this order: line space, alpha, margins x and y, outline width, outline colour,
  // row count.
  for (const std::int32_t value : {line_space_, alpha_, margin_x_, margin_y_, border_width_, border_color_, row_count_}) {
    WriteIntToStream(stream, value);
  }
  for (std::size_t cell = 0; cell < kCells; ++cell) {
    WriteStrToStream(stream, border_sources_[cell]);
    WriteByteToStream(stream, border_h_align_[cell]);
    WriteByteToStream(stream, border_v_align_[cell]);
  }
  WriteStrToStream(stream, scroll_source_);
  WriteStrToStream(stream, check_source_);
  WriteIntToStream(stream, top_index_);
  WriteByteToStream(stream, h_align_);
  // One byte per entry in `checks_`, which is sized by the text's line count.
  for (const std::uint8_t check : checks_) WriteByteToStream(stream, check);
  WriteStrToStream(stream, on_select_);
  WriteByteToStream(stream, paused_);
  WriteIntToStream(stream, index_);
  WriteIntToStream(stream, open_state_);
  WriteStrToStream(stream, on_idle_);
  WriteStrToStream(stream, on_map_in_);
  WriteStrToStream(stream, on_map_out_);
}

void TVornCustomListBox::LoadClassFields(TStream& stream, std::int32_t version) {
  TVornControl::LoadClassFields(stream, version);
  normal_.LoadFromStream(stream, version);
  hover_.LoadFromStream(stream, version);
  // Loaded sizes are limited the same way the font setters limit them.
  normal_.font_size = FontSizeWithinCeiling(normal_.font_size, "list " + LogText(GetName()));
  hover_.font_size = FontSizeWithinCeiling(hover_.font_size, "list " + LogText(GetName()) + ", hovered");
  normal_.border_width = FontBorderWithinCeiling(normal_.border_width, "list " + LogText(GetName()));
  hover_.border_width = FontBorderWithinCeiling(hover_.border_width, "list " + LogText(GetName()) + ", hovered");
  normal_.shadow_offset = FontShadowWithinCeiling(normal_.shadow_offset, "list " + LogText(GetName()));
  hover_.shadow_offset = FontShadowWithinCeiling(hover_.shadow_offset, "list " + LogText(GetName()) + ", hovered");
  // The text must be set before the check bytes are read, since it sizes `checks_` to match them.
  SetText(ReadStrFromStream(stream));
  // These fields are assigned directly without setters; `dirty_` set at the end makes the next
  // `Tick` remeasure.
  line_space_ = ReadIntFromStream(stream);
  SetAlpha(ReadIntFromStream(stream));
  margin_x_ = ReadIntFromStream(stream);
  margin_y_ = ReadIntFromStream(stream);
  border_width_ = ReadIntFromStream(stream);
  border_color_ = ReadIntFromStream(stream);
  row_count_ = ReadIntFromStream(stream);
  for (int cell = 0; cell < kCells; ++cell) {
    // `SetBorderSource` loads each cell image as its name is read.
    SetBorderSource(cell, ReadStrFromStream(stream));
    border_h_align_[static_cast<std::size_t>(cell)] = ReadByteFromStream(stream);
    border_v_align_[static_cast<std::size_t>(cell)] = ReadByteFromStream(stream);
  }
  SetScrollSource(ReadStrFromStream(stream));
  SetCheckSource(ReadStrFromStream(stream));
  // The saved top index is held until text and row count are final, so the clamp uses the loaded
  // values.
  const std::int32_t top = ReadIntFromStream(stream);
  if (version < kFirstVersionWithoutSpareByte) ReadByteFromStream(stream);
  h_align_ = ReadByteFromStream(stream);
  // Exactly one check byte per item the text gave.
  for (std::uint8_t& check : checks_) check = ReadByteFromStream(stream);
  ReadStrFromStream(stream, on_select_);
  paused_ = ReadByteFromStream(stream);
  index_ = ReadIntFromStream(stream);
  open_state_ = ReadIntFromStream(stream);
  if (version >= kFirstVersionWithIdle) ReadStrFromStream(stream, on_idle_);
  if (version >= kFirstVersionWithMapLabels) {
    ReadStrFromStream(stream, on_map_in_);
    ReadStrFromStream(stream, on_map_out_);
  }
  // The top index starts from 0 so the clamped saved value is always applied; hover and press
  // state are never saved and start idle.
  top_index_ = 0;
  SetTopIndex(top);
  hover_index_ = -1;
  mouse_state_ = kIdle;
  dirty_ = true;
}

}  // namespace vorn
