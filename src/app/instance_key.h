#pragma once

#include <string>
#include <vector>

namespace vorn {

// "/config" in any ASCII case selects the settings dialog ("-config" is a data directory).
bool IsConfigArgument(const std::string& argument);

// The name of the instance lock: the first argument unchanged, else the executable's directory;
// ASCII letters upper-cased (other bytes untouched, so a double-byte name stays whole); "/"
// appended unless it ends with one; every "/" made "-". The argument "/config" keeps its own key
// "/CONFIG-", so no data directory can collide with the settings dialog.
std::string BuildInstanceKey(const std::vector<std::string>& arguments, const std::string& executable_dir);

// The key the instance lock is taken on: the data folder's absolute path with every link resolved,
// so that "./data", its absolute path, a link to it, "//", "/./" or a trailing "/" in it all name
// one lock, while folders whose paths differ only in letter case, or in "-" against "/", keep
// locks of their own. It is the path, not the folder found there: a folder renamed away and copied
// back while a player runs in it is still that player's, since both would write its save.dat. A
// folder that does not exist keeps BuildInstanceKey as typed, and so does the settings dialog.
// Only the lock uses this; everything else keeps the folder as typed.
std::string InstanceLockKey(const std::vector<std::string>& arguments, const std::string& executable_dir);

// The keys a player takes one lock on each: InstanceLockKey, then, for a folder that exists, its
// identity (device and inode). A folder is one game whether it is known by its path or by its
// identity: a folder shown at another path by a bind mount has the identity's lock taken, a
// folder made anew at the path has the path's.
std::vector<std::string> InstanceLockKeys(const std::vector<std::string>& arguments,
                                          const std::string& executable_dir);

}  // namespace vorn
