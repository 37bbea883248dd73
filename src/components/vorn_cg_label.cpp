/*
 * Draws text in a bitmap font: a picture sheet cut into a grid of equal glyph cells, plus a map
 * text that gives each character its cell by position. TGlyphCellMap turns the map into a
 * character-to-cell table and the text into lines of cell indices. The label sizes itself from the
 * longest line and the line count. Paint uses ItemsMeeting to visit only the rows and glyphs that
 * meet the surface's draw limit, copying each cell from the sheet. A record load sets fields
 * directly and then rebuilds the cells, lines and size once.
 */
#include "components/vorn_cg_label.h"

#include <algorithm>
#include <limits>

#include "components/component_area.h"
#include "components/pelk_collection.h"
#include "components/picture_paint.h"
#include "foundation/sjis.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"
#include "foundation/vocabulary_codes.h"
#include "graphics/custom_dibx.h"
#include "graphics/surface_clip.h"

namespace vorn {

namespace {

// The idle label joined the record after this version.
constexpr std::int32_t kLastVersionWithoutLabelIdle = 124;

// Clamps 64-bit sizes into int32; for example, 3000000000 becomes 2147483647.
std::int32_t Saturate32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// Rounded toward minus infinity and plus infinity; the divisor above zero.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }
// Division truncates toward zero, so the sign of the remainder corrects it: FloorDiv(-7, 2) = -3 -
// 1 = -4 and CeilDiv(7, 2) = 3 + 1 = 4.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return a / b + (a % b > 0 ? 1 : 0); }

}  // namespace

// Returns the half-open index range [first, end) of the items, each size long and spaced step
// apart from origin, that overlap low..high, clipped to 0..count.
TItemsMeeting ItemsMeeting(std::int64_t origin, std::int64_t step, std::int64_t size, std::int64_t count,
                           std::int64_t low, std::int64_t high) {
  // Item k meets the range when origin + k * step < high and origin + k * step + size > low.
  TItemsMeeting items;
  if (step > 0) {
    // Each bound is solved for k. With origin 10, step 20, size 16, low 0 and high 50, first =
    // floor(-26 / 20) + 1 = -1, clamped to 0, and end = ceil(40 / 20) = 2. So items 0 (10..26) and
    // 1 (30..46) meet the range and item 2, which starts at 50, does not.
    items.first = FloorDiv(low - size - origin, step) + 1;
    items.end = CeilDiv(high - origin, step);
  } else if (step < 0) {
    // A negative step runs the items backward, so low and high trade roles and the divisor is made
    // positive.
    items.first = FloorDiv(origin - high, -step) + 1;
    items.end = CeilDiv(origin + size - low, -step);
  } else if (origin < high && origin + size > low) {
    items.end = count;
  }
  items.first = std::clamp<std::int64_t>(items.first, 0, count);
  // Clamping end to at least first keeps an empty result from having end before first.
  items.end = std::clamp<std::int64_t>(items.end, items.first, count);
  return items;
}

// ---- cell map ----

void TGlyphCellMap::SetMapText(const std::string& map_text) {
  cells_.clear();
  // position counts characters, not bytes, so a double-byte character takes one cell just as a
  // single-byte one does.
  std::int32_t position = 0;
  for (std::size_t i = 0; i < map_text.size(); ++position) {
    const auto lead = static_cast<std::uint8_t>(map_text[i]);
    if (IsLeadByte(lead) && i + 1 < map_text.size()) {
      const auto code = static_cast<std::uint16_t>((lead << 8) | static_cast<std::uint8_t>(map_text[i + 1]));
      // emplace keeps an existing entry, so a character repeated in the map keeps its first cell.
      cells_.emplace(code, position);
      i += 2;
    } else {
      // A lead byte at the very end is a character of its own that no text character equals.
      if (!IsLeadByte(lead)) cells_.emplace(lead, position);
      i += 1;
    }
  }
}

std::int32_t TGlyphCellMap::CellOf(std::uint16_t code) const {
  const auto found = cells_.find(code);
  return found != cells_.end() ? found->second : -1;
}

std::vector<std::vector<std::int32_t>> TGlyphCellMap::Lines(const std::string& text) const {
  std::vector<std::vector<std::int32_t>> lines;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = i;
    while (end < text.size() && !IsLineBreak(text[end])) ++end;
    std::vector<std::int32_t>& line = lines.emplace_back();
    while (i < end) {
      const auto lead = static_cast<std::uint8_t>(text[i]);
      if (!IsLeadByte(lead)) {
        line.push_back(CellOf(lead));
        i += 1;
      } else if (i + 1 < end) {
        line.push_back(CellOf(static_cast<std::uint16_t>((lead << 8) | static_cast<std::uint8_t>(text[i + 1]))));
        i += 2;
      } else {
        line.push_back(-1);
        i += 1;
      }
    }
    // CR LF is one break.
    if (end < text.size()) i = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? end + 2 : end + 1;
  }
  // A break at the very end opens no further line: text A followed by LF gives one line, a lone LF
  // gives one empty line, and empty text gives none.
  return lines;
}

// ---- label ----

