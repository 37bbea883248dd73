/*
 * Drives TVornSlider and TVornScrollbar through a drawn test world: size and part layout from
 * three pictures, clamped values, painting, hover, press, held-button repeat, thumb drag, track
 * paging, keys, extreme ranges and the saved record of three versions. SetUp registers the bar,
 * thumb, button and half-transparent bar pictures and starts the world before any control is made.
 * Make configures one control and drains the events its setup produced, so each later Step returns
 * only events caused by the test's own Move, Press and Release calls. Own then keeps just the
 * slider's "p:" labels.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "components/drawn_control_fixture.h"
#include "components/vorn_slider.h"
#include "fixture/scene_record_writer.h"
#include "foundation/stream.h"
#include "foundation/vocabulary_codes.h"
#include "platform/key_codes.h"
#include "support/record_bytes.h"

namespace vorn {
namespace {

using test::Cells;
using test::Rgb;
using test::TPictureFrame;

// Colours of the bar picture's two cells; painted pixels are compared against them to tell the
// filled part of the bar from the rest.
constexpr test::TRgb kEmpty = Rgb(200, 0, 0);
constexpr test::TRgb kFilled = Rgb(0, 200, 0);
// The cases below expect thumb cell 0 on a thumb at rest, cell 0 on the first button at rest and
// cell 3 on the second.
const std::vector<test::TRgb> kThumbCells = {Rgb(0, 0, 100), Rgb(0, 0, 150), Rgb(0, 0, 200)};
const std::vector<test::TRgb> kButtonCells = {Rgb(10, 10, 10), Rgb(20, 20, 20), Rgb(30, 30, 30),
                                              Rgb(40, 40, 40), Rgb(50, 50, 50), Rgb(60, 60, 60)};

// Bar 20 x 6 (two halves of 20), thumb cells 4 x 10, button cells 4 x 8.
class SliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w.world.AddPicture("bar.pel", {Cells(20, 6, {kEmpty, kFilled})});
    w.world.AddPicture("thumb.pel", {Cells(4, 10, kThumbCells)});
    w.world.AddPicture("button.pel", {Cells(4, 8, kButtonCells)});
    TPictureFrame masked = Cells(20, 6, {kEmpty, kFilled});
    // Columns 0..9 of each half are transparent.
    masked.alpha = [](int x, int) -> std::uint8_t { return (x % 20) < 10 ? 0 : 255; };
    w.world.AddPicture("maskbar.pel", {masked});
    w.Start();
  }
  // Min is left at its default, so the range is 0..max. Alpha 255 makes every pixel opaque for hit
  // tests, and TakeEvents empties the queue of whatever these setters posted.
  template <typename T = TVornSlider>
  T* Make(std::uint8_t orientation = 0, std::int32_t max = 10) {
    T* control = w.Make<T>();
    control->SetOrientation(orientation);
    control->SetSource("bar.pel");
    control->SetThumbSource("thumb.pel");
    control->SetButtonSource("button.pel");
    control->SetMax(max);
    control->SetAlpha(255);
    control->SetOnNotify("p:notify");
    control->SetOnHold("p:hold");
    control->SetOnRelease("p:release");
    w.TakeEvents();
    return control;
  }
  // Only the events of the slider's own labels.
  std::vector<std::string> Own(const std::vector<std::string>& events) {
    std::vector<std::string> own;
    for (const std::string& e : events) {
      // rfind with position 0 is a prefix test: only names starting with "p:" pass.
      if (e.rfind("p:", 0) == 0) own.push_back(e);
    }
    return own;
  }

  test::TDrawnWorld w;
};

struct SizeCase {
  bool scrollbar;
  std::uint8_t orientation;
  std::int32_t bar_size;
  bool with_bar;
  std::int32_t width;
  std::int32_t height;
};

TEST_F(SliderTest, SizeFollowsThePicturesOrientationAndBarSize) {
  // Horizontal slider: bar 20 plus thumb 4 plus two 4-wide buttons is 32, and the height is the
  // tallest part, the thumb's 10. Vertical: bar 6 + thumb 10 + two 8-high buttons is 32. A scroll
  // bar adds no thumb length (20 + 8 = 28). A positive BARSIZE replaces the bar's length, a
  // negative one counts as none, and with no bar picture the control is 0 x 0.
  const SizeCase cases[] = {
      {false, 0, 0, true, 20 + 4 + 2 * 4, 10}, {false, 1, 0, true, 20, 6 + 10 + 2 * 8},
      {true, 0, 0, true, 20 + 2 * 4, 10},      {true, 1, 0, true, 20, 6 + 2 * 8},
      {false, 0, 50, true, 50 + 4 + 8, 10},    {false, 1, 50, true, 20, 50 + 10 + 16},
      {true, 1, 50, true, 20, 50 + 16},        {false, 0, 0, false, 0, 0},
      {false, 0, -5, true, 32, 10},
  };
  for (const SizeCase& c : cases) {
    TVornSlider* s = c.scrollbar ? w.Make<TVornScrollbar>() : w.Make<TVornSlider>();
    s->SetOrientation(c.orientation);
    s->SetBarSize(c.bar_size);
    if (c.with_bar) s->SetSource("bar.pel");
    s->SetThumbSource("thumb.pel");
    s->SetButtonSource("button.pel");
    EXPECT_EQ(s->GetWidth(), c.width) << c.scrollbar << " " << int{c.orientation} << " " << c.bar_size;
    EXPECT_EQ(s->GetHeight(), c.height) << c.scrollbar << " " << int{c.orientation} << " " << c.bar_size;
  }
}

// Horizontal layout, 32 x 10: button 0 sits at x 0, y (10 - 8) / 2 = 1. The bar starts after the
// button plus half the thumb (4 + 2) at y (10 - 6) / 2 = 2. The thumb's left edge is the button
// width plus the position (4 + 10), and button 1 sits at 32 - 4 = 28.
TEST_F(SliderTest, LayoutOfThePartsInBothOrientations) {
  TVornSlider* h = Make();
  h->SetValue(5);  // p = 5 / 10 x 20 = 10
  EXPECT_EQ(h->Position(), 10);
  EXPECT_EQ(h->BarRect().left, 4 + 2);
  EXPECT_EQ(h->BarRect().top, 2);
  EXPECT_EQ(h->ThumbRect().left, 4 + 10);
  EXPECT_EQ(h->ButtonRect(0).left, 0);
  EXPECT_EQ(h->ButtonRect(0).top, 1);
  EXPECT_EQ(h->ButtonRect(1).left, 28);

  // Vertical layout, 20 x 32: the bar sits below the 8-high button plus half the thumb (8 + 5).
  // The thumb's bottom-most top is 8 + 6, raised by the position, and the thumb is centred across
  // at (20 - 4) / 2 = 8. Button 1 ends at the bottom, 32 - 8.
  TVornSlider* v = Make(1);
  v->SetValue(5);  // p = 5 / 10 x 6 = 3: the thumb stands 3 above the bottom position
  EXPECT_EQ(v->BarRect().top, 8 + 5);
  EXPECT_EQ(v->ThumbRect().top, 8 + 6 - 3);
  EXPECT_EQ(v->ThumbRect().left, 8);
  EXPECT_EQ(v->ButtonRect(1).top, 32 - 8);

  // A scroll bar's thumb runs inside the bar, so it travels the bar size less the thumb length,
  // and the bar starts right after the button.
  auto* sb = Make<TVornScrollbar>(1, 100);
  sb->SetBarSize(40);
  sb->SetValue(50);  // p = 50 / 100 x (40 - 10) = 15, running downward
  EXPECT_EQ(sb->BarRect().top, 8);
  EXPECT_EQ(sb->ThumbRect().top, 8 + 15);
}

// SetValue keeps 15, but GetValue and Position clamp it into 0..10, so the thumb stands at the
// full bar length of 20.
TEST_F(SliderTest, ValueIsStoredAsSetAndReadClamped) {
  TVornSlider* s = Make();
  s->SetValue(15);
  EXPECT_EQ(s->GetValue(), 10);
  EXPECT_EQ(s->StoredValue(), 15);
  EXPECT_EQ(s->Position(), 20);
  s->SetValue(-3);
  EXPECT_EQ(s->GetValue(), 0);
  // A slider has no LARGECHANGE; construction leaves SMALLCHANGE 0.
  EXPECT_EQ(s->GetSmallChange(), 0);
  s->SetLargeChange(7);
  // A slider does not take the large change: after setting 7 it reports 1, while a new scroll bar
  // reports 0.
  EXPECT_EQ(s->GetLargeChange(), 1);
  EXPECT_EQ(w.Make<TVornScrollbar>()->GetLargeChange(), 0);
}

// Value 5 on the 20-wide bar at x 6..25, y 2..7: the fill covers the first 10 columns (6..15) and
// the thumb stands at x 14..17. x 26 is background (0), and (1, 0) lies above the button, whose
// top is y 1.
TEST_F(SliderTest, PaintsFillRestThumbAndButtons) {
  TVornSlider* s = Make();
  s->SetValue(5);
  w.PaintAll();
  EXPECT_EQ(w.At(6, 3), kFilled);    // bar start
  EXPECT_EQ(w.At(13, 3), kFilled);   // just before the thumb
  EXPECT_EQ(w.At(18, 3), kEmpty);    // after the thumb, past p = 10
  EXPECT_EQ(w.At(25, 7), kEmpty);    // bar end
  EXPECT_EQ(w.At(26, 3), 0);         // after the bar
  EXPECT_EQ(w.At(15, 0), kThumbCells[0]);
  EXPECT_EQ(w.At(1, 1), kButtonCells[0]);
  EXPECT_EQ(w.At(30, 8), kButtonCells[3]);
  EXPECT_EQ(w.At(1, 0), 0);

  // Vertical: the fill lies at the bottom of the bar.
  s->SetOrientation(1);  // 20 x 32, bar y 13..19
  s->SetValue(5);
  w.PaintAll();
  EXPECT_EQ(w.At(0, 18), kFilled);
  EXPECT_EQ(w.At(0, 13), kEmpty);
}

// With max 0 the position is 0 whatever the value, no thumb is drawn, and the buttons neither
// light on hover nor take a press.
TEST_F(SliderTest, AnEmptyRangeHasNoThumbAndTakesNoPress) {
  TVornSlider* s = Make(0, 0);
  s->SetValue(3);
  EXPECT_EQ(s->Position(), 0);
  w.PaintAll();
  EXPECT_EQ(w.At(5, 0), 0);  // no thumb
  w.Move(29, 4);
  w.Step();
  EXPECT_EQ(s->ButtonState(1), 0);
  w.Press();
  EXPECT_TRUE(Own(w.Step()).empty());
  EXPECT_EQ(s->MouseState(), TVornSlider::kIdle);
}

// Max 1000 and small change 1: hovering the second button gives state 1, and a press steps once at
// once (notify code 33, value 1) and shows state 2.
TEST_F(SliderTest, HeldButtonStepsAtOnceAfter300MsThenEvery50Ms) {
  TVornSlider* s = Make(0, 1000);
  s->SetSmallChange(1);
  w.Move(29, 4);
  w.Step();
  ASSERT_EQ(s->ButtonState(1), 1);
  w.Press();
  EXPECT_EQ(Own(w.Step()), (std::vector<std::string>{"p:notify 33 1"}));
  EXPECT_EQ(s->ButtonState(1), 2);
  std::vector<int> changes;
  for (int frame = 1; frame <= 38; ++frame) {
    const std::int32_t before = s->GetValue();
    w.Step();
    if (s->GetValue() != before) changes.push_back(frame);
  }
  // 16 ms frames: the first frame at or past 300 ms, then one step per 50 ms at most.
  EXPECT_EQ(changes, (std::vector<int>{19, 22, 25, 29, 32, 35, 38}));
  // Off the button: no steps, and the button shows 0 from the next due repeat.
  w.Move(10, 4);
  const std::int32_t held = s->GetValue();
  for (int frame = 0; frame < 10; ++frame) w.Step();
  EXPECT_EQ(s->GetValue(), held);
  EXPECT_EQ(s->ButtonState(1), 0);
  w.Release();
  w.Step();
  EXPECT_EQ(s->MouseState(), TVornSlider::kIdle);
}

// At value 0 the thumb's left edge is 4 + 0, so (5, 5) is on it. Pressing posts the hold label and
// dragging posts the notify label with each new value.
TEST_F(SliderTest, ThumbDragPostsHoldValuesAndRelease) {
  TVornSlider* s = Make();
  w.Move(5, 5);  // thumb at 4..7
  w.Step();
  ASSERT_EQ(s->ThumbState(), 1);
  w.Press();
  EXPECT_EQ(Own(w.Step()), (std::vector<std::string>{"p:hold 135"}));
  EXPECT_EQ(s->ThumbState(), 2);
  w.Move(15, 5);  // value = nearest(10 x (15 - 6 + 1) / 20) = 5
  EXPECT_EQ(Own(w.Step()), (std::vector<std::string>{"p:notify 33 5"}));
  w.Move(16, 5);  // 5.5 rounds to even: 6
  EXPECT_EQ(Own(w.Step()), (std::vector<std::string>{"p:notify 33 6"}));
  // The vertical move doesn't matter and 10 x (17 - 6 + 1) / 20 = 6 is unchanged, so no notify is
  // posted.
  w.Move(17, 9);  // 6 again: no event
  EXPECT_TRUE(Own(w.Step()).empty());
  // Far past the bar the value clamps to max, 10.
  w.Move(300, 9);
  EXPECT_EQ(Own(w.Step()), (std::vector<std::string>{"p:notify 33 10"}));
  w.Release();
  EXPECT_EQ(Own(w.Step()), (std::vector<std::string>{"p:release 136"}));
  EXPECT_EQ(s->ThumbState(), 0);
}

TEST_F(SliderTest, SliderBarPressJumpsScrollbarTrackPagesToThePointer) {
  TVornSlider* s = Make();
  // On a slider a bar press jumps straight to the pointer, posting hold and then the new value in
  // one step.
  w.Move(21, 3);  // bar 6..25: nearest(10 x 15 / 20) = 8 (7.5 to even)
  w.Step();
  w.Press();
  EXPECT_EQ(Own(w.Step()), (std::vector<std::string>{"p:hold 135", "p:notify 33 8"}));
  w.Release();
  w.Step();
  s->DeleteObject();

  auto* sb = Make<TVornScrollbar>(0, 100);
  sb->SetLargeChange(10);
  // Bar 4..23, thumb 4 wide at 4 + nearest(v x 16 / 100).
  w.Move(20, 3);
  w.Step();
  w.Press();
  EXPECT_EQ(Own(w.Step()), (std::vector<std::string>{"p:notify 33 10"}));
  EXPECT_EQ(sb->MouseState(), TVornSlider::kTrackToMax);
  EXPECT_TRUE(sb->TrackPressed());
  for (int frame = 0; frame < 60; ++frame) w.Step();
  // It pages while the thumb's end lies at or before the pointer: 70 ends at 19, 80 at 21.
  EXPECT_EQ(sb->GetValue(), 80);
  EXPECT_FALSE(sb->TrackPressed());
  w.Release();
  w.Step();
  EXPECT_EQ(sb->MouseState(), TVornSlider::kIdle);
}

// Pixels whose alpha is 0 take no hit, so a press there is ignored. On an opaque column a bar
// press maps column c to nearest(10 x c / 20): column 14 gives 7.
TEST_F(SliderTest, TransparentBarPixelsAreNoHit) {
  TVornSlider* s = Make();
  s->SetSource("maskbar.pel");
  w.Move(8, 3);  // column 2 of the bar: transparent
  w.Step();
  w.Press();
  EXPECT_TRUE(Own(w.Step()).empty());
  w.Release();
  w.Step();
  w.Move(20, 3);  // column 14: opaque
  w.Step();
  w.Press();
  EXPECT_EQ(Own(w.Step()), (std::vector<std::string>{"p:hold 135", "p:notify 33 7"}));
  EXPECT_EQ(s->GetValue(), 7);
}

// A paused slider's thumb takes no hover, so the press at (7, 5) counts as a bar press and the
// control goes into kDragging.
TEST_F(SliderTest, PausedThumbAndButtonsTakeNoHoverButTheBarStillActs) {
  TVornSlider* s = Make();
  s->SetPaused(true);
  w.Move(7, 5);  // on the thumb and on the bar
  w.Step();
  EXPECT_EQ(s->ThumbState(), 0);
  w.Press();
  w.Step();
  // The thumb takes no hover: the press counts as one on the bar.
  EXPECT_EQ(s->MouseState(), TVornSlider::kDragging);
}

struct KeyCase {
  bool scrollbar;
  std::uint8_t orientation;
  int key;
  std::int32_t expected;
};

// Keys act only with SetHandleKey and focus. A horizontal slider and scroll bar raise the value
// with Right, and a vertical slider with Up. A vertical scroll bar runs the other way: Down raises
// and Up lowers. A key off the control's axis, like Up on a horizontal slider, changes nothing.
TEST_F(SliderTest, KeysByOrientationAndKind) {
  const KeyCase cases[] = {
      {false, 0, platform::kVkRight, 6}, {false, 0, platform::kVkLeft, 4}, {false, 1, platform::kVkUp, 6},
      {false, 1, platform::kVkDown, 4},  {true, 0, platform::kVkRight, 6}, {true, 1, platform::kVkDown, 6},
      {true, 1, platform::kVkUp, 4},     {false, 0, platform::kVkUp, 5},
  };
  for (const KeyCase& c : cases) {
    TVornSlider* s = c.scrollbar ? Make<TVornScrollbar>(c.orientation) : Make(c.orientation);
    s->SetSmallChange(1);
    s->SetValue(5);
    s->SetHandleKey(true);
    w.Scene().SetFocusedControl(s);
    w.Scene().SetKeyDown(c.key, true);
    w.Step();
    w.Scene().SetKeyDown(c.key, false);
    w.Step();
    EXPECT_EQ(s->GetValue(), c.expected) << c.scrollbar << " " << int{c.orientation} << " " << c.key;
    s->DeleteObject();
  }
}

// The range spans the whole int32 width, yet the value at max maps to the full bar position 20. A
// button step of the largest small change leaves the value at max rather than wrapping.
TEST_F(SliderTest, ExtremeValuesNeitherOverflowNorDivideByZero) {
  TVornSlider* s = Make(0, std::numeric_limits<std::int32_t>::max());
  s->SetMin(std::numeric_limits<std::int32_t>::min());
  s->SetValue(std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(s->Position(), 20);
  s->SetSmallChange(std::numeric_limits<std::int32_t>::max());
  s->SetBarSize(std::numeric_limits<std::int32_t>::max());
  w.PaintAll();
  w.Move(29, 4);
  w.Step();
  w.Press();
  w.Step();
  w.Release();
  w.Step();
  EXPECT_EQ(s->GetValue(), std::numeric_limits<std::int32_t>::max());
  // A scroll bar whose thumb is as long as its bar cannot be dragged.
  s->DeleteObject();
  // A bar size of 4 equals the thumb length, leaving no travel, so dragging far to the right keeps
  // the value at 0.
  auto* sb = Make<TVornScrollbar>(0, 10);
  sb->SetBarSize(4);
  w.Move(sb->ThumbRect().left + 1, 5);
  w.Step();
  w.Press();
  w.Step();
  w.Move(300, 5);
  w.Step();
  EXPECT_EQ(sb->GetValue(), 0);
}

// ---- record ----

using test::RecordBytes;

// The slider fields of each version, spelled out by hand.
std::vector<std::uint8_t> SliderFields(std::int32_t version, bool scrollbar) {
  RecordBytes r;
  r.Str("bar.pel").Str("thumb.pel").Str("button.pel");  // sources
  r.I32(-5).I32(10).I32(15).I32(2).I32(200);            // min, max, value, small change, alpha
  r.U8(1).U8(1);                                         // paused, orientation
  r.Str("p:n").Str("p:h").Str("p:r").Str("p:i");         // notify, hold, release, idle
  if (version >= 119) r.U8(1);                           // capture mask
  if (version >= 128) r.I32(30);                         // bar size
  if (scrollbar) r.I32(4);                               // large change
  return r.bytes;
}

// The class bytes are wrapped as the single child of layer 0 in a scene record written for the
// given version, which the scene then loads.
void LoadScene(TVornBaseList& scene, std::uint8_t kind, std::int32_t version) {
  fixture::SavedScene saved;
  saved.width = test::TPictureWorld::kWidth;
  saved.height = test::TPictureWorld::kHeight;
  fixture::SavedComponent component;
  component.kind = kind;
  component.name = "s";
  component.class_bytes = SliderFields(version, kind == LT_SCROLLBAR);
  saved.layers[0].children.push_back(component);
  const std::vector<std::uint8_t> bytes = fixture::SceneRecordBytes(saved, version);
  TMemoryStream in;
  in.WriteBuffer(bytes.data(), bytes.size());
  in.SetPosition(0);
  scene.LoadFromStream(in, version);
}

class SliderRecordTest : public SliderTest, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(SliderRecordTest, HandWrittenRecordsOfEachVersion) {
  const std::int32_t version = GetParam();
  for (const std::uint8_t kind : {std::uint8_t{LT_SLIDER}, std::uint8_t{LT_SCROLLBAR}}) {
    LoadScene(w.Scene(), kind, version);
    auto* s = dynamic_cast<TVornSlider*>(w.Scene().FindControl("s"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetCompoType(), kind);
    EXPECT_EQ(s->GetThumbSource(), "thumb.pel");
    EXPECT_EQ(s->GetMin(), -5);
    EXPECT_EQ(s->StoredValue(), 15);
    EXPECT_EQ(s->GetValue(), 10);
    EXPECT_EQ(s->GetSmallChange(), 2);
    EXPECT_EQ(s->GetAlpha(), 200);
    EXPECT_TRUE(s->GetPaused());
    EXPECT_EQ(s->GetOrientation(), 1);
    EXPECT_EQ(s->GetOnRelease(), "p:r");
    EXPECT_EQ(s->GetOnIdle(), "p:i");
    // Versions before 119 load with the capture mask off and versions before 128 with no bar size.
    EXPECT_EQ(s->GetCaptureMask(), version >= 119);
    EXPECT_EQ(s->GetBarSize(), version >= 128 ? 30 : 0);
    // The size is computed again: vertical, bar 6 high or BARSIZE.
    const std::int32_t bar = version >= 128 ? 30 : 6;
    // The record sets vertical orientation, so the height is bar + thumb 10 + two 8-high buttons
    // for a slider, and bar + 16 for a scroll bar.
    EXPECT_EQ(s->GetHeight(), kind == LT_SLIDER ? bar + 10 + 16 : bar + 16);
    if (kind == LT_SCROLLBAR) {
      EXPECT_EQ(s->GetLargeChange(), 4);
    }

    // Saving writes the newest layout; reading it back gives the same object.
    TMemoryStream out;
    w.Scene().SaveToStream(out);
    out.SetPosition(0);
    w.Scene().LoadFromStream(out, 134);
    auto* again = dynamic_cast<TVornSlider*>(w.Scene().FindControl("s"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->StoredValue(), 15);
    EXPECT_EQ(again->GetBarSize(), version >= 128 ? 30 : 0);
  }
}

// A record before the capture mask, one before the bar size, and the newest layout.
INSTANTIATE_TEST_SUITE_P(Versions, SliderRecordTest, ::testing::Values(118, 127, 134));

TEST_F(SliderTest, TruncatedRecordIsAReadError) {
  fixture::SavedScene saved;
  fixture::SavedComponent component;
  component.kind = LT_SCROLLBAR;
  component.name = "s";
  component.class_bytes = SliderFields(134, true);
  // Dropping the last byte leaves the scroll bar's large change incomplete, and the scene load
  // must throw.
  component.class_bytes.pop_back();
  saved.layers[0].children.push_back(component);
  const std::vector<std::uint8_t> bytes = fixture::SceneRecordBytes(saved, 134);
  TMemoryStream in;
  in.WriteBuffer(bytes.data(), bytes.size());
  in.SetPosition(0);
  EXPECT_ANY_THROW(w.Scene().LoadFromStream(in, 134));
}

}  // namespace
}  // namespace vorn
