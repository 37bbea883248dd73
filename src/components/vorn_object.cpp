/*
 * Implements the shared behaviour of every script-visible object: naming, ordering among siblings,
 * geometry, surface lookup and what its record counts toward the saved game. A rename runs in a
 * fixed order: CheckNameGrowth refuses it first, SetName scraps any other bearer of the name, then
 * StoreName updates the owner's name index, the event queue, the parent's child order, the name
 * rank and the saved record count. Byte counts are kept in a running total that is set to 0 while
 * the scene would not save the object. Geometry sums are made in 64 bits and wrapped back to 32
 * bits.
 */
#include "components/vorn_object.h"

#include <string>
#include <utility>

#include "components/vorn_base_list.h"
#include "components/vorn_control.h"
#include "engine/saved_entry_bound.h"
#include "engine/vorn_parser.h"
#include "foundation/stream.h"
#include "foundation/vocabulary_codes.h"

namespace vorn {

TVornObject::~TVornObject() = default;

void TVornObject::WakeTicks() {
  // Only a listed object with an owner, not already among those ticking, rejoins the owner's
  // ticks; an unlisted one stays out.
  if (owner_ != nullptr && listed_ && !ticking_) owner_->JoinTicks(this);
}

void TVornObject::EventPageMissing(std::uint8_t code, const std::string& label) {
  // A label written since the event was posted is posted in its turn.
  if (code == PR_ONIDLE && label == GetOnIdle()) idle_page_missing_ = true;
}

void TVornObject::Create(std::unique_ptr<TVornObject> self) {
  if (owner_ == nullptr) return;
  // The automatic name is stored before AddObject, so the object enters its owner's list already
  // named.
  if (WantsAutoName()) StoreName(owner_->MakeUniqueName(kAutoNamePrefix));
  owner_->AddObject(std::move(self));
}

namespace {

// Counts what is written and keeps nothing.
class TCountingStream final : public TStream {
 public:
  // Reads yield nothing and Seek answers the current count, so every Write adds to the total and
  // nothing is buffered.
  std::size_t Read(void* /*buffer*/, std::size_t /*count*/) override { return 0; }
  std::size_t Write(const void* /*data*/, std::size_t count) override {
    size_ += static_cast<std::int64_t>(count);
    return count;
  }
  std::int64_t Seek(std::int64_t /*offset*/, SeekOrigin /*origin*/) override { return size_; }
  std::int64_t Size() const override { return size_; }
  void SetSize(std::int64_t size) override { size_ = size; }

