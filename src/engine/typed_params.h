#pragma once

// The four element classes of script values: integers, extended floats, booleans and strings.
// Each converts on the fly between its element type and the type an operation asks for.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/custom_param.h"
#include "engine/number_text.h"
#include "engine/tiered_array.h"

namespace vorn {

namespace param_detail {

// What an element counts toward the entry it is saved in: the larger of what it takes stored and
// what it holds once read back, so that whatever the writer lets grow the reader can hold.
template <typename Type>
constexpr std::int64_t CountedBytesOf(std::int64_t stored) {
  return std::max(stored, static_cast<std::int64_t>(sizeof(Type)));
}

// The fewest characters a standard library keeps inside the string itself.
inline constexpr std::size_t kTextInPlace = 15;

// A text of n characters: its length and characters stored; read back, the string itself and,
// beyond what it keeps in place, a block of the characters and their terminator, which malloc
// rounds up by at most 15 bytes (a block it maps, of 128 KiB or more, by less than a page: the
// entry's uncounted share takes that).
constexpr std::int64_t CountedTextBytes(std::size_t n) {
  const auto length = static_cast<std::int64_t>(n);
  const std::int64_t held =
      static_cast<std::int64_t>(sizeof(std::string)) + (n > kTextInPlace ? length + 1 + 15 : 0);
  return std::max<std::int64_t>(4 + length, held);
}

struct IntElement {
  using Type = std::int32_t;
  static constexpr std::uint8_t kCode = PT_INT;
  static std::int32_t ToInt(Type v) { return v; }
  static TExtended ToFloat(Type v) { return v; }
  static bool ToBool(Type v) { return v != 0; }
  static std::string ToStr(Type v) { return IntToText(v); }
  static Type FromInt(std::int32_t v) { return v; }
  static Type FromFloat(TExtended x) { return FloatToInt(x); }
  static Type FromBool(bool b) { return b ? 1 : 0; }
  static Type FromStr(std::string_view s) { return TextToIntOrZero(s); }
  static constexpr std::int64_t kMinStoredBytes = 4;
  static constexpr std::int64_t kCountedBytes = CountedBytesOf<Type>(kMinStoredBytes);
  static std::int64_t CountedBytes(const Type&) { return kCountedBytes; }
  static void Write(TStream& stream, const Type& v);
  static Type Read(TStream& stream);
};

struct FloatElement {
  using Type = TExtended;
  static constexpr std::uint8_t kCode = PT_FLOAT;
  static std::int32_t ToInt(Type v) { return FloatToInt(v); }
  static TExtended ToFloat(Type v) { return v; }
  static bool ToBool(Type v) { return v != 0; }
  static std::string ToStr(Type v) { return FloatToText(v); }
  static Type FromInt(std::int32_t v) { return v; }
  static Type FromFloat(TExtended x) { return x; }
  static Type FromBool(bool b) { return b ? 1 : 0; }
  static Type FromStr(std::string_view s) { return TextToFloatOrZero(s); }
  static constexpr std::int64_t kMinStoredBytes = kExtendedBytes;
  static constexpr std::int64_t kCountedBytes = CountedBytesOf<Type>(kMinStoredBytes);
  static std::int64_t CountedBytes(const Type&) { return kCountedBytes; }
  static void Write(TStream& stream, const Type& v);
  static Type Read(TStream& stream);
};

struct FlagElement {
  using Type = std::uint8_t;  // 0 or 1
  static constexpr std::uint8_t kCode = PT_BOOL;
  static std::int32_t ToInt(Type v) { return v != 0 ? 1 : 0; }
  static TExtended ToFloat(Type v) { return v != 0 ? 1 : 0; }
  static bool ToBool(Type v) { return v != 0; }
  static std::string ToStr(Type v) { return v != 0 ? "TRUE" : "FALSE"; }
  static Type FromInt(std::int32_t v) { return v != 0; }
  static Type FromFloat(TExtended x) { return x != 0; }
  static Type FromBool(bool b) { return b; }
  static Type FromStr(std::string_view s) { return s == "TRUE"; }
  static constexpr std::int64_t kMinStoredBytes = 1;
  static constexpr std::int64_t kCountedBytes = CountedBytesOf<Type>(kMinStoredBytes);
  static std::int64_t CountedBytes(const Type&) { return kCountedBytes; }
  static void Write(TStream& stream, const Type& v);
  static Type Read(TStream& stream);
};

struct StrElement {
  using Type = std::string;
  static constexpr std::uint8_t kCode = PT_STR;
  static std::int32_t ToInt(const Type& v) { return TextToIntOrZero(v); }
  static TExtended ToFloat(const Type& v) { return TextToFloatOrZero(v); }
  static bool ToBool(const Type& v) { return v == "TRUE"; }
  static std::string ToStr(const Type& v) { return v; }
  static Type FromInt(std::int32_t v) { return IntToText(v); }
  static Type FromFloat(TExtended x) { return FloatToText(x); }
  static Type FromBool(bool b) { return b ? "TRUE" : "FALSE"; }
  static Type FromStr(std::string_view s) { return std::string(s); }
  static constexpr std::int64_t kMinStoredBytes = 4;
  static constexpr std::int64_t kCountedBytes = CountedTextBytes(0);
  static std::int64_t CountedBytes(const Type& v) { return CountedTextBytes(v.size()); }
  static void Write(TStream& stream, const Type& v);
  static Type Read(TStream& stream);
};

// Raises "配列の添字が不正です".
[[noreturn]] void ThrowBadIndex();

// Asks that the whole 2 MiB pages of a large store of elements be huge pages.
void AdviseLargeRoom(void* slots, std::size_t bytes) noexcept;

}  // namespace param_detail

template <typename Element>
class TTypedParam : public TCustomParam {
 public:
  using Type = typename Element::Type;
  using Elements = TTieredArray<Type, &param_detail::AdviseLargeRoom>;
  static constexpr bool kText = std::is_same_v<Type, std::string>;

