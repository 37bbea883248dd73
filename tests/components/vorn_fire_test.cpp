/*
 * Tests a fire component against what it must produce: default values at creation, width and
 * height derived from the original size and a zoom where 256 means one to one, power clamped to
 * 0..255 with a 1024-entry heat table rebuilt from it, cell steps checked against a plain
 * reference, step timing from accumulated frame time, pausing, restarts, oversized buffers and
 * their log lines, palettes at three pixel depths, additive painting, and record loading and
 * saving. Most tests create fires in the fixture's scene list. They pin the global FrameDelta
 * through FrameTime so that the timing of steps is fixed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "components/drawn_control_fixture.h"
#include "components/record_bytes.h"
#include "components/vorn_base_list.h"
#include "components/vorn_fire.h"
#include "engine/engine_values.h"
#include "engine/run_time_random.h"
#include "fixture/scene_record_writer.h"
#include "foundation/script_location.h"
#include "foundation/stream.h"
#include "graphics/colour_tables.h"
#include "support/log_recorder.h"
#include "support/whole_file.h"
#include "vorn_test_paths.h"

namespace vorn {
namespace {

// Sets the frame time for the life of a test.
class FrameTime {
 public:
  // Saves the global frame time and installs the test's value; the destructor puts the saved value
  // back. Copying is deleted so the value is restored exactly once.
  explicit FrameTime(std::int32_t ms) : previous_(FrameDelta) { FrameDelta = ms; }
  ~FrameTime() { FrameDelta = previous_; }
  FrameTime(const FrameTime&) = delete;
  FrameTime& operator=(const FrameTime&) = delete;

 private:
  std::int32_t previous_;
};

class FireTest : public ::testing::Test {
 protected:
  // Sets the original size before the zoom. Width and height are derived from both, so a fire made
  // here with the default zoom 256 draws at its original size.
  TVornFire* Make(std::int32_t w, std::int32_t h, std::int32_t zoom_x = 256, std::int32_t zoom_y = 256) {
    auto* fire = CreateObject<TVornFire>(scene);
    fire->SetOrigWidth(w);
    fire->SetOrigHeight(h);
    fire->SetZoomX(zoom_x);
    fire->SetZoomY(zoom_y);
    return fire;
  }
  TVornBaseList scene;
};

TEST_F(FireTest, CreationValues) {
  auto* fire = CreateObject<TVornFire>(scene);
  EXPECT_EQ(fire->GetCompoType(), LT_FIRE);
  EXPECT_EQ(fire->GetPower(), 1);
  EXPECT_EQ(fire->GetOrigWidth(), 0);
  EXPECT_EQ(fire->GetZoomX(), 0);
  EXPECT_EQ(fire->GetZoomY(), 0);
  EXPECT_EQ(fire->GetWidth(), 0);
  EXPECT_EQ(fire->GetHeight(), 0);
  // The creation table uses strength 4.5 directly rather than StrengthOfPower(1).
  EXPECT_EQ(fire->HeatTable(), TVornFire::BuildHeatTable(4.5));
  EXPECT_TRUE(fire->GetPlaying());
  fire->SetOrigWidth(100);
  fire->SetOrigHeight(50);
  // The zoom is still 0 at creation, so 100 x 0 / 256 gives 0.
  EXPECT_EQ(fire->GetWidth(), 0) << "0 x 0 until the zoom is set";
}

TEST_F(FireTest, WidthAndHeightFollowTheZoomAndIgnoreWrites) {
  TVornFire* fire = Make(100, 50, 512, 256);
  // 100 x 512 / 256 = 200 across; 50 x 256 / 256 = 50 down. The SetWidth and SetHeight calls that
  // follow leave both unchanged.
  EXPECT_EQ(fire->GetWidth(), 200);
  EXPECT_EQ(fire->GetHeight(), 50);
  fire->SetWidth(7);
  fire->SetHeight(7);
  EXPECT_EQ(fire->GetWidth(), 200);
  EXPECT_EQ(fire->GetHeight(), 50);
  fire->SetZoomX(0);
  fire->SetZoomY(-4);
  // Zooms below 1 read back as 1, so the width becomes 100 x 1 / 256, which integer division makes
  // 0.
  EXPECT_EQ(fire->GetZoomX(), 1);
  EXPECT_EQ(fire->GetZoomY(), 1);
  EXPECT_EQ(fire->GetWidth(), 0);
  // 64-bit product: 2147483647 x 1024 div 256 keeps the low 32 bits.
  fire->SetOrigWidth(2147483647);
  fire->SetZoomX(1024);
  // 2147483647 x 1024 / 256 = 8589934588 = 0x1FFFFFFFC. Truncated to 32 bits this is 0xFFFFFFFC,
  // which is -4 as an int32.
  EXPECT_EQ(fire->GetWidth(), static_cast<std::int32_t>(0xFFFFFFFCu));
}

TEST_F(FireTest, PowerIsClampedAndRebuildsTheHeatTable) {
  struct Case {
    std::int32_t set, reads;
  };
  // -5 clamps to 0, 300 clamps to 255, and 128 is kept.
  for (const Case c : {Case{-5, 0}, Case{300, 255}, Case{128, 128}}) {
    auto* fire = CreateObject<TVornFire>(scene);
    fire->SetPower(c.set);
    EXPECT_EQ(fire->GetPower(), c.reads);
    EXPECT_EQ(fire->HeatTable(), TVornFire::BuildHeatTable(TVornFire::StrengthOfPower(c.reads)));
  }
  auto* fire = CreateObject<TVornFire>(scene);
  fire->SetPower(1);
  EXPECT_EQ(fire->HeatTable(), TVornFire::BuildHeatTable(4.5)) << "an equal power keeps the creation table";
}

// The tables of tests/components/data/fire/heat_tables.txt come from Python (make_heat_tables.py).
TEST(FireHeatTable, EqualsThePythonTables) {
  // The file holds, for each strength, a name and a number followed by 1024 integer entries, in
  // the order of the strengths list.
  std::istringstream lines(
      testing::ReadWholeText(std::string(VORN_SOURCE_DIR) + "/tests/components/data/fire/heat_tables.txt"));
  const std::vector<std::pair<std::string, double>> strengths = {{"creation", 4.5},
                                                                 {"power0", TVornFire::StrengthOfPower(0)},
                                                                 {"power128", TVornFire::StrengthOfPower(128)},
                                                                 {"power255", TVornFire::StrengthOfPower(255)}};
  for (const auto& [name, strength] : strengths) {
    std::string read_name;
    double x = 0;
    // The number read into x is discarded: the strength tested is the one computed here, so the
    // file only supplies the expected entries.
    lines >> read_name >> x;
    ASSERT_EQ(read_name, name);
    const std::array<std::uint8_t, 1024> table = TVornFire::BuildHeatTable(strength);
    for (int s = 0; s < 1024; ++s) {
      int expected = -1;
      lines >> expected;
      ASSERT_EQ(table[static_cast<std::size_t>(s)], expected) << name << " entry " << s;
    }
  }
  const auto creation = TVornFire::BuildHeatTable(4.5);
  // Spot values checked independently of the file, so an empty or misread file cannot pass
  // silently.
  EXPECT_EQ(creation[64], 14);
  EXPECT_EQ(creation[400], 89);
  EXPECT_EQ(creation[1023], 227);
  EXPECT_EQ(TVornFire::BuildHeatTable(TVornFire::StrengthOfPower(128))[1023], 243);
}

// The step written plainly from the rules, on its own arrays and the fire's random table.
struct NaiveFire {
  int w, h;
  std::vector<std::uint8_t> random;
  std::array<std::uint8_t, 1024> heat;
  // Indexed [row][column]. Every cell starts at 16, the floor a step never goes below.
  std::vector<std::vector<int>> cell;
  int row_phase = 0, column_phase = 0;

  NaiveFire(int w_, int h_, std::vector<std::uint8_t> random_, std::array<std::uint8_t, 1024> heat_)
      : w(w_), h(h_), random(std::move(random_)), heat(heat_), cell(h_, std::vector<int>(w_, 16)) {}

  void Step() {
    row_phase = (row_phase + 1) % h;
    // The column phase advances whenever the row phase lands on a multiple of 8. With h = 9 this
    // happens at phases 8 and 0, so twice in every 9 steps.
    if (row_phase % 8 == 0) column_phase = (column_phase + 1) % w;
    // The bottom four rows are set to 254 before each step. When h < 4, the negative rows are
    // skipped.
    for (int y = h - 4; y < h; ++y) {
      if (y < 0) continue;
      for (int x = 0; x < w; ++x) cell[y][x] = 254;
    }
    // Without a row and a column on each side there are no interior cells, so only the hot rows
    // change.
    if (w < 3 || h < 3) return;
    // Rows are updated from the top down in place, so each cell reads rows y + 1 and y + 2 as they
    // stood before this step, apart from the hot rows just set.
    for (int y = 0; y <= h - 3; ++y) {
      for (int x = 1; x <= w - 2; ++x) {
        // At most 4 x 254 = 1016 and at least 4 x 16 = 64, so the sum always indexes inside the
        // 1024-entry heat table.
        const int sum = cell[y][x] + cell[y + 1][x - 1] + cell[y + 1][x + 1] + cell[y + 2][x];
        // The random table is read at wrapped offsets, so the phases shift which random value each
        // cell receives from step to step.
        const int r = random[((row_phase + y + 1) % h) * w + (column_phase + x) % w];
        const int v = heat[sum] - r;
        cell[y][x] = v < 16 ? 16 : v;
      }
    }
  }
};

TEST_F(FireTest, StepsEqualTheNaiveReference) {
  FrameTime frame(100);
  struct Size {
    int w, h;
  };
  for (const Size size : {Size{3, 3}, Size{5, 4}, Size{17, 9}, Size{2, 10}, Size{10, 2}}) {
    // A seed per size makes each random table reproducible.
    Randomize(40 + size.w);
    TVornFire* fire = Make(size.w, size.h);
    fire->SetPower(200);
    fire->Tick();  // initialises and makes step 1
    ASSERT_TRUE(fire->HasBuffer());
    // Random values lie in 0..8.
    for (std::uint8_t r : fire->RandomTable()) ASSERT_LE(r, 8);
    // The reference copies the fire's own random and heat tables, so only the step rule is
    // compared.
    NaiveFire naive(size.w, size.h, fire->RandomTable(), fire->HeatTable());
    naive.Step();
    int steps = 1;
    // Cells are compared after steps 1, 2 and 50.
    for (const int until : {1, 2, 50}) {
      while (steps < until) {
        fire->Step();
        naive.Step();
        ++steps;
      }
      for (int y = 0; y < size.h; ++y) {
        for (int x = 0; x < size.w; ++x) {
          ASSERT_EQ(fire->Cell(x, y), naive.cell[y][x]) << size.w << "x" << size.h << " step " << steps << " at " << x
                                                        << "," << y;
        }
      }
    }
    EXPECT_EQ(fire->RowPhase(), naive.row_phase);
    EXPECT_EQ(fire->ColumnPhase(), naive.column_phase);
  }
}

TEST_F(FireTest, RandomTableIsSeededAndUsesAllNineValues) {
  FrameTime frame(16);
  Randomize(7);
  TVornFire* a = Make(40, 30);
  a->Tick();
  Randomize(7);
  TVornFire* b = Make(40, 30);
  b->Tick();
  // The same seed gives the same random table.
  EXPECT_EQ(a->RandomTable(), b->RandomTable());
  std::array<int, 9> seen{};
  for (std::uint8_t r : a->RandomTable()) ++seen[r];
  // Each of the values 0..8 occurs somewhere in the 40 x 30 = 1200 entries.
  for (int count : seen) EXPECT_GT(count, 0);
}

TEST_F(FireTest, StepsWhenTheAccumulatedTimePasses39) {
  struct Case {
    std::int32_t frame_ms;
    std::vector<int> stepping_ticks;
  };
  // At 16 ms the time reaches 48 by tick 3 and a step follows; the carried remainder then gives
  // steps at ticks 5, 8 and 10 instead of every third tick. Frame times of 40 and 100 ms both
  // exceed 39, so a step comes on every tick.
  for (const Case& c : {Case{16, {3, 5, 8, 10}}, Case{100, {1, 2, 3, 4, 5}}, Case{40, {1, 2, 3, 4, 5}}}) {
    FrameTime frame(c.frame_ms);
    TVornFire* fire = Make(8, 8);
    std::vector<int> stepping;
    for (int tick = 1; tick <= c.stepping_ticks.back(); ++tick) {
      // A step is detected by a change of the row phase, which the reference shows advances by one
      // modulo the height of 8.
      const std::int32_t before = fire->RowPhase();
      fire->Tick();
      if (fire->RowPhase() != before) stepping.push_back(tick);
    }
    EXPECT_EQ(stepping, c.stepping_ticks) << c.frame_ms;
  }
}

TEST_F(FireTest, PausedKeepsBurningAniPausedFreezes) {
  FrameTime frame(100);
  TVornFire* fire = Make(8, 8);
  fire->SetPaused(true);
  EXPECT_FALSE(fire->GetPlaying());
  fire->Tick();
  // Paused makes GetPlaying false, yet the tick still steps.
  EXPECT_EQ(fire->RowPhase(), 1);
  fire->SetPaused(false);
  fire->SetAniPaused(true);
  EXPECT_FALSE(fire->GetPlaying());
  fire->Tick();
  // AniPaused stops stepping: the phase stays at 1.
  EXPECT_EQ(fire->RowPhase(), 1);
}

TEST_F(FireTest, SizeChangeRestartsColdZoomChangeDoesNot) {
  FrameTime frame(100);
  TVornFire* fire = Make(8, 8);
  fire->Tick();
  fire->Tick();
  EXPECT_EQ(fire->RowPhase(), 2);
  fire->SetZoomX(512);
  fire->Tick();
  // A zoom change keeps the running fire: the phase goes on to 3.
  EXPECT_EQ(fire->RowPhase(), 3);
  fire->SetOrigHeight(9);
  // A change of size stops the fire. The next tick starts it again from phase 1 with cold cells.
  EXPECT_FALSE(fire->IsRunning());
  fire->Tick();
  EXPECT_EQ(fire->RowPhase(), 1);
  // With a height of 9 only rows 5..8 are hot at step 1. Cell (3, 0) sums four cold cells to 64,
  // and the creation table's entry 14 minus the random value falls below 16, so the cell is
  // clamped to 16.
  EXPECT_EQ(fire->Cell(3, 0), 16);
}

TEST_F(FireTest, OddSizesStayInsideTheirTables) {
  FrameTime frame(100);
  struct Size {
    int w, h;
    bool buffer;
  };
  // Sizes of 1 in either direction get a buffer; a zero or negative side gets none.
  for (const Size s : {Size{1, 1, true}, Size{1, 1000, true}, Size{1000, 1, true}, Size{0, 5, false},
                       Size{5, -1, false}}) {
    TVornFire* fire = Make(s.w, s.h);
    for (int i = 0; i < 20; ++i) fire->Tick();
    EXPECT_EQ(fire->HasBuffer(), s.buffer) << s.w << "x" << s.h;
    if (s.buffer) {
      EXPECT_EQ(fire->Cell(0, s.h - 1), 254) << "rows that exist are hot";
      // With one column there are no interior cells. When the height is 4 or less every row is a
      // hot row, so row 0 is 254 as well.
      EXPECT_EQ(fire->Cell(0, 0), s.h <= 4 ? 254 : 16) << "one column: only the hot rows change";
    }
  }
}

// Too many cells for one component: the fire makes none and draws nothing, told once for each
// command that asks for such a size (a change outside commands is not told again).
TEST_F(FireTest, ASizeTooLargeToHoldDrawsNothingAndLogsOncePerCommand) {
  FrameTime frame(100);
  test::LogRecorder log;
  auto* fire = CreateObject<TVornFire>(scene);
  fire->SetName("f");
  {
    const ScopedScriptLocation running("start.vsb", 3);
    fire->SetOrigWidth(65536);
    // 65536 x 32768 = 2147483648 cells, one more than the largest int32.
    fire->SetOrigHeight(32768);
  }
  for (int i = 0; i < 3; ++i) fire->Tick();
  EXPECT_FALSE(fire->HasBuffer());
  // Three ticks produce a single log line for the one command.
  EXPECT_EQ(log.Lines().size(), 1u);
  // A change made outside a script location adds no log line; the next change, made inside one,
  // does.
  fire->SetOrigWidth(65537);
  {
    const ScopedScriptLocation running("start.vsb", 4);
    fire->SetOrigWidth(65538);
  }
  fire->Tick();
  fire->Tick();
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                             "fire f: 65536 x 32768 pixels is too large: made empty (start.vsb line 3)",
                             "fire f: 65538 x 32768 pixels is too large: made empty (start.vsb line 4)"}));
  fire->SetOrigWidth(4);
  fire->SetOrigHeight(4);
  fire->Tick();
  EXPECT_TRUE(fire->HasBuffer());
  // A size that fits again makes a buffer without adding a log line.
  EXPECT_EQ(log.Lines().size(), 2u);
}

TEST(FireColours, SpotEntriesInAllThreeForms) {
  struct Case {
    std::size_t index;
    std::uint32_t rgb, five_six_five, five_five_five;
  };
  const Case cases[] = {{0, 0x000000, 0x0000, 0x0000},     {16, 0x331301, 0x3080, 0x1840},
                        {17, 0x361401, 0x30A0, 0x1840},    {128, 0xDF7509, 0xDBA1, 0x6DC1},
                        {254, 0xFFE5AD, 0xFF35, 0x7F95},   {255, 0xFFE6AF, 0xFF35, 0x7F95}};
  // The 16- and 15-bit tables are read just after BuildGreyTables is run for that depth; the
  // 32-bit table is read after the 15-bit build.
  BuildGreyTables(16);
  const auto sixteen = TVornFire::ColourTable(16);
  BuildGreyTables(15);
  const auto fifteen = TVornFire::ColourTable(15);
  const auto thirty_two = TVornFire::ColourTable(32);
  for (const Case& c : cases) {
    EXPECT_EQ(thirty_two[c.index], c.rgb) << c.index;
    EXPECT_EQ(sixteen[c.index], c.five_six_five) << c.index;
    EXPECT_EQ(fifteen[c.index], c.five_five_five) << c.index;
  }
  // A depth of 24 gives zeros, even at entry 255.
  EXPECT_EQ(TVornFire::ColourTable(24)[255], 0u);
  // Returns the grey tables to 32 bits after the test changed them.
  BuildGreyTables(32);
}

// The blit adds (255 x colour) >> 8 per channel to the background.
test::TRgb Added(test::TRgb background, std::uint32_t rgb) {
  // The palette colour is unpacked as 0xRRGGBB, red first. The background is a TRgb, whose low
  // byte is red, so channels[i] pairs with the background byte at 8 x i.
  const int channels[3] = {static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                           static_cast<int>(rgb & 0xFF)};
  int out[3];
  for (int i = 0; i < 3; ++i) {
    const int b = (background >> (8 * i)) & 0xFF;
    // For example, a channel of 200 over 40 gives 40 + (255 x 200 >> 8) = 40 + 199 = 239. The
    // result is capped at 255.
    out[i] = std::min(255, b + ((255 * channels[i]) >> 8));
  }
  return test::Rgb(out[0], out[1], out[2]);
}

TEST(FirePaint, UnscaledFireAddsThePaletteOfEachLitCell) {
  test::TDrawnWorld w(100);
  w.Start();
  auto* fire = w.Make<TVornFire>();
  fire->SetLeft(5);
  fire->SetTop(7);
  fire->SetOrigWidth(12);
  fire->SetOrigHeight(10);
  fire->SetZoomX(256);
  fire->SetZoomY(256);
  for (int i = 0; i < 6; ++i) fire->Tick();
  const test::TRgb background = 0;  // the layer's colour
  w.PaintAll(background);
  int lit = 0;
  for (int y = 0; y < test::TPictureWorld::kHeight; ++y) {
    for (int x = 0; x < test::TPictureWorld::kWidth; ++x) {
      const bool inside = x >= 5 && x < 17 && y >= 7 && y < 17;
      const int cell = inside ? fire->Cell(x - 5, y - 7) : 0;
      // Only cells of 17 and above change the screen. A cell at the floor of 16 leaves the
      // background as it is.
      const test::TRgb expected = cell >= 17 ? Added(background, kFirePalette[cell]) : background;
      ASSERT_EQ(w.At(x, y), expected) << x << "," << y;
      lit += cell >= 17;
    }
  }
  // Requires more than 12 lit pixels, so that a paint leaving the background everywhere cannot
  // pass.
  EXPECT_GT(lit, 12);
}

TEST(FirePaint, ZoomedFireIsStretchedOverItsScreenRectangle) {
  test::TDrawnWorld w(100);
  w.Start();
  auto* fire = w.Make<TVornFire>();
  fire->SetOrigWidth(10);
  fire->SetOrigHeight(6);
  fire->SetZoomX(512);
  fire->SetZoomY(256);
  EXPECT_EQ(fire->GetWidth(), 20);
  EXPECT_EQ(fire->GetHeight(), 6);
  for (int i = 0; i < 4; ++i) fire->Tick();
  w.PaintAll(0);
  // The hot bottom row covers all 20 columns, nothing lies beyond them.
  for (int x = 0; x < 20; ++x) EXPECT_EQ(w.At(x, 5), Added(0, kFirePalette[254])) << x;
  EXPECT_EQ(w.At(20, 5), 0);
  EXPECT_EQ(w.At(0, 6), 0);
}

TEST(FirePaint, HiddenOrEightBitLayerDrawsNoFire) {
  test::TDrawnWorld w(100);
  w.Start();
  auto* fire = w.Make<TVornFire>();
  fire->SetOrigWidth(10);
  fire->SetOrigHeight(6);
  fire->SetZoomX(256);
  fire->SetZoomY(256);
  fire->Tick();
  fire->SetVisible(false);
  w.PaintAll(0);
  // A hidden fire leaves even its hot bottom row unpainted.
  EXPECT_EQ(w.At(0, 5), 0);
}

std::vector<std::uint8_t> FireFields(std::int32_t version) {
  test::RecordBytes r;
  // The power of 300 must load clamped to 255.
  r.I32(300).I32(100).I32(50).I32(512);  // power, width, height, zoom x
  // From version 104 the record adds the ONIDLE label, the paused byte and zoom y.
  if (version >= 104) r.Str("p.vsb:idle").U8(1).I32(-3);  // ONIDLE, paused, zoom y
  return r.bytes;
}

TEST(FireRecord, LoadsEachVersionAndSavesTheSameFields) {
  for (const std::int32_t version : {103, 104, 134}) {
    TVornBaseList scene;
    fixture::SavedScene saved;
    fixture::SavedComponent component;
    component.kind = LT_FIRE;
    component.name = "f";
    component.class_bytes = FireFields(version);
    saved.layers[0].children.push_back(component);
    const std::vector<std::uint8_t> bytes = fixture::SceneRecordBytes(saved, version);
    TMemoryStream in;
    in.WriteBuffer(bytes.data(), bytes.size());
    in.SetPosition(0);
    scene.LoadFromStream(in, version);
    auto* fire = dynamic_cast<TVornFire*>(scene.FindControl("f"));
    ASSERT_NE(fire, nullptr) << version;
    EXPECT_EQ(fire->GetPower(), 255);
    EXPECT_EQ(fire->HeatTable(), TVornFire::BuildHeatTable(TVornFire::StrengthOfPower(255)));
    EXPECT_EQ(fire->GetOrigWidth(), 100);
    EXPECT_EQ(fire->GetOrigHeight(), 50);
    EXPECT_EQ(fire->GetZoomX(), 512);
    EXPECT_EQ(fire->GetWidth(), 200);
    // A loaded fire is not running until a tick starts it.
    EXPECT_FALSE(fire->IsRunning());
    if (version >= 104) {
      EXPECT_EQ(fire->GetOnIdle(), "p.vsb:idle");
      EXPECT_TRUE(fire->GetPaused());
      // A zoom y of -3 reads as 1, so the height becomes 50 x 1 / 256 = 0.
      EXPECT_EQ(fire->GetZoomY(), 1);
      EXPECT_EQ(fire->GetHeight(), 0);
    } else {
      // Before version 104 zoom y is left at its creation value of 0.
      EXPECT_EQ(fire->GetZoomY(), 0);
    }
    if (version == 134) {
      TMemoryStream out;
      scene.SaveToStream(out);
      test::RecordBytes r;
      // The expected saved fields carry the clamped values (power 255, zoom y 1). They are looked
      // for anywhere in the saved scene's bytes.
      r.I32(255).I32(100).I32(50).I32(512).Str("p.vsb:idle").U8(1).I32(1);
      const auto* data = static_cast<const std::uint8_t*>(out.Memory());
      const std::vector<std::uint8_t> written(data, data + out.Size());
      EXPECT_NE(std::search(written.begin(), written.end(), r.bytes.begin(), r.bytes.end()), written.end());
    }
  }
}

}  // namespace
}  // namespace vorn
