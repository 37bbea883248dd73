// What a component may hold by its area. A wave, fire, label, menu or message window that a script
// makes or resizes beyond the bound is made empty with one log line naming the command, and the
// script goes on; its saved record loads made empty the same way. What all components of a scene
// hold together is bounded as well, at run time and at load alike.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "components/component_area.h"
#include "components/component_scene_parts.h"
#include "components/drawn_control_fixture.h"
#include "components/vorn_base_list.h"
#include "components/vorn_fire.h"
#include "components/vorn_label.h"
#include "components/vorn_menu.h"
#include "components/vorn_mes.h"
#include "components/vorn_wave.h"
#include "foundation/scoped_seam.h"
#include "foundation/script_location.h"
#include "foundation/stream.h"
#include "foundation/system_texts.h"
#include "graphics/dibx_wave.h"
#include "support/log_recorder.h"
#include "support/scripted_rasteriser.h"
#include "support/test_font_catalog.h"
#include "text/font_pixel.h"
#include "text/zk_word.h"

namespace vorn {
namespace {

constexpr std::int32_t kSaveVersion = 134;
const std::string kGothic(texts::kDefaultTextFace);
const std::string kPGothic(texts::kDefaultLabelFace);

// The glyph cache and the drawing world the kinds are made in.
class ComponentAreaTest : public ::testing::Test {
 protected:
  ComponentAreaTest() {
    installed_.Install(&cache_);
    // A letter 100000 pixels wide: a few of them make a menu item beyond any screen.
    test::ScriptedGlyph wide;
    wide.abc = {0, 1, 99999};
    wide.abcSet = true;
    raster_.glyphs['W'] = wide;
    w.Start();
  }

  // Saves the scene and loads it back as a game load does (the message windows rebuilt).
  void SaveAndLoad() {
    TComponentSceneParts parts(w.Scene());
    TMemoryStream saved;
    parts.SaveScene(saved);
    saved.SetPosition(0);
    parts.LoadScene(saved, kSaveVersion);
    parts.RestoreAfterLoad();
  }
  TVornControl& Find(const std::string& name) {
    TVornControl* control = w.Scene().FindControl(name);
    EXPECT_NE(control, nullptr) << name;
    return *control;
  }
  // A tick and a paint: what a kind makes lazily is made by then.
  void Run() {
    w.Scene().Tick();
    w.PaintAll();
  }

  test::TestFontCatalog catalog_{{kGothic, kPGothic}, {kGothic}};
  test::ScriptedRasteriser raster_;
  TFontPixelManager cache_;
  ScopedSeam<TFontPixelManager> installed_{ExchangeFontPixelManager};
  test::TDrawnWorld w;
};

// One row a kind: made through its setters within the bound or beyond it, the line its refusal
// logs (without the place), and whether it holds what it draws from.
struct Kind {
  const char* name;
  std::function<void(test::TDrawnWorld&, bool beyond)> make;
  const char* refused;
  std::function<bool(TVornControl&)> made;
};

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"wave",
       [](test::TDrawnWorld& w, bool beyond) {
         auto* wave = w.Make<TVornWave>();
         wave->SetName("pond");
         wave->SetWidth(beyond ? 0 : 40);
         // One offset a row, whatever the width.
         wave->SetHeight(beyond ? 0x4000001 : 20);
       },
       "wave pond: 0 x 67108865 pixels is too large: made empty",
       [](TVornControl& c) { return !dynamic_cast<TVornWave&>(c).RowSurface().Offsets().empty(); }},
      {"fire",
       [](test::TDrawnWorld& w, bool beyond) {
         auto* fire = w.Make<TVornFire>();
         fire->SetName("flame");
         fire->SetOrigWidth(beyond ? 8192 : 32);
         fire->SetOrigHeight(beyond ? 8193 : 24);
       },
       "fire flame: 8192 x 8193 pixels is too large: made empty",
       [](TVornControl& c) { return dynamic_cast<TVornFire&>(c).HasBuffer(); }},
      {"label",
       [](test::TDrawnWorld& w, bool beyond) {
         auto* label = w.Make<TVornLabel>();
         label->SetName("roll");
         std::string text = "a";
         if (beyond) {
           for (int i = 1; i < 1000; ++i) text += "\r\na";
         }
         label->SetText(text);
         // 1000 lines 100012 pixels apart: the text is as tall as it is drawn, not as it is long;
         // laid out again in the same command, it is not told again.
         if (beyond) {
           label->SetLineSpace(100000);
           label->SetFontColor(0x00FF00);
         }
       },
       "label roll: 6 x 100012000 pixels is too large: made empty",
       [](TVornControl& c) { return dynamic_cast<TVornLabel&>(c).ColorSurface() != nullptr; }},
      {"menu",
       [](test::TDrawnWorld& w, bool beyond) {
         auto* menu = w.Make<TVornMenu>();
         menu->SetName("choice");
         menu->SetAlpha(255);
         menu->SetRowCount(2);
         // 30 letters of 100000 pixels at a label height of 12, in both styles, and "a": 72000144 pixels.
         // Measured at the next tick, after the command: the line still names it.
         menu->SetText(beyond ? "a\r\n" + std::string(30, 'W') : "a\r\nb");
       },
       "menu choice: 72000144 pixels of items is too large: made empty",
       [](TVornControl& c) {
         return !dynamic_cast<TVornMenu&>(c).NormalLabels().GetLabel(0)->ColorSurface().IsEmpty();
       }},
      {"message window",
       [](test::TDrawnWorld& w, bool beyond) {
         auto* mes = w.Make<TVornMes>();
         mes->SetName("story");
         mes->SetWidth(beyond ? 8192 : 60);
         mes->SetHeight(beyond ? 8193 : 40);
         mes->SetText("ab");
       },
       "message window story: 8192 x 8193 pixels is too large: made empty",
       [](TVornControl& c) { return !dynamic_cast<TVornMes&>(c).Document().ColorSurface.IsEmpty(); }},
  };
  return kinds;
}