  TTypedParam() : items_(std::size_t{1}) { saved_.SetOwn(Element::CountedBytes(items_[0])); }

  std::int32_t Count() const override { return static_cast<std::int32_t>(items_.size()); }
  void SetCount(std::int32_t n) override;
  std::uint8_t ParamType() const override { return Element::kCode; }

  bool GetAsBool() const override { return items_.empty() ? false : Element::ToBool(items_[0]); }
  TExtended GetAsFloat() const override { return items_.empty() ? 0 : Element::ToFloat(items_[0]); }
  std::int32_t GetAsInt() const override { return items_.empty() ? 0 : Element::ToInt(items_[0]); }
  std::string GetAsString() const override { return items_.empty() ? std::string() : Element::ToStr(items_[0]); }
  void SetAsBool(bool b) override { Put(First(), Element::FromBool(b)); }
  void SetAsFloat(TExtended x) override { Put(First(), Element::FromFloat(x)); }
  void SetAsInt(std::int32_t v) override { Put(First(), Element::FromInt(v)); }
  void SetAsString(std::string_view s) override { PutText(First(), s); }

  std::int32_t GetIntAt(std::int32_t i) const override { return Element::ToInt(items_[Checked(i)]); }
  void SetIntAt(std::int32_t i, std::int32_t v) override { Put(items_[Checked(i)], Element::FromInt(v)); }
  TExtended GetFloatAt(std::int32_t i) const override { return Element::ToFloat(items_[Checked(i)]); }
  void SetFloatAt(std::int32_t i, TExtended x) override { Put(items_[Checked(i)], Element::FromFloat(x)); }
  bool GetBoolAt(std::int32_t i) const override { return Element::ToBool(items_[Checked(i)]); }
  void SetBoolAt(std::int32_t i, bool b) override { Put(items_[Checked(i)], Element::FromBool(b)); }
  std::string GetStrAt(std::int32_t i) const override { return Element::ToStr(items_[Checked(i)]); }
  void SetStrAt(std::int32_t i, std::string_view s) override { PutText(items_[Checked(i)], s); }
  const std::string* HeldText() const override {
    if constexpr (kText) {
      return items_.empty() ? nullptr : &items_[0];
    } else {
      return nullptr;
    }
  }
  const std::string* HeldTextAt(std::int32_t i) const override {
    if constexpr (kText) {
      return &items_[Checked(i)];
    } else {
      return TCustomParam::HeldTextAt(i);
    }
  }
  void TakeString(std::string&& s) override {
    if constexpr (kText) {
      Put(First(), std::move(s));
    } else {
      SetAsString(s);
    }
  }
  void TakeStrAt(std::int32_t i, std::string&& s) override {
    if constexpr (kText) {
      Put(items_[Checked(i)], std::move(s));
    } else {
      SetStrAt(i, s);
    }
  }
  bool ReplaceText(std::size_t at, std::size_t erase, std::string_view insert) override;
  bool ReplaceTextAt(std::int32_t i, std::size_t at, std::size_t erase, std::string_view insert) override;

