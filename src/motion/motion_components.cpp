/*
 * RegisterMotionComponents connects the cinema and preview-menu layer types to the component
 * factory, each through one generic creator that builds the object in its owner list.
 */
#include "motion/motion_components.h"

#include "components/component_factory.h"
#include "motion/vorn_cinema.h"
#include "motion/vorn_prev_menu.h"

namespace vorn {
namespace {

template <typename T>
TVornObject* Create(TVornBaseList& owner) {
  return CreateObject<T>(owner);
}

}  // namespace

void RegisterMotionComponents() {
  SetComponentCreator(LT_CINEMA, &Create<TVornCinema>);
  SetComponentCreator(LT_PREVMENU, &Create<TVornPrevMenu>);
}

}  // namespace vorn
