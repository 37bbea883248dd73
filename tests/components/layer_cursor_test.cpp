// The panel's cursor as the input step sets it from the object under the mouse, with cursor
// files read from a project.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "components/cursor_files.h"
#include "components/vorn_base_list.h"
#include "components/vorn_control.h"
#include "engine/system_vars.h"
#include "foundation/memory_gate.h"
#include "foundation/script_location.h"
#include "platform/clock.h"
#include "platform/cursors.h"
#include "support/engine_fixture.h"
#include "support/log_recorder.h"
#include "support/whole_file.h"
#include "vorn_test_paths.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using platform::CursorShape;
using Shown = platform::RecordingCursors::Shown;

std::vector<std::uint8_t> Fixture(const std::string& path) {
  return testing::ReadWholeFile((fs::path(VORN_SOURCE_DIR) / "tests/graphics/data" / path).string());
}

// A cursor file whose only image's header claims width x height pixels at 1 bit, its rows left out.
std::vector<std::uint8_t> ClaimingCursor(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> out;
  const auto put16 = [&](std::uint32_t v) {
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  const auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  // A cursor file of one image; its entry: sides (in the header), hot spot, size, offset.
  for (const std::uint32_t v : {0u, 2u, 1u, 0u, 0u, 1u, 1u}) put16(v);
  put32(40);
  put32(22);
  // The info header: its size, the sides (twice the height: picture and mask), 1 plane, 1 bit.
  put32(40);
  put32(width);
  put32(2 * height);
  put16(1);
  put16(1);
  for (int i = 0; i < 6; ++i) put32(0);
  return out;
}

// An animated cursor of the given frames, each a whole cursor file; with steps, a sequence of that
// many steps showing the first frame.
std::vector<std::uint8_t> Animated(const std::vector<std::vector<std::uint8_t>>& frames, std::uint32_t steps = 0) {
  std::vector<std::uint8_t> list{'f', 'r', 'a', 'm'};
  const auto put32 = [](std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  for (const auto& frame : frames) {
    list.insert(list.end(), {'i', 'c', 'o', 'n'});
    put32(list, static_cast<std::uint32_t>(frame.size()));
    list.insert(list.end(), frame.begin(), frame.end());
    if (frame.size() % 2 != 0) list.push_back(0);
  }
  std::vector<std::uint8_t> body{'A', 'C', 'O', 'N', 'a', 'n', 'i', 'h'};
  put32(body, 36);
  const auto frame_count = static_cast<std::uint32_t>(frames.size());
  for (const std::uint32_t v : {36u, frame_count, steps > 0 ? steps : frame_count, 0u, 0u, 0u, 0u, 6u, steps > 0 ? 3u : 1u}) {
    put32(body, v);
  }
  if (steps > 0) {
    body.insert(body.end(), {'s', 'e', 'q', ' '});
    put32(body, 4 * steps);
    body.resize(body.size() + std::size_t{4} * steps, 0);
  }
  body.insert(body.end(), {'L', 'I', 'S', 'T'});
  put32(body, static_cast<std::uint32_t>(list.size()));
  body.insert(body.end(), list.begin(), list.end());
  std::vector<std::uint8_t> out{'R', 'I', 'F', 'F'};
  put32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

class LayerCursor : public ::testing::Test {
 protected:
  LayerCursor() : engine("layer_cursor") {
    fixture::ProjectWriter project;
    engine.AddProject(project);
    engine.AddPage("start.vsb", fixture::PageWriter());
    engine.AddFile("arrow.cur", Fixture("tga_ico/icotool-cursor.cur"));
    engine.AddFile("spin.ani", Fixture("ani/two-frames-rate-seq.ani"));
    engine.AddFile("broken.cur", std::vector<std::uint8_t>(64, 0x41));
    const std::vector<std::uint8_t> arrow = Fixture("tga_ico/icotool-cursor.cur");
    engine.AddFile("large.cur", ClaimingCursor(300, 300));
    engine.AddFile("large-last.ani", Animated({arrow, arrow, ClaimingCursor(257, 16)}));
    engine.AddFile("large-first.ani", Animated({ClaimingCursor(16, 4096), arrow}));
    engine.AddFile("most.ani", Animated(std::vector<std::vector<std::uint8_t>>(kMaxCursorFrames, arrow)));
    engine.AddFile("too-many.ani", Animated(std::vector<std::vector<std::uint8_t>>(kMaxCursorFrames + 1, arrow)));
    engine.AddFile("too-many-steps.ani", Animated({arrow}, kMaxCursorSteps + 1));
    for (const char* copy : {"b.cur", "c.cur", "d.cur", "e.cur"}) engine.AddFile(copy, arrow);
    engine.Start();
    scene.SetWidth(200);
    scene.SetHeight(200);
    scene.SetCursors(&cursors);
  }
  ~LayerCursor() override { SetCursorText(""); }

  TVornControl* Add(const std::string& cursor, int left) {
    auto* control = CreateObject<TVornControl>(scene);
    control->SetParent(scene.ActiveLayer());
    control->SetBounds(left, 0, 40, 40);
    control->SetCursor(cursor);
    return control;
  }
  void StepAt(int x, int y) {
    scene.ActiveLayer()->SetMousePos(x, y);
    scene.ProcessInput();
  }

  testing::EngineFixture engine;
  platform::VirtualClock clock;
  platform::RecordingCursors cursors{&clock};
  TVornBaseList scene;
};

TEST_F(LayerCursor, AControlsCursorFileIsInstalledOnceAndTheArrowComesBackOverNone) {
  Add("arrow.cur", 0);
  Add("", 50);
  StepAt(10, 10);
  ASSERT_EQ(cursors.installs(), 1);
  EXPECT_EQ(cursors.source(), "arrow.cur");
  EXPECT_EQ(cursors.shown(), (Shown{CursorShape::kCustom, 0}));
  ASSERT_EQ(cursors.frames().size(), 1u);
  const platform::CursorImage& image = cursors.frames()[0];
  EXPECT_EQ(image.width, 16);
  EXPECT_EQ(image.hot_x, 5);
  EXPECT_EQ(image.hot_y, 7);
  EXPECT_TRUE(cursors.steps().empty());
  // Against ImageMagick's reading of the file: colour where it is opaque, alpha 0 elsewhere.
  const std::vector<std::uint8_t> rgba = Fixture("tga_ico/icotool-cursor.rgba");
  ASSERT_EQ(image.pixels.size() * 4, rgba.size());
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::uint8_t* ref = rgba.data() + 4 * i;
    const std::uint32_t want = ref[3] == 0 ? 0 : 0xFF000000u | (ref[0] << 16) | (ref[1] << 8) | ref[2];
    const std::uint32_t got = ref[3] == 0 ? image.pixels[i] & 0xFF000000u : image.pixels[i];
    ASSERT_EQ(got, want) << i;
  }

  StepAt(12, 10);
  EXPECT_EQ(cursors.installs(), 1);
  StepAt(60, 10);
  EXPECT_EQ(cursors.PanelCursor(), CursorShape::kDefault);
  // Back to the same file while the panel shows the arrow: loaded again.
  StepAt(10, 10);
  EXPECT_EQ(cursors.installs(), 2);
  EXPECT_EQ(cursors.PanelCursor(), CursorShape::kCustom);
}

TEST_F(LayerCursor, TheSceneWideCursorServesObjectsWithoutOneAndAnimatesOnTheClock) {
  SetCursorText("spin.ani");
  Add("", 0);
  StepAt(10, 10);
  ASSERT_EQ(cursors.installs(), 1);
  EXPECT_EQ(cursors.source(), "spin.ani");
  ASSERT_EQ(cursors.frames().size(), 2u);
  EXPECT_EQ(cursors.frames()[1].hot_x, 9);
  EXPECT_EQ(cursors.frames()[1].hot_y, 2);
  // Jiffies 5, 0 (as 1) and 20 of 1/60 s over frames 1, 0, 1.
  ASSERT_EQ(cursors.steps().size(), 3u);
  EXPECT_EQ(cursors.steps()[0].duration_ms, 83u);
  EXPECT_EQ(cursors.steps()[1].duration_ms, 16u);
  EXPECT_EQ(cursors.steps()[2].duration_ms, 333u);
  const struct {
    std::uint32_t advance;
    std::size_t frame;
  } timeline[] = {{0, 1}, {82, 1}, {1, 0}, {15, 0}, {1, 1}, {332, 1}, {1, 1}, {83, 0}};
  for (const auto& t : timeline) {
    clock.Advance(t.advance);
    EXPECT_EQ(cursors.shown(), (Shown{CursorShape::kCustom, t.frame})) << clock.TimeGetTime();
  }
  // The tool strip keeps the arrow.
  cursors.SetPointerOverPanel(false);
  EXPECT_EQ(cursors.shown(), Shown{});
}

TEST_F(LayerCursor, AFileThatCannotBeShownLeavesTheArrowAndIsLoggedOnceUntilTheNameChanges) {
  struct Case {
    const char* name;
    bool host_refuses;
  } cases[] = {{"broken.cur", false}, {"missing.cur", false}, {"arrow.cur", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVornBaseList fresh;
    fresh.SetWidth(100);
    fresh.SetHeight(100);
    platform::RecordingCursors own{&clock};
    own.set_refuse_installs(c.host_refuses);
    fresh.SetCursors(&own);
    auto* control = CreateObject<TVornControl>(fresh);
    control->SetParent(fresh.ActiveLayer());
    control->SetBounds(0, 0, 40, 40);
    control->SetCursor(c.name);
    test::LogRecorder log;
    for (int step = 0; step < 4; ++step) {
      fresh.ActiveLayer()->SetMousePos(step, 5);
      fresh.ProcessInput();
    }
    EXPECT_EQ(own.PanelCursor(), CursorShape::kDefault);
    EXPECT_EQ(own.installs(), c.host_refuses ? 1 : 0);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find(c.name), std::string::npos) << log.Lines()[0];
    control->SetCursor("arrow.cur");
    fresh.ActiveLayer()->SetMousePos(30, 5);
    fresh.ProcessInput();
    EXPECT_EQ(own.PanelCursor(), c.host_refuses ? CursorShape::kDefault : CursorShape::kCustom);
  }
}

// A file once shown is not read again when the pointer comes back to its object, so long as the
// layer has not shown four others since; the cursor installed is the same. The file is spoilt
// after the first read: only a read would find it so.
TEST_F(LayerCursor, ACursorShownBeforeIsNotReadAgainUntilFourOthersFollowIt) {
  Add("arrow.cur", 0);
  Add("most.ani", 50);
  StepAt(10, 10);
  const std::vector<platform::CursorImage> first = cursors.frames();
  StepAt(60, 10);
  ASSERT_EQ(cursors.frames().size(), kMaxCursorFrames);
  engine.AddFile("arrow.cur", std::vector<std::uint8_t>(64, 0x41));
  test::LogRecorder log;
  StepAt(10, 10);
  EXPECT_EQ(cursors.installs(), 3);
  EXPECT_EQ(cursors.source(), "arrow.cur");
  EXPECT_EQ(cursors.PanelCursor(), CursorShape::kCustom);
  ASSERT_EQ(cursors.frames().size(), first.size());
  EXPECT_EQ(cursors.frames()[0].pixels, first[0].pixels);
  EXPECT_EQ(cursors.frames()[0].hot_x, first[0].hot_x);
  EXPECT_TRUE(log.Lines().empty());

  // Four other files shown since: the spoilt one is read again, and refused.
  for (const char* other : {"b.cur", "c.cur", "d.cur", "e.cur"}) {
    Add(other, 100);
    StepAt(110, 10);
    ASSERT_EQ(cursors.source(), other);
  }
  StepAt(10, 10);
  EXPECT_EQ(cursors.PanelCursor(), CursorShape::kDefault);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].rfind("The cursor file arrow.cur cannot be shown: ", 0), 0u) << log.Lines()[0];
}

