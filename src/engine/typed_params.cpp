#include "engine/typed_params.h"

#include <bit>
#include <iterator>
#include <typeinfo>

#include "engine/saved_entry_bound.h"
#include "engine/script_error.h"
#include "foundation/errors.h"
#include "foundation/stream_encoding.h"
#include "foundation/system_texts.h"
#include "platform/large_pages.h"

namespace vorn {
namespace param_detail {

void ThrowBadIndex() { throw EScriptError(std::string(texts::kArrayIndexInvalid)); }

void IntElement::Write(TStream& stream, const Type& v) { WriteIntToStream(stream, v); }
IntElement::Type IntElement::Read(TStream& stream) { return ReadIntFromStream(stream); }
void FloatElement::Write(TStream& stream, const Type& v) { WriteExtendedToStream(stream, v); }
FloatElement::Type FloatElement::Read(TStream& stream) { return ReadExtendedFromStream(stream); }
void FlagElement::Write(TStream& stream, const Type& v) { WriteByteToStream(stream, v != 0 ? 1 : 0); }
// Any non-zero byte is true; kept as 0/1 so element reads stay canonical.
FlagElement::Type FlagElement::Read(TStream& stream) { return ReadByteFromStream(stream) != 0 ? 1 : 0; }
void StrElement::Write(TStream& stream, const Type& v) { WriteStrToStream(stream, v); }
StrElement::Type StrElement::Read(TStream& stream) { return ReadStrFromStream(stream); }

// Writing the elements the first time then takes a page fault per 2 MiB rather than per 4 KiB.
void AdviseLargeRoom(void* slots, std::size_t bytes) noexcept { platform::AdviseLargePages(slots, bytes); }

// Element j of source as an element of class Element reads it.
template <typename Element>
typename Element::Type ReadElement(const TCustomParam& source, std::int32_t j) {
  if constexpr (std::is_same_v<Element, IntElement>) {
    return source.GetIntAt(j);
  } else if constexpr (std::is_same_v<Element, FloatElement>) {
    return source.GetFloatAt(j);
  } else if constexpr (std::is_same_v<Element, FlagElement>) {
    return Element::FromBool(source.GetBoolAt(j));
  } else {
    return source.GetStrAt(j);
  }
}

}  // namespace param_detail

template <typename Element>
void TTypedParam<Element>::Grow(std::int64_t bytes) {
  if (bytes > 0) CheckSavedEntryGrowth(saved_, bytes);
  saved_.AddOwn(bytes);
}

template <typename Element>
bool TTypedParam<Element>::ReplaceText(std::size_t at, std::size_t erase, std::string_view insert) {
  if constexpr (kText) {
    if (items_.empty()) return false;
    if (!dims_.empty()) {
      // A scalar write makes the value one text first, which drops the elements `insert` may be
      // read from.
      const std::string kept(insert);
      return EditText(First(), at, erase, kept);
    }
    return EditText(items_[0], at, erase, insert);
  } else {
    return false;
  }
}

template <typename Element>
bool TTypedParam<Element>::ReplaceTextAt(std::int32_t i, std::size_t at, std::size_t erase, std::string_view insert) {
  if constexpr (kText) {
    return EditText(items_[Checked(i)], at, erase, insert);
  } else {
    return false;
  }
}

template <typename Element>
bool TTypedParam<Element>::EditText(Type& slot, std::size_t at, std::size_t erase, std::string_view insert) {
  if constexpr (kText) {
    const std::int64_t bytes =
        param_detail::CountedTextBytes(slot.size() - erase + insert.size()) - param_detail::CountedTextBytes(slot.size());
    if (bytes > 0) CheckSavedEntryGrowth(saved_, bytes);
    // replace reads `insert` as it was, wherever it lies.
    slot.replace(at, erase, insert);
    // Counted once the text has changed: a refused allocation leaves text and count as they were.
    saved_.AddOwn(bytes);
    return true;
  } else {
    return false;
  }
}

template <typename Element>
std::int64_t TTypedParam<Element>::CountedBytes(const Elements& items) {
  if constexpr (!kText) {
    return static_cast<std::int64_t>(items.size()) * Element::kCountedBytes;
  } else {
    std::int64_t bytes = 0;
    items.ForEach([&bytes](const Type& item) { bytes += Element::CountedBytes(item); });
    return bytes;
  }
}

template <typename Element>
std::int64_t TTypedParam<Element>::CountedBytes(const std::vector<Type>& items) {
  std::int64_t bytes = 0;
  for (const Type& item : items) bytes += Element::CountedBytes(item);
  return bytes;
}

template <typename Element>
void TTypedParam<Element>::Resize(std::size_t n) {
  // Elements added are empty; elements taken away count what they held.
  std::int64_t bytes = 0;
  if (n > items_.size()) {
    bytes = static_cast<std::int64_t>(n - items_.size()) * Element::kCountedBytes;
  } else if constexpr (kText) {
    for (std::size_t i = n; i < items_.size(); ++i) bytes -= Element::CountedBytes(items_[i]);
  } else {
    bytes = -static_cast<std::int64_t>(items_.size() - n) * Element::kCountedBytes;
  }
  if (bytes > 0) CheckSavedEntryGrowth(saved_, bytes);
  items_.Resize(n);
  saved_.AddOwn(bytes);
}

template <typename Element>
void TTypedParam<Element>::Replace(Elements items) {
  const std::int64_t bytes = CountedBytes(items) - saved_.Own();
  if (bytes > 0) CheckSavedEntryGrowth(saved_, bytes);
  items_ = std::move(items);
  saved_.AddOwn(bytes);
}

template <typename Element>
bool TTypedParam<Element>::InsertElementsFrom(std::int32_t at, const TCustomParam& source) {
  const std::int32_t count = source.Count();
  if (at < 0 || static_cast<std::size_t>(at) > items_.size() || count <= 0) return count == 0;
  // Read out first: the source may be this value.
  std::vector<Type> added;
  added.reserve(static_cast<std::size_t>(count));
  for (std::int32_t j = 0; j < count; ++j) added.push_back(param_detail::ReadElement<Element>(source, j));
  const std::int64_t bytes = CountedBytes(added);
  if (bytes > 0) CheckSavedEntryGrowth(saved_, bytes);
  items_.Insert(static_cast<std::size_t>(at), added.size());
  for (std::size_t j = 0; j < added.size(); ++j) items_[static_cast<std::size_t>(at) + j] = std::move(added[j]);
  saved_.AddOwn(bytes);
  return true;
}

template <typename Element>
bool TTypedParam<Element>::EraseElements(std::int32_t at, std::int32_t count) {
  if (at < 0 || count < 0 || static_cast<std::size_t>(at) + static_cast<std::size_t>(count) > items_.size()) {
    return false;
  }
  std::int64_t bytes = 0;
  for (std::int32_t k = 0; k < count; ++k) bytes -= Element::CountedBytes(items_[static_cast<std::size_t>(at + k)]);
  items_.Erase(static_cast<std::size_t>(at), static_cast<std::size_t>(count));
  saved_.AddOwn(bytes);
  return true;
}

template <typename Element>
void TTypedParam<Element>::SetCount(std::int32_t n) {
  if (n < 0 || n > kMaxParamElements) {
    const std::int32_t extents[] = {n};
    throw EScriptError(ExtentErrorText(extents));
  }
  Resize(static_cast<std::size_t>(n));
}

template <typename Element>
void TTypedParam<Element>::Assign(const TCustomParam& other) {
  const auto* same = dynamic_cast<const TTypedParam<Element>*>(&other);
  if (same != nullptr && same != this) Replace(same->items_.Clone());
  TCustomParam::Assign(other);
}

template <typename Element>
void TTypedParam<Element>::CopyMem(const TCustomParam& other) {
  const auto* same = dynamic_cast<const TTypedParam<Element>*>(&other);
  if (same == nullptr) throw EScriptError(std::string(texts::kCopyMemTypeMismatch));
  if (same == this) return;
  std::vector<std::int32_t> extents(static_cast<std::size_t>(other.DimCount()));
  for (std::size_t d = 0; d < extents.size(); ++d) extents[d] = other.DimSize(static_cast<std::int32_t>(d));
  Replace(same->items_.Clone());
  dims_ = std::move(extents);
}

template <typename Element>
void TTypedParam<Element>::SaveToStream(TStream& stream) const {
  WriteExtents(stream);
  WriteIntToStream(stream, static_cast<std::int32_t>(items_.size()));
  if constexpr (std::is_same_v<Element, param_detail::IntElement> && std::endian::native == std::endian::little) {
    // Held as they are stored: the elements go out a run of slots at a time.
    items_.ForEachRun([&stream](std::span<const Type> run) { stream.WriteBuffer(run.data(), run.size_bytes()); });
  } else {
    items_.ForEach([&stream](const Type& item) { Element::Write(stream, item); });
  }
}

template <typename Element>
void TTypedParam<Element>::LoadFromStream(TStream& stream) {
  // A record that does not read leaves the value as it was, extents too.
  std::vector<std::int32_t> kept_dims = dims_;
  try {
    LoadElements(stream);
  } catch (...) {
    dims_ = std::move(kept_dims);
    throw;
  }
}

template <typename Element>
void TTypedParam<Element>::LoadElements(TStream& stream) {
  ReadExtents(stream);
  const std::int32_t count = ReadIntFromStream(stream);
  // Never empty: scalar reads take element 0. More elements than the extents multiply to are
  // taken as they stand; extents that multiply to more than the stored elements are not honest:
  // a copy of the value (CopyArray, a conversion) would cost their product, which the stored
  // bytes never paid for.
  if (count < 1 || count > kMaxParamElements || count * Element::kMinStoredBytes > stream.Remaining()) {
    throw EReadError("bad element count in a value");
  }
  std::int64_t product = 1;
  for (const std::int32_t extent : dims_) {
    product *= extent;
    if (product > count) throw EReadError("extents larger than the elements stored in a value");
  }
  Elements items(static_cast<std::size_t>(count));
  // A store made whole holds its elements in one run of slots.
  items.ForEachRun([&stream](std::span<Type> run) {
    if constexpr (std::is_same_v<Element, param_detail::IntElement> && std::endian::native == std::endian::little) {
      // Stored as they are held: the elements are read straight into place.
      stream.ReadBuffer(run.data(), run.size_bytes());
    } else if constexpr (std::is_same_v<Element, param_detail::FlagElement>) {
      stream.ReadBuffer(run.data(), run.size());
      for (auto& item : run) item = item != 0 ? 1 : 0;
    } else {
      for (auto& item : run) item = Element::Read(stream);
    }
  });
  // What was saved in an entry that read fits where it is loaded: a load is never refused here.
  saved_.SetOwn(CountedBytes(items));
  items_ = std::move(items);
}

template <typename Element>
void TTypedParam<Element>::DropDims() {
  if (dims_.empty()) return;
  Resize(1);
  dims_.clear();
}

template class TTypedParam<param_detail::IntElement>;
template class TTypedParam<param_detail::FloatElement>;
template class TTypedParam<param_detail::FlagElement>;
template class TTypedParam<param_detail::StrElement>;

void TParamInt::FillInt(std::int32_t v) {
  items_.ForEachRun([v](std::span<Type> run) { std::fill(run.begin(), run.end(), v); });
}
void TParamFloat::FillFloat(TExtended x) {
  items_.ForEachRun([x](std::span<Type> run) { std::fill(run.begin(), run.end(), x); });
}
void TParamFlag::FillBool(bool b) {
  items_.ForEachRun([b](std::span<Type> run) { std::fill(run.begin(), run.end(), b ? 1 : 0); });
}
void TParamStr::FillStr(std::string_view s) {
  const auto count = static_cast<std::int64_t>(items_.size());
  Grow(count * param_detail::CountedTextBytes(s.size()) - saved_.Own());
  items_.ForEach([s](std::string& item) { item.assign(s); });
}

}  // namespace vorn