  void Assign(const TCustomParam& other) override;
  void CopyMem(const TCustomParam& other) override;
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  void DropDims() override;
  bool InsertElementsFrom(std::int32_t at, const TCustomParam& source) override;
  bool EraseElements(std::int32_t at, std::int32_t count) override;
  TRunningTotal* SavedSize() override { return &saved_; }

  // Read only: every change of an element goes through the setters, which count what it takes.
  const auto& Items() const { return items_; }
  // Element i, raising as GetIntAt and the other element reads do for an index out of range.
  const Type& At(std::int32_t i) const { return items_[Checked(i)]; }
  // Element i to write in place; only for elements of one size (a text changes what it takes).
  Type& At(std::int32_t i)
    requires(!kText)
  {
    return items_[Checked(i)];
  }
  // A scalar write of an element value, as SetAsInt and the other scalar writes make it.
  [[gnu::always_inline]] void SetFirst(const Type& v)
    requires(!kText)
  {
    First() = v;
  }

 protected:
  void LoadElements(TStream& stream);
  std::size_t Checked(std::int32_t i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= items_.size()) param_detail::ThrowBadIndex();
    return static_cast<std::size_t>(i);
  }
  // Element 0 for a scalar write: the value loses its shape first.
  [[gnu::always_inline]] Type& First() {
    if (!dims_.empty() || items_.empty()) [[unlikely]] MakeScalar();
    return items_[0];
  }
  [[gnu::noinline]] void MakeScalar() {
    if (!dims_.empty()) DropDims();
    if (items_.empty()) Resize(1);
  }
  // Writes an element; a text that would take the entry the value is saved in past its bound is
  // refused before anything changes.
  [[gnu::always_inline]] void Put(Type& slot, Type v) {
    if constexpr (kText) {
      Grow(param_detail::CountedTextBytes(v.size()) - param_detail::CountedTextBytes(slot.size()));
    }
    slot = std::move(v);
  }
  void PutText(Type& slot, std::string_view s) {
    if constexpr (kText) {
      Grow(param_detail::CountedTextBytes(s.size()) - param_detail::CountedTextBytes(slot.size()));
      slot.assign(s);
    } else {
      slot = Element::FromStr(s);
    }
  }
  // ReplaceText on one element's text.
  bool EditText(Type& slot, std::size_t at, std::size_t erase, std::string_view insert);
  // Counts `bytes` more (or fewer) as saved; growth past the entry's bound raises first.
  void Grow(std::int64_t bytes);
  // items_.resize(n), counted.
  void Resize(std::size_t n);
  // Replaces every element, counted.
  void Replace(Elements items);
  // What the elements count toward their entry, summed from scratch.
  static std::int64_t CountedBytes(const Elements& items);
  static std::int64_t CountedBytes(const std::vector<Type>& items);

  Elements items_;
  TRunningTotal saved_;
};

extern template class TTypedParam<param_detail::IntElement>;
extern template class TTypedParam<param_detail::FloatElement>;
extern template class TTypedParam<param_detail::FlagElement>;
extern template class TTypedParam<param_detail::StrElement>;

class TParamInt final : public TTypedParam<param_detail::IntElement> {
 public:
  void FillInt(std::int32_t v) override;
};

class TParamFloat final : public TTypedParam<param_detail::FloatElement> {
 public:
  void FillFloat(TExtended x) override;
};

class TParamFlag final : public TTypedParam<param_detail::FlagElement> {
 public:
  void FillBool(bool b) override;
};

class TParamStr final : public TTypedParam<param_detail::StrElement> {
 public:
  void FillStr(std::string_view s) override;
};

}  // namespace vorn
