/*
 * Measures and renders the labels of a list in one shared style. Measure fills every label's
 * height and per-character widths from the font's metrics and ABC widths. After a size change that
 * measure is left owed and is settled lazily by the first call that reads a size. Rendering draws
 * each character through the glyph cache into the label's colour and alpha surfaces, within an ink
 * budget the list's owner may bound. Draw then composites that pair onto a target, rendering again
 * when the label is dirty or the target's depth differs. The style fields round-trip through a
 * versioned stream record.
 */
#include "text/zk_label_list.h"

#include <algorithm>
#include <climits>

#include "foundation/sjis.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"
#include "foundation/system_texts.h"
#include "graphics/dibx.h"
#include "graphics/surface_clip.h"
#include "text/font_pixel.h"

namespace vorn {

bool PixelStoreFits(std::int64_t width, std::int64_t height, int bit_count) {
  if (width <= 0 || height <= 0) return false;
  // Depths up to 8 bits take one byte per pixel; deeper ones take whole bytes, rounded up.
  const std::int64_t bytes_per_pixel = bit_count <= 8 ? 1 : (bit_count + 7) / 8;
  // Rows are padded to a multiple of 4 bytes: width 1001 at 24 bits gives 3003 rounded up to 3004.
  const std::int64_t stride = (width * bytes_per_pixel + 3) / 4 * 4;
  // Dividing instead of multiplying keeps stride × height from overflowing while the total is
  // compared with INT32_MAX.
  return stride <= INT32_MAX / height;
}

std::vector<std::uint16_t> CharCodesOf(const std::string& text) {
  std::vector<std::uint16_t> codes;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = CharLengthAt(text, i);
    auto code = static_cast<std::uint16_t>(static_cast<std::uint8_t>(text[i]));
    // A two-byte character packs its lead byte high: lead 0x88, trail 0x9F give 0x889F.
    if (length == 2) code = static_cast<std::uint16_t>(code << 8 | static_cast<std::uint8_t>(text[i + 1]));
    codes.push_back(code);
    i += length;
  }
  return codes;
}

// ---- one label ----

TZkLabelDIB::TZkLabelDIB(TZkLabelList& owner)
    : owner_(owner), color_(std::make_unique<TDIBX>()), alpha_(std::make_unique<TDIBX>()) {
  // The label's render work counts into the list's running total.
  ink_.JoinTo(&owner.InkTotal());
}

TZkLabelDIB::~TZkLabelDIB() = default;

TCustomDIBX& TZkLabelDIB::ColorSurface() { return *color_; }
TCustomDIBX& TZkLabelDIB::AlphaSurface() { return *alpha_; }

std::int32_t TZkLabelDIB::Width() const {
  // Each size reader first settles a measure that a size change left owed.
  owner_.SettleMeasures();
  return width_;
}

std::int32_t TZkLabelDIB::Height() const {
  owner_.SettleMeasures();
  return height_;
}

const std::vector<std::int32_t>& TZkLabelDIB::CharWidths() const {
  owner_.SettleMeasures();
  return char_widths_;
}

void TZkLabelDIB::SetText(const std::string& text) {
  if (text == text_) return;
  // The owed measure is of the text it had.
  owner_.SettleMeasures();
  text_ = text;
  dirty_ = true;
  ink_.NotePlace();
}

void TZkLabelDIB::Render() {
  // The depth is taken from the target when the list has one, else from the last render, else 32
  // bits.
  int bits = 32;
  if (owner_.target != nullptr) {
    bits = owner_.target->GetBitCount();
  } else if (rendered_bits_ != 0) {
    bits = rendered_bits_;
  }
  RenderAt(bits);
}

