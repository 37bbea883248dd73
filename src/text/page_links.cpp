// A page's surfaces, hit testing and the highlighting of link groups under the pointer.

#include <algorithm>
#include <cstdint>
#include <string>

#include "foundation/script_faults.h"
#include "graphics/custom_dibx.h"
#include "text/text_values.h"
#include "text/wd_char.h"
#include "text/wd_row.h"
#include "text/zk_label_list.h"
#include "text/zk_word.h"

namespace vorn {
namespace {

// The glyphs from `glyph` on in document order, found once: a link group is walked in one pass
// however long it is.
class FollowingGlyphs {
 public:
  // Finds the glyph's index once, so each step is one GetGlyph call. A glyph not found gives index
  // -1, and the walk ends after the first glyph.
  FollowingGlyphs(const TZkWord& document, TWdGlyph* glyph)
      : document_(document), current_(glyph), index_(document.IndexOf(glyph)) {}
  TWdGlyph* Current() const { return current_; }
  void Next() { current_ = index_ < 0 ? nullptr : document_.GetGlyph(++index_); }

 private:
  const TZkWord& document_;
  TWdGlyph* current_;
  int index_;
};

TRect SurfaceCell(const TWdGlyph& glyph) {
  const std::int32_t left = glyph.GetSurfaceX();
  const std::int32_t top = glyph.GetSurfaceY();
  TRect cell{left, top, SaturateToInt32(static_cast<std::int64_t>(left) + glyph.GetWidth()),
             SaturateToInt32(static_cast<std::int64_t>(top) + glyph.GetHeight())};
  // A character with a non-empty DrawnRect adds it to its cell, and that cell is all that
  // SwitchGroup erases.
  if (const auto* ch = dynamic_cast<const TWdChar*>(&glyph); ch != nullptr && !RectIsEmpty(ch->DrawnRect)) {
    cell = RectIsEmpty(cell) ? ch->DrawnRect : UnionRect(cell, ch->DrawnRect);
  }
  return cell;
}

}  // namespace

void TWdPage::Render(bool reset) {
  TZkWord& doc = *document_;
  // Forget drops the work held for the previous render before the surfaces are remade.
  doc.Ink.Forget();
  const int bits = doc.SurfaceBitCount;
  const std::int32_t w = doc.VisibleWidth;
  const std::int32_t h = SurfaceHeight();
  // A page taller than the surface can hold is drawn cut short, and this is logged once per
  // render.
  if (h < height) {
    doc.Ink.Tell("text page of " + std::to_string(w) + " x " + std::to_string(height) + " pixels drawn down to " +
                 std::to_string(h));
  }
  TCustomDIBX& color = doc.ColorSurface;
  TCustomDIBX& alpha = doc.AlphaSurface;
  // Surfaces that cannot be had are shrunk to nothing; existing surfaces of the right size and
  // depth are reused as they are.
  if (w <= 0 || h <= 0 || !PixelStoreFits(w, h, std::max(bits, 8))) {
    color.SetSize(0, 0, 32);
    alpha.SetSize(0, 0, 8);
  } else if (color.GetWidth() != w || color.GetHeight() != h || color.GetBitCount() != bits) {
    color.SetSize(w, h, bits);
    alpha.SetSize(w, h, 8);
  }
  if (color.IsEmpty() || alpha.IsEmpty()) {
    if (reset) Hide();
    return;
  }
  color.Fill(0);
  alpha.Fill(0);
  // Open and Close bracket the composite render, which the budget measures against InkRoom.
  doc.Ink.Open(w, h, doc.InkRoom);
  TWdComposite::Render(reset);
  doc.Ink.Close("message text");
}

std::int32_t TWdPage::SurfaceHeight() const {
  const TZkWord& doc = *document_;
  // The area is capped by kMaxSurfacePixels, but the height never drops below the visible height.
  // With a width of 1000, a cap of 4,000,000 would allow 4000 rows, so a page of 6000 rows would
  // get 4000.
  const std::int64_t reach = std::max<std::int64_t>(doc.VisibleHeight, kMaxSurfacePixels / std::max(doc.VisibleWidth, 1));
  return static_cast<std::int32_t>(std::min<std::int64_t>(std::max(doc.VisibleHeight, height), reach));
}

TWdGlyph* TWdPage::HitTest(std::int32_t x, std::int32_t y) {
  const TZkWord& doc = *document_;
  const std::int64_t px = static_cast<std::int64_t>(x) - doc.Left;
  const std::int64_t area_y = static_cast<std::int64_t>(y) - doc.Top;
  // Pointer coordinates are taken relative to the document's visible area; the scroll offset then
  // turns them into page rows, which are checked to fit int32.
  if (px < 0 || px >= doc.VisibleWidth || area_y < 0 || area_y >= doc.VisibleHeight) return nullptr;
  const std::int64_t py = area_y + ScrollOffset;
  if (py < INT32_MIN || py > INT32_MAX) return nullptr;
  for (TWdGlyph* row : children_) {
    if (py < row->y || py >= static_cast<std::int64_t>(row->y) + row->GetHeight()) continue;
    if (TWdGlyph* hit = row->HitTest(static_cast<std::int32_t>(px), static_cast<std::int32_t>(py))) return hit;
  }
  // When no row claims the point, a second pass tests aligned, fully opaque children by their own
  // boxes alone, whatever row span the point falls in.
  for (TWdGlyph* row : children_) {
    const std::int64_t ry = py - row->y;
    for (int i = 0; i < row->GetChildCount(); ++i) {
      TWdGlyph* child = row->GetChild(i);
      if (child->GetAlign() == kAlignNone || child->GetOpacity() != 255) continue;
      if (px >= child->x && px < static_cast<std::int64_t>(child->x) + child->GetWidth() && ry >= child->y &&
          ry < static_cast<std::int64_t>(child->y) + child->GetHeight()) {
        return child;
      }
    }
  }
  return nullptr;
}

void TWdPage::SetHoverLink(std::int32_t x, std::int32_t y) {
  const TZkWord& doc = *document_;
  TWdGlyph* found = nullptr;
  if (x >= 0 && y >= 0) found = HitTest(x, y);
  if (found != nullptr) {
    const std::string& link = found->GetLink();
    if (link.empty()) {
      found = nullptr;
    } else {
      // Steps back to the first glyph of the link's run, so pointing anywhere in a group yields
      // that first glyph and the comparison below sees no change.
      for (int index = doc.IndexOf(found); index > 0; --index) {
        TWdGlyph* previous = doc.GetGlyph(index - 1);
        if (!SameLink(*previous, link)) break;
        found = previous;
      }
    }
  }
  // Moving within the same group changes nothing and redraws nothing.
  if (found == hover_) return;
  if (hover_ != nullptr) SwitchGroup(hover_, false);
  hover_ = found;
  if (hover_ != nullptr) SwitchGroup(hover_, true);
}

// Erases the group and the glyph after it from both surfaces (a glyph drawn again over its own
// pixels would grow darker at every switch), draws them again and marks them for the screen.
void TWdPage::SwitchGroup(TWdGlyph* first, bool hover) {
  TZkWord& doc = *document_;
  const std::string& link = first->GetLink();
  std::vector<TWdGlyph*> glyphs;
  for (FollowingGlyphs walk(doc, first); TWdGlyph* g = walk.Current(); walk.Next()) {
    if (!SameLink(*g, link)) {
      glyphs.push_back(g);
      break;
    }
    g->SetHover(hover);
    glyphs.push_back(g);
  }
  // Glyphs on other pages are dropped, since only this page's surfaces are erased and drawn.
  std::erase_if(glyphs, [this](TWdGlyph* g) { return g->GetPage() != this; });
  const bool usable = !doc.ColorSurface.IsEmpty() && !doc.AlphaSurface.IsEmpty();
  if (usable) {
    for (TWdGlyph* g : glyphs) {
      const TRect cell = SurfaceCell(*g);
      if (RectIsEmpty(cell)) continue;
      // Every cell is erased before any glyph is drawn again, so one glyph's redraw is not wiped
      // out by a neighbour's erase.
      doc.ColorSurface.FillRect(cell, 0);
      doc.AlphaSurface.FillRect(cell, 0);
    }
    for (TWdGlyph* g : glyphs) g->Render(false);
  }
  // Glyphs are marked for the screen even when the surfaces are empty.
  for (TWdGlyph* g : glyphs) g->Invalidate();
}

std::string TWdPage::GetHoverLinkText() const {
  if (hover_ == nullptr) return {};
  const TZkWord& doc = *document_;
  const std::string& link = hover_->GetLink();
  std::string text;
  for (FollowingGlyphs walk(doc, hover_); const TWdGlyph* g = walk.Current(); walk.Next()) {
    if (!SameLink(*g, link)) break;
    // Only character glyphs add text; images and operators in the group add none.
    if (g->GetKind() == kGlyphChar) text += g->GetText();
  }
  return text;
}

}  // namespace vorn
