#include "engine/sort_as_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "foundation/sjis.h"

namespace vorn {
namespace {

using Texts = std::vector<std::string>;

// The plain sort the order must agree with: a stable sort of the indexes by Cp932CompareText.
std::vector<std::int32_t> ReferenceOrder(const Texts& texts) {
  std::vector<std::int32_t> order(texts.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
    return Cp932CompareText(texts[static_cast<std::size_t>(a)], texts[static_cast<std::size_t>(b)]) < 0;
  });
  return order;
}

// The texts in the order, readable in a failure.
Texts InOrder(const Texts& texts, const std::vector<std::int32_t>& order) {
  Texts sorted;
  for (const std::int32_t i : order) sorted.push_back(texts[static_cast<std::size_t>(i)]);
  return sorted;
}

void ExpectReferenceOrder(const Texts& texts) {
  const std::optional<std::vector<std::int32_t>> order = SortedTextOrder(texts);
  ASSERT_TRUE(order.has_value());
  const std::vector<std::int32_t> expected = ReferenceOrder(texts);
  EXPECT_EQ(*order, expected) << ::testing::PrintToString(InOrder(texts, *order));
}

// A small generator of its own, so that the cases are the same on every run.
class Draws {
 public:
  explicit Draws(std::uint32_t seed) : state_(seed) {}
  std::uint32_t Below(std::uint32_t bound) {
    state_ = state_ * 1103515245u + 12345u;
    return (state_ >> 8) % bound;
  }

 private:
  std::uint32_t state_;
};

Texts Repeated(const Texts& texts, std::size_t times) {
  Texts out;
  for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), texts.begin(), texts.end());
  return out;
}

// Texts of many shapes, a few enough to sort by insertion and others enough to be split many
// times, each group also repeated in a shuffled order so that equal texts meet far apart.
TEST(SortedTextOrder, AgreesWithAPlainStableSort) {
  const std::string prefix(300, 'p');
  const std::string long_prefix = std::string(1000, 'Q') + "\x82\x60" + std::string(500, 'r');
  struct Case {
    const char* what;
    Texts texts;
  };
  const std::vector<Case> cases = {
      {"mixed case", {"b", "C", "a", "B", "c", "A", "ab", "Ab", "aB", "AB", "a", "ba", "_", "[", "`", "{", "@"}},
      {"empty texts", {"", "a", "", "A", "", "\x01", "", " "}},
      {"equal texts in either case", {"x", "X", "x", "X", "xX", "Xx", "xx", "XX", "x", "X", "x", "X", "x", "X"}},
      {"NUL bytes", {std::string("a\0b", 3), "a", std::string("a\0", 2), std::string("\0", 1), "", std::string("A\0B", 3)}},
      {"prefixes of one another", {"abcd", "abc", "ab", "a", "", "ABC", "abcde", "Abcd", "abcD"}},
      // Full-width A and a, Greek, Cyrillic, Roman numerals (whose lower case has another lead
      // byte), and their neighbours.
      {"double-byte letters",
       {"\x82\x60", "\x82\x81", "\x82\x79", "\x82\x9A", "\x83\x9F", "\x83\xBF", "\x84\x40", "\x84\x70", "\x87\x54",
        "\xFA\x40", "\xFA\x4A", "\x87\x60", "\x87\x40", "\xFA\x41", "\x87\x55", "\xFA\x4B", "\x82\x60z", "\x82\x81Z",
        "\xFA\x54", "\xFA\x54" "abcdefgh", "\x87\x54" "abcdefgh", "\x87\x54" "abcdefgi", "\xFA\x40" "abcdefgh"}},
      // A lead byte whose second byte is an ASCII letter is one character: the letter is no letter.
      {"second bytes that look like letters", {"\x81" "A", "\x81" "a", "\x81" "B", "A", "a", "\x81", "\x81" "Aa", "\x81" "aA"}},
      {"a lead byte at the end", {"a\x82", "a\x82\x60", "a\x82\x81", "A\x82", "a\x82" "A", "a\x87", "a\x87\x54", "a\xFA"}},
      {"single bytes past ASCII", {"\xB1", "\xB2", "\xA1", "\xDF", "\x80", "\xA0", "\xFD", "\xFE", "\xFF", "\x7F", "\xB1" "a"}},
      {"lead bytes in a row", {"\x81\x81\x81", "\x81\x81", "\x81\x81\x81\x81", "\x81", "\x81\x81" "a", "\x81" "a\x81"}},
      {"a long shared prefix",
       {prefix + "b", prefix + "A", prefix, prefix + "a", "P" + prefix.substr(1) + "c", prefix + "B", prefix + "\x82\x81",
        prefix + "\x82\x60", "o" + prefix, prefix + "ab", prefix + "A"}},
      {"a shared prefix with double-byte characters and case",
       {long_prefix + "1", long_prefix + "0", long_prefix, "q" + long_prefix.substr(1) + "0",
        long_prefix.substr(0, 1000) + "\x82\x81" + std::string(500, 'R') + "2", long_prefix.substr(0, 1001)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectReferenceOrder(c.texts);
    // Many of each, in a shuffled order: groups split three ways, ties far apart.
    Texts many = Repeated(c.texts, 40);
    Draws draws(static_cast<std::uint32_t>(many.size()));
    for (std::size_t i = many.size(); i > 1; --i) std::swap(many[i - 1], many[draws.Below(static_cast<std::uint32_t>(i))]);
    ExpectReferenceOrder(many);
  }
}

// Texts drawn from bytes that take every path of the fold: letters of either case, lead bytes,
// second bytes, bytes that start no character; many of them share a drawn start.
TEST(SortedTextOrder, AgreesWithAPlainStableSortOnDrawnTexts) {
  static constexpr char kBytes[] = "\x00" "AaZz@[`{\x40\x60\x7F\x80\x81\x82\x87\x9F\xA1\xDF\xE0\xFA\xFC\xFD\xFF\x54\x4A";
  const std::string bytes(kBytes, sizeof kBytes - 1);
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    SCOPED_TRACE(seed);
    Draws draws(seed);
    Texts starts;
    for (int i = 0; i < 6; ++i) {
      std::string start;
      const std::uint32_t length = draws.Below(i < 3 ? 4 : 200);
      for (std::uint32_t k = 0; k < length; ++k) start.push_back(bytes[draws.Below(static_cast<std::uint32_t>(bytes.size()))]);
      starts.push_back(start);
    }
    Texts texts;
    const std::uint32_t count = 1 + draws.Below(3000);
    for (std::uint32_t i = 0; i < count; ++i) {
      std::string text = draws.Below(4) == 0 ? std::string() : starts[draws.Below(static_cast<std::uint32_t>(starts.size()))];
      const std::uint32_t length = draws.Below(seed % 2 == 0 ? 3 : 8);
      for (std::uint32_t k = 0; k < length; ++k) text.push_back(bytes[draws.Below(static_cast<std::uint32_t>(bytes.size()))]);
      texts.push_back(text);
    }
    ExpectReferenceOrder(texts);
  }
}

}  // namespace
}  // namespace vorn
