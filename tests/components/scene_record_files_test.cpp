// Saved scenes and the files their components name: a picture or film that is damaged or gone,
// at the time it is named or by the time a saved game is loaded, leaves its component empty with
// one log line, and never costs the player the saved game. Also what the loaders keep of a saved
// component while its source setters run: an image map's size and a picture's remaining delay.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "components/box.h"
#include "components/picture_fixture.h"
#include "components/saved_records.h"
#include "components/vorn_button.h"
#include "components/vorn_image_list.h"
#include "components/vorn_images.h"
#include "components/vorn_map_image.h"
#include "components/vorn_particle.h"
#include "components/vorn_tile.h"
#include "engine/engine_values.h"
#include "engine/project.h"
#include "fixture/region_writer.h"
#include "fixture/scene_record_writer.h"
#include "foundation/stream.h"
#include "foundation/vr_file_manager.h"
#include "support/log_recorder.h"
#include "support/recording_film.h"

namespace vorn {
namespace {

using test::Rgb;
using test::TPictureFrame;
using test::TPictureWorld;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int32_t kNewestSavedVersion = 134;

// A layered image whose frame count no writer writes: it cannot be decoded.
const Bytes kDamagedPicture = {'P', 'e', 'l', 'k', '1', '0', '6', 0, 1, 2};

std::vector<TPictureFrame> Frames(int count, std::int32_t delay, int width = 6, int height = 4) {
  std::vector<TPictureFrame> frames;
  for (int i = 0; i < count; ++i) {
    TPictureFrame frame;
    frame.width = width;
    frame.height = height;
    frame.colour = [i](int, int) { return Rgb(50 * (i + 1), 0, 0); };
    frame.delay = delay;
    frames.push_back(frame);
  }
  return frames;
}

Bytes Save(TVornBaseList& scene) {
  TMemoryStream out;
  scene.SaveToStream(out);
  return out.Bytes();
}

void Load(TVornBaseList& scene, const Bytes& bytes) {
  TMemoryStream in(bytes);
  scene.LoadFromStream(in, kNewestSavedVersion);
}

int LinesNaming(const test::LogRecorder& log, const std::string& name) {
  int count = 0;
  for (const std::string& line : log.Lines()) count += line.find(name) != std::string::npos ? 1 : 0;
  return count;
}

class SceneRecordFiles : public ::testing::Test {
 protected:
  SceneRecordFiles() {
    world.AddPicture("a.pel", Frames(3, 100));
    world.AddPicture("good.pel", Frames(2, 100));
    world.engine.AddFile("bad.pel", kDamagedPicture);
    world.engine.AddFile("map.dat", fixture::WriteRegionFile({fixture::RegionFixture::Rect("all", 0, 0, 5, 3)}));
    world.engine.AddFile("broken.dat", {1, 0, 0, 0, 9});
    // The films' bytes are the recording maker's: the file need only be there.
    world.engine.AddFile("bad.vmn", {'V', 'o', 'r', 'n'});
  }
  ~SceneRecordFiles() override {
    if (world.scene) world.scene->ResetScene();
  }
  template <typename T>
  T* Make(const std::string& name) {
    T* object = CreateObject<T>(*world.scene);
    object->SetName(name);
    object->SetParent(world.scene->GetBase(0));
    return object;
  }
  // The box every scene here holds besides its pictures: it must come back whatever they do.
  void MakeWitness() {
    TVornBox* box = Make<TVornBox>("witness");
    box->SetWidth(7);
    box->SetColor(0x123456);
  }
  void ExpectWitness() {
    const TVornControl* box = world.scene->FindControl("witness");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetWidth(), 7);
    EXPECT_EQ(box->GetColor(), 0x123456);
  }

