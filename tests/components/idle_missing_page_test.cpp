// An idle label naming a page no disc can bring is dropped and told once, in a line of bounded
// length; the object posts it no more until a script writes one of its properties, so a long label
// costs its length once rather than at every frame.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "components/box.h"
#include "components/vorn_base_list.h"
#include "engine/call_man.h"
#include "engine/engine_values.h"
#include "engine/script_page.h"
#include "engine/property_bridge.h"
#include "engine/typed_params.h"
#include "foundation/log_line.h"
#include "foundation/script_faults.h"
#include "foundation/vocabulary_codes.h"
#include "support/growth.h"
#include "support/log_recorder.h"

namespace vorn {
namespace {

class IdleMissingPage : public ::testing::Test {
 protected:
  void SetUp() override {
    StopFlag = false;
    ForgetScriptFaults();
    auto page = std::make_unique<TPage>();
    page->SetName("main.vsb");
    callman_.AddPage(std::move(page));
    callman_.SetScene(&scene_);
    callman_.SetFileCheck([](const std::string& name) {
      return name == "main.vsb" ? TPageCheck::kAvailable : TPageCheck::kNoDisc;
    });
    callman_.Call("main.vsb");
  }
  void TearDown() override { ForgetScriptFaults(); }

  TVornBox* AddBox(const std::string& label) {
    auto* box = CreateObject<TVornBox>(scene_);
    box->SetParent(scene_.ActiveLayer());
    WriteIdle(*box, label);
    return box;
  }
  static void WriteIdle(TScriptObject& object, const std::string& label) {
    TParamStr value;
    value.SetAsString(label);
    SetObjectProp(object, PR_ONIDLE, value);
  }
  // Frames of the scene's step and the script's, counting the idle events posted.
  int Frames(int count) {
    int posted = 0;
    for (int i = 0; i < count; ++i) {
      scene_.Tick();
      posted += scene_.Events().Count();
      callman_.Run();
    }
    return posted;
  }

  TVornBaseList scene_;
  TCallMan callman_;
};

TEST_F(IdleMissingPage, ALongLabelIsToldOnceInABoundedLineAndNotPostedAgainUntilWritten) {
  test::LogRecorder log;
  const std::string label = std::string(100000, 'a') + ".vsb";
  TVornBox* first = AddBox(label);
  AddBox(label);
  // Each box posts once; both are dropped and told in one line.
  EXPECT_EQ(Frames(5), 2);
  EXPECT_EQ(scene_.Events().Count(), 0);
  ASSERT_EQ(log.Lines().size(), 1u) << log.Lines().size();
  const std::string line = log.Lines()[0];
  EXPECT_LT(line.size(), 3 * kLogNameBytes);
  EXPECT_NE(line.find("aaa... (100004 bytes) is not in the project"), std::string::npos) << line.substr(0, 400);
  EXPECT_NE(line.find("the event aaa"), std::string::npos);

  // A label written again is posted again: another page, and then the same one.
  WriteIdle(*first, "other.vsb");
  EXPECT_EQ(Frames(3), 1);
  WriteIdle(*first, label);
  EXPECT_EQ(Frames(3), 1);
  // Told once: the name was told already.
  EXPECT_EQ(log.Lines().size(), 2u);
}

// A label written while its event waits is not taken for the one dropped.
TEST_F(IdleMissingPage, ALabelWrittenWhileTheDroppedOneWaitedIsPosted) {
  test::LogRecorder log;
  TVornBox* box = AddBox("gone.vsb");
  scene_.Tick();
  ASSERT_EQ(scene_.Events().Count(), 1);
  box->SetOnIdle("gone2.vsb");  // as a load or the component itself would write it
  callman_.Run();
  EXPECT_EQ(Frames(2), 1);
}

TEST_F(IdleMissingPage, FramesOfALongMissingLabelCostItsLengthOnce) {
  test::LogRecorder log;
  TVornBox* box = AddBox("x.vsb");
  const auto seconds = [&](std::size_t length, int frames) {
    const std::string label = std::string(length, 'a') + ".vsb";
    return test::BestSeconds(
        [&] {
          ForgetScriptFaults();
          WriteIdle(*box, label);
        },
        [&] { Frames(frames); });
  };
  // 32 times the label and 32 times the frames: at most about 32 times the work when the label is
  // looked up once, a thousand times when at every frame.
  const double ratio = test::GrowthRatio([&] { return seconds(16 << 10, 8); }, [&] { return seconds(512 << 10, 256); });
  EXPECT_LT(ratio, 96);
}

}  // namespace
}  // namespace vorn