 private:
  std::int64_t size_ = 0;
};

}  // namespace

std::int64_t SavedExpressionBytes(const TVornParser* expression) {
  TCountingStream counted;
  if (expression != nullptr) {
    expression->SaveToStream(counted);
  } else {
    // With no expression the bytes of a default-constructed parser are counted, matching what is
    // saved for an empty expression.
    TVornParser().SaveToStream(counted);
  }
  return counted.Size();
}

bool TVornObject::SavedUnderName(const std::string& name) const {
  return !IsDeleted() && GetCompoType() != 0 && !IsSystemName(name);
}

std::int64_t TVornObject::SavedRecordBytes() const {
  return SavedFieldBytes(GetCompoType()) + SavedTextBytes(name_) + SavedTextBytes(tag_);
}

// Set to 0 whenever the object would not be saved, so a deleted, kind-0 or system object adds
// nothing to its scene's total.
void TVornObject::RecountSavedRecord() { saved_.SetOwn(SavedUnderName(name_) ? SavedRecordBytes() : 0); }

void TVornObject::CheckRecordGrowth(std::int64_t bytes, std::string_view what) const {
  // An object its scene does not save counts nothing, whatever it holds.
  if (bytes > 0 && SavedUnderName(name_)) CheckSavedEntryGrowth(saved_, bytes, what);
}

void TVornObject::CheckNameGrowth(const std::string& name) const {
  // For example, renaming "object3" (7 bytes) to "door" (4) changes the record by -3.
  const std::int64_t after =
      SavedUnderName(name) ? SavedRecordBytes() - SavedTextBytes(name_) + SavedTextBytes(name) : 0;
  std::int64_t growth = after - saved_.Own();
  // Each event it has queued saves its name too.
  if (owner_ != nullptr) growth += owner_->Events().QueuedFor(*this) * (SavedTextBytes(name) - SavedTextBytes(name_));
  if (growth > 0) CheckSavedEntryGrowth(saved_, growth, "a component's name");
}

void TVornObject::CheckTextGrowth(std::size_t from, std::size_t to) const {
  CheckRecordGrowth(static_cast<std::int64_t>(to) - static_cast<std::int64_t>(from), "a component's text");
}

void TVornObject::StoreName(std::string name) {
  // The rank comes from the new name but is stored only after the parent has been told.
  const TNameRank rank = name == kScreenCopyName ? TNameRank::kScreenCopy
                         : IsSystemName(name)     ? TNameRank::kSystem
                                                  : TNameRank::kOrdinary;
  const bool indexed = listed_ && owner_ != nullptr;
  // Unindexed under the old name and indexed again under the new name once the rank is set, so the
  // index never holds a stale key.
  if (indexed) owner_->UnindexName(this);
  std::string old_name = std::exchange(name_, std::move(name));
  // The queue is given the old name's length, which it needs for its own byte count.
  if (owner_ != nullptr) owner_->Events().SenderRenamed(*this, old_name.size());
  TVornControl* parent = GetParent();
  // Told while the rank is still the old one: the child keeps its place by its old key.
  if (TVornControl* self = AsControl(); parent != nullptr && self != nullptr) {
    parent->ChildRenamed(*self, std::move(old_name));
  }
  name_rank_ = rank;
  if (indexed) owner_->IndexName(this);
  RecountSavedRecord();
}

void TVornObject::SetName(const std::string& name) {
  if (name == name_) return;
  CheckNameGrowth(name);
  // Scrapped objects all carry the empty name: an empty name clashes with nothing.
  if (owner_ != nullptr && !name.empty()) {
    // The other bearer is scrapped through MarkDeleted, which clears its name, so two listed
    // objects never share a non-empty name.
    if (TVornObject* other = owner_->FirstBearer(name, this)) other->MarkDeleted();
  }
  StoreName(name);
}

void TVornObject::SetPriority(std::int32_t value) {
  if (value == priority_) return;
  // A new priority resets the sub-priority to 0.
  ChangeOrder(value, 0);
}

void TVornObject::SetSubPriority(std::int32_t value) {
  if (value == sub_priority_) return;
  ChangeOrder(priority_, value);
}

void TVornObject::ChangeOrder(std::int32_t priority, std::int32_t sub_priority, bool repaint) {
  TVornControl* parent = GetParent();
  if (TVornControl* self = AsControl(); parent != nullptr && self != nullptr) parent->ChildOrderChanging(*self);
  priority_ = priority;
  sub_priority_ = sub_priority;
  // Without a parent the values are only stored: there is no sort and no repaint.
  if (parent == nullptr) return;
  parent->SortChildren();
  if (repaint) Invalidate();
}

bool TVornObject::IsDeleted() const { return owner_ != nullptr && owner_->IsPendingDelete(this); }

void TVornObject::MarkDeleted() {
  if (owner_ != nullptr) owner_->MarkPendingDelete(this);
  StoreName({});
}

void TVornObject::DeleteObject() {
  if (owner_ != nullptr) owner_->DeleteObject(this);
}

TScriptObject* TVornObject::GetParentObject() const { return GetParent(); }

TScriptObject* TVornObject::GetLayerObject() const { return GetBase(); }

void TVornObject::SetParentObject(TScriptObject* parent) {
  if (parent == nullptr) {
    SetParent(nullptr);
    return;
  }
  auto* object = dynamic_cast<TVornObject*>(parent);
  if (TVornControl* control = object != nullptr ? object->AsControl() : nullptr) SetParent(control);
}

TRect TVornObject::GetBoundsRect() const {
  // Right and bottom wrap the way 32-bit arithmetic does: a left of 2147483000 with a width of
  // 1000 gives a negative right.
  return {GetLeft(), GetTop(), Wrap32(std::int64_t{GetLeft()} + GetWidth()),
          Wrap32(std::int64_t{GetTop()} + GetHeight())};
}

std::int32_t TVornObject::GetScreenLeft() const {
  return Wrap32(std::int64_t{GetLeft()} - GetOffsetX());
}

std::int32_t TVornObject::GetScreenTop() const {
  return Wrap32(std::int64_t{GetTop()} - GetOffsetY());
}

TRect TVornObject::GetScreenRect() const {
  const std::int32_t left = GetScreenLeft();
  const std::int32_t top = GetScreenTop();
  return {left, top, Wrap32(std::int64_t{left} + GetWidth()), Wrap32(std::int64_t{top} + GetHeight())};
}

bool TVornObject::ClipToClient(TRect& rect) const {
  const TRect own = GetScreenRect();
  // If either rectangle is empty or they do not overlap, the method answers false and leaves rect
  // unchanged.
  if (RectIsEmpty(rect) || RectIsEmpty(own) || !RectsOverlap(rect, own)) return false;
  rect = ClipRectTo(rect, own);
  return true;
}

void TVornObject::AdjustInvalidRect(TRect& rect) const {
  // The walk starts at this object, so its own widening is applied before each parent's.
  for (const TVornObject* object = this; object != nullptr; object = object->GetParent()) {
    object->WidenInvalidRect(rect);
  }
}

TCustomDIBX* TVornObject::GetSurface() const {
  // The walk starts at the parent: the object's own ChildSurface is never consulted for itself.
  for (const TVornControl* parent = GetParent(); parent != nullptr; parent = parent->GetParent()) {
    if (TCustomDIBX* surface = parent->ChildSurface()) return surface;
  }
  return nullptr;
}

void TVornComponent::Destroying() {
  TVornBaseList* scene = GetOwner();
  if (scene == nullptr) return;
  // Pending events are dropped before running ones forget their target, so neither keeps a pointer
  // to the dying component.
  scene->Events().RemovePendingOf(this);
  scene->Events().ForgetTarget(this);
}

}  // namespace vorn
