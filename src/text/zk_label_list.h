#pragma once

// Pre-rendered single-line texts in one style (the items of drawn list boxes and menus): each
// label keeps a colour surface and an 8-bit alpha surface of its text, rendered through the
// glyph cache, and composites them onto a target. The style is stored in saved games.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/gdi_font.h"
#include "text/ink_budget.h"

namespace vorn {

class TCustomDIBX;
class TDIBX;
class TStream;
class TZkLabelList;

// The characters of a CP932 text as glyph codes: lead × 256 + trail, or one byte.
std::vector<std::uint16_t> CharCodesOf(const std::string& text);
// Whether the graphics layer can hold a pixel store of this size and depth (at most INT32_MAX
// bytes); a rendered text that would need more is not rendered at all.
bool PixelStoreFits(std::int64_t width, std::int64_t height, int bit_count);

// Character code -> measured width, shared by the labels of one Measure.
using TZkTagValList = std::map<std::uint16_t, std::int32_t>;

// The style record is read with the quality's old meaning before this version.
inline constexpr std::int32_t kLabelStyleQualityVersion = 109;
// The style record has its shadow fields from this version on.
inline constexpr std::int32_t kLabelStyleShadowVersion = 122;

class TZkLabelDIB {
 public:
  explicit TZkLabelDIB(TZkLabelList& owner);
  ~TZkLabelDIB();
  TZkLabelDIB(const TZkLabelDIB&) = delete;
  TZkLabelDIB& operator=(const TZkLabelDIB&) = delete;

  const std::string& Text() const { return text_; }
  // Marks the label dirty only when the text changes. Its size comes with the list's next Measure.
  void SetText(const std::string& text);
  bool IsDirty() const { return dirty_; }

  // Set by the list's Measure, or by the measure a size change left owed.
  std::int32_t Width() const;
  std::int32_t Height() const;
  const std::vector<std::int32_t>& CharWidths() const;

  // Renders at the depth of the list's target surface (32 bits without one).
  void Render();
  // Renders when dirty or when the target's depth is not the one rendered at, then composites
  // the label at (x, y) with the list's opacity.
  void Draw(TCustomDIBX& target, int x, int y);

  // The rendered pair; empty before the first render and for an empty size.
  TCustomDIBX& ColorSurface();
  TCustomDIBX& AlphaSurface();

 private:
  friend class TZkLabelList;
  void RenderAt(int bit_count);

  TZkLabelList& owner_;
  std::unique_ptr<TDIBX> color_;
  std::unique_ptr<TDIBX> alpha_;
  std::string text_;
  bool dirty_ = true;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::vector<std::int32_t> char_widths_;
  int rendered_bits_ = 0;
  // Names where the text was set; holds the last render's work.
  TInkBudget ink_;
};

class TZkLabelList {
 public:
  TZkLabelList();
  ~TZkLabelList();
  TZkLabelList(const TZkLabelList&) = delete;
  TZkLabelList& operator=(const TZkLabelList&) = delete;

  // The style, set by the owner; Measure (and for the text's look, a new render) follows a change.
  std::int32_t quality = 3;
  // The surface whose depth the labels follow; not owned.
  TCustomDIBX* target = nullptr;
  std::int32_t border_width = 0;
  std::int32_t opacity = 255;
  std::int32_t font_size = 12;
  std::string face;
  std::int32_t text_color = 0xFFFFFF;
  std::int32_t border_color = 0;
  std::uint8_t flags = 0;
  std::int32_t shadow_offset = 0;
  std::int32_t shadow_color = 0;
  // The font's 32-bit outline-text-metric record: loaded bytes are kept, Measure writes the
  // fields it computes.
  std::array<std::uint8_t, gdi::kOutlineTextMetricSize> metrics{};
  // The work the scene leaves the labels, set by the owner (none: no bound but each label's own).
  std::function<std::int64_t()> ink_room;

  void Clear();
  int Count() const { return static_cast<int>(labels_.size()); }
  // Null outside 0 .. Count() - 1.
  TZkLabelDIB* GetLabel(int index) const;
  // Appends an empty label.
  TZkLabelDIB* AddLabel();
  // The work the labels' last renders did together.
  std::int64_t InkWork() const;
  // That work as a running total, which the owner may join to its own.
  TRunningTotal& InkTotal() { return ink_total_; }
  // The width of the widest label (0 without labels).
  std::int32_t MaxWidth() const;
  // Sizes every label from the font: height = font height + 2 × border + shadow; each character
  // its ABC width plus overhang, 2 × border and shadow.
  void Measure();
  // Writes the metric fields for the new size at once. The labels are measured in the style of
  // this moment when a size is first asked of one (or a label's text changes, or one is added):
  // a script writing the size of a long menu again and again measures its items once.
  void SetFontSize(std::int32_t size);
  // Marks every label dirty.
  void Invalidate();

  // The style record.
  void SaveToStream(TStream& stream) const;
  void LoadFromStream(TStream& stream, std::int32_t version);

 private:
  friend class TZkLabelDIB;

  // The style the labels are measured in, with the font's height.
  struct TLabelStyle {
    std::string face;
    std::uint8_t flags = 0;
    std::int32_t font_size = 0;
    std::int64_t frame = 0;
    std::int32_t height = 0;
  };
  // Opens the font of the current style and writes the metric fields.
  TLabelStyle MeasureFont(gdi::HFONT& font);
  // Sizes and character widths of the labels: caches of the style measured, and so written by
  // the const readers that settle an owed measure.
  void MeasureLabels(const TLabelStyle& style, gdi::Font& font) const;
  void SettleMeasures() const;

  // Before the labels, whose work is part of it: they leave it as they go.
  TRunningTotal ink_total_;
  std::vector<std::unique_ptr<TZkLabelDIB>> labels_;
  // The measure a size change left owed to the labels there were, in the style of that moment.
  mutable std::optional<TLabelStyle> owed_;
};

}  // namespace vorn
