#include "components/unreadable_file.h"

#include "engine/script_files.h"
#include "foundation/script_faults.h"
#include "platform/text_converter.h"

namespace vorn {

void LogUnreadableFile(const std::string& name, const std::exception& cause) {
  LogFileFault("file", name, ProjectHoldsFile(name) ? FileFault::kDoesNotDecode : FileFault::kNotInProject,
               platform::Cp932ToUtf8(cause.what()));
}

bool ProjectHoldsFile(const std::string& name) { return GetScriptFiles().FileExists(name); }

}  // namespace vorn
