// What the components of the saved scene keep for a saved game (their names, tags, labels,
// sources, a menu's text) counts toward the game's entry as it is set, with what the fields of
// their kind take: a request that would take the game past what it may hold is refused before
// anything changes, and what a component counted leaves as it goes.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "components/timer_list.h"
#include "components/vorn_base_list.h"
#include "components/vorn_control.h"
#include "components/vorn_object.h"
#include "engine/build_vorn_parser.h"
#include "engine/component_properties.h"
#include "engine/engine_values.h"
#include "engine/param_collection.h"
#include "engine/property_bridge.h"
#include "engine/saved_entry_bound.h"
#include "engine/typed_params.h"
#include "foundation/array_string.h"
#include "foundation/running_total.h"
#include "foundation/script_location.h"
#include "foundation/stream.h"
#include "foundation/vocabulary_codes.h"
#include "support/log_recorder.h"

namespace vorn {
namespace {

constexpr std::int64_t kPlenty = std::int64_t{1} << 20;
// The two layers' names.
constexpr std::int64_t kLayerNames = 12;

class SavedRecordTest : public ::testing::Test {
 public:
  SavedRecordTest() {
    scene.CountTowardSavedGame(true);
    others_.JoinTo(&SavedEntryTotal(TSavedEntry::kGame));
  }

  // Leaves the saved game room for `bytes` more, whatever else this process counts.
  void LeaveRoom(std::int64_t bytes) {
    others_.AddOwn(kMaxCountedEntryBytes - SavedEntryTotal(TSavedEntry::kGame).Sum() - bytes);
  }
  static std::int64_t GameBytes() { return SavedEntryTotal(TSavedEntry::kGame).Sum(); }

  // A component as a creating command makes it: on the active layer.
  TVornObject& Make(std::uint8_t kind, const std::string& name = {}) {
    auto* object = dynamic_cast<TVornObject*>(scene.CreateComponent(kind));
    EXPECT_NE(object, nullptr);
    if (TVornControl* control = object->AsControl()) control->SetParent(scene.ActiveLayer());
    if (!name.empty()) object->SetName(name);
    return *object;
  }

  // Every object's name and tag in list order, and what the scene counts.
  std::pair<std::vector<std::string>, std::int64_t> Snapshot() {
    std::vector<std::string> held;
    for (int i = 0; i < scene.GetObjectCount(); ++i) {
      const TVornObject* object = scene.GetObject(i);
      held.push_back(object->GetName() + "|" + object->GetTag() + (object->IsDeleted() ? "|deleted" : ""));
    }
    return {held, scene.SavedSceneBytes()};
  }

  static void SetText(TScriptObject& object, std::uint8_t property, const std::string& text) {
    TParamStr value;
    value.SetAsString(text);
    SetObjectProp(object, property, value);
  }

  TParamCollection params;
  TVornBaseList scene;

