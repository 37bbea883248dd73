/*
 * Checks a wave component that shifts each row of what its descendants draw sideways by a rounded
 * sine offset. On each tick the drawn world's 16 ms advances time, and the phase falls by 256
 * units per delay, with the leftover time kept as a remainder. Offsets are worked out only for
 * rows that are on the layer. Descendants draw onto the wave's row surface unless an amplitude of
 * 0 sends them to the layer. Tests call Start before making components, add pictures to the world
 * before Start, and load records per saved-game version through a whole scene.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "components/drawn_control_fixture.h"
#include "components/record_bytes.h"
#include "components/vorn_base_list.h"
#include "components/vorn_images.h"
#include "components/vorn_wave.h"
#include "engine/engine_values.h"
#include "fixture/scene_record_writer.h"
#include "foundation/stream.h"
#include "graphics/dibx_wave.h"

namespace vorn {
namespace {

using test::Rgb;
using test::TRgb;

// Offset of row i at phase p, computed here from the rule.
std::int32_t Expected(std::int32_t amp, std::int32_t phase, std::int64_t i, std::int32_t wave_len) {
  // The rule is amp × sin(2π·phase/256 + 2π·row/wavelength), rounded to the nearest integer, so
  // the phase is in 256ths of a full turn.
  return static_cast<std::int32_t>(std::nearbyint(
      amp * std::sin(2 * std::numbers::pi * phase / 256 + 2 * std::numbers::pi * static_cast<double>(i) / wave_len)));
}

class WaveTest : public ::testing::Test {
 protected:
  // The default 20 × 120 size gives the row surface 120 offsets, one per row.
  TVornWave* Make(std::int32_t width = 20, std::int32_t height = 120) {
    auto* wave = w.Make<TVornWave>();
    wave->SetWidth(width);
    wave->SetHeight(height);
    return wave;
  }
  void Start() { w.Start(); }
  test::TDrawnWorld w{16};
};

TEST_F(WaveTest, DefaultsAndSetters) {
  Start();
  TVornWave* wave = Make();
  EXPECT_EQ(wave->GetCompoType(), LT_WAVE);
  EXPECT_EQ(wave->GetAmp(), 10);
  EXPECT_EQ(wave->GetWaveLen(), 200);
  EXPECT_EQ(wave->GetDelay(), 2000);
  EXPECT_TRUE(wave->GetPlaying());
  wave->SetAmp(-7);
  EXPECT_EQ(wave->GetAmp(), -7);
  wave->SetWaveLen(0);
  wave->SetDelay(-5);
  // Wavelength and delay setters raise values below 1 to 1, but a negative amplitude is kept as
  // set.
  EXPECT_EQ(wave->GetWaveLen(), 1);
  EXPECT_EQ(wave->GetDelay(), 1);
  EXPECT_EQ(wave->RowSurface().Offsets().size(), 120u) << "one offset per row";
  // Pausing only clears GetPlaying; the next test shows that the phase still moves.
  wave->SetPaused(true);
  EXPECT_FALSE(wave->GetPlaying());
}

TEST_F(WaveTest, PhaseFallsBy256UnitsPerDelay) {
  Start();
  TVornWave* wave = Make();
  // One tick is 16 × 256 = 4096 units; against delay 2000 that is 2 steps with remainder 96, so
  // the phase goes 0 − 2 → 254.
  wave->Tick();
  EXPECT_EQ(wave->Phase(), 254);
  EXPECT_EQ(wave->Remainder(), 96);
  const int layer_rows = w.Scene().ActiveLayer()->GetSurface()->GetHeight();
  for (int i = 0; i < layer_rows; ++i) {
    EXPECT_EQ(wave->RowSurface().Offsets()[static_cast<std::size_t>(i)], Expected(10, 254, i, 200)) << i;
  }
  TVornWave* short_wave = Make();
  short_wave->SetWaveLen(40);
  short_wave->Tick();
  // With wavelength 40, row 20 is π further on, so its sine is the negation of row 0's.
  EXPECT_EQ(short_wave->RowSurface().Offsets()[20], -short_wave->RowSurface().Offsets()[0]) << "half a wavelength on";
  for (int i = 1; i < 125; ++i) wave->Tick();  // 125 x 16 ms = 2000 ms
  // After 125 ticks, 125 × 4096 = 512000 units divide by 2000 into exactly 256 steps: one full
  // turn, with no remainder.
  EXPECT_EQ(wave->Phase(), 0);
  EXPECT_EQ(wave->Remainder(), 0);
}

// Rows off the layer never show: a wave far taller than the screen works out only the rows on it,
// and rows that come onto the layer are worked out at the next tick, even one that moves no phase.
TEST_F(WaveTest, OnlyRowsOnTheLayerAreWorkedOut) {
  Start();
  const int layer_rows = w.Scene().ActiveLayer()->GetSurface()->GetHeight();
  // The wave is three layer heights tall with its top one layer height above it, so only the
  // middle third is on screen.
  TVornWave* wave = Make(20, layer_rows * 3);
  wave->SetTop(-layer_rows);
  wave->Tick();
  ASSERT_EQ(wave->Phase(), 254);
  const std::vector<std::int32_t>& offsets = wave->RowSurface().Offsets();
  auto expected = [&](int row) { return Expected(10, wave->Phase(), row, 200); };
  for (int i = 0; i < layer_rows; ++i) EXPECT_EQ(offsets[static_cast<std::size_t>(i)], 0) << i;
  for (int i = layer_rows; i < 2 * layer_rows; ++i) EXPECT_EQ(offsets[static_cast<std::size_t>(i)], expected(i)) << i;
  for (int i = 2 * layer_rows; i < 3 * layer_rows; ++i) EXPECT_EQ(offsets[static_cast<std::size_t>(i)], 0) << i;
  // Now 4096 / 1000000 is 0 steps, so any newly filled offsets come from the move alone.
  wave->SetDelay(1000000);  // a 16 ms tick moves no phase
  // Moving the top up another layer height brings the last third onto the layer.
  wave->SetTop(-2 * layer_rows);
  wave->Tick();
  ASSERT_EQ(wave->Phase(), 254);
  for (int i = 2 * layer_rows; i < 3 * layer_rows; ++i) EXPECT_EQ(offsets[static_cast<std::size_t>(i)], expected(i)) << i;
}

TEST_F(WaveTest, PausedKeepsMovingAniPausedStops) {
  Start();
  TVornWave* wave = Make();
  wave->SetPaused(true);
  wave->Tick();
  EXPECT_EQ(wave->Phase(), 254);
  // Only the animation pause freezes the phase at 254.
  wave->SetAniPaused(true);
  wave->Tick();
  EXPECT_EQ(wave->Phase(), 254);
}

TEST_F(WaveTest, DescendantsDrawOnTheRowSurfaceUnlessTheAmplitudeIs0) {
  Start();
  TVornWave* wave = Make();
  auto* child = w.Make<TVornWave>();
  child->SetParent(wave);
  auto* grandchild = w.Make<TVornControl>();
  grandchild->SetParent(child);
  // The child wave has its default amplitude, so the parent's row surface is where it draws.
  EXPECT_EQ(child->GetSurface(), &wave->RowSurface());
  wave->SetAmp(0);
  // With the parent's amplitude at 0, the child skips the row surface and draws straight onto the
  // layer.
  EXPECT_EQ(child->GetSurface(), w.Scene().ActiveLayer()->GetSurface());
  EXPECT_EQ(grandchild->GetSurface(), &child->RowSurface());
  child->SetAmp(0);
  EXPECT_EQ(grandchild->GetSurface(), w.Scene().ActiveLayer()->GetSurface()) << "not nothing: the layer's";
  // A wave inside a wave draws onto the layer with its own offsets.
  child->Tick();
  EXPECT_EQ(child->RowSurface().GetInnerSurface(), w.Scene().ActiveLayer()->GetSurface());
}

TEST_F(WaveTest, InvalidationIsWidenedByTheAmplitudeEitherSign) {
  Start();
  for (const std::int32_t amp : {6, -6}) {
    // The wave spans x 20..30; the child below sits at x 22..25 inside it.
    TVornWave* wave = Make(10, 8);
    wave->SetLeft(20);
    wave->SetTop(5);
    wave->SetAmp(amp);
    auto* child = w.Make<TVornControl>();
    child->SetParent(wave);
    child->SetBounds(2, 1, 3, 2);
    // The world is cleared before each Invalidate, so the one dirty rectangle checked is the one
    // that call adds.
    w.world.Clear(0);
    child->Invalidate();
    TClipList& dirty = w.Scene().ActiveLayer()->DirtyRects();
    ASSERT_EQ(dirty.Count(), 1);
    const TRect child_rect = dirty.GetRect(0);
    // The rectangle must reach |amp| = 6 pixels past each side whatever the sign, since offsets
    // range over ±amp.
    EXPECT_LE(child_rect.left, 22 - 6);
    EXPECT_GE(child_rect.right, 25 + 6);
    w.world.Clear(0);
    wave->Invalidate();
    ASSERT_EQ(dirty.Count(), 1);
    EXPECT_LE(dirty.GetRect(0).left, 20 - 6);
    EXPECT_GE(dirty.GetRect(0).right, 30 + 6);
    wave->DeleteObject();
  }
}

// A 32-pixel-wide picture split into 4-pixel bands gives exactly the eight colours below, so px /
// kStripe stays in 0..7.
constexpr int kStripe = 4;
const TRgb kStripes[] = {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255), Rgb(255, 255, 0),
                         Rgb(0, 255, 255), Rgb(255, 0, 255), Rgb(128, 128, 128), Rgb(255, 255, 255)};

TEST_F(WaveTest, PictureRowsAreMovedByTheirOffsets) {
  test::TPictureFrame stripes;
  stripes.width = 32;
  stripes.height = 20;
  stripes.colour = [](int x, int) { return kStripes[x / kStripe]; };
  w.world.AddPicture("stripes.pel", {stripes});
  Start();
  TVornWave* wave = Make(40, 30);
  wave->SetLeft(12);
  wave->SetTop(4);
  wave->SetAmp(5);
  wave->SetWaveLen(17);
  auto* picture = w.Make<TVornImages>();
  picture->SetParent(wave);
  picture->SetSource("stripes.pel");
  picture->SetLeft(4);
  for (int i = 0; i < 3; ++i) wave->Tick();
  const std::int32_t phase = wave->Phase();
  // Three ticks make 12288 units, which is 6 steps of delay 2000, so the phase is 256 − 6 = 250.
  EXPECT_EQ(phase, 250);
  const TRgb background = 0;  // the layer's colour
  w.PaintAll(background);
  for (int y = 0; y < test::TPictureWorld::kHeight; ++y) {
    for (int x = 0; x < test::TPictureWorld::kWidth; ++x) {
      TRgb expected = background;
      const int row = y - 4;
      // The wave is 40 wide from x 12 and 30 tall from y 4; outside that box only the background
      // shows.
      const bool in_wave = x >= 12 && x < 52 && row >= 0 && row < 30;
      if (in_wave && row < 20) {
        // The picture sits 4 pixels into the wave, at x 16, and a row shifted by offset o shows
        // picture column x − 16 − o.
        const int px = x - 16 - Expected(5, phase, row, 17);
        if (px >= 0 && px < 32) expected = kStripes[px / kStripe];
      }
      ASSERT_EQ(w.At(x, y), expected) << x << "," << y;
    }
  }
  // Moving the wave's parent moves the rows with it.
  wave->SetAmp(0);
  w.PaintAll(background);
  // Unshifted, picture column 0 lands at x 16 on the wave's top row, y 4.
  EXPECT_EQ(w.At(16, 4), kStripes[0]) << "amplitude 0 draws straight on the layer";
}

std::vector<std::uint8_t> WaveFields(std::int32_t amp, std::int32_t wave_len, std::int32_t delay,
                                     std::int32_t version) {
  test::RecordBytes r;
  r.I32(amp).I32(wave_len).I32(delay);
  // Records of version 103 and earlier end after the delay; from 104 they also hold the idle
  // script and the paused flag.
  if (version > 103) r.Str("p.vsb:idle").U8(1);
  return r.bytes;
}

TVornWave* LoadWave(TVornBaseList& scene, const std::vector<std::uint8_t>& fields, std::int32_t version) {
  fixture::SavedScene saved;
  saved.width = test::TPictureWorld::kWidth;
  saved.height = test::TPictureWorld::kHeight;
  fixture::SavedComponent component;
  component.kind = LT_WAVE;
  component.name = "wave";
  component.control.left = 3;
  component.control.top = 6;
  component.control.width = 10;
  component.control.height = 12;
  component.class_bytes = fields;
  // The wave is the only child of layer 0, placed at 3,6 with size 10 × 12; that height sets how
  // many offsets it gets.
  saved.layers[0].children.push_back(component);
  const std::vector<std::uint8_t> bytes = fixture::SceneRecordBytes(saved, version);
  TMemoryStream in;
  in.WriteBuffer(bytes.data(), bytes.size());
  in.SetPosition(0);
  scene.LoadFromStream(in, version);
  // This gives null if the loaded control named "wave" is not a wave.
  return dynamic_cast<TVornWave*>(scene.FindControl("wave"));
}

TEST_F(WaveTest, RecordOfEachVersion) {
  Start();
  for (const std::int32_t version : {103, 104, 134}) {
    TVornWave* wave = LoadWave(w.Scene(), WaveFields(-4, 50, 300, version), version);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->GetAmp(), -4);
    EXPECT_EQ(wave->GetWaveLen(), 50);
    EXPECT_EQ(wave->GetDelay(), 300);
    // Version 103 has no paused byte, so the default false stays; the later records write 1.
    EXPECT_EQ(wave->GetPaused(), version > 103);
    EXPECT_EQ(wave->GetOnIdle(), version > 103 ? "p.vsb:idle" : "");
    EXPECT_EQ(wave->RowSurface().Offsets().size(), 12u);
    if (version == 134) {
      TMemoryStream out;
      w.Scene().SaveToStream(out);
      const auto* data = static_cast<const std::uint8_t*>(out.Memory());
      const std::vector<std::uint8_t> written(data, data + out.Size());
      const std::vector<std::uint8_t> fields = WaveFields(-4, 50, 300, version);
      // The saved scene must contain the class fields in the same order and encoding they were
      // read in.
      EXPECT_NE(std::search(written.begin(), written.end(), fields.begin(), fields.end()), written.end());
    }
  }
}

TEST_F(WaveTest, ASavedDelayAndWavelengthOf0ReadBackAndTickAs1) {
  Start();
  TVornWave* wave = LoadWave(w.Scene(), WaveFields(3, 0, 0, 134), 134);
  ASSERT_NE(wave, nullptr);
  // Loading keeps the saved zeros as they are; only ticking treats them as 1.
  EXPECT_EQ(wave->GetWaveLen(), 0);
  EXPECT_EQ(wave->GetDelay(), 0);
  wave->Tick();  // 16 x 256 steps of delay 1
  // Delay 1 turns 4096 units into 4096 steps, a whole number of turns, so the phase is 0.
  EXPECT_EQ(wave->Phase(), static_cast<std::int32_t>(((0 - 16 * 256) % 256 + 256) % 256));
  EXPECT_EQ(wave->Remainder(), 0);
  for (std::size_t i = 0; i < wave->RowSurface().Offsets().size(); ++i) {
    // A wavelength of 1 makes the row term a whole turn, so every row gets the same offset, the
    // one for the phase alone.
    EXPECT_EQ(wave->RowSurface().Offsets()[i], Expected(3, wave->Phase(), static_cast<std::int64_t>(i), 1)) << i;
  }
}

TEST_F(WaveTest, NegativeDelayFollowsTheArithmetic) {
  Start();
  TVornWave* wave = LoadWave(w.Scene(), WaveFields(3, 10, -1000, 134), 134);
  ASSERT_NE(wave, nullptr);
  // Division truncates toward zero: 4096 / −1000 is −4 and 4096 % −1000 is 96, so the phase rises
  // 0 + 4 = 4.
  wave->Tick();  // t = 4096: steps -4, remainder 96
  EXPECT_EQ(wave->Phase(), 4);
  EXPECT_EQ(wave->Remainder(), 96);
}

}  // namespace
}  // namespace vorn
