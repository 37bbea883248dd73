// Builds a project for the whole-player test of message windows (640 × 480): a white box, four
// hidden marker boxes along the top, the message window "mes" at (20, 300), 600 × 160, and the
// window "hist" of the same size and font at (20, 40). The start page shows, with read tracking
// and waiting, a text of two pages in "mes": page 1 is five kana at WAIT 50, an event cue "cue"
// (END), three kana and the link "リンク" (HREF "go"); page 2, after a CLEAR, twenty kana. The
// handlers of "mes" append what they are given to the string variable `rec` and show a marker:
//   ONPLAYSTART  "S" + argument; marker "mstart" (black, at x 10) only for "1"
//   ONNOTIFY     "N" + argument; marker "mnotify" (red, x 40)
//   ONPLAYEND    "E"; marker "mend" (blue, x 70)
//   ONLINK       "L" + characters + "," + link; marker "mlink" (green, x 100)
//   ONLBTNDOWN   the next page ("H1" is appended when @HistoryCount is then 1), or after the last
//                page TextClr, which ends the text's wait.
// Then the game is saved in slot 2 (the variables for the test to read), CallHist 0 1 shows the
// backlog's first entry in "hist", and after 60 frames "mes" shows page 3 (forty kana at WAIT 50,
// no tracking, no wait); 12 frames later the game is saved in slot 1, 12 frames after that slot 1
// is loaded, and the loaded game idles.
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>

#include "fixture/component_page_commands.h"
#include "fixture/flow_page_commands.h"
#include "fixture/glyph_stream_writer.h"
#include "fixture/page_writer.h"
#include "fixture/project_writer.h"

namespace flow = vorn::fixture::flow;
namespace scene = vorn::fixture::scene;
using vorn::fixture::PageCommand;
using vorn::fixture::PageWriter;
using vorn::fixture::ProjectWriter;

namespace {

constexpr int kPageVersion = 110;
constexpr std::uint8_t kMesNew = 10;
constexpr std::uint8_t kTextClr = 28;
constexpr std::uint8_t kCallHist = 29;
constexpr int kVisible = 47;

// `count` hiragana from あ on, two bytes each (CP932).
std::string Kana(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += '\x82';
    text += static_cast<char>(0xA0 + (2 * i) % 0x52);
  }
  return text;
}

// Page 1 (a cue after five kana, a link at the end), then page 2.
std::string StoryMarkup() {
  const std::string kakiku = "\x82\xA9\x82\xAB\x82\xAD";
  const std::string link = "\x83\x8A\x83\x93\x83\x4E";  // リンク
  return "<WAIT VALUE=50>" + Kana(5) + "<EVENT VALUE=\"cue\" END>" + kakiku + "<A HREF=\"go\">" + link +
         "</A><CLEAR>" + Kana(20);
}

PageCommand Box(PageWriter& page, const std::string& name, int left, int top, int width, int height,
                const std::string& colour, bool visible) {
  return scene::Create(page, scene::kBoxNew,
                       {{0, "\"" + name + "\""},
                        {3, std::to_string(left)},
                        {4, std::to_string(top)},
                        {5, std::to_string(width)},
                        {6, std::to_string(height)},
                        {8, colour},
                        {kVisible, visible ? "1" : "0"}});
}

// Both windows set the same slots (they share the page's mask row); only "mes" has handlers.
PageCommand Window(PageWriter& page, const std::string& name, int top, bool handlers) {
  const auto label = [handlers](const char* name) {
    return handlers ? std::string("\"start.vsb:") + name + "\"" : std::string("\"\"");
  };
  return scene::Create(page, kMesNew,
                       {{0, "\"" + name + "\""},
                        {3, "20"},
                        {4, std::to_string(top)},
                        {5, "600"},
                        {6, "160"},
                        {16, "24"},        // FONTHEIGHT
                        {19, "0"},         // FONTCOLOR black
                        {20, "16711680"},  // FONTLINKCOLOR 0xFF0000 (blue)
                        {22, "32768"},     // FONTHOVERCOLOR 0x8000 (green)
                        {26, "0"},         // DELAY: no fade
                        {33, label("onnotify")},
                        {36, label("onclick")},
                        {43, label("onend")},
                        {46, label("onlink")},
                        {101, label("onstart")}});
}

