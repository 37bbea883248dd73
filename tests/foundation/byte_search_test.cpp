// Searches against the plain scans they replaced, kept here: those tested the pattern at every
// position (or every character start) again from its first byte, so a pattern of 1,000,001
// characters in 2,000,000 ran past a minute.
#include "foundation/byte_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>

#include "foundation/sjis.h"
#include "platform/thread_cpu_time.h"

namespace {

using namespace vorn;

std::size_t ScanAtCharStarts(std::string_view s, std::string_view sub, std::size_t from) {
  for (std::size_t i = from; i < s.size(); i += CharLengthAt(s, i)) {
    if (s.size() - i >= sub.size() && s.compare(i, sub.size(), sub) == 0) return i;
  }
  return std::string_view::npos;
}

int ScanJPos(std::string_view sub, std::string_view s) {
  if (sub.empty()) return 0;
  int n = 1;
  for (std::size_t i = 0; i < s.size(); i += CharLengthAt(s, i), ++n) {
    if (s.size() - i >= sub.size() && s.compare(i, sub.size(), sub) == 0) return n;
  }
  return 0;
}

// Shift-JIS text of few kinds of byte, so that patterns occur often: letters, a backslash, and
// double-byte characters whose second byte is a letter or a backslash, or a lead byte alone.
std::string RandomText(std::mt19937& rng, int most) {
  static constexpr std::string_view kPieces[] = {"a", "a", "b", "A", "\\", "\x83\x41", "\x83\x5c", "\x83", "\x81\x83"};
  std::string text;
  for (int n = std::uniform_int_distribution<int>(0, most)(rng); n-- > 0;) {
    text += kPieces[std::uniform_int_distribution<std::size_t>(0, std::size(kPieces) - 1)(rng)];
  }
  return text;
}

TEST(ByteSearch, FindsWhatThePlainScansFound) {
  std::mt19937 rng(104);
  int differing = 0;
  for (int i = 0; i < 50000; ++i) {
    const std::string text = RandomText(rng, 24);
    std::string pattern = RandomText(rng, 3);
    // Half the patterns are taken from the text, so most of those occur.
    if (i % 2 == 0 && !text.empty()) {
      const std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(rng);
      pattern = text.substr(at, std::uniform_int_distribution<std::size_t>(1, 6)(rng));
    }
    const std::size_t from = std::uniform_int_distribution<std::size_t>(0, text.size() + 1)(rng);
    // An empty pattern occurs nowhere (its callers ask for none).
    const std::size_t none = std::string_view::npos;
    const std::size_t expected_bytes = pattern.empty() ? none : std::string_view(text).find(pattern, from);
    const std::size_t expected_at_start = pattern.empty() ? none : ScanAtCharStarts(text, pattern, from);
    const bool same = FindAtCharStart(text, pattern, from) == expected_at_start &&
                      FindBytes(text, pattern, from) == expected_bytes && JPos(pattern, text) == ScanJPos(pattern, text);
    if (!same && ++differing <= 5) ADD_FAILURE() << "text " << testing::PrintToString(text) << " pattern "
                                                  << testing::PrintToString(pattern) << " from " << from;
  }
  EXPECT_EQ(differing, 0);
}

TEST(ByteSearch, CharacterStartsCountFromWhereTheSearchBegins) {
  const std::string so = "\x83\x5c";  // ソ: its second byte is a backslash
  EXPECT_EQ(FindAtCharStart(so + "\\", "\\"), 2u);
  EXPECT_EQ(FindBytes(so + "\\", "\\"), 1u);
  // From the second byte on, that byte starts a character.
  EXPECT_EQ(FindAtCharStart(so + "\\", "\\", 1), 1u);
  EXPECT_EQ(FindAtCharStart("abc", ""), std::string_view::npos);
  EXPECT_EQ(FindAtCharStart("abc", "c", 3), std::string_view::npos);
  EXPECT_EQ(FindBytes("abc", "abcd"), std::string_view::npos);
}

// A pattern that almost occurs everywhere, in one long text against the same bytes in a hundred
// short ones: the same work when the cost grows with the length, a hundred times as much when it
// grows with the text times the pattern. Processor time, the best of three.
TEST(ByteSearch, CostGrowsWithTheTextNotWithTextTimesPattern) {
  const auto best_seconds = [](int texts, std::size_t n) {
    const std::string text = std::string(2 * n, 'a') + "b" + "\x83\x41" + std::string(n, 'a') + "b";
    const std::string pattern = std::string(n, 'a') + "b";
    const std::string missing = std::string(n, 'a') + "c";
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
      const double start = platform::ThreadCpuSeconds();
      bool found = true;
      for (int i = 0; i < texts; ++i) {
        found = found && FindBytes(text, pattern) == n;
        found = found && FindAtCharStart(text, pattern, n + 1) == 2 * n + 3;
        found = found && FindAtCharStart(text, missing) == std::string_view::npos;
      }
      best = std::min(best, platform::ThreadCpuSeconds() - start);
      EXPECT_TRUE(found);
    }
    return best;
  };
  const double pieces = best_seconds(100, 1000);
  const double whole = best_seconds(1, 100000);
  EXPECT_LT(whole, 10 * std::max(pieces, 1e-3)) << pieces << " s in pieces, " << whole << " s whole";
}

}  // namespace
