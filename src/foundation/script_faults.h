#pragma once

// The log lines of an author's mistakes: a file the script names that the player cannot use, a
// page it cannot run, and what the player draws otherwise than asked. Each is told once per file
// and cause, so a script that loops over the mistake does not flood the log. Names are given as
// stored (CP932) and logged in UTF-8.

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
// A mistake a script may repeat at every step ("font size 35000 of label title drawn at 1024"),
// UTF-8: told once per text and place, with the running command's place as LogFileFault gives it.
void LogScriptMistake(std::string_view text);
// The same with the place given (UTF-8, empty for none) instead of the running command.
void LogScriptMistakeAt(std::string_view text, std::string_view place);
// True the first time `key` comes since the last ForgetScriptFaults: for a line told once per
// cause and place whose text holds more than them (the name of the one component it met first).
bool FirstToldSinceRun(std::string_view key);
// Whether a script fault was logged since the last ForgetScriptFaults.
bool ScriptFaultSeen();
// A new run starts with nothing told and nothing failed.
void ForgetScriptFaults();

}  // namespace vorn
