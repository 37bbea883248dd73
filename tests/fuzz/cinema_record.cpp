// A cinema's record after its control record (any bytes), inside a saved scene; the first byte
// picks the save version. The project holds two films a record may name: "hosted.vmn" (its
// components join the cinema's scene) and "nested.vmn" (a background colour and a transition: it
// plays in the cinema's own scene). The scene is loaded, played a few frames, painted and saved.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fixture/motion_fixture.h"
#include "fixture/scratch_project.h"
#include "foundation/vocabulary_codes.h"
#include "fuzz/saved_component_run.h"
#include "motion/custom_frame_list.h"

namespace {

using namespace vorn;

// Either side of every version at which a field of the record appears.
constexpr std::array<std::int32_t, 9> kVersions = {134, 103, 104, 116, 117, 128, 129, 132, 133};

fixture::MotionFixtureTrack Track(std::uint8_t type, std::vector<std::uint8_t> own_part) {
  fixture::MotionFixtureTrack track;
  track.type = type;
  track.length = 100;
  track.ownPart = std::move(own_part);
  return track;
}

std::vector<std::uint8_t> Film(std::int32_t color, bool with_transition) {
  fixture::MotionFixture film;
  film.width = 40;
  film.height = 30;
  film.color = color;
  fixture::MotionFixtureBoxPart box;
  box.toX = 20;
  box.fromWidth = box.toWidth = 10;
  box.fromHeight = box.toHeight = 8;
  box.fromColor = 0xFF0000;
  box.toAlpha = 255;
  film.tracks.push_back(Track(kBoxTrack, fixture::BoxTrackPart(box, 108)));
  if (with_transition) film.tracks.push_back(Track(kWipeTrack, fixture::WipeTrackPart({}, 108)));
  return fixture::WriteMotionFixture(film);
}

fixture::ScratchProject& Project() {
  static fixture::ScratchProject project;
  static const bool films_written = [] {
    project.AddFile("hosted.vmn", Film(-1, false));
    project.AddFile("nested.vmn", Film(0x203040, true));
    return true;
  }();
  (void)films_written;
  return project;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  Project();
  fixture::SavedComponent cinema;
  cinema.kind = LT_CINEMA;
  cinema.name = "c";
  cinema.control.width = 40;
  cinema.control.height = 30;
  fuzz::RunSavedComponent(cinema, {data + 1, data + size}, kVersions[data[0] % kVersions.size()], 64, 48,
                          [](TVornBaseList&) {});
  return 0;
}
