/*
 * Logs each author's mistake once. For the whole process and under one mutex, it keeps a set of
 * keys built from the cause and the file, page or text, and a line is written only when its key
 * enters the set for the first time. LogScriptFault also marks the run as failed, and
 * ForgetScriptFaults empties both the set and that mark for a new run.
 */
#include "foundation/script_faults.h"

#include <mutex>
#include <set>
#include <string>

#include "foundation/host_names.h"
#include "foundation/log_line.h"
#include "foundation/script_location.h"
#include "foundation/sjis.h"
#include "platform/text_converter.h"

namespace vorn {
namespace {

struct ToldFaults {
  std::mutex lock;
  std::set<std::string> told;
  bool script_failed = false;
};

ToldFaults& Told() {
  static ToldFaults faults;
  return faults;
}

// Past this many bytes a name's key is its case-folded head, its length and its raw tail: the
// check costs the same for a name of any length, and long names that differ only inside are told
// as one (their lines, cut the same way, would read alike).
constexpr std::size_t kKeyHeadBytes = 1024;
constexpr std::size_t kKeyTailBytes = 256;

// True the first time the key comes; project file names are compared without regard to case.
bool FirstTime(std::string_view cause, std::string_view file, bool script_fault) {
  // Example: a 5000-byte name gives the cause, NUL, the lower-cased head, NUL, "5000", NUL and the
  // last 256 raw bytes. A short name gives only the cause, NUL and the lower-cased name.
  std::string key(cause);
  key.push_back('\0');
  const std::string_view head = LogNameHead(file, kKeyHeadBytes);
  key += Cp932LowerCase(head);
  if (head.size() < file.size()) {
    key.push_back('\0');
    key += std::to_string(file.size());
    key.push_back('\0');
    key += file.substr(file.size() - kKeyTailBytes);
  }
  ToldFaults& faults = Told();
  std::lock_guard<std::mutex> hold(faults.lock);
  if (script_fault) faults.script_failed = true;
  return faults.told.insert(std::move(key)).second;
}

std::string_view FaultText(FileFault fault) {
  return fault == FileFault::kNotInProject ? "is not in the project" : "does not decode";
}

std::string RunningCommand() {
  const ScriptLocation* location = CurrentScriptLocation();
  return location != nullptr ? DescribeScriptLocation(*location) : std::string();
}

}  // namespace

void LogFileFault(std::string_view kind, std::string_view file, FileFault fault, std::string_view detail) {
  LogFileFaultAt(kind, file, fault, RunningCommand(), detail);
}

void LogFileFaultAt(std::string_view kind, std::string_view file, FileFault fault, std::string_view place,
                    std::string_view detail) {
  // Kind and fault make up the cause, so a file missing as a picture and the same file missing as
  // a sound are told apart. Place and detail stay out of the key, so the same fault met from
  // another command is not told again.
  std::string cause(kind);
  cause.push_back('\0');
  cause += FaultText(fault);
  if (!FirstTime(cause, file, false)) return;
  const std::string_view head = LogNameHead(file);
  std::string line = std::string(kind) + " " + platform::Cp932ToUtf8(ShownSystemName(head));
  if (head.size() < file.size()) line += "... (" + std::to_string(file.size()) + " bytes)";
  line.append(" ").append(FaultText(fault));
  if (!detail.empty()) line.append(": ").append(detail);
  if (!place.empty()) line.append(" (").append(place).append(")");
  LogLine(line);
}

void LogScriptFault(std::string_view page, std::int32_t line, std::string_view message) {
  // The line number is not in the key: the same message on another line of the same page is told
  // only once.
  if (!FirstTime(message, page, true)) return;
  std::string text = platform::Cp932ToUtf8(page);
  if (line > 0) text += " line " + std::to_string(line);
  text += ": " + platform::Cp932ToUtf8(message);
  const ScriptLocation* location = CurrentScriptLocation();
  if (location != nullptr && location->page != page) text += " (reached from " + DescribeScriptLocation(*location) + ")";
  LogLine(text);
}

void LogScriptMistake(std::string_view text) { LogScriptMistakeAt(text, RunningCommand()); }

void LogScriptMistakeAt(std::string_view text, std::string_view place) {
  std::string line(text);
  if (!place.empty()) line.append(" (").append(place).append(")");
  // Here the place is part of the key, so the same text at another place is told again.
  if (!FirstTime("mistake", line, false)) return;
  LogLine(line);
}

// The cause "told" keeps these keys apart from those of file faults and mistakes.
bool FirstToldSinceRun(std::string_view key) { return FirstTime("told", key, false); }

bool ScriptFaultSeen() {
  ToldFaults& faults = Told();
  std::lock_guard<std::mutex> hold(faults.lock);
  return faults.script_failed;
}

void ForgetScriptFaults() {
  ToldFaults& faults = Told();
  std::lock_guard<std::mutex> hold(faults.lock);
  faults.told.clear();
  faults.script_failed = false;
}

}  // namespace vorn
