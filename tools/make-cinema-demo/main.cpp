// Builds a project for the whole-player test of cinemas and preview menus: on a green 200 x 150
// layer, a cinema at (10, 10) plays a 60 x 40 film with a background colour in a nested scene, a
// cinema at (100, 10) hosts a film whose box track starts at tick 30, and a preview menu at (10,
// 70) shows three items of 30 x 20 (at x 0, 40 and 80 inside the menu). Its ONMAPIN handler colours
// the box "mapin" at (10, 110) by the item's index, its ONSELECT handler the box "chosen" at (50,
// 110) by "@SelIndex": red (index + 1) x 60.
#include <cstdint>
#include <string>
#include <vector>

#include "fixture/archive_fixture.h"
#include "fixture/component_page_commands.h"
#include "fixture/flow_page_commands.h"
#include "fixture/motion_fixture.h"
#include "fixture/page_writer.h"
#include "fixture/pel_fixture.h"
#include "fixture/prevmenu_writer.h"
#include "fixture/project_maker.h"
#include "fixture/project_writer.h"
#include "foundation/vocabulary_codes.h"

namespace flow = vorn::fixture::flow;
namespace scene = vorn::fixture::scene;
using vorn::PR_COLOR;
using vorn::PR_HEIGHT;
using vorn::PR_LEFT;
using vorn::PR_NAME;
using vorn::PR_ONMAPIN;
using vorn::PR_ONSELECT;
using vorn::PR_SOURCE;
using vorn::PR_TOP;
using vorn::PR_WIDTH;
using vorn::TCommandCode;
using vorn::fixture::PageCommand;
using vorn::fixture::PageWriter;
using vorn::fixture::ProjectWriter;

namespace {

constexpr std::uint8_t Code(TCommandCode code) { return static_cast<std::uint8_t>(code); }
constexpr int kPageVersion = 110;
constexpr int kFilmVersion = 108;
constexpr std::uint8_t kBoxTrackType = 2;

// The colours of the items' pictures as red, green and blue.
constexpr std::uint8_t kItemColours[3][3] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}};

// A 30 x 20 picture of one colour.
std::vector<std::uint8_t> ItemPicture(const std::uint8_t (&rgb)[3]) {
  constexpr int kW = 30;
  constexpr int kH = 20;
  vorn::fixture::PelFixtureFrame frame;
  frame.width = kW;
  frame.height = kH;
  frame.depth = 24;
  vorn::fixture::PelFixtureLayer layer;
  const std::size_t stride = vorn::fixture::PelFixtureRowBytes(kW, 24);
  layer.pixelRows.assign(stride * kH, 0);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      std::uint8_t* p = &layer.pixelRows[stride * static_cast<std::size_t>(y) + 3 * static_cast<std::size_t>(x)];
      p[0] = rgb[2];
      p[1] = rgb[1];
      p[2] = rgb[0];
    }
  }
  frame.layers.push_back(layer);
  vorn::fixture::PelFixtureImage image;
  image.frames = {frame};
  return vorn::fixture::WritePelFixture(image);
}

PageCommand Marker(PageWriter& page, const char* name, int left, std::int32_t line) {
  return scene::Create(page, scene::kBoxNew,
                       {{PR_NAME, std::string("\"") + name + "\""},
                        {PR_LEFT, std::to_string(left)},
                        {PR_TOP, "110"},
                        {PR_WIDTH, "20"},
                        {PR_HEIGHT, "20"},
                        {PR_COLOR, "0"}},
                       line);
}

}  // namespace

