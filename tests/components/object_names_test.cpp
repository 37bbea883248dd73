/*
 * Tests how a scene list names its objects. MakeUniqueName and creation pick the lowest free
 * number, and lookups compare names byte for byte and skip scrapped objects. On a clash, a plain
 * component's earlier bearer is scrapped, while a control's earlier bearer is renamed to a free
 * "_N" suffix. A loaded-scene case uses StoreName to put one name on many bearers, and a timing
 * check bounds how lookup cost grows with their count.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/vorn_base_list.h"
#include "components/vorn_control.h"
#include "components/vorn_object.h"
#include "support/growth.h"

namespace vorn {
namespace {

TEST(ObjectNames, MakeUniqueNameGivesTheFirstFreeNumber) {
  TVornBaseList scene;
  EXPECT_EQ(scene.MakeUniqueName("object"), "object0");
  TVornComponent* a = CreateObject<TVornComponent>(scene);
  TVornComponent* b = CreateObject<TVornComponent>(scene);
  TVornComponent* c = CreateObject<TVornComponent>(scene);
  EXPECT_EQ(a->GetName(), "object0");
  EXPECT_EQ(b->GetName(), "object1");
  EXPECT_EQ(c->GetName(), "object2");
  b->SetName("renamed");
  // Renaming b frees object1, below the highest number given (2), so the first free number is 1
  // again.
  EXPECT_EQ(scene.MakeUniqueName("object"), "object1");
  EXPECT_EQ(CreateObject<TVornComponent>(scene)->GetName(), "object1");
  // With 0, 1 and 2 taken again, the next creation skips to 3.
  EXPECT_EQ(CreateObject<TVornComponent>(scene)->GetName(), "object3");
}

TEST(ObjectNames, ObjectRenameScrapsTheOtherBearer) {
  TVornBaseList scene;
  TVornComponent* first = CreateObject<TVornComponent>(scene);
  TVornComponent* second = CreateObject<TVornComponent>(scene);
  // Both are plain components, so the clash scraps the earlier bearer and clears its name instead
  // of renaming it.
  first->SetName("snd");
  second->SetName("snd");
  EXPECT_TRUE(first->IsDeleted());
  EXPECT_EQ(first->GetName(), "");
  EXPECT_EQ(second->GetName(), "snd");
  EXPECT_EQ(scene.FindComponent("snd"), second);
}

TEST(ObjectNames, SettingTheSameNameChangesNothing) {
  TVornBaseList scene;
  TVornComponent* object = CreateObject<TVornComponent>(scene);
  object->SetName("x");
  // The object already holding "x" must not count as a clash with itself.
  object->SetName("x");
  EXPECT_FALSE(object->IsDeleted());
  EXPECT_EQ(scene.FindComponent("x"), object);
}

TEST(ObjectNames, NamesCompareByteForByte) {
  TVornBaseList scene;
  TVornComponent* lower = CreateObject<TVornComponent>(scene);
  TVornComponent* upper = CreateObject<TVornComponent>(scene);
  lower->SetName("abc");
  // "abc" and "ABC" differ in bytes, so no clash is seen and both stay findable.
  upper->SetName("ABC");
  EXPECT_FALSE(lower->IsDeleted());
  EXPECT_EQ(scene.FindComponent("abc"), lower);
  EXPECT_EQ(scene.FindComponent("ABC"), upper);
  EXPECT_EQ(scene.FindComponent("Abc"), nullptr);
}

// old_name is held by the first control; also_taken names go to other controls before the clash;
// expected is the first control's name afterwards.
struct RenameCase {
  std::string old_name;
  std::vector<std::string> also_taken;
  std::string expected;
};

class ControlRename : public ::testing::TestWithParam<RenameCase> {};

TEST_P(ControlRename, OtherBearerGetsTheNextFreeSuffix) {
  const RenameCase& c = GetParam();
  TVornBaseList scene;
  TVornControl* bearer = CreateObject<TVornControl>(scene);
  bearer->SetName(c.old_name);
  for (const std::string& name : c.also_taken) CreateObject<TVornControl>(scene)->SetName(name);
  TVornControl* taker = CreateObject<TVornControl>(scene);
  taker->SetName(c.old_name);
  EXPECT_EQ(taker->GetName(), c.old_name);
  EXPECT_EQ(bearer->GetName(), c.expected);
  EXPECT_FALSE(bearer->IsDeleted());
}

// In these cases a trailing "_N" is bumped (a_3 to a_4, a_b_7 to a_b_8), and other names get "_2".
// So do a_1, _5, a_-3, a_3x and suffixes of 2147483648 or more. a_2147483647 still bumps to
// a_2147483648.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControlRename,
    ::testing::Values(RenameCase{"a_3", {}, "a_4"}, RenameCase{"a", {}, "a_2"},
                      RenameCase{"a_1", {}, "a_1_2"}, RenameCase{"_5", {}, "_5_2"},
                      RenameCase{"a", {"a_2", "a_3"}, "a_4"}, RenameCase{"a_b_7", {}, "a_b_8"},
                      RenameCase{"a_3x", {}, "a_3x_2"}, RenameCase{"a_02", {}, "a_2"},
                      RenameCase{"a_99999999999", {}, "a_99999999999_2"},
                      RenameCase{"a_2147483647", {}, "a_2147483648"},
                      RenameCase{"a_2147483648", {}, "a_2147483648_2"},
                      RenameCase{"a_-3", {}, "a_-3_2"}, RenameCase{"\x01sys", {}, "\x01sys_2"}));

// A name made again and again renames each older bearer to the first free number, also once numbers
// below the last one given are freed again (renamed away, scrapped, freed) or taken by the game.
TEST(ObjectNames, EachNewBearerOfANameRenamesTheOldOneToTheFirstFreeNumber) {
  TVornBaseList scene;
  std::vector<TVornControl*> made;
  // Makes a bearer of `name`; the name the one it took it from has now.
  const auto make = [&scene, &made](const std::string& name) {
    // Looked up before the new control takes the name, so `old` is the bearer the clash renames.
    TVornControl* old = scene.FindControl(name);
    made.push_back(CreateObject<TVornControl>(scene));
    made.back()->SetName(name);
    return old != nullptr ? old->GetName() : std::string("(none)");
  };
  EXPECT_EQ(make("a"), "(none)");
  EXPECT_EQ(make("a"), "a_2");
  EXPECT_EQ(make("a"), "a_3");
  EXPECT_EQ(make("a"), "a_4");
  EXPECT_EQ(make("a"), "a_5");
  made[2]->SetName("elsewhere");  // was a_4
  // Renaming made[2] away freed 4; it is below the last number given (5), and it is found again.
  EXPECT_EQ(make("a"), "a_4");
  // Both MarkDeleted here and DeleteObject below free the bearer's number at once.
  made[0]->MarkDeleted();  // was a_2
  EXPECT_EQ(make("a"), "a_2");
  made[1]->DeleteObject();  // was a_3
  EXPECT_EQ(make("a"), "a_3");
  // Numbers 2 to 5 are all held again, so counting resumes at 6.
  EXPECT_EQ(make("a"), "a_6");
  // a_7 is set by an ordinary rename, yet the next bearer still skips it and takes 8.
  CreateObject<TVornControl>(scene)->SetName("a_7");
  EXPECT_EQ(make("a"), "a_8");
  // A bearer numbered above the last one given starts from its own number.
  EXPECT_EQ(make("a_20"), "(none)");
  // The a_20 bearer is bumped to 21.
  EXPECT_EQ(make("a_20"), "a_21");
  // This does not move the "a" counter, which goes on from 8 to 9.
  EXPECT_EQ(make("a"), "a_9");
  // One numbered below it starts there, and finds the numbers freed below the last one given.
  scene.FindControl("a_5")->SetName("gone");
  // The a_4 bearer tries 5, freed just above, and takes it.
  EXPECT_EQ(make("a_4"), "a_5");
  // The "a" sequence continues after its own last number, 9.
  EXPECT_EQ(make("a"), "a_10");
}

TEST(ObjectNames, AnEmptyNameClashesWithNothing) {
  TVornBaseList scene;
  TVornComponent* scrapped = CreateObject<TVornComponent>(scene);
  // A scrapped object already has an empty name, and setting "" elsewhere must neither scrap
  // others nor touch it.
  scrapped->MarkDeleted();
  TVornControl* control = CreateObject<TVornControl>(scene);
  TVornComponent* component = CreateObject<TVornComponent>(scene);
  control->SetName("");
  component->SetName("");
  EXPECT_EQ(scrapped->GetName(), "");
  EXPECT_FALSE(component->IsDeleted());
  EXPECT_FALSE(control->IsDeleted());
}

TEST(ObjectNames, OddNamesAreKeptAsTheyAre) {
  TVornBaseList scene;
  TVornControl* a = CreateObject<TVornControl>(scene);
  // The NUL byte is part of the name, so "a" alone must not match.
  const std::string with_nul("a\0b", 3);
  a->SetName(with_nul);
  EXPECT_EQ(scene.FindControl(with_nul), a);
  EXPECT_EQ(scene.FindControl("a"), nullptr);
  // A 1 MiB name must be stored and found whole.
  const std::string long_name(1 << 20, 'x');
  a->SetName(long_name);
  EXPECT_EQ(scene.FindControl(long_name), a);
  EXPECT_EQ(scene.IndexOfName(long_name), scene.IndexOfObject(a));
}

TEST(ObjectNames, ScrappedObjectsLeaveNameLookupsAtOnceAndAreFreedAtTheEndOfTheStep) {
  TVornBaseList scene;
  TVornControl* control = CreateObject<TVornControl>(scene);
  control->SetName("btn");
  const TObjectHandle handle = control->Handle();
  // MarkDeleted hides the object from name lookups at once, but it stays in the list until
  // FreePendingDeletes.
  control->MarkDeleted();
  EXPECT_EQ(scene.FindControl("btn"), nullptr);
  EXPECT_EQ(scene.IndexOfName("btn"), -1);
  EXPECT_GE(scene.IndexOfObject(control), 0);
  // The name is free for a newcomer in the same step.
  TVornControl* newcomer = CreateObject<TVornControl>(scene);
  newcomer->SetName("btn");
  EXPECT_EQ(scene.FindControl("btn"), newcomer);
  // Freeing invalidates the handle and leaves only the newcomer counted.
  scene.FreePendingDeletes();
  EXPECT_EQ(handle.Get(), nullptr);
  EXPECT_EQ(scene.GetObjectCount(), 1);
}

// A saved scene names its objects as they were, so one name may have many bearers.
struct TLoadedComponent : TVornComponent {
  using TVornComponent::TVornComponent;
  using TVornObject::StoreName;
};

// StoreName sets names without clash handling, so four objects end up named "x".
TEST(ObjectNames, TheFirstOfManyBearersIsFoundByOneWalkOfThem) {
  TVornBaseList scene;
  std::vector<TLoadedComponent*> bearers;
  for (int i = 0; i < 4; ++i) {
    CreateObject<TVornComponent>(scene);
    bearers.push_back(CreateObject<TLoadedComponent>(scene));
    bearers.back()->StoreName("x");
  }
  EXPECT_EQ(scene.FindComponent("x"), bearers[0]);
  // Index 1, because an unnamed component sits at 0 ahead of the first bearer.
  EXPECT_EQ(scene.IndexOfName("x"), 1);
  // Objects freed before them move the rest down the list; the order among them still decides.
  scene.DeleteObject(scene.GetObject(0));
  scene.DeleteObject(bearers[0]);
  EXPECT_EQ(scene.FindComponent("x"), bearers[1]);
  EXPECT_EQ(scene.IndexOfName("x"), 1);
  EXPECT_EQ(scene.IndexOfObject(bearers[3]), 5);

  std::unique_ptr<TVornBaseList> many;
  // The first lambda rebuilds a list of `count` bearers; the second runs the lookups, each
  // expected to give the object at index 0.
  const auto seconds = [&](int count) {
    return test::BestSeconds(
        [&] {
          many.reset();
          many = std::make_unique<TVornBaseList>();
          for (int i = 0; i < count; ++i) CreateObject<TLoadedComponent>(*many)->StoreName("x");
        },
        [&] {
          for (int i = 0; i < 4; ++i) EXPECT_EQ(many->FindComponent("x"), many->GetObject(0));
        });
  };
  // Sixteen times the bearers: a lookup walks sixteen times as many, not 256 times as much.
  EXPECT_LT(test::GrowthRatio([&] { return seconds(1000); }, [&] { return seconds(16000); }), 64);
}

TEST(ObjectNames, LayerNamesFindLayers) {
  TVornBaseList scene;
  scene.SetActiveLayerIndex(1);
  // With layer 1 active, an empty name finds the active layer through both FindComponent and
  // FindControl.
  EXPECT_EQ(scene.FindComponent(""), scene.GetBase(1));
  EXPECT_EQ(scene.FindComponent("\x01" "BASE0"), scene.GetBase(1));
  EXPECT_EQ(scene.FindComponent("\x01"), scene.GetBase(0));
  EXPECT_EQ(scene.FindComponent("\x01" "BASE1"), scene.GetBase(0));
  EXPECT_EQ(scene.FindControl(""), scene.GetBase(1));
  EXPECT_EQ(scene.FindControl("\x01"), scene.GetBase(0));
  EXPECT_EQ(scene.FindControl("\x01" "BASE0"), scene.GetBase(0));
  EXPECT_EQ(scene.FindControl("\x01" "BASE1"), scene.GetBase(1));
  EXPECT_EQ(scene.GetBase(0)->GetName(), "\x01" "BASE0");
  EXPECT_EQ(scene.GetBase(1)->GetName(), "\x01" "BASE1");
  // Layers carry reserved "\x01"-prefixed names but are not members of the object list.
  EXPECT_EQ(scene.IndexOfObject(scene.GetBase(0)), -1);
}

TEST(ObjectNames, FindControlSkipsNonVisualComponents) {
  TVornBaseList scene;
  // A plain TVornComponent is not a control, so FindControl passes over it while FindComponent
  // finds it.
  TVornComponent* timer_like = CreateObject<TVornComponent>(scene);
  timer_like->SetName("t");
  EXPECT_EQ(scene.FindComponent("t"), timer_like);
  EXPECT_EQ(scene.FindControl("t"), nullptr);
}

}  // namespace
}  // namespace vorn
