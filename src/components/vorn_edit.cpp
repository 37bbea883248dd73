/*
 * Wraps a platform text field as a scene control. The field holds the text, font, colours and the
 * read-only and enabled states, while the control keeps the field's bounds and visibility in step
 * with its own. Create connects the field's key and keyboard-taken callbacks to the control and
 * lists it with the scene. Destroying removes it from the scene's list, clears the callbacks and
 * hides the field. Geometry and parent setters call Place, and AfterSceneTick re-places the field
 * whenever its visibility disagrees with IsShowing. SetText trims text to the room left in a
 * character total shared by the scene's fields.
 */
#include "components/vorn_edit.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

#include "components/component_area.h"
#include "components/vorn_base_list.h"
#include "foundation/font_size_ceiling.h"
#include "foundation/log_line.h"
#include "foundation/script_faults.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"
#include "foundation/vocabulary_codes.h"
#include "platform/text_converter.h"
#include "platform/text_field.h"

namespace vorn {

namespace {

// What the desktop's controls start with and the Part leaves open; the face is the one of the
// player's own dialogs.
constexpr char kDefaultFace[] = "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E";  // ＭＳ Ｐゴシック
// The starting font height and a white background.
constexpr std::int32_t kDefaultFontHeight = 12;
constexpr std::int32_t kDefaultBackColor = 0xFFFFFF;

std::unique_ptr<platform::TextField> MakeField(TVornBaseList* owner, bool multi_line) {
  // Without an owner, the field comes from a host made inside this call.
  if (owner != nullptr) return owner->TextFields().CreateField(multi_line);
  platform::TextFieldHost detached;
  return detached.CreateField(multi_line);
}

}  // namespace

TVornCustomEdit::TVornCustomEdit(TVornBaseList* owner, bool multi_line)
    : TVornControl(owner),
      field_(MakeField(owner, multi_line)),
      font_height_(kDefaultFontHeight),
      back_color_(kDefaultBackColor) {
  platform::TextFieldFontSpec font;
  font.face = kDefaultFace;
  font.height = kDefaultFontHeight;
  field_->SetFont(font);
  field_->SetBackgroundColor(static_cast<std::uint32_t>(back_color_));
  field_->SetTextColor(static_cast<std::uint32_t>(font_color_));
  // Joining the scene's running total lets SetText count the characters held by the other fields.
  if (owner != nullptr) held_.JoinTo(&owner->FieldCharacters());
}

TVornCustomEdit::~TVornCustomEdit() = default;

void TVornCustomEdit::Create(std::unique_ptr<TVornObject> self) {
  TVornControl::Create(std::move(self));
  // The callbacks capture this; Destroying clears them before the control goes away.
  field_->on_key_down = [this](int key) { KeyDownInField(key); };
  field_->on_keyboard_taken = [this] { KeyboardTaken(); };
  // AddUnique keeps the control listed only once.
  if (TVornBaseList* scene = GetOwner()) scene->TextFieldControls().AddUnique(this);
}

void TVornCustomEdit::Destroying() {
  if (TVornBaseList* scene = GetOwner()) scene->TextFieldControls().Remove(this);
  field_->on_key_down = nullptr;
  field_->on_keyboard_taken = nullptr;
  // The field is hidden so that it does not stay on screen after the control is gone.
  field_->SetVisible(false);
  TVornControl::Destroying();
}

// ---- placement, focus and keys ----

void TVornCustomEdit::Place() {
  field_->SetBounds(platform::Rect{GetScreenLeft(), GetScreenTop(), GetWidth(), GetHeight()});
  const bool shown = IsShowing();
  field_->SetVisible(shown);
  // On every Place, a shown and enabled field takes the keyboard.
  if (shown && field_->enabled()) field_->TakeKeyboard();
}

void TVornCustomEdit::AfterSceneTick() {
  // Place runs only when the field's visibility disagrees with the control's, not on every tick.
  if (IsShowing() != field_->visible()) Place();
}

void TVornCustomEdit::FocusGained() {
  if (field_->visible() && field_->enabled()) field_->TakeKeyboard();
}

void TVornCustomEdit::KeyboardTaken() {
  TVornBaseList* scene = GetOwner();
  if (scene == nullptr) return;
  scene->SetFocusedControl(this);
  scene->ClearKeys();
}

void TVornCustomEdit::KeyDownInField(int key) {
  TVornBaseList* scene = GetOwner();
  // Nothing is posted without a scene or when CanPostEvent refuses. The arguments are the key code
  // as decimal text, then the whole field text.
  if (scene == nullptr || !CanPostEvent(scene->Events(), *this, on_notify_, PR_ONNOTIFY, TPostKind::kPlain)) return;
  TArrayString arguments;
  arguments.Add(std::to_string(key));
  arguments.Add(field_->Text());
  scene->Events().PostEvent(this, on_notify_, &arguments, PR_ONNOTIFY);
}

// ---- properties ----

std::string TVornCustomEdit::GetText() const { return field_->Text(); }

void TVornCustomEdit::SetText(const std::string& value) {
  // The text ends at its first NUL, as the field keeps it.
  const std::string_view given(value.data(), std::min(value.size(), value.find('\0')));
  std::int64_t room = std::numeric_limits<std::int64_t>::max();
  // The room is the scene ceiling less the characters held by the other fields, which is the grand
  // sum minus this field's own share.
  if (const TRunningTotal* total = held_.Total()) room = kMaxSceneFieldCharacters - (total->GrandSum() - held_.Own());
  const std::string kept =
      TextWithinRoom(std::string(given), room, kLabelLineCharacters, field_->multi_line() ? "memo text" : "edit text");
  field_->SetText(kept);
  const auto breaks = std::count_if(kept.begin(), kept.end(), [](char c) { return c == '\r' || c == '\n'; });
  // The share is the byte count plus kLabelLineCharacters per line. For example, "ab\ncd" counts 5
  // + 2*kLabelLineCharacters. A "\r\n" pair counts as two breaks, and empty text counts 0.
  held_.SetOwn(kept.empty() ? 0 : static_cast<std::int64_t>(kept.size()) + (1 + breaks) * kLabelLineCharacters);
}

std::string TVornCustomEdit::GetFontName() const { return field_->font().face; }

void TVornCustomEdit::SetFontName(const std::string& value) {
  platform::TextFieldFontSpec font = field_->font();
  font.face = value;
  field_->SetFont(font);
  // The font is set even when its face is unknown; the log only reports it.
  if (!field_->FontFaceKnown()) {
    LogScriptMistake("The text field's font " + platform::Cp932ToUtf8(value.substr(0, 64)) +
                     " is not installed; another face stands in for it");
  }
}

std::int32_t TVornCustomEdit::GetFontHeight() const {
  // A negative stored height is reported as positive.
  return font_height_ < 0 ? -font_height_ : font_height_;
}

void TVornCustomEdit::SetFontHeight(std::int32_t value) {
  // The given height passes through FontSizeWithinCeiling, with the control's name for its
  // message, before it reaches the field.
  font_height_ = FontSizeWithinCeiling(value, "edit " + LogText(GetName()));
  platform::TextFieldFontSpec font = field_->font();
  font.height = font_height_;
  field_->SetFont(font);
}

TFontStyleSet TVornCustomEdit::GetFontStyle() const {
  return TFontStyleSet::FromBits(static_cast<std::int32_t>(field_->font().style));
}

void TVornCustomEdit::SetFontStyle(TFontStyleSet value) {
  platform::TextFieldFontSpec font = field_->font();
  font.style = static_cast<unsigned>(value.ToBits());
  field_->SetFont(font);
}

void TVornCustomEdit::SetFontColor(std::int32_t value) {
  font_color_ = value;
  field_->SetTextColor(static_cast<std::uint32_t>(value));
}

void TVornCustomEdit::SetColor(std::int32_t value) {
  back_color_ = value;
  field_->SetBackgroundColor(static_cast<std::uint32_t>(value));
}

bool TVornCustomEdit::GetReadOnly() const { return field_->read_only(); }

void TVornCustomEdit::SetReadOnly(bool value) { field_->SetReadOnly(value); }

// "Paused" is simply the field being disabled.
bool TVornCustomEdit::GetPaused() const { return !field_->enabled(); }

void TVornCustomEdit::SetPaused(bool value) { field_->SetEnabled(!value); }

void TVornCustomEdit::SetVisible(bool value) {
  // The flag is compared before the base changes it.
  const bool changed = GetVisibleFlag() != value;
  TVornControl::SetVisible(value);
  // Shown at once: the tick's check hides it again before the frame paints when it cannot be seen.
  if (changed) field_->SetVisible(value);
}

void TVornCustomEdit::SetWidth(std::int32_t value) {
  TVornControl::SetWidth(value);
  Place();
}

void TVornCustomEdit::SetHeight(std::int32_t value) {
  TVornControl::SetHeight(value);
  Place();
}

void TVornCustomEdit::SetPlusX(std::int32_t value) {
  TVornControl::SetPlusX(value);
  Place();
}

void TVornCustomEdit::SetPlusY(std::int32_t value) {
  TVornControl::SetPlusY(value);
  Place();
}

void TVornCustomEdit::SetParent(TVornControl* parent) {
  TVornControl::SetParent(parent);
  Place();
}

void TVornMemo::SetHAlign(std::uint8_t value) {
  halign_ = value;
  // The alignment is forwarded to the field.
  Field().SetAlignment(value);
}

// ---- record ----

std::int64_t TVornCustomEdit::SavedRecordBytes() const {
  // The font name and the notify handler are added to the base record's byte count.
  return TVornControl::SavedRecordBytes() + SavedTextBytes(GetFontName()) + SavedTextBytes(on_notify_);
}

void TVornCustomEdit::SaveClassFields(TStream& stream) const {
  TVornControl::SaveClassFields(stream);
  // The write order must match LoadClassFields field for field.
  WriteByteToStream(stream, GetPaused() ? 1 : 0);
  WriteStrToStream(stream, GetText());
  WriteStrToStream(stream, GetFontName());
  WriteIntToStream(stream, GetFontHeight());
  WriteByteToStream(stream, static_cast<std::uint8_t>(GetFontStyle().ToBits()));
  WriteIntToStream(stream, font_color_);
  WriteIntToStream(stream, back_color_);
  WriteByteToStream(stream, GetReadOnly() ? 1 : 0);
  SaveAlignment(stream);
  WriteStrToStream(stream, on_notify_);
}

void TVornCustomEdit::LoadClassFields(TStream& stream, std::int32_t version) {
  TVornControl::LoadClassFields(stream, version);
  // Loading goes through the setters, so the field is updated and the text is trimmed to the room
  // left.
  SetPaused(ReadByteFromStream(stream) != 0);
  SetText(ReadStrFromStream(stream));
  SetFontName(ReadStrFromStream(stream));
  SetFontHeight(ReadIntFromStream(stream));
  SetFontStyle(TFontStyleSet::FromBits(ReadByteFromStream(stream)));
  SetFontColor(ReadIntFromStream(stream));
  SetColor(ReadIntFromStream(stream));
  SetReadOnly(ReadByteFromStream(stream) != 0);
  LoadAlignment(stream);
  SetOnNotify(ReadStrFromStream(stream));
  // The field's visibility is taken from the stored flag before Place sets bounds and focus.
  field_->SetVisible(GetVisibleFlag());
  Place();
}

void TVornMemo::SaveAlignment(TStream& stream) const { WriteByteToStream(stream, halign_); }

// The alignment is read with the same single byte SaveAlignment writes.
void TVornMemo::LoadAlignment(TStream& stream) { SetHAlign(ReadByteFromStream(stream)); }

}  // namespace vorn