// The cursor is looked for at a frame: the line names where the object under the mouse was made,
// and a cursor that keeps failing alike is told once.
TEST_F(LayerCursor, AFileThatCannotBeShownIsToldOnceWithWhereTheObjectWasMade) {
  TVornBaseList fresh;
  fresh.SetWidth(100);
  fresh.SetHeight(100);
  platform::RecordingCursors own{&clock};
  fresh.SetCursors(&own);
  TVornControl* control = nullptr;
  {
    const ScopedScriptLocation running("start.vsb", 4);
    control = CreateObject<TVornControl>(fresh);
    control->SetParent(fresh.ActiveLayer());
  }
  control->SetBounds(0, 0, 40, 40);
  test::LogRecorder log;
  for (int i = 0; i < 1000; ++i) {
    control->SetCursor(i % 2 == 0 ? "missing.cur" : "broken.cur");
    fresh.ActiveLayer()->SetMousePos(i % 30, 5);
    fresh.ProcessInput();
  }
  ASSERT_EQ(log.Lines().size(), 2u);
  for (const std::string& line : log.Lines()) {
    EXPECT_EQ(line.rfind("The cursor file ", 0), 0u) << line;
    EXPECT_TRUE(line.ends_with(" (start.vsb line 4)")) << line;
  }
}