TVornCGLabel::TVornCGLabel(TVornBaseList* owner) : TVornControl(owner), sheet_(owner) {}

TVornCGLabel::~TVornCGLabel() = default;

void TVornCGLabel::Destroying() {
  Invalidate();
  TVornControl::Destroying();
}

void TVornCGLabel::RebuildLines() { lines_ = cells_.Lines(text_); }

void TVornCGLabel::Resize() {
  std::int64_t longest = 0;
  for (const auto& line : lines_) longest = std::max<std::int64_t>(longest, static_cast<std::int64_t>(line.size()));
  const auto count = static_cast<std::int64_t>(lines_.size());
  std::int64_t height = count * glyph_height_;
  if (count >= 2) height += std::int64_t{line_space_} * (count - 1);
  // Invalidating both before and after the size is stored repaints the old area and the new one.
  Invalidate();
  StoreWidth(Saturate32(longest * glyph_width_));
  StoreHeight(Saturate32(height));
  Invalidate();
}

void TVornCGLabel::SetSource(const std::string& value) {
  if (value == source_) return;
  Invalidate();
  source_ = value;
  sheet_.Clear();
  if (!value.empty()) sheet_.LoadFromFile(value, false);
  if (sheet_.Count() > 0) sheet_.SetIndex(0);
}

std::string TVornCGLabel::TextWithinSceneRoom(const std::string& value, std::int64_t own) const {
  return TextWithinRoom(value, SceneTextRoom(GetOwner(), own), kLabelLineCharacters, "bitmap-font label text");
}

void TVornCGLabel::StoreText(std::string value) {
  text_ = std::move(value);
  const auto breaks = std::count_if(text_.begin(), text_.end(), IsLineBreak);
  // Each line adds kLabelLineCharacters, and every CR or LF byte counts as a break; 4 bytes with
  // one LF count 4 + 2 * kLabelLineCharacters, and empty text counts 0.
  text_characters_ = text_.empty() ? 0 : static_cast<std::int64_t>(text_.size()) + (1 + breaks) * kLabelLineCharacters;
  TextTotal().SetOwn(text_characters_);
}

void TVornCGLabel::SetText(const std::string& value) {
  if (value == text_) return;
  // The label's current count is passed as its own share, and the text may come back cut to fit
  // the scene's room; cut text equal to the current text changes nothing.
  std::string kept = TextWithinSceneRoom(value, TextCharacters());
  if (kept == text_) return;
  StoreText(std::move(kept));
  RebuildLines();
  Resize();
}

void TVornCGLabel::SetMapText(const std::string& value) {
  if (value == map_text_) return;
  map_text_ = value;
  cells_.SetMapText(map_text_);
  RebuildLines();
  // A line's length counts characters whatever the map holds, so the size stays the same and only
  // a repaint is needed.
  Invalidate();
}

void TVornCGLabel::SetGlyphWidth(std::int32_t value) {
  // Glyph sizes are kept at least 1 because painting divides the sheet's dimensions by them.
  value = std::max(value, 1);
  if (value == glyph_width_) return;
  glyph_width_ = value;
  Resize();
}

void TVornCGLabel::SetGlyphHeight(std::int32_t value) {
  value = std::max(value, 1);
  if (value == glyph_height_) return;
  glyph_height_ = value;
  Resize();
}

void TVornCGLabel::SetLineSpace(std::int32_t value) {
  if (value == line_space_) return;
  line_space_ = value;
  Resize();
}

void TVornCGLabel::SetHAlign(std::uint8_t value) {
  if (value == h_align_) return;
  h_align_ = value;
  Invalidate();
}

void TVornCGLabel::SetAlpha(std::int32_t value) {
  if (value == alpha_) return;
  alpha_ = value;
  Invalidate();
}

std::int32_t TVornCGLabel::GetOrigWidth() const {
  const TVornImageData* frame = sheet_.Current();
  return frame != nullptr ? frame->Frame().Surface().GetWidth() : 0;
}

std::int32_t TVornCGLabel::GetOrigHeight() const {
  const TVornImageData* frame = sheet_.Current();
  return frame != nullptr ? frame->Frame().Surface().GetHeight() : 0;
}

void TVornCGLabel::Paint() {
  TVornImageData* frame = sheet_.Current();
  if (GetWidth() == 0 || GetHeight() == 0 || frame == nullptr) return;
  if (alpha_ > 0) {
    TCustomDIBX& sheet = frame->Frame().Surface();
    // A sheet narrower than one glyph has no column of cells to copy.
    if (sheet.GetWidth() / glyph_width_ < 1) return;
    // The glyphs of an opacity mode that draws nothing are not walked, nor counted as drawn.
    if (DrawsAtOpacity(alpha_)) PaintCells(*frame);
  }
  TVornControl::Paint();
}

