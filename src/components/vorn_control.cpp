/*
 * Keeps the controls of a scene in a tree, works out where each one lands on screen, and paints
 * each subtree. Each parent holds its children sorted by a sibling key. A child whose key changes
 * after that sort is marked as moved, and the list is repaired only around the moved children.
 * Screen positions are summed up the parent chain without recursion. Painting walks an explicit
 * stack of frames and shares thread-local state: the nesting depth, the active walk, the
 * stop-request check, and the pixel budget set by the outermost TScenePaintWork. Property setters
 * invalidate before and after a change, so both the old and the new area repaint.
 */
#include "components/vorn_control.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "components/fixed_point.h"
#include "components/paint_cover.h"
#include "components/vorn_base_list.h"
#include "engine/stop_look.h"
#include "foundation/script_faults.h"
#include "foundation/script_location.h"
#include "foundation/vocabulary_codes.h"
#include "graphics/custom_dibx.h"
#include "platform/text_converter.h"

namespace vorn {

namespace {

// Zoom is counted in 256ths, so 256 means no scaling: a zoom of 512 turns an offset of 10 into 20
// in AnchorX.
constexpr std::int32_t kUnitZoom = 256;
// Width of the highlight frame, tiled from the 2x2 selection pattern.
constexpr int kHighlightFrameWidth = 2;

// Clips a to b and reports whether anything is left. When either rectangle is empty or they do not
// overlap, a is left untouched, so callers must test the result before using a.
bool IntersectRects(TRect& a, const TRect& b) {
  if (RectIsEmpty(a) || RectIsEmpty(b) || !RectsOverlap(a, b)) return false;
  a = ClipRectTo(a, b);
  return true;
}

}  // namespace

TVornControl::TVornControl(TVornBaseList* owner) : TVornComponent(owner) {}

TVornControl::~TVornControl() {
  // A control freed without the scene's destruction steps still lets its film go while whole.
  motion_.reset();
  // Links do not own; whatever still points here is cut loose.
  if (parent_ != nullptr) parent_->RemoveChild(this);
  // Children outlive their parent: they lose the link and their placed key, so none stays on this
  // parent's list of moved children.
  for (TVornControl* child : children_) {
    child->parent_ = nullptr;
    child->placed_ = {};
  }
}

void TVornControl::Create(std::unique_ptr<TVornObject> self) {
  TVornComponent::Create(std::move(self));
  // After each control is created, a scene that has no focused control is asked to choose one.
  if (TVornBaseList* scene = GetOwner(); scene != nullptr && scene->GetFocusedControl() == nullptr) {
    scene->RequestFocusChoice();
  }
}

void TVornControl::Scrapped() {
  // Frees only the film's tracks; the film itself stays until FreeMotion or the destructor.
  if (motion_ != nullptr) motion_->FreeTracks();
}

void TVornControl::Destroying() {
  // The film is freed after the base steps, then focus is given up, then the hover object is
  // cleared on both bases (0 and 1) wherever it is this control, so neither keeps pointing here.
  TVornComponent::Destroying();
  FreeMotion();
  ForgetFocus();
  if (TVornBaseList* scene = GetOwner()) {
    for (int i = 0; i < 2; ++i) {
      if (scene->GetBase(i)->GetHoverObject() == this) scene->GetBase(i)->SetHoverObject(nullptr);
    }
  }
}

void TVornControl::ForgetFocus() {
  TVornBaseList* scene = GetOwner();
  if (scene == nullptr) return;
  TVornControl* focused = scene->GetFocusedControl();
  // Applies when this control or any of its descendants holds focus. Focus is dropped without
  // notification and a new choice is requested.
  if (focused != nullptr && (focused == this || IsAncestorOf(focused))) {
    scene->DropFocusSilently();
    scene->RequestFocusChoice();
  }
}

const std::string& TVornControl::Label(TLabel which) const {
  // Labels are allocated lazily; until one is set, every label reads as this shared empty string.
  // It is returned by reference, so it must be static.
  static const std::string none;
  return labels_ != nullptr ? (*labels_)[which] : none;
}

void TVornControl::SetLabel(TLabel which, const std::string& value) {
  if (labels_ == nullptr) {
    // An empty value set while no array exists leaves the labels unallocated.
    if (value.empty()) return;
    labels_ = std::make_unique<std::array<std::string, kLabelCount>>();
  }
  (*labels_)[which] = value;
}

std::int64_t TVornControl::SavedRecordBytes() const {
  // Adds the cursor text and, only when the label array exists, each label.
  std::int64_t bytes = TVornComponent::SavedRecordBytes() + SavedTextBytes(cursor_);
  if (labels_ != nullptr) {
    for (const std::string& label : *labels_) bytes += SavedTextBytes(label);
  }
  return bytes;
}

void TVornControl::SetName(const std::string& name) {
  // An unchanged name returns before the growth check. A non-empty new name first has the scene
  // rename any clashing bearer, and only then is it stored.
  if (name == GetName()) return;
  CheckNameGrowth(name);
  if (TVornBaseList* scene = GetOwner(); scene != nullptr && !name.empty()) {
    scene->RenameClashingBearer(name, this);
  }
  StoreName(name);
}

// ---- parent and children ----

TVornControl* TVornControl::GetChild(int index) const {
  // An out-of-range index, negative or past the end, yields null.
  if (index < 0 || index >= GetChildCount()) return nullptr;
  return children_[static_cast<std::size_t>(index)];
}

TVornBase* TVornControl::GetBase() const {
  // This control itself is never tested as a layer. The first layer above it answers through its
  // own GetBase; with no layer above, the result is null.
  for (const TVornControl* control = this; control != nullptr; control = control->parent_) {
    // A layer answers itself.
    if (control != this && control->IsLayer()) return control->GetBase();
  }
  return nullptr;
}

bool TVornControl::IsAncestorOf(const TVornObject* object) const {
  // The walk starts at the object's parent, so a control is never its own ancestor, and a null
  // object gives false.
  if (object == nullptr) return false;
  for (const TVornControl* up = object->GetParent(); up != nullptr; up = up->parent_) {
    if (up == this) return true;
  }
  return false;
}

bool TVornControl::InCabinet() const {
  for (const TVornControl* up = parent_; up != nullptr; up = up->parent_) {
    // Component type 27 is the type SetParent pairs with CabinetEnter and CabinetLeave.
    if (up->GetCompoType() == 27) return true;
  }
  return false;
}

// Holds the name by pointer so that building a key copies no string. The pointer must stay valid
// for as long as the key is compared.
struct TVornControl::TSiblingKey {
  TNameRank rank;
  std::int64_t order;
  const std::string* name;
};

// Non-screen-copies come first and two screen copies compare equal. When ranks differ, the system
// rank goes first. Only equal ranks fall through to the order value, ascending, and then the name
// in byte order. Example: two equal-rank children with order 3 named "b" and order 5 named "a"
// sort "b" first.
bool TVornControl::KeyBefore(const TSiblingKey& a, const TSiblingKey& b) {
  const bool a_copy = a.rank == TNameRank::kScreenCopy;
  const bool b_copy = b.rank == TNameRank::kScreenCopy;
  if (a_copy || b_copy) return !a_copy && b_copy;
  if (a.rank != b.rank) return a.rank == TNameRank::kSystem;
  if (a.order != b.order) return a.order < b.order;
  return *a.name < *b.name;
}

TVornControl::TSiblingKey TVornControl::KeyOf(const TVornControl* child) {
  return {child->GetNameRank(), child->GetOrderValue(), &child->GetName()};
}

// This is the key the child is currently sorted under: for a moved child, the rank and order
// recorded when it was marked, plus its old name if it was renamed; otherwise the live key. Any
// search through the list as it stands must use this key.
TVornControl::TSiblingKey TVornControl::PlacedKeyOf(const TVornControl* child) {
  const TPlacedKey& placed = child->placed_;
  if (!placed.moved) return KeyOf(child);
  return {placed.rank, placed.order, placed.renamed ? &placed.name : &child->GetName()};
}

bool TVornControl::ChildBefore(const TVornControl* a, const TVornControl* b) {
  // Compares live keys; the identity test spares building two keys for a self-comparison.
  return a != b && KeyBefore(KeyOf(a), KeyOf(b));
}

void TVornControl::StableSortChildren() {
  // After a full sort every placed key equals the live key, so the moved list is cleared first,
  // and later changes can be repaired incrementally.
  ForgetAllMoved();
  std::stable_sort(children_.begin(), children_.end(), ChildBefore);
  children_placed_ = true;
}

void TVornControl::SortChildren() {
  // The first call sorts everything; after that, only moved children are repaired.
  if (!children_placed_) {
    StableSortChildren();
  } else {
    PlaceMovedChildren();
  }
}

void TVornControl::MarkMoved(TVornControl& child) {
  TPlacedKey& placed = child.placed_;
  // Ignored before the first sort and for a child that is already marked. This keeps the first
  // recorded key, which is the one the child is really placed by. Otherwise the child is pushed
  // onto the front of the doubly linked moved list.
  if (!children_placed_ || placed.moved) return;
  placed.moved = true;
  placed.renamed = false;
  placed.rank = child.GetNameRank();
  placed.order = child.GetOrderValue();
  placed.previous = nullptr;
  placed.next = first_moved_;
  if (first_moved_ != nullptr) first_moved_->placed_.previous = &child;
  first_moved_ = &child;
}

void TVornControl::ForgetMoved(TVornControl& child) {
  // Unlinks in constant time; a child that is not marked is left alone.
  TPlacedKey& placed = child.placed_;
  if (!placed.moved) return;
  if (placed.previous != nullptr) {
    placed.previous->placed_.next = placed.next;
  } else {
    first_moved_ = placed.next;
  }
  if (placed.next != nullptr) placed.next->placed_.previous = placed.previous;
  placed.moved = false;
  placed.renamed = false;
  placed.name = std::string();
  placed.previous = nullptr;
  placed.next = nullptr;
}

void TVornControl::ForgetAllMoved() {
  while (first_moved_ != nullptr) ForgetMoved(*first_moved_);
}

// MarkMoved records the child's current rank and order, so this must run while the child still has
// the values it was sorted under.
void TVornControl::ChildOrderChanging(TVornControl& child) { MarkMoved(child); }

void TVornControl::ChildRenamed(TVornControl& child, std::string old_name) {
  if (!children_placed_) return;
  const bool was_moved = child.placed_.moved;
  // Only the first old name counts, because the list is still sorted by it. A rename does not
  // change rank or order, so MarkMoved captures the placed ones.
  if (was_moved && child.placed_.renamed) return;
  if (!was_moved) MarkMoved(child);
  child.placed_.renamed = true;
  child.placed_.name = std::move(old_name);
}

namespace {

// Places looked at on each side of a child's last known place before searching the whole list.
constexpr std::ptrdiff_t kHintReach = 48;

using TChildIter = std::vector<TVornControl*>::iterator;

// std::upper_bound over [first, last) for a child that belongs near last: probes back from last
// in doubling steps, then bisects the step that passed it. The same place, in time logarithmic
// in the distance moved.
TChildIter UpperBoundFromEnd(TChildIter first, TChildIter last, const TVornControl* child) {
  // Example: a child that belongs six places before last. It is before the probes at last-1 and
  // last-3, but not before last-7, so the search is std::upper_bound over [last-6, last-3).
  TChildIter high = last;
  // The doubling stops when the next step would pass first, and the remainder is bisected.
  for (std::ptrdiff_t step = 1; high - first >= step; step *= 2) {
    const TChildIter probe = high - step;
    if (!TVornControl::ChildBefore(child, *probe)) {
      return std::upper_bound(probe + 1, high, child, TVornControl::ChildBefore);
    }
    high = probe;
  }
  return std::upper_bound(first, high, child, TVornControl::ChildBefore);
}

// std::lower_bound over [first, last) for a child that belongs near first, searched the same way.
TChildIter LowerBoundFromStart(TChildIter first, TChildIter last, const TVornControl* child) {
  TChildIter low = first;
  for (std::ptrdiff_t step = 1; last - low >= step; step *= 2) {
    // Probes low, then one past each previous probe with doubled gaps, mirroring
    // UpperBoundFromEnd.
    const TChildIter probe = low + (step - 1);
    if (!TVornControl::ChildBefore(*probe, child)) {
      return std::lower_bound(low, probe, child, TVornControl::ChildBefore);
    }
    low = probe + 1;
  }
  return std::lower_bound(low, last, child, TVornControl::ChildBefore);
}

}  // namespace

// Looks first within kHintReach places on each side of the cached index: a hint of 10 finds a
// child at 13 on the fourth round. Next, when the list is placed, it narrows to the run of
// children whose placed key equals the child's. Last, it scans the whole list, and returns -1 when
// the child is absent. Every hit refreshes the hint.
std::ptrdiff_t TVornControl::ChildIndex(const TVornControl* child) const {
  const auto size = static_cast<std::ptrdiff_t>(children_.size());
  const std::ptrdiff_t hint = child->sibling_hint_;
  for (std::ptrdiff_t d = 0; d <= kHintReach; ++d) {
    // A stale hint may lie outside the list, so each index is bounds-checked.
    if (const std::ptrdiff_t i = hint - d; i >= 0 && i < size && children_[static_cast<std::size_t>(i)] == child) {
      child->sibling_hint_ = i;
      return i;
    }
    if (const std::ptrdiff_t i = hint + d; i >= 0 && i < size && children_[static_cast<std::size_t>(i)] == child) {
      child->sibling_hint_ = i;
      return i;
    }
  }
  auto first = children_.begin();
  auto last = children_.end();
  // Narrowing by key holds only while the list is sorted by placed keys, which is true once it has
  // been sorted.
  if (children_placed_) {
    const TSiblingKey key = PlacedKeyOf(child);
    first = std::partition_point(first, last, [&key](const TVornControl* c) { return KeyBefore(PlacedKeyOf(c), key); });
    last = std::partition_point(first, last, [&key](const TVornControl* c) { return !KeyBefore(key, PlacedKeyOf(c)); });
  }
  auto at = std::find(first, last, child);
  if (at == last) {
    // If the key run does not hold the child, the whole list is searched before giving up.
    at = std::find(children_.begin(), children_.end(), child);
    if (at == children_.end()) return -1;
  }
  child->sibling_hint_ = at - children_.begin();
  return child->sibling_hint_;
}

// One rotation over the distance moved replaces a sort of the whole list: an emitter whose
// particles change their priority every step would otherwise sort thousands of children for each.
void TVornControl::MoveChildToPlace(std::ptrdiff_t index) {
  // The index must be valid, and all other children must be in order. Example: keys [1,3,5,7,2]
  // with the child at index 4. It is before 7, so UpperBoundFromEnd finds index 1, and the
  // rotation gives [1,2,3,5,7] with the hint at 1.
  const auto at = children_.begin() + index;
  const TVornControl* child = *at;
  // It goes after the equals it followed and before those it preceded, as a stable sort keeps them.
  if (at != children_.begin() && ChildBefore(child, *(at - 1))) {
    const auto to = UpperBoundFromEnd(children_.begin(), at, child);
    std::rotate(to, at, at + 1);
    child->sibling_hint_ = to - children_.begin();
  } else if (at + 1 != children_.end() && ChildBefore(*(at + 1), child)) {
    // Moving later, std::lower_bound puts the child before the equals it preceded. The rotation
    // shifts the span left and leaves the child at to-1.
    const auto to = LowerBoundFromStart(at + 1, children_.end(), child);
    std::rotate(at, at + 1, to);
    child->sibling_hint_ = (to - 1) - children_.begin();
  }
}

// The children stand sorted by their placed keys, and only the moved ones' keys differ from those.
// A stable sort by the keys they have leaves in place every child before the first place a moved
// child stands at or belongs at, and every child after the last: only that span is sorted again.
void TVornControl::PlaceMovedChildren() {
  if (first_moved_ == nullptr) return;
  // A single moved child is moved in place; if it cannot be found, a full sort follows.
  if (first_moved_->placed_.next == nullptr) {
    TVornControl* child = first_moved_;
    const std::ptrdiff_t at = ChildIndex(child);
    ForgetMoved(*child);
    if (at < 0) {
      StableSortChildren();
    } else {
      MoveChildToPlace(at);
    }
    return;
  }
  // The span covers each moved child's current index and the run its live key would occupy among
  // the placed keys. Example: a child at 2 that belongs at 5 gives [2,5); another at 9 that
  // belongs at 0 widens it to [0,10).
  auto low = static_cast<std::ptrdiff_t>(children_.size());
  std::ptrdiff_t high = 0;
  for (const TVornControl* child = first_moved_; child != nullptr; child = child->placed_.next) {
    const std::ptrdiff_t at = ChildIndex(child);
    if (at < 0) {
      StableSortChildren();
      return;
    }
    const TSiblingKey key = KeyOf(child);
    // The std::partition_point searches rely on placed keys, so they must run before
    // ForgetAllMoved clears them.
    const auto first = std::partition_point(children_.begin(), children_.end(),
                                            [&key](const TVornControl* c) { return KeyBefore(PlacedKeyOf(c), key); });
    const auto last = std::partition_point(first, children_.end(),
                                           [&key](const TVornControl* c) { return !KeyBefore(key, PlacedKeyOf(c)); });
    low = std::min({low, at, first - children_.begin()});
    high = std::max({high, at + 1, last - children_.begin()});
  }
  // Once the span is sorted by live keys, every placed key equals its live key again.
  ForgetAllMoved();
  std::stable_sort(children_.begin() + low, children_.begin() + high, ChildBefore);
}

void TVornControl::AddChild(TVornControl* child) {
  // Before the first sort, append and sort fully.
  if (!children_placed_) {
    children_.push_back(child);
    StableSortChildren();
    return;
  }
  // Pending moves are placed first, because std::upper_bound needs a list sorted by live keys.
  PlaceMovedChildren();
  // Appending and stable-sorting a sorted list puts the newcomer after its equals: the same
  // place, found in logarithmic time.
  const auto at = children_.insert(std::upper_bound(children_.begin(), children_.end(), child, ChildBefore), child);
  child->sibling_hint_ = at - children_.begin();
}

void TVornControl::RemoveChild(TVornControl* child) {
  // The index is found before ForgetMoved, since ChildIndex may search by the placed key that
  // ForgetMoved clears. An absent child is still unlinked from the moved list.
  const std::ptrdiff_t at = ChildIndex(child);
  ForgetMoved(*child);
  if (at >= 0) children_.erase(children_.begin() + at);
}

int TVornControl::NestingLevel() const {
  int level = 0;
  // Counts ancestors; a root is at 0.
  for (const TVornControl* up = parent_; up != nullptr; up = up->parent_) ++level;
  return level;
}

// Iterative depth-first walk that returns how many levels lie below this control (0 for a leaf).
// It stops as soon as a depth past the limit is seen, so any result above the limit is not exact.
int TVornControl::LevelsBelow(int limit) const {
  struct Frame {
    const TVornControl* control;
    int level;
  };
  int deepest = 0;
  std::vector<Frame> pending{{this, 0}};
  while (!pending.empty()) {
    const Frame frame = pending.back();
    pending.pop_back();
    deepest = std::max(deepest, frame.level);
    if (deepest > limit) break;
    for (const TVornControl* child : frame.control->children_) pending.push_back({child, frame.level + 1});
  }
  return deepest;
}

bool TVornControl::NestsWithin(const TVornControl* parent) const {
  // The depth this control would have under parent: a parent at 3 puts it at 4, and its subtree
  // then must reach no more than kMaxNesting - 4 further levels.
  const int level = parent->NestingLevel() + 1;
  if (level > kMaxNesting) return false;
  if (children_.empty()) return true;
  // Moved no deeper than it stands, its subtree fits as it fits now.
  if (parent_ != nullptr && level <= NestingLevel()) return true;
  return LevelsBelow(kMaxNesting - level) <= kMaxNesting - level;
}

void TVornControl::SetParent(TVornControl* parent) {
  // Ignores the same parent, itself, or one of its own descendants; accepting a descendant would
  // close a loop in the tree.
  if (parent == parent_ || parent == this || IsAncestorOf(parent)) return;
  if (parent != nullptr && !NestsWithin(parent)) {
    // Only a control that has no parent now falls back to the requested parent's layer, and only
    // if it fits there. The mistake is logged either way.
    TVornControl* layer = parent_ == nullptr ? parent->GetBase() : nullptr;
    const bool to_layer = layer != nullptr && NestsWithin(layer);
    LogScriptMistake(platform::Cp932ToUtf8(GetName()) + " cannot go inside " + platform::Cp932ToUtf8(parent->GetName()) +
                     ": controls nest at most " + std::to_string(kMaxNesting) + " levels deep" +
                     (to_layer ? ", put on its layer instead" : ""));
    if (!to_layer) return;
    parent = layer;
  }
  // Invalidates the old area before detaching and the new area after attaching. Leaving or
  // entering a type-27 parent calls CabinetLeave or CabinetEnter.
  Invalidate();
  if (parent_ != nullptr) {
    TVornControl* old = parent_;
    old->RemoveChild(this);
    parent_ = nullptr;
    if (old->GetCompoType() == 27) CabinetLeave();
  }
  parent_ = parent;
  if (parent_ != nullptr) {
    parent_->AddChild(this);
    if (parent_->GetCompoType() == 27) CabinetEnter();
  }
  Invalidate();

  TVornBaseList* scene = GetOwner();
  if (scene == nullptr) return;
  TVornControl* focused = scene->GetFocusedControl();
  const bool on_active_layer = GetBase() == scene->ActiveLayer();
  // Focus inside the moved subtree is dropped if the control is now off the active layer. With
  // nothing focused, arriving on the active layer asks for a choice.
  if ((focused != nullptr && (focused == this || IsAncestorOf(focused)) && !on_active_layer) ||
      (focused == nullptr && on_active_layer)) {
    scene->SetFocusedControl(nullptr);
    scene->RequestFocusChoice();
  }
}

TScriptObject* TVornControl::GetParentObject() const { return parent_; }

// ---- geometry ----

std::int64_t TVornControl::AnchorX() const {
  // Scales the offset by zoom; flipping mirrors it within the width, less one. Example: width 100,
  // offset 10, zoom 512 gives 20 unflipped and 100-20-1 = 79 flipped.
  const std::int64_t zoom = GetZoomX();
  if (!GetFlipH()) return zoom != kUnitZoom ? offset_x_ * zoom / kUnitZoom : offset_x_;
  if (zoom == kUnitZoom) return std::int64_t{width_} - offset_x_ - 1;
  return std::int64_t{width_} - zoom * offset_x_ / kUnitZoom - 1;
}

std::int64_t TVornControl::AnchorY() const {
  const std::int64_t zoom = GetZoomY();
  if (!GetFlipV()) return zoom != kUnitZoom ? offset_y_ * zoom / kUnitZoom : offset_y_;
  if (zoom == kUnitZoom) return std::int64_t{height_} - offset_y_ - 1;
  return std::int64_t{height_} - zoom * offset_y_ / kUnitZoom - 1;
}

std::int64_t TVornControl::PositionX() const {
  if (HasMotion()) return motion_left_;
  // A film's position wins. Otherwise a zoomed position scales left: left 30 at zoom 128 gives 15.
  if (pos_zoomed_ != 0) return left_ * std::int64_t{GetZoomX()} / kUnitZoom;
  return left_;
}

std::int64_t TVornControl::PositionY() const {
  if (HasMotion()) return motion_top_;
  if (pos_zoomed_ != 0) return top_ * std::int64_t{GetZoomY()} / kUnitZoom;
  return top_;
}

bool TVornControl::UsesParentSurfaceScale(bool vertical) const {
  // Only a zoomed position under a non-layer parent, with no film, with both own surfaces, with
  // equal zoom on that axis and with a nonzero parent size uses the surface scale.
  if (pos_zoomed_ == 0 || parent_ == nullptr || parent_->IsLayer() || HasMotion()) return false;
  if (parent_->GetOwnSurface() == nullptr || GetOwnSurface() == nullptr) return false;
  if (vertical ? GetZoomY() != parent_->GetZoomY() : GetZoomX() != parent_->GetZoomX()) return false;
  // A parent of width 0 has no scale: the plain position applies.
  return (vertical ? parent_->GetHeight() : parent_->GetWidth()) != 0;
}

std::int64_t TVornControl::ScaledScreenOffset(bool vertical) const {
  // Callers check UsesParentSurfaceScale first, so both surfaces exist and the parent size is
  // nonzero.
  TCustomDIBX& parent_surface = *parent_->GetOwnSurface();
  TCustomDIBX& own_surface = *GetOwnSurface();
  const std::int64_t parent_surface_size = vertical ? parent_surface.GetHeight() : parent_surface.GetWidth();
  const std::int64_t parent_size = vertical ? parent_->GetHeight() : parent_->GetWidth();
  const std::int64_t own_surface_size = vertical ? own_surface.GetHeight() : own_surface.GetWidth();
  const std::int64_t position = vertical ? top_ : left_;
  const std::int64_t offset = vertical ? offset_y_ : offset_x_;
  const bool flipped = vertical ? GetFlipV() : GetFlipH();

  // The step is the parent's surface size per unit of its size in 16.16 fixed point, at least 1.
  // Example: surface 200 over width 100 gives 131072; position 30, offset 10 gives distance 20,
  // and 20*65536/131072 = 10.
  const std::int64_t step = std::max<std::int64_t>(1, RoundDivHalfEven(65536 * parent_surface_size, parent_size));
  const std::int64_t distance =
      flipped ? parent_surface_size + offset - position - own_surface_size : position - offset;
  const std::int64_t scaled = distance * 65536;
  std::int64_t result = scaled / step;
  // Adds one when the remainder of the division exceeds 0x7FFF.
  if (scaled % step > 0x7FFF) result += 1;
  return result;
}

std::int64_t TVornControl::LocalScreenLeft() const {
  std::int64_t left;
  if (parent_ != nullptr && UsesParentSurfaceScale(false)) {
    left = ScaledScreenOffset(false);
  } else {
    left = PositionX() - AnchorX();
  }
  // The parent's scroll and this control's plus offset apply in both branches.
  if (parent_ != nullptr) left -= parent_->GetScrollX();
  return left + plus_x_;
}

std::int64_t TVornControl::LocalScreenTop() const {
  std::int64_t top;
  if (parent_ != nullptr && UsesParentSurfaceScale(true)) {
    top = ScaledScreenOffset(true);
  } else {
    top = PositionY() - AnchorY();
  }
  if (parent_ != nullptr) top -= parent_->GetScrollY();
  return top + plus_y_;
}

// Each level adds its own part to its parent's screen position, so a deep tree is summed bottom
// up without recursion; 32-bit wraparound commutes with the sum.
std::int32_t TVornControl::GetScreenLeft() const {
  std::int64_t left = 0;
  const TVornControl* control = this;
  for (; control->parent_ != nullptr; control = control->parent_) left = Wrap32(left + control->LocalScreenLeft());
  // A topmost control other than this one contributes through its own GetScreenLeft call; a root
  // answers with its local part.
  const std::int64_t root = control == this ? LocalScreenLeft() : control->GetScreenLeft();
  return Wrap32(left + root);
}

std::int32_t TVornControl::GetScreenTop() const {
  std::int64_t top = 0;
  const TVornControl* control = this;
  for (; control->parent_ != nullptr; control = control->parent_) top = Wrap32(top + control->LocalScreenTop());
  const std::int64_t root = control == this ? LocalScreenTop() : control->GetScreenTop();
  return Wrap32(top + root);
}

std::int32_t TVornControl::GetDrawLeft() const {
  const std::int64_t zoom = GetZoomX();
  std::int64_t anchor;
  if (!GetFlipH()) {
    anchor = zoom != kUnitZoom ? offset_x_ * zoom / kUnitZoom : offset_x_;
  } else {
    // Unlike AnchorX, the flipped anchor subtracts no extra 1: width 100, offset 10 at unit zoom
    // gives 90 here and 89 there. No parent position or scroll is added.
    anchor = zoom == kUnitZoom ? std::int64_t{width_} - offset_x_ : width_ - zoom * offset_x_ / kUnitZoom;
  }
  return Wrap32(plus_x_ + PositionX() - anchor);
}

std::int32_t TVornControl::GetDrawTop() const {
  const std::int64_t zoom = GetZoomY();
  std::int64_t anchor;
  if (!GetFlipV()) {
    anchor = zoom != kUnitZoom ? offset_y_ * zoom / kUnitZoom : offset_y_;
  } else {
    anchor = zoom == kUnitZoom ? std::int64_t{height_} - offset_y_ : height_ - zoom * offset_y_ / kUnitZoom;
  }
  return Wrap32(plus_y_ + PositionY() - anchor);
}

TPoint TVornControl::GetScreenAnchor() const {
  // Where the anchor point lands on screen: the position with no anchor subtracted, placed in the
  // parent's screen coordinates less its scroll.
  std::int64_t x = PositionX() + plus_x_;
  std::int64_t y = PositionY() + plus_y_;
  if (parent_ != nullptr) {
    x += std::int64_t{parent_->GetScreenLeft()} - parent_->GetScrollX();
    y += std::int64_t{parent_->GetScreenTop()} - parent_->GetScrollY();
  }
  return {Wrap32(x), Wrap32(y)};
}

TRect TVornControl::GetClipRect() const {
  // A width or height below 1 means no clip, shown as an empty rectangle. Otherwise the clip is
  // offset from the screen origin: left 50 with clip left 5 and width 20 gives [55, 75).
  if (clip_width_ < 1 || clip_height_ < 1) return {};
  const std::int64_t left = std::int64_t{GetScreenLeft()} + clip_left_;
  const std::int64_t top = std::int64_t{GetScreenTop()} + clip_top_;
  return {Wrap32(left), Wrap32(top), Wrap32(left + clip_width_), Wrap32(top + clip_height_)};
}

TPoint TVornControl::ClientToScreen(TPoint point) const {
  return {Wrap32(std::int64_t{point.x} + GetScreenLeft()), Wrap32(std::int64_t{point.y} + GetScreenTop())};
}

TPoint TVornControl::ScreenToClient(TPoint point) const {
  return {Wrap32(std::int64_t{point.x} - GetScreenLeft()), Wrap32(std::int64_t{point.y} - GetScreenTop())};
}

// ---- visibility, invalidation, painting ----

bool TVornControl::GetVisible() const {
  // The nearest control, this one or an ancestor, that decides for itself settles it. kNeedsParent
  // defers upward, and a chain where no control decides counts as hidden.
  for (const TVornControl* control = this; control != nullptr; control = control->parent_) {
    switch (control->OwnVisibility()) {
      case TOwnVisibility::kHidden:
        return false;
      case TOwnVisibility::kShownAsRoot:
        return true;
      case TOwnVisibility::kNeedsParent:
        break;
    }
  }
  return false;
}

bool TVornControl::IsShowing() const {
  TVornBaseList* scene = GetOwner();
  return scene != nullptr && GetBase() == scene->ActiveLayer() && GetVisible();
}

void TVornControl::Invalidate() {
  // Hidden or layerless controls do nothing. The screen rectangle is cut to the parent's client
  // area and to the clip rectangle, and nothing is sent when either leaves no area.
  if (!GetVisible()) return;
  TVornBase* layer = GetBase();
  if (layer == nullptr) return;
  TRect rect = GetScreenRect();
  if (parent_ != nullptr && !parent_->ClipToClient(rect)) return;
  if (const TRect clip = GetClipRect(); !RectIsEmpty(clip) && !IntersectRects(rect, clip)) return;
  AdjustInvalidRect(rect);
  layer->InvalidateRect(rect);
}

// How a child of a control whose children are being painted is painted.
struct TChildPaint {
  TRect drawing{};  // the drawing rectangle it is painted with
  bool paints = false;
};

// One control whose children are being painted.
struct TPaintFrame {
  TVornControl* control = nullptr;
  TCustomDIBX* surface = nullptr;
  TRect saved{};  // the drawing rectangle the control was painted with
  TRect area{};   // its screen rectangle within that
  // Whether the control's area meets the saved rectangle; only then are its children copied and
  // planned.
  bool meets = false;
  std::vector<TVornControl*> children;  // a copy: a child's paint must not disturb the walk
  std::vector<TChildPaint> plan;        // one for each child
  // Index of the next child to paint.
  std::size_t next = 0;
  // Reset the drawing rectangle once this frame is done (its caller left that to it).
  bool reset_after = false;
};

namespace {

// Paints nest through the controls' own Paint overrides, and a cinema's nested scene paints inside
// its host's. Beyond this many levels a paint does not recurse: it hands its subtree to the walk
// that called it, so nesting of any depth paints in constant stack. Shallower scenes keep the
// plain nesting, where an override may still draw after its children.
constexpr int kMaxPaintNesting = 16;

// Depth of Paint calls on this thread; 0 outside any paint.
thread_local int g_paint_nesting = 0;
// The walk that takes the subtrees of paints beyond the nesting limit.
thread_local std::vector<TPaintFrame>* g_paint_walk = nullptr;

// A paint of very many children looks now and then for a stop request (a signal, the window's
// close), as a script's run does: the player then ends in order without waiting for the rest of
// the picture, which a stop never shows.
constexpr unsigned kChildrenBetweenStopLooks = 256;
thread_local unsigned g_paint_children = 0;
thread_local TStopLook g_paint_stop_look;
thread_local bool g_paint_stopped = false;

void StartPaintStopLooks() {
  g_paint_children = 0;
  g_paint_stop_look = TStopLook(TStopLook::THostFirst::kAfterAnInterval);
  g_paint_stopped = false;
}

bool PaintStopAsked() {
  // A stop once seen stays seen. Only every 256th call looks: the first 255 return false without
  // asking.
  if (g_paint_stopped) return true;
  if (++g_paint_children % kChildrenBetweenStopLooks != 0) return false;
  g_paint_stopped = g_paint_stop_look.Asked();
  return g_paint_stopped;
}

// The work of the scene paint running on this thread (null: none, nothing is bounded).
struct TPaintWork {
  // Pixels the scene paint may still draw.
  std::int64_t left = 0;
  // The components drawn as nothing once it was spent, and the first of them.
  std::int64_t undrawn = 0;
  std::string first_name;
  std::shared_ptr<const ScriptLocation> first_made_at;
};
// Installed only by the outermost TScenePaintWork on the thread.
thread_local TPaintWork* g_paint_work = nullptr;
// While set, PlanChildren culls no child as covered.
thread_local bool g_paint_every_component = false;

// The pixels of the child's own rectangle that the drawing rectangle holds.
std::int64_t OwnPixels(const TVornControl& child, const TRect& drawing) {
  const TRect own = ClipRectTo(child.GetScreenRect(), drawing);
  if (RectIsEmpty(own)) return 0;
  // Computed in 64 bits so that a large rectangle's area cannot overflow.
  return (std::int64_t{own.right} - own.left) * (std::int64_t{own.bottom} - own.top);
}

// Whether the paint's work leaves room for the child; counts its pixels when it does.
bool PaintWorkAllows(const TVornControl& child, const TRect& drawing) {
  const TPaintWork* work = g_paint_work;
  if (work == nullptr) return true;
  // Pixels are counted only while nothing has been refused yet, and only for controls that draw
  // their own pixels and are not made empty. Others pass 0: allowed until the budget is spent,
  // refused after.
  const bool counts = work->undrawn == 0 && child.DrawsOwnPixels() && !child.IsMadeEmpty();
  return TakeScenePaintWork(child, counts ? OwnPixels(child, drawing) : 0);
}

}  // namespace

bool TakeScenePaintWork(const TVornControl& control, std::int64_t pixels) {
  TPaintWork* work = g_paint_work;
  if (work == nullptr) return true;
  // Example: 1000 left and a request of 600 is allowed, leaving 400. A following 500 is refused,
  // the name and location are recorded, and every later call is refused and counted.
  if (work->undrawn == 0) {
    if (pixels <= work->left) {
      work->left -= pixels;
      return true;
    }
    work->first_name = control.GetName();
    if (const ScriptLocation* made_at = control.MadeAt()) {
      work->first_made_at = std::make_shared<ScriptLocation>(*made_at);
    }
  }
  ++work->undrawn;
  return false;
}

// Only the outermost instance installs a budget, so a nested scene paint draws from the outer one.
// The released pointer is reclaimed by this instance's destructor.
TScenePaintWork::TScenePaintWork(std::int64_t pixels) : outermost_(g_paint_work == nullptr) {
  if (!outermost_) return;
  auto work = std::make_unique<TPaintWork>();
  work->left = pixels;
  g_paint_work = work.release();
}

TScenePaintWork::~TScenePaintWork() {
  if (!outermost_) return;
  const std::unique_ptr<TPaintWork> work(std::exchange(g_paint_work, nullptr));
  // One line is logged per frame, for the first refused component, at its script location when
  // that is known.
  if (work->undrawn == 0) return;
  try {
    const std::string name = work->first_name.empty() ? std::string("without a name")
                                                       : platform::Cp932ToUtf8(work->first_name);
    const std::string text = "component " + name + " and those painted after it pass the " +
                             std::to_string(kMaxScenePaintPixels) +
                             " pixels one paint of the scene may draw: drawn as nothing";
    if (work->first_made_at != nullptr) {
      const ScopedScriptLocation at(*work->first_made_at);
      LogScriptMistake(text);
    } else {
      LogScriptMistake(text);
    }
  } catch (...) {
    // A line that cannot be made is not worth ending the frame for.
  }
}

// Restores the previous flag, so nested instances unwind correctly.
TPaintEveryComponent::TPaintEveryComponent() : previous_(std::exchange(g_paint_every_component, true)) {}

TPaintEveryComponent::~TPaintEveryComponent() { g_paint_every_component = previous_; }

namespace {

// Decides for each child of the frame whether it is painted and with which drawing rectangle:
// not when hidden, clipped away or, on a surface the children share with their parent, wholly
// under opaque siblings painted after it.
void PlanChildren(TPaintFrame& frame) {
  const std::size_t count = frame.children.size();
  frame.plan.assign(count, TChildPaint{});
  TCustomDIBX* shared = frame.control->ChildSurface();
  // Cover culling applies only when children paint onto the parent's own surface.
  const bool covers = !g_paint_every_component && (shared == nullptr || shared == frame.surface);
  TCoverSet above;
  // Walks last to first because later siblings paint over earlier ones; above holds the opaque
  // parts of those already planned.
  for (std::size_t i = count; i-- > 0;) {
    TVornControl* child = frame.children[i];
    TChildPaint& plan = frame.plan[i];
    if (!child->GetVisible()) continue;
    TRect drawing = frame.area;
    if (const TRect clip = child->GetClipRect(); !RectIsEmpty(clip) && !IntersectRects(drawing, clip)) continue;
    plan.drawing = drawing;
    plan.paints = true;
    if (!covers) continue;
    TRect reach = drawing;
    // When the child reports a paint extent, the test uses the drawing rectangle narrowed to it,
    // and an empty rectangle when they miss.
    if (TRect extent; child->PaintExtent(extent) && !IntersectRects(reach, extent)) reach = {};
    if (above.Covers(reach) && !child->PaintsWhenCovered()) {
      plan.paints = false;
      continue;
    }
    if (TRect cover = child->OpaqueRect(); IntersectRects(cover, drawing)) above.Add(cover);
  }
}

}  // namespace

// Hides the outer walk so that paints in this scope start their own walk instead of pushing onto
// it; the outer walk is restored on exit.
TSeparatePaintWalk::TSeparatePaintWalk() : outer_(std::exchange(g_paint_walk, nullptr)) {}

TSeparatePaintWalk::~TSeparatePaintWalk() { g_paint_walk = outer_; }

TPaintFrame TVornControl::StartPaintFrame() {
  TPaintFrame frame;
  frame.control = this;
  frame.surface = GetSurface();
  // A frame with a null surface is dropped by every caller.
  if (frame.surface == nullptr) return frame;
  // The surface's dirty rectangle at entry; FinishPaintFrame restores it.
  frame.saved = frame.surface->GetDirtyRect();
  frame.area = GetScreenRect();
  frame.meets = IntersectRects(frame.area, frame.saved);
  if (frame.meets) {
    frame.children = children_;
    PlanChildren(frame);
  }
  return frame;
}

void TVornControl::FinishPaintFrame(const TPaintFrame& frame) {
  TCustomDIBX& surface = *frame.surface;
  surface.ResetDirtyRect();
  // The highlight border is drawn after the children, over them, but never on video.
  surface.SetDirtyRect(frame.saved);
  if (highlight_ && !IsVideo()) {
    if (TVornBaseList* scene = GetOwner(); scene != nullptr && scene->SelRectDIB() != nullptr) {
      surface.DrawBorder(GetScreenRect(), kHighlightFrameWidth, *scene->SelRectDIB(), 0, 0);
    }
  }
}

void TVornControl::Paint() {
  // Past the nesting limit, and only inside a walk, the frame is handed to that walk instead of
  // recursing.
  if (g_paint_walk != nullptr && g_paint_nesting >= kMaxPaintNesting) {
    TPaintFrame frame = StartPaintFrame();
    if (frame.surface != nullptr) g_paint_walk->push_back(std::move(frame));
    return;
  }
  TPaintFrame first = StartPaintFrame();
  if (first.surface == nullptr) return;
  std::vector<TPaintFrame> walk;
  walk.push_back(std::move(first));
  // Deep paints below push onto this walk; the outer walk returns when this one is done.
  std::vector<TPaintFrame>* const outer = std::exchange(g_paint_walk, &walk);
  // Only the outermost Paint on the thread starts the stop check.
  if (g_paint_nesting == 0) StartPaintStopLooks();
  ++g_paint_nesting;
  while (!walk.empty()) {
    // Re-read on each pass, because a child's paint may reallocate walk.
    TPaintFrame& frame = walk.back();
    if (frame.meets && frame.next < frame.children.size()) {
      if (PaintStopAsked()) {
        // The frames still close as they would: what was drawn is put where it goes.
        frame.next = frame.children.size();
        continue;
      }
      TVornControl* child = frame.children[frame.next];
      const TChildPaint plan = frame.plan[frame.next++];
      if (!plan.paints || !PaintWorkAllows(*child, plan.drawing)) continue;
      TCustomDIBX& surface = *frame.surface;
      surface.ResetDirtyRect();
      // The child paints with the dirty rectangle set to its planned drawing rectangle.
      surface.SetDirtyRect(plan.drawing);
      const std::size_t before = walk.size();
      child->Paint();  // may push the child's own frame (and invalidate `frame`)
      // With no frame pushed, the child painted fully here. A pushed frame defers the reset until
      // that frame finishes.
      if (walk.size() == before) {
        surface.ResetDirtyRect();
      } else {
        walk[before].reset_after = true;
      }
      continue;
    }
    // Moved out before the pop so that it stays valid for finishing.
    const TPaintFrame done = std::move(frame);
    walk.pop_back();
    done.control->FinishPaintFrame(done);
    if (done.reset_after) done.surface->ResetDirtyRect();
  }
  --g_paint_nesting;
  g_paint_walk = outer;
}

void TVornControl::SetHighlight(bool flag) {
  if (flag == highlight_) return;
  // Invalidates both before and after, so the border is drawn or erased.
  Invalidate();
  highlight_ = flag;
  Invalidate();
}

void TVornControl::PositionChanged() {
  // Iterative preorder over the subtree; children are pushed in reverse so they are visited first
  // to last.
  std::vector<TVornControl*> pending{this};
  while (!pending.empty()) {
    TVornControl* control = pending.back();
    pending.pop_back();
    control->OnPositionChanged();
    pending.insert(pending.end(), control->children_.rbegin(), control->children_.rend());
  }
}

void TVornControl::ClipChanged() {
  // Same walk as PositionChanged, for clip changes.
  std::vector<TVornControl*> pending{this};
  while (!pending.empty()) {
    TVornControl* control = pending.back();
    pending.pop_back();
    control->OnClipChanged();
    pending.insert(pending.end(), control->children_.rbegin(), control->children_.rend());
  }
}

TVornControl* TVornControl::FindFocusable() {
  // Depth first over the visible children, last to first; a control answers for itself only after
  // its subtree had no answer.
  struct Frame {
    TVornControl* control;
    int next_child;
  };
  std::vector<Frame> stack{{this, GetChildCount() - 1}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next_child >= 0) {
      TVornControl* child = frame.control->children_[static_cast<std::size_t>(frame.next_child--)];
      if (child->GetVisible()) stack.push_back({child, child->GetChildCount() - 1});
      continue;
    }
    TVornControl* control = frame.control;
    stack.pop_back();
    // The answer is a control that handles keys and is not paused. Hidden children and their whole
    // subtrees are skipped, but this control's own visibility is not tested.
    if (control->GetHandleKey() && !control->GetPaused()) return control;
  }
  return nullptr;
}

