#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/errors.h"

namespace vorn {

// Errors of script values, variables and expressions. The interpreter discards this family where
// a failing command is simply retried, so only script-level faults may use it.
class EScriptError : public Exception {
 public:
  using Exception::Exception;
};

// A text past the size the player lets one hold, raised with the system's own "Out of memory":
// the expression has no value, and where it was asked is told.
class ETextTooLarge : public EScriptError {
 public:
  explicit ETextTooLarge(std::int64_t bytes) : EScriptError("Out of memory"), bytes_(bytes) {}
  // What was asked for; negative when it passed what a count can hold.
  std::int64_t Bytes() const { return bytes_; }

 private:
  std::int64_t bytes_;
};

// The system's message pattern with its one "%s" replaced by arg. Done by hand rather than with
// printf so a '%' inside a variable name or literal cannot be taken for a conversion.
std::string FormatText(std::string_view pattern, std::string_view arg);

}  // namespace vorn