void TZkLabelDIB::RenderAt(int bit_count) {
  owner_.SettleMeasures();
  // The label counts as rendered even when one of the early returns below draws nothing.
  dirty_ = false;
  rendered_bits_ = bit_count;
  // What the scene leaves this label, the work it holds now given back.
  const std::int64_t room = owner_.ink_room ? owner_.ink_room() + ink_.Work() : TInkBudget::kNoLimit;
  // The last render's work is dropped before the new render, which opens a fresh account.
  ink_.Forget();
  // The size check uses at least 8 bits, the depth of the alpha surface.
  if (!PixelStoreFits(width_, height_, std::max(bit_count, 8))) {
    color_->SetSize(0, 0, 32);
    alpha_->SetSize(0, 0, 8);
    return;
  }
  // The surfaces are resized only when their size or depth changed; otherwise they are reused and
  // cleared.
  if (color_->GetWidth() != width_ || color_->GetHeight() != height_ || color_->GetBitCount() != bit_count) {
    color_->SetSize(width_, height_, bit_count);
    alpha_->SetSize(width_, height_, 8);
  }
  alpha_->Fill(0);
  TFontPixelManager* cache = FontPixelManager();
  // Without a glyph cache the label stays blank, with its alpha cleared.
  if (cache == nullptr) return;
  cache->SetQuality(owner_.quality);
  const auto text = static_cast<std::uint32_t>(color_->ColorToPixel(owner_.text_color));
  const auto border = static_cast<std::uint32_t>(color_->ColorToPixel(owner_.border_color));
  const auto shadow = static_cast<std::uint32_t>(color_->ColorToPixel(owner_.shadow_color));
  const std::vector<std::uint16_t> codes = CharCodesOf(text_);
  std::int64_t x = 0;
  ink_.Open(width_, height_, room);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    // A character with no measured width gets a cell of 0 and does not move x.
    const std::int32_t cell = i < char_widths_.size() ? char_widths_[i] : 0;
    // Characters starting at or past the measured width are not drawn.
    if (x >= width_) break;
    TFontPixel* glyph = cache->GetGlyph(codes[i], owner_.face, owner_.flags, owner_.font_size);
    // Once the budget refuses a glyph's work, no further characters are drawn.
    if (!ink_.Spend(GlyphInk(*glyph, x, 0, owner_.border_width, owner_.shadow_offset, width_, height_),
                    GlyphPasses(owner_.border_width, owner_.shadow_offset))) {
      break;
    }
    TRect drawn{};
    glyph->DrawTo(*color_, *alpha_, false, drawn, shadow, border, text, i + 1 == codes.size(), i == 0,
                  owner_.shadow_offset, owner_.border_width, static_cast<std::int32_t>(x), 0, cell, owner_.font_size);
    x += cell;
  }
  ink_.Close("list item text");
}

void TZkLabelDIB::Draw(TCustomDIBX& target, int x, int y) {
  // A label is rendered again when its text or style changed, or when the target's depth is not
  // the one it was rendered at.
  if (dirty_ || rendered_bits_ != target.GetBitCount()) RenderAt(target.GetBitCount());
  // An empty render or an opacity below 1 draws nothing.
  if (color_->IsEmpty() || owner_.opacity < 1) return;
  // There is no additive mode here: anything above opaque draws opaque.
  const auto opacity = static_cast<std::uint32_t>(std::min(owner_.opacity, 255));
  const TRect whole = alpha_->GetBoundsRect();
  // Without border or shadow only the alpha matters, so the text colour is painted through it as a
  // mask.
  if (owner_.border_width <= 0 && owner_.shadow_offset <= 0) {
    const auto color = static_cast<std::uint32_t>(target.ColorToPixel(owner_.text_color));
    target.DrawColorMask(x, y, alpha_.get(), whole, false, false, color, opacity);
  } else if (opacity < 255) {
    target.DrawMaskOpacity(x, y, *color_, whole, false, false, alpha_.get(), opacity);
  } else {
    target.DrawMask(x, y, *color_, whole, false, false, alpha_.get());
  }
}

// ---- the list ----

TZkLabelList::TZkLabelList() : face(texts::kDefaultLabelFace) {}

TZkLabelList::~TZkLabelList() = default;

void TZkLabelList::Clear() {
  labels_.clear();
  // Any owed measure belonged to the dropped labels.
  owed_.reset();
}

TZkLabelDIB* TZkLabelList::GetLabel(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return labels_[static_cast<std::size_t>(index)].get();
}

TZkLabelDIB* TZkLabelList::AddLabel() {
  // A label added after a size change waits for the next Measure, as the others do for a new text.
  SettleMeasures();
  labels_.push_back(std::make_unique<TZkLabelDIB>(*this));
  return labels_.back().get();
}

std::int64_t TZkLabelList::InkWork() const {
  std::int64_t work = 0;
  for (const auto& label : labels_) work += label->ink_.Work();
  return work;
}

std::int32_t TZkLabelList::MaxWidth() const {
  SettleMeasures();
  std::int32_t widest = 0;
  // Widths are read directly, after a single settle for all labels.
  for (const auto& label : labels_) widest = std::max(widest, label->width_);
  return widest;
}

TZkLabelList::TLabelStyle TZkLabelList::MeasureFont(gdi::HFONT& font) {
  // The glyph cache keeps the font measured last: the lists of many menus of one style open it once.
  TFontPixelManager* cache = FontPixelManager();
  // The font comes from the glyph cache when there is one; otherwise one is created from the
  // style.
  font = cache != nullptr ? cache->MeasureFont(face, flags, font_size)
                          : gdi::CreateFontIndirect(GlyphFontRecord(face, flags, font_size));
  gdi::OutlineMetrics read;
  // When the outline metrics cannot be read, the font size stands in for the font height.
  std::int64_t font_height = font_size;
  if (gdi::GetOutlineTextMetrics(*font, read)) {
    // Overhang is stored as 0, matching the 0 that MeasureLabels adds.
    read.overhang = 0;
    gdi::WriteOutlineTextMetric(read, metrics.data());
    font_height = read.height;
  }
  // Border 2 and shadow 3 give frame 7, so size 16 gives height 23.
  const std::int64_t frame = 2 * static_cast<std::int64_t>(border_width) + shadow_offset;
  return {face, flags, font_size, frame, surface_clip::Saturate32(font_height + frame)};
}

