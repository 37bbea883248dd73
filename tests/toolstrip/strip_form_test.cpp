#include "toolstrip/strip_fixture.h"

namespace vorn::test {
namespace {

// A face still being looked up is asked for once, at the strip's first paint and not before, and
// the strip paints as a strip made with that face (or with none) from the start.
TEST_F(StripTest, AFontSourceIsAskedForOnceAtTheFirstPaint) {
  const auto paint = [this](TStripForm& form) {
    TToolbarButton97 button;
    button.SetBounds(platform::Rect{10, 10, 67, 18});
    button.SetCaption("Quit");
    button.SetParent(&form);
    form.Repaint(canvas().bounds());
    button.SetParent(nullptr);
    return platform::Framebuffer(canvas());
  };
  for (const bool found : {true, false}) {
    TStripForm with_face(*window_, clock_, found ? &font_ : nullptr);
    const auto expected = paint(with_face);
    canvas().FillRect(canvas().bounds(), 0);

    TStripForm pending(*window_, clock_, nullptr);
    int asked = 0;
    pending.SetFontSource([&] {
      ++asked;
      return found ? &font_ : nullptr;
    });
    EXPECT_EQ(asked, 0);
    const auto first = paint(pending);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(pending.Font(), found ? &font_ : nullptr);
    const auto second = paint(pending);
    EXPECT_EQ(asked, 1) << "the face is kept";
    for (const platform::Framebuffer* painted : {&first, &second}) {
      ASSERT_EQ(painted->width(), expected.width());
      for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
          ASSERT_EQ(painted->Pixel(x, y), expected.Pixel(x, y)) << found << " at " << x << "," << y;
    }
    canvas().FillRect(canvas().bounds(), 0);
  }
}

}  // namespace
}  // namespace vorn::test
