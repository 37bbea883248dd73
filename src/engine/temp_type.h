#pragma once

// The type a new temporary of a compiled expression takes from the operation that first writes
// it. The general run and the typed steps both make temporaries; they must agree on this rule.

#include <cstdint>
#include <optional>

#include "foundation/vocabulary_codes.h"

namespace vorn {

// `first_type()` gives the type of the operation's first operand; it is asked only by the
// operations whose result follows it. None for an operation this rule does not cover: a function
// call (its type is the function's) and operations that make no temporary.
template <typename FirstType>
std::optional<std::uint8_t> NewTempType(std::uint8_t op, FirstType&& first_type) {
  switch (op) {
    case ocTo:
      return first_type();
    case ocPlus: {
      const std::uint8_t first = first_type();
      return first == PT_STR ? PT_STR : first == PT_FLOAT ? PT_FLOAT : PT_INT;
    }
    case ocMinus:
    case ocMul:
    case ocDiv:
      return first_type() == PT_FLOAT ? PT_FLOAT : PT_INT;
    case ocMod:
    case ocOr:
    case ocAnd:
    case ocXor:
    case ocShiftL:
    case ocShiftR:
      return PT_INT;
    case ocEqual:
    case ocBig:
    case ocSmall:
    case ocEBig:
    case ocESmall:
    case ocNEqual:
      return PT_BOOL;
    case ocComboStr:
      return PT_STR;
    default:
      return std::nullopt;
  }
}

}  // namespace vorn
