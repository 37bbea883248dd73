// What the components of a scene hold together (area bytes, ink work, text characters) is kept as
// running totals: each component's part is charged as it asks, resizes, changes its text and
// renders, and released as it goes. Whatever the scene goes through, the totals equal a fresh count
// over every component; and a component asking for room never walks the others.

#include <gtest/gtest.h>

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
#include "components/vorn_list_box.h"
#include "components/vorn_menu.h"
#include "components/vorn_mes.h"
#include "components/vorn_wave.h"
#include "foundation/scoped_seam.h"
#include "foundation/script_location.h"
#include "foundation/stream.h"
#include "foundation/system_texts.h"
#include "support/log_recorder.h"
#include "support/scripted_rasteriser.h"
#include "support/test_font_catalog.h"
#include "text/font_pixel.h"

namespace vorn {
namespace {

constexpr std::int32_t kSaveVersion = 134;
const std::string kGothic(texts::kDefaultTextFace);
const std::string kPGothic(texts::kDefaultLabelFace);

class SceneTotalsTest : public ::testing::Test {
 protected:
  SceneTotalsTest() {
    installed_.Install(&cache_);
    w.Start();
  }

  TVornBaseList& Scene() { return w.Scene(); }
  // The running totals against a fresh count; the step names the failure.
  void ExpectTotalsMatch(const std::string& step) {
    const TVornBaseList::THoldings running = Scene().Holdings();
    const TVornBaseList::THoldings counted = Scene().RecountHoldings();
    EXPECT_EQ(running.area_bytes, counted.area_bytes) << step;
    EXPECT_EQ(running.ink_work, counted.ink_work) << step;
    EXPECT_EQ(running.text_characters, counted.text_characters) << step;
    EXPECT_EQ(running.tick_work, counted.tick_work) << step;
  }
  void SaveAndLoad() {
    TComponentSceneParts parts(Scene());
    TMemoryStream saved;
    parts.SaveScene(saved);
    saved.SetPosition(0);
    parts.LoadScene(saved, kSaveVersion);
    parts.RestoreAfterLoad();
  }
  void Run() {
    Scene().Tick();
    w.PaintAll();
  }

