/*
 * Turns a label's text and font settings into pixels. Text and font writes split the text into
 * lines, measure each glyph's advance, and set the bounds from the natural size and the zooms.
 * Each layout then makes a colour surface and an 8-bit alpha surface within the memory budget and
 * draws the glyphs into them; painting only composites these surfaces. A colour write does not
 * draw at once: it marks a drawing as owed, and SettleDrawing pays it at the next paint or pixel
 * read, either by recolouring the pixels already inked or by drawing again. Loading a record reads
 * the fields in the same order they are saved, then lays out once.
 */
#include "components/vorn_label.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "components/picture_paint.h"
#include "components/picture_surface.h"
#include "components/saved_records.h"
#include "components/unreadable_file.h"
#include "foundation/font_size_ceiling.h"
#include "foundation/log_line.h"
#include "foundation/memory_gate.h"
#include "foundation/stream_encoding.h"
#include "foundation/system_texts.h"
#include "graphics/custom_dibx.h"
#include "graphics/dibx.h"
#include "graphics/surface_clip.h"
#include "text/font_pixel.h"
#include "text/zk_label_list.h"

namespace vorn {

namespace {

// A zoom of 256 is natural size: a natural width of 100 gives a width of 200 at zoom 512 and 50 at
// zoom 128.
constexpr std::int64_t kUnitZoom = 256;
constexpr std::uint8_t kAlignCentre = 1;
constexpr std::uint8_t kAlignRight = 2;
constexpr char kLineBreak[] = "\r\n";


// Lines at CR LF, CR or LF; a break at the very end adds no line.
std::vector<std::string> SplitLines(const std::string& text) {
  // Traced: "a\r\nb\n" gives "a","b"; "a\n\nb" gives "a","","b"; an empty text gives no lines.
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    // A CR directly followed by LF is consumed as one break, so CR LF does not add an empty line.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // When the text ends in a break, start equals the size here, so no trailing empty line is
  // pushed.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

TVornLabel::TVornLabel(TVornBaseList* owner) : TVornControl(owner), font_name_(texts::kDefaultLabelFace) {
  drawing_.JoinTo(&InkTotal());
}

TVornLabel::~TVornLabel() = default;

void TVornLabel::Destroying() {
  // Invalidating before the base teardown gets the area the label covered repainted; it does
  // nothing when there are no lines.
  Invalidate();
  TVornControl::Destroying();
}

TCustomDIBX* TVornLabel::ColorSurface() const {
  // Any owed colour drawing is settled first, so a caller reading pixels sees the current colour.
  SettleDrawing();
  return color_.get();
}
TCustomDIBX* TVornLabel::AlphaSurface() const {
  SettleDrawing();
  return alpha_plane_.get();
}

// ---- properties that lay out ----

template <typename Field, typename Value>
void TVornLabel::ChangeLayout(Field& field, Value value, bool remeasure) {
  // Equal values return early, so a repeated write neither measures nor draws.
  if (field == value) return;
  field = value;
  Layout(remeasure);
}

std::string TVornLabel::GetText() const {
  std::string text;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) text += kLineBreak;
    text += lines_[i];
  }
  return text;
}

void TVornLabel::SetText(const std::string& value) {
  // The text is cut to the room the scene allows, with the label's current character count passed
  // in; the load passes 0 instead.
  std::vector<std::string> lines =
      SplitLines(TextWithinRoom(value, SceneTextRoom(GetOwner(), TextCharacters()), kLabelLineCharacters, "label text"));
  // The same lines skip the total update and the layout entirely.
  if (lines == lines_) return;
  lines_ = std::move(lines);
  // The text total is updated after lines_ is replaced, so it counts the new characters.
  TextTotal().SetOwn(TextCharacters());
  drawing_.NotePlace();
  Layout();
}

void TVornLabel::SetFontName(const std::string& value) { ChangeLayout(font_name_, value, true); }
void TVornLabel::SetFontHeight(std::int32_t value) {
  // The height goes through the font-size ceiling, as the loaded height does too.
  ChangeLayout(font_height_, FontSizeWithinCeiling(value, "label " + LogText(GetName())), true);
}
void TVornLabel::SetFontStyle(TFontStyleSet value) {
  ChangeLayout(font_style_, static_cast<std::uint8_t>(value.ToBits()), true);
}
// The alignment and the line space change no advance: they measure nothing again.
void TVornLabel::SetLineSpace(std::int32_t value) { ChangeLayout(line_space_, value, false); }
// The colour changes neither an advance, nor the size, nor the ink a drawing spends: the label is
// drawn again once, when it is next painted or its pixels are read, whatever the writes before.
// The ink room is the one of the write, as a drawing at once would have had it.
void TVornLabel::SetFontColor(std::int32_t value) {
  if (value == font_color_) return;
  // With no surface or no lines nothing is drawn yet, so the plain layout path costs no glyph
  // pass.
  if (color_ == nullptr || lines_.empty()) {
    ChangeLayout(font_color_, value, false);
    return;
  }
  font_color_ = value;
  // The room is taken at the time of the write. With two colour writes before a paint, the second
  // overwrites both the colour and the room, and only one drawing is settled.
  owed_room_ = SceneInkRoom(GetOwner(), drawing_.Work());
  drawing_owed_ = true;
  Invalidate();
}
void TVornLabel::SetHAlign(std::uint8_t value) { ChangeLayout(h_align_, value, false); }
void TVornLabel::SetAntiAlias(bool value) {
  ChangeLayout(anti_alias_, static_cast<std::uint8_t>(value ? 1 : 0), true);
}

// ---- properties that only repaint ----

void TVornLabel::SetAlpha(std::int32_t value) {
  if (value == alpha_) return;
  alpha_ = value;
  Invalidate();
}

void TVornLabel::SetZoomX(std::int32_t value) {
  Invalidate();
  // A zoom of 0 or below becomes 1. At zoom 1 a natural width of 300 gives 300*1/256 = 1. The
  // invalidations before and after cover both the old and the new area.
  zoom_x_ = value <= 0 ? 1 : value;
  // The product is formed in 64 bits and saturated, so a large width times a large zoom clamps
  // instead of wrapping.
  StoreWidth(surface_clip::Saturate32(std::int64_t{natural_width_} * zoom_x_ / kUnitZoom));
  Invalidate();
}

void TVornLabel::SetZoomY(std::int32_t value) {
  Invalidate();
  zoom_y_ = value <= 0 ? 1 : value;
  StoreHeight(surface_clip::Saturate32(std::int64_t{natural_height_} * zoom_y_ / kUnitZoom));
  Invalidate();
}

void TVornLabel::SetAngle(std::int32_t value) {
  Invalidate();
  angle_ = value;
  Invalidate();
}

void TVornLabel::SetFlipH(bool value) {
  Invalidate();
  flip_h_ = value ? 1 : 0;
  Invalidate();
}

void TVornLabel::SetFlipV(bool value) {
  Invalidate();
  flip_v_ = value ? 1 : 0;
  Invalidate();
}

// ---- motion ----

void TVornLabel::SetSource(const std::string& value) {
  // Rewriting the same source keeps the current film. Any other value always drops the film first;
  // only a motion file name loads a new one.
  if (value == source_) return;
  source_ = value;
  FreeMotion();
  if (IsMotionFileName(value)) LoadMotion(value);
}

void TVornLabel::SetRepeat(bool value) {
  // Only an off-to-on change restarts the film, and only one that has ended.
  const bool turned_on = value && repeat_ == 0;
  repeat_ = value ? 1 : 0;
  if (turned_on && GetMotion() != nullptr && GetMotion()->IsEnded()) RestartMotion();
}

// ---- layout ----

void TVornLabel::Layout(bool remeasure) {
  // The old area too: a shorter text leaves nothing behind.
  Invalidate();
  // Only font and text changes remeasure the advances; the alignment, line space and colour need
  // just the height again.
  if (remeasure) {
    Measure();
  } else {
    MeasureHeight();
  }
  UpdateBounds();
  // Glyphs are drawn only when MakeSurfaces kept surfaces, within the room left for the work
  // already spent.
  if (MakeSurfaces()) DrawGlyphs(SceneInkRoom(GetOwner(), drawing_.Work()));
  Invalidate();
}

void TVornLabel::MeasureHeight() {
  // Font height 12, line space 4 and 3 lines give a natural height of (12+4)*3 = 48.
  natural_height_ = surface_clip::Saturate32((std::int64_t{font_height_} + line_space_) * static_cast<std::int64_t>(lines_.size()));
}

void TVornLabel::Measure() {
  ++measures_;
  advances_.clear();
  line_widths_.clear();
  TFontPixelManager* cache = FontPixelManager();
  // The quality is set before any glyph is fetched: 3 with anti-aliasing, else 0. The measured
  // advances then come from the same glyphs DrawGlyphs uses.
  if (cache != nullptr) cache->SetQuality(anti_alias_ != 0 ? 3 : 0);
  std::int64_t widest = 0;
  for (const std::string& line : lines_) {
    std::vector<std::int32_t> advances;
    std::int64_t width = 0;
    for (const std::uint16_t code : CharCodesOf(line)) {
      std::int64_t advance = 0;
      if (cache != nullptr) {
        const TFontPixel* glyph = cache->GetGlyph(code, font_name_, font_style_, font_height_);
        // For example, originX 1, bitmapWidth 7 and advanceExtra 0 give an advance of 8. Without a
        // glyph cache every advance stays 0, so the natural width is 0.
        advance = std::int64_t{glyph->originX} + glyph->bitmapWidth + glyph->advanceExtra;
      }
      advances.push_back(surface_clip::Saturate32(advance));
      width += advances.back();
    }
    advances_.push_back(std::move(advances));
    line_widths_.push_back(surface_clip::Saturate32(width));
    // The widest line sets the natural width; DrawGlyphs aligns the narrower lines inside it.
    widest = std::max(widest, std::int64_t{line_widths_.back()});
  }
  natural_width_ = surface_clip::Saturate32(widest);
  MeasureHeight();
}

void TVornLabel::UpdateBounds() {
  // The same scaling the zoom setters use, applied to both axes.
  StoreWidth(surface_clip::Saturate32(std::int64_t{natural_width_} * zoom_x_ / kUnitZoom));
  StoreHeight(surface_clip::Saturate32(std::int64_t{natural_height_} * zoom_y_ / kUnitZoom));
}

namespace {
// What making a label's surfaces takes beside their pixels: the objects and the allocator's
// rounding, and each surface's rows padded to 4 bytes.
constexpr std::int64_t kLabelSurfacesBeside = std::int64_t{1} << 20;
// Added once per row of the natural height to the scope budget, on top of the fixed
// kLabelSurfacesBeside.
constexpr std::int64_t kRowPaddingBytes = 8;
}  // namespace

bool TVornLabel::MakeSurfaces() {
  // Cleared first: whatever follows draws afresh or leaves no surfaces, so an owed colour drawing
  // has nothing left to settle.
  drawing_owed_ = false;
  const TCustomDIBX* layer = GetSurface();
  // The depth follows the layer surface when there is one, else the owner's picture bit count.
  const int bits = layer != nullptr ? const_cast<TCustomDIBX*>(layer)->GetBitCount() : PictureBitCount(GetOwner());
  const std::int64_t pixels = AreaPixels(natural_width_, natural_height_);
  const bool granted = AreaCharge().Ask(GetOwner(), "label", LogText(GetName()), AreaText(natural_width_, natural_height_),
                                        pixels, PixelBytes(pixels, kTextPixelBytes));
  // When the charge is refused or the area is empty, the surfaces and the ink are dropped, so
  // ColorSurface returns null and Layout skips drawing.
  if (!granted || pixels == 0) {
    ink_.clear();
    drawing_.Forget();
    color_.reset();
    alpha_plane_.reset();
    return false;
  }
  // Surfaces are reused while the size and depth match; DrawGlyphs clears the alpha plane before
  // each drawing.
  if (color_ == nullptr || color_->GetWidth() != natural_width_ || color_->GetHeight() != natural_height_ ||
      color_->GetBitCount() != bits) {
    // Laid out again at a frame (a property motion, surfaces restored), the surfaces are made
    // outside any command: a scope of their own refuses what would pass the process's cap.
    color_.reset();
    alpha_plane_.reset();
    // WithinScope runs the first lambda inside the budget; on refusal, the second makes the result
    // false.
    const bool made = WithinScope(
        TMemoryScopeKind::kPicture, ScopeBudget(pixels, kTextPixelBytes, kLabelSurfacesBeside + kRowPaddingBytes * natural_height_),
        [&] {
          auto color = std::make_unique<TDIBX>();
          color->SetSize(natural_width_, natural_height_, bits);
          auto alpha = std::make_unique<TDIBX>();
          alpha->SetSize(natural_width_, natural_height_, 8);
          color_ = std::move(color);
          alpha_plane_ = std::move(alpha);
          return true;
        },
        [] { return false; });
    if (!made) {
      ink_.clear();
      drawing_.Forget();
      // A label made empty charges no area toward the total and logs why.
      AreaCharge().Total().SetOwn(0);
      drawing_.Tell("label " + LogText(GetName()) + ": " + AreaText(natural_width_, natural_height_) +
                    " take more memory than the player has left: made empty");
      return false;
    }
  }
  return true;
}

void TVornLabel::SettleDrawing() const {
  if (!drawing_owed_) return;
  // SettleDrawing is const so that const readers can call it; paying the owed drawing still
  // changes the label.
  auto* self = const_cast<TVornLabel*>(this);
  // A drawing that was whole, of glyphs only, and would be whole again in the room of the write
  // covers the same pixels: each pixel it covered (alpha above 0) took the text colour and nothing
  // else. Those pixels take the new colour and nothing is drawn.
  if (recolourable_ && color_ != nullptr && alpha_plane_ != nullptr && owed_room_ >= drawing_.Work()) {
    self->Recolour();
    return;
  }
  self->DrawGlyphs(owed_room_);
}

void TVornLabel::Recolour() {
  drawing_owed_ = false;
  ++recolours_;
  // A 32-bit surface takes the 4-byte pixel; any other depth is written as 2 bytes. The alpha
  // plane is untouched, since the coverage does not change with the colour.
  const auto ink = static_cast<std::uint32_t>(color_->ColorToPixel(font_color_));
  const int bytes = color_->GetBitCount() == 32 ? 4 : 2;
  const auto ink16 = static_cast<std::uint16_t>(ink);
  for (const TRect& r : ink_) {
    for (int y = r.top; y < r.bottom; ++y) {
      const std::uint8_t* alpha = alpha_plane_->Lock(r.left, y);
      std::uint8_t* color = color_->Lock(r.left, y);
      // Rows whose lock returns null are skipped.
      if (alpha == nullptr || color == nullptr) continue;
      for (int x = 0; x < r.right - r.left; ++x) {
        if (alpha[x] == 0) continue;
        if (bytes == 4) {
          std::memcpy(color + 4 * x, &ink, 4);
        } else {
          std::memcpy(color + 2 * x, &ink16, 2);
        }
      }
    }
  }
}

void TVornLabel::DrawGlyphs(std::int64_t room) {
  drawing_owed_ = false;
  recolourable_ = false;
  ++layouts_;
  ink_.clear();
  drawing_.Forget();
  // Only the alpha plane is cleared: the old coverage disappears, while old colour pixels stay
  // under alpha 0.
  alpha_plane_->Fill(0);
  TFontPixelManager* cache = FontPixelManager();
  // With no glyph cache the return comes before the budget opens: ink stays empty and
  // recolourable_ stays false.
  if (cache == nullptr) return;
  cache->SetQuality(anti_alias_ != 0 ? 3 : 0);
  const auto ink = static_cast<std::uint32_t>(color_->ColorToPixel(font_color_));
  const TRect surface = color_->GetBoundsRect();
  // Height 12 and line space 4 put the lines at y 0, 16, 32.
  const std::int64_t step = std::int64_t{font_height_} + line_space_;
  std::int64_t y = 0;
  drawing_.Open(natural_width_, natural_height_, room);
  bool glyphs_only = true;
  for (std::size_t i = 0; i < lines_.size() && !drawing_.IsSpent(); ++i, y += step) {
    // A line wholly outside the surface is skipped, but y still steps for the lines after it.
    if (y >= natural_height_ || y + font_height_ <= 0) continue;
    std::int64_t x = 0;
    const std::int64_t free = std::int64_t{natural_width_} - line_widths_[i];
    // Natural width 100 and line width 60 leave 40 free: centred, the line starts at x 20;
    // right-aligned, at x 40.
    if (h_align_ == kAlignCentre) x = free / 2;
    if (h_align_ == kAlignRight) x = free;
    const std::vector<std::uint16_t> codes = CharCodesOf(lines_[i]);
    TRect touched{};
    for (std::size_t j = 0; j < codes.size() && j < advances_[i].size(); ++j) {
      const std::int32_t advance = advances_[i][j];
      // Glyphs outside the width are not drawn, but x still advances past them.
      if (x < natural_width_ && x + advance > 0) {
        TFontPixel* glyph = cache->GetGlyph(codes[j], font_name_, font_style_, font_height_);
        // A refused spend ends this line, and the outer loop then stops on IsSpent.
        if (!drawing_.Spend(GlyphInk(*glyph, x, y, 0, 0, natural_width_, natural_height_))) break;
        // Any underline or strike-out makes the drawing unfit for recolouring, since those pixels
        // are not glyph coverage alone.
        glyphs_only = glyphs_only && glyph->underline <= 0 && glyph->strikeThickness <= 0;
        TRect drawn{};
        glyph->DrawTo(*color_, *alpha_plane_, false, drawn, 0, 0, ink, j + 1 == codes.size(), j == 0, 0, 0,
                      static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), advance, font_height_);
        if (!RectIsEmpty(drawn) && RectsOverlap(drawn, surface)) {
          const TRect inside = ClipRectTo(drawn, surface);
          // Each line keeps one rectangle: the union of its glyphs' drawn areas clipped to the
          // surface.
          touched = RectIsEmpty(touched) ? inside : UnionRect(touched, inside);
        }
      }
      x += advance;
    }
    if (!RectIsEmpty(touched)) ink_.push_back(touched);
  }
  // Recolouring later is allowed only when the drawing finished whole and drew glyphs only.
  recolourable_ = glyphs_only && !drawing_.IsSpent();
  drawing_.Close("label text");
}

