#include <gtest/gtest.h>

#include <cstdint>

#include "components/vorn_base_list.h"
#include "fixture/scene_record_writer.h"
#include "foundation/stream.h"

namespace vorn {
namespace {

// A loaded scene with one side 0 has no surfaces; its reset keeps its size and must not make
// surfaces of the other side by 8 on the way.
TEST(SceneReset, KeepsALoadedSizeWithoutSurfacesLargerThanItsOwn) {
  const struct {
    std::int32_t width, height;
  } sizes[] = {{810000000, 0}, {0, 810000000}, {-5, 810000000}, {810000000, -5}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    fixture::SavedScene saved;
    saved.width = size.width;
    saved.height = size.height;
    TVornBaseList scene;
    TMemoryStream in(fixture::SceneRecordBytes(saved, 134));
    scene.LoadFromStream(in, 134);
    EXPECT_NO_THROW(scene.ResetScene());
    EXPECT_EQ(scene.GetWidth(), size.width);
    EXPECT_EQ(scene.GetHeight(), size.height);
  }
}

}  // namespace
}  // namespace vorn
