// A character's glyph drawn into the document's colour and alpha surfaces (Render), with its
// ruby above it, and that pair put on the document's target (Draw).

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/sjis.h"
#include "foundation/system_texts.h"
#include "graphics/custom_dibx.h"
#include "text/font_pixel.h"
#include "text/text_values.h"
#include "text/wd_char.h"
#include "text/zk_word.h"

namespace vorn {
namespace {

// At or above this opacity, Draw copies through the mask without weighting it.
constexpr std::int32_t kOpaque = 255;

// The glyph's neighbour in its row, or in the document when it is in none.
TWdGlyph* Sibling(const TWdGlyph& glyph, int step) {
  // A step of -1 or +1 gives the previous or next glyph. When the glyph is not found, null is
  // returned rather than applying the step to -1, which for +1 would yield the first glyph.
  TWdGlyph* parent = glyph.Parent();
  if (parent != nullptr) {
    const int index = parent->IndexOfChild(&glyph);
    return index < 0 ? nullptr : parent->GetChild(index + step);
  }
  TZkWord* document = glyph.Document();
  if (document == nullptr) return nullptr;
  const int index = document->IndexOf(&glyph);
  return index < 0 ? nullptr : document->GetGlyph(index + step);
}

// Characters are drawn as one run, border and shadow lines joined, while these agree.
bool SameFrame(const TWdChar& a, const TWdGlyph* b) {
  // A missing neighbour, or one that is not a character, ends the run.
  const auto* other = dynamic_cast<const TWdChar*>(b);
  return other != nullptr && a.GetBorder() == other->GetBorder() && a.GetShadow() == other->GetShadow() &&
         a.BorderColorValue() == other->BorderColorValue() && a.ShadowColorValue() == other->ShadowColorValue();
}

// CharLengthAt decides whether a character takes one byte or two. Two-byte characters are packed
// as lead<<8|trail, the same form GetText splits back, so 0x88 then 0x9F becomes 0x889F.
std::vector<std::uint16_t> Codes(const std::string& text) {
  std::vector<std::uint16_t> codes;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = CharLengthAt(text, i);
    const auto lead = static_cast<std::uint8_t>(text[i]);
    codes.push_back(length == 2 ? static_cast<std::uint16_t>(lead << 8 | static_cast<std::uint8_t>(text[i + 1]))
                                : lead);
    i += length;
  }
  return codes;
}

// An empty side is ignored, so the first glyph drawn sets DrawnRect instead of merging with the
// zero rectangle Render starts from.
TRect Union(const TRect& a, const TRect& b) {
  if (RectIsEmpty(a)) return b;
  if (RectIsEmpty(b)) return a;
  return UnionRect(a, b);
}

}  // namespace

// The base draws nothing; reset only hides the glyph by setting its opacity to 0.
void TWdReal::Render(bool reset) {
  if (reset) SetOpacity(0);
}

// A hovered link always shows the document's hover colour, even over an own colour. Otherwise an
// own colour other than -1 wins, then the link colour for linked glyphs, then the document's text
// colour.
std::int32_t TWdChar::TextColorValue() const {
  if (GetHover()) return document_->LinkHoverColor;
  const std::int32_t own = Decoration().color;
  if (own != -1) return own;
  return GetLink().empty() ? document_->TextColor : document_->LinkColor;
}

// -1 means the glyph has no border colour of its own.
std::int32_t TWdChar::BorderColorValue() const {
  const std::int32_t own = Decoration().border_color;
  return own != -1 ? own : document_->BorderColor;
}

std::int32_t TWdChar::ShadowColorValue() const {
  const std::int32_t own = Decoration().shadow_color;
  return own != -1 ? own : document_->ShadowColor;
}

