/*
 * Lists a folder with opendir and readdir; the unique_ptr's closedir closes the listing on every
 * return, and an empty path lists the current folder.
 */
#include "platform/folder_entries.h"

#include <dirent.h>

#include <memory>

namespace vorn::platform {

std::vector<std::string> FolderEntryNames(const std::string& folder) {
  std::vector<std::string> names;
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(folder.empty() ? "." : folder.c_str()), &closedir);
  if (!listing) return names;
  while (const dirent* entry = readdir(listing.get())) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  return names;
}

}  // namespace vorn::platform
