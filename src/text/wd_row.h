#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/font_size_ceiling.h"
#include "text/text_values.h"
#include "text/wd_glyph.h"

namespace vorn {

class TStream;

// One laid-out line: its children share a bottom line, with room above and below for images
// aligned otherwise. Floating (LEFT or RIGHT) children stay where the layout put them and take no
// part in the row's heights.
class TWdRow : public TWdComposite {
 public:
  using TWdComposite::TWdComposite;
  std::unique_ptr<TWdGlyph> NewLike(TZkWord* document) const override;

  std::uint8_t GetAlign() const override { return align_; }
  void SetAlign(std::uint8_t align) override { align_ = align; }
  std::int32_t GetLeftLimit() const override { return left_limit_; }
  void SetLeftLimit(std::int32_t value) override { left_limit_ = value; }
  std::int32_t GetRightLimit() const override { return right_limit_; }
  void SetRightLimit(std::int32_t value) override { right_limit_ = value; }

  std::int32_t Above() const { return above_; }
  std::int32_t Base() const { return base_; }
  std::int32_t Below() const { return below_; }

  void AddChild(TWdGlyph* child) override;
  void DeleteChild(int index) override;
  void ClearChildren() override;
  // Places the children from the row's alignment and gives each its y on the shared bottom line.
  void Arrange() override;
  void Draw() override;
  // The first fully shown child holding the point (y relative to the page).
  TWdGlyph* HitTest(std::int32_t px, std::int32_t py) override;

 private:
  void ResetHeights();
  void Count(const TWdGlyph* child);
  void UpdateHeights();

  std::int32_t left_limit_ = 0;
  std::int32_t right_limit_ = 0;
  std::uint8_t align_ = kAlignLeft;
  std::int32_t above_ = 0;
  std::int32_t base_ = 0;
  std::int32_t below_ = 0;
  // The tallest child of each vertical kind; the three heights follow from them, so adding a
  // child and arranging the row agree.
  std::int32_t tallest_base_ = 0;
  std::int32_t tallest_center_ = -1;
  std::int32_t tallest_top_ = -1;
  std::int32_t tallest_bottom_ = -1;
};

// One page of rows; it owns them. A page shows its text typewriter-style: the owner calls
// RevealStep every frame, and the page uncovers glyphs as the time budget allows, fades them in,
// stops at event cues and highlights link groups under the pointer.
class TWdPage : public TWdComposite {
 public:
  using TWdComposite::TWdComposite;
  ~TWdPage() override;
  std::unique_ptr<TWdGlyph> NewLike(TZkWord* document) const override;

  TWdPage* GetPage() override { return this; }
  std::int32_t GetScreenX() const override;
  std::int32_t GetScreenY() const override;
  std::int32_t GetSurfaceX() const override { return 0; }
  std::int32_t GetSurfaceY() const override { return 0; }
  // Arranges every row; the page is as high as its lowest row bottom.
  void Arrange() override;

  TWdRow* AddRow(std::unique_ptr<TWdRow> row);
  // Takes the row out of the page and frees it.
  void RemoveRow(TWdRow* row);
  // Takes the row out of the page and hands it over (to be added to another page).
  std::unique_ptr<TWdRow> TakeRow(TWdRow* row);

  // How far a page that grows (paging off) is scrolled up.
  std::int32_t ScrollOffset = 0;

  // One frame of reveal over the document's elapsed time of the frame. `finished_now` is true
  // exactly once, when the last glyph is uncovered and none fades any more; `text` is what the
  // step uncovered ("*" per image).
  void RevealStep(std::int32_t elapsed_ms, bool& finished_now, std::string& text);
  bool IsRevealing() const;
  void ResetWait();
  void ResetReveal();
  // Below the text area, the part of the page seen only by scrolling takes the surfaces down to
  // this many pixels in all: a page of ceiling-high characters with ruby at any width a screen
  // has. Rows further down stay blank.
  static constexpr std::int64_t kMaxSurfacePixels = std::int64_t{2} * kMaxFontSize * kMaxFontSize;

  // Sizes the document's surfaces to the text area (at least the page's height, within
  // kMaxSurfacePixels, at the document's surface depth), clears them and renders every row; with
  // reset every visible glyph is hidden first. A size the graphics layer cannot hold draws
  // nothing.
  void Render(bool reset) override;
  // The height Render makes the surfaces.
  std::int32_t SurfaceHeight() const;
  // The fully uncovered glyph at a screen point, or null.
  TWdGlyph* HitTest(std::int32_t x, std::int32_t y) override;
  // Highlights the link group at a screen point (negative coordinates: none).
  void SetHoverLink(std::int32_t x, std::int32_t y);
  TWdGlyph* HoverGlyph() const { return hover_; }
  std::string GetHoverLinkText() const;
  // Takes the "name=value" lines of the page's variables as the snapshot.
  void UpdateVarText();
  const std::string& VarText() const { return var_text_; }
  void ClearChildren() override;
  // The reveal state within a saved game.
  void SaveState(TStream& stream) const;
  // Reads what the stream holds of a record SaveState wrote; a record cut short leaves the
  // remaining glyphs as rendered, indexes beyond the page mean the page is fully uncovered.
  void LoadState(TStream& stream);
  // Drops every reference to a glyph its document frees.
  void ForgetGlyph(const TWdGlyph* glyph);
  void ForgetRevealGlyphs();

  bool Finished() const { return finished_ != 0; }
  std::int32_t SkipCount() const { return skip_count_; }
  std::int32_t WaitBudget() const { return wait_budget_; }
  std::int32_t RowIndex() const { return row_index_; }
  std::int32_t GlyphIndex() const { return glyph_index_; }
  const std::string& PendingEvents() const { return pending_events_; }
  bool GlyphsRemain() const;
  std::size_t FadingCount() const { return fading_.size(); }

 private:
  TWdGlyph* NextRevealGlyph() const;
  void Advance();
  void MoveCaret(const TWdGlyph& uncovered);
  void Fade(std::int32_t elapsed_ms);
  void PassEvents();
  void SwitchGroup(TWdGlyph* first, bool hover);

  TWdGlyph* hover_ = nullptr;
  std::vector<TWdGlyph*> fading_;
  std::vector<TWdGlyph*> animated_;
  std::int32_t wait_budget_ = 0;
  std::int32_t row_index_ = 0;
  std::int32_t glyph_index_ = 0;
  std::int32_t skip_count_ = 1;
  std::string pending_events_;
  std::int64_t fade_remainder_ = 0;
  std::uint8_t finished_ = 0;
  std::uint8_t event_just_met_ = 0;
  std::string var_text_;
};

}  // namespace vorn