  test::TestFontCatalog catalog_{{kGothic, kPGothic}, {kGothic}};
  test::ScriptedRasteriser raster_;
  TFontPixelManager cache_;
  ScopedSeam<TFontPixelManager> installed_{ExchangeFontPixelManager};
  test::TDrawnWorld w;
};

// Every kind that asks the scene for room, through what changes what it holds; the totals are
// checked after each step.
TEST_F(SceneTotalsTest, TheRunningTotalsEqualACountAfterEveryChange) {
  test::LogRecorder log;
  auto* label = w.Make<TVornLabel>();
  auto* list = w.Make<TVornCustomListBox>();
  auto* menu = w.Make<TVornMenu>();
  auto* mes = w.Make<TVornMes>();
  auto* wave = w.Make<TVornWave>();
  auto* fire = w.Make<TVornFire>();
  const std::vector<std::pair<std::string, std::function<void()>>> steps = {
      {"label text", [&] { label->SetText("abc\r\nde"); }},
      {"label font", [&] { label->SetFontHeight(30); }},
      {"list items", [&] { list->SetText("one\r\ntwo\r\nthree"); }},
      {"menu items", [&] { menu->SetText("a\r\nbb"); }},
      {"message window size", [&] {
         mes->SetWidth(120);
         mes->SetHeight(60);
       }},
      {"message text", [&] { mes->SetText("abc<BR>def"); }},
      {"wave size", [&] {
         wave->SetWidth(40);
         wave->SetHeight(30);
       }},
      {"fire size", [&] {
         fire->SetOrigWidth(32);
         fire->SetOrigHeight(16);
       }},
      {"tick and paint", [&] { Run(); }},
      {"label text again", [&] { label->SetText("x"); }},
      {"list items again", [&] { list->SetText("only"); }},
      {"another paint", [&] { Run(); }},
      {"message window made empty", [&] { mes->SetHeight(100000000); }},
      {"message window back", [&] { mes->SetHeight(60); }},
      {"message text again", [&] { mes->SetText("ghijkl"); }},
      {"message text of tags", [&] { mes->SetText("<B><I>g</I></B><BR><!-- note -->h<B></B><I></I><U></U>"); }},
      {"a tick and paint after", [&] { Run(); }},
      {"surfaces released", [&] { Scene().ReleaseSurfaces(); }},
      {"surfaces restored", [&] { Scene().RestoreSurfaces(); }},
      {"paint after restore", [&] { Run(); }},
      {"label scrapped", [&] {
         label->MarkDeleted();
         Scene().FreePendingDeletes();
       }},
      {"wave deleted", [&] { wave->DeleteObject(); }},
      {"saved and loaded", [&] { SaveAndLoad(); }},
      {"paint after load", [&] { Run(); }},
      {"scene reset", [&] { Scene().ResetScene(); }},
  };
  std::int64_t most_text = 0;
  std::int64_t most_ink = 0;
  std::int64_t most_area = 0;
  std::int64_t most_work = 0;
  for (const auto& [step, change] : steps) {
    change();
    ExpectTotalsMatch(step);
    most_text = std::max(most_text, Scene().TextCharacters());
    most_ink = std::max(most_ink, Scene().InkWork());
    most_area = std::max(most_area, Scene().AreaBytes());
    most_work = std::max(most_work, Scene().TickWork());
  }
  // The steps did make the scene hold something of each; the reset left nothing.
  EXPECT_GT(most_text, 0);
  EXPECT_GT(most_ink, 0);
  EXPECT_GT(most_area, 0);
  EXPECT_GT(most_work, 0);
  EXPECT_EQ(Scene().Holdings(), TVornBaseList::THoldings{});
}

// A control taken out of the scene's list takes its part along; put back, it brings it again.
TEST_F(SceneTotalsTest, AControlOutOfTheListIsNotCounted) {
  auto* label = w.Make<TVornLabel>();
  label->SetText("abcdef");
  Run();
  const TVornBaseList::THoldings with = Scene().Holdings();
  ASSERT_GT(with.text_characters, 0);
  ASSERT_GT(with.area_bytes, 0);
  std::unique_ptr<TVornObject> out = Scene().RemoveObject(label);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(Scene().Holdings(), TVornBaseList::THoldings{});
  EXPECT_EQ(Scene().Holdings(), Scene().RecountHoldings());
  Scene().AddObject(std::move(out));
  EXPECT_EQ(Scene().Holdings(), with);
}

// A kind that counts how often its holdings are asked: a component asking for room must not ask
// every other component of the scene.
class TCountingControl final : public TVornControl {
 public:
  using TVornControl::TVornControl;
  std::int64_t InkWork() const override {
    ++asked;
    return 0;
  }
  std::int64_t TextCharacters() const override {
    ++asked;
    return 0;
  }
  static inline int asked = 0;
};

TEST_F(SceneTotalsTest, AskingForRoomWalksNoOtherComponent) {
  for (int i = 0; i < 50; ++i) w.Make<TCountingControl>();
  TCountingControl::asked = 0;
  for (int i = 0; i < 20; ++i) {
    auto* label = w.Make<TVornLabel>();
    label->SetText("a" + std::to_string(i));
    auto* mes = w.Make<TVornMes>();
    mes->SetWidth(40);
    mes->SetHeight(20);
    mes->SetText("b");
  }
  Run();
  EXPECT_EQ(TCountingControl::asked, 0);
}

// A scene nested in a control (a cinema's) draws from the budgets of the scene holding that
// control: what it holds counts there, and it has no more room than that scene leaves.
TEST_F(SceneTotalsTest, ANestedSceneDrawsFromTheBudgetsOfTheSceneHoldingIt) {
  test::LogRecorder log;
  auto* holder = w.Make<TVornLabel>();
  TVornBaseList nested;
  nested.DrawFromBudgetsOf(holder);
  auto* inner = CreateObject<TVornLabel>(nested);
  inner->SetParent(nested.ActiveLayer());
  inner->SetText("inner text");
  EXPECT_GT(inner->TextCharacters(), 0);
  EXPECT_EQ(Scene().TextCharacters(), inner->TextCharacters());
  EXPECT_EQ(nested.BudgetTextCharacters(), Scene().TextCharacters());

  // The outer scene's windows take all but a little of its area budget.
  auto* big = w.Make<TVornMes>();
  big->SetWidth(8192);
  big->SetHeight(8192);
  auto* rest = w.Make<TVornMes>();
  rest->SetWidth(8192);
  rest->SetHeight(4900);
  ASSERT_FALSE(rest->IsMadeEmpty());
  const std::int64_t left = kMaxSceneAreaBytes - Scene().AreaBytes();
  ASSERT_GT(left, 0);
  // A wave in the nested scene asks for more than the outer scene leaves (a row takes a byte at
  // least), well within a scene's budget of its own.
  auto* wave = CreateObject<TVornWave>(nested);
  wave->SetName("pond");
  wave->SetParent(nested.ActiveLayer());
  wave->SetWidth(1);
  wave->SetHeight(static_cast<std::int32_t>(left + 1));
  EXPECT_TRUE(wave->IsMadeEmpty());
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"wave pond: 1 x " + std::to_string(left + 1) +
                                                   " pixels is more than the scene has room for: made empty"}));
  // Freed room in the outer scene is room in the nested one, and what the wave takes counts there.
  big->DeleteObject();
  const std::int64_t before = Scene().AreaBytes();
  const std::int64_t nested_before = nested.AreaBytes();
  wave->SetHeight(static_cast<std::int32_t>(left + 2));
  EXPECT_FALSE(wave->IsMadeEmpty());
  EXPECT_GT(nested.AreaBytes() - nested_before, left);
  EXPECT_EQ(Scene().AreaBytes() - before, nested.AreaBytes() - nested_before);
  EXPECT_EQ(Scene().AreaBytes(), Scene().RecountHoldings().area_bytes + nested.RecountHoldings().area_bytes);

  // Apart again, the nested scene holds to its own budgets and the outer scene counts it no more.
  nested.DrawFromBudgetsOf(nullptr);
  EXPECT_EQ(Scene().Holdings(), Scene().RecountHoldings());
  EXPECT_EQ(nested.BudgetAreaBytes(), nested.AreaBytes());
}

