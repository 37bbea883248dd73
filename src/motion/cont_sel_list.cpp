/*
 * Reads a preview-menu file into a list of buttons: a fixed tag, three version digits, the menu's
 * width and height, a button count, then one record per button. The version decides which optional
 * file-name fields a record has, and each file name is expanded against the file's folder. A bad
 * head raises an exception after the list was cleared. Reads after the head are lenient, so a file
 * cut short leaves the later fields at their defaults.
 */
#include "motion/cont_sel_list.h"

#include <cstdio>
#include <cstring>

#include "foundation/errors.h"
#include "foundation/path_utils.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"

namespace vorn {
namespace {

// Hang and memory guard: the smallest record (version 100, every string empty) takes 53 bytes.
// A count beyond what the bytes left could hold, plus this slack for records cut short at the
// end, is refused before any button is made; a file written whole never comes near it.
constexpr std::int64_t kMinButtonRecordBytes = 53;
constexpr std::int64_t kButtonCountSlack = 4096;

// Reads into a local so the field changes only when the whole string was read; the result is then
// expanded against folder.
void ReadName(TStream& stream, const std::string& folder, std::string& field) {
  std::string value;
  if (TryReadStrFromStream(stream, value)) field = ExpandRelativePath(value, folder);
}

}  // namespace

// A short read gives a size other than three and so 0, which lies below the oldest version and is
// refused. "103" gives 103; "1a3" gives 0.
std::int32_t ParsePrevMenuVersion(const char* digits, std::size_t size) {
  if (size != kPrevMenuVersionBytes) return 0;
  std::int32_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return 0;
    value = value * 10 + (digits[i] - '0');
  }
  return value;
}

void TContSelButton::LoadFromStream(TStream& stream, const std::string& folder, std::int32_t version) {
  TryReadIntFromStream(stream, x);
  TryReadIntFromStream(stream, y);
  ReadName(stream, folder, image);
  TryReadBoolFromStream(stream, capture_mask);
  TryReadStrFromStream(stream, name);
  ReadName(stream, folder, hover_image);
  ReadName(stream, folder, leave_image);
  ReadName(stream, folder, select_image);
  // The optional fields come in file order, not version order. Version 102 has the disabled image
  // and the two disabled overlays, but not the disabled hover and leave images.
  if (version > 100) ReadName(stream, folder, disabled_image);
  if (version > 102) {
    ReadName(stream, folder, disabled_hover_image);
    ReadName(stream, folder, disabled_leave_image);
  }
  ReadName(stream, folder, hover_overlay);
  ReadName(stream, folder, leave_overlay);
  ReadName(stream, folder, select_overlay);
  if (version > 101) {
    ReadName(stream, folder, disabled_hover_overlay);
    ReadName(stream, folder, disabled_leave_overlay);
  }
  TryReadIntFromStream(stream, offset_x);
  TryReadIntFromStream(stream, offset_y);
  ReadName(stream, folder, cursor);
}

void TContSelList::LoadFromStream(TStream& stream, const std::string& folder) {
  // Cleared first, so an exception below leaves the list empty rather than half read.
  Clear();
  char tag[kPrevMenuTagBytes] = {};
  const std::size_t got_tag = stream.Read(tag, sizeof tag);
  if (got_tag != sizeof tag || std::memcmp(tag, kPrevMenuTag, sizeof tag) != 0) throw Exception(kPrevMenuFormatMessage);
  char digits[kPrevMenuVersionBytes] = {};
  const std::size_t got_digits = stream.Read(digits, sizeof digits);
  const std::int32_t version = ParsePrevMenuVersion(digits, got_digits);
  if (version < kOldestPrevMenuVersion || version > kNewestPrevMenuVersion) throw Exception(kPrevMenuVersionMessage);

  TryReadIntFromStream(stream, width_);
  TryReadIntFromStream(stream, height_);
  std::int32_t count = 0;
  TryReadIntFromStream(stream, count);
  // With 530 bytes left the limit is 530 / 53 + 4096 = 4106 buttons. A negative count passes the
  // check and makes no buttons.
  if (count > stream.Remaining() / kMinButtonRecordBytes + kButtonCountSlack) throw Exception(kPrevMenuCountMessage);
  for (std::int32_t i = 0; i < count; ++i) AddButton().LoadFromStream(stream, folder, version);
}

TContSelButton& TContSelList::AddButton() {
  char name[32];
  // The number is taken before the push, so the first button is Button00, and from the hundredth
  // on the name has three digits. A loaded record then overwrites this name.
  std::snprintf(name, sizeof name, "Button%.2d", ShownCount());
  auto button = std::make_unique<TContSelButton>(*this);
  button->name = name;
  buttons_.push_back(std::move(button));
  return *buttons_.back();
}

TContSelButton* TContSelList::GetButton(int index) const {
  return index >= 0 && index < Count() ? buttons_[static_cast<std::size_t>(index)].get() : nullptr;
}

// The player never makes preview buttons (those of an editing view), so every button is shown.
int TContSelList::ShownCount() const { return Count(); }

TContSelButton* TContSelList::GetShownButton(int n) const { return GetButton(n); }

}  // namespace vorn
