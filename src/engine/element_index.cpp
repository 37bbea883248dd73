/*
 * Turns a list of subscripts into one row-major position, raising a script error that names the
 * element when the subscript count or the position does not fit the shape.
 */
#include "engine/element_index.h"

#include <string>

#include "engine/number_text.h"
#include "engine/script_error.h"
#include "foundation/system_texts.h"

namespace vorn {

std::int32_t FlatElementIndex(std::string_view name, std::span<const std::int32_t> indices, const TCustomParam& shape) {
  // Built only when an error is raised, e.g. "grid[2,1]\r\n".
  const auto prefix = [&] {
    std::string text = std::string(name) + "[";
    for (std::size_t k = 0; k < indices.size(); ++k) {
      if (k > 0) text += ',';
      text += IntToText(indices[k]);
    }
    return text + "]\r\n";
  };
  if (static_cast<std::int64_t>(indices.size()) != shape.DimCount()) {
    throw EScriptError(prefix() + std::string(texts::kElementSubscriptInvalidSuffix));
  }
  std::int64_t flat = 0;
  for (std::size_t k = 0; k < indices.size(); ++k) {
    // For a 3×4 shape and [2,1]: 0*3+2 = 2, then 2*4+1 = 9. Clamping each step keeps the next
    // multiplication in 64 bits; a very negative result becomes -1.
    flat = flat * shape.DimSize(static_cast<std::int32_t>(k)) + indices[k];
    if (flat > INT32_MAX) flat = INT32_MAX;
    if (flat < INT32_MIN) flat = -1;
  }
  if (flat >= shape.Count()) throw EScriptError(prefix() + std::string(texts::kElementIndexOverflowSuffix));
  return static_cast<std::int32_t>(flat);
}

}  // namespace vorn
