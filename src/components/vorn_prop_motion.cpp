/*
 * Moves one numeric property of a named scene object from a start value to a target value over a
 * duration, and saves its progress. Tick first resolves the name into a handle, reading the
 * property's current value as the start unless a loaded record already carries progress. Each
 * later tick writes the eased value for the elapsed time through SetObjectProp and then adds
 * FrameDelta to elapsed. Tick answers true when the motion should end: at its last step, when the
 * target is gone, or when writing fails. LoadClassFields clears the handle so the name is looked
 * up again, and marks records that cannot resume so they end at once.
 */
#include "components/vorn_prop_motion.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>

#include "components/vorn_base_list.h"
#include "engine/engine_values.h"
#include "engine/property_bridge.h"
#include "engine/typed_params.h"
#include "foundation/log_line.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"

namespace vorn {

namespace {

// The pause flag joined the record after this version.
constexpr std::int32_t kLastVersionWithoutMotionPause = 125;
constexpr TExtended kHalfPi = 1.5707963267948966192313216916397514L;

}  // namespace

// Linear by default: for example, start 0, target 100, e 1 and d 4 give 25. MT_DEC follows a
// quarter sine from the start, moving fastest first. MT_INC mirrors it and reaches the target when
// e is d-1, moving slowest first.
TExtended EasedValue(std::uint8_t easing, TExtended start, TExtended target, std::int64_t elapsed,
                     std::int64_t duration) {
  const auto e = static_cast<TExtended>(elapsed);
  const auto d = static_cast<TExtended>(duration);
  switch (easing) {
    case MT_INC:
      return target - std::sin((d - e - 1) * kHalfPi / d) * (target - start);
    case MT_DEC:
      return start + std::sin(e * kHalfPi / d) * (target - start);
    default:
      return start + (target - start) * e / d;
  }
}

TVornPropMotion::TVornPropMotion(TVornBaseList* owner) : TVornComponent(owner) {
  value_.SetValue(std::make_unique<TParamFloat>());
}

void TVornPropMotion::SetTargetName(const std::string& name) {
  CheckTextGrowth(target_name_.size(), name.size());
  target_name_ = name;
  RecountSavedRecord();
}

// Null when the handle is empty, when the object is no longer listed in the scene, or when it is
// pending deletion.
TScriptObject* TVornPropMotion::HeldTarget() const {
  TScriptObject* target = target_.Get();
  TVornBaseList* scene = GetOwner();
  if (target == nullptr || scene == nullptr || !scene->IsListed(target)) return nullptr;
  // Deleted in this step: the object is still listed until the step ends.
  if (const auto* object = dynamic_cast<const TVornObject*>(target); object != nullptr && scene->IsPendingDelete(object)) {
    return nullptr;
  }
  return target;
}

// A false result makes Tick answer true, ending the motion. keep_start_ keeps a loaded start value
// instead of reading the property.
bool TVornPropMotion::Resolve() {
  TVornBaseList* scene = GetOwner();
  if (scene == nullptr || ends_at_once_) return false;
  // An empty name finds the active layer; layers are not in the object list, so such a motion
  // writes once and ends at its next tick.
  TVornObject* target = scene->FindComponent(target_name_);
  if (target == nullptr || property_ >= kPropertyCount) return false;
  if (!keep_start_) {
    GetObjectProp(value_, *target, property_);
    start_value_ = value_.GetAsFloat();
  }
  target_ = TObjectHandle(target);
  resolved_ = true;
  return true;
}

// A paused motion neither writes nor advances. For example, with duration 100 and FrameDelta 20,
// the ticks at 20 to 80 write eased values, and the one at 100 writes the target and ends.
bool TVornPropMotion::Tick() {
  if (paused_ != 0) return false;
  if (resolved_ && HeldTarget() == nullptr) return true;
  if (!resolved_ && !Resolve()) return true;
  TScriptObject* target = target_.Get();
  if (target == nullptr) return true;

  const std::int64_t e = elapsed_;
  const std::int64_t d = duration_;
  bool done = false;
  TExtended value = start_value_;
  if (e != 0) {
    if (e < d - 1) {
      value = EasedValue(easing_, start_value_, target_value_, e, d);
    } else {
      value = target_value_;
      done = true;
    }
  }
  value_.SetAsFloat(value);
  try {
    SetObjectProp(*target, property_, value_.Value());
  } catch (const std::exception& error) {
    LogLine("A property motion of property " + std::to_string(property_) + " stopped: " +
            ErrorText(error));
    return true;
  }
  // Clamped so a long-running motion cannot wrap its 32-bit elapsed time.
  elapsed_ = static_cast<std::int32_t>(
      std::min<std::int64_t>(e + std::int64_t{FrameDelta}, std::numeric_limits<std::int32_t>::max()));
  return done;
}

std::int64_t TVornPropMotion::SavedRecordBytes() const {
  return TVornComponent::SavedRecordBytes() + SavedTextBytes(target_name_);
}

// A resolved motion saves the held object's current name, or an empty name once the object is
// gone.
void TVornPropMotion::SaveClassFields(TStream& stream) const {
  TVornComponent::SaveClassFields(stream);
  if (resolved_) {
    const TScriptObject* target = HeldTarget();
    WriteStrToStream(stream, target != nullptr ? target->GetName() : std::string());
  } else {
    // Not looked up yet: the name it will look up.
    WriteStrToStream(stream, target_name_);
  }
  WriteIntToStream(stream, property_);
  WriteExtendedToStream(stream, target_value_);
  WriteIntToStream(stream, duration_);
  WriteIntToStream(stream, easing_);
  WriteExtendedToStream(stream, start_value_);
  WriteIntToStream(stream, elapsed_);
  WriteByteToStream(stream, paused_);
}

void TVornPropMotion::LoadClassFields(TStream& stream, std::int32_t version) {
  TVornComponent::LoadClassFields(stream, version);
  ReadStrFromStream(stream, target_name_);
  const std::int32_t property = ReadIntFromStream(stream);
  // Outside a byte it names no property: it must not wrap onto one.
  property_ = property >= 0 && property <= 255 ? static_cast<std::uint8_t>(property) : 255;
  target_value_ = ReadExtendedFromStream(stream);
  duration_ = ReadIntFromStream(stream);
  // Only the low byte of the saved easing is kept.
  easing_ = static_cast<std::uint8_t>(ReadIntFromStream(stream) & 0xFF);
  start_value_ = ReadExtendedFromStream(stream);
  elapsed_ = ReadIntFromStream(stream);
  if (version > kLastVersionWithoutMotionPause) paused_ = ReadByteFromStream(stream);
  target_ = TObjectHandle();
  resolved_ = false;
  // A record saved mid-motion keeps its start value rather than reading the property again.
  keep_start_ = elapsed_ > 0;
  // A saved target that had gone saves no name; the empty name must not find the active layer.
  ends_at_once_ = target_name_.empty() || !std::isfinite(target_value_) || !std::isfinite(start_value_) ||
                  elapsed_ < 0;
}

}  // namespace vorn