  TPictureWorld world;
  testing::TRecordingFilmMaker films;
};

// Wherever a damaged picture or film is named, the component is empty as with a file the project
// does not hold, one line names the file, nothing raises (a raising command runs again forever).
TEST_F(SceneRecordFiles, ADamagedFileNamedAtRunTimeLeavesTheComponentEmptyAndLogsItOnce) {
  films.damaged = {"bad.vmn"};
  world.Start();
  test::LogRecorder log;
  TVornImages* images = Make<TVornImages>("images");
  ASSERT_NO_THROW(images->SetSource("bad.pel"));
  // The stand-in of a file the project does not hold: one blank frame that draws nothing.
  TVornImages* absent = Make<TVornImages>("absent");
  absent->SetSource("absent.pel");
  EXPECT_EQ(images->GetCount(), absent->GetCount());
  EXPECT_EQ(images->GetWidth(), absent->GetWidth());
  EXPECT_EQ(images->CurrentList()->GetItem(0)->GetColorKey(), 0);

  TVornButton* button = Make<TVornButton>("button");
  TVornTile* tile = Make<TVornTile>("tile");
  TVornMapImage* map = Make<TVornMapImage>("map");
  TVornBox* box = Make<TVornBox>("box");
  TVornParticle* particle = Make<TVornParticle>("particle");
  EXPECT_NO_THROW(button->SetHoverSource("bad.pel"));
  EXPECT_NO_THROW(tile->SetSource("bad.pel"));
  EXPECT_NO_THROW(map->SetSource("bad.pel"));
  EXPECT_NO_THROW(map->SetMapSource("broken.dat"));
  EXPECT_EQ(map->RegionCount(), 0);
  for (TVornControl* control : std::vector<TVornControl*>{images, tile, box}) {
    SCOPED_TRACE(control->GetName());
    EXPECT_NO_THROW(control->SetSource("bad.vmn"));
    EXPECT_EQ(control->GetMotion(), nullptr);
  }
  EXPECT_NO_THROW(particle->SetSource("bad.vmn"));
  EXPECT_EQ(images->GetSource(), "bad.vmn");
  // Each file is told once, however many components and variants (the image map's mask) name it;
  // the absent picture is told as one the project does not hold.
  EXPECT_EQ(LinesNaming(log, "bad.pel"), 1);
  EXPECT_EQ(LinesNaming(log, "broken.dat"), 1);
  EXPECT_EQ(LinesNaming(log, "bad.vmn"), 1);
  EXPECT_EQ(LinesNaming(log, "absent.pel"), 1);
  EXPECT_TRUE(log.Contains("absent.pel is not in the project"));
}

TEST_F(SceneRecordFiles, ASavedSceneNamingADamagedPictureLoadsAndSavesTheSameBytes) {
  world.Start();
  MakeWitness();
  Make<TVornImages>("images")->SetSource("bad.pel");
  Make<TVornTile>("tile")->SetSource("bad.pel");
  Make<TVornMapImage>("map")->SetSource("bad.pel");
  Make<TVornButton>("button")->SetPressedSource("bad.pel");
  const Bytes first = Save(*world.scene);
  world.scene->ResetScene();
  ASSERT_NO_THROW(Load(*world.scene, first));
  ExpectWitness();
  auto* images = dynamic_cast<TVornImages*>(world.scene->FindControl("images"));
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(images->GetSource(), "bad.pel");
  EXPECT_EQ(Save(*world.scene), first);
}

// A game updated between the save and the load: a picture now damaged, a film now gone.
TEST_F(SceneRecordFiles, FilesDamagedOrGoneSinceTheSaveLeaveTheirComponentsEmpty) {
  films.lengths = {{"walk.vmn", 30}};
  world.Start();
  MakeWitness();
  TVornImages* images = Make<TVornImages>("images");
  images->SetSource("good.pel");
  Make<TVornBox>("box")->SetSource("walk.vmn");
  Make<TVornImages>("film")->SetSource("walk.vmn");
  Make<TVornMapImage>("map")->SetMapSource("map.dat");
  const Bytes saved = Save(*world.scene);
  world.scene->ResetScene();
  // The cache would answer the picture decoded before: it is read again.
  world.cache->Purge("good.pel");
  world.engine.AddFile("good.pel", kDamagedPicture);
  world.engine.AddFile("map.dat", {5, 0, 0, 0});
  CurrentProject()->Files().Cache().Clear();
  films.missing = {"walk.vmn"};

  test::LogRecorder log;
  ASSERT_NO_THROW(Load(*world.scene, saved));
  ExpectWitness();
  auto* loaded = dynamic_cast<TVornImages*>(world.scene->FindControl("images"));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetCount(), 1);  // the blank stand-in
  const TVornControl* box = world.scene->FindControl("box");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetMotion(), nullptr);
  auto* map = dynamic_cast<TVornMapImage*>(world.scene->FindControl("map"));
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->RegionCount(), 0);
  EXPECT_EQ(LinesNaming(log, "good.pel"), 1);
  EXPECT_EQ(LinesNaming(log, "walk.vmn"), 1);  // two components name it: told once
  EXPECT_EQ(LinesNaming(log, "map.dat"), 1);
  // The names stay: the game may hold the files again at the next load.
  EXPECT_EQ(loaded->GetSource(), "good.pel");
  const TVornControl* film = world.scene->FindControl("film");
  ASSERT_NE(film, nullptr);
  EXPECT_EQ(film->GetSource(), "walk.vmn");
  EXPECT_EQ(film->GetMotion(), nullptr);
  EXPECT_EQ(map->GetMapSource(), "map.dat");
}

