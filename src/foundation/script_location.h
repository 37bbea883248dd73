#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {

// Where the script stands: the page file and the author's line of the command that runs now.
// Libraries below the interpreter that find an author's mistake (a file the project does not
// hold) name the command that caused it through this.
struct ScriptLocation {
  std::string page;  // CP932, as the page is named
  std::int32_t line = 0;
  // What runs on after the command that started it has ended and loads files as it goes, in
  // UTF-8 ("film effects.vmn"); page and line are then those of the starting command (empty and
  // 0 when no command started it). Empty while the command itself runs.
  std::string runner;
};

// The command running on this thread, or null while none runs (a frame's drawing, a worker).
const ScriptLocation* CurrentScriptLocation();

// Marks a command as running on this thread for the guard's lifetime. Guards nest: a command that
// runs another page's command inside it names the inner one until that ends.
class ScopedScriptLocation {
 public:
  ScopedScriptLocation(std::string_view page, std::int32_t line);
  // A place kept elsewhere (a runner's), which must outlive the guard: nothing is copied.
  explicit ScopedScriptLocation(const ScriptLocation& location);
  ~ScopedScriptLocation();
  ScopedScriptLocation(const ScopedScriptLocation&) = delete;
  ScopedScriptLocation& operator=(const ScopedScriptLocation&) = delete;
  // The next command of the same page runs now (guards made with page and line).
  void MoveToLine(std::int32_t line) { location_.line = line; }

 private:
  ScriptLocation location_;
  const ScriptLocation* previous_;
};

// "start.vsb line 12" in UTF-8; for a runner "film effects.vmn, started at start.vsb line 12", or
// only the runner when no command started it.
std::string DescribeScriptLocation(const ScriptLocation& location);

// The place of a runner that the running command starts now: its files, loaded later, are then
// told with the runner and that command. A runner started by another runner names the command
// that started the outer one.
ScriptLocation StartedByRunningCommand(std::string runner);

}  // namespace vorn