// ---- property setters ----

template <typename Field, typename Value>
bool TVornControl::ChangeVisual(Field& field, Value value) {
  // Compares after casting to the field's type. Returns whether the field changed, with both areas
  // invalidated when it did.
  if (field == static_cast<Field>(value)) return false;
  Invalidate();
  field = static_cast<Field>(value);
  Invalidate();
  return true;
}

void TVornControl::SetLeft(std::int32_t value) {
  // A real change resets the film's position; PositionChanged runs even when the value is
  // unchanged.
  if (ChangeVisual(left_, value)) motion_left_ = 0;
  PositionChanged();
}

void TVornControl::SetTop(std::int32_t value) {
  if (ChangeVisual(top_, value)) motion_top_ = 0;
  PositionChanged();
}

// Invalidates only after the move, never the old area. Returns whether either coordinate changed.
bool TVornControl::MoveAfterInvalidate(std::int32_t left, std::int32_t top) {
  const bool left_moves = left != left_;
  const bool top_moves = top != top_;
  if (left_moves) {
    left_ = left;
    motion_left_ = 0;
  }
  if (top_moves) {
    top_ = top;
    motion_top_ = 0;
  }
  PositionChanged();
  if (left_moves || top_moves) Invalidate();
  return left_moves || top_moves;
}