TEST_F(ComponentAreaTest, WithinTheBoundEveryKindMakesWhatItDrawsAndLogsNothing) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    test::LogRecorder log;
    kind.make(w, false);
    Run();
    SaveAndLoad();
    Run();
    const TVornControl& loaded = *w.Scene().ActiveLayer()->GetChild(0);
    EXPECT_FALSE(loaded.IsMadeEmpty());
    EXPECT_TRUE(kind.made(const_cast<TVornControl&>(loaded)));
    EXPECT_EQ(log.Lines(), std::vector<std::string>{});
    w.Scene().ResetScene();
  }
}

// Made empty where a script asks for it, with one line naming the command however many setters
// the command calls; the saved record loads made empty again, told once as a saved game's.
TEST_F(ComponentAreaTest, BeyondTheBoundEveryKindIsMadeEmptyAtRunTimeAndAtLoad) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    test::LogRecorder log;
    {
      const ScopedScriptLocation running("start.vsb", 7);
      kind.make(w, true);
    }
    Run();
    TVornControl* made = w.Scene().ActiveLayer()->GetChild(0);
    EXPECT_TRUE(made->IsMadeEmpty());
    EXPECT_FALSE(kind.made(*made));
    EXPECT_EQ(log.Lines(), std::vector<std::string>{std::string(kind.refused) + " (start.vsb line 7)"});

    SaveAndLoad();
    Run();
    TVornControl* loaded = w.Scene().ActiveLayer()->GetChild(0);
    EXPECT_TRUE(loaded->IsMadeEmpty());
    EXPECT_FALSE(kind.made(*loaded));
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{std::string(kind.refused) + " (start.vsb line 7)",
                                                     std::string(kind.refused) + " (saved game)"}));
    w.Scene().ResetScene();
  }
}

// A component made empty comes back when a command sizes it within the bound, and is told again
// when another command asks too much.
TEST_F(ComponentAreaTest, AResizeWithinTheBoundMakesItAgainAndAnotherCommandAskingTooMuchIsTold) {
  test::LogRecorder log;
  auto* wave = w.Make<TVornWave>();
  wave->SetName("pond");
  wave->SetWidth(100);
  {
    const ScopedScriptLocation running("start.vsb", 3);
    wave->SetHeight(1000000);
  }
  EXPECT_TRUE(wave->IsMadeEmpty());
  EXPECT_TRUE(wave->RowSurface().Offsets().empty());
  {
    const ScopedScriptLocation running("start.vsb", 4);
    wave->SetHeight(50);
  }
  EXPECT_FALSE(wave->IsMadeEmpty());
  EXPECT_EQ(wave->RowSurface().Offsets().size(), 50u);
  {
    const ScopedScriptLocation running("start.vsb", 5);
    wave->SetWidth(2000000);
  }
  EXPECT_TRUE(wave->RowSurface().Offsets().empty());
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                             "wave pond: 100 x 1000000 pixels is too large: made empty (start.vsb line 3)",
                             "wave pond: 2000000 x 50 pixels is too large: made empty (start.vsb line 5)"}));
}

