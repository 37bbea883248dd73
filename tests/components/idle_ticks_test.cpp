// What a frame costs grows with what the scene draws and moves, not with the components it made
// empty: a fire or label made empty, without a film of its own or an idle label, leaves the scene's
// frames after one step, and comes back when it is granted its area again, given a film or written
// a property by a script. A wave made empty keeps its step: its phase moves on whether or not it
// draws, and a game saved meanwhile stores it.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "components/drawn_control_fixture.h"
#include "components/vorn_base_list.h"
#include "components/vorn_fire.h"
#include "components/vorn_label.h"
#include "components/vorn_wave.h"
#include "engine/engine_values.h"
#include "engine/typed_params.h"
#include "engine/property_bridge.h"
#include "foundation/scoped_seam.h"
#include "foundation/system_texts.h"
#include "foundation/vocabulary_codes.h"
#include "support/log_recorder.h"
#include "support/scripted_rasteriser.h"
#include "support/test_font_catalog.h"
#include "text/font_pixel.h"

namespace vorn {
namespace {

// One row a kind: made beyond the bound (so made empty), and granted its area again.
struct Kind {
  const char* name;
  std::function<TVornControl*(test::TDrawnWorld&)> make_refused;
  std::function<void(TVornControl&)> grant;
};

void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"fire",
       [](test::TDrawnWorld& w) -> TVornControl* {
         auto* fire = w.Make<TVornFire>();
         fire->SetOrigWidth(8192);
         fire->SetOrigHeight(8193);
         return fire;
       },
       [](TVornControl& c) { dynamic_cast<TVornFire&>(c).SetOrigHeight(24); }},
      {"label",
       [](test::TDrawnWorld& w) -> TVornControl* {
         auto* label = w.Make<TVornLabel>();
         std::string text = "a";
         for (int i = 1; i < 1000; ++i) text += "\r\na";
         label->SetText(text);
         label->SetLineSpace(100000);
         return label;
       },
       [](TVornControl& c) { dynamic_cast<TVornLabel&>(c).SetLineSpace(0); }},
  };
  return kinds;
}

class IdleTicks : public ::testing::TestWithParam<Kind> {
 protected:
  IdleTicks() {
    installed_.Install(&cache_);
    w.Start();
    // What moves: one fire that fits.
    auto* fire = w.Make<TVornFire>();
    fire->SetOrigWidth(32);
    fire->SetOrigHeight(24);
  }

  // The objects the scene's frame stepped after `frames` frames.
  std::int64_t Stepped(int frames = 3) {
    for (int i = 0; i < frames; ++i) w.Scene().Tick();
    return w.Scene().TickedLastFrame();
  }

  std::vector<TVornControl*> MakeRefused(int count) {
    std::vector<TVornControl*> made;
    for (int i = 0; i < count; ++i) made.push_back(GetParam().make_refused(w));
    return made;
  }

  const std::string gothic_{texts::kDefaultTextFace};
  const std::string label_face_{texts::kDefaultLabelFace};
  test::TestFontCatalog catalog_{{gothic_, label_face_}, {gothic_}};
  test::ScriptedRasteriser raster_;
  TFontPixelManager cache_;
  ScopedSeam<TFontPixelManager> installed_{ExchangeFontPixelManager};
  test::LogRecorder log_;
  test::TDrawnWorld w;
};

TEST_P(IdleTicks, AFrameStepsNoneOfTheComponentsMadeEmpty) {
  const std::int64_t alone = Stepped();
  const std::vector<TVornControl*> refused = MakeRefused(40);
  ASSERT_TRUE(refused.back()->IsMadeEmpty());
  EXPECT_EQ(alone, 1);
  EXPECT_EQ(Stepped(), alone) << GetParam().name;
}

TEST_P(IdleTicks, AComponentGrantedItsAreaAgainStepsAgain) {
  TVornControl* refused = MakeRefused(1)[0];
  ASSERT_EQ(Stepped(), 1);
  GetParam().grant(*refused);
  ASSERT_FALSE(refused->IsMadeEmpty());
  EXPECT_EQ(Stepped(1), 2) << GetParam().name;
}

TEST_P(IdleTicks, AScriptsPropertyWriteWakesAComponentMadeEmpty) {
  TVornControl* refused = MakeRefused(1)[0];
  ASSERT_EQ(Stepped(), 1);
  TParamStr label;
  label.SetAsString("idle");
  SetObjectProp(*refused, PR_ONIDLE, label);
  w.TakeEvents();
  // Stepped again, and kept stepping while its idle label asks for frames.
  EXPECT_EQ(Stepped(), 2) << GetParam().name;
  const std::vector<std::string> posted = w.TakeEvents();
  EXPECT_FALSE(posted.empty());
  label.SetAsString("");
  SetObjectProp(*refused, PR_ONIDLE, label);
  EXPECT_EQ(Stepped(), 1);
}

TEST(IdleWave, AWaveMadeEmptyKeepsItsPhaseMoving) {
  test::TDrawnWorld w;
  w.Start();
  auto* wave = w.Make<TVornWave>();
  wave->SetWidth(0);
  wave->SetHeight(0x4000001);
  ASSERT_TRUE(wave->IsMadeEmpty());
  const std::int32_t before = wave->Phase();
  FrameDelta = 100;
  for (int i = 0; i < 3; ++i) w.Scene().Tick();
  FrameDelta = 0;
  EXPECT_NE(wave->Phase(), before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, IdleTicks, ::testing::ValuesIn(Kinds()),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorn
