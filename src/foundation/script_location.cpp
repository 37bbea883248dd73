#include "foundation/script_location.h"

#include "platform/text_converter.h"

namespace vorn {
namespace {

// Per thread: only the interpreter's thread runs commands, and a worker that finds a missing file
// is not inside any command.
thread_local const ScriptLocation* current_location = nullptr;

}  // namespace

const ScriptLocation* CurrentScriptLocation() { return current_location; }

ScopedScriptLocation::ScopedScriptLocation(std::string_view page, std::int32_t line)
    : location_{std::string(page), line}, previous_(current_location) {
  current_location = &location_;
}

ScopedScriptLocation::~ScopedScriptLocation() { current_location = previous_; }

std::string DescribeScriptLocation(const ScriptLocation& location) {
  return platform::Cp932ToUtf8(location.page) + " line " + std::to_string(location.line);
}

}  // namespace vorn