void TVornCGLabel::PaintCells(TVornImageData& frame) {
  TCustomDIBX* target = GetSurface();
  if (target == nullptr) return;
  // A cell lies wholly within the sheet, so a glyph sets pixels exactly where its cell's
  // rectangle at its place meets this.
  const TRect limit = surface_clip::DrawLimit(*target);
  if (RectIsEmpty(limit)) return;
  TCustomDIBX& sheet = frame.Frame().Surface();
  const std::int64_t gw = glyph_width_;
  const std::int64_t gh = glyph_height_;
  const std::int64_t columns = sheet.GetWidth() / gw;
  // Cells are numbered row by row across the sheet: a 160x48 sheet with 16x16 glyphs has 10
  // columns and 30 cells, and cell 23 spans 48,32 to 64,48.
  const std::int64_t cells = sheet.GetHeight() / gh * columns;
  const std::int64_t width = GetWidth();
  const std::int64_t top = GetScreenTop();
  const std::int64_t step = gh + line_space_;
  const TItemsMeeting rows = ItemsMeeting(top, step, gh, static_cast<std::int64_t>(lines_.size()), limit.top, limit.bottom);
  for (std::int64_t row = rows.first; row < rows.end; ++row) {
    const std::vector<std::int32_t>& line = lines_[static_cast<std::size_t>(row)];
    const std::int64_t y = top + row * step;
    const std::int64_t shown_height = std::min<std::int64_t>(y + gh, limit.bottom) - std::max<std::int64_t>(y, limit.top);
    const auto length = static_cast<std::int64_t>(line.size());
    std::int64_t x = GetScreenLeft();
    // Alignment places the line within the label's width; a line wider than the label starts left
    // of it when centered or right-aligned.
    if (h_align_ == HA_CENTER) x += (width - length * gw) / 2;
    if (h_align_ == HA_RIGHT) x += width - length * gw;
    const TItemsMeeting glyphs = ItemsMeeting(x, gw, gw, length, limit.left, limit.right);
    for (std::int64_t k = glyphs.first; k < glyphs.end; ++k) {
      const std::int32_t i = line[static_cast<std::size_t>(k)];
      // Characters missing from the map, or mapped past the sheet's last full cell, draw nothing
      // and take no paint work.
      if (i < 0 || i >= cells) continue;
      const std::int64_t left = x + k * gw;
      const std::int64_t shown_width = std::min<std::int64_t>(left + gw, limit.right) - std::max<std::int64_t>(left, limit.left);
      // Each glyph charges its visible area to the scene's paint work; once that is refused, the
      // rest of the label goes undrawn.
      if (!TakeScenePaintWork(*this, shown_width * shown_height)) return;
      const TRect cell{static_cast<std::int32_t>(i % columns * gw), static_cast<std::int32_t>(i / columns * gh),
                       static_cast<std::int32_t>(i % columns * gw + gw), static_cast<std::int32_t>(i / columns * gh + gh)};
      frame.DrawToLabel(*this, Saturate32(left), Saturate32(y), cell);
    }
  }
}

bool TVornCGLabel::Tick() {
  const bool scrap = TVornControl::Tick();
  // The sheet animates only while the label is neither scrapped nor paused, and a changed frame
  // triggers a repaint.
  if (scrap || GetAniPaused()) return scrap;
  if (sheet_.Animate()) Invalidate();
  return false;
}

void TVornCGLabel::ReleaseSurfaces() { sheet_.ReleaseAll(); }

void TVornCGLabel::RestoreSurfaces() { sheet_.RestoreAll(); }

std::int64_t TVornCGLabel::SavedRecordBytes() const {
  return TVornControl::SavedRecordBytes() + SavedTextBytes(source_) + SavedTextBytes(map_text_) +
         SavedTextBytes(on_idle_);
}

void TVornCGLabel::SaveClassFields(TStream& stream) const {
  TVornControl::SaveClassFields(stream);
  WriteStrToStream(stream, source_);
  WriteStrToStream(stream, text_);
  WriteStrToStream(stream, map_text_);
  WriteIntToStream(stream, glyph_width_);
  WriteIntToStream(stream, glyph_height_);
  WriteIntToStream(stream, line_space_);
  WriteByteToStream(stream, paused_);
  WriteByteToStream(stream, h_align_);
  WriteIntToStream(stream, alpha_);
  WriteStrToStream(stream, on_idle_);
}

void TVornCGLabel::LoadClassFields(TStream& stream, std::int32_t version) {
  TVornControl::LoadClassFields(stream, version);
  SetSource(ReadStrFromStream(stream));
  // The text goes through StoreText rather than SetText, trimmed with no own share, so lines and
  // size are built once at the end.
  StoreText(TextWithinSceneRoom(ReadStrFromStream(stream), 0));
  ReadStrFromStream(stream, map_text_);
  glyph_width_ = std::max(ReadIntFromStream(stream), 1);
  glyph_height_ = std::max(ReadIntFromStream(stream), 1);
  line_space_ = ReadIntFromStream(stream);
  paused_ = ReadByteFromStream(stream);
  h_align_ = ReadByteFromStream(stream);
  alpha_ = ReadIntFromStream(stream);
  // Records of version 124 and below end after alpha, with no idle label.
  if (version > kLastVersionWithoutLabelIdle) ReadStrFromStream(stream, on_idle_);
  cells_.SetMapText(map_text_);
  RebuildLines();
  Resize();
}

}  // namespace vorn
