// The process's resident size is what it holds in pages, not what it has asked for: a block
// counts once it is written, and a block never written does not.
#include "platform/process_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace vorn::platform {
namespace {

constexpr std::int64_t kMiB = std::int64_t{1} << 20;
constexpr std::int64_t kBlockBytes = 64 * kMiB;

TEST(ProcessMemory, TheResidentSizeGrowsByABlockWhenItIsWrittenNotWhenItIsTaken) {
  const std::optional<std::int64_t> before = ResidentBytes();
  ASSERT_TRUE(before.has_value());
  EXPECT_GT(*before, 0);
  std::unique_ptr<char[]> block(new char[kBlockBytes]);
  const std::optional<std::int64_t> taken = ResidentBytes();
  ASSERT_TRUE(taken.has_value());
  EXPECT_LT(*taken - *before, kBlockBytes / 4) << "taken, never written";
  std::memset(block.get(), 1, kBlockBytes);
  const std::optional<std::int64_t> written = ResidentBytes();
  ASSERT_TRUE(written.has_value());
  EXPECT_GT(*written - *taken, kBlockBytes * 3 / 4) << "written";
  EXPECT_EQ(block[kBlockBytes - 1], 1);
}

}  // namespace
}  // namespace vorn::platform