void TVornControl::SetWidth(std::int32_t value) { ChangeVisual(width_, value); }

void TVornControl::SetHeight(std::int32_t value) { ChangeVisual(height_, value); }

void TVornControl::SetOffsetX(std::int32_t value) {
  ChangeVisual(offset_x_, value);
  PositionChanged();
}

void TVornControl::SetOffsetY(std::int32_t value) {
  ChangeVisual(offset_y_, value);
  PositionChanged();
}

void TVornControl::SetColor(std::int32_t value) {
  // A colour change leaves the area as it is, so one invalidation covers it.
  if (value == color_) return;
  color_ = value;
  Invalidate();
}

void TVornControl::SetPosZoomed(bool value) { ChangeVisual(pos_zoomed_, value ? 1 : 0); }

void TVornControl::SetPlusX(std::int32_t value) { ChangeVisual(plus_x_, value); }

void TVornControl::SetPlusY(std::int32_t value) { ChangeVisual(plus_y_, value); }

void TVornControl::SetClipLeft(std::int32_t value) {
  // Unlike the position setters, ClipChanged runs only on an actual change.
  if (ChangeVisual(clip_left_, value)) ClipChanged();
}

void TVornControl::SetClipTop(std::int32_t value) {
  if (ChangeVisual(clip_top_, value)) ClipChanged();
}