// A cursor is read inside a picture scope: what it cannot be given is the file's fault, told with
// its name. A frame larger than any cursor is refused from its header, before any frame is
// decoded: those here have no rows to decode.
TEST_F(LayerCursor, ACursorTooLargeOrRefusedItsMemoryIsTheFilesFault) {
  struct Case {
    const char* name;
    std::int64_t drilled;  // the allocation of the cursor's scope that fails, 0 none
    const char* why;
  } cases[] = {
      {"large.cur", 0, "cursor picture of 300 x 300 pixels"},
      {"large-last.ani", 0, "Invalid animated cursor file: frame 2 of 257 x 16 pixels"},
      {"large-first.ani", 0, "Invalid animated cursor file: frame 0 of 16 x 4096 pixels"},
      {"too-many.ani", 0, "Invalid animated cursor file: 257 frames"},
      {"too-many-steps.ani", 0, "Invalid animated cursor file: 4097 steps"},
      {"spin.ani", 1, "more memory than the player gives one cursor"},
      {"arrow.cur", 3, "more memory than the player gives one cursor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.drilled > 0 && !TAllocationDrill::GateActive()) continue;
    TVornBaseList fresh;
    fresh.SetWidth(100);
    fresh.SetHeight(100);
    platform::RecordingCursors own{&clock};
    fresh.SetCursors(&own);
    auto* control = CreateObject<TVornControl>(fresh);
    control->SetParent(fresh.ActiveLayer());
    control->SetBounds(0, 0, 40, 40);
    control->SetCursor(c.name);
    test::LogRecorder log;
    {
      const TAllocationDrill drill(TMemoryScopeKind::kPicture, c.drilled);
      fresh.ActiveLayer()->SetMousePos(5, 5);
      fresh.ProcessInput();
      EXPECT_EQ(drill.Fired(), c.drilled > 0);
    }
    EXPECT_EQ(own.installs(), 0);
    EXPECT_EQ(own.PanelCursor(), CursorShape::kDefault);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{std::string("The cursor file ") + c.name + " cannot be shown: " + c.why});
  }
}