// DrawnRect is cleared first, so a withheld or failed render leaves Draw nothing to copy.
void TWdChar::Render(bool reset) {
  TWdReal::Render(reset);
  DrawnRect = TRect{};
  TZkWord& doc = *document_;
  // While the ink is not open, withheld_ keeps the value from the previous render.
  if (doc.Ink.IsOpen()) {
    withheld_ = doc.Ink.IsSpent();
  }
  if (withheld_) return;
  TFontPixelManager* cache = FontPixelManager();
  if (cache == nullptr) return;
  const TDecorateValues& v = Decoration();
  static const std::string default_face(texts::kDefaultTextFace);
  // The glyph's face is used first, then the document's, then the system default.
  const std::string& face = !v.face.empty() ? v.face.str() : !doc.FontName.empty() ? doc.FontName : default_face;
  std::uint8_t flags = v.style;
  if (!GetLink().empty()) flags |= kFontUnderline;
  // A size of 0 takes the document's size.
  const std::int32_t size = v.size != 0 ? v.size : doc.FontSize;
  cache->SetQuality(doc.Quality);

  TCustomDIBX& color = doc.ColorSurface;
  TCustomDIBX& alpha = doc.AlphaSurface;
  // Colours are converted to the colour surface's pixel form once, before any glyph is drawn.
  const auto text = static_cast<std::uint32_t>(color.ColorToPixel(TextColorValue()));
  const auto border_color = static_cast<std::uint32_t>(color.ColorToPixel(BorderColorValue()));
  const auto shadow_color = static_cast<std::uint32_t>(color.ColorToPixel(ShadowColorValue()));
  const std::int32_t border = GetBorder();
  const std::int32_t shadow = GetShadow();
  const std::int32_t left = GetSurfaceX();
  std::int32_t top = GetSurfaceY();
  std::int32_t cell_height = height;
  // Into the document's surfaces unless the page's ink is spent.
  auto draw = [&](TFontPixel& glyph, bool is_last, bool is_first, std::int32_t glyph_shadow,
                  std::int32_t glyph_border, std::int64_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    // Ink is spent before drawing. When it is refused, the glyph is marked withheld and nothing is
    // drawn. The ruby loop stops at that point, but the main glyph's call is still made and is
    // refused in the same way.
    if (!doc.Ink.Spend(GlyphInk(glyph, x, y, glyph_border, glyph_shadow, color.GetWidth(), color.GetHeight()),
                       GlyphPasses(glyph_border, glyph_shadow))) {
      withheld_ = true;
      return false;
    }
    TRect drawn;
    glyph.DrawTo(color, alpha, false, drawn, shadow_color, border_color, text, is_last, is_first, glyph_shadow,
                 glyph_border, SaturateToInt32(x), y, w, h);
    // DrawnRect gathers the ruby letters and the main glyph, so Draw copies both.
    DrawnRect = Union(DrawnRect, drawn);
    return true;
  };

  if (!v.ruby.empty()) {
    // Ruby letters are half the glyph's size, at least 1. Size 24 gives 12; size 1 gives 0, raised
    // to 1.
    const std::int32_t r = std::max(1, size / 2);
    const TWdGlyph* previous = Sibling(*this, -1);
    // Only the first glyph of a ruby group draws the ruby, spread over the whole group. Later
    // glyphs draw none but still give up the band below.
    if (previous == nullptr || !SameRuby(*previous, *this)) {
      std::int64_t group_width = width;
      for (const TWdGlyph* next = Sibling(*this, 1); next != nullptr && SameRuby(*next, *this);
           next = Sibling(*next, 1)) {
        group_width += next->GetWidth();
      }
      const std::vector<std::uint16_t> codes = Codes(v.ruby.str());
      const auto n = static_cast<std::int64_t>(codes.size());
      const auto ruby_flags = static_cast<std::uint8_t>(v.style & (kFontBold | kFontItalic));
      // Letter i of n is centred at (2i-1)*W/(2n) across the group width W. With W=48, n=2 and
      // r=12, the centres fall at 12 and 36. A two-byte letter is then shifted left by r/2 (6,
      // giving left+6), a one-byte letter by r/4.
      for (std::int64_t i = 1; i <= n; ++i) {
        const std::uint16_t code = codes[static_cast<std::size_t>(i - 1)];
        TFontPixel* glyph = cache->GetGlyph(code, face, ruby_flags, r);
        const double centre =
            std::nearbyint(static_cast<double>(2 * i - 1) * static_cast<double>(group_width) / static_cast<double>(2 * n));
        const std::int64_t x = left + static_cast<std::int64_t>(centre) - (code > 0xFF ? r / 2 : r / 4);
        // Ruby letters never join a frame run, and their shadow and border are capped at 1.
        if (!draw(*glyph, false, false, std::min(1, shadow), std::min(1, border), x, top, r, r)) return;
      }
    }
    // The main glyph moves down by the ruby height and its cell shrinks by the same amount, both
    // saturated.
    top = SaturateToInt32(static_cast<std::int64_t>(top) + r);
    cell_height = SaturateToInt32(static_cast<std::int64_t>(cell_height) - r);
  }

  TFontPixel* glyph = cache->GetGlyph(GetCode(), face, flags, size);
  // These flags tell DrawTo where a run of characters with the same border and shadow begins and
  // ends, so their lines join.
  const bool is_first = !SameFrame(*this, Sibling(*this, -1));
  const bool is_last = !SameFrame(*this, Sibling(*this, 1));
  draw(*glyph, is_last, is_first, shadow, border, left, top, width, cell_height);
}

