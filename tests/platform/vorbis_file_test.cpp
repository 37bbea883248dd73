#include "platform/vorbis_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <vector>

#include "foundation/memory_gate.h"
#include "vorn_test_paths.h"

namespace vorn::platform {
namespace {

class BytesSource final : public VorbisByteSource {
 public:
  explicit BytesSource(const std::vector<char>& bytes) : bytes_(bytes) {}
  std::size_t Read(void* buffer, std::size_t count) override {
    const std::size_t n = std::min(count, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }
  bool SeekTo(std::int64_t position) override {
    if (position < 0 || static_cast<std::size_t>(position) > bytes_.size()) return false;
    at_ = static_cast<std::size_t>(position);
    return true;
  }
  std::int64_t Tell() override { return static_cast<std::int64_t>(at_); }
  std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }

 private:
  const std::vector<char>& bytes_;
  std::size_t at_ = 0;
};

// Made by oggenc: one second of mono sound at 22050 Hz.
std::vector<char> MonoOgg() {
  std::ifstream in(VORN_SOURCE_DIR "/tests/platform/data/mono-22050.ogg", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every allocation of an opening failed in turn, those after libvorbis has opened the stream
// among them: whatever libvorbis took is given back (the leak checker of the address-checking
// build fails this test for any block that stays).
TEST(VorbisFile, AnOpeningThatFailsPartWayGivesBackWhatLibvorbisTook) {
  if (!TAllocationDrill::GateActive()) GTEST_SKIP() << "the sanitizer's runtime owns operator new";
  const std::vector<char> bytes = MonoOgg();
  ASSERT_FALSE(bytes.empty());
  std::int64_t made = 0;
  {
    TAllocationDrill count_only(TMemoryScopeKind::kSound, 0);
    TMemoryScope scope(TMemoryScopeKind::kSound);
    BytesSource source(bytes);
    ASSERT_NE(VorbisFile::Open(source), nullptr);
    made = count_only.Counted();
  }
  ASSERT_GE(made, 2);
  for (std::int64_t n = 1; n <= made; ++n) {
    TAllocationDrill drill(TMemoryScopeKind::kSound, n);
    TMemoryScope scope(TMemoryScopeKind::kSound);
    BytesSource source(bytes);
    EXPECT_THROW(VorbisFile::Open(source), std::bad_alloc) << n;
    EXPECT_TRUE(drill.Fired()) << n;
  }
}

}  // namespace
}  // namespace vorn::platform