TEST_F(SceneRecordFiles, AnImageMapKeepsTheSizeTheScriptGaveIt) {
  world.Start();
  TVornMapImage* map = Make<TVornMapImage>("map");
  map->SetSource("a.pel");
  ASSERT_EQ(map->GetWidth(), 6);
  map->SetWidth(40);
  map->SetHeight(30);
  const Bytes saved = Save(*world.scene);
  world.scene->ResetScene();
  Load(*world.scene, saved);
  const TVornControl* loaded = world.scene->FindControl("map");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetWidth(), 40);
  EXPECT_EQ(loaded->GetHeight(), 30);
  EXPECT_EQ(Save(*world.scene), saved);
}

// Frames of 100 ms at 30 ms a tick: 101 ms to go at first (the frame's delay + 1), 71 after one
// tick. A load must not start the frame afresh.
TEST_F(SceneRecordFiles, PicturesGoOnWithTheDelayTheirFrameHadLeft) {
  const std::int32_t previous_delta = FrameDelta;
  FrameDelta = 30;
  world.Start();
  TVornImages* images = Make<TVornImages>("images");
  images->SetSource("a.pel");
  images->SetIndex(1);
  TVornTile* tile = Make<TVornTile>("tile");
  tile->SetSource("a.pel");
  tile->SetWidth(12);
  tile->SetHeight(8);
  TVornButton* button = Make<TVornButton>("button");
  button->SetSource("a.pel");
  for (TVornCustomImages* picture : std::vector<TVornCustomImages*>{images, tile, button}) picture->Tick();
  const std::int32_t images_left = images->GetRemainingDelay();
  const std::int32_t tile_left = tile->GetRemainingDelay();
  const std::int32_t button_left = button->GetRemainingDelay();
  ASSERT_LT(tile_left, 100);
  const Bytes saved = Save(*world.scene);
  world.scene->ResetScene();
  Load(*world.scene, saved);
  auto remaining = [this](const char* name) {
    auto* picture = dynamic_cast<TVornCustomImages*>(world.scene->FindControl(name));
    return picture != nullptr ? picture->GetRemainingDelay() : -1;
  };
  EXPECT_EQ(remaining("images"), images_left);
  EXPECT_EQ(remaining("tile"), tile_left);
  EXPECT_EQ(remaining("button"), button_left);
  EXPECT_EQ(dynamic_cast<TVornCustomImages*>(world.scene->FindControl("images"))->GetIndex(), 1);
  EXPECT_EQ(Save(*world.scene), saved);
  FrameDelta = previous_delta;
}

// The reader says what went wrong: bytes that end early, or bytes that are there and wrong.
TEST(SceneRecordCause, TruncatedAndDamagedRecordsAreToldApart) {
  fixture::SavedScene saved;
  fixture::SavedComponent particle;
  particle.kind = 14;
  particle.name = "p";
  particle.class_bytes = {0xFF, 0xFF, 0xFF, 0xFF};  // an operation count of -1
  saved.layers[0].children = {particle};
  const Bytes damaged = fixture::SceneRecordBytes(saved, kNewestSavedVersion);
  TVornBaseList scene;
  try {
    Load(scene, damaged);
    ADD_FAILURE() << "loaded";
  } catch (const ESavedSceneError& error) {
    const std::string text = error.what();
    EXPECT_NE(text.find("damaged at byte"), std::string::npos) << text;
    EXPECT_NE(text.find("bad operation count -1"), std::string::npos) << text;
  }
  const Bytes whole = fixture::SceneRecordBytes(fixture::SavedScene(), kNewestSavedVersion);
  try {
    Load(scene, Bytes(whole.begin(), whole.end() - 2));
    ADD_FAILURE() << "loaded";
  } catch (const ESavedSceneError& error) {
    EXPECT_NE(std::string(error.what()).find("truncated at byte"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace vorn
