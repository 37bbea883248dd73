/*
 * Lays out and draws text rows and the pages that own them. A row counts each non-floating child
 * into the tallest height of its vertical kind (base line, centre, top or bottom) and derives the
 * room above, the base band and the room below from those four maxima. Adding a child updates the
 * maxima in place, while deleting one recounts them all. Arrange then places the children left to
 * right from the row's alignment and sets each one's y against the shared bottom line. A page owns
 * its rows through Own/FreeOwned while also listing them as children, arranges each row and takes
 * its height from the lowest row bottom.
 */
#include "text/wd_row.h"

#include <algorithm>

#include "foundation/rect.h"
#include "text/zk_word.h"

namespace vorn {

namespace {

// Floating children keep the position the layout gave them; Count and Arrange both skip them.
bool IsFloating(const TWdGlyph* g) { return g->GetAlign() == kAlignLeft || g->GetAlign() == kAlignRight; }

}  // namespace

std::unique_ptr<TWdGlyph> TWdRow::NewLike(TZkWord* document) const { return std::make_unique<TWdRow>(document); }
std::unique_ptr<TWdGlyph> TWdPage::NewLike(TZkWord* document) const { return std::make_unique<TWdPage>(document); }

void TWdRow::ResetHeights() {
  tallest_base_ = 0;
  // -1 marks a kind with no child yet, so UpdateHeights leaves that kind's room out.
  tallest_center_ = tallest_top_ = tallest_bottom_ = -1;
}

void TWdRow::Count(const TWdGlyph* child) {
  if (IsFloating(child)) return;
  std::int32_t h = child->GetHeight();
  switch (child->GetAlign()) {
    case kAlignCenter:
      tallest_center_ = std::max(tallest_center_, h);
      break;
    case kAlignTop:
      tallest_top_ = std::max(tallest_top_, h);
      break;
    case kAlignBottom:
      tallest_bottom_ = std::max(tallest_bottom_, h);
      break;
    // Every other alignment sits on the bottom line and counts in the base band.
    default:
      tallest_base_ = std::max(tallest_base_, h);
      break;
  }
}

// Every contribution grows with the child's height, so the tallest child of each kind decides.
void TWdRow::UpdateHeights() {
  std::int64_t c = tallest_base_;
  std::int64_t a = 0;
  std::int64_t b = 0;
  if (tallest_center_ >= 0) {
    // A centred child splits its excess over the base evenly above and below, e.g. base 20 and
    // centre 30 give half = 5, so above 5, below 5, height 30. A shorter centred child gives a
    // negative half, which the max against 0 drops.
    std::int64_t half = (tallest_center_ - c + 1) / 2;
    a = std::max(a, half);
    b = std::max(b, half);
  }
  // A top child starts at above_, so the room below it is the rest of its height: base 20 and top
  // 50 give below 30.
  if (tallest_top_ >= 0) b = std::max(b, tallest_top_ - c);
  if (tallest_bottom_ >= 0) a = std::max(a, tallest_bottom_ - c);
  above_ = SaturateToInt32(a);
  base_ = SaturateToInt32(c);
  below_ = SaturateToInt32(b);
  // The sums run in 64 bits and saturate, so large child heights cannot wrap.
  height = SaturateToInt32(a + c + b);
}

void TWdRow::AddChild(TWdGlyph* child) {
  TWdComposite::AddChild(child);
  Count(child);
  UpdateHeights();
}

void TWdRow::DeleteChild(int index) {
  TWdComposite::DeleteChild(index);
  ResetHeights();
  // A maximum cannot be lowered by subtraction, so the remaining children are counted again.
  for (const TWdGlyph* child : children_) Count(child);
  UpdateHeights();
}

void TWdRow::ClearChildren() {
  TWdComposite::ClearChildren();
  ResetHeights();
  UpdateHeights();
}

void TWdRow::Arrange() {
  std::int64_t x0 = left_limit_;
  if (align_ == kAlignRight) {
    // Right alignment ends the content at right_limit_; centring splits the free span, e.g. limits
    // 0..100 and width 40 give x0 = 30.
    x0 = static_cast<std::int64_t>(right_limit_) - width;
  } else if (align_ == kAlignCenter) {
    x0 = left_limit_ + (static_cast<std::int64_t>(right_limit_) - left_limit_ - width) / 2;
  }
  width = SaturateToInt32(width + x0);

  ResetHeights();
  // Heights are recounted because the children's heights may have changed since they were added.
  for (const TWdGlyph* child : children_) Count(child);
  UpdateHeights();

  std::int64_t cx = x0;
  for (TWdGlyph* child : children_) {
    if (IsFloating(child)) continue;
    child->x = SaturateToInt32(cx);
    cx += child->GetWidth();
    std::int64_t h = child->GetHeight();
    std::int64_t cy;
    if (h == 0) {
      // A zero-height child is placed at the top of the base band.
      cy = above_;
    } else if (child->GetAlign() == kAlignCenter) {
      // Centred within the base band: above 5, base 20 and h 30 give cy = 5 + (20 - 30) / 2 = 0.
      cy = above_ + (static_cast<std::int64_t>(base_) - h) / 2;
    } else if (child->GetAlign() == kAlignTop) {
      cy = above_;
    } else {
      // Bottom and base-line children end on the bottom line, at above_ + base_ - h.
      cy = static_cast<std::int64_t>(height) - below_ - h;
    }
    child->y = SaturateToInt32(cy);
  }
}

void TWdRow::Draw() {
  std::int32_t left = GetScreenX();
  std::int32_t top = GetScreenY();
  TRect screen{left, top, SaturateToInt32(static_cast<std::int64_t>(left) + width),
               SaturateToInt32(static_cast<std::int64_t>(top) + height)};
  // A row entirely outside the document's clip rectangle is not drawn at all.
  if (document_ == nullptr || !RectsOverlap(screen, document_->ClipRect)) return;
  TWdComposite::Draw();
}

TWdGlyph* TWdRow::HitTest(std::int32_t px, std::int32_t py) {
  // The point's y is made relative to the row, because the children's y are row-relative.
  std::int64_t ry = static_cast<std::int64_t>(py) - y;
  for (TWdGlyph* child : children_) {
    // Glyphs that are still fading in cannot be hit. Among overlapping children, the first in row
    // order wins.
    if (child->GetOpacity() != 255) continue;
    if (px >= child->x && px < static_cast<std::int64_t>(child->x) + child->GetWidth() && ry >= child->y &&
        ry < static_cast<std::int64_t>(child->y) + child->GetHeight()) {
      return child;
    }
  }
  return nullptr;
}

std::int32_t TWdPage::GetScreenX() const { return document_->Left; }

std::int32_t TWdPage::GetScreenY() const {
  std::int64_t top = document_->Top;
  // With paging off the page grows downward and scrolls up by ScrollOffset.
  if (document_->Paging == 0) top -= ScrollOffset;
  return SaturateToInt32(top);
}

void TWdPage::Arrange() {
  std::int64_t bottom = 0;
  for (TWdGlyph* row : children_) {
    row->Arrange();
    // The rows' own y are kept; with no rows the height is 0.
    bottom = std::max(bottom, static_cast<std::int64_t>(row->y) + row->GetHeight());
  }
  height = SaturateToInt32(bottom);
}

TWdRow* TWdPage::AddRow(std::unique_ptr<TWdRow> row) {
  TWdRow* raw = row.get();
  // The page owns the row, while the child list holds only the raw pointer.
  Own(std::move(row));
  AddChild(raw);
  return raw;
}

void TWdPage::RemoveRow(TWdRow* row) {
  int index = IndexOfChild(row);
  // The row is freed even when it was not among the children.
  if (index >= 0) TWdComposite::DeleteChild(index);
  FreeOwned(row);
}

std::unique_ptr<TWdRow> TWdPage::TakeRow(TWdRow* row) {
  int index = IndexOfChild(row);
  if (index < 0) return nullptr;
  TWdComposite::DeleteChild(index);
  std::unique_ptr<TWdGlyph> owned = ReleaseOwned(row);
  // The object released is the row passed in, so the cast back to TWdRow holds.
  return std::unique_ptr<TWdRow>(static_cast<TWdRow*>(owned.release()));
}

}  // namespace vorn