// ---- painting ----

void TVornLabel::GetDrawOrigin(TPoint& position, TPoint& pivot) const {
  position = GetScreenAnchor();
  pivot = {GetOffsetX(), GetOffsetY()};
  if (color_ == nullptr) return;
  // Mirroring the pivot: width 100 and pivot x 10 flipped give 100-10-1 = 89.
  if (flip_h_ != 0) pivot.x = Wrap32(std::int64_t{natural_width_} - pivot.x - 1);
  if (flip_v_ != 0) pivot.y = Wrap32(std::int64_t{natural_height_} - pivot.y - 1);
}

// The surfaces exist from the layout on, drawn or not: the box needs no drawing.
TRect TVornLabel::GetScreenRect() const {
  // With the angle's low byte 0 or no surface, the plain unturned bounds are the box.
  if ((angle_ & 0xFF) == 0 || color_ == nullptr) return TVornObject::GetScreenRect();
  TPoint position;
  TPoint pivot;
  GetDrawOrigin(position, pivot);
  TRect box{};
  // The blit setup mirrors the pivot itself: it gets the offsets as they stand.
  RotatedBlitSetup(position.x, position.y, GetOffsetX(), GetOffsetY(), angle_ & 0xFF, color_->GetBoundsRect(),
                   std::max<std::int32_t>(1, zoom_x_), std::max<std::int32_t>(1, zoom_y_), natural_width_,
                   natural_height_, flip_h_ != 0, flip_v_ != 0, box);
  return box;
}

