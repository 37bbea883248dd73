#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <utility>

#include "components/pelk_collection.h"
#include "components/vorn_base_list.h"
#include "foundation/errors.h"
#include "foundation/log_line.h"
#include "foundation/stream.h"
#include "motion/custom_frame_list.h"
#include "motion/film_manager.h"
#include "support/whole_file.h"
#include "vorn_test_paths.h"

namespace vorn {
namespace {

// CI's allocation drill of the film reader takes only the seeds its list names: together they hold
// a track of every type, so that no type's reading goes undrilled.
TEST(FilmDrillSeeds, HoldATrackOfEveryType) {
  const std::string fuzz = std::string(VORN_SOURCE_DIR) + "/tests/fuzz";
  std::ifstream list(fuzz + "/drill_seeds/motion_file.txt");
  ASSERT_TRUE(list);
  SetLogToStderr(false);
  std::set<int> types;
  for (std::string name; std::getline(list, name);) {
    if (name.empty()) continue;
    SCOPED_TRACE(name);
    TPelkCollection cache;
    TPelkCollection* previous = std::exchange(PelkMan, &cache);
    {
      TVornBaseList scene;
      TFilmManager film;
      film.SetOwnerList(&scene);
      TMemoryStream stream(testing::ReadWholeFile(fuzz + "/corpus/motion_file/" + name));
      try {
        film.LoadFromStream(stream, name);
        for (int i = 0; i < film.TrackCount(); ++i) types.insert(film.GetTrack(i)->GetTypeId());
      } catch (const Exception&) {
        // A damaged seed drills the refusal; its tracks are not counted.
      }
      film.Clear();
    }
    PelkMan = previous;
  }
  SetLogToStderr(true);
  for (int type = 0; type < kTrackTypeCount; ++type) EXPECT_TRUE(types.contains(type)) << "no track of type " << type;
}

}  // namespace
}  // namespace vorn
