/*
 * Runs the script commands that read or write one property of a named object by its number, delete
 * an object, create a property motion, and move objects between the inactive layer and a cabinet.
 * Each Execute advances index before anything else, so the script moves past the command even when
 * it returns early or throws. The cabinet commands share one base. Its LoadFromStream stores an
 * invert expression and a list of name expressions. ReadSelection evaluates these once into a set,
 * and Selected tests each child's name against that set. Save moves the selected children of the
 * inactive layer into a cabinet, and Load moves them back.
 */
#include "engine/commands/object_commands.h"

#include "engine/command_eval.h"
#include "engine/commands/scene_command_support.h"
#include "engine/param_collection.h"
#include "engine/property_bridge.h"
#include "engine/saved_entry_bound.h"
#include "engine/scene_services.h"
#include "engine/script_error.h"
#include "engine/script_page.h"
#include "engine/script_scene.h"
#include "foundation/stream_encoding.h"
#include "foundation/system_texts.h"
#include "foundation/vocabulary_codes.h"

namespace vorn {

namespace {

// Component kind handed to CreateComponent when a property motion is made.
constexpr std::uint8_t kPropMotionKind = 26;
// Component kind handed to CreateComponent when no existing cabinet of the given name is found.
constexpr std::uint8_t kCabinetKind = 27;

// The object a property command names: an empty name means the current layer.
TScriptObject* PropertyObject(TVornParser* name_expression) {
  const std::string name = ReadName(name_expression);
  TScriptScene* scene = GetScriptScene();
  return scene != nullptr ? scene->FindComponent(name) : nullptr;
}

// A missing result throws, and because index was already advanced the script does not retry the
// command.
std::int32_t PropertyNumber(TVornParser* index_expression) {
  const TCustomParam* result = Evaluate(index_expression);
  if (result == nullptr) throw EScriptError(std::string(texts::kPropertySpecInvalid));
  return result->GetAsInt();
}

}  // namespace

// The object is looked up before the property number is evaluated, so an unknown object returns
// quietly and never reaches the throw in PropertyNumber.
void TComGetProp::Execute(TCallMan& /*callman*/, TPage*& /*page*/, std::int32_t& index) {
  ++index;
  TScriptObject* object = PropertyObject(ExpressionAt(*this, 0));
  if (object == nullptr) return;
  const std::int32_t property = PropertyNumber(ExpressionAt(*this, 1));
  const std::string& variable = Strings().empty() ? std::string() : Strings()[0];
  TParamCollection* params = CurrentParams();
  // With no variable name or no parameter collection, the property is never read.
  if (variable.empty() || params == nullptr) return;
  // An unknown variable name is ignored rather than created.
  if (TParamCollectionItem* target = params->FindParam(variable)) GetObjectProp(*target, *object, property);
}

void TComSetProp::Execute(TCallMan& /*callman*/, TPage*& /*page*/, std::int32_t& index) {
  ++index;
  TScriptObject* object = PropertyObject(ExpressionAt(*this, 0));
  if (object == nullptr) return;
  const std::int32_t property = PropertyNumber(ExpressionAt(*this, 1));
  // When the value expression yields no result, the property is left as it was.
  if (const TCustomParam* value = Evaluate(ExpressionAt(*this, 2))) SetObjectProp(*object, property, *value);
}

void TComObjDel::Execute(TCallMan& /*callman*/, TPage*& /*page*/, std::int32_t& index) {
  ++index;
  const std::string name = ReadName(ExpressionAt(*this, 0));
  TScriptScene* scene = GetScriptScene();
  TScriptSceneServices* services = GetSceneServices();
  // Here an empty name ends the command before any lookup, unlike the property commands, where an
  // empty name selects the current layer.
  if (name.empty() || scene == nullptr || services == nullptr) return;
  TScriptObject* object = scene->FindComponent(name);
  // The layer names find layers, and a layer is never deleted.
  if (object != nullptr && !object->IsLayer()) services->MarkDeleted(*object);
}

void TComPropMotion::Execute(TCallMan& /*callman*/, TPage*& /*page*/, std::int32_t& index) {
  ++index;
  TScriptScene* scene = GetScriptScene();
  if (scene == nullptr) return;
  TScriptObject* motion = scene->CreateComponent(kPropMotionKind);
  if (motion == nullptr) return;
  // If the new component is not a TScriptPropMotion, only its name and paused flag are set below.
  auto* fields = dynamic_cast<TScriptPropMotion*>(motion);
  try {
    const std::string name = ReadName(ExpressionAt(*this, 0));
    if (!name.empty()) motion->SetName(name);
    const std::string target = ReadName(ExpressionAt(*this, 1));
    if (!target.empty() && fields != nullptr) fields->SetTargetName(target);
  } catch (const ESavedEntryFull&) {
    // A name the saved game has no room for must not leave a half-built motion behind, so the
    // motion is discarded before rethrowing.
    scene->DiscardComponent(*motion);
    throw;
  }
  // Without a property the motion already made stays in the scene, doing nothing.
  const std::int32_t property = PropertyNumber(ExpressionAt(*this, 2));
  // Only the low byte is kept, so a property number of 300 is stored as 44.
  if (fields != nullptr) fields->SetPropertyIndex(static_cast<std::uint8_t>(property & 0xFF));
  if (const TCustomParam* value = Evaluate(ExpressionAt(*this, 3)); value != nullptr && fields != nullptr) {
    fields->SetTargetValue(value->GetAsFloat());
  }
  if (const TCustomParam* duration = Evaluate(ExpressionAt(*this, 4)); duration != nullptr && fields != nullptr) {
    fields->SetMotionDuration(duration->GetAsInt());
  }
  if (const TCustomParam* easing = Evaluate(ExpressionAt(*this, 5)); easing != nullptr && fields != nullptr) {
    // Masked to a byte like the property, so easing 257 becomes 1.
    fields->SetEasingMode(static_cast<std::uint8_t>(easing->GetAsInt() & 0xFF));
  }
  // Applied even when the cast failed, because SetPaused belongs to TScriptObject.
  if (const TCustomParam* paused = Evaluate(ExpressionAt(*this, 6))) motion->SetPaused(paused->GetAsBool());
}

// --- cabinets ---

void TComCabinet::LoadFromStream(TStream& stream) {
  // The base reads the property slots first, so the stream must hold the properties, then the
  // invert expression, then the name count and the names.
  TComComponent::LoadFromStream(stream);
  invert_expression_ = std::make_unique<TVornParser>();
  invert_expression_->LoadFromStream(stream);
  const std::int32_t count = ReadIntFromStream(stream);
  // Every stored expression takes at least its four-byte operation count.
  if (count < 0 || count > stream.Remaining() / 4) throw EPageError("Stream read error");
  // Cleared only after the count passes the check, so that loading again replaces the names
  // instead of appending to them.
  name_expressions_.clear();
  for (std::int32_t i = 0; i < count; ++i) {
    auto expression = std::make_unique<TVornParser>();
    expression->LoadFromStream(stream);
    name_expressions_.push_back(std::move(expression));
  }
}

// A cabinet whose record has no NAME slot yields an empty name; Save then makes an unnamed
// cabinet, and Load does nothing.
std::string TComCabinet::CabinetName() const { return HasSlot(PR_NAME) ? ReadName(Slot(PR_NAME)) : std::string(); }

void TComCabinet::ReadSelection() {
  invert_ = BoolOr(invert_expression_.get(), false);
  names_.clear();
  // Equal names collapse in the set, so listing one name twice changes nothing.
  for (const auto& expression : name_expressions_) names_.insert(StrOr(expression.get()));
}

bool TComCabinet::Selected(const std::string& name) const {
  const bool listed = names_.contains(name);
  // An exclusive-or of the two flags: without invert only listed names are selected, and with
  // invert every unlisted name is selected.
  return listed != invert_;
}

void TComCabinetSave::Execute(TCallMan& /*callman*/, TPage*& /*page*/, std::int32_t& index) {
  ++index;
  TScriptScene* scene = GetScriptScene();
  TScriptSceneServices* services = GetSceneServices();
  if (scene == nullptr || services == nullptr) return;
  const std::string name = CabinetName();
  TScriptObject* cabinet = nullptr;
  if (!name.empty()) {
    TScriptObject* found = scene->FindComponent(name);
    // A found object of that name that is not a cabinet is not reused; a new cabinet is made
    // instead.
    if (found != nullptr && services->IsCabinet(*found)) cabinet = found;
  }
  ReadSelection();
  if (cabinet == nullptr) {
    cabinet = scene->CreateComponent(kCabinetKind);
    if (cabinet == nullptr) return;
    try {
      if (!name.empty()) cabinet->SetName(name);
    } catch (const ESavedEntryFull&) {
      scene->DiscardComponent(*cabinet);
      throw;
    }
    // New cabinets are always parented to layer 0, whichever layer is active.
    cabinet->SetParentObject(GetScriptScene()->GetLayer(0));
  }
  // With layer 0 inactive the new cabinet is one of its children; making it its own parent is
  // refused by the object model, so it stays where it is.
  if (TScriptObject* inactive = GetScriptScene()->GetLayer(GetScriptScene()->GetActiveLayerIndex() ^ 1)) {
    // The walk runs from the last child to the first, because moving a child out shifts the
    // indices of the children after it.
    for (int i = services->GetChildCount(*inactive) - 1; i >= 0; --i) {
      TScriptObject* child = services->GetChild(*inactive, i);
      if (child != nullptr && Selected(child->GetName())) child->SetParentObject(cabinet);
    }
  }
  // A cabinet that ends up holding nothing is marked deleted, whether it was new or reused.
  if (services->GetChildCount(*cabinet) == 0) services->MarkDeleted(*cabinet);
}

void TComCabinetLoad::Execute(TCallMan& /*callman*/, TPage*& /*page*/, std::int32_t& index) {
  ++index;
  TScriptScene* scene = GetScriptScene();
  TScriptSceneServices* services = GetSceneServices();
  if (scene == nullptr || services == nullptr) return;
  const std::string name = CabinetName();
  if (name.empty()) return;
  TScriptObject* cabinet = scene->FindComponent(name);
  if (cabinet == nullptr || !services->IsCabinet(*cabinet)) return;
  ReadSelection();
  TScriptObject* inactive = GetScriptScene()->GetLayer(GetScriptScene()->GetActiveLayerIndex() ^ 1);
  // Backwards for the same reason as in Save: each move removes the child from the cabinet.
  for (int i = services->GetChildCount(*cabinet) - 1; i >= 0; --i) {
    TScriptObject* child = services->GetChild(*cabinet, i);
    if (child != nullptr && Selected(child->GetName())) child->SetParentObject(inactive);
  }
  // Only a cabinet that has been fully emptied is deleted; after a partial load the cabinet stays
  // with the remaining children.
  if (services->GetChildCount(*cabinet) == 0) services->MarkDeleted(*cabinet);
}

}  // namespace vorn
