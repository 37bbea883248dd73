// Every component kind in one scene, saved, loaded and saved again: the second save is the first,
// byte for byte. A saved game holds the whole scene; whatever a loader does not give back is lost
// to the player at the next save.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "components/component_factory.h"
#include "components/picture_fixture.h"
#include "components/vorn_base_list.h"
#include "components/vorn_prop_motion.h"
#include "engine/engine_values.h"
#include "engine/property_bridge.h"
#include "engine/typed_params.h"
#include "fixture/motion_fixture.h"
#include "fixture/prevmenu_writer.h"
#include "fixture/region_writer.h"
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "foundation/vocabulary.h"
#include "foundation/vocabulary_codes.h"
#include "motion/motion_components.h"
#include "motion/vorn_cinema.h"
#include "motion/vorn_motion.h"
#include "support/log_recorder.h"
#include "support/motion/test_tracks.h"

namespace vorn {
namespace {

using test::Rgb;
using test::TPictureFrame;
using test::TPictureWorld;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int32_t kNewestSavedVersion = 134;

std::vector<TPictureFrame> Frames(int count) {
  std::vector<TPictureFrame> frames;
  for (int i = 0; i < count; ++i) {
    TPictureFrame frame;
    frame.width = 8;
    frame.height = 6;
    frame.colour = [i](int, int) { return Rgb(60 * (i + 1), 20, 0); };
    frame.delay = 70;
    frames.push_back(frame);
  }
  return frames;
}

// A film of one box standing still; a background colour puts it in the cinema's nested scene.
fixture::MotionFixture BoxFilm(std::int32_t color) {
  fixture::MotionFixture film;
  film.width = 40;
  film.height = 30;
  film.color = color;
  film.tracks = {testing::BoxFixtureTrack(120, -1, {2, 3}, {2, 3})};
  return film;
}

void Set(TVornObject& object, std::uint8_t property, std::int32_t value) {
  TParamInt param;
  param.SetAsInt(value);
  SetObjectProp(object, property, param);
}

void Set(TVornObject& object, std::uint8_t property, const std::string& value) {
  TParamStr param;
  param.SetAsString(value);
  SetObjectProp(object, property, param);
}

Bytes RecordOf(const TVornObject& object) {
  TMemoryStream out;
  object.SaveToStream(out);
  return out.Bytes();
}

// Where two records part, with the bytes from there on, for the failure message.
std::string FirstDifference(const Bytes& a, const Bytes& b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  auto hex = [at](const Bytes& bytes) {
    std::string text;
    static constexpr char kDigits[] = "0123456789abcdef";
    for (std::size_t i = at; i < bytes.size() && i < at + 16; ++i) {
      text += kDigits[bytes[i] >> 4];
      text += kDigits[bytes[i] & 15];
      text += ' ';
    }
    return text;
  };
  return "from byte " + std::to_string(at) + " of " + std::to_string(a.size()) + ": " + hex(a) + "| now " + hex(b);
}

// Each saved object's own record (a control's with its children), by name.
std::map<std::string, Bytes> RecordsByName(TVornBaseList& scene) {
  std::map<std::string, Bytes> records;
  for (int i = 0; i < scene.GetObjectCount(); ++i) {
    const TVornObject* object = scene.GetObject(i);
    if (object->IsSavedInScene()) records[object->GetName()] = RecordOf(*object);
  }
  return records;
}

class SavedSceneEveryKind : public ::testing::Test {
 protected:
  SavedSceneEveryKind() : previous_delta_(FrameDelta), previous_maker_(SetFilmMaker(&films_)) {
    FrameDelta = 16;
    RegisterMotionComponents();
    world.AddPicture("a.pel", Frames(3));
    world.AddPicture("b.pel", Frames(2));
    world.engine.AddFile("map.dat", fixture::WriteRegionFile({fixture::RegionFixture::Rect("all", 0, 0, 7, 5)}));
    world.engine.AddFile("hosted.vmn", fixture::WriteMotionFixture(BoxFilm(-1)));
    world.engine.AddFile("nested.vmn", fixture::WriteMotionFixture(BoxFilm(0x000080)));
    fixture::PrevMenuFixture menu;
    menu.width = 60;
    menu.height = 20;
    for (int i = 0; i < 2; ++i) {
      fixture::PrevMenuButton button;
      button.x = 30 * i;
      button.image = "a.pel";
      button.hoverImage = "b.pel";
      button.name = "item" + std::to_string(i);
      menu.buttons.push_back(button);
    }
    world.engine.AddFile("menu.pmn", fixture::WritePrevMenuFixture(menu));
    world.Start();
  }
  ~SavedSceneEveryKind() override {
    world.scene->ResetScene();
    SetFilmMaker(previous_maker_);
    FrameDelta = previous_delta_;
  }