 private:
  TRunningTotal others_;
};

// Makes and renames with the saved game's room just at what they add, a byte short of it, or
// none: each is made whole or refused whole, with one line naming the request.
TEST_F(SavedRecordTest, MakesAndRenamesNearTheBoundAreMadeWholeOrRefusedWhole) {
  const std::string long_name(1000, 'n');
  const std::int64_t box_fields = SavedFieldBytes(LT_BOX);
  struct Case {
    const char* what;
    // The scene before the request; then the room it leaves.
    std::function<void(SavedRecordTest&)> make;
    std::int64_t room;
    std::function<void(SavedRecordTest&)> request;
    const char* refusal;  // the start of the line that refuses it, or null
  };
  const Case cases[] = {
      {"a rename taking the room to the byte", [](SavedRecordTest& t) { t.Make(LT_BOX); }, 1000 - 7,
       [&](SavedRecordTest& t) { t.scene.GetObject(0)->SetName(long_name); }, nullptr},
      {"a rename a byte past it", [](SavedRecordTest& t) { t.Make(LT_BOX); }, 1000 - 8,
       [&](SavedRecordTest& t) { t.scene.GetObject(0)->SetName(long_name); }, "a component's name growing by 993"},
      {"a shorter name with no room", [&](SavedRecordTest& t) { t.Make(LT_BOX, long_name); }, 0,
       [](SavedRecordTest& t) { t.scene.GetObject(0)->SetName("short"); }, nullptr},
      {"a system name, which no saved game holds, with no room", [](SavedRecordTest& t) { t.Make(LT_BOX); }, 0,
       [&](SavedRecordTest& t) { t.scene.GetObject(0)->SetName("\x01" + long_name); }, nullptr},
      {"a control's name another control bears: that one is not renamed",
       [&](SavedRecordTest& t) {
         t.Make(LT_BOX, long_name);
         t.Make(LT_BOX, "x");
       },
       0, [&](SavedRecordTest& t) { t.scene.GetObject(1)->SetName(long_name); }, "a component's name growing by"},
      {"a component's name another bears: that one is not scrapped",
       [&](SavedRecordTest& t) {
         t.Make(LT_TIMER, long_name);
         t.Make(LT_TIMER, "x");
       },
       0, [&](SavedRecordTest& t) { t.scene.GetObject(1)->SetName(long_name); }, "a component's name growing by"},
      {"a component whose fields and automatic name fit", [](SavedRecordTest&) {}, box_fields + kAutoNameBytes,
       [](SavedRecordTest& t) { t.Make(LT_BOX); }, nullptr},
      {"a component whose fields do not", [](SavedRecordTest&) {}, box_fields,
       [](SavedRecordTest& t) { t.Make(LT_BOX); }, "a new component growing by"},
      {"a tag past the room", [](SavedRecordTest& t) { t.Make(LT_BOX, "b"); }, 999,
       [&](SavedRecordTest& t) { SetText(*t.scene.GetObject(0), PR_TAG, long_name); },
       "a component's text growing by 1000"},
      {"a tag of the same length with no room",
       [&](SavedRecordTest& t) { SetText(t.Make(LT_BOX, "b"), PR_TAG, long_name); }, 0,
       [](SavedRecordTest& t) { SetText(*t.scene.GetObject(0), PR_TAG, std::string(1000, 't')); }, nullptr},
      {"an event label past the room", [](SavedRecordTest& t) { t.Make(LT_BOX, "b"); }, 10,
       [&](SavedRecordTest& t) { SetText(*t.scene.GetObject(0), PR_ONLBTNDOWN, long_name); },
       "a component's text growing by 1000"},
      {"a timer's label past the room", [](SavedRecordTest& t) { t.Make(LT_TIMER, "t"); }, 10,
       [&](SavedRecordTest& t) { SetText(*t.scene.GetObject(0), PR_ONNOTIFY, long_name); },
       "a component's text growing by 1000"},
      {"a picture's name past the room, not looked for", [](SavedRecordTest& t) { t.Make(LT_BOX, "b"); }, 10,
       [&](SavedRecordTest& t) { SetText(*t.scene.GetObject(0), PR_SOURCE, long_name); },
       "a component's text growing by 1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scene.ResetScene();
    LeaveRoom(kPlenty);
    c.make(*this);
    LeaveRoom(c.room);
    const auto before = Snapshot();
    test::LogRecorder log;
    bool refused = false;
    try {
      c.request(*this);
    } catch (const ESavedEntryFull&) {
      refused = true;
    }
    EXPECT_EQ(refused, c.refusal != nullptr);
    EXPECT_LE(GameBytes(), kMaxCountedEntryBytes);
    if (c.refusal != nullptr) {
      EXPECT_EQ(Snapshot(), before);
      ASSERT_EQ(log.Lines().size(), 1u);
      EXPECT_EQ(log.Lines()[0].rfind(c.refusal, 0), 0u) << log.Lines()[0];
      EXPECT_NE(log.Lines()[0].find("would take a saved game past the 256 MiB an entry of save.dat may hold: refused"),
                std::string::npos);
    } else {
      EXPECT_TRUE(log.Lines().empty());
    }
  }
}

// A name counts while its component is in the saved scene: a scrapped component counts nothing
// from the moment it is scrapped, a freed one leaves with what it counted, and a scene that is
// not saved (a cinema's) counts toward nothing.
TEST_F(SavedRecordTest, WhatAComponentCountedLeavesAsItGoes) {
  LeaveRoom(kPlenty);
  const std::int64_t empty = GameBytes();
  TVornObject& scrapped = Make(LT_BOX, std::string(5000, 'a'));
  TVornObject& freed = Make(LT_BOX, std::string(7000, 'b'));
  SetText(freed, PR_TAG, std::string(3000, 't'));
  EXPECT_EQ(GameBytes() - empty, 2 * SavedFieldBytes(LT_BOX) + 5000 + 7000 + 3000);
  EXPECT_EQ(scrapped.SavedRecord().Own(), SavedFieldBytes(LT_BOX) + 5000);
  scrapped.MarkDeleted();
  EXPECT_EQ(GameBytes() - empty, SavedFieldBytes(LT_BOX) + 7000 + 3000);
  scene.FreePendingDeletes();
  EXPECT_EQ(GameBytes() - empty, SavedFieldBytes(LT_BOX) + 7000 + 3000);
  freed.DeleteObject();
  EXPECT_EQ(GameBytes(), empty);

  TVornBaseList unsaved;
  TVornObject* free_name = dynamic_cast<TVornObject*>(unsaved.CreateComponent(LT_BOX));
  ASSERT_NE(free_name, nullptr);
  LeaveRoom(0);
  free_name->SetName(std::string(5000, 'c'));
  EXPECT_EQ(free_name->GetName().size(), 5000u);
  EXPECT_EQ(unsaved.SavedSceneBytes(), kLayerNames + SavedFieldBytes(LT_BOX) + 5000);
  EXPECT_EQ(GameBytes(), kMaxCountedEntryBytes);
}

// The layers are saved with the scene though no list holds them: what a script writes into them
// counts too, also after the scene is reset.
TEST_F(SavedRecordTest, TheLayersTextsCount) {
  LeaveRoom(kPlenty);
  const std::int64_t before = GameBytes();
  TScriptObject* layer = scene.GetLayer(0);
  ASSERT_NE(layer, nullptr);
  SetText(*layer, PR_TAG, std::string(4000, 'l'));
  SetText(*layer, PR_CURSOR, std::string(2000, 'c'));
  EXPECT_EQ(GameBytes() - before, 6000);
  LeaveRoom(10);
  const test::LogRecorder log;
  EXPECT_THROW(SetText(*scene.GetLayer(1), PR_TAG, std::string(4000, 'l')), ESavedEntryFull);
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(scene.GetLayer(1)->GetTag(), "");
  scene.ResetScene();
  EXPECT_EQ(scene.SavedSceneBytes(), kLayerNames);
}

// What the queue's events save, counted afresh: their fields, label and arguments and the name
// their sender bears now.
std::int64_t RecountEvents(const TTimerList& queue) {
  std::int64_t bytes = 0;
  for (int i = 0; i < queue.Count(); ++i) {
    const TTimerData* event = queue.Item(i);
    bytes += 4 + 4 + 1 + 4 + 4 + static_cast<std::int64_t>(event->GetLabel().size());
    for (int j = 0; j < event->GetArguments().Count(); ++j) {
      bytes += 4 + static_cast<std::int64_t>(event->GetArguments().Get(j).size());
    }
    if (const auto* sender = dynamic_cast<const TVornObject*>(event->GetSender().Get())) {
      bytes += static_cast<std::int64_t>(sender->GetName().size());
    }
  }
  return bytes;
}

// Each queued event saves its label, its arguments and its sender's name again: the queue counts
// them through posts, renames of the senders, removals, a sender going and a load, and a post the
// saved game has no room for is not made.
TEST_F(SavedRecordTest, TheEventQueueCountsWhatItsEventsSave) {
  LeaveRoom(kPlenty);
  TTimerList& queue = scene.Events();
  TVornObject& a = Make(LT_BOX, std::string(1000, 'a'));
  TVornObject& b = Make(LT_BOX, std::string(2000, 'b'));
  TArrayString arguments;
  arguments.Add(std::string(300, 'x'));
  arguments.Add("y");
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"an idle event", [&] { queue.PostEvent(&a, std::string(500, 'l'), nullptr, PR_ONIDLE); }},
      {"one with arguments", [&] { queue.PostEvent(&b, "label", &arguments, PR_ONNOTIFY); }},
      {"another of the same sender", [&] { queue.PostEvent(&a, "end", nullptr, PR_ONPLAYEND); }},
      {"its sender renamed longer", [&] { a.SetName(std::string(4000, 'A')); }},
      {"the other renamed shorter", [&] { b.SetName("b"); }},
      {"a running event removed", [&] {
         queue.Item(1)->SetDone(1);
         queue.RemoveByFlag(1);
       }},
      {"its sender scrapped", [&] { a.MarkDeleted(); }},
      {"and freed", [&] { scene.FreePendingDeletes(); }},
      {"a running event of a sender that goes", [&] {
         queue.PostEvent(&b, "run", nullptr, PR_ONIDLE)->SetDone(1);
         b.DeleteObject();
       }},
  };
  for (const auto& [what, step] : steps) {
    SCOPED_TRACE(what);
    step();
    EXPECT_EQ(queue.SavedTotal().Own(), RecountEvents(queue));
  }