void TVornLabel::Invalidate() {
  if (lines_.empty()) return;
  TVornControl::Invalidate();
}

void TVornLabel::Paint() {
  // Empty or fully transparent labels draw nothing and settle no owed drawing.
  if (lines_.empty() || alpha_ == 0) return;
  SettleDrawing();
  PaintOwn();
  TVornControl::Paint();
}

void TVornLabel::PaintOwn() {
  TCustomDIBX* target = GetSurface();
  if (target == nullptr || color_ == nullptr || !DrawsAtOpacity(alpha_)) return;
  const TRect bounds = TVornObject::GetScreenRect();
  if ((angle_ & 0xFF) != 0) {
    TPicturePlacement placement;
    placement.alpha = alpha_;
    placement.angle = angle_;
    placement.zoom_x = zoom_x_;
    placement.zoom_y = zoom_y_;
    placement.flip_h = flip_h_ != 0;
    placement.flip_v = flip_v_ != 0;
    GetDrawOrigin(placement.position, placement.pivot);
    placement.screen = bounds;
    PaintPicture(*target, *color_, alpha_plane_.get(), placement);
    return;
  }
  // At natural size only the ink rectangles are blended, with the font colour through the alpha
  // plane; the colour surface is not read on this path.
  if (GetWidth() == natural_width_ && GetHeight() == natural_height_) {
    // At natural size the text colour goes straight through the alpha surface: no flips, and the
    // opacity as it stands (the blit draws everything from 255 up as opaque).
    const auto ink = static_cast<std::uint32_t>(target->ColorToPixel(font_color_));
    for (const TRect& r : ink_) {
      target->DrawColorMask(surface_clip::Saturate32(std::int64_t{bounds.left} + r.left), surface_clip::Saturate32(std::int64_t{bounds.top} + r.top),
                            alpha_plane_.get(), r, false, false, ink, static_cast<std::uint32_t>(alpha_));
    }
    return;
  }
  // A zoomed size of 0 on either axis skips the stretch.
  if (GetWidth() > 0 && GetHeight() > 0) {
    StretchPicture(*target, bounds, *color_, alpha_plane_.get(), alpha_, flip_h_ != 0, flip_v_ != 0);
  }
}

