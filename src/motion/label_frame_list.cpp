#include "motion/label_frame_list.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "components/component_area.h"
#include "components/vorn_base_list.h"
#include "components/vorn_label.h"
#include "engine/stop_look.h"
#include "foundation/clamp_int32.h"
#include "foundation/font_size_ceiling.h"
#include "foundation/stream_encoding.h"
#include "motion/film_manager.h"
#include "motion/preview_text.h"
#include "platform/gdi/gdi_font.h"
#include "text/font_pixel.h"

namespace vorn {

namespace {

// Records of films below this version hold 4 unused bytes where the line space goes, and no
// alignment.
constexpr std::int32_t kFirstVersionWithLineSpace = 103;

// What the log names for a font beyond the ceiling; the place names the film.
constexpr std::string_view kWhat = "label track";

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The code of the line's last character, a double-byte character counting as one.
std::uint16_t LastCharCode(const std::string& line) {
  std::uint16_t code = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    code = static_cast<unsigned char>(line[i]);
    if (IsLeadByte(static_cast<unsigned char>(line[i])) && i + 1 < line.size()) {
      code = static_cast<std::uint16_t>(code * 256 + static_cast<unsigned char>(line[++i]));
    }
  }
  return code;
}

// Where the piece of `line` from `at` measured between two looks for a stop ends: after
// kBytesBetweenStopLooks, or the byte after, so that a double-byte character stays whole.
std::size_t PieceEnd(const std::string& line, std::size_t at) {
  const std::size_t end = std::min(line.size(), at + TLabelFrameList::kBytesBetweenStopLooks);
  std::size_t i = at;
  while (i < end) i += IsLeadByte(static_cast<unsigned char>(line[i])) && i + 1 < line.size() ? 2 : 1;
  return i;
}

}  // namespace

std::vector<std::string> SplitTextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(begin, i - begin));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    begin = i + 1;
  }
  if (begin < text.size()) lines.push_back(text.substr(begin));
  return lines;
}

TLabelFrameList::TLabelFrameList(TFilmManager& film) : TCustomImageFrameList(film) {
  AddFrame(std::make_unique<TLabelFrame>(*this));
  SetLength(kNewLength);
}

TLabelFrameList::~TLabelFrameList() { ReleaseComponent(); }

void TLabelFrameList::SetText(const std::string& value) {
  HoldText(value);
  MeasureText();
}

void TLabelFrameList::HoldText(const std::string& value) {
  // The label shows at most what a scene may hold: measuring more would find nothing it shows.
  // A text whose every byte could be a line break fits for sure, and the track's place in the
  // film (a walk of its tracks) is looked up only for a longer one.
  if (static_cast<std::int64_t>(value.size()) <=
      (kMaxSceneCharacters - kLabelLineCharacters) / (1 + kLabelLineCharacters)) {
    text_ = value;
    return;
  }
  const int index = Film().IndexOfTrack(this);
  text_ = TextWithinRoom(value, kMaxSceneCharacters, kLabelLineCharacters,
                         index >= 0 ? "text of label track " + std::to_string(index) : "text of label track");
}

void TLabelFrameList::SetAntialias(bool value) {
  antialias_ = value;
  MeasureText();
}

void TLabelFrameList::SetFontHeight(std::int32_t value) {
  font_height_ = FontSizeWithinCeiling(value, kWhat);
  MeasureText();
}

void TLabelFrameList::SetFontName(const std::string& value) {
  font_name_ = value;
  MeasureText();
}

void TLabelFrameList::SetFontStyle(std::uint8_t value) {
  font_style_ = value;
  MeasureText();
}

void TLabelFrameList::SetLineSpace(std::int32_t value) {
  line_space_ = value;
  MeasureText();
}

void TLabelFrameList::MeasureText() {
  const bool fine = GetFromAlpha() == 255 && GetToAlpha() == 255 && antialias_ && GetFromZoomX() == 1.0 &&
                    GetFromZoomY() == 1.0 && GetToZoomX() == 1.0 && GetToZoomY() == 1.0 && GetFromAngle() == 0 &&
                    GetToAngle() == 0;
  const std::int64_t scale = fine ? 4 : 1;
  // Fine labels are measured at four times their height, or at the font ceiling when that is
  // less; the widths are brought back to the label's own height.
  const std::int64_t measured =
      std::clamp<std::int64_t>(std::int64_t{font_height_} * scale, -kMaxFontSize, kMaxFontSize);
  const std::vector<std::string> lines = SplitTextLines(text_);
  std::int64_t widest = 0;
  gdi::HFONT font;
  TStopLook stop_look;
  std::size_t since_look = 0;
  bool stopped = false;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    if (!font) {
      font = gdi::CreateFontIndirect(GlyphFontRecord(font_name_, font_style_, static_cast<std::int32_t>(measured)));
    }
    // The extent of a line is the sum of its characters' advances: the sum of its pieces'.
    std::int64_t width = 0;
    bool measurable = true;
    for (std::size_t at = 0; at < line.size() && measurable && !stopped;) {
      const std::size_t end = PieceEnd(line, at);
      gdi::TextSize extent;
      measurable = gdi::GetTextExtentPoint(*font, std::string_view(line).substr(at, end - at), extent);
      width += extent.cx;
      since_look += end - at;
      at = end;
      if (since_look >= kBytesBetweenStopLooks) {
        since_look = 0;
        stopped = stop_look.Asked();
      }
    }
    if (stopped) break;
    if (!measurable) continue;
    width = ClampToInt32(width);
    if ((font_style_ & kFontItalic) != 0) {
      gdi::AbcWidths abc;
      if (gdi::GetCharABCWidths(*font, LastCharCode(line), abc)) width -= abc.abcC;
    }
    widest = std::max(widest, width);
  }
  text_width_ = ClampToInt32(measured == 0 ? widest / scale : widest * font_height_ / measured);
  const auto count = static_cast<std::int64_t>(lines.size());
  std::int64_t height = count * font_height_;
  if (count > 1) height += (count - 1) * line_space_;
  text_height_ = ClampToInt32(std::max<std::int64_t>(0, height));
}

