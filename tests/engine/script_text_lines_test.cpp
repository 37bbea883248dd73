// The one line splitter behind text files, table files, list texts and menu texts.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/script_text.h"

namespace vorn {
namespace {

struct LinesCase {
  std::string text;
  std::vector<std::string> lines;
};

TEST(ScriptTextLines, EveryBreakKindEndsOneLine) {
  const std::vector<LinesCase> cases = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\n", {"a"}},                       // a break at the very end opens no further line
      {"a\r\n", {"a"}},
      {"a\n\nb", {"a", "", "b"}},           // an empty line between two breaks counts
      {"a\r\rb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},           // LF then CR are two breaks, not one
      {"\r\n", {""}},
      {"\n\n", {"", ""}},
      {std::string("\x82\xa0\n\x82\xa2", 5), {"\x82\xa0", "\x82\xa2"}},
  };
  for (const LinesCase& c : cases) EXPECT_EQ(script_text::SplitLines(c.text), c.lines) << c.text;
}

// The lines of the text cut into pieces of `size` bytes (the last one shorter).
std::vector<std::string> SplitInPieces(std::string_view text, std::size_t size) {
  std::vector<std::string> lines;
  script_text::TLineSplitter splitter;
  const auto keep = [&lines](std::string&& line) { lines.push_back(std::move(line)); };
  for (std::size_t at = 0; at < text.size(); at += size) splitter.Feed(text.substr(at, size), keep);
  splitter.Feed({}, keep);
  splitter.Finish(keep);
  return lines;
}

TEST(ScriptTextLines, PiecesMakeTheLinesOfTheWholeText) {
  const std::vector<std::string> texts = {
      "",
      "a",
      "one\r\ntwo\rthree\nfour",
      "a\n\nb\r\r\nc\r\n",
      "a\n\rb\r",
      "\r\n\r\n\r",
      "\n\n\n",
      "\r\r\n\n\r",
      "no break at all, a line longer than the pieces",
      "\x82\xa0\x82\xa2\r\n\x83\x5c\x83\x5c\r\x88\x9f\n\x81\x40",  // CP932 around every break
      std::string("nul\0inside\r\n\0", 13),
  };
  for (const std::string& text : texts) {
    const std::vector<std::string> whole = script_text::SplitLines(text);
    for (std::size_t size = 1; size <= text.size() + 1; ++size) {
      EXPECT_EQ(SplitInPieces(text, size), whole) << "pieces of " << size << " in " << text;
    }
  }
}

}  // namespace
}  // namespace vorn
