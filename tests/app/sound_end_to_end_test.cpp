// Sounds of a running project, heard the way a user hears them: the headless device's recording.
// A Sound command fades an Ogg in and its end event runs once; MovieStop fades a sound out and
// scraps it; MediaPlay starts it again; @SoundON silences and restores every sound.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "components/scene_globals.h"
#include "components/vorn_base_list.h"
#include "components/vorn_sound.h"
#include "media/media_item.h"
#include "engine/param_collection.h"
#include "fixture/component_page_commands.h"
#include "fixture/flow_page_commands.h"
#include "foundation/vocabulary_codes.h"
#include "player_harness.h"
#include "support/sound_fixtures.h"

namespace vorn {
namespace {

namespace flow = fixture::flow;
using fixture::PageCommand;
using fixture::PageWriter;
using fixture::ProjectGlobal;

constexpr std::uint8_t kSoundCommand = 42;
constexpr std::uint8_t kMovieStopCommand = 21;
constexpr std::uint8_t kMediaPlayCommand = 55;
constexpr int kRate = 44100;

PageCommand MovieStop(const char* name, const char* fade, std::int32_t level) {
  PageCommand command(kMovieStopCommand);
  command.Expr(name).Expr(fade).Expr("").Expr("");
  command.indent = level;
  return command;
}

PageCommand MediaPlay(const char* name, std::int32_t level) {
  PageCommand command(kMediaPlayCommand);
  command.Expr(name);
  command.indent = level;
  return command;
}

// A project whose start page makes the sound "snd" from `slots` (tone.ogg, a 0.5 s 440 Hz Ogg),
// then runs one frame per round and, by the variable cmd the test sets: 1 @SoundON := 0,
// 2 @SoundON := 1, 3 MovieStop with a 500 ms fade, 4 MediaPlay. The end event counts into ends.
void WriteSoundProject(const std::string& dir, std::map<int, std::string> slots) {
  fixture::ProjectWriter project = testing::DefaultProject();
  project.globals = {ProjectGlobal::Int("cmd", 0), ProjectGlobal::Int("ends", 0)};
  slots[0] = "\"snd\"";
  slots[2] = "\"tone.ogg\"";
  slots[28] = "1000";
  slots[43] = "\"start.vsb:ended\"";
  PageWriter start;
  start.Add(fixture::scene::Create(start, kSoundCommand, slots, 1))
      .Add(flow::Label("loop", 0, 2))
      .Add(flow::If("cmd == 1", 0, 3))
      .Add(flow::Calc("@SoundON = 0", 1, 4))
      .Add(flow::If("cmd == 2", 0, 5))
      .Add(flow::Calc("@SoundON = 1", 1, 6))
      .Add(flow::If("cmd == 3", 0, 7))
      .Add(MovieStop("\"snd\"", "500", 1))
      .Add(flow::If("cmd == 4", 0, 9))
      .Add(MediaPlay("\"snd\"", 1))
      .Add(flow::Calc("cmd = 0", 0, 11))
      .Add(flow::Calc("", 0, 12).Header(0, 0, 0, 12))  // ends the frame
      .Add(flow::Jump("start.vsb", 1, "1", 0, 13))
      .Add(flow::Label("ended", 0, 14))
      .Add(flow::Calc("ends = ends + 1", 0, 15))
      .Add(flow::Exit("1", 0, 16));
  testing::WriteProject(dir, project, start);
  std::filesystem::copy_file(testing::SoundFixture("ogg-mono-44100.ogg"), std::filesystem::path(dir) / "tone.ogg");
}

class SoundEndToEnd : public ::testing::Test {
 protected:
  void Start(std::map<int, std::string> slots) {
    WriteSoundProject(data.str(), std::move(slots));
    form = std::make_unique<testing::HeadlessForm>(exe.str(), std::vector<std::string>{data.str()});
    form->form->FormCreate();
    form->Activate();
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) ASSERT_FALSE(form->form->ApplicationEventsIdle());
  }
  void Command(int cmd) {
    CurrentParams()->FindParam("cmd")->Value().SetAsInt(cmd);
    Frames(1);
  }
  int Variable(const char* name) { return CurrentParams()->FindParam(name)->GetAsInt(); }
  // Left channel of what the device played.
  std::vector<std::int16_t> Heard() const { return testing::Channel(form->headless.audio.Captured(), 2, 0); }
  static double Rms(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to && i < samples.size(); ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
  }
  static bool Silent(const std::vector<std::int16_t>& samples, std::size_t from = 0) {
    for (std::size_t i = from; i < samples.size(); ++i) {
      if (samples[i] != 0) return false;
    }
    return true;
  }

