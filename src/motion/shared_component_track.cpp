/*
 * Lets a chain of same-type tracks share one component held by the chain's first track. A drawing
 * track makes sure the first holds a component, then applies its key frame; an idle track makes
 * the first let it go once outside the chain's span.
 */
#include "motion/shared_component_track.h"

#include "components/vorn_base_list.h"
#include "motion/film_manager.h"

namespace vorn {

TSharedComponentTrack* TSharedComponentTrack::ParentTrack() const {
  // A parent of another type starts no chain, so this track holds its own component.
  auto* parent = dynamic_cast<TSharedComponentTrack*>(GetParent());
  return parent != nullptr && parent->GetTypeId() == GetTypeId() ? parent : nullptr;
}

TSharedComponentTrack& TSharedComponentTrack::ChainFirst() const {
  // Tracks of one type are of one class.
  return static_cast<TSharedComponentTrack&>(GetKindChainFirst());
}

TVornControl* TSharedComponentTrack::GetSharedComponent() {
  if (ParentTrack() == nullptr) return HeldComponent();
  // A chained track drops any component of its own and uses the first's.
  ReleaseComponent();
  return ChainFirst().HeldComponent();
}

TVornControl* TSharedComponentTrack::GetOrCreateSharedComponent() { return ChainFirst().GetOrCreateComponent(); }

TVornControl* TSharedComponentTrack::GetOrCreateComponent() {
  if (TVornControl* held = HeldComponent()) return held;
  TVornBaseList* scene = Film().GetOwnerList();
  if (scene == nullptr) return nullptr;
  TVornControl* component = CreateComponentIn(*scene);
  component->SetName(MakeComponentName());
  HoldComponent(component);
  return component;
}

bool TSharedComponentTrack::DrawAt(std::int32_t t) {
  const bool direct = Film().IsDirect();
  if (!IsActiveAt(t)) {
    // An inactive track keeps the component in direct films, when it has a follower, or while t
    // lies between the chain's start and this track's end.
    if (direct || GetFollower() != nullptr) return false;
    TSharedComponentTrack& first = ChainFirst();
    if (t >= first.GetStart() && t < GetEnd()) return false;
    first.ReleaseComponent();
    return false;
  }
  if (!direct) GetOrCreateSharedComponent();
  ApplyKeyFrame(t, 0);
  return true;
}

}  // namespace vorn