void TZkLabelList::MeasureLabels(const TLabelStyle& style, gdi::Font& font) const {
  const std::int64_t overhang = 0;
  TZkTagValList widths;
  auto measure = [&](std::uint16_t code, bool last) {
    gdi::AbcWidths abc;
    // A character that cannot be measured gets zero ABC widths, so its width is just the frame.
    if (!gdi::GetCharABCWidths(font, code, abc)) abc = {};
    std::int64_t width = static_cast<std::int64_t>(abc.abcA) + abc.abcB + abc.abcC + overhang + style.frame;
    // The last character keeps its right overhang.
    if (last && abc.abcC < 0) width -= abc.abcC;
    return surface_clip::Saturate32(width);
  };
  for (const auto& label : labels_) {
    const std::vector<std::uint16_t> codes = CharCodesOf(label->text_);
    label->char_widths_.clear();
    label->height_ = style.height;
    std::int64_t total = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
      const bool last = i + 1 == codes.size();
      std::int32_t width = 0;
      const auto known = widths.find(codes[i]);
      // A last character is always measured, since its width may differ from the middle width the
      // table holds.
      if (known != widths.end() && !last) {
        width = known->second;
      } else {
        width = measure(codes[i], last);
        // The widened last width goes into the table too: later labels with this character
        // inside take it.
        widths[codes[i]] = width;
      }
      label->char_widths_.push_back(width);
      total += width;
    }
    label->width_ = surface_clip::Saturate32(total);
  }
}

void TZkLabelList::SettleMeasures() const {
  if (!owed_) return;
  // The owed style is taken and cleared before measuring, so it is applied once. The labels are
  // measured in that style, not in the current fields.
  const TLabelStyle style = std::move(*owed_);
  owed_.reset();
  TFontPixelManager* cache = FontPixelManager();
  const gdi::HFONT font = cache != nullptr
                              ? cache->MeasureFont(style.face, style.flags, style.font_size)
                              : gdi::CreateFontIndirect(GlyphFontRecord(style.face, style.flags, style.font_size));
  MeasureLabels(style, *font);
}

void TZkLabelList::Measure() {
  // A full measure in the current style supersedes any owed one.
  owed_.reset();
  gdi::HFONT font;
  const TLabelStyle style = MeasureFont(font);
  MeasureLabels(style, *font);
}

void TZkLabelList::SetFontSize(std::int32_t size) {
  font_size = size;
  gdi::HFONT font;
  // MeasureFont writes the metric fields now; the labels' sizes wait in owed_ until a reader
  // settles them.
  owed_ = MeasureFont(font);
  // The look changes with the size, so every label must render again.
  Invalidate();
}

void TZkLabelList::Invalidate() {
  for (const auto& label : labels_) label->dirty_ = true;
}

void TZkLabelList::SaveToStream(TStream& stream) const {
  // The field order here must match LoadFromStream's.
  WriteIntToStream(stream, quality);
  WriteIntToStream(stream, border_width);
  WriteIntToStream(stream, opacity);
  WriteIntToStream(stream, font_size);
  WriteStrToStream(stream, face);
  WriteIntToStream(stream, text_color);
  WriteIntToStream(stream, border_color);
  WriteByteToStream(stream, flags);
  stream.WriteBuffer(metrics.data(), metrics.size());
  WriteIntToStream(stream, shadow_offset);
  WriteIntToStream(stream, shadow_color);
}

void TZkLabelList::LoadFromStream(TStream& stream, std::int32_t version) {
  std::int32_t stored_quality = ReadIntFromStream(stream);
  // Older records knew only smooth or not.
  if (version < kLabelStyleQualityVersion) stored_quality = stored_quality > 1 ? 3 : 0;
  quality = std::clamp(stored_quality, 0, 3);
  border_width = ReadIntFromStream(stream);
  opacity = ReadIntFromStream(stream);
  font_size = ReadIntFromStream(stream);
  ReadStrFromStream(stream, face);
  text_color = ReadIntFromStream(stream);
  border_color = ReadIntFromStream(stream);
  flags = ReadByteFromStream(stream);
  stream.ReadBuffer(metrics.data(), metrics.size());
  // Records older than this keep the current shadow fields.
  if (version >= kLabelStyleShadowVersion) {
    shadow_offset = ReadIntFromStream(stream);
    shadow_color = ReadIntFromStream(stream);
  }
  // Loading marks the labels dirty but does not measure them again.
  Invalidate();
}

}  // namespace vorn
