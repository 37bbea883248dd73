/*
 * Runs a parsed expression and reads its result as a bool, integer, float or text. Every helper
 * goes through Run, which returns the run's result or null. A null result becomes the caller's
 * fallback, so IntOr(nullptr, 7) gives 7 without running anything.
 */
#include "engine/command_eval.h"

#include "engine/custom_param.h"
#include "engine/vorn_parser.h"

namespace vorn {

namespace {

// The value is read at once and never kept, so it need not be copied out of the run.
const TCustomParam* Run(TVornParser* expression) {
  // A null expression counts as one with no result, so each helper below returns its fallback
  // (false for YieldsTrue) and never fails on it.
  if (expression == nullptr) return nullptr;
  return expression->ResultOfRun();
}

}  // namespace

bool YieldsTrue(TVornParser* expression) {
  const TCustomParam* result = Run(expression);
  return result != nullptr && result->GetAsBool();
}

std::int32_t IntOr(TVornParser* expression, std::int32_t fallback) {
  const TCustomParam* result = Run(expression);
  return result != nullptr ? result->GetAsInt() : fallback;
}

TExtended FloatOr(TVornParser* expression, TExtended fallback) {
  const TCustomParam* result = Run(expression);
  return result != nullptr ? result->GetAsFloat() : fallback;
}

bool BoolOr(TVornParser* expression, bool fallback) {
  const TCustomParam* result = Run(expression);
  return result != nullptr ? result->GetAsBool() : fallback;
}

std::string StrOr(TVornParser* expression, const std::string& fallback) {
  const TCustomParam* result = Run(expression);
  return result != nullptr ? result->GetAsString() : fallback;
}

std::string ReadName(TVornParser* expression) {
  std::string name = StrOr(expression);
  if (!name.empty()) name = StrOr(expression);
  return name;
}

}  // namespace vorn