  testing::TempDir exe{"sound_e2e_exe"};
  testing::TempDir data{"sound_e2e_data"};
  std::unique_ptr<testing::HeadlessForm> form;
};

TEST_F(SoundEndToEnd, DelayFadesInAndTheEndEventRunsOnce) {
  Start({{26, "1000"}});
  Frames(90);  // 1.4 s: the 0.5 s tone has ended
  EXPECT_EQ(Variable("ends"), 1);
  Frames(30);
  EXPECT_EQ(Variable("ends"), 1);

  const std::vector<std::int16_t> heard = Heard();
  std::size_t first = 0;
  while (first < heard.size() && heard[first] == 0) ++first;
  ASSERT_LT(first, heard.size()) << "nothing was heard";
  const std::size_t tenth = kRate / 10;
  // Louder and louder over the tone.
  const double a = Rms(heard, first, first + tenth);
  const double b = Rms(heard, first + tenth, first + 2 * tenth);
  const double c = Rms(heard, first + 3 * tenth, first + 4 * tenth);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  // 440 Hz: 44 periods in a tenth of a second.
  const std::vector<std::int16_t> middle(heard.begin() + static_cast<std::ptrdiff_t>(first + tenth),
                                         heard.begin() + static_cast<std::ptrdiff_t>(first + 4 * tenth));
  EXPECT_NEAR(testing::RisingZeroCrossings(middle), 132, 2);
  // Nothing after the end.
  EXPECT_TRUE(Silent(heard, first + 6 * tenth));
}

TEST_F(SoundEndToEnd, SoundOffStopFadeAndPlayAgain) {
  Start({});
  Frames(45);  // the tone has ended
  ASSERT_EQ(Variable("ends"), 1);
  form->headless.audio.ClearCapture();
  Frames(5);
  EXPECT_TRUE(Silent(Heard()));

  // MediaPlay starts it again from its beginning.
  Command(4);
  Frames(4);
  EXPECT_FALSE(Silent(Heard()));

  // @SoundON 0 pauses every sound; 1 lets it go on.
  Command(1);
  Frames(2);
  form->headless.audio.ClearCapture();
  Frames(8);
  EXPECT_TRUE(Silent(Heard()));
  Command(2);
  form->headless.audio.ClearCapture();
  Frames(4);
  EXPECT_FALSE(Silent(Heard()));

  // MovieStop with a fade renames the sound at once and scraps it when the fade has run.
  Command(3);
  EXPECT_EQ(Bases->FindComponent("snd"), nullptr);
  TVornObject* scrapping = Bases->FindComponent("\x01SCRAP_snd");
  ASSERT_NE(scrapping, nullptr);
  EXPECT_EQ(scrapping->GetCompoType(), LT_SOUND);
  const TObjectHandle handle = scrapping->Handle();
  Frames(40);
  EXPECT_EQ(handle.Get(), nullptr);
  form->headless.audio.ClearCapture();
  Frames(5);
  EXPECT_TRUE(Silent(Heard()));
  EXPECT_EQ(Variable("ends"), 1);
}

}  // namespace
}  // namespace vorn
