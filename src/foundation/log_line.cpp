/*
 * Funnels every log call through one process-wide channel. LogLine converts the text with LogText,
 * turns line breaks into spaces, then, under the channel's mutex, writes prefix plus line to
 * stderr when enabled and hands the line to each listener. ScopedLogListener adds and removes its
 * entry under the same mutex, so the listener list never changes during a delivery and lines from
 * different threads never interleave.
 */
#include "foundation/log_line.h"

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/sjis.h"
#include "platform/text_converter.h"

namespace vorn {
namespace {

// The one shared state; every member is read or written only with `lock` held.
struct LogChannel {
  std::mutex lock;
  bool to_stderr = true;
  int next_id = 0;
  std::vector<std::pair<int, LogListener>> listeners;
};

// A function-local static, built on first use with thread-safe initialisation.
LogChannel& Channel() {
  static LogChannel channel;
  return channel;
}

}  // namespace

std::string LogText(std::string_view text) {
  return platform::IsUtf8(text) ? std::string(text) : platform::Cp932ToUtf8(text);
}

std::string_view LogNameHead(std::string_view name, std::size_t shown_bytes) {
  // A name up to twice shown_bytes stays whole. Longer: whole characters are added while the next
  // still fits, e.g. shown_bytes 3 over 2-byte characters stops at 2 bytes.
  if (name.size() <= 2 * shown_bytes) return name;
  std::size_t shown = 0;
  while (shown < name.size() && shown + CharLengthAt(name, shown) <= shown_bytes) shown += CharLengthAt(name, shown);
  return name.substr(0, shown);
}

std::string NameForLog(std::string_view name, std::size_t shown_bytes) {
  const std::string_view head = LogNameHead(name, shown_bytes);
  // The head is the whole name, so no "..." and length are added.
  if (head.size() == name.size()) return LogText(name);
  return LogText(head) + "... (" + std::to_string(name.size()) + " bytes)";
}

std::string ErrorText(const std::exception& error) { return LogText(error.what()); }

void LogLine(std::string_view text) {
  std::string line = LogText(text);
  // Runs after conversion, so only UTF-8 line breaks are replaced.
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  LogChannel& channel = Channel();
  std::lock_guard<std::mutex> hold(channel.lock);
  if (channel.to_stderr) {
    std::string out;
    out.reserve(kLogPrefix.size() + line.size() + 1);
    out.append(kLogPrefix).append(line).push_back('\n');
    std::fwrite(out.data(), 1, out.size(), stderr);
  }
  // Listeners run with the lock held, so a listener must not log or attach or detach a listener
  // itself.
  for (const auto& [id, listener] : channel.listeners) listener(line);
}

void SetLogToStderr(bool on) {
  LogChannel& channel = Channel();
  std::lock_guard<std::mutex> hold(channel.lock);
  channel.to_stderr = on;
}

ScopedLogListener::ScopedLogListener(LogListener listener) {
  LogChannel& channel = Channel();
  std::lock_guard<std::mutex> hold(channel.lock);
  // Ids come from a counter, so the destructor removes just this entry even when two listeners are
  // equal.
  id_ = channel.next_id++;
  channel.listeners.emplace_back(id_, std::move(listener));
}

ScopedLogListener::~ScopedLogListener() {
  LogChannel& channel = Channel();
  std::lock_guard<std::mutex> hold(channel.lock);
  std::erase_if(channel.listeners, [this](const auto& entry) { return entry.first == id_; });
}

}  // namespace vorn