// The fires of a nested scene work through what the scene holding it leaves of a frame's work.
TEST_F(SceneTotalsTest, ANestedScenesFiresWorkWithinWhatTheSceneHoldingItLeaves) {
  test::LogRecorder log;
  auto* holder = w.Make<TVornLabel>();
  auto* outer = w.Make<TVornFire>();
  outer->SetOrigWidth(2048);
  outer->SetOrigHeight(static_cast<std::int32_t>(kMaxSceneTickWork / 2048 - 1));
  ASSERT_FALSE(outer->IsMadeEmpty());
  TVornBaseList nested;
  nested.DrawFromBudgetsOf(holder);
  auto* inner = CreateObject<TVornFire>(nested);
  inner->SetName("inner");
  inner->SetParent(nested.ActiveLayer());
  inner->SetOrigWidth(64);
  inner->SetOrigHeight(33);
  EXPECT_TRUE(inner->IsMadeEmpty());
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"fire inner: 64 x 33 pixels is more than the scene works through "
                                                   "in a frame: made empty"}));
  inner->SetOrigHeight(32);
  EXPECT_FALSE(inner->IsMadeEmpty());
  EXPECT_EQ(Scene().TickWork(), kMaxSceneTickWork);
  EXPECT_EQ(Scene().TickWork(), Scene().RecountHoldings().tick_work + nested.RecountHoldings().tick_work);
  nested.DrawFromBudgetsOf(nullptr);
  EXPECT_EQ(Scene().TickWork(), kMaxSceneTickWork - 64 * 32);
  EXPECT_EQ(nested.BudgetTickWork(), 64 * 32);
}

}  // namespace
}  // namespace vorn