  TVornObject& c = Make(LT_BOX, "c");
  queue.PostEvent(&c, std::string(700, 'q'), &arguments, PR_ONNOTIFY);
  const std::int64_t counted = queue.SavedTotal().Own();
  TMemoryStream saved;
  scene.SaveToStream(saved);
  saved.SetPosition(0);
  scene.LoadFromStream(saved, 134);
  EXPECT_EQ(scene.Events().Count(), 2);
  EXPECT_EQ(scene.Events().SavedTotal().Own(), counted);
  EXPECT_EQ(scene.Events().SavedTotal().Own(), RecountEvents(scene.Events()));

  TVornObject* made_on_page = nullptr;
  {
    const ScopedScriptLocation making("start.vsb", 5);
    made_on_page = &Make(LT_BOX, "d");
  }
  LeaveRoom(100);
  const std::int64_t game = GameBytes();
  test::LogRecorder log;
  EXPECT_EQ(scene.Events().PostEvent(scene.GetObject(0), std::string(200, 'p'), nullptr, PR_ONIDLE), nullptr);
  EXPECT_EQ(scene.Events().Count(), 2);
  EXPECT_EQ(GameBytes(), game);
  // Posted from a frame, no command runs: the object's idle label goes back to where it was made.
  EXPECT_EQ(scene.Events().PostEvent(made_on_page, std::string(200, 'p'), nullptr, PR_ONIDLE), nullptr);
  const std::string refused = "an event would take a saved game past the 256 MiB an entry of save.dat may hold: "
                              "not posted";
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{refused, refused + " (made at start.vsb line 5)"}));
  scene.ResetScene();
  EXPECT_EQ(scene.Events().SavedTotal().Own(), 0);
}

