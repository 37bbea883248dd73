/*
 * Keeps a thread-local pointer to the innermost ScopedScriptLocation. Each scope saves the one
 * before it and puts it back when it ends, so scopes must end in the reverse of the order they
 * began.
 */
#include "foundation/script_location.h"

#include <utility>

#include "platform/text_converter.h"

namespace vorn {
namespace {

// Per thread: only the interpreter's thread runs commands, and a worker that finds a missing file
// is not inside any command.
thread_local const ScriptLocation* current_location = nullptr;

}  // namespace

const ScriptLocation* CurrentScriptLocation() { return current_location; }

ScopedScriptLocation::ScopedScriptLocation(std::string_view page, std::int32_t line)
    : location_{std::string(page), line, {}}, previous_(current_location) {
  current_location = &location_;
}

// Points at the caller's location without copying it, so that location must outlive this scope.
ScopedScriptLocation::ScopedScriptLocation(const ScriptLocation& location) : previous_(current_location) {
  current_location = &location;
}

ScopedScriptLocation::~ScopedScriptLocation() { current_location = previous_; }

std::string DescribeScriptLocation(const ScriptLocation& location) {
  std::string command;
  if (!location.page.empty()) command = platform::Cp932ToUtf8(location.page) + " line " + std::to_string(location.line);
  if (location.runner.empty()) return command;
  return command.empty() ? location.runner : location.runner + ", started at " + command;
}

ScriptLocation StartedByRunningCommand(std::string runner) {
  ScriptLocation started;
  // Copies page and line so the result stays valid after the running command's scope ends.
  if (const ScriptLocation* running = CurrentScriptLocation()) {
    started.page = running->page;
    started.line = running->line;
  }
  started.runner = std::move(runner);
  return started;
}

}  // namespace vorn