void TVornControl::SetClipWidth(std::int32_t value) {
  if (ChangeVisual(clip_width_, value)) ClipChanged();
}

void TVornControl::SetClipHeight(std::int32_t value) {
  if (ChangeVisual(clip_height_, value)) ClipChanged();
}

// Without a motion attached the motion position places nothing, so nothing needs repainting.
void TVornControl::SetMotionLeft(std::int32_t value) {
  if (value == motion_left_) return;
  const bool placed = HasMotion();
  if (placed) Invalidate();
  motion_left_ = value;
  if (placed) Invalidate();
}

void TVornControl::SetMotionTop(std::int32_t value) {
  if (value == motion_top_) return;
  const bool placed = HasMotion();
  if (placed) Invalidate();
  motion_top_ = value;
  if (placed) Invalidate();
}

void TVornControl::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
  // When all four values are unchanged, nothing runs, not even PositionChanged.
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  Invalidate();
  if (left != left_) motion_left_ = 0;
  if (top != top_) motion_top_ = 0;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Invalidate();
  PositionChanged();
}

void TVornControl::SetVisible(bool value) {
  TVornBaseList* scene = GetOwner();
  if (!value) {
    // Invalidation happens while the control is still visible, since Invalidate does nothing for
    // hidden controls. Focus held inside it is then dropped and chosen again.
    Invalidate();
    visible_ = 0;
    if (scene == nullptr) return;
    TVornControl* focused = scene->GetFocusedControl();
    if (focused != nullptr && (focused == this || IsAncestorOf(focused))) {
      scene->SetFocusedControl(nullptr);
      scene->RequestFocusChoice();
    }
    return;
  }
  if (visible_ == 0) {
    visible_ = 1;
    Invalidate();
  }
  // A choice is requested whenever nothing is focused, even if the control was already visible.
  if (scene != nullptr && scene->GetFocusedControl() == nullptr) scene->RequestFocusChoice();
}

