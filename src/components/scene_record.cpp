// The scene record of a saved game.

#include <string>
#include <utility>
#include <vector>

#include "components/saved_records.h"
#include "components/vorn_base_list.h"
#include "components/vorn_button.h"
#include "foundation/script_faults.h"
#include "foundation/short_read_error.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"
#include "foundation/told_together.h"

namespace vorn {

void TVornBaseList::SaveToStream(TStream& stream) const {
  if (SavedAreaTooLarge(width_, height_)) {
    throw EWriteError("saved scene: a scene of " + std::to_string(width_) + " x " + std::to_string(height_) +
                      " pixels is too large to save");
  }
  WriteIntToStream(stream, width_);
  WriteIntToStream(stream, height_);
  WriteIntToStream(stream, active_layer_);
  layers_[0]->SaveToStream(stream);
  layers_[1]->SaveToStream(stream);
  std::vector<const TVornObject*> saved;
  CloseObjectGaps();
  for (const auto& object : objects_) {
    if (object->AsControl() == nullptr && object->IsSavedInScene()) saved.push_back(object.get());
  }
  WriteIntToStream(stream, static_cast<std::int32_t>(saved.size()));
  for (const TVornObject* object : saved) {
    WriteByteToStream(stream, object->GetCompoType());
    object->SaveToStream(stream);
  }
  events_.SaveToStream(stream);
  const TVornControl* focused = GetFocusedControl();
  WriteStrToStream(stream, focused != nullptr ? focused->GetName() : std::string());
}

void TVornBaseList::LoadFromStream(TStream& stream, std::int32_t version) {
  const std::int64_t start = stream.Position();
  struct Loading {
    bool& flag;
    ~Loading() { flag = false; }
  } loading{loading_saved_scene_};
  loading_saved_scene_ = true;
  // A save.dat of thousands of components each refused tells one line of each kind, not thousands.
  const TToldTogether told_together;
  deep_nesting_count_ = 0;
  try {
    LoadSceneRecord(stream, version);
    loading_saved_scene_ = false;
    TellDeepNesting(std::exchange(deep_nesting_count_, 0));
  } catch (const ESavedSceneError&) {
    throw;
  } catch (const EShortReadError& error) {
    throw ESavedSceneError("record truncated at byte " + std::to_string(stream.Position() - start) + " (" +
                           error.what() + ")");
  } catch (const EReadError& error) {
    // A field a component's own reader refused (a compiled expression, a text document, ...).
    throw ESavedSceneError("record damaged at byte " + std::to_string(stream.Position() - start) + " (" +
                           error.what() + ")");
  }
}

void TVornBaseList::TellDeepNesting(std::int64_t count) {
  if (count <= 0) return;
  if (loading_saved_scene_) {
    deep_nesting_count_ += count;
    return;
  }
  LogScriptMistake("saved scene: " + std::to_string(count) + " controls nested deeper than " +
                   std::to_string(kMaxNesting) + " levels put at level " + std::to_string(kMaxNesting));
}

void TVornBaseList::LoadSceneRecord(TStream& stream, std::int32_t version) {
  ResetScene();
  const std::int32_t width = ReadIntFromStream(stream);
  const std::int32_t height = ReadIntFromStream(stream);
  CheckSavedArea("a scene", width, height);
  // Width and height together: one after the other would first make surfaces of the new width
  // and the old height, which the bound above does not cover.
  width_ = width;
  height_ = height;
  SizeComposite();
  for (auto& layer : layers_) {
    layer->width_ = width;
    layer->height_ = height;
    layer->RestoreSurfaces();
  }
  const std::int32_t active = ReadIntFromStream(stream);
  if (active != 0 && active != 1) throw ESavedSceneError("active layer " + std::to_string(active));
  active_layer_ = active;

  layers_[0]->LoadFromStream(stream, version);
  layers_[1]->LoadFromStream(stream, version);
  layers_[0]->InvalidateAll();
  layers_[1]->InvalidateAll();

  const std::int32_t count = ReadIntFromStream(stream);
  if (count < 0) throw ESavedSceneError("negative component count " + std::to_string(count));
  // Created one record at a time: a count larger than the record ends at the missing bytes. The
  // group rules of buttons read onto the layers run once, when every component is read.
  TGroupRuleDeferral group_rules;
  try {
    for (std::int32_t i = 0; i < count; ++i) {
      const std::uint8_t kind = ReadByteFromStream(stream);
      TVornObject* object = CreateComponentByType(kind);
      if (object == nullptr) throw ESavedSceneError("no component of kind " + std::to_string(kind));
      object->LoadFromStream(stream, version);
    }
  } catch (...) {
    group_rules.ApplyAll();
    throw;
  }
  group_rules.ApplyAll();

  // After the components, so that the events' targets resolve.
  events_.LoadFromStream(stream, version);

  if (version >= kFirstVersionWithFocusName) {
    const std::string name = ReadStrFromStream(stream);
    if (TVornControl* control = name.empty() ? nullptr : FindControl(name)) {
      focused_ = TObjectHandle(control);
      control->FocusGained();
      focus_choice_requested_ = false;
    }
  }
}

}  // namespace vorn