// ---- hits ----

bool TVornLabel::HitsSelf(TPoint point, std::uint32_t mask) const {
  if (!TVornControl::HitsSelf(point, mask)) return false;
  // The point is turned back around the anchor by the angle, so the unturned bounds can test hits
  // on the turned label.
  const TPoint turned = TurnPointBack(point, GetScreenAnchor(), angle_);
  const TRect rect = TVornObject::GetScreenRect();
  return PointInRect(turned, rect);
}

// ---- surfaces ----

void TVornLabel::ReleaseSurfaces() {
  // The surfaces are gone, so an owed drawing is dropped rather than settled.
  drawing_owed_ = false;
  color_.reset();
  alpha_plane_.reset();
  ink_.clear();
  drawing_.Forget();
  TVornControl::ReleaseSurfaces();
}

void TVornLabel::RestoreSurfaces() {
  TVornControl::RestoreSurfaces();
  // After the base restores, a full layout remeasures and draws the surfaces again.
  Layout();
}

// ---- record ----

std::int64_t TVornLabel::SavedRecordBytes() const {
  return TVornControl::SavedRecordBytes() + SavedTextBytes(font_name_) + SavedTextBytes(on_idle_) +
         SavedTextBytes(source_) + SavedTextBytes(on_play_end_);
}