void TWdChar::Draw() {
  TZkWord& doc = *document_;
  const std::int32_t opacity = GetOpacity();
  // Nothing is drawn for an invisible glyph, an empty DrawnRect or a missing target.
  if (opacity <= 0 || RectIsEmpty(DrawnRect) || doc.Target == nullptr) return;
  // From the document's surfaces to the target: the page's screen position.
  const std::int64_t dx = static_cast<std::int64_t>(GetScreenX()) - GetSurfaceX();
  const std::int64_t dy = static_cast<std::int64_t>(GetScreenY()) - GetSurfaceY();
  const std::int64_t area_left = doc.Left;
  const std::int64_t area_top = doc.Top;
  // The drawn rectangle is clipped to the document's visible area, from Left/Top to
  // Left+VisibleWidth and Top+VisibleHeight.
  const std::int64_t left = std::max<std::int64_t>(DrawnRect.left + dx, area_left);
  const std::int64_t top = std::max<std::int64_t>(DrawnRect.top + dy, area_top);
  const std::int64_t right = std::min<std::int64_t>(DrawnRect.right + dx, area_left + doc.VisibleWidth);
  const std::int64_t bottom = std::min<std::int64_t>(DrawnRect.bottom + dy, area_top + doc.VisibleHeight);
  if (left >= right || top >= bottom) return;
  // Both ends lie in the drawn rectangle, so the source is within int32; the destination may not be.
  const TRect source{SaturateToInt32(left - dx), SaturateToInt32(top - dy), SaturateToInt32(right - dx),
                     SaturateToInt32(bottom - dy)};
  const std::int32_t x = SaturateToInt32(left);
  const std::int32_t y = SaturateToInt32(top);
  TCustomDIBX& target = *doc.Target;
  const auto value = static_cast<std::uint32_t>(opacity);
  // Bordered or shadowed glyphs copy the colour surface through the alpha mask. Plain glyphs paint
  // the current text colour through the alpha mask alone, so a hover colour change shows without
  // another Render.
  if (GetBorder() > 0 || GetShadow() > 0) {
    if (opacity < kOpaque) {
      target.DrawMaskOpacity(x, y, doc.ColorSurface, source, false, false, &doc.AlphaSurface, value);
    } else {
      target.DrawMask(x, y, doc.ColorSurface, source, false, false, &doc.AlphaSurface);
    }
  } else {
    const auto text = static_cast<std::uint32_t>(target.ColorToPixel(TextColorValue()));
    target.DrawColorMask(x, y, &doc.AlphaSurface, source, false, false, text, value);
  }
}

}  // namespace vorn
