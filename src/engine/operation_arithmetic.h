#pragma once

// The arithmetic of compiled expressions on integers and extended floats, shared by the general
// run (values read through their classes) and the typed run (values read from registers).

#include <cmath>
#include <cstdint>

#include "engine/extended_float.h"
#include "foundation/vocabulary_codes.h"

namespace vorn {

// Raises the run's arithmetic error with its text.
[[noreturn]] void FailArithmetic(const char* what);

inline std::int32_t WrapToInt32(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

// ocPlus, ocMinus, ocMul, ocDiv and ocMod on 32-bit integers, wrapping; 64-bit intermediates.
[[gnu::always_inline]] inline std::int32_t IntegerArithmetic(std::uint8_t op, std::int32_t a, std::int32_t b) {
  switch (op) {
    case ocPlus:
      return WrapToInt32(std::int64_t{a} + b);
    case ocMinus:
      return WrapToInt32(std::int64_t{a} - b);
    case ocMul:
      return WrapToInt32(std::int64_t{a} * b);
    case ocDiv:
      if (b == 0) FailArithmetic("Division by zero");
      return WrapToInt32(std::int64_t{a} / b);  // INT_MIN / -1 wraps to INT_MIN
    default:  // ocMod
      if (b == 0) FailArithmetic("Division by zero");
      return static_cast<std::int32_t>(std::int64_t{a} % b);
  }
}

// ocPlus, ocMinus, ocMul and ocDiv on extended floats. No infinity or NaN is ever stored by
// arithmetic: overflow and invalid operations end the run.
[[gnu::always_inline]] inline TExtended FloatArithmetic(std::uint8_t op, TExtended a, TExtended b) {
  TExtended result = 0;
  switch (op) {
    case ocPlus:
      result = a + b;
      break;
    case ocMinus:
      result = a - b;
      break;
    case ocMul:
      result = a * b;
      break;
    default:  // ocDiv
      if (b == 0) FailArithmetic("Floating point division by zero");
      result = a / b;
      break;
  }
  // Finite exactly when x - x is zero (infinity and NaN give NaN): cheaper on x87 extended
  // values than isfinite's comparison with the largest value, which is read from memory.
  if (!(result - result == 0)) FailArithmetic("Invalid floating point operation");
  return result;
}

// Whether comparison op holds for an order of -1, 0 or 1.
inline bool OrderHolds(std::uint8_t op, int order) {
  switch (op) {
    case ocEqual:
      return order == 0;
    case ocBig:
      return order > 0;
    case ocSmall:
      return order < 0;
    case ocEBig:
      return order >= 0;
    case ocESmall:
      return order <= 0;
    default:  // ocNEqual
      return order != 0;
  }
}

template <typename T>
int OrderOf(const T& x, const T& y) {
  return x < y ? -1 : x > y ? 1 : 0;
}

// A float comparison: an operand that is not a number makes =, < and <= hold and the rest fail.
inline bool FloatComparisonHolds(std::uint8_t op, TExtended x, TExtended y) {
  if (std::isnan(x) || std::isnan(y)) return op == ocEqual || op == ocSmall || op == ocESmall;
  return OrderHolds(op, OrderOf(x, y));
}

}  // namespace vorn
