/*
 * Implements the parts that every script value shares. Extents are checked and multiplied before
 * any element count changes, and they are saved and read as a count followed by each extent.
 * ConvertFrom uses them to shape its copy of another value, element by element in this value's
 * type. Two text helpers read a value's text without a copy when the value holds its own, and a
 * factory makes an empty value from a type code.
 */
#include "engine/custom_param.h"

#include "engine/param_var.h"
#include "engine/script_error.h"
#include "engine/typed_params.h"
#include "foundation/errors.h"
#include "foundation/stream_encoding.h"
#include "foundation/system_texts.h"

namespace vorn {

// Joins every extent with commas in its order, so {3,0,2} puts "3,0,2" into the format; the whole
// list is shown, not only the extent that failed.
std::string ExtentErrorText(std::span<const std::int32_t> extents) {
  std::string joined;
  for (std::size_t i = 0; i < extents.size(); ++i) {
    if (i > 0) joined += ',';
    joined += IntToText(extents[i]);
  }
  return FormatText(texts::kArrayExtentInvalidFormat, joined);
}

// Each factor is checked before and after multiplying, so the 64-bit product stays at most 2^24
// times one 32-bit extent and cannot overflow. For {4096,4096,2} the product reaches 2^24 after
// two factors, which passes, and 2^25 at the third, which is refused. An empty list yields 1.
std::int32_t TCustomParam::CheckedProduct(std::span<const std::int32_t> extents) {
  std::int64_t product = 1;
  for (const std::int32_t extent : extents) {
    if (extent <= 0) throw EScriptError(ExtentErrorText(extents));
    product *= extent;
    if (product > kMaxParamElements) throw EScriptError(ExtentErrorText(extents));
  }
  return static_cast<std::int32_t>(product);
}

// A value without extents counts as one dimension of size 1.
std::int32_t TCustomParam::DimCount() const {
  return dims_.empty() ? 1 : static_cast<std::int32_t>(dims_.size());
}

// Any dimension outside the extents, a negative one included, reads as size 1.
std::int32_t TCustomParam::DimSize(std::int32_t d) const {
  if (d >= 0 && static_cast<std::size_t>(d) < dims_.size()) return dims_[static_cast<std::size_t>(d)];
  return 1;
}

void TCustomParam::Assign(const TCustomParam& other) { dims_ = other.dims_; }

void TCustomParam::SetDims(std::span<const std::int32_t> extents) {
  const std::int32_t product = CheckedProduct(extents);
  // The extents change only with the elements: a count refused leaves the value as it was.
  std::vector<std::int32_t> dims(extents.begin(), extents.end());
  // SetCount may refuse by raising; dims_ is assigned only after it returns, and the copy is made
  // before it, so a failure at either step leaves the extents unchanged.
  SetCount(product);
  dims_ = std::move(dims);
}

void TCustomParam::WriteExtents(TStream& stream) const {
  WriteIntToStream(stream, static_cast<std::int32_t>(dims_.size()));
  for (const std::int32_t extent : dims_) WriteIntToStream(stream, extent);
}

// The count is checked against the bytes left, at four per extent, so a damaged count cannot
// allocate more than the stream could fill. Every extent must be positive. dims_ is replaced only
// after all are read, so a failed read leaves the old extents.
void TCustomParam::ReadExtents(TStream& stream) {
  const std::int32_t count = ReadIntFromStream(stream);
  if (count < 0 || std::int64_t{count} * 4 > stream.Remaining()) throw EReadError("bad extent count in a value");
  std::vector<std::int32_t> extents(static_cast<std::size_t>(count));
  for (auto& extent : extents) {
    extent = ReadIntFromStream(stream);
    if (extent <= 0) throw EReadError("bad extent in a value");
  }
  dims_ = std::move(extents);
}

// The base value saves and loads its extents and nothing else.
void TCustomParam::SaveToStream(TStream& stream) const { WriteExtents(stream); }

void TCustomParam::LoadFromStream(TStream& stream) { ReadExtents(stream); }

// SetDims runs first, so an extent error or a refused count raises before any element changes.
// Types other than the four element types copy only the shape.
void TCustomParam::ConvertFrom(const TCustomParam& other) {
  std::vector<std::int32_t> extents(static_cast<std::size_t>(other.DimCount()));
  for (std::size_t d = 0; d < extents.size(); ++d) extents[d] = other.DimSize(static_cast<std::int32_t>(d));
  SetDims(extents);
  const std::int32_t count = other.Count();
  switch (ParamType()) {
    case PT_INT:
      for (std::int32_t i = 0; i < count; ++i) SetIntAt(i, other.GetIntAt(i));
      break;
    case PT_FLOAT:
      for (std::int32_t i = 0; i < count; ++i) SetFloatAt(i, other.GetFloatAt(i));
      break;
    case PT_BOOL:
      for (std::int32_t i = 0; i < count; ++i) SetBoolAt(i, other.GetBoolAt(i));
      break;
    case PT_STR: {
      std::string scratch;
      // One scratch string serves every element: held texts are read in place, and only the texts
      // that must be made are built into it.
      for (std::int32_t i = 0; i < count; ++i) SetStrAt(i, TextAt(other, i, scratch));
      break;
    }
    default:
      break;
  }
}

// The view points into the value or into scratch, so it lasts only until the value changes or
// scratch is reused.
std::string_view TextOf(const TCustomParam& value, std::string& scratch) {
  if (const std::string* held = value.HeldText()) return *held;
  scratch = value.GetAsString();
  return scratch;
}

std::string_view TextAt(const TCustomParam& value, std::int32_t i, std::string& scratch) {
  if (const std::string* held = value.HeldTextAt(i)) return *held;
  scratch = value.GetStrAt(i);
  return scratch;
}

// The high bit of the code is ignored: 0x81 makes an integer value just as 1 does.
std::unique_ptr<TCustomParam> CreateParamByType(std::uint8_t code) {
  switch (code & 0x7F) {
    case PT_NONE:
      return std::make_unique<TParamVar>();
    case PT_INT:
      return std::make_unique<TParamInt>();
    case PT_FLOAT:
      return std::make_unique<TParamFloat>();
    case PT_BOOL:
      return std::make_unique<TParamFlag>();
    case PT_STR:
      return std::make_unique<TParamStr>();
    default:
      return nullptr;
  }
}

}  // namespace vorn
