// What the platform layer holds for pictures and fonts passes the memory gate: a window's pixels
// and FreeType's faces are counted while they live and refused inside a scope too small for them.
#include <gtest/gtest.h>

#include <new>

#include "foundation/memory_gate.h"
#include "platform/framebuffer.h"
#include "platform/freetype_memory.h"
#include "vorn_test_paths.h"

namespace vorn::platform {
namespace {

constexpr std::int64_t kKiB = 1024;
constexpr std::int64_t kMiB = 1024 * kKiB;
constexpr const char* kBoxGlyphs = VORN_SOURCE_DIR "/tests/platform/data/box_glyphs.ttf";

class GatedMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TAllocationDrill::GateActive()) GTEST_SKIP() << "the sanitizer's runtime owns the allocator";
  }
};

TEST_F(GatedMemory, AFramebuffersPixelsAreCountedAndRefusedPastTheBudget) {
  const std::int64_t before = HeldBytes();
  {
    Framebuffer buffer(1024, 1024, 0x123456);
    EXPECT_GE(HeldBytes(), before + 4 * kMiB);
    buffer.Resize(1024, 2048);  // grows in place of its block
    EXPECT_GE(HeldBytes(), before + 8 * kMiB);
    EXPECT_EQ(buffer.Pixel(5, 5), 0x123456u);
  }
  EXPECT_LT(HeldBytes(), before + 64 * kKiB);
  TMemoryScope scope(TMemoryScopeKind::kPicture, 2 * kMiB);
  EXPECT_THROW(Framebuffer(1024, 1024), std::bad_alloc);
  Framebuffer buffer(512, 512);
  EXPECT_THROW(buffer.Resize(512, 2048), std::bad_alloc);
  EXPECT_EQ(buffer.height(), 512);
}

TEST_F(GatedMemory, AFreeTypeFaceIsCountedWhileItLivesAndRefusedInsideASmallScope) {
  FT_Library library = NewGatedFreeTypeLibrary();
  ASSERT_NE(library, nullptr);
  const std::int64_t before = HeldBytes();
  FT_Face face = nullptr;
  ASSERT_EQ(FT_New_Face(library, kBoxGlyphs, 0, &face), 0);
  ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 16), 0);
  ASSERT_EQ(FT_Load_Char(face, 'A', FT_LOAD_RENDER), 0);
  EXPECT_GE(HeldBytes(), before + 4 * kKiB);
  FT_Done_Face(face);
  EXPECT_LT(HeldBytes(), before + kKiB);
  FT_Error opened = 0;
  FT_Library another = nullptr;
  {
    // Nothing here may fail a check: the check's own message would be refused too.
    TMemoryScope scope(TMemoryScopeKind::kCommand, 512);
    face = nullptr;
    opened = FT_New_Face(library, kBoxGlyphs, 0, &face);
    another = NewGatedFreeTypeLibrary();
  }
  EXPECT_EQ(opened, FT_Err_Out_Of_Memory);
  EXPECT_EQ(another, nullptr);
  FT_Done_Library(library);
}

}  // namespace
}  // namespace vorn::platform
