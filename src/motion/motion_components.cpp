#include "motion/motion_components.h"

#include "components/component_factory.h"
#include "motion/vorn_cinema.h"

namespace vorn {
namespace {

template <typename T>
TVornObject* Create(TVornBaseList& owner) {
  return CreateObject<T>(owner);
}

}  // namespace

void RegisterMotionComponents() {
  SetComponentCreator(LT_CINEMA, &Create<TVornCinema>);
  // The preview menu fills its slot when it lands; until then the kind creates nothing.
  SetComponentCreator(LT_PREVMENU, nullptr);
}

}  // namespace vorn
