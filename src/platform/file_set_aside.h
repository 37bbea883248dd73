#pragma once

// Moving a file out of the way under a name no other file has, so that a fresh file can take its
// place while its bytes stay on the disk untouched: what the player does with a save.dat it
// cannot read.

#include <string>

namespace vorn::platform {

struct SetAsideResult {
  std::string path;    // the file's new path; empty when it could not be moved
  std::string reason;  // the host's reason when it could not
  explicit operator bool() const { return !path.empty(); }
};

// Renames the file at path (a host path) to new_name in the same folder, or, when an entry of that
// name exists, to new_name + "-2", new_name + "-3" and so on: the first name no entry has. An
// existing entry is never replaced, not even one that appears while the names are tried. The
// folder is synced afterwards.
SetAsideResult RenameToFreeName(const std::string& path, const std::string& new_name);

}  // namespace vorn::platform