  TVornObject& Make(std::uint8_t kind, const std::string& name) {
    TVornObject* object = world.scene->CreateComponentByType(kind);
    EXPECT_NE(object, nullptr) << "kind " << int{kind};
    object->SetName(name);
    if (TVornControl* control = object->AsControl()) {
      control->SetParent(world.scene->GetBase(0));
      Set(*object, PR_LEFT, 3);
      Set(*object, PR_TOP, 2);
    }
    Set(*object, PR_TAG, "tag of " + name);
    return *object;
  }

  testing::TScopedTestTracks tracks_;
  TPictureWorld world;

 private:
  std::int32_t previous_delta_;
  TMotionFilmMaker films_;
  TFilmMaker* previous_maker_;
};

// What each kind's record takes in a saved game is counted as it changes (TVornObject::
// SavedRecord): made fresh, and with every text a script may write into it long, each record is
// no larger than its count, and the count holds no text the record leaves out. The texts the
// scene's rooms bound are not written here (a label's, a field's, a bitmap-font label's, and a
// message window's, whose pages' reveal state its record holds); a menu keeps its text whole and
// counts it. A scene loaded counts what it counted when it was saved.
TEST_F(SavedSceneEveryKind, EveryKindsRecordTakesNoMoreThanItCounts) {
  // The long file names are told missing.
  test::LogRecorder log;
  const std::uint8_t kinds[] = {LT_BOX,     LT_BUTTON,   LT_CINEMA,     LT_EDIT,   LT_FIRE,     LT_HTTP,      LT_IMAGES,
                                LT_LABEL,   LT_MEMO,     LT_MENU,       LT_MES,    LT_PARTICLE, LT_TIMER,     LT_VIDEO,
                                LT_SOUND,   LT_MAPIMG,   LT_WAVE,       LT_TILE,   LT_SLIDER,   LT_SCROLLBAR, LT_GAUGE,
                                LT_CGLABEL, LT_PREVMENU, LT_PROPMOTION, LT_CABINET};
  constexpr std::size_t kLong = 1000;
  std::vector<TVornObject*> made;
  for (const std::uint8_t kind : kinds) made.push_back(&Make(kind, "kind" + std::to_string(kind)));
  const auto expect_counted = [](const TVornObject& object, const char* when) {
    const auto record = static_cast<std::int64_t>(RecordOf(object).size());
    const std::int64_t counted = object.SavedRecord().Own();
    EXPECT_LE(record, counted) << object.GetName() << " " << when;
    // Beyond the record only what the fields of its kind may take and it does not use.
    EXPECT_LE(counted, record + kSavedMenuFieldBytes) << object.GetName() << " " << when;
  };
  for (const TVornObject* object : made) expect_counted(*object, "made");

  for (TVornObject* object : made) {
    for (int index = 0; index < vocabulary::kPropertyCount; ++index) {
      const auto property = static_cast<std::uint8_t>(index);
      if (PropertyKind(property) != TPropertyKind::kString || property == PR_NAME || property == PR_PARENT) continue;
      const std::uint8_t kind = object->GetCompoType();
      if (property == PR_TEXT && kind != LT_MENU) continue;
      try {
        Set(*object, property, std::string(kLong, static_cast<char>('a' + index % 26)));
      } catch (const Exception&) {
        // A film or picture that is not there: the text is what counts here.
      }
    }
  }
  for (const TVornObject* object : made) expect_counted(*object, "with long texts");
  // The long texts counted: at least the tag's and the name's.
  for (const TVornObject* object : made) {
    EXPECT_GE(object->SavedRecord().Own(), static_cast<std::int64_t>(kLong)) << object->GetName();
  }

  TMemoryStream first;
  world.scene->SaveToStream(first);
  // The scene's own fields, its layers' and an empty event queue beside the records.
  EXPECT_LE(first.Size(), world.scene->SavedSceneBytes() + 2 * kSavedComponentFieldBytes);
  std::map<std::string, std::int64_t> counted;
  for (const TVornObject* object : made) counted[object->GetName()] = object->SavedRecord().Own();
  world.scene->ResetScene();
  TMemoryStream in(first.Bytes());
  world.scene->LoadFromStream(in, kNewestSavedVersion);
  for (const auto& [name, bytes] : counted) {
    const TVornObject* loaded = world.scene->FindComponent(name);
    ASSERT_NE(loaded, nullptr) << name;
    EXPECT_EQ(loaded->SavedRecord().Own(), bytes) << name << " counts otherwise after a load";
  }
}

TEST_F(SavedSceneEveryKind, TheSecondSaveIsTheFirstByteForByte) {
  // Values only a script sets, so that a loader that drops them shows.
  Set(Make(LT_BOX, "box"), PR_COLOR, 0x112233);
  TVornObject& button = Make(LT_BUTTON, "button");
  Set(button, PR_SOURCE, "a.pel");
  Set(button, PR_HOVERSOURCE, "b.pel");
  TVornObject& hosted = Make(LT_CINEMA, "hosted");
  Set(hosted, PR_REWINDONLOAD, 0);
  Set(hosted, PR_SOURCE, "hosted.vmn");
  Set(hosted, PR_INDEX, 30);
  TVornObject& nested = Make(LT_CINEMA, "nested");
  Set(nested, PR_REWINDONLOAD, 0);
  Set(nested, PR_SOURCE, "nested.vmn");
  Set(nested, PR_VOLUME, 400);
  // Without a film the size is the one the script gave.
  TVornObject& filmless = Make(LT_CINEMA, "filmless");
  Set(filmless, PR_SOURCE, "absent.vmn");
  Set(filmless, PR_WIDTH, 33);
  Set(filmless, PR_HEIGHT, 22);
  Set(Make(LT_EDIT, "edit"), PR_TEXT, "typed");
  Set(Make(LT_FIRE, "fire"), PR_POWER, 70);
  Make(LT_HTTP, "http");
  TVornObject& images = Make(LT_IMAGES, "images");
  Set(images, PR_SOURCE, "a.pel");
  Set(images, PR_REPEAT, 1);
  Set(Make(LT_LABEL, "label"), PR_FONTCOLOR, 0x0000FF);
  Set(Make(LT_MEMO, "memo"), PR_TEXT, "two\r\nlines");
  TVornObject& menu = Make(LT_MENU, "menu");
  Set(menu, PR_TEXT, "one\r\ntwo");
  Set(menu, PR_ALPHA, 255);  // as the creating command gives it: it is also the items' opacity
  Make(LT_MES, "mes");
  Set(Make(LT_PARTICLE, "particle"), PR_SOURCE, "b.pel");
  TVornObject& timer = Make(LT_TIMER, "timer");
  Set(timer, PR_DELAY, 500);
  Set(timer, PR_PAUSED, 1);
  Set(Make(LT_VIDEO, "video"), PR_SOURCE, "absent.mpg");
  TVornObject& sound = Make(LT_SOUND, "sound");
  Set(sound, PR_SOURCE, "absent.wav");
  Set(sound, PR_VOLUME, 600);
  TVornObject& map = Make(LT_MAPIMG, "map");
  Set(map, PR_SOURCE, "a.pel");
  Set(map, PR_MAPSOURCE, "map.dat");
  Set(map, PR_WIDTH, 50);
  Set(map, PR_HEIGHT, 40);
  Make(LT_WAVE, "wave");
  TVornObject& tile = Make(LT_TILE, "tile");
  Set(tile, PR_SOURCE, "a.pel");
  Set(tile, PR_WIDTH, 20);
  Set(tile, PR_HEIGHT, 12);
  Set(tile, PR_SCROLLX, 5);
  Set(Make(LT_SLIDER, "slider"), PR_MAX, 50);
  Set(Make(LT_SCROLLBAR, "scrollbar"), PR_MAX, 70);
  Set(Make(LT_GAUGE, "gauge"), PR_SOURCE, "b.pel");
  Set(Make(LT_CGLABEL, "cglabel"), PR_SOURCE, "a.pel");
  Set(Make(LT_PREVMENU, "prevmenu"), PR_SOURCE, "menu.pmn");
  auto& motion = dynamic_cast<TVornPropMotion&>(Make(LT_PROPMOTION, "propmotion"));
  motion.SetTargetName("box");
  motion.SetPropertyIndex(PR_LEFT);
  motion.SetTargetValue(40);
  motion.SetMotionDuration(10000);
  Make(LT_CABINET, "cabinet");
  // Animations and films run a little, so that frames, delays and film times are not at rest.
  for (int i = 0; i < 5; ++i) world.scene->Tick();

  TMemoryStream first;
  world.scene->SaveToStream(first);
  const std::map<std::string, Bytes> before = RecordsByName(*world.scene);
  std::string names;
  for (const auto& [name, record] : before) names += name + " ";
  ASSERT_EQ(before.size(), 27u) << "every kind (three cinemas): " << names;

  world.scene->ResetScene();
  TMemoryStream in(first.Bytes());
  world.scene->LoadFromStream(in, kNewestSavedVersion);
  EXPECT_EQ(in.Remaining(), 0);
  const std::map<std::string, Bytes> after = RecordsByName(*world.scene);
  for (const auto& [name, record] : before) {
    const auto found = after.find(name);
    if (found == after.end()) {
      ADD_FAILURE() << name << " did not come back";
      continue;
    }
    EXPECT_TRUE(found->second == record) << name << " saves other bytes after the load, "
                                          << FirstDifference(record, found->second);
  }
  TMemoryStream second;
  world.scene->SaveToStream(second);
  EXPECT_EQ(second.Bytes(), first.Bytes());

  // What the records hold shows in the loaded components too.
  const auto* cinema = dynamic_cast<const TVornCinema*>(world.scene->FindControl("hosted"));
  ASSERT_NE(cinema, nullptr);
  EXPECT_EQ(cinema->GetWidth(), 40);
  EXPECT_EQ(cinema->GetHeight(), 30);
  const auto* inside = dynamic_cast<const TVornCinema*>(world.scene->FindControl("nested"));
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(inside->GetWidth(), 40);
  EXPECT_EQ(inside->GetHeight(), 30);
  const TVornControl* empty = world.scene->FindControl("filmless");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetWidth(), 33);
  EXPECT_EQ(empty->GetHeight(), 22);
  // The control record holds the size the cinema has.
  const Bytes record = RecordOf(*empty);
  // Name "filmless", priority, sub-priority, tag "tag of filmless", left, top.
  const std::size_t width_at = (4 + 8) + 4 + 4 + (4 + 15) + 4 + 4;
  ASSERT_GT(record.size(), width_at + 8);
  EXPECT_EQ(record[width_at], 33);
  EXPECT_EQ(record[width_at + 4], 22);
}

}  // namespace
}  // namespace vorn