void TVornLabel::SaveClassFields(TStream& stream) const {
  // The fields are read in exactly this order; zoom_y_ comes last with the other fields that older
  // versions lack.
  TVornControl::SaveClassFields(stream);
  WriteStrToStream(stream, font_name_);
  WriteIntToStream(stream, font_height_);
  WriteIntToStream(stream, line_space_);
  WriteByteToStream(stream, font_style_);
  WriteIntToStream(stream, alpha_);
  WriteIntToStream(stream, font_color_);
  WriteByteToStream(stream, h_align_);
  WriteByteToStream(stream, anti_alias_);
  WriteByteToStream(stream, flip_h_);
  WriteByteToStream(stream, flip_v_);
  WriteIntToStream(stream, angle_);
  WriteIntToStream(stream, zoom_x_);
  WriteStrToStream(stream, GetText());
  WriteStrToStream(stream, on_idle_);
  WriteStrToStream(stream, source_);
  WriteByteToStream(stream, repeat_);
  WriteByteToStream(stream, auto_scrap_);
  WriteStrToStream(stream, on_play_end_);
  WriteByteToStream(stream, paused_);
  WriteIntToStream(stream, zoom_y_);
}

void TVornLabel::LoadClassFields(TStream& stream, std::int32_t version) {
  TVornControl::LoadClassFields(stream, version);
  ReadStrFromStream(stream, font_name_);
  // A loaded font height is held to the same ceiling as the setter.
  font_height_ = FontSizeWithinCeiling(ReadIntFromStream(stream), "label " + LogText(GetName()));
  line_space_ = ReadIntFromStream(stream);
  font_style_ = ReadByteFromStream(stream);
  alpha_ = ReadIntFromStream(stream);
  font_color_ = ReadIntFromStream(stream);
  h_align_ = ReadByteFromStream(stream);
  anti_alias_ = ReadByteFromStream(stream);
  flip_h_ = ReadByteFromStream(stream);
  flip_v_ = ReadByteFromStream(stream);
  angle_ = ReadIntFromStream(stream);
  zoom_x_ = ReadIntFromStream(stream);
  // The text lays out once every field it depends on is in (the zooms among them).
  lines_ = SplitLines(
      TextWithinRoom(ReadStrFromStream(stream), SceneTextRoom(GetOwner(), 0), kLabelLineCharacters, "label text"));
  TextTotal().SetOwn(TextCharacters());
  drawing_.NotePlace();
  // Records older than this version keep the defaults for the fields read below.
  if (version >= kFirstVersionWithSubPriority) {
    ReadStrFromStream(stream, on_idle_);
    // The source goes through SetSource, so a saved motion file loads its film.
    ApplySavedFileName(*this, &TVornLabel::SetSource, ReadStrFromStream(stream));
    repeat_ = ReadByteFromStream(stream);
    auto_scrap_ = ReadByteFromStream(stream);
    ReadStrFromStream(stream, on_play_end_);
    paused_ = ReadByteFromStream(stream);
    zoom_y_ = ReadIntFromStream(stream);
  }
  // One layout after every field is in; RestoreSurfaces relies on the same full layout.
  Layout();
}

}  // namespace vorn
