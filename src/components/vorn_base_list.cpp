#include "components/vorn_base_list.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "components/component_factory.h"
#include "components/pelk_collection.h"
#include "engine/saved_entry_bound.h"
#include "foundation/memory_gate.h"
#include "foundation/script_faults.h"
#include "foundation/script_location.h"
#include "foundation/vocabulary_codes.h"
#include "graphics/dibx.h"
#include "media/media_managers.h"
#include "platform/text_field.h"

namespace vorn {

namespace {

// The number of a rename suffix: all ASCII digits, fitting int32 and above 1; 0 otherwise.
std::int64_t SuffixNumber(std::string_view text) {
  if (text.empty() || text.size() > 10) return 0;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  if (value > std::numeric_limits<std::int32_t>::max() || value <= 1) return 0;
  return value;
}

}  // namespace

std::unique_ptr<TVornBase> MakePlainLayer(TVornBaseList& scene) { return std::make_unique<TVornBase>(&scene); }

// ---- TVornBaseList ----

TVornBaseList::TVornBaseList(int bit_count) : TVornBaseList(bit_count, &MakePlainLayer) {}

TVornBaseList::TVornBaseList(int bit_count, TLayerMaker make_layer)
    : TVornComponent(nullptr), bit_count_(bit_count), composite_(std::make_unique<TDIBX>()), events_(this) {
  picture_total_.JoinTo(&area_total_);
  events_.SavedTotal().JoinTo(&saved_total_);
  MakeLayers(make_layer);
}

void TVornBaseList::MakeLayers(TLayerMaker make_layer) {
  // Both are made before either takes its place: a failure part way leaves the layers there were.
  std::unique_ptr<TVornBase> first = make_layer(*this);
  std::unique_ptr<TVornBase> second = make_layer(*this);
  first->StoreName(kLayer0Name);
  second->StoreName(kLayer1Name);
  first->saved_.JoinTo(&saved_total_);
  second->saved_.JoinTo(&saved_total_);
  layers_[0] = std::move(first);
  layers_[1] = std::move(second);
}

void TVornBaseList::CountTowardSavedGame(bool counted) {
  saved_total_.JoinTo(counted ? &SavedEntryTotal(TSavedEntry::kGame) : nullptr);
}

TVornBaseList::~TVornBaseList() {
  // A refusal cannot leave a destructor: whatever taking the objects apart allocates is made.
  const TRefusalsHeld completing;
  // Nothing may post or search while the scene comes apart.
  focused_.Reset();
  events_.Clear();
  CloseObjectGaps();
  for (auto& object : objects_) {
    if (TVornControl* control = object->AsControl()) {
      control->parent_ = nullptr;
      control->children_.clear();
    }
  }
  for (auto& layer : layers_) layer->children_.clear();
  transition_.reset();
  composite_.reset();
  layers_[0].reset();
  layers_[1].reset();
  std::vector<std::unique_ptr<TVornObject>> objects = std::move(objects_);
  objects_.clear();
  ticking_.clear();
  woken_.clear();
  names_.clear();
  for (auto& object : objects) {
    LeaveTotals(object.get());
    object->listed_ = false;
  }
  for (auto& object : objects) object.reset();
  DrawFromBudgetsOf(nullptr);
}

TCustomDIBX* TVornBaseList::GetSceneSurface() const {
  return screen_ != nullptr ? screen_->GetSurface() : composite_.get();
}

int TVornBaseList::GetScreenBitCount() const { return screen_ != nullptr ? screen_->GetBitCount() : bit_count_; }

bool TVornBaseList::UsesDisplayMemory() const { return screen_ != nullptr && screen_->IsFullScreen(); }

void TVornBaseList::SizeComposite() {
  if (!composite_) composite_ = std::make_unique<TDIBX>();
  if (width_ > 0 && height_ > 0) {
    composite_->SetSize(width_, height_, GetScreenBitCount());
  } else {
    composite_->SetSize(0, 0, GetScreenBitCount());
  }
}

std::int64_t ComponentWeight(std::uint8_t kind) {
  switch (kind & 0x7F) {
    case LT_CINEMA:
      return 8;
    case LT_MES:
    case LT_FIRE:
    case LT_PARTICLE:
    case LT_VIDEO:
    case LT_PREVMENU:
      return 4;
    default:
      return 1;
  }
}

std::int64_t SavedFieldBytes(std::uint8_t kind) {
  switch (kind) {
    case LT_MENU:
    case LT_PREVMENU:
      return kSavedMenuFieldBytes;
    case LT_MES:
      return kSavedWindowFieldBytes;
    default:
      return kind != 0 ? kSavedComponentFieldBytes : 0;
  }
}

void TVornBaseList::JoinTotals(TVornObject* object) {
  component_weight_ += ComponentWeight(object->GetCompoType());
  object->saved_.JoinTo(&saved_total_);
  TVornControl* control = object->AsControl();
  if (control == nullptr) return;
  control->area_.Total().JoinTo(&area_total_);
  control->ink_total_.JoinTo(&ink_total_);
  control->text_total_.JoinTo(&text_total_);
  control->area_.WorkTotal().JoinTo(&tick_total_);
}

void TVornBaseList::LeaveTotals(TVornObject* object) {
  component_weight_ -= ComponentWeight(object->GetCompoType());
  object->saved_.JoinTo(nullptr);
  TVornControl* control = object->AsControl();
  if (control == nullptr) return;
  control->area_.Total().JoinTo(nullptr);
  control->ink_total_.JoinTo(nullptr);
  control->text_total_.JoinTo(nullptr);
  control->area_.WorkTotal().JoinTo(nullptr);
}

void TVornBaseList::DrawFromBudgetsOf(TVornControl* holder) {
  area_total_.JoinTo(holder != nullptr ? &holder->area_.Total() : nullptr);
  ink_total_.JoinTo(holder != nullptr ? &holder->ink_total_ : nullptr);
  text_total_.JoinTo(holder != nullptr ? &holder->text_total_ : nullptr);
  tick_total_.JoinTo(holder != nullptr ? &holder->area_.WorkTotal() : nullptr);
}

TVornBaseList::THoldings TVornBaseList::RecountHoldings() const {
  THoldings sum;
  if (PelkMan != nullptr && PelkMan->Scene() == this) sum.area_bytes += PelkMan->RecountInUseBytes();
  CloseObjectGaps();
  for (const auto& object : objects_) {
    const TVornControl* control = object->AsControl();
    if (control == nullptr) continue;
    sum.area_bytes += control->area_.Bytes();
    sum.ink_work += control->InkWork();
    sum.text_characters += control->TextCharacters();
    sum.tick_work += control->area_.Work();
    if (const TVornBaseList* nested = control->NestedScene()) {
      const THoldings inner = nested->RecountHoldings();
      sum.area_bytes += inner.area_bytes;
      sum.ink_work += inner.ink_work;
      sum.text_characters += inner.text_characters;
      sum.tick_work += inner.tick_work;
    }
  }
  return sum;
}

bool TVornBaseList::IsInScene(const TVornObject* object) const {
  if (object == nullptr) return false;
  if (object == layers_[0].get() || object == layers_[1].get()) return true;
  return object->GetOwner() == this && object->listed_;
}

TVornObject* TVornBaseList::GetObject(int index) const {
  CloseObjectGaps();
  if (index < 0 || index >= GetObjectCount()) return nullptr;
  return objects_[static_cast<std::size_t>(index)].get();
}

void TVornBaseList::AddObject(std::unique_ptr<TVornObject> object) {
  TVornObject* added = object.get();
  // First: where memory fails, nothing has changed yet.
  if (TVornControl* control = added->AsControl()) NoteMadeAt(*control);
  added->list_index_ = static_cast<std::uint32_t>(objects_.size());
  objects_.push_back(std::move(object));
  added->listed_ = true;
  added->tick_order_ = ++next_tick_order_;
  IndexName(added);
  JoinTotals(added);
  JoinTicks(added);
}

void TVornBaseList::NoteMadeAt(TVornControl& control) {
  const ScriptLocation* running = CurrentScriptLocation();
  if (running == nullptr) {
    control.made_at_.reset();
    return;
  }
  const ScriptLocation* last = last_made_at_.get();
  if (last == nullptr || last->line != running->line || last->page != running->page || last->runner != running->runner) {
    last_made_at_ = std::make_shared<const ScriptLocation>(*running);
  }
  control.made_at_ = last_made_at_;
}

void TVornBaseList::JoinTicks(TVornObject* object) {
  // A newly listed object comes last in the order; an older one woken waits for the next tick.
  const bool last = object->tick_order_ > ticking_top_order_;
  std::vector<TVornObject*>& into = last ? ticking_ : woken_;
  // Listed first: where memory fails, the object stays out of the ticks, as LeaveTicks expects.
  into.push_back(object);
  object->ticking_ = true;
  if (last) ticking_top_order_ = object->tick_order_;
  object->tick_woken_ = !last;
  object->tick_slot_ = into.size() - 1;
}

void TVornBaseList::LeaveTicks(TVornObject* object) {
  if (!object->ticking_) return;
  object->ticking_ = false;
  (object->tick_woken_ ? woken_ : ticking_)[object->tick_slot_] = nullptr;
  if (!object->tick_woken_) ++ticking_gaps_;
}

void TVornBaseList::SortTicking() {
  std::erase(woken_, nullptr);
  if (woken_.empty() && ticking_gaps_ * 2 <= ticking_.size()) return;
  const auto earlier = [](const TVornObject* a, const TVornObject* b) { return a->tick_order_ < b->tick_order_; };
  std::sort(woken_.begin(), woken_.end(), earlier);
  std::erase(ticking_, nullptr);
  const std::size_t before = ticking_.size();
  ticking_.insert(ticking_.end(), woken_.begin(), woken_.end());
  std::inplace_merge(ticking_.begin(), ticking_.begin() + static_cast<std::ptrdiff_t>(before), ticking_.end(), earlier);
  woken_.clear();
  ticking_gaps_ = 0;
  ticking_top_order_ = ticking_.empty() ? 0 : ticking_.back()->tick_order_;
  for (std::size_t i = 0; i < ticking_.size(); ++i) {
    ticking_[i]->tick_slot_ = i;
    ticking_[i]->tick_woken_ = false;
  }
}

std::unique_ptr<TVornObject> TVornBaseList::RemoveObject(TVornObject* object) {
  CloseObjectGaps();
  const int index = IndexOfObject(object);
  if (index < 0) return nullptr;
  UnindexName(object);
  LeaveTotals(object);
  LeaveTicks(object);
  object->listed_ = false;
  auto removed = std::move(objects_[static_cast<std::size_t>(index)]);
  objects_.erase(objects_.begin() + index);
  for (auto i = static_cast<std::size_t>(index); i < objects_.size(); ++i) {
    objects_[i]->list_index_ = static_cast<std::uint32_t>(i);
  }
  return removed;
}

bool TVornBaseList::IsListed(const TScriptObject* object) const {
  const auto* listed = dynamic_cast<const TVornObject*>(object);
  if (listed == nullptr) return false;
  // The position an object keeps is that of the list it was last put in, which may be another.
  const std::size_t index = listed->list_index_;
  return index < objects_.size() && objects_[index].get() == listed;
}

int TVornBaseList::IndexOfObject(const TScriptObject* object) const {
  if (!IsListed(object)) return -1;
  CloseObjectGaps();
  return static_cast<int>(dynamic_cast<const TVornObject*>(object)->list_index_);
}

void TVornBaseList::CloseObjectGaps() const {
  if (object_gaps_ == 0) return;
  std::erase_if(objects_, [](const auto& object) { return object == nullptr; });
  for (std::size_t i = 0; i < objects_.size(); ++i) objects_[i]->list_index_ = static_cast<std::uint32_t>(i);
  object_gaps_ = 0;
}

void TVornBaseList::IndexName(TVornObject* object) {
  if (object->name_.empty()) return;
  names_[object->name_].push_back(object);
}

void TVornBaseList::UnindexName(TVornObject* object) {
  if (object->name_.empty()) return;
  const auto found = names_.find(object->name_);
  if (found == names_.end()) return;
  std::erase(found->second, object);
  // A name another object still bears stays taken.
  if (!found->second.empty()) return;
  names_.erase(found);
  LowerNameHint(object->name_);
}

void TVornBaseList::LowerNameHint(const std::string& freed) {
  if (const std::size_t cut = freed.rfind('_'); cut != std::string::npos && cut > 0 && !rename_hints_.empty()) {
    if (const std::int64_t number = SuffixNumber(std::string_view(freed).substr(cut + 1)); number != 0) {
      if (const auto hint = rename_hints_.find(freed.substr(0, cut)); hint != rename_hints_.end() && number < hint->second) {
        // Down to 2 it says nothing: gone, so that the hints of a scene that went go with it.
        if (number <= 2) {
          rename_hints_.erase(hint);
        } else {
          hint->second = number;
        }
      }
    }
  }
  // Only a name of the form prefix + number below that prefix's hint makes the hint wrong. Clearing
  // every hint instead would make each later automatic name search again from 0 (quadratic when
  // a saved game renames object after object).
  for (auto& [prefix, hint] : free_name_hints_) {
    if (freed.size() <= prefix.size() || freed.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string_view digits = std::string_view(freed).substr(prefix.size());
    if (digits.size() > 18 || (digits.size() > 1 && digits[0] == '0')) continue;
    std::int64_t number = 0;
    bool decimal = true;
    for (const char c : digits) {
      if (c < '0' || c > '9') {
        decimal = false;
        break;
      }
      number = number * 10 + (c - '0');
    }
    if (decimal && number < hint) hint = number;
  }
}

bool TVornBaseList::IsNameTaken(std::string_view name) const {
  return names_.find(std::string(name)) != names_.end();
}

TVornObject* TVornBaseList::FirstBearer(std::string_view name, const TVornObject* except) const {
  const auto found = names_.find(std::string(name));
  if (found == names_.end()) return nullptr;
  TVornObject* first = nullptr;
  int first_index = -1;
  for (TVornObject* bearer : found->second) {
    if (bearer == except) continue;
    if (first == nullptr) {
      first = bearer;
      continue;
    }
    // Several bearers are rare (saved games, direct loads): list order decides.
    if (first_index < 0) first_index = IndexOfObject(first);
    if (const int index = IndexOfObject(bearer); index < first_index) {
      first = bearer;
      first_index = index;
    }
  }
  return first;
}

int TVornBaseList::IndexOfName(std::string_view name) const {
  CloseObjectGaps();
  if (name.empty()) {
    for (std::size_t i = 0; i < objects_.size(); ++i) {
      if (objects_[i]->name_.empty()) return static_cast<int>(i);
    }
    return -1;
  }
  return IndexOfObject(FirstBearer(name, nullptr));
}

std::string TVornBaseList::MakeUniqueName(std::string_view prefix) {
  const std::string key(prefix);
  std::int64_t number = 0;
  if (const auto hint = free_name_hints_.find(key); hint != free_name_hints_.end()) number = hint->second;
  std::string candidate;
  for (;; ++number) {
    candidate = key + std::to_string(number);
    if (!IsNameTaken(candidate)) break;
  }
  free_name_hints_[key] = number;
  return candidate;
}

void TVornBaseList::RenameClashingBearer(const std::string& name, const TVornObject* except) {
  TVornObject* other = FirstBearer(name, except);
  if (other == nullptr) return;
  const std::string& old = other->GetName();
  std::string base = old;
  std::int64_t number = 2;
  // Scan back to the second character: the last "_" followed by a number above 1 ends the base.
  for (std::size_t i = old.size(); i-- > 1;) {
    if (old[i] != '_') continue;
    if (const std::int64_t suffix = SuffixNumber(std::string_view(old).substr(i + 1)); suffix != 0) {
      base = old.substr(0, i);
      number = suffix;
      break;
    }
  }
  // The numbers below the base's hint are taken: a loop making component after component of one
  // name would otherwise try each earlier rename's number again, the square of their count.
  const auto hint = rename_hints_.find(base);
  const bool from_hint = hint == rename_hints_.end() ? number == 2 : number <= hint->second;
  if (hint != rename_hints_.end() && number < hint->second) number = hint->second;
  std::string candidate;
  for (;; ++number) {
    candidate = base + "_" + std::to_string(number);
    if (!IsNameTaken(candidate)) break;
  }
  if (from_hint) rename_hints_[base] = number;
  other->StoreName(std::move(candidate));
}

int TVornBaseList::ListNames(std::vector<std::string>& names, std::uint8_t kind, const TScriptObject* parent) {
  const bool whole_scene = parent == nullptr || parent == static_cast<const TScriptObject*>(this);
  CloseObjectGaps();
  int added = 0;
  for (const auto& object : objects_) {
    if (kind != 0 && object->GetCompoType() != kind) continue;
    if (!whole_scene && object->GetParentObject() != parent) continue;
    names.push_back(object->GetName());
    ++added;
  }
  return added;
}

TScriptObject* TVornBaseList::GetLayer(int index) { return GetBase(index); }

TVornObject* TVornBaseList::FindComponent(std::string_view name) {
  if (name.empty() || name == kLayer0Name) return ActiveLayer();
  if (name == kOtherLayerName || name == kLayer1Name) return OtherLayer();
  const auto found = names_.find(std::string(name));
  if (found == names_.end()) return nullptr;
  TVornObject* first = nullptr;
  int first_index = -1;
  for (TVornObject* bearer : found->second) {
    if (dynamic_cast<TVornComponent*>(bearer) == nullptr || IsPendingDelete(bearer)) continue;
    const int index = found->second.size() == 1 ? 0 : IndexOfObject(bearer);
    if (first == nullptr || index < first_index) {
      first = bearer;
      first_index = index;
    }
  }
  return first;
}

TVornControl* TVornBaseList::FindControl(std::string_view name) {
  if (name.empty()) return ActiveLayer();
  if (name == kOtherLayerName) return OtherLayer();
  if (name == kLayer0Name) return GetBase(0);
  if (name == kLayer1Name) return GetBase(1);
  const auto found = names_.find(std::string(name));
  if (found == names_.end()) return nullptr;
  TVornControl* first = nullptr;
  int first_index = -1;
  for (TVornObject* bearer : found->second) {
    TVornControl* control = bearer->AsControl();
    if (control == nullptr || IsPendingDelete(bearer)) continue;
    const int index = found->second.size() == 1 ? 0 : IndexOfObject(bearer);
    if (first == nullptr || index < first_index) {
      first = control;
      first_index = index;
    }
  }
  return first;
}

bool TVornBaseList::IsPendingDelete(const TVornObject* object) const {
  return object != nullptr && pending_ids_.contains(object->GetId());
}

void TVornBaseList::MarkPendingDelete(TVornObject* object) {
  if (object == nullptr || !pending_ids_.insert(object->GetId()).second) return;
  pending_deletes_.push_back(TObjectHandle(object));
  object->Scrapped();
}

void TVornBaseList::FreePendingDeletes() {
  // The list goes only once its objects are gone: a refusal before that leaves it to the next try.
  std::vector<TVornObject*> doomed;
  doomed.reserve(pending_deletes_.size());
  for (const TObjectHandle& handle : pending_deletes_) {
    auto* object = dynamic_cast<TVornObject*>(handle.Get());
    if (object != nullptr && object->listed_ && object->GetOwner() == this) doomed.push_back(object);
  }
  const std::size_t handled = pending_deletes_.size();
  FreeObjects(std::move(doomed));
  // Deletes marked while the objects were going wait for the next time.
  pending_deletes_.erase(pending_deletes_.begin(), pending_deletes_.begin() + static_cast<std::ptrdiff_t>(handled));
  if (pending_deletes_.empty()) pending_ids_.clear();
}

void TVornBaseList::DeleteObject(TVornObject* object) {
  if (object == nullptr) return;
  FreeObjects({object});
}

void TVornBaseList::FreeObjects(std::vector<TVornObject*> roots) {
  // Everything that may be refused for want of memory is made first, while the scene is still as
  // it was: every subtree, children before their parents, each object once; the names to look
  // up; room for the objects taken out.
  std::vector<TVornObject*> order;
  std::unordered_set<const TVornObject*> seen;
  for (TVornObject* root : roots) {
    if (seen.contains(root)) continue;
    std::vector<std::pair<TVornObject*, bool>> stack{{root, false}};
    while (!stack.empty()) {
      auto [object, expanded] = stack.back();
      stack.pop_back();
      if (expanded) {
        order.push_back(object);
        continue;
      }
      if (!seen.insert(object).second) continue;
      stack.push_back({object, true});
      for (int i = object->GetChildCount(); i-- > 0;) stack.push_back({object->GetChild(i), false});
    }
  }
  const std::unordered_set<const TVornObject*> doomed(order.begin(), order.end());
  std::unordered_set<std::string> names;
  for (const TVornObject* object : order) {
    if (!object->name_.empty()) names.insert(object->name_);
  }
  std::vector<TVornObject*> listed;
  listed.reserve(order.size());
  std::vector<std::unique_ptr<TVornObject>> freed;
  freed.reserve(order.size());
  // Once the first object hears it is going, the scene is changing: a refusal from here on would
  // leave empty slots and names of freed objects behind.
  const TRefusalsHeld completing;
  for (TVornObject* object : order) object->Destroying();
  // Cut the links, one pass over each parent's children.
  std::unordered_set<TVornControl*> parents;
  for (TVornObject* object : order) {
    if (TVornControl* control = object->AsControl(); control != nullptr && control->parent_ != nullptr) {
      parents.insert(control->parent_);
      control->parent_->ForgetMoved(*control);
      control->parent_ = nullptr;
    }
  }
  for (TVornControl* parent : parents) {
    std::erase_if(parent->children_, [&doomed](const TVornControl* child) { return doomed.contains(child); });
  }
  // Take every doomed object out of its slot, then free them in list order. The slots stay empty
  // until they are closed: at once, or after the tick's walk.
  for (TVornObject* object : order) {
    if (IsListed(object)) listed.push_back(object);
  }
  std::sort(listed.begin(), listed.end(),
            [](const TVornObject* a, const TVornObject* b) { return a->list_index_ < b->list_index_; });
  for (TVornObject* object : listed) {
    LeaveTotals(object);
    LeaveTicks(object);
    object->listed_ = false;
    pending_ids_.erase(object->GetId());
    freed.push_back(std::move(objects_[object->list_index_]));
    ++object_gaps_;
  }
  if (!keep_object_gaps_) CloseObjectGaps();
  // One pass over each name's bearers: many objects of one name (a damaged save) would otherwise
  // cost a walk of that name's list per object.
  for (const std::string& name : names) {
    const auto found = names_.find(name);
    if (found == names_.end()) continue;
    std::erase_if(found->second, [&doomed](const TVornObject* bearer) { return doomed.contains(bearer); });
    if (!found->second.empty()) continue;
    names_.erase(found);
    LowerNameHint(name);
  }
  freed.clear();
}

TVornControl* TVornBaseList::GetFocusedControl() const {
  auto* object = dynamic_cast<TVornObject*>(focused_.Get());
  return object != nullptr ? object->AsControl() : nullptr;
}

void TVornBaseList::SetFocusedControl(TVornControl* control) {
  TVornControl* old = GetFocusedControl();
  if (old == control) return;
  if (old != nullptr && IndexOfObject(old) >= 0 && !old->GetOnFocusOut().empty() &&
      !old->GetName().empty() && !old->IsEventBlocked()) {
    events_.PostEvent(old, old->GetOnFocusOut(), nullptr, PR_ONFOCUSOUT);
  }
  focused_ = TObjectHandle(control);
  if (control != nullptr && !control->GetOnFocusIn().empty() && !control->IsEventBlocked()) {
    events_.PostEvent(control, control->GetOnFocusIn(), nullptr, PR_ONFOCUSIN);
  }
  focus_choice_requested_ = false;
  if (control != nullptr) control->FocusGained();
}

void TVornBaseList::DropFocusSilently() { focused_.Reset(); }

platform::TextFieldHost& TVornBaseList::TextFields() {
  if (text_fields_ != nullptr) return *text_fields_;
  if (own_text_fields_ == nullptr) own_text_fields_ = std::make_unique<platform::TextFieldHost>();
  return *own_text_fields_;
}

void TVornBaseList::SetWidth(std::int32_t value) {
  width_ = value;
  SizeComposite();
  layers_[0]->SetWidth(value);
  layers_[1]->SetWidth(value);
}

void TVornBaseList::SetHeight(std::int32_t value) {
  height_ = value;
  SizeComposite();
  layers_[0]->SetHeight(value);
  layers_[1]->SetHeight(value);
}

void TVornBaseList::SetColor(std::int32_t value) {
  layers_[0]->SetColor(value);
  layers_[1]->SetColor(value);
}

std::uint8_t TVornBaseList::GetImageCacheMode() const { return PelkMan != nullptr && PelkMan->GetCGDither() ? 1 : 0; }

void TVornBaseList::SetImageCacheMode(std::uint8_t mode) {
  if (PelkMan != nullptr) PelkMan->SetCGDither(mode != 0);
  // The cached pictures change depth: everything on both layers is drawn again.
  layers_[0]->InvalidateAll();
  layers_[1]->InvalidateAll();
}

void TVornBaseList::SetSoundOn(bool on) {
  if (on == GetSoundOn()) return;
  sound_on_ = on ? 1 : 0;
  // The wave list comes first in this order but is never made.
  for (TMediaManager* manager : {static_cast<TMediaManager*>(WmpManager), static_cast<TMediaManager*>(OggManager),
                                 static_cast<TMediaManager*>(CddaManager), static_cast<TMediaManager*>(MidiManager)}) {
    if (manager != nullptr) manager->SetActive(on);
  }
}

void TVornBaseList::ReleaseSurfaces() {
  FreeTransition();
  composite_.reset();
  layers_[0]->ReleaseSurfaces();
  layers_[1]->ReleaseSurfaces();
  CloseObjectGaps();
  for (const auto& object : objects_) object->ReleaseSurfaces();
  if (PelkMan != nullptr && PelkMan->Scene() == this) PelkMan->ReleaseSurfaces();
}

void TVornBaseList::RestoreSurfaces() {
  SizeComposite();
  layers_[0]->RestoreSurfaces();
  layers_[1]->RestoreSurfaces();
  // The cached frames first: the pictures take their frames' new surfaces again.
  if (PelkMan != nullptr && PelkMan->Scene() == this) PelkMan->RestoreSurfaces();
  CloseObjectGaps();
  for (const auto& object : objects_) object->RestoreSurfaces();
  layers_[0]->InvalidateAll();
  layers_[1]->InvalidateAll();
}

void TVornBaseList::FreeTransition() {
  transition_.reset();
}

void TVornBaseList::ResetScene() {
  const std::int32_t width = width_;
  const std::int32_t height = height_;
  const TLayerMouse mouse = layers_[active_layer_]->Mouse();
  FreeTransition();
  // A reset during a flip must not leave the layers drawing apart with nothing shown.
  transition_drawing_ = false;
  transition_rect_ = {};
  focused_.Reset();
  focus_choice_requested_ = false;
  events_.Clear();
  CloseObjectGaps();
  std::vector<TVornObject*> everything;
  everything.reserve(objects_.size());
  for (const auto& object : objects_) everything.push_back(object.get());
  FreeObjects(std::move(everything));
  pending_deletes_.clear();
  pending_ids_.clear();
  for (auto& layer : layers_) layer->children_.clear();
  MakeLayers(&MakePlainLayer);
  // No step on the way makes surfaces larger than the scene's own (a loaded scene of 810,000,000 x
  // 0 pixels has none at all): the old size goes first, and the smaller side comes back first.
  width_ = 0;
  height_ = 0;
  SetWidth(8);
  SetHeight(8);
  if (width <= height) {
    SetWidth(width);
    SetHeight(height);
  } else {
    SetHeight(height);
    SetWidth(width);
  }
  for (auto& layer : layers_) {
    layer->SetMousePos(mouse.x, mouse.y);
    if (mouse.outside != 0) layer->PointerLeft();
  }
}

// ---- factory ----

TVornObject* TVornBaseList::CreateComponentByType(std::uint8_t kind) { return vorn::CreateComponentByType(*this, kind); }

TScriptObject* TVornBaseList::CreateComponent(std::uint8_t kind) {
  if (component_weight_ + ComponentWeight(kind) > kMaxSceneComponents) {
    LogScriptMistake("the scene holds as many components as it may (" + std::to_string(kMaxSceneComponents) +
                     ", a cinema counting as 8, a message window, fire, particle emitter, movie or preview menu as "
                     "4): the command makes no more");
    return nullptr;
  }
  // Its record's fields and the automatic name it gets.
  CheckSavedEntryGrowth(saved_total_, SavedFieldBytes(kind & 0x7F) + kAutoNameBytes, "a new component");
  return CreateComponentByType(kind);
}

void TVornBaseList::DiscardComponent(TScriptObject& object) {
  if (auto* vorn = dynamic_cast<TVornObject*>(&object);
      vorn != nullptr && vorn->GetOwner() == this && !vorn->IsLayer()) {
    DeleteObject(vorn);
  }
}

// ---- what the commands ask ----

namespace {

const TVornObject* AsVorn(const TScriptObject& object) { return dynamic_cast<const TVornObject*>(&object); }

}  // namespace

int TVornBaseList::GetChildCount(const TScriptObject& parent) const {
  const TVornObject* object = AsVorn(parent);
  return object != nullptr ? object->GetChildCount() : 0;
}

TScriptObject* TVornBaseList::GetChild(const TScriptObject& parent, int index) const {
  const TVornObject* object = AsVorn(parent);
  return object != nullptr ? object->GetChild(index) : nullptr;
}

bool TVornBaseList::AppendChildrenNamed(const TScriptObject& parent, std::string_view name,
                                        std::vector<std::pair<int, TScriptObject*>>& children) const {
  const auto found = names_.find(std::string(name));
  if (found == names_.end()) return false;
  const TVornObject* object = AsVorn(parent);
  const TVornControl* control = object != nullptr ? object->AsControl() : nullptr;
  if (control == nullptr) return true;
  for (TVornObject* bearer : found->second) {
    TVornControl* child = bearer->AsControl();
    if (child == nullptr || child->GetParent() != control) continue;
    if (const std::ptrdiff_t index = control->ChildIndex(child); index >= 0) {
      children.emplace_back(static_cast<int>(index), child);
    }
  }
  return true;
}

void TVornBaseList::MarkDeleted(TScriptObject& object) {
  if (auto* vorn = dynamic_cast<TVornObject*>(&object); vorn != nullptr && !vorn->IsLayer()) vorn->MarkDeleted();
}

bool TVornBaseList::IsCabinet(const TScriptObject& object) const {
  return dynamic_cast<const TVornCabinet*>(&object) != nullptr;
}

void TVornBaseList::Replay(TScriptObject& object) {
  if (auto* vorn = dynamic_cast<TVornObject*>(&object)) vorn->Replay();
}

}  // namespace vorn
