#pragma once

#include <string>
#include <vector>

namespace vorn::platform {

// The names of a folder's entries ("." and ".." left out), in the order the system gives them; the
// entries read so far when the folder cannot be read further, none when it cannot be opened. Where
// memory runs out it raises std::bad_alloc like any allocation (the standard library's listing
// ends the process there instead).
std::vector<std::string> FolderEntryNames(const std::string& folder);

}  // namespace vorn::platform
