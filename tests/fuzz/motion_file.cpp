// Motion films: loaded into a film whose owner scene draws on memory surfaces, then shown at a few
// ticks, with the player's own track classes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "components/pelk_collection.h"
#include "components/vorn_base_list.h"
#include "foundation/errors.h"
#include "foundation/log_line.h"
#include "foundation/stream.h"
#include "motion/custom_frame_list.h"
#include "motion/film_manager.h"

namespace {

// Larger label fonts are the player's to draw (at the font ceiling), but a label's glyphs at that
// size, zoomed, would cost the fuzzer seconds a unit: such a film is loaded, and not shown.
constexpr std::int32_t kMaxHarnessFontSize = 96;

bool LabelsDrawable(const vorn::TFilmManager& film) {
  for (int i = 0; i < film.TrackCount(); ++i) {
    const vorn::TCustomFrameList* track = film.GetTrack(i);
    if (track != nullptr && track->GetTypeId() == vorn::kLabelTrack &&
        std::abs(std::int64_t{track->GetFontHeight()}) > kMaxHarnessFontSize) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vorn::SetLogToStderr(false);
  // Pictures a track names come from the cache (blank ones: there is no project); it outlives the
  // scene.
  vorn::TPelkCollection cache;
  vorn::TPelkCollection* previous_cache = vorn::PelkMan;
  vorn::PelkMan = &cache;
  vorn::TVornBaseList scene;
  scene.SetWidth(32);
  scene.SetHeight(24);
  vorn::TFilmManager film;
  film.SetOwnerList(&scene);
  vorn::TMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  try {
    film.LoadFromStream(stream, "fuzz\\film.vmn");
    if (LabelsDrawable(film)) {
      // A damaged film may claim any length, the most negative one too.
      const std::int32_t length = film.GetLength();
      const std::int32_t before_end = length == INT32_MIN ? length : length - 1;
      for (const std::int32_t t : {0, 1, 2, 19, 40, before_end, length, -5, INT32_MAX, INT32_MIN}) film.SetTime(t);
    }
  } catch (const vorn::Exception&) {
    // A damaged film, or a picture it names that cannot be loaded: the error the player reports.
  }
  film.Clear();
  scene.ResetScene();
  vorn::PelkMan = previous_cache;
  return 0;
}