int main(int argc, char** argv) {
  return vorn::fixture::RunProjectMaker(argc, argv, "make-cinema-demo", [](const std::string& dir) {
    ProjectWriter project(kPageVersion);
    project.title = "Vorn cinema demo";
    project.screen_width = 200;
    project.screen_height = 150;
    project.start_page = "start.vsb";
    project.WriteTo(dir);

    vorn::fixture::MotionFixture nested;
    nested.width = 60;
    nested.height = 40;
    nested.color = 0x800000;  // dark blue as 0x00BBGGRR
    vorn::fixture::WriteWholeFile(dir + "nested.vmn", vorn::fixture::WriteMotionFixture(nested));

    // No background colour and no transition: the film's components are the cinema's children.
    vorn::fixture::MotionFixture hosted;
    hosted.width = 60;
    hosted.height = 40;
    vorn::fixture::MotionFixtureTrack box;
    box.type = kBoxTrackType;
    box.start = 30;
    box.length = 100;
    vorn::fixture::MotionFixtureBoxPart part;
    part.fromX = part.toX = 5;
    part.fromY = part.toY = 5;
    part.fromWidth = part.toWidth = 30;
    part.fromHeight = part.toHeight = 20;
    part.fromColor = part.toColor = 0x00FFFF;  // yellow
    box.ownPart = vorn::fixture::BoxTrackPart(part, kFilmVersion);
    hosted.tracks = {box};
    vorn::fixture::WriteWholeFile(dir + "hosted.vmn", vorn::fixture::WriteMotionFixture(hosted));

    vorn::fixture::PrevMenuFixture menu;
    menu.width = 110;
    menu.height = 20;
    for (int i = 0; i < 3; ++i) {
      const std::string n = std::to_string(i);
      vorn::fixture::WriteWholeFile(dir + "item" + n + ".pel", ItemPicture(kItemColours[i]));
      vorn::fixture::PrevMenuButton button;
      button.x = 40 * i;
      button.image = "item" + n + ".pel";
      button.name = "item" + n;
      button.hoverImage = "item" + n + ".pel";
      menu.buttons.push_back(button);
    }
    vorn::fixture::WriteWholeFile(dir + "menu.vpm", vorn::fixture::WritePrevMenuFixture(menu));

    PageWriter start(kPageVersion);
    start.Add(scene::SetProperty("\"\"", PR_COLOR, "65280", 1));  // the layer green
    start.Add(Marker(start, "mapin", 10, 2)).Add(Marker(start, "chosen", 50, 3));
    start.Add(scene::Create(start, Code(TCommandCode::Cinema),
                            {{PR_NAME, "\"nested\""}, {PR_SOURCE, "\"nested.vmn\""}, {PR_LEFT, "10"}, {PR_TOP, "10"}},
                            4));
    start.Add(scene::Create(start, Code(TCommandCode::Cinema),
                            {{PR_NAME, "\"hosted\""}, {PR_SOURCE, "\"hosted.vmn\""}, {PR_LEFT, "100"}, {PR_TOP, "10"}},
                            5));
    start.Add(scene::Create(start, Code(TCommandCode::PrevMenuNew),
                            {{PR_NAME, "\"menu\""},
                             {PR_SOURCE, "\"menu.vpm\""},
                             {PR_LEFT, "10"},
                             {PR_TOP, "70"},
                             {PR_ONSELECT, "\"start.vsb:select\""},
                             {PR_ONMAPIN, "\"start.vsb:mapin\""}},
                            6));
    constexpr std::int32_t kIdle = 6;
    start.Add(flow::Label("idle", 0, 6))
        .Add(flow::Calc("", 0, 7).Header(0, 0, 0, 7))
        .Add(flow::Jump("start.vsb", kIdle, "1", 0, 8));
    start.Add(flow::Label("mapin", 0, 9))
        .Add(scene::SetProperty("\"mapin\"", PR_COLOR, "(StrToIntDef(@ParamStr[1], -1) + 1) * 60", 10))
        .Add(flow::Exit("1", 0, 11));
    start.Add(flow::Label("select", 0, 12))
        .Add(scene::SetProperty("\"chosen\"", PR_COLOR, "(@SelIndex + 1) * 60", 13))
        .Add(flow::Exit("1", 0, 14));
    start.WriteTo(dir, "start.vsb");
  });
}
