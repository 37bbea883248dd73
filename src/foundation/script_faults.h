#pragma once

// The log lines of an author's mistakes: a file the script names that the player cannot use, and
// a page it cannot run. Each is told once per file and cause, so a script that loops over the
// mistake does not flood the log. Names are given as stored (CP932) and logged in UTF-8.

#include <cstdint>
#include <string_view>

namespace vorn {

// Why a named file cannot be used.
enum class FileFault {
  kNotInProject,   // neither the data folder nor an archive holds it
  kDoesNotDecode,  // it is there, but its bytes are no such file
};

// "picture title.pel is not in the project (start.vsb line 12)": `kind` says what the file was
// wanted as ("picture", "sound", "film", "preview menu", "page"); the place is the running command
// (CurrentScriptLocation), left out when none runs. `detail` (UTF-8) follows the fault after ": ".
void LogFileFault(std::string_view kind, std::string_view file, FileFault fault, std::string_view detail = {});
// The same with the place given (UTF-8, empty for none) instead of the running command.
void LogFileFaultAt(std::string_view kind, std::string_view file, FileFault fault, std::string_view place,
                    std::string_view detail = {});

// A page the script cannot run ("不正なコマンド", "リビルドしてください"): "bad.vsb line 7: 不正なコマンド",
// with the command that led there when it stands on another page. `line` is the line of the
// offending command, 0 when the fault is the page's as a whole. Once per page and message; the
// run counts as failed from then on.
void LogScriptFault(std::string_view page, std::int32_t line, std::string_view message);
// Whether a script fault was logged since the last ForgetScriptFaults.
bool ScriptFaultSeen();
// A new run starts with nothing told and nothing failed.
void ForgetScriptFaults();

}  // namespace vorn
