#include "foundation/zlib_memory.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/memory_gate.h"

namespace vorn {
namespace {

constexpr std::int64_t kKiB = 1024;

// zlib.compress(b"hello hello hello", 9), spelled out: its header asks for a 32 KiB window.
const std::vector<std::uint8_t> kHelloPacked = {0x78, 0xDA, 0xCB, 0x48, 0xCD, 0xC9, 0xC9, 0x57,
                                                0xC8, 0x40, 0x90, 0x00, 0x3A, 0x2E, 0x06, 0x7D};

class ZlibMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TAllocationDrill::GateActive()) GTEST_SKIP() << "the sanitizer's runtime owns the allocator";
  }
};

// Inflates the first bytes of kHelloPacked through a stream of gated memory: a stream left part
// way keeps a window. `during` sees the stream before its end.
int Inflate(const std::function<void()>& during = [] {}) {
  z_stream z{};
  UseGatedMemory(z);
  int result = inflateInit(&z);
  if (result != Z_OK) return result;
  std::vector<std::uint8_t> out(5);
  z.next_in = const_cast<Bytef*>(kHelloPacked.data());
  z.avail_in = static_cast<uInt>(kHelloPacked.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  result = inflate(&z, Z_NO_FLUSH);
  during();
  inflateEnd(&z);
  return result;
}

TEST_F(ZlibMemory, AnInflatersStateAndWindowAreCountedWhileItLives) {
  const std::int64_t before = HeldBytes();
  std::int64_t during = 0;
  EXPECT_EQ(Inflate([&] { during = HeldBytes(); }), Z_OK);
  EXPECT_GE(during, before + 32 * kKiB);
  EXPECT_LT(HeldBytes(), before + 4 * kKiB);
}

TEST_F(ZlibMemory, AnInflaterPastTheScopesBudgetReportsZlibsMemoryError) {
  TMemoryScope scope(TMemoryScopeKind::kSavedGame, 16 * kKiB);
  EXPECT_EQ(Inflate(), Z_MEM_ERROR);
}

TEST_F(ZlibMemory, AThreadsDecompressorRefusedInsideAScopeIsMadeAtTheNextCall) {
  // A fresh thread has none yet.
  std::thread([] {
    {
      TMemoryScope scope(TMemoryScopeKind::kPicture, kKiB);
      EXPECT_EQ(ThreadInflater(), nullptr);
    }
    const std::int64_t before = HeldBytes();
    libdeflate_decompressor* inflater = ThreadInflater();
    ASSERT_NE(inflater, nullptr);
    EXPECT_GT(HeldBytes(), before);
    EXPECT_EQ(ThreadInflater(), inflater);
  }).join();
}

}  // namespace
}  // namespace vorn