PageCommand Indented(PageCommand command, std::int32_t level) {
  command.indent = level;
  return command;
}


}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make-message-demo DIR\n";
    return 2;
  }
  const std::string dir = argv[1];
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    std::cerr << "make-message-demo: " << dir << ": " << error.message() << "\n";
    return 1;
  }
  try {
    ProjectWriter project(kPageVersion);
    project.title = "Vorn message demo";
    project.screen_width = 640;
    project.screen_height = 480;
    project.start_page = "start.vsb";
    project.status_save = true;
    project.WriteTo(dir);

    PageWriter start(kPageVersion);
    std::int32_t next = 0;
    const auto add = [&](PageCommand command) {
      command.line = next + 1;
      start.Add(std::move(command));
      return next++;
    };
    // Indexes of the loop heads, known before the commands that jump there are written.
    constexpr std::int32_t kHistWait = 12;
    constexpr std::int32_t kSaveLoop = 17;
    constexpr std::int32_t kLoaded = 24;

    add(Box(start, "back", 0, 0, 640, 480, "16777215", true));
    add(Box(start, "mstart", 10, 5, 20, 20, "0", false));
    add(Box(start, "mnotify", 40, 5, 20, 20, "255", false));
    add(Box(start, "mend", 70, 5, 20, 20, "16711680", false));
    add(Box(start, "mlink", 100, 5, 20, 20, "65280", false));
    add(Window(start, "mes", 300, true));
    add(Window(start, "hist", 40, false));
    add(flow::VarNew("rec", 4, "\"\"", 0));
    add(flow::VarNew("n", 1, "0", 0));
    add(PageWriter::TextIns(vorn::fixture::GlyphStreamFromMarkup(StoryMarkup()), "\"mes\"", "1", "1", "0"));
    add(scene::GameSave("2", "start.vsb", kLoaded, "\"story\""));
    PageCommand call_hist(kCallHist);
    call_hist.Expr("\"hist\"").Expr("0").Expr("1").Expr("0");
    add(std::move(call_hist));
    if (add(flow::Calc("n = n + 1")) != kHistWait) throw std::logic_error("loop head moved");
    add(flow::EndFrame(0));
    add(flow::If("n < 60"));
    add(flow::Jump("start.vsb", kHistWait, "1", 1));
    add(PageWriter::TextIns(vorn::fixture::GlyphStreamFromMarkup("<WAIT VALUE=50>" + Kana(40)), "\"mes\"", "0", "0",
                            "0"));
    if (add(flow::Calc("n = n + 1")) != kSaveLoop) throw std::logic_error("loop head moved");
    add(flow::EndFrame(0));
    add(flow::If("n == 72"));
    add(Indented(scene::GameSave("1", "start.vsb", kLoaded, "\"mid\""), 1));
    add(flow::If("n < 84"));
    add(flow::Jump("start.vsb", kSaveLoop, "1", 1));
    add(scene::GameLoad("1"));
    if (add(flow::Label("loaded")) != kLoaded) throw std::logic_error("loop head moved");
    add(flow::EndFrame(0));
    add(flow::Jump("start.vsb", kLoaded));

    add(flow::Label("onstart"));
    add(flow::Calc("rec = rec ++ \"S\" ++ @ParamStr[0]"));
    add(flow::If("@ParamStr[0] == \"1\""));
    add(Indented(scene::SetProperty("\"mstart\"", kVisible, "1"), 1));
    add(flow::Exit());
    add(flow::Label("onnotify"));
    add(flow::Calc("rec = rec ++ \"N\" ++ @ParamStr[0]"));
    add(scene::SetProperty("\"mnotify\"", kVisible, "1"));
    add(flow::Exit());
    add(flow::Label("onend"));
    add(flow::Calc("rec = rec ++ \"E\""));
    add(scene::SetProperty("\"mend\"", kVisible, "1"));
    add(flow::Exit());
    add(flow::Label("onlink"));
    add(flow::Calc("rec = rec ++ \"L\" ++ @ParamStr[0] ++ \",\" ++ @ParamStr[1]"));
    add(scene::SetProperty("\"mlink\"", kVisible, "1"));
    add(flow::Exit());
    add(flow::Label("onclick"));
    add(flow::If("GetProp(\"mes\", 44) + 1 < GetProp(\"mes\", 45)"));
    add(Indented(scene::SetProperty("\"mes\"", 44, "GetProp(\"mes\", 44) + 1"), 1));
    add(flow::If("@HistoryCount == 1", 1));
    add(flow::Calc("rec = rec ++ \"H1\"", 2));
    add(flow::Else());
    PageCommand clear(kTextClr);
    clear.Expr("\"mes\"");
    add(Indented(std::move(clear), 1));
    add(flow::Exit());
    start.WriteTo(dir, "start.vsb");
  } catch (const std::exception& failure) {
    std::cerr << "make-message-demo: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
