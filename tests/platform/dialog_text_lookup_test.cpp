#include "platform/dialog_text_lookup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/framebuffer.h"

namespace vorn::platform {
namespace {

// The face looked up on its own thread measures and draws as the one looked up in place, and
// stays the same face; a look-up never asked for is waited for when it goes.
TEST(DialogTextLookup, GivesTheFaceALookupInPlaceGives) {
  std::string reason;
  const std::unique_ptr<TextRenderer> in_place = CreateDialogTextRenderer(12, reason);
  DialogTextLookup lookup(12);
  TextRenderer* face = lookup.Get();
  ASSERT_EQ(face == nullptr, in_place == nullptr) << reason;
  EXPECT_EQ(lookup.Get(), face);
  if (face == nullptr) {
    EXPECT_EQ(lookup.reason(), reason);
    GTEST_SKIP() << "no face on this host: " << reason;
  }
  EXPECT_EQ(face->LineHeight(), in_place->LineHeight());
  const std::string_view text = "Quit \x8F\x49\x97\xB9";  // "Quit 終了" in CP932
  EXPECT_EQ(face->TextWidth(text), in_place->TextWidth(text));
  Framebuffer drawn(80, 16), expected(80, 16);
  face->DrawText(drawn, 2, 1, text, 0x000000FF, drawn.bounds());
  in_place->DrawText(expected, 2, 1, text, 0x000000FF, expected.bounds());
  int ink = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 80; ++x) {
      ASSERT_EQ(drawn.Pixel(x, y), expected.Pixel(x, y)) << x << "," << y;
      ink += drawn.Pixel(x, y) != 0 ? 1 : 0;
    }
  }
  EXPECT_GT(ink, 20);

  for (int i = 0; i < 3; ++i) DialogTextLookup dropped(12 + i);
}

}  // namespace
}  // namespace vorn::platform