bool TVornControl::GetAniPaused() const {
  // Objects a film makes for itself pause with their host.
  const TVornControl* control = this;
  while (IsSystemName(control->GetName()) && control->parent_ != nullptr) control = control->parent_;
  return control->ani_paused_ != 0;
}

void TVornControl::LoadMotion(const std::string& file_name) {
  // The old film is freed before the new one is loaded.
  WakeTicks();
  FreeMotion();
  motion_ = LoadControlFilm(*this, file_name);
}

void TVornControl::RestartMotion() {
  if (motion_ != nullptr) motion_->RestartMotion();
}

void TVornControl::FreeMotion() { motion_.reset(); }

bool TVornControl::Tick() {
  TControlFilm* motion = GetMotion();
  // Returns true only when the film's tick reports an end and auto scrap is set; otherwise the end
  // posts the play-end event and gives false.
  if (motion == nullptr || !motion->Tick()) return false;
  return MotionEnded();
}

bool TVornControl::MotionEnded() {
  if (GetAutoScrap()) return true;
  PostPlayEnd();
  return false;
}

void TVornControl::PostPlayEnd() {
  TVornBaseList* scene = GetOwner();
  const std::string label = GetOnPlayEnd();
  // The event is posted only when a scene exists and CanPostEvent allows it.
  if (scene == nullptr || !CanPostEvent(scene->Events(), *this, label, PR_ONPLAYEND, TPostKind::kPlain)) return;
  scene->Events().PostEvent(this, label, nullptr, PR_ONPLAYEND);
}

bool TVornControl::GetPlaying() const { return IsMotionRunning() && !GetPaused() && !GetAniPaused(); }

void TVornControl::SetHandleKey(bool value) {
  handle_key_ = value ? 1 : 0;
  TVornBaseList* scene = GetOwner();
  if (scene == nullptr) return;
  TVornControl* focused = scene->GetFocusedControl();
  // A choice is requested when key handling is gained while nothing is focused, or lost by the
  // focused control. The focus itself stays until the scene chooses.
  if ((value && focused == nullptr) || (!value && focused == this)) scene->RequestFocusChoice();
}

}  // namespace vorn