TVornControl* TLabelFrameList::GetOrCreateComponent() {
  if (TVornControl* held = HeldComponent()) return held;
  TVornControl* label =
      HeldOrNewComponent([](TVornBaseList& scene) -> TVornControl* { return CreateObject<TVornLabel>(scene); });
  // A new label starts on the scene's shown page (the other one with the other-page flag).
  if (TVornBaseList* scene = Film().GetOwnerList(); label != nullptr) {
    label->SetParent(GetOtherPage() ? scene->OtherLayer() : scene->ActiveLayer());
  }
  return label;
}

void TLabelFrame::WritePreviewText(TCanvas& canvas, const TRect& rect) {
  const TCustomFrameList& track = Owner();
  const std::int64_t step = std::int64_t{track.GetFontHeight()} + track.GetLineSpace();
  std::int64_t top = rect.top;
  for (const std::string& line : SplitTextLines(track.GetText())) {
    WritePreviewLine(canvas, rect, line, top, track.GetAlignment(), track.GetFontName(), track.GetFontHeight(),
                     track.GetFontStyle(), kPreviewTextColor);
    top += step;
  }
}

void TLabelFrameList::ApplyKeyFrame(std::int32_t t, int /*key*/) {
  const TImageTrackValues v = ValuesAt(t, TPoint{});
  const bool direct = Film().IsDirect();
  TVornControl* control = direct ? Film().GetTarget() : HeldComponent();
  if (control == nullptr) return;
  if (!direct) control->SetParent(ComponentParent());
  control->SetFontName(font_name_);
  control->SetFontHeight(font_height_);
  control->SetLineSpace(line_space_);
  control->SetFontColor(font_color_);
  control->SetFontStyle(TFontStyleSet::FromBits(font_style_));
  control->SetAntiAlias(antialias_);
  control->SetHAlign(alignment_);
  control->SetFlipH(GetFlipH());
  control->SetFlipV(GetFlipV());
  control->SetText(text_);
  if (direct) {
    Film().ApplyDirectPriority(GetPriority());
    control->SetMotionLeft(v.x);
    control->SetMotionTop(v.y);
  } else {
    control->SetPriority(GetPriority());
    control->SetLeft(v.x);
    control->SetTop(v.y);
  }
  control->SetOffsetX(v.offset_x);
  control->SetOffsetY(v.offset_y);
  control->SetAlpha(v.alpha);
  control->SetAngle(v.angle);
  control->SetZoomX(v.zoom_x);
  control->SetZoomY(v.zoom_y);
  ApplyClip(*control, v.clip);
}

void TLabelFrameList::SaveToStream(TStream& stream, const std::string& folder) const {
  TCustomImageFrameList::SaveToStream(stream, folder);
  WriteStrToStream(stream, text_);
  WriteBoolToStream(stream, antialias_);
  WriteStrToStream(stream, font_name_);
  WriteInt(stream, font_height_);
  WriteInt(stream, line_space_);
  WriteByteToStream(stream, font_style_);
  WriteInt(stream, font_color_);
  WriteByteToStream(stream, alignment_);
}

void TLabelFrameList::LoadFromStream(TStream& stream, const std::string& folder, std::int32_t version) {
  TCustomImageFrameList::LoadFromStream(stream, folder, version);
  std::string text;
  ReadStr(stream, text);
  HoldText(text);
  ReadBool(stream, antialias_);
  ReadStr(stream, font_name_);
  ReadInt(stream, font_height_);
  font_height_ = FontSizeWithinCeiling(font_height_, kWhat);
  std::int32_t line_space = line_space_;
  if (ReadInt(stream, line_space) && version >= kFirstVersionWithLineSpace) line_space_ = line_space;
  ReadByte(stream, font_style_);
  ReadInt(stream, font_color_);
  if (version >= kFirstVersionWithLineSpace) ReadByte(stream, alignment_);
}

}  // namespace vorn