// The bound itself and one past it; what the scene has left and one byte more.
TEST_F(ComponentAreaTest, TheBoundsHoldToThePixelAndToTheByte) {
  test::LogRecorder log;
  TAreaCharge charge;
  EXPECT_TRUE(charge.Ask(nullptr, "box", "b", "a size", kMaxComponentPixels, 1));
  EXPECT_EQ(charge.Bytes(), 1);
  EXPECT_FALSE(charge.Ask(nullptr, "box", "b", "a size", kMaxComponentPixels + 1, 1));
  EXPECT_EQ(charge.Bytes(), 0);
  // A window at the bound holds 5 bytes a pixel of the scene's budget; the rest is to be had.
  auto* window = w.Make<TVornMes>();
  window->SetWidth(8192);
  window->SetHeight(8192);
  ASSERT_FALSE(window->IsMadeEmpty());
  EXPECT_EQ(w.Scene().AreaBytes(), 5 * kMaxComponentPixels);
  const std::int64_t rest = kMaxSceneAreaBytes - 5 * kMaxComponentPixels;
  EXPECT_TRUE(charge.Ask(&w.Scene(), "box", "b", "a size", 1, rest));
  EXPECT_FALSE(charge.Ask(&w.Scene(), "box", "b", "a size", 1, rest + 1));
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"box b: a size is too large: made empty",
                                                   "box b: a size is more than the scene has room for: made empty"}));
}

// Many components each just under the bound of one: the scene's budget makes the later ones empty,
// a saved game of them loads to the same, and one freed makes room for another. The windows have
// no text, so none makes its page.
TEST_F(ComponentAreaTest, ManyComponentsJustUnderTheBoundStayWithinTheScenesBudget) {
  test::LogRecorder log;
  for (int i = 0; i < 4; ++i) {
    const ScopedScriptLocation running("start.vsb", 9);
    auto* window = w.Make<TVornMes>();
    window->SetName("m" + std::to_string(i));
    window->SetWidth(8191);
    window->SetHeight(8191);
  }
  const auto empty = [this] {
    std::vector<bool> made_empty;
    for (int i = 0; i < 4; ++i) made_empty.push_back(Find("m" + std::to_string(i)).IsMadeEmpty());
    return made_empty;
  };
  EXPECT_EQ(empty(), (std::vector<bool>{false, true, true, true}));
  EXPECT_LE(w.Scene().AreaBytes(), kMaxSceneAreaBytes);
  // One command refusing one window after another tells the first.
  const std::string beyond = ": 8191 x 8191 pixels is more than the scene has room for: made empty";
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"message window m1" + beyond + " (start.vsb line 9)"}));
  SaveAndLoad();
  EXPECT_EQ(empty(), (std::vector<bool>{false, true, true, true}));
  // The load tells its three refusals in one line.
  EXPECT_EQ(log.Lines().size(), 2u);
  EXPECT_EQ(log.Lines()[1], "3 message windows (the first m1: 8191 x 8191 pixels) are more than the scene has room "
                            "for: made empty (saved game)");

  Find("m0").DeleteObject();
  Find("m2").SetHeight(8190);
  EXPECT_FALSE(Find("m2").IsMadeEmpty());
}

// A loop making windows too large at one command tells it once; another command is told again.
TEST_F(ComponentAreaTest, OneCommandRefusingAThousandWindowsIsToldOnce) {
  test::LogRecorder log;
  for (int line : {11, 12}) {
    const ScopedScriptLocation running("start.vsb", line);
    for (int i = 0; i < 1000; ++i) {
      auto* window = w.Make<TVornMes>();
      window->SetName("w" + std::to_string(line) + "_" + std::to_string(i));
      window->SetWidth(8192);
      window->SetHeight(8193);
      window->DeleteObject();
    }
  }
  const std::string beyond = ": 8192 x 8193 pixels is too large: made empty";
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"message window w11_0" + beyond + " (start.vsb line 11)",
                                                   "message window w12_0" + beyond + " (start.vsb line 12)"}));
}

