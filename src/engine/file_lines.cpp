/*
 * Streams a script file's lines to a visitor in fixed pieces after a size check, reporting whether
 * it ended normally, refused, stopped or was too large.
 */
#include "engine/file_lines.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/script_files.h"
#include "engine/script_text.h"
#include "engine/stop_look.h"
#include "foundation/stream.h"

namespace vorn {

TFileLines ReadFileLines(const std::string& name, std::int64_t most_bytes,
                         const std::function<bool(std::string&&)>& line) {
  TFileLines result;
  const std::unique_ptr<TStream> file = GetScriptFiles().OpenFile(name);
  // Counts only the bytes from the stream's current position onward.
  result.file_bytes = file->Size() - file->Position();
  if (result.file_bytes > most_bytes) {
    result.end = TFileLinesEnd::kTooLarge;
    return result;
  }
  // The buffer is at least one byte and no larger than the file, so a 300-byte file takes 300
  // bytes, not a whole piece.
  std::vector<char> piece(static_cast<std::size_t>(std::min<std::int64_t>(
      std::max<std::int64_t>(result.file_bytes, 1), static_cast<std::int64_t>(kFileLinePieceBytes))));
  script_text::TLineSplitter splitter;
  bool go_on = true;
  // Once the visitor answers false, later lines are dropped and the read loop ends.
  const auto hand_over = [&go_on, &line](std::string&& text) {
    if (go_on) go_on = line(std::move(text));
  };
  TStopLook stop_look;
  std::int64_t left = result.file_bytes;
  while (left > 0 && go_on) {
    const std::size_t got = file->Read(piece.data(), static_cast<std::size_t>(std::min<std::int64_t>(
                                                         left, static_cast<std::int64_t>(piece.size()))));
    // A file that shrank since it was opened ends where its bytes end.
    if (got == 0) break;
    left -= static_cast<std::int64_t>(got);
    splitter.Feed(std::string_view(piece.data(), got), hand_over);
    // Only asked while bytes remain, so a fully read file is never reported as stopped.
    if (left > 0 && stop_look.Asked()) {
      result.end = TFileLinesEnd::kStopped;
      return result;
    }
  }
  // Hands over a last line that has no line break.
  if (go_on) splitter.Finish(hand_over);
  if (!go_on) result.end = TFileLinesEnd::kRefused;
  return result;
}

}  // namespace vorn
