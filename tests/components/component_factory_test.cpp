/*
 * Checks how CreateComponentByType turns a kind byte into a component: the low seven bits choose
 * the row, a known row makes one object appended to the scene, and an unknown row adds nothing.
 * The creator slots for the film kinds are filled and emptied through SetComponentCreator.
 * FilledSlot keeps each filled slot to one test's scope, so one test never sees another test's
 * creator.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "components/box.h"
#include "components/component_factory.h"
#include "components/vorn_base_list.h"
#include "components/vorn_control.h"

namespace vorn {
namespace {

// Stands for a kind whose class lives above the components (the cinema).
class TSlotControl : public TVornControl {
 public:
  using TVornControl::TVornControl;
  // Reports the cinema code, so the factory test can check that the slot's creator made the row's
  // kind.
  std::uint8_t GetCompoType() const override { return LT_CINEMA; }
};

// The creator put into the cinema slot. It builds the control with CreateObject on the owner that
// the factory passes in.
TVornObject* CreateSlotControl(TVornBaseList& owner) { return CreateObject<TSlotControl>(owner); }

// Fills a slot for the life of a test and puts back what it held.
class FilledSlot {
 public:
  // SetComponentCreator returns what the slot held before. That value is kept so the destructor
  // can put it back, even when the slot was empty.
  FilledSlot(TComponentKind kind, TComponentCreator creator)
      : kind_(kind), previous_(SetComponentCreator(kind, creator)) {}
  ~FilledSlot() { SetComponentCreator(kind_, previous_); }
  // Copying is refused, so that one saved creator is restored exactly once.
  FilledSlot(const FilledSlot&) = delete;
  FilledSlot& operator=(const FilledSlot&) = delete;

 private:
  TComponentKind kind_;
  TComponentCreator previous_;
};

TEST(ComponentFactory, EveryKindByteCreatesItsRowsClassOrNothing) {
  TVornBaseList scene;
  FilledSlot cinema(LT_CINEMA, &CreateSlotControl);
  int made_count = 0;
  for (int kind = 0; kind < 256; ++kind) {
    // Only the low seven bits name the row: kind 130 gives the same code as kind 2. Each made code
    // is therefore met twice across the 256 bytes.
    const int code = kind & 0x7F;
    const int before = scene.GetObjectCount();
    TVornObject* made = CreateComponentByType(scene, static_cast<std::uint8_t>(kind));
    if (code != LT_CINEMA && code != LT_CABINET && code != LT_HTTP && code != LT_BOX && code != LT_TIMER &&
        code != LT_BUTTON && code != LT_IMAGES && code != LT_SLIDER && code != LT_SCROLLBAR && code != LT_GAUGE &&
        code != LT_MENU && code != LT_EDIT && code != LT_MEMO && code != LT_MAPIMG && code != LT_CGLABEL &&
        code != LT_PROPMOTION && code != LT_LABEL && code != LT_MES && code != LT_SOUND && code != LT_VIDEO &&
        code != LT_FIRE && code != LT_WAVE && code != LT_PARTICLE && code != LT_TILE) {
      EXPECT_EQ(made, nullptr) << kind;
      EXPECT_EQ(scene.GetObjectCount(), before) << kind;
      continue;
    }
    ASSERT_NE(made, nullptr) << kind;
    ++made_count;
    EXPECT_EQ(made->GetCompoType(), code) << kind;
    // The new object lands at the end of the scene's list and is named from the count before it
    // was added; the fourth object made is named object3.
    EXPECT_EQ(scene.GetObject(before), made) << kind;
    EXPECT_EQ(made->GetName(), "object" + std::to_string(before)) << kind;
    EXPECT_EQ(made->GetParent(), nullptr) << kind;
    EXPECT_EQ(made->GetOwner(), &scene) << kind;
  }
  EXPECT_EQ(made_count, 48);  // 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27 and each + 128
}

TEST(ComponentFactory, AnEmptySlotCreatesNothing) {
  TVornBaseList scene;
  EXPECT_EQ(CreateComponentByType(scene, LT_PREVMENU), nullptr);
  {
    FilledSlot cinema(LT_CINEMA, &CreateSlotControl);
    EXPECT_NE(CreateComponentByType(scene, LT_CINEMA), nullptr);
  }
  // With the FilledSlot gone, the cinema slot holds its earlier, empty creator again. The one
  // object counted below is the one the filled slot made.
  EXPECT_EQ(CreateComponentByType(scene, LT_CINEMA), nullptr);
  EXPECT_EQ(scene.GetObjectCount(), 1);
}

TEST(ComponentFactory, OnlyTheFilmKindsHaveSlots) {
  for (int kind = 0; kind < kComponentKindRows; ++kind) {
    const auto code = static_cast<TComponentKind>(kind);
    const bool slot = kind == LT_CINEMA || kind == LT_PREVMENU;
    EXPECT_EQ(IsComponentCreatorSlot(code), slot) << kind;
    if (!slot) {
      // Every row that is not a slot refuses a creator with std::logic_error.
      EXPECT_THROW(SetComponentCreator(code, &CreateSlotControl), std::logic_error) << kind;
    }
  }
  // A refused registration changes nothing: the box row still makes a box.
  TVornBaseList scene;
  EXPECT_NE(dynamic_cast<TVornBox*>(CreateComponentByType(scene, LT_BOX)), nullptr);
}

}  // namespace
}  // namespace vorn
