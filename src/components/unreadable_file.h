#pragma once

// Files a component names that the project holds but that cannot be read or decoded (a damaged
// picture, a preview menu that is no preview menu, a game updated since it was saved). They count
// as files the project does not hold: the component takes its absent-file path and stays empty,
// one log line names the file and the cause, and the script goes on. A raising source setter
// would stop the story at its command for good (the interpreter runs a raising command again) and
// would leave a name behind that every later saved game names.

#include <exception>
#include <new>
#include <string>

#include "foundation/errors.h"
#include "foundation/vr_errors.h"

namespace vorn {

// The one log line of such a file (once per file, with the running command when there is one).
void LogUnreadableFile(const std::string& name, const std::exception& cause);
// Whether the project's files hold the name (a read error of a file that is not there is the
// absent-file case, whatever error the reader raised for it).
bool ProjectHoldsFile(const std::string& name);

// Runs load(); true when it finished. When it raises because the file's bytes cannot be read or
// decoded, logs that and answers false. A file that is not there at all raises on: each caller
// keeps its own absent-file behaviour for that.
template <typename Load>
bool LoadUnlessUnreadable(const std::string& name, Load&& load) {
  try {
    load();
    return true;
  } catch (const EVrFileNotFound&) {
    throw;
  } catch (const Exception& error) {
    if (!ProjectHoldsFile(name)) throw;
    LogUnreadableFile(name, error);
    return false;
  } catch (const std::bad_alloc& error) {
    // More memory than the player gives one file: the file's damage.
    LogUnreadableFile(name, error);
    return false;
  }
}

// A file name a saved scene stores, applied through the object's setter while the scene loads:
// whatever has become of the file (gone, damaged), the component stays empty, one line is logged
// and the rest of the scene loads.
template <typename Object, typename Setter>
void ApplySavedFileName(Object& object, Setter setter, const std::string& name) {
  try {
    (object.*setter)(name);
  } catch (const Exception& error) {
    LogUnreadableFile(name, error);
  } catch (const std::bad_alloc& error) {
    LogUnreadableFile(name, error);
  }
}

}  // namespace vorn
