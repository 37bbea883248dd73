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
};

// The command running on this thread, or null while none runs (a frame's drawing, a worker).
const ScriptLocation* CurrentScriptLocation();

// Marks a command as running on this thread for the guard's lifetime. Guards nest: a command that
// runs another page's command inside it names the inner one until that ends.
class ScopedScriptLocation {
 public:
  ScopedScriptLocation(std::string_view page, std::int32_t line);
  ~ScopedScriptLocation();
  ScopedScriptLocation(const ScopedScriptLocation&) = delete;
  ScopedScriptLocation& operator=(const ScopedScriptLocation&) = delete;
  // The next command of the same page runs now.
  void MoveToLine(std::int32_t line) { location_.line = line; }

 private:
  ScriptLocation location_;
  const ScriptLocation* previous_;
};

// "start.vsb line 12" in UTF-8.
std::string DescribeScriptLocation(const ScriptLocation& location);

}  // namespace vorn
