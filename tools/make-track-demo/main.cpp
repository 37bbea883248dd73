// Builds a project for the whole-player test of films driving controls: on a green 200 x 160
// layer, four controls take a motion file as their SOURCE, each with one track of 61 ticks moving
// it right from x 10 to x 70: a 20 x 20 red box (box track, version 104) at y 10, a 30 x 20 tile of
// an 8 x 8 blue picture (tile track, version 108) at y 40, an images control of a 20 x 20 yellow
// picture (image track, version 104) at y 70 and a label writing "■" 20 pixels high in white
// (label track, version 108) at y 110. Films of version 104 count ticks of 1/30 s, so those tracks
// last 122 ticks of the player. The test recomputes every rectangle from these numbers.
#include <cstdint>
#include <string>

#include "fixture/archive_fixture.h"
#include "fixture/component_page_commands.h"
#include "fixture/demo_pictures.h"
#include "fixture/flow_page_commands.h"
#include "fixture/motion_fixture.h"
#include "fixture/page_writer.h"
#include "fixture/project_maker.h"
#include "fixture/project_writer.h"
#include "foundation/vocabulary_codes.h"

namespace flow = vorn::fixture::flow;
namespace scene = vorn::fixture::scene;
using vorn::PR_COLOR;
using vorn::PR_NAME;
using vorn::PR_SOURCE;
using vorn::TCommandCode;
using vorn::fixture::MotionFixture;
using vorn::fixture::MotionFixtureImagePart;
using vorn::fixture::MotionFixtureTrack;
using vorn::fixture::PageWriter;
using vorn::fixture::ProjectWriter;

namespace {

constexpr std::uint8_t Code(TCommandCode code) { return static_cast<std::uint8_t>(code); }
constexpr int kPageVersion = 110;
constexpr std::uint8_t kImageTrack = 0;
constexpr std::uint8_t kLabelTrack = 1;
constexpr std::uint8_t kBoxTrack = 2;
constexpr std::uint8_t kTileTrack = 5;
// 61 ticks: the linear move covers 60 pixels, one a tick of the film's.
constexpr std::int32_t kTicks = 61;
constexpr std::int32_t kFromX = 10;
constexpr std::int32_t kToX = 70;

MotionFixtureTrack Track(std::uint8_t type) {
  MotionFixtureTrack track;
  track.type = type;
  track.length = kTicks;
  return track;
}

MotionFixtureImagePart Moving(std::int32_t y, const std::string& source) {
  MotionFixtureImagePart part;
  part.fromX = kFromX;
  part.toX = kToX;
  part.fromY = part.toY = y;
  part.source = source;
  return part;
}

void WriteFilm(const std::string& path, const std::string& version, const MotionFixtureTrack& track) {
  MotionFixture film;
  film.version = version;
  film.width = 200;
  film.height = 160;
  film.tracks = {track};
  vorn::fixture::WriteWholeFile(path, vorn::fixture::WriteMotionFixture(film));
}

}  // namespace

int main(int argc, char** argv) {
  return vorn::fixture::RunProjectMaker(argc, argv, "make-track-demo", [](const std::string& dir) {
    ProjectWriter project(kPageVersion);
    project.title = "Vorn track demo";
    project.screen_width = 200;
    project.screen_height = 160;
    project.start_page = "start.vsb";
    project.WriteTo(dir);

    namespace demo = vorn::fixture::demo;
    vorn::fixture::WriteWholeFile(dir + "tile.pel", demo::SolidPicture(8, 8, {0, 0, 255}));
    vorn::fixture::WriteWholeFile(dir + "picture.pel", demo::SolidPicture(20, 20, {255, 255, 0}));

    MotionFixtureTrack box = Track(kBoxTrack);
    vorn::fixture::MotionFixtureBoxPart box_part;
    box_part.fromX = kFromX;
    box_part.toX = kToX;
    box_part.fromY = box_part.toY = 10;
    box_part.fromWidth = box_part.toWidth = 20;
    box_part.fromHeight = box_part.toHeight = 20;
    box_part.fromColor = box_part.toColor = 0x0000FF;  // red as 0x00BBGGRR
    box.ownPart = vorn::fixture::BoxTrackPart(box_part, 104);
    WriteFilm(dir + "box.vmn", "104", box);

    MotionFixtureTrack tile = Track(kTileTrack);
    vorn::fixture::MotionFixtureTilePart tile_part;
    tile_part.fromWidth = tile_part.toWidth = 30;
    tile_part.fromHeight = tile_part.toHeight = 20;
    tile.ownPart = vorn::fixture::TileTrackPart(Moving(40, "tile.pel"), tile_part, 108);
    WriteFilm(dir + "tile.vmn", "108", tile);

    MotionFixtureTrack image = Track(kImageTrack);
    image.ownPart = vorn::fixture::ImageTrackPart(Moving(70, "picture.pel"), 104);
    WriteFilm(dir + "image.vmn", "104", image);

    MotionFixtureTrack label = Track(kLabelTrack);
    vorn::fixture::MotionFixtureLabelPart label_part;
    label_part.text = "\x81\xA1";  // "■" in Shift-JIS
    label_part.fontHeight = 20;
    label_part.color = 0xFFFFFF;
    label.ownPart = vorn::fixture::LabelTrackPart(Moving(110, ""), label_part, 108);
    WriteFilm(dir + "label.vmn", "108", label);

    PageWriter start(kPageVersion);
    start.Add(scene::SetProperty("\"\"", PR_COLOR, "65280", 1));  // the layer green
    const struct {
      TCommandCode code;
      const char* name;
      const char* film;
    } controls[] = {{TCommandCode::BoxNew, "\"box\"", "\"box.vmn\""},
                    {TCommandCode::TileNew, "\"tile\"", "\"tile.vmn\""},
                    {TCommandCode::ImgNew, "\"image\"", "\"image.vmn\""},
                    {TCommandCode::Caption, "\"label\"", "\"label.vmn\""}};
    std::int32_t line = 2;
    for (const auto& control : controls) {
      start.Add(scene::Create(start, Code(control.code), {{PR_NAME, control.name}, {PR_SOURCE, control.film}}, line++));
    }
    const std::int32_t idle = line - 1;  // lines run one ahead of command indices
    start.Add(flow::Label("idle", 0, line))
        .Add(flow::Calc("", 0, line + 1).Header(0, 0, 0, line + 1))
        .Add(flow::Jump("start.vsb", idle, "1", 0, line + 2));
    start.WriteTo(dir, "start.vsb");
  });
}
