// Button groups read back from a saved record: the last selected button read in a group stays
// selected and the group's others are not, per parent, and a box of many costs in proportion.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "components/box.h"
#include "components/picture_fixture.h"
#include "components/vorn_button.h"
#include "foundation/stream.h"
#include "support/growth.h"

namespace vorn {
namespace {

std::vector<test::TPictureFrame> OneFrame() {
  test::TPictureFrame frame;
  frame.width = 4;
  frame.height = 3;
  frame.colour = [](int, int) { return test::Rgb(10, 0, 0); };
  frame.delay = 100;
  return {frame};
}

// A member as saved: its group and whether it is selected (as no rule would leave it).
struct Member {
  std::int32_t group;
  bool selected;
};

class ButtonGroupLoadTest : public ::testing::Test {
 protected:
  ButtonGroupLoadTest() {
    world.AddPicture("n.pel", OneFrame());
    world.AddPicture("p.pel", OneFrame());
    world.Start();
  }

  TVornBox* NewBox(TVornControl* parent) {
    auto* box = CreateObject<TVornBox>(*world.scene);
    box->SetParent(parent);
    return box;
  }
  // Joins the parent after taking its group, so that no group rule runs while the record is made.
  TVornButton* NewButton(TVornControl* parent, Member member, bool pictures = true) {
    auto* button = CreateObject<TVornButton>(*world.scene);
    if (pictures) {
      button->SetSource("n.pel");
      button->SetPressedSource("p.pel");
    }
    button->SetGroupIndex(member.group);
    button->SetSelectedQuiet(member.selected);
    button->SetParent(parent);
    return button;
  }
  static std::vector<std::uint8_t> Saved(const TVornObject& object) {
    TMemoryStream out;
    object.SaveToStream(out);
    return out.Bytes();
  }
  static void Load(TVornObject& object, const std::vector<std::uint8_t>& bytes) {
    TMemoryStream in(bytes);
    object.LoadFromStream(in, 134);
  }
  static std::vector<TVornButton*> Buttons(const TVornControl& parent) {
    std::vector<TVornButton*> buttons;
    for (TVornControl* child : parent.Children()) {
      if (auto* button = dynamic_cast<TVornButton*>(child)) buttons.push_back(button);
    }
    return buttons;
  }
  // Each button's selection, with the state it shows checked against it.
  static std::vector<bool> Selection(const TVornControl& parent) {
    std::vector<bool> selected;
    for (const TVornButton* button : Buttons(parent)) {
      selected.push_back(button->GetSelected());
      EXPECT_EQ(button->CurrentState(), button->GetSelected() ? TVornButton::kPressed : 0);
      EXPECT_EQ(button->GetIndex(), 0);
    }
    return selected;
  }

