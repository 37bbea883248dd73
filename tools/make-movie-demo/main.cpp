// Builds a project for the whole-player test of movies, beside which the test copies the movie
// fixtures movie.avi and silent.avi: on a magenta layer, movie.avi plays at full volume as an
// overlay at (20, 20) over a box whose colour changes every frame (so every presentation carries a
// dirty rectangle under the overlay), and silent.avi plays in normal mode at zoom 128 at (100, 20),
// painted into the scene like a picture.
#include <cstdint>
#include <string>

#include "fixture/component_page_commands.h"
#include "fixture/flow_page_commands.h"
#include "fixture/page_writer.h"
#include "fixture/project_maker.h"
#include "fixture/project_writer.h"
#include "foundation/vocabulary_codes.h"

namespace flow = vorn::fixture::flow;
namespace scene = vorn::fixture::scene;
using vorn::PR_COLOR;
using vorn::PR_HEIGHT;
using vorn::PR_LEFT;
using vorn::PR_NAME;
using vorn::PR_OVERLAY;
using vorn::PR_SOURCE;
using vorn::PR_TOP;
using vorn::PR_VOLUME;
using vorn::PR_WIDTH;
using vorn::PR_ZOOMX;
using vorn::PR_ZOOMY;
using vorn::TCommandCode;
using vorn::fixture::PageWriter;
using vorn::fixture::ProjectGlobal;
using vorn::fixture::ProjectWriter;

namespace {

constexpr std::uint8_t Code(TCommandCode code) { return static_cast<std::uint8_t>(code); }
constexpr int kPageVersion = 110;

}  // namespace

int main(int argc, char** argv) {
  return vorn::fixture::RunProjectMaker(argc, argv, "make-movie-demo", [](const std::string& dir) {
    ProjectWriter project(kPageVersion);
    project.title = "Vorn movie demo";
    project.screen_width = 160;
    project.screen_height = 120;
    project.start_page = "start.vsb";
    project.globals = {ProjectGlobal::Int("hue", 0)};
    project.WriteTo(dir);

    PageWriter start(kPageVersion);
    start.Add(scene::SetProperty("\"\"", PR_COLOR, "16711935", 1));  // the layer magenta
    start.Add(scene::Create(start, scene::kBoxNew,
                            {{PR_NAME, "\"under\""},
                             {PR_LEFT, "30"},
                             {PR_TOP, "30"},
                             {PR_WIDTH, "40"},
                             {PR_HEIGHT, "30"},
                             {PR_COLOR, "65535"}},
                            2));
    // Both movies set the same slots (the page's mask row is shared by the command code).
    start.Add(scene::Create(start, Code(TCommandCode::Movie),
                            {{PR_NAME, "\"movie\""},
                             {PR_SOURCE, "\"movie.avi\""},
                             {PR_LEFT, "20"},
                             {PR_TOP, "20"},
                             {PR_ZOOMX, "256"},
                             {PR_ZOOMY, "256"},
                             {PR_OVERLAY, "1"},
                             {PR_VOLUME, "1000"}},
                            3));
    start.Add(scene::Create(start, Code(TCommandCode::Movie),
                            {{PR_NAME, "\"small\""},
                             {PR_SOURCE, "\"silent.avi\""},
                             {PR_LEFT, "100"},
                             {PR_TOP, "20"},
                             {PR_ZOOMX, "128"},
                             {PR_ZOOMY, "128"},
                             {PR_OVERLAY, "0"},
                             {PR_VOLUME, "1000"}},
                            4));
    // One frame per round: the box under the overlay takes another colour.
    constexpr std::int32_t kLoop = 4;
    start.Add(flow::Label("loop", 0, 5))
        .Add(flow::Calc("hue = (hue + 40) % 256", 0, 6))
        .Add(scene::SetProperty("\"under\"", PR_COLOR, "hue * 256 + 255 - hue", 7))
        .Add(flow::Calc("", 0, 8).Header(0, 0, 0, 8))
        .Add(flow::Jump("start.vsb", kLoop, "1", 0, 9));
    start.WriteTo(dir, "start.vsb");
  });
}
