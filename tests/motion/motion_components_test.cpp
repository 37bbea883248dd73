#include <gtest/gtest.h>

#include "components/component_factory.h"
#include "components/vorn_base_list.h"
#include "motion/motion_components.h"
#include "motion/vorn_cinema.h"
#include "motion/vorn_prev_menu.h"

namespace vorn {
namespace {

// The registration touches only the factory's slot rows (any other row refuses it).
TEST(MotionComponents, RegistrationFillsOnlySlotRows) {
  ASSERT_NO_THROW(RegisterMotionComponents());
  TVornBaseList scene;
  TVornObject* cinema = CreateComponentByType(scene, LT_CINEMA);
  ASSERT_NE(dynamic_cast<TVornCinema*>(cinema), nullptr);
  EXPECT_EQ(cinema->GetCompoType(), LT_CINEMA);
  TVornObject* menu = CreateComponentByType(scene, LT_PREVMENU);
  ASSERT_NE(dynamic_cast<TVornPrevMenu*>(menu), nullptr);
  EXPECT_EQ(menu->GetCompoType(), LT_PREVMENU);
  EXPECT_NE(CreateComponentByType(scene, LT_CABINET), nullptr);
}

}  // namespace
}  // namespace vorn
