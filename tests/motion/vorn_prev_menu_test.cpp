/*
 * Exercises the preview menu control. It covers loading a menu file into one picture child per
 * button, and preloading into the picture cache the pictures the buttons and their films name. It
 * also covers the picture and overlay changes for hover, leave, select and disabled items with
 * their events, mouse and key input, and reading and writing the menu's saved record. PrevMenu
 * installs its own picture cache, memory script files and a FrameDelta of 50. Its destructor
 * resets the scene and then restores all three. Most tests call Load first, which writes a fixture
 * file and sets the menu's source to it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "components/pelk_collection.h"
#include "components/vorn_base_list.h"
#include "engine/engine_values.h"
#include "engine/param_collection.h"
#include "engine/script_files.h"
#include "fixture/motion_fixture.h"
#include "fixture/prevmenu_writer.h"
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"
#include "motion/cont_sel_list.h"
#include "motion/film_manager.h"
#include "motion/vorn_motion.h"
#include "foundation/scoped_seam.h"
#include "motion/prev_images.h"
#include "motion/vorn_prev_menu.h"
#include "support/log_recorder.h"
#include "support/motion/test_tracks.h"
#include "support/record_bytes.h"

namespace vorn {
namespace {

// Only widens access, so tests can call the protected record reader and writer directly.
class TTestPrevMenu final : public TVornPrevMenu {
 public:
  using TVornPrevMenu::TVornPrevMenu;
  using TVornPrevMenu::LoadClassFields;
  using TVornPrevMenu::SaveClassFields;
};

// A picture track for the preload tests: its own part is the source name (a string).
class TPictureTrack final : public TCustomFrameList {
 public:
  explicit TPictureTrack(TFilmManager& film) : TCustomFrameList(film) {}
  std::uint8_t GetTypeId() const override { return kImageTrack; }
  std::string GetSource() const override { return source_; }
  // The base class reads the common frame-list data first. The source string follows it, matching
  // the own part PictureTrack writes.
  void LoadFromStream(TStream& stream, const std::string& folder, std::int32_t version) override {
    TCustomFrameList::LoadFromStream(stream, folder, version);
    ReadStr(stream, source_);
  }

 private:
  std::string source_;
};

fixture::MotionFixtureTrack PictureTrack(const std::string& source) {
  // The source is the track's only own-part data; the film preload reads the picture or film name
  // from it.
  fixture::MotionFixtureTrack track;
  track.type = kImageTrack;
  track.length = 10;
  fixture::AppendString(track.ownPart, source);
  return track;
}

// Item i at (40 i, 0): every picture named after its role and the item, e.g. "N0.PEL", "HO1.PEL".
fixture::PrevMenuButton Button(int i) {
  const std::string n = std::to_string(i);
  fixture::PrevMenuButton b;
  b.x = 40 * i;
  b.image = "N" + n + ".PEL";
  b.name = "item" + n;
  b.hoverImage = "H" + n + ".PEL";
  b.leaveImage = "L" + n + ".PEL";
  b.selectImage = "S" + n + ".PEL";
  b.disabledImage = "D" + n + ".PEL";
  b.disabledHoverImage = "DH" + n + ".PEL";
  b.disabledLeaveImage = "DL" + n + ".PEL";
  b.hoverOverlay = "HO" + n + ".PEL";
  b.leaveOverlay = "LO" + n + ".PEL";
  b.selectOverlay = "SO" + n + ".PEL";
  // The disabled overlays keep numbered P15_ and P16_ names, so tests can tell which file field an
  // overlay came from.
  b.disabledHoverOverlay = "P15_" + n + ".PEL";
  b.disabledLeaveOverlay = "P16_" + n + ".PEL";
  // The overlay sits 2 right of its item and 3 down, relative to the menu: 42,3 for item 1.
  b.offsetX = 40 * i + 2;
  b.offsetY = 3;
  b.cursor = "C" + n + ".ANI";
  return b;
}

fixture::PrevMenuFixture ThreeItems() {
  fixture::PrevMenuFixture menu;
  menu.width = 120;
  menu.height = 40;
  menu.buttons = {Button(0), Button(1), Button(2)};
  return menu;
}

// Reduces one queued event to what the tests compare. The defaulted equality lets whole vectors of
// events be checked at once.
struct Posted {
  std::uint8_t code;
  std::string label;
  std::vector<std::string> arguments;
  friend bool operator==(const Posted&, const Posted&) = default;
};

class PrevMenu : public ::testing::Test {
 protected:
  // Each std::exchange keeps a global's old value while installing the test's own. The
  // initializers run in member declaration order, so the cache and files exist before they are
  // installed.
  PrevMenu()
      : previous_cache_(std::exchange(PelkMan, &cache)),
        previous_files_(SetScriptFiles(&files)),
        previous_delta_(std::exchange(FrameDelta, 50)) {
    scene.SetWidth(320);
    scene.SetHeight(240);
    menu = CreateObject<TTestPrevMenu>(scene);
    menu->SetName("pm");
    menu->SetParent(scene.GetBase(0));
    menu->SetLeft(10);
    menu->SetTop(10);
    menu->SetOnMapIn("p:in");
    menu->SetOnMapOut("p:out");
    menu->SetOnSelect("p:sel");
    menu->SetOnPlayEnd("p:end");
  }
  ~PrevMenu() override {
    // The scene is reset first, while the test cache, files and frame delta are still installed.
    scene.ResetScene();
    SetScriptFiles(previous_files_);
    PelkMan = previous_cache_;
    FrameDelta = previous_delta_;
  }

  void Load(const fixture::PrevMenuFixture& file, const std::string& name = "menu.pmn") {
    files.files[name] = fixture::WritePrevMenuFixture(file);
    menu->SetSource(name);
  }
  TVornPrevImages& Image(int i) { return *menu->Items().Image(i); }
  TVornPrevImages* Overlay(int i) { return menu->Items().Overlay(i); }
  // Copies every queued event in order, then removes them one at a time from the front. Each call
  // therefore sees only the events posted since the last call.
  std::vector<Posted> TakeEvents() {
    std::vector<Posted> posted;
    for (int i = 0; i < scene.Events().Count(); ++i) {
      const TTimerData& e = *scene.Events().Item(i);
      Posted p{e.GetCode(), e.GetLabel(), {}};
      for (int a = 0; a < e.GetArguments().Count(); ++a) p.arguments.push_back(e.GetArguments()[a]);
      posted.push_back(p);
    }
    while (scene.Events().Count() > 0) scene.Events().RemoveEvent(scene.Events().Item(0));
    return posted;
  }
  // Users of a cached picture that are the item list (item pictures are users too).
  bool ListHolds(const std::string& name) {
    const TPelkItem* item = cache.Find(name);
    return item != nullptr && item->HasUser(&menu->Items());
  }
  // Focus and key handling are set on every call. The press and the release each go through their
  // own ProcessInput.
  void Key(int code) {
    menu->SetHandleKey(true);
    scene.SetFocusedControl(menu);
    scene.SetKeyDown(code, true);
    scene.ProcessInput();
    scene.SetKeyDown(code, false);
    scene.ProcessInput();
  }

  TPelkCollection cache;
  TPelkCollection* previous_cache_;
  TMemoryScriptFiles files;
  TScriptFiles* previous_files_;
  std::int32_t previous_delta_;
  TParamCollection params;
  TVornBaseList scene;
  TTestPrevMenu* menu = nullptr;
};

TEST_F(PrevMenu, LoadingMakesOnePictureChildPerButton) {
  Load(ThreeItems());
  EXPECT_EQ(menu->GetWidth(), 120);
  EXPECT_EQ(menu->GetHeight(), 40);
  ASSERT_EQ(menu->GetCount(), 3);
  // The menu's text joins the item names with CR LF.
  EXPECT_EQ(menu->GetText(), "item0\r\nitem1\r\nitem2");
  for (int i = 0; i < 3; ++i) {
    TVornPrevImages& image = Image(i);
    // Each child's name is built from the menu name pm and the item index, each preceded by a byte
    // of value 1.
    EXPECT_EQ(image.GetName(), "\x01pm\x01" + std::to_string(i));
    EXPECT_EQ(image.GetParent(), menu);
    EXPECT_EQ(image.GetLeft(), 40 * i);
    EXPECT_EQ(image.GetSource(), "N" + std::to_string(i) + ".PEL");
    EXPECT_EQ(image.GetCursor(), "C" + std::to_string(i) + ".ANI");
    // The children are made by the menu and are not saved with the scene.
    EXPECT_FALSE(image.IsSavedInScene());
    EXPECT_TRUE(menu->GetItemEnabled(i));
    EXPECT_TRUE(menu->GetItemVisible(i));
  }
  // Name lookup is case sensitive and returns -1 when nothing matches. Indices out of range read
  // as disabled and hidden, and setting one is ignored.
  EXPECT_EQ(menu->IndexOfItem("item2"), 2);
  EXPECT_EQ(menu->IndexOfItem("ITEM2"), -1);
  EXPECT_FALSE(menu->GetItemEnabled(3));
  EXPECT_FALSE(menu->GetItemVisible(-1));
  menu->SetItemEnabled(7, false);  // ignored
}

// A file that is no preview menu of a version this player reads counts as one the project does not
// hold: the menu is empty, the log names the file and its fault.
TEST_F(PrevMenu, AMissingOrBrokenFileEmptiesTheMenu) {
  Load(ThreeItems());
  // A missing source empties the menu and sizes it 0 by 0. The old children are only marked for
  // deletion and go once FreePendingDeletes runs.
  menu->SetSource("absent.pmn");
  EXPECT_EQ(menu->GetCount(), 0);
  EXPECT_EQ(menu->GetWidth(), 0);
  EXPECT_EQ(menu->GetHeight(), 0);
  scene.FreePendingDeletes();
  EXPECT_EQ(menu->GetChildCount(), 0);

  fixture::PrevMenuFixture bad = ThreeItems();
  // A file written with an unreadable version does not decode. SetSource must log that and not
  // throw.
  bad.version = "104";
  files.files["bad.pmn"] = fixture::WritePrevMenuFixture(bad);
  Load(ThreeItems());
  test::LogRecorder log;
  EXPECT_NO_THROW(menu->SetSource("bad.pmn"));
  EXPECT_TRUE(log.Contains("bad.pmn does not decode"));
  EXPECT_EQ(menu->GetCount(), 0);
  EXPECT_EQ(menu->GetWidth(), 0);
  scene.FreePendingDeletes();
  EXPECT_EQ(menu->GetChildCount(), 0);
}

TEST_F(PrevMenu, PreloadsEveryPictureButTheDisabledHoverAndLeaveOnce) {
  fixture::PrevMenuFixture file = ThreeItems();
  // Names match regardless of case. So n0.pel reuses the N0.PEL entry, and H1.PEL is never loaded.
  file.buttons[1].hoverImage = "n0.pel";  // the same picture in another case: held once
  Load(file);
  for (const char* held : {"N0.PEL", "H0.PEL", "L0.PEL", "S0.PEL", "D0.PEL", "HO0.PEL", "LO0.PEL", "SO0.PEL",
                           "P15_0.PEL", "P16_0.PEL", "N2.PEL", "P16_2.PEL"}) {
    EXPECT_TRUE(ListHolds(held)) << held;
  }
  EXPECT_EQ(cache.Find("H1.PEL"), nullptr);
  EXPECT_EQ(cache.Find("DH0.PEL"), nullptr);
  EXPECT_EQ(cache.Find("DL0.PEL"), nullptr);
  // Each item preloads ten of its twelve pictures, skipping the disabled hover and disabled leave
  // pictures. 3 × 10 = 30, less the one duplicate, is 29.
  EXPECT_EQ(menu->Items().Preloaded().size(), 3u * 10u - 1u);

  // Changing the source releases the list's hold on every picture it had preloaded.
  menu->SetSource("absent.pmn");
  for (const char* held : {"N0.PEL", "SO0.PEL", "P16_2.PEL"}) EXPECT_FALSE(ListHolds(held)) << held;

  Load(ThreeItems(), "again.pmn");
  EXPECT_TRUE(ListHolds("HO1.PEL"));
  // The list's address is kept so its users can be checked after the menu, and the list with it,
  // are gone. A cache entry may be freed, or may stay with other users.
  const void* list = &menu->Items();
  menu->DeleteObject();
  menu = nullptr;
  for (const char* held : {"HO1.PEL", "N1.PEL", "P15_2.PEL"}) {
    const TPelkItem* item = cache.Find(held);
    EXPECT_TRUE(item == nullptr || !item->HasUser(list)) << held;
  }
}

class PrevMenuFilms : public PrevMenu {
 protected:
  // Besides the film maker seam, image tracks are read as TPictureTrack so that films here can
  // name pictures. The destructor restores the previous creator.
  PrevMenuFilms()
      : seam_(&SetFilmMaker),
        previous_picture_(SetFrameListCreator(kImageTrack, [](TFilmManager& film) -> std::unique_ptr<TCustomFrameList> {
          return std::make_unique<TPictureTrack>(film);
        })) {
    seam_.Install(&maker_);
  }
  ~PrevMenuFilms() override { SetFrameListCreator(kImageTrack, previous_picture_); }

  // Writes a film holding only the given tracks under the given name.
  void Film(const std::string& name, std::vector<fixture::MotionFixtureTrack> tracks) {
    fixture::MotionFixture film;
    film.tracks = std::move(tracks);
    files.files[name] = fixture::WriteMotionFixture(film);
  }

  testing::TScopedTestTracks tracks_;
  TMotionFilmMaker maker_;
  ScopedSeam<TFilmMaker> seam_;
  TFrameListCreator previous_picture_;
};

TEST_F(PrevMenuFilms, FilmsArePreloadedThroughTheirPictureTracks) {
  // A.VMN holds a picture, a box track that names nothing, and a picture track whose source is
  // another film. The preload follows B.VMN and adds FB.PEL after FA.PEL.
  Film("A.VMN", {PictureTrack("FA.PEL"), testing::BoxFixtureTrack(5), PictureTrack("B.VMN")});
  Film("B.VMN", {PictureTrack("FB.PEL")});
  fixture::PrevMenuFixture file;
  fixture::PrevMenuButton b;
  b.image = "A.VMN";
  file.buttons = {b};
  Load(file);
  EXPECT_TRUE(ListHolds("FA.PEL"));
  EXPECT_TRUE(ListHolds("FB.PEL"));
  // Film names are not in the preloaded list; only the pictures reached through them are.
  EXPECT_EQ(menu->Items().Preloaded(), (std::vector<std::string>{"FA.PEL", "FB.PEL"}));
}

// A sound track names a sound, which the picture cache cannot hold: only picture tracks count.
TEST_F(PrevMenuFilms, SoundTracksAreNotPreloaded) {
  fixture::MotionFixtureTrack sound;
  sound.type = kSoundTrack;
  sound.length = 10;
  sound.ownPart = fixture::SoundTrackPart({"S.OGG"});
  Film("A.VMN", {sound, PictureTrack("FA.PEL")});
  fixture::PrevMenuFixture file;
  fixture::PrevMenuButton b;
  b.image = "N.PEL";
  b.hoverOverlay = "A.VMN";
  file.buttons = {b};
  Load(file);
  // Only the button picture and the film's picture are preloaded. The sound name never reaches the
  // cache.
  EXPECT_EQ(menu->Items().Preloaded(), (std::vector<std::string>{"N.PEL", "FA.PEL"}));
  EXPECT_EQ(cache.Find("S.OGG"), nullptr);
}

// A film naming itself through another would be followed for ever: each is read once a preload.
TEST_F(PrevMenuFilms, AFilmCycleIsReadOnce) {
  // A's first track leads into B before A's own picture, so FB.PEL comes first. B's links back to
  // A and to itself are skipped.
  Film("A.VMN", {PictureTrack("B.VMN"), PictureTrack("FA.PEL")});
  Film("B.VMN", {PictureTrack("A.VMN"), PictureTrack("B.VMN"), PictureTrack("FB.PEL")});
  fixture::PrevMenuFixture file;
  fixture::PrevMenuButton b;
  b.image = "A.VMN";
  file.buttons = {b};
  Load(file);
  EXPECT_EQ(menu->Items().Preloaded(), (std::vector<std::string>{"FB.PEL", "FA.PEL"}));
}

TEST_F(PrevMenu, HoverAndLeaveChangePicturesAndOverlaysAndPostTheirEvents) {
  Load(ThreeItems());
  // Hover shows the hover picture looping, plus an overlay at priority 1 parented to the menu at
  // the item's offset, and the item's cursor.
  menu->SetHover(1);
  EXPECT_EQ(Image(1).GetSource(), "H1.PEL");
  EXPECT_TRUE(Image(1).GetRepeat());
  ASSERT_NE(Overlay(1), nullptr);
  EXPECT_EQ(Overlay(1)->GetSource(), "HO1.PEL");
  EXPECT_EQ(Overlay(1)->GetPriority(), 1);
  EXPECT_TRUE(Overlay(1)->GetRepeat());
  EXPECT_EQ(Overlay(1)->GetParent(), menu);
  EXPECT_EQ(Overlay(1)->GetLeft(), 42);
  EXPECT_EQ(Overlay(1)->GetTop(), 3);
  EXPECT_EQ(menu->GetCursorName(), "C1.ANI");

  // Moving to item 2 plays item 1's leave picture once and swaps its overlay to the leave overlay
  // at priority 0. Item 1 gets MAPIN and MAPOUT, then item 2 gets MAPIN; each event carries the
  // item's name and index.
  menu->SetHover(2);
  EXPECT_EQ(Image(1).GetSource(), "L1.PEL");
  EXPECT_FALSE(Image(1).GetRepeat());
  EXPECT_EQ(Overlay(1)->GetSource(), "LO1.PEL");
  EXPECT_EQ(Overlay(1)->GetPriority(), 0);
  EXPECT_EQ(TakeEvents(), (std::vector<Posted>{{PR_ONMAPIN, "p:in", {"item1", "1"}},
                                               {PR_ONMAPOUT, "p:out", {"item1", "1"}},
                                               {PR_ONMAPIN, "p:in", {"item2", "2"}}}));

  // The leave picture played once: the normal picture loops again and the overlay goes.
  scene.Tick();
  EXPECT_EQ(Image(1).GetSource(), "N1.PEL");
  EXPECT_TRUE(Image(1).GetRepeat());
  EXPECT_EQ(Overlay(1), nullptr);

  // With nothing hovered the item cursor is cleared. A cursor set on the menu itself is then
  // reported.
  menu->SetHover(-1);
  EXPECT_EQ(menu->GetCursorName(), "");
  menu->SetCursor("menu.ani");
  EXPECT_EQ(menu->GetCursorName(), "menu.ani");
  EXPECT_EQ(menu->GetCursor(), "menu.ani");
}

TEST_F(PrevMenu, EmptyFieldsFallBackAndDeleteTheOverlay) {
  fixture::PrevMenuFixture file = ThreeItems();
  // With empty hover and leave pictures the normal picture stays. An empty leave overlay removes
  // the overlay at once instead of playing one.
  file.buttons[0].hoverImage = "";
  file.buttons[0].leaveImage = "";
  file.buttons[0].leaveOverlay = "";
  Load(file);
  menu->SetHover(0);
  EXPECT_EQ(Image(0).GetSource(), "N0.PEL");
  ASSERT_NE(Overlay(0), nullptr);
  // The handle watches the overlay, which is only freed once FreePendingDeletes runs.
  TObjectHandle overlay(Overlay(0));
  menu->SetHover(-1);
  EXPECT_EQ(Image(0).GetSource(), "N0.PEL");
  EXPECT_TRUE(Image(0).GetRepeat());
  EXPECT_EQ(Overlay(0), nullptr);
  scene.FreePendingDeletes();
  EXPECT_EQ(overlay.Get(), nullptr);
}

// The menu takes its disabled hover overlay from the file's sixteenth field and its disabled
// leave overlay from the fifteenth.
TEST_F(PrevMenu, DisabledOverlaysFollowTheMenusNumbering) {
  // A disabled item shows D1.PEL. Hover and leave switch to DH1 and DL1, and the item ends back on
  // D1 once the leave picture has played.
  Load(ThreeItems());
  menu->SetItemEnabled(1, false);
  EXPECT_EQ(Image(1).GetSource(), "D1.PEL");
  menu->SetHover(1);
  EXPECT_EQ(Image(1).GetSource(), "DH1.PEL");
  ASSERT_NE(Overlay(1), nullptr);
  EXPECT_EQ(Overlay(1)->GetSource(), "P16_1.PEL");
  EXPECT_TRUE(Overlay(1)->GetRepeat());
  menu->SetHover(-1);
  EXPECT_EQ(Image(1).GetSource(), "DL1.PEL");
  EXPECT_EQ(Overlay(1)->GetSource(), "P15_1.PEL");
  EXPECT_FALSE(Overlay(1)->GetRepeat());
  scene.Tick();
  EXPECT_EQ(Image(1).GetSource(), "D1.PEL");
}

TEST_F(PrevMenu, SelectionFreezesHoveringUntilItsPicturesHavePlayed) {
  Load(ThreeItems());
  menu->SetHover(0);
  TakeEvents();
  menu->Select();
  // Busy counts the select picture and the select overlay still playing. While it is above 0,
  // hover changes are ignored.
  EXPECT_EQ(menu->GetBusy(), 2);
  EXPECT_EQ(Image(0).GetSource(), "S0.PEL");
  EXPECT_FALSE(Image(0).GetRepeat());
  EXPECT_EQ(Overlay(0)->GetSource(), "SO0.PEL");
  EXPECT_EQ(Overlay(0)->GetPriority(), 2);
  // params reports the selected item's text and index.
  EXPECT_EQ(params.SelectedText(), "item0");
  EXPECT_EQ(params.SelectedIndex(), 0);
  menu->SetHover(2);
  EXPECT_EQ(menu->GetHovered(), 0);
  EXPECT_EQ(TakeEvents(), (std::vector<Posted>{{PR_ONSELECT, "p:sel", {"item0", "0"}}}));

  scene.Tick();  // both one-frame pictures end
  EXPECT_EQ(menu->GetBusy(), 0);
  EXPECT_EQ(Image(0).GetSource(), "N0.PEL");
  EXPECT_EQ(TakeEvents(), (std::vector<Posted>{{PR_ONPLAYEND, "p:end", {"item0", "0"}}}));
  // Once busy is back to 0, hovering works again.
  menu->SetHover(2);
  EXPECT_EQ(menu->GetHovered(), 2);
}

TEST_F(PrevMenu, SelectWithoutPicturesFinishesAtOnceAndAutoScrapDeletes) {
  fixture::PrevMenuFixture file = ThreeItems();
  file.buttons[2].selectImage = "";
  file.buttons[2].selectOverlay = "";
  Load(file);
  menu->SetHover(2);
  ASSERT_NE(Overlay(2), nullptr);
  TakeEvents();
  menu->Select();
  // With no select picture or overlay nothing plays, so busy stays 0 and the overlay is removed.
  // ONPLAYEND follows ONSELECT at once.
  EXPECT_EQ(menu->GetBusy(), 0);
  EXPECT_EQ(Overlay(2), nullptr);
  EXPECT_EQ(TakeEvents(), (std::vector<Posted>{{PR_ONSELECT, "p:sel", {"item2", "2"}},
                                               {PR_ONPLAYEND, "p:end", {"item2", "2"}}}));
  // A second ONSELECT of the menu waits while one is queued.
  menu->Select();
  menu->Select();
  // Two more Selects give three events, not four.
  EXPECT_EQ(TakeEvents().size(), 3u);

  menu->SetAutoScrap(true);
  // With auto scrap set, a select that finishes at once deletes the menu.
  menu->Select();
  EXPECT_TRUE(menu->IsDeleted());
}

TEST_F(PrevMenu, MouseHoversTheItemUnderItAndAClickSelectsAnEnabledOne) {
  Load(ThreeItems());
  TVornBase& layer = *scene.GetBase(0);
  ASSERT_GT(Image(1).GetWidth(), 0);
  // The menu at 10,10, plus item 1 at 40, plus 2 puts the point inside item 1's picture.
  layer.SetMousePos(10 + 40 + 2, 10 + 2);
  scene.ProcessInput();
  EXPECT_EQ(menu->GetHovered(), 1);
  EXPECT_EQ(layer.GetHoverObject(), menu);
  // The press marks item 1 as pressed. The release on a later ProcessInput selects it and starts
  // both select pictures.
  layer.Mouse().left_held = 1;
  layer.Mouse().left_press_request = 1;
  scene.ProcessInput();
  EXPECT_EQ(menu->GetPressed(), 1);
  layer.Mouse().left_held = 0;
  scene.ProcessInput();
  EXPECT_EQ(menu->GetBusy(), 2);
  EXPECT_EQ(params.SelectedIndex(), 1);

  // Off every item the menu is not hit: it hears the mouse leave.
  scene.Tick();
  // 40,40 lies below the 40-high items, so no item is hit.
  layer.SetMousePos(10 + 30, 10 + 30);
  scene.ProcessInput();
  EXPECT_EQ(menu->GetHovered(), -1);

  // A disabled item's picture answers for nobody; a click there selects nothing.
  menu->SetItemEnabled(0, false);
  // 12,12 lies on item 0. While that item is disabled, or the menu ignores the mouse, the hit
  // falls through to the layer.
  EXPECT_EQ(layer.HitTest(TPoint{12, 12}, kHoverMask), &layer);
  menu->SetItemEnabled(0, true);
  EXPECT_EQ(layer.HitTest(TPoint{12, 12}, kHoverMask), menu);
  menu->SetIgnoreMouse(1);
  EXPECT_EQ(layer.HitTest(TPoint{12, 12}, kHoverMask), &layer);
}

TEST_F(PrevMenu, RightPressWithRightClickScrapDeletesTheMenu) {
  Load(ThreeItems());
  menu->SetRClickScrap(true);
  TVornBase& layer = *scene.GetBase(0);
  layer.SetMousePos(12, 12);
  // A right press over an item deletes a menu that has right-click scrap set.
  layer.Mouse().right_press_request = 1;
  layer.Mouse().right_held = 1;
  scene.ProcessInput();
  EXPECT_TRUE(menu->IsDeleted());
}

TEST_F(PrevMenu, ArrowKeysWalkTheVisibleItemsAndEnterSelects) {
  Load(ThreeItems());
  menu->SetOnKeyRepeat("p:key");
  menu->SetItemVisible(1, false);
  // A hidden item's picture is cleared and its visible flag is off.
  EXPECT_EQ(Image(1).GetSource(), "");
  EXPECT_FALSE(Image(1).GetVisibleFlag());
  struct Row {
    int key;
    int hovered_after;
  };
  // The codes are Windows virtual keys: 37 left, 38 up, 39 right, 40 down. Hidden item 1 is
  // skipped and movement wraps at both ends.
  const Row rows[] = {
      {39, 0},   // right from none: the first
      {40, 2},   // down: the next visible (1 is hidden)
      {39, 0},   // right from the last: the first
      {37, 2},   // left from the first: the last
      {38, 0},   // up
      {65, 0},   // another key changes nothing
  };
  for (const Row& row : rows) {
    Key(row.key);
    EXPECT_EQ(menu->GetHovered(), row.hovered_after) << row.key;
  }
  const std::vector<Posted> posted = TakeEvents();
  EXPECT_TRUE(std::any_of(posted.begin(), posted.end(), [](const Posted& p) { return p.code == PR_ONKEYREPEAT; }));

  menu->SetItemEnabled(0, false);
  // Enter, 13, on a disabled item selects nothing. Space, 32, on the enabled item starts both
  // select pictures.
  Key(13);
  EXPECT_EQ(menu->GetBusy(), 0);
  menu->SetItemEnabled(0, true);
  Key(32);
  EXPECT_EQ(menu->GetBusy(), 2);
}

TEST_F(PrevMenu, WithEveryItemHiddenKeysDoNothing) {
  Load(ThreeItems());
  menu->SetOnKeyRepeat("p:key");
  for (int i = 0; i < 3; ++i) menu->SetItemVisible(i, false);
  TakeEvents();
  Key(39);
  // With no visible item, an arrow key leaves the hover at -1 and posts no key event.
  EXPECT_EQ(menu->GetHovered(), -1);
  EXPECT_TRUE(TakeEvents().empty());
}

// Buttons a cut file names but does not hold are made all the same and take part everywhere.
TEST_F(PrevMenu, ButtonsPastTheEndOfTheFileAreItemsToo) {
  fixture::PrevMenuFixture file = ThreeItems();
  file.buttons.resize(2);
  // The header claims five buttons but only two are written. Items 2 to 4 get default names
  // Button02 to Button04, position 0 and no picture.
  file.countStored = 5;
  Load(file);
  ASSERT_EQ(menu->GetCount(), 5);
  EXPECT_EQ(menu->GetText(), "item0\r\nitem1\r\nButton02\r\nButton03\r\nButton04");
  EXPECT_EQ(menu->IndexOfItem("Button03"), 3);
  EXPECT_EQ(Image(4).GetLeft(), 0);
  EXPECT_EQ(Image(4).GetSource(), "");
  // Left from no hover goes to the last item, 4, so the made-up items are walked too.
  Key(37);
  EXPECT_EQ(menu->GetHovered(), 4);
}

std::vector<std::uint8_t> MenuRecord(std::int32_t version, const std::string& source,
                                     const std::vector<std::uint8_t>& enabled, const std::vector<std::uint8_t>& visible) {
  test::RecordBytes r;
  r.Str(source).U8(1).U8(0).U8(1);  // source, auto scrap, right-click scrap, paused
  r.Str("p:in").Str("p:out").Str("p:idle").Str("p:sel").Str("p:end");
  // Enabled flags appear only after version 126 and visible flags only after 131. Each list is a
  // 32-bit count followed by one byte per flag.
  if (version > 126) {
    r.I32(static_cast<std::int32_t>(enabled.size()));
    for (std::uint8_t b : enabled) r.U8(b);
  }
  if (version > 131) {
    r.I32(static_cast<std::int32_t>(visible.size()));
    for (std::uint8_t b : visible) r.U8(b);
  }
  return r.bytes;
}

TEST_F(PrevMenu, RecordFlagsFollowTheirVersions) {
  files.files["menu.pmn"] = fixture::WritePrevMenuFixture(ThreeItems());
  struct Row {
    std::int32_t version;
    std::vector<bool> enabled;
    std::vector<bool> visible;
  };
  // Two enabled flags for three items leave item 2 at its default, enabled. All five visible flags
  // are read, so the stream ends empty, but only the first three apply.
  const std::vector<std::uint8_t> enabled{1, 0};          // fewer flags than items
  const std::vector<std::uint8_t> visible{0, 1, 1, 0, 0};  // more flags than items
  const Row rows[] = {
      {126, {true, true, true}, {true, true, true}},
      {127, {true, false, true}, {true, true, true}},
      {131, {true, false, true}, {true, true, true}},
      {132, {true, false, true}, {false, true, true}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.version);
    TTestPrevMenu* loaded = CreateObject<TTestPrevMenu>(scene);
    loaded->SetName("loaded");
    loaded->SetParent(scene.GetBase(0));
    TMemoryStream stream(MenuRecord(row.version, "menu.pmn", enabled, visible));
    // The record's source loads menu.pmn, so three items exist before the flags apply.
    loaded->LoadClassFields(stream, row.version);
    EXPECT_EQ(stream.Remaining(), 0);
    ASSERT_EQ(loaded->GetCount(), 3);
    EXPECT_TRUE(loaded->GetAutoScrap());
    EXPECT_FALSE(loaded->GetRClickScrap());
    EXPECT_TRUE(loaded->GetPaused());
    EXPECT_EQ(loaded->GetOnMapIn(), "p:in");
    EXPECT_EQ(loaded->GetOnMapOut(), "p:out");
    EXPECT_EQ(loaded->GetOnIdle(), "p:idle");
    EXPECT_EQ(loaded->GetOnSelect(), "p:sel");
    EXPECT_EQ(loaded->GetOnPlayEnd(), "p:end");
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(loaded->GetItemEnabled(i), row.enabled[i]) << i;
      EXPECT_EQ(loaded->GetItemVisible(i), row.visible[i]) << i;
    }
    loaded->DeleteObject();
  }
}

TEST_F(PrevMenu, RecordFlagCountsAreCheckedAgainstTheBytesLeft) {
  files.files["menu.pmn"] = fixture::WritePrevMenuFixture(ThreeItems());
  // After the fixed part only two bytes remain. A negative count, 4, and the largest int32 must
  // each fail with EReadError.
  for (const std::int32_t count : {-1, 4, 0x7FFFFFFF}) {
    SCOPED_TRACE(count);
    test::RecordBytes r;
    r.Str("menu.pmn").U8(0).U8(0).U8(0);
    for (int i = 0; i < 5; ++i) r.Str("");
    r.I32(count).U8(1).U8(1);
    TTestPrevMenu* loaded = CreateObject<TTestPrevMenu>(scene);
    TMemoryStream stream(r.bytes);
    EXPECT_THROW(loaded->LoadClassFields(stream, 134), EReadError);
    loaded->DeleteObject();
  }
}

TEST_F(PrevMenu, SavedRecordReadsBack) {
  Load(ThreeItems());
  menu->SetAutoScrap(true);
  menu->SetPaused(true);
  menu->SetOnIdle("p:idle");
  menu->SetItemEnabled(1, false);
  menu->SetItemVisible(0, false);
  TMemoryStream out;
  menu->SaveClassFields(out);
  // SaveClassFields writes the version-134 layout, with one enabled and one visible flag per item,
  // matching MenuRecord.
  EXPECT_EQ(out.Bytes(), MenuRecord(134, "menu.pmn", {1, 0, 1}, {0, 1, 1}));
}

}  // namespace
}  // namespace vorn
