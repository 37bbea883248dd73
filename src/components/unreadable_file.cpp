#include "components/unreadable_file.h"

#include "engine/script_files.h"
#include "foundation/log_line.h"
#include "platform/text_converter.h"

namespace vorn {

void LogUnreadableFile(const std::string& name, const std::exception& cause) {
  LogLine(platform::Cp932ToUtf8(name) + ": cannot be read, shown as a file the project does not hold (" +
          platform::Cp932ToUtf8(cause.what()) + ")");
}

bool ProjectHoldsFile(const std::string& name) { return GetScriptFiles().FileExists(name); }

}  // namespace vorn
