#pragma once

// The lines of a file of the project (LoadTextFile, table files), read a piece at a time: the
// file's size is looked at before any of it is read, nothing holds the whole file, and a stop
// request ends a long reading between two pieces.

#include <cstdint>
#include <functional>
#include <string>

namespace vorn {

// Bytes read at a time.
inline constexpr std::size_t kFileLinePieceBytes = std::size_t{1} << 20;

enum class TFileLinesEnd : std::uint8_t {
  kRead,      // every line was handed over
  kTooLarge,  // the file holds more bytes than allowed: none of it was read
  kRefused,   // the visitor of the lines ended the reading
  kStopped,   // a stop request came between two pieces
};

struct TFileLines {
  TFileLinesEnd end = TFileLinesEnd::kRead;
  std::int64_t file_bytes = 0;
};

// Hands every line of the script file `name`, as script_text::SplitLines cuts the whole text, to
// `line`, which answers false to end the reading. A file of more than `most_bytes` is refused
// before any of it is read. Between pieces the script host is asked whether the player is to stop
// (at most once a kStopLookInterval). A missing file raises as TScriptFiles::ReadFile does.
TFileLines ReadFileLines(const std::string& name, std::int64_t most_bytes,
                         const std::function<bool(std::string&&)>& line);

}  // namespace vorn
