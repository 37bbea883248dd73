#pragma once

// Moving a file out of the way under a name no other file has, so that a fresh file can take its
// place while its bytes stay on the disk untouched: what the player does with a save.dat it
// cannot read. Or keeping a copy of it under such a name while the file itself stays in use: what
// it does with a save.dat of which only a part cannot be read.

#include <string>

namespace vorn::platform {

struct SetAsideResult {
  std::string path;    // the file's new path (or the copy's); empty when it could not be made
  std::string reason;  // the host's reason when it could not
  explicit operator bool() const { return !path.empty(); }
};

// Renames the file at path (a host path) to new_name in the same folder, or, when an entry of that
// name exists, to new_name + "-2", new_name + "-3" and so on: the first name no entry has. An
// existing entry is never replaced, not even one that appears while the names are tried. The
// folder is synced afterwards.
SetAsideResult RenameToFreeName(const std::string& path, const std::string& new_name);

// Copies the file at path byte for byte to the first free name as RenameToFreeName chooses it;
// the file itself stays as it is. The copy is written to a temporary file in the same folder and
// synced before it takes its name, so a copy under that name is always whole; on failure no
// temporary file is left. The copy has the file's mode.
SetAsideResult CopyToFreeName(const std::string& path, const std::string& new_name);

}  // namespace vorn::platform