  test::TPictureWorld world;
};

TEST_F(ButtonGroupLoadTest, TheLastSelectedButtonReadInEachGroupStaysSelected) {
  struct Case {
    const char* what;
    std::vector<Member> saved;
    std::vector<bool> loaded;
  };
  const Case cases[] = {
      {"one group", {{1, true}, {1, true}, {1, false}, {1, true}}, {false, false, false, true}},
      {"two groups", {{1, true}, {2, true}, {1, true}, {2, false}}, {false, true, true, false}},
      {"none selected, none chosen", {{1, false}, {1, false}}, {false, false}},
      {"group 0 is never selected", {{0, true}, {1, true}, {0, true}}, {false, true, false}},
      {"one selected", {{3, false}, {3, true}, {3, false}}, {false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TVornBox* box = NewBox(world.scene->ActiveLayer());
    for (const Member& member : c.saved) NewButton(box, member);
    TVornBox* loaded = NewBox(world.scene->ActiveLayer());
    Load(*loaded, Saved(*box));
    EXPECT_EQ(Selection(*loaded), c.loaded);
  }
}

// Groups are per parent: a nested box's buttons keep their own selection, and a button read into
// a box that already holds a selected member of its group takes the selection from it.
TEST_F(ButtonGroupLoadTest, GroupsArePerParentAndIncludeButtonsAlreadyThere) {
  TVornBox* box = NewBox(world.scene->ActiveLayer());
  NewButton(box, {1, true});
  TVornBox* inner = NewBox(box);
  NewButton(inner, {1, true});
  NewButton(inner, {1, true});
  NewButton(box, {1, true});
  NewButton(inner, {1, false});
  TVornBox* loaded = NewBox(world.scene->ActiveLayer());
  Load(*loaded, Saved(*box));
  EXPECT_EQ(Selection(*loaded), (std::vector<bool>{false, true}));
  const auto* loaded_inner = dynamic_cast<const TVornBox*>(loaded->Children()[1]);
  ASSERT_NE(loaded_inner, nullptr);
  EXPECT_EQ(Selection(*loaded_inner), (std::vector<bool>{false, true, false}));

  TVornBox* target = NewBox(world.scene->ActiveLayer());
  TVornButton* there = NewButton(target, {1, true});
  TVornButton* other_group = NewButton(target, {2, true});
  const std::vector<std::uint8_t> one = Saved(*NewButton(world.scene->ActiveLayer(), {1, true}));
  TVornButton* read = NewButton(target, {1, false});
  Load(*read, one);
  EXPECT_TRUE(read->GetSelected());
  EXPECT_FALSE(there->GetSelected());
  EXPECT_EQ(there->CurrentState(), 0);
  EXPECT_TRUE(other_group->GetSelected());
}

// A record cut anywhere still leaves at most one selected member of the group, as when each
// button applied the rule as it was read.
TEST_F(ButtonGroupLoadTest, ARecordCutShortLeavesOneSelectedInTheGroup) {
  TVornBox* box = NewBox(world.scene->ActiveLayer());
  for (int i = 0; i < 3; ++i) NewButton(box, {1, true});
  const std::vector<std::uint8_t> bytes = Saved(*box);
  int cuts_with_two_read = 0;
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    TVornBox* loaded = NewBox(world.scene->ActiveLayer());
    EXPECT_ANY_THROW(Load(*loaded, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut))));
    int selected = 0;
    for (const TVornButton* button : Buttons(*loaded)) selected += button->GetSelected() ? 1 : 0;
    EXPECT_LE(selected, 1);
    if (Buttons(*loaded).size() >= 2) ++cuts_with_two_read;
    loaded->DeleteObject();
  }
  EXPECT_GT(cuts_with_two_read, 0);
}

// A box of many selected members of one group (a damaged or hostile record) reads in proportion
// to its buttons: the rule walks the box's children once, not once for each button.
TEST_F(ButtonGroupLoadTest, ABoxOfManySelectedMembersLoadsInProportion) {
  const auto seconds = [&](int buttons) {
    TVornBox* box = NewBox(world.scene->ActiveLayer());
    for (int i = 0; i < buttons; ++i) NewButton(box, {1, true}, false);
    const std::vector<std::uint8_t> bytes = Saved(*box);
    TVornBox* loaded = nullptr;
    // Each run reads into a fresh box in a scene of only the saved one: what earlier runs left
    // would make the later ones dearer than their own work.
    const double best = test::BestSeconds(
        [&] {
          if (loaded != nullptr) loaded->DeleteObject();
          loaded = NewBox(world.scene->ActiveLayer());
        },
        [&] { Load(*loaded, bytes); });
    const std::vector<TVornButton*> read = Buttons(*loaded);
    EXPECT_EQ(read.size(), static_cast<std::size_t>(buttons));
    EXPECT_TRUE(read.back()->GetSelected());
    EXPECT_FALSE(read.front()->GetSelected());
    loaded->DeleteObject();
    box->DeleteObject();
    return best;
  };
  // Sixteen times the buttons: about sixteen times the work, 256 times when each walks them all.
  EXPECT_LT(test::GrowthRatio([&] { return seconds(400); }, [&] { return seconds(6400); }), 64);
}

}  // namespace
}  // namespace vorn
