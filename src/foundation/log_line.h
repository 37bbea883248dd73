#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace vorn {

// The player's one log channel. Each call writes one UTF-8 line to stderr behind kLogPrefix and
// hands it to every attached listener (tests, headless-run's --log file). Texts of the system are
// CP932: convert them at the call (platform::Cp932ToUtf8, or LogText and ErrorText below); a line
// that still is not UTF-8 is read as CP932 as a whole. Line breaks inside the text become spaces
// so that one call stays one line. Safe to call from any thread.
inline constexpr std::string_view kLogPrefix = "vornplayer: ";

void LogLine(std::string_view text);

// A text for a log line in UTF-8: one that already is stays as it is (the host's reasons and
// paths), any other is the system's CP932 (its messages, names from the data) and is converted.
std::string LogText(std::string_view text);
// A name for a log line, in UTF-8 as LogText makes it: whole up to 2 * shown_bytes bytes, else its
// first shown_bytes bytes (whole characters), "..." and its length, so that a name of any length
// costs a line of bounded length and bounded work.
inline constexpr std::size_t kLogNameBytes = 256;
std::string NameForLog(std::string_view name, std::size_t shown_bytes = kLogNameBytes);
// The part of a name NameForLog shows: the whole name, or its cut head (whole characters).
std::string_view LogNameHead(std::string_view name, std::size_t shown_bytes = kLogNameBytes);
// The text of an exception, for a log line: the same.
std::string ErrorText(const std::exception& error);

// Whether lines also go to stderr (on by default; tests that expect lines may turn it off).
void SetLogToStderr(bool on);

using LogListener = std::function<void(std::string_view line)>;

// Attaches a listener for its lifetime. The listener gets the line without the prefix and may be
// called from any thread that logs, one call at a time.
class ScopedLogListener {
 public:
  explicit ScopedLogListener(LogListener listener);
  ~ScopedLogListener();
  ScopedLogListener(const ScopedLogListener&) = delete;
  ScopedLogListener& operator=(const ScopedLogListener&) = delete;

 private:
  int id_;
};

}  // namespace vorn
