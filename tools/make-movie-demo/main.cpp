// Builds a project for the whole-player test of movies, beside which the test copies the movie
// fixtures movie.avi and silent.avi: on a magenta layer, movie.avi plays at full volume as an
// overlay at (20, 20) over a box whose colour changes every frame (so every presentation carries
// a dirty rectangle under the overlay), and silent.avi plays in normal mode at zoom 128 at
// (100, 20), painted into the scene like a picture.
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "fixture/component_page_commands.h"
#include "fixture/flow_page_commands.h"
#include "fixture/page_writer.h"
#include "fixture/project_writer.h"

namespace flow = vorn::fixture::flow;
namespace scene = vorn::fixture::scene;
using vorn::fixture::PageCommand;
using vorn::fixture::PageWriter;
using vorn::fixture::ProjectGlobal;
using vorn::fixture::ProjectWriter;

namespace {

constexpr int kPageVersion = 110;
constexpr std::uint8_t kSetPropCommand = 18;
constexpr std::uint8_t kMovieCommand = 12;
// Property indexes of the creating commands' slots.
constexpr int kName = 0;
constexpr int kSource = 2;
constexpr int kLeft = 3;
constexpr int kTop = 4;
constexpr int kWidth = 5;
constexpr int kHeight = 6;
constexpr int kZoomX = 7;
constexpr int kColour = 8;
constexpr int kVolume = 28;
constexpr int kZoomY = 132;
constexpr int kOverlay = 150;

PageCommand LayerColour(const char* colour, std::int32_t line) {
  PageCommand command(kSetPropCommand);
  command.Expr("\"\"").Expr(std::to_string(kColour)).Expr(colour);
  command.line = line;
  return command;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make-movie-demo DIR\n";
    return 2;
  }
  std::string dir = argv[1];
  if (dir.back() != '/') dir += '/';
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    std::cerr << "make-movie-demo: " << dir << ": " << error.message() << "\n";
    return 1;
  }
  try {
    ProjectWriter project(kPageVersion);
    project.title = "Vorn movie demo";
    project.screen_width = 160;
    project.screen_height = 120;
    project.start_page = "start.vsb";
    project.globals = {ProjectGlobal::Int("hue", 0)};
    project.WriteTo(dir);

    PageWriter start(kPageVersion);
    start.Add(LayerColour("16711935", 1));  // magenta
    start.Add(scene::Create(start, scene::kBoxNew,
                            {{kName, "\"under\""}, {kLeft, "30"}, {kTop, "30"}, {kWidth, "40"}, {kHeight, "30"},
                             {kColour, "65535"}},
                            2));
    // Both movies set the same slots (the page's mask row is shared by the command code).
    start.Add(scene::Create(start, kMovieCommand,
                            {{kName, "\"movie\""}, {kSource, "\"movie.avi\""}, {kLeft, "20"}, {kTop, "20"},
                             {kZoomX, "256"}, {kZoomY, "256"}, {kOverlay, "1"}, {kVolume, "1000"}},
                            3));
    start.Add(scene::Create(start, kMovieCommand,
                            {{kName, "\"small\""}, {kSource, "\"silent.avi\""}, {kLeft, "100"}, {kTop, "20"},
                             {kZoomX, "128"}, {kZoomY, "128"}, {kOverlay, "0"}, {kVolume, "1000"}},
                            4));
    // One frame per round: the box under the overlay takes another colour.
    constexpr std::int32_t kLoop = 4;
    start.Add(flow::Label("loop", 0, 5))
        .Add(flow::Calc("hue = (hue + 40) % 256", 0, 6))
        .Add(scene::SetProperty("\"under\"", kColour, "hue * 256 + 255 - hue", 7))
        .Add(flow::Calc("", 0, 8).Header(0, 0, 0, 8))
        .Add(flow::Jump("start.vsb", kLoop, "1", 0, 9));
    start.WriteTo(dir, "start.vsb");
  } catch (const std::exception& failure) {
    std::cerr << "make-movie-demo: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