// The kept cursors are told apart by the file a name opens: the pointer going round objects that
// name one file in several spellings reads it once. The file is written over after the first
// read: only a read would show the new one.
TEST_F(LayerCursor, SpellingsOfOneFileShareOneKeptCursor) {
  const char* spellings[] = {"arrow.cur", "ARROW.CUR", "Arrow.Cur"};
  for (int i = 0; i < 3; ++i) Add(spellings[i], 50 * i);
  StepAt(10, 10);
  ASSERT_EQ(cursors.frames().size(), 1u);
  engine.AddFile("arrow.cur", Fixture("ani/two-frames-rate-seq.ani"));
  test::LogRecorder log;
  for (int crossing = 1; crossing <= 9; ++crossing) {
    StepAt(50 * (crossing % 3) + 10, 10);
    ASSERT_EQ(cursors.source(), spellings[crossing % 3]);
    EXPECT_EQ(cursors.installs(), crossing + 1);
    EXPECT_EQ(cursors.frames().size(), 1u) << "read again at crossing " << crossing;
  }
  EXPECT_TRUE(log.Lines().empty());

  // Four other files since: the next spelling reads the file as it is now.
  for (const char* other : {"b.cur", "c.cur", "d.cur", "e.cur"}) {
    Add(other, 150);
    StepAt(160, 10);
    ASSERT_EQ(cursors.source(), other);
  }
  StepAt(60, 10);
  EXPECT_EQ(cursors.source(), "ARROW.CUR");
  EXPECT_EQ(cursors.frames().size(), 2u);
}

