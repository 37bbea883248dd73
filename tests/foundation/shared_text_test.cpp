// Shared texts: equal long texts share one copy, so that comparing them reads none of it.

#include "foundation/shared_text.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

TEST(SharedText, EqualTextsCompareEqualWhateverTheirLength) {
  struct Case {
    std::string a;
    std::string b;
    bool equal;
  };
  const std::string long_text(TSharedText::kInternedFrom, 'x');
  std::string long_other = long_text;
  long_other.back() = 'y';
  const std::vector<Case> cases = {
      {"", "", true},
      {"", "a", false},
      {"abc", "abc", true},
      {"abc", "abd", false},
      {"abc", "ab", false},
      {std::string(TSharedText::kInternedFrom - 1, 'x'), std::string(TSharedText::kInternedFrom - 1, 'x'), true},
      {long_text, long_text, true},
      {long_text, long_other, false},
      {long_text, long_text + "x", false},
      {std::string(1 << 20, '\x82'), std::string(1 << 20, '\x82'), true},
  };
  for (const Case& c : cases) {
    const TSharedText a(c.a);
    const TSharedText b(c.b);
    EXPECT_EQ(a == b, c.equal) << c.a.size() << " " << c.b.size();
    EXPECT_EQ(a.str(), c.a);
    EXPECT_EQ(a.size(), c.a.size());
    EXPECT_EQ(a.empty(), c.a.empty());
    if (c.equal) {
      EXPECT_EQ(a.Hash(), b.Hash());
    }
  }
}

// Two long texts made apart from the same bytes are one string object; the entry goes with the
// last copy, and the bytes made again make a new one.
TEST(SharedText, LongTextsOfTheSameBytesShareOneCopyWhileOneLives) {
  const std::size_t before = TSharedText::InternedCount();
  const std::string bytes(1000, 'r');
  {
    TSharedText first(bytes);
    TSharedText second{std::string_view(bytes)};
    const TSharedText copy = first;
    EXPECT_EQ(&first.str(), &second.str());
    EXPECT_EQ(&copy.str(), &first.str());
    EXPECT_EQ(TSharedText::InternedCount(), before + 1);
    first = TSharedText();
    second = TSharedText("short");
    EXPECT_EQ(TSharedText::InternedCount(), before + 1);
  }
  EXPECT_EQ(TSharedText::InternedCount(), before);
  const TSharedText again(bytes);
  EXPECT_EQ(again.str(), bytes);
  EXPECT_EQ(TSharedText::InternedCount(), before + 1);
}

// Threads making and dropping the same few long texts end with one entry for each text alive.
TEST(SharedText, ThreadsInterningTheSameTextsAgree) {
  const std::size_t before = TSharedText::InternedCount();
  const std::vector<std::string> texts = {std::string(100, 'a'), std::string(100, 'b'), std::string(100, 'c')};
  const TSharedText kept(texts[0]);
  std::vector<std::thread> threads;
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20000; ++i) {
        const std::string& bytes = texts[static_cast<std::size_t>(i) % texts.size()];
        const TSharedText made(bytes);
        if (made.str() != bytes || (bytes == texts[0] && !(made == kept))) ++mismatches[static_cast<std::size_t>(t)];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
  EXPECT_EQ(TSharedText::InternedCount(), before + 1);
}

}  // namespace
}  // namespace vorn
