// Lines of one kind told together while a load runs: one line for each group, with their number.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/told_together.h"
#include "support/log_recorder.h"

namespace vorn {
namespace {

void Tell(const std::string& group, const std::string& line) {
  TellTogether(group, line, [group](std::int64_t count) { return std::to_string(count) + " of " + group; });
}

TEST(ToldTogether, WithoutAGathererEachLineIsToldAtOnce) {
  test::LogRecorder log;
  Tell("a", "a 1");
  Tell("a", "a 2");
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"a 1", "a 2"}));
}

// Groups come out in the order they first came, a group of one as its line; an inner gatherer
// leaves the lines to the outer one.
TEST(ToldTogether, AGathererTellsEachGroupOnceWhenItEnds) {
  test::LogRecorder log;
  {
    const TToldTogether outer;
    Tell("window", "window w1");
    Tell("label", "label l1");
    {
      const TToldTogether inner;
      Tell("window", "window w2");
    }
    EXPECT_TRUE(log.Lines().empty());
    for (int i = 3; i <= 36107; ++i) Tell("window", "window w" + std::to_string(i));
  }
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"36107 of window", "label l1"}));
  Tell("label", "label l2");
  EXPECT_EQ(log.Lines().back(), "label l2");
}

}  // namespace
}  // namespace vorn