// Steps up to the bound are shown, one past it is refused with the cursor line before any frame is
// decoded; the steps kept and installed are those of the file.
TEST_F(LayerCursor, AnAnimatedCursorsStepsAreBounded) {
  const std::vector<std::uint8_t> arrow = Fixture("tga_ico/icotool-cursor.cur");
  const struct {
    std::uint32_t steps;
    bool shown;
  } cases[] = {{2, true}, {kMaxCursorSteps - 1, true}, {kMaxCursorSteps, true}, {kMaxCursorSteps + 1, false}};
  int left = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    const std::string name = "steps-" + std::to_string(c.steps) + ".ani";
    engine.AddFile(name, Animated({arrow}, c.steps));
    Add(name, left);
    test::LogRecorder log;
    StepAt(left + 10, 10);
    left += 45;
    if (!c.shown) {
      EXPECT_EQ(cursors.PanelCursor(), CursorShape::kDefault);
      EXPECT_EQ(log.Lines(), std::vector<std::string>{"The cursor file " + name +
                                                      " cannot be shown: Invalid animated cursor file: " +
                                                      std::to_string(c.steps) + " steps"});
      continue;
    }
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(cursors.source(), name);
    EXPECT_EQ(cursors.steps().size(), c.steps);
  }
}

// A still cursor's pixels, converted a row at a time from each depth an icon stores, against
// ImageMagick's reading of the same file: colour where it is opaque, alpha 0 or 255 as its mask.
TEST_F(LayerCursor, EveryDepthConvertsAsAnIndependentReaderSeesIt) {
  for (const char* name : {"icotool-1", "icotool-4", "icotool-8", "icotool-24", "icotool-32", "icotool-cursor"}) {
    SCOPED_TRACE(name);
    const std::string file = std::string(name) + (std::string(name) == "icotool-cursor" ? ".cur" : ".ico");
    TMemoryStream stream(Fixture("tga_ico/" + file));
    const TCursorPictures pictures = ReadCursorPictures(stream);
    ASSERT_EQ(pictures.frames.size(), 1u);
    const platform::CursorImage& image = pictures.frames[0];
    const std::vector<std::uint8_t> rgba = Fixture("tga_ico/" + std::string(name) + ".rgba");
    ASSERT_EQ(image.pixels.size() * 4, rgba.size());
    int wrong = 0;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
      const std::uint8_t* ref = rgba.data() + 4 * i;
      const std::uint32_t want = (std::uint32_t{ref[3]} << 24) |
                                 (ref[3] == 0 ? 0u : (std::uint32_t{ref[0]} << 16) | (ref[1] << 8) | ref[2]);
      const std::uint32_t got = ref[3] == 0 ? image.pixels[i] & 0xFF000000u : image.pixels[i];
      if (got != want) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace vorn
