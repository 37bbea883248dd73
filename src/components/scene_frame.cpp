// The scene's per-frame steps after the input step: the tick, the paint and the layer switch.

#include "components/vorn_base_list.h"
#include "components/vorn_particle.h"
#include "foundation/vocabulary_codes.h"
#include "graphics/custom_dibx.h"

namespace vorn {

bool TVornBaseList::Tick() {
  // Layers carry no film of their own yet; whatever they answer changes nothing here.
  layers_[0]->Tick();
  layers_[1]->Tick();
  // Every object stepping when the walk starts is stepped once, in the order of the list, and so
  // are objects made during it; one woken during it steps from the next tick. A self-deleting
  // object that takes others with it leaves gaps, so the walk skips nothing and steps nothing
  // twice.
  SortTicking();
  const std::uint64_t stamp = ++tick_stamp_;
  ticked_last_frame_ = 0;
  // Objects ending themselves leave their slots empty until the walk is over.
  struct TKeepGaps {
    TVornBaseList& scene;
    explicit TKeepGaps(TVornBaseList& s) : scene(s) { scene.keep_object_gaps_ = true; }
    ~TKeepGaps() {
      scene.keep_object_gaps_ = false;
      scene.CloseObjectGaps();
    }
    TKeepGaps(const TKeepGaps&) = delete;
    TKeepGaps& operator=(const TKeepGaps&) = delete;
  } keep_gaps(*this);
  for (std::size_t i = 0; i < ticking_.size(); ++i) {
    TVornObject* object = ticking_[i];
    if (object == nullptr || object->tick_stamp_ == stamp) continue;
    object->tick_stamp_ = stamp;
    ++ticked_last_frame_;
    if (!object->IdlePageMissing() && !object->InCabinet() && !object->IsEventBlocked() &&
        !events_.HasEvent(object, PR_ONIDLE)) {
      const std::string idle = object->GetOnIdle();
      if (!idle.empty()) events_.PostEvent(object, idle, nullptr, PR_ONIDLE);
    }
    if (object->GetPaused() || IsPendingDelete(object) || object->InCabinet() || !object->Tick()) {
      if (object->ticking_ && object->TickIsIdle()) LeaveTicks(object);
      continue;
    }
    // A particle waits for the pass after the walk: thousands ending in one tick then leave their
    // emitter's children in one pass, not one each.
    if (object->GetChildCount() == 0 && dynamic_cast<const TVornParticleImages*>(object) != nullptr) {
      MarkPendingDelete(object);
    } else {
      DeleteObject(object);
    }
  }
  FreePendingDeletes();
  // Fields of paused objects and of objects in a cabinet must still hide when their page goes.
  for (int i = 0; i < text_field_controls_.Count(); ++i) {
    if (TVornControl* control = text_field_controls_.Get(i)) control->AfterSceneTick();
  }
  return false;
}

void TVornBaseList::Paint() {
  const TScenePaintWork work;
  transition_rect_ = {};
  layers_[0]->Paint();
  layers_[1]->Paint();
  if (transition_) {
    // Taken before the step draws: the rectangle of the previous step.
    transition_rect_ = transition_->DrawnRect();
    transition_->Draw();
  }
}

TSceneTransition* TVornBaseList::SwitchLayer(int index, int kind, std::uint8_t direction, bool force,
                                             std::int32_t current, std::int32_t total) {
  if (index < 0 || index > 1) return nullptr;
  active_layer_ = index;
  TSceneTransition* created = nullptr;
  if (force || (kind != 0 && !transition_)) {
    FreeTransition();
    layers_[0]->InvalidateAll();
    layers_[1]->InvalidateAll();
    if (kind != 0) {
      TVornBase& from = *layers_[index];
      TVornBase& to = *layers_[index ^ 1];
      TCustomDIBX* scene_surface = GetSceneSurface();
      if (scene_surface != nullptr && from.LayerSurface() != nullptr && to.LayerSurface() != nullptr) {
        // The new active layer was drawing on the scene's surface: its own picture starts as that.
        if (from.GetSurface() != from.LayerSurface()) from.LayerSurface()->Draw(*scene_surface);
        transition_ = MakeSceneTransition(kind, *scene_surface, *from.LayerSurface(), *to.LayerSurface(), total,
                                          direction);
        created = transition_.get();
      }
    }
    TVornControl* focused = GetFocusedControl();
    if (focused == nullptr || focused->GetBase() != layers_[index].get()) {
      DropFocusSilently();
      RequestFocusChoice();
    }
  }
  // A kind without an effect draws nothing: the layers must keep reaching the screen.
  transition_drawing_ = kind != 0 && transition_ != nullptr;
  if (transition_) transition_->SetCurrent(current);
  return created;
}

std::int32_t TVornBaseList::GetTransitionParam() const { return transition_ ? transition_->GetTotal() : 0; }

void TVornBaseList::SetTransitionParam(std::int32_t value) {
  if (transition_) transition_->SetCurrent(value);
}

}  // namespace vorn