// What fires and waves work through at each frame is the scene's to bound, however little memory
// it takes: fires beyond it are made empty with one line naming the command (or the saved game),
// a wave counts the rows it works out, not its height, and work freed is work to be had again.
TEST_F(ComponentAreaTest, FiresAndWavesTogetherWorkThroughNoMoreThanTheScenesFrame) {
  test::LogRecorder log;
  // Three fires of half the scene's work each: the third is beyond it.
  for (int i = 0; i < 3; ++i) {
    const ScopedScriptLocation running("start.vsb", 4);
    auto* fire = w.Make<TVornFire>();
    fire->SetName("f" + std::to_string(i));
    fire->SetOrigWidth(2048);
    fire->SetOrigHeight(static_cast<std::int32_t>(kMaxSceneTickWork / 2 / 2048));
  }
  auto* wave = w.Make<TVornWave>();
  wave->SetName("pond");
  {
    const ScopedScriptLocation running("start.vsb", 6);
    wave->SetWidth(40);
    wave->SetHeight(100);
  }
  Run();
  const auto fire = [this](int i) -> TVornFire& { return dynamic_cast<TVornFire&>(Find("f" + std::to_string(i))); };
  EXPECT_TRUE(fire(0).HasBuffer());
  EXPECT_TRUE(fire(1).HasBuffer());
  EXPECT_TRUE(fire(2).IsMadeEmpty());
  EXPECT_FALSE(fire(2).HasBuffer());
  EXPECT_TRUE(wave->IsMadeEmpty());
  EXPECT_EQ(w.Scene().TickWork(), kMaxSceneTickWork);
  const std::string size = ": 2048 x " + std::to_string(kMaxSceneTickWork / 2 / 2048) + " pixels";
  const std::vector<std::string> told = {
      "fire f2" + size + " is more than the scene works through in a frame: made empty (start.vsb line 4)",
      "wave pond: 40 x 100 pixels is more than the scene works through in a frame: made empty (start.vsb line 6)"};
  EXPECT_EQ(log.Lines(), told);

  // A saved game of them loads to the same, its refusals told as the saved game's.
  SaveAndLoad();
  Run();
  EXPECT_TRUE(fire(0).HasBuffer());
  EXPECT_TRUE(fire(2).IsMadeEmpty());
  EXPECT_TRUE(Find("pond").IsMadeEmpty());
  EXPECT_EQ(w.Scene().TickWork(), kMaxSceneTickWork);
  ASSERT_EQ(log.Lines().size(), 4u);
  EXPECT_EQ(log.Lines()[2],
            "fire f2" + size + " is more than the scene works through in a frame: made empty (saved game)");

  // Freed, the work is had again; a wave taller than any layer counts the rows it may work out.
  fire(0).DeleteObject();
  auto& pond = dynamic_cast<TVornWave&>(Find("pond"));
  pond.SetHeight(1000000);
  EXPECT_FALSE(pond.IsMadeEmpty());
  EXPECT_EQ(w.Scene().TickWork(), kMaxSceneTickWork / 2 + 8192 * kWaveRowWork);
  fire(2).SetOrigHeight(16);
  EXPECT_FALSE(fire(2).IsMadeEmpty());
  EXPECT_EQ(w.Scene().TickWork(), kMaxSceneTickWork / 2 + 8192 * kWaveRowWork + 2048 * 16);
}

// A wave on no layer, however tall, works out no more rows at a tick than it is charged for.
TEST_F(ComponentAreaTest, AWaveOnNoLayerWorksOutNoMoreRowsThanItIsChargedFor) {
  auto* wave = CreateObject<TVornWave>(w.Scene());
  wave->SetWidth(10);
  wave->SetHeight(100000);
  ASSERT_FALSE(wave->IsMadeEmpty());
  wave->Tick();
  const std::vector<std::int32_t>& offsets = wave->RowSurface().Offsets();
  ASSERT_EQ(offsets.size(), 100000u);
  EXPECT_NE(std::count(offsets.begin(), offsets.begin() + 8192, 0), 8192);
  EXPECT_EQ(std::count(offsets.begin() + 8192, offsets.end(), 0), 100000 - 8192);
}

// What the components of a scene hold of text together: a label, a message window and a menu
// made after a label of 700000 bytes share what it leaves, each cut at a character with one line
// naming the command.
TEST_F(ComponentAreaTest, TheScenesTextIsHeldToItsBudgetAcrossComponents) {
  test::LogRecorder log;
  const ScopedScriptLocation running("start.vsb", 5);
  auto* first = w.Make<TVornLabel>();
  first->SetText(std::string(700000, 'a'));
  EXPECT_EQ(first->GetText().size(), 700000u);
  auto* second = w.Make<TVornLabel>();
  std::string den;
  for (int i = 0; i < 200000; ++i) den += "\x93\x63";
  second->SetText(den);
  // The room left, 1048576 - (700000 + 16), less the line's own 16, in two-byte characters.
  const std::size_t kept = (kMaxSceneCharacters - 700000 - 2 * kLabelLineCharacters) / 2;
  EXPECT_EQ(second->GetText(), den.substr(0, 2 * kept));
  auto* mes = w.Make<TVornMes>();
  mes->SetWidth(60);
  mes->SetHeight(40);
  mes->SetText("ab");
  EXPECT_EQ(mes->Document().GlyphCount(), 0);
  auto* menu = w.Make<TVornMenu>();
  menu->SetText("a\r\nb");
  EXPECT_EQ(menu->ItemCount(), 0);
  EXPECT_LE(w.Scene().TextCharacters(), kMaxSceneCharacters);
  const std::string beyond = " beyond what the scene may hold: the characters after the first ";
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"label text" + beyond + std::to_string(kept) + " left out (start.vsb line 5)",
                                                   "message text" + beyond + "0 left out (start.vsb line 5)",
                                                   "list item text" + beyond + "0 left out (start.vsb line 5)"}));
  // Freed, the first label's text is room for the others again.
  first->SetText("");
  mes->SetText("ab");
  EXPECT_EQ(mes->Document().GlyphCount(), 2);
}

}  // namespace
}  // namespace vorn
