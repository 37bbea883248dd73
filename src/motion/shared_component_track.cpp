#include "motion/shared_component_track.h"

#include "components/vorn_base_list.h"
#include "motion/film_manager.h"

namespace vorn {

TSharedComponentTrack* TSharedComponentTrack::ParentTrack() const {
  auto* parent = dynamic_cast<TSharedComponentTrack*>(GetParent());
  return parent != nullptr && parent->GetTypeId() == GetTypeId() ? parent : nullptr;
}

TSharedComponentTrack& TSharedComponentTrack::ChainFirst() {
  TSharedComponentTrack* first = this;
  // The film links each track only to an earlier one, so the walk ends.
  while (TSharedComponentTrack* parent = first->ParentTrack()) first = parent;
  return *first;
}

TVornControl* TSharedComponentTrack::GetSharedComponent() {
  if (TSharedComponentTrack* parent = ParentTrack()) {
    ReleaseComponent();
    return parent->GetSharedComponent();
  }
  return HeldComponent();
}

TVornControl* TSharedComponentTrack::GetOrCreateSharedComponent() {
  if (TSharedComponentTrack* parent = ParentTrack()) return parent->GetOrCreateSharedComponent();
  return GetOrCreateComponent();
}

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
