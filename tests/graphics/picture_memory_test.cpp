// A picture's memory passes the memory gate however it is taken: its pixel buffer, libpng's
// decoder and the zlib streams of its planes are counted while they live and refused inside a
// scope too small for them, as the same std::bad_alloc the picture's scope tells as its failure.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "foundation/memory_gate.h"
#include "graphics/dib_shared_image.h"
#include "graphics/pel_test_data.h"
#include "graphics/pelk_format.h"
#include "graphics/png_decoder.h"

namespace vorn {
namespace {

using testing::PelReference;

constexpr std::int64_t kKiB = 1024;
constexpr std::int64_t kMiB = 1024 * kKiB;

class PictureMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TAllocationDrill::GateActive()) GTEST_SKIP() << "the sanitizer's runtime owns the allocator";
  }
};

void MakePixels(TDIBSharedImage& store, int width, int height) {
  const std::uint32_t table[kColorTableEntries] = {};
  store.NewImage(width, height, 32, PixelFormat888(), table, true, false);
}

TEST_F(PictureMemory, APixelBufferIsCountedWhereItIsMade) {
  const std::int64_t before = HeldBytes();
  {
    TDIBSharedImage store;
    MakePixels(store, 2048, 1024);
    EXPECT_GE(HeldBytes(), before + 8 * kMiB);
  }
  EXPECT_LT(HeldBytes(), before + 64 * kKiB);
  TMemoryScope scope(TMemoryScopeKind::kPicture, 16 * kMiB);
  TDIBSharedImage store;
  MakePixels(store, 2048, 1024);
  EXPECT_GE(scope.Held(), 8 * kMiB);
}

TEST_F(PictureMemory, APixelBufferPastTheScopesBudgetIsRefusedAsATooLargePicture) {
  TMemoryScope scope(TMemoryScopeKind::kPicture, 4 * kMiB);
  TDIBSharedImage store;
  EXPECT_THROW(MakePixels(store, 2048, 1024), std::bad_alloc);
  EXPECT_LT(scope.Held(), 64 * kKiB);
}

TEST_F(PictureMemory, LibpngsOwnMemoryIsRefusedInsideASmallScope) {
  // A 7 x 5 picture: what operator new takes for it is a few hundred bytes, libpng's decoder and
  // its inflater several KiB.
  const std::vector<std::uint8_t> file = PelReference("rgba.png");
  ASSERT_FALSE(file.empty());
  const std::int64_t before = HeldBytes();
  {
    TMemoryScope scope(TMemoryScopeKind::kPicture, 4 * kKiB);
    EXPECT_THROW(DecodePng(file), std::bad_alloc);
  }
  {
    TMemoryScope scope(TMemoryScopeKind::kPicture, kMiB);
    EXPECT_EQ(DecodePng(file).width, 7);
  }
  // Everything libpng took went back through the gate.
  EXPECT_LT(HeldBytes(), before + 4 * kKiB);
}

TEST_F(PictureMemory, APlanesInflaterPastTheScopesBudgetIsRefused) {
  // Python's zlib.compress(bytes(64), 6): a 32 KiB window. Asked for fewer bytes than it holds,
  // the plane goes through zlib's streaming inflater.
  const std::vector<std::uint8_t> plane = {0x78, 0x9C, 0x63, 0x60, 0xA0, 0x0C, 0x00, 0x00, 0x00, 0x40, 0x00, 0x01};
  std::vector<std::uint8_t> out(64);
  ASSERT_EQ(InflatePelkPlaneInto(plane, out.data(), 16), 16u);  // also makes this thread's libdeflate decompressor
  TMemoryScope scope(TMemoryScopeKind::kPicture, 16 * kKiB);
  EXPECT_THROW(InflatePelkPlaneInto(plane, out.data(), 16), std::bad_alloc);
  EXPECT_EQ(InflatePelkPlaneInto(plane, out.data(), 64), 64u);
}

}  // namespace
}  // namespace vorn