// The stored form of an expression, as a page holds a creating command's property.
std::unique_ptr<TComponentProperties> Properties(const std::vector<std::pair<int, std::string>>& entries) {
  auto properties = std::make_unique<TComponentProperties>();
  std::array<std::uint8_t, kPropertyMaskBytes> mask{};
  for (const auto& [index, text] : entries) mask[index / 8] |= static_cast<std::uint8_t>(1 << (index % 8));
  properties->CreateSlots(mask);
  TMemoryStream stream;
  for (int i = 0; i < kPropertyCount; ++i) {
    if (!properties->HasSlot(i)) continue;
    TBuildVornParser builder;
    for (const auto& [index, text] : entries) {
      if (index == i) builder.Compile(text);
    }
    builder.SaveToStream(stream);
  }
  stream.SetPosition(0);
  properties->LoadFromStream(stream);
  return properties;
}

// A creating command whose name fits but whose tag or delay expression does not makes nothing:
// the component it had begun is gone with its name, and the scene counts what it did before.
TEST_F(SavedRecordTest, ACreatingCommandRefusedPartWayLeavesNothing) {
  const std::string name = "\"" + std::string(500, 'n') + "\"";
  const std::string tag = "\"" + std::string(2000, 't') + "\"";
  struct Case {
    const char* what;
    std::uint8_t kind;
    std::vector<std::pair<int, std::string>> properties;
  };
  const Case cases[] = {
      {"a tag past the room", LT_BOX, {{PR_NAME, name}, {PR_TAG, tag}, {PR_WIDTH, "4"}}},
      {"a frame delay expression past it", LT_IMAGES, {{PR_NAME, name}, {PR_DELAY, tag}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scene.ResetScene();
    LeaveRoom(kPlenty);
    Make(LT_BOX, "kept");
    LeaveRoom(SavedFieldBytes(c.kind) + kAutoNameBytes + 1000);
    const auto before = Snapshot();
    const std::unique_ptr<TComponentProperties> properties = Properties(c.properties);
    test::LogRecorder log;
    EXPECT_THROW(properties->CreateComponent(c.kind, scene), ESavedEntryFull);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(scene.FindComponent(std::string(500, 'n')), nullptr);
    EXPECT_EQ(log.Lines().size(), 1u);
  }
  // With the room the same command makes it whole.
  LeaveRoom(SavedFieldBytes(LT_BOX) + kAutoNameBytes + 2600);
  TScriptObject* made = Properties(cases[0].properties)->CreateComponent(LT_BOX, scene);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetTag().size(), 2000u);
}

}  // namespace
}  // namespace vorn
