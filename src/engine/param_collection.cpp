/*
 * Implements the script variable set on top of the hash collection: each item holds a value plus
 * frame, local and status flags, and the set keeps indexes beside the hash buckets. The collection
 * reports every link and unlink to NamesChanged, and item setters go through ScopeChanged; both
 * refile the item in scopes_ (only for names that have had a local), move its count in frames_,
 * join or leave its saved-entry total, and bump the generation. Lookups read scopes_ with
 * current_frame_id_ to pick the visible item. System variables are created first as items 0 onward
 * and are never freed. Saving writes records ordered so references can be linked, and loading
 * reads them back and then links pending references.
 */
#include "engine/param_collection.h"

#include <algorithm>

#include "engine/record_order.h"
#include "engine/saved_entry_bound.h"
#include "engine/script_error.h"
#include "engine/system_vars.h"
#include "engine/typed_params.h"
#include "engine/vorn_parser.h"
#include "foundation/errors.h"
#include "foundation/font_size_ceiling.h"
#include "foundation/sjis.h"
#include "foundation/stream_encoding.h"
#include "foundation/system_texts.h"
#include "foundation/vocabulary.h"

namespace vorn {
namespace {

// A function-local static, so the default factory exists before any set is built;
// SetSystemParamFactory changes what later MakeSystem calls produce.
TSystemParamFactory& SystemFactory() {
  static TSystemParamFactory factory = CreateSystemParam;
  return factory;
}

// Item indexes of the two system variables saved with a game; System(n) reads item n, which holds
// only because the constructor makes system variables first, in number order.
constexpr int kTextDelayNumber = 7;
constexpr int kCursorNumber = 27;
// type byte and name length: a record with an empty name ends there.
constexpr std::int64_t kMinRecordBytes = 1 + 4;

}  // namespace

void SetSystemParamFactory(TSystemParamFactory factory) {
  // An empty function restores the default rather than leaving no factory.
  SystemFactory() = factory ? std::move(factory) : TSystemParamFactory(CreateSystemParam);
}

namespace param_detail {
constinit TParamCollection* current_params = nullptr;
}  // namespace param_detail

void TParamCollectionItem::SetName(std::string_view name) {
  // Emptiness is tested first, so name[0] is never read from an empty name.
  const bool bad = name.empty() || name.find(' ') != std::string_view::npos || (name[0] >= '0' && name[0] <= '9');
  if (bad) throw EScriptError(FormatText(texts::kVariableNameInvalidFormat, name));
  // The same name with its fold already made needs no relink, fold or new generation.
  if (name == Name() && !folded_.text.empty()) return;
  THashCollectionItem::SetName(name);
  folded_ = MakeFoldedName(name);
  static_cast<TParamCollection&>(Collection()).Touch();
}

void TParamCollectionItem::SetType(std::uint8_t code) {
  // The new value is made before the old one is dropped, so an unknown code leaves the item as it
  // was.
  auto value = CreateParamByType(code);
  if (!value) throw EReadError("unknown variable type " + std::to_string(code));
  value_ = std::move(value);
  ValueReplaced();
}

void TParamCollectionItem::MakeSystem(int number) {
  value_ = SystemFactory()(number);
  // The number is set before naming, so any link bookkeeping the naming triggers already sees
  // IsSystem and skips frame counting and saved totals.
  system_number_ = number;
  THashCollectionItem::SetName(vocabulary::kSysVarNames[static_cast<std::size_t>(number)]);
  folded_ = MakeFoldedName(Name());
}

bool TParamCollectionItem::ResetForReuse(std::uint8_t code) {
  TCustomParam& value = *value_;
  // A reference can be reused only as PT_NONE; it is unlinked and cleared. Any other value must
  // already have the requested type and is emptied to one zero element.
  if (TParamVar* reference = value.AsReference()) {
    if (code != PT_NONE) return false;
    reference->Unlink();
    reference->SetName("");
    reference->SetFlag(0);
    reference->SetElementIndex(0);
  } else {
    if (value.ParamType() != code) return false;
    value.DropDims();
    value.SetCount(1);
    switch (code) {
      case PT_INT:
        value.SetAsInt(0);
        break;
      case PT_FLOAT:
        value.SetAsFloat(0);
        break;
      case PT_BOOL:
        value.SetAsBool(false);
        break;
      default:
        value.SetAsString("");
        break;
    }
  }
  reserved_ = 0;
  status_ = 0;
  // A frame id of -1 belongs to no call frame, as ApplyScope gives globals and status variables.
  frame_id_ = -1;
  local_ = 0;
  return true;
}

void TParamCollectionItem::ApplyScope(TVarScope scope, std::int32_t current_frame) {
  // With current_frame 3: kLocal gives frame 3, local 1; kAutoFree gives frame 3, local 0; kGlobal
  // gives -1, 0, 0; kStatus gives -1, 0, status 1.
  frame_id_ = (scope == TVarScope::kAutoFree || scope == TVarScope::kLocal) ? current_frame : -1;
  local_ = scope == TVarScope::kLocal ? 1 : 0;
  status_ = scope == TVarScope::kStatus ? 1 : 0;
  ScopeChanged();
}

void TParamCollectionItem::SetFrameId(std::int32_t value) {
  frame_id_ = value;
  ScopeChanged();
}

void TParamCollectionItem::SetLocalFlag(std::uint8_t value) {
  local_ = value;
  ScopeChanged();
}

void TParamCollectionItem::JoinSavedEntry(bool in_set) {
  TRunningTotal* size = value_ ? value_->SavedSize() : nullptr;
  if (size == nullptr) return;
  // Saved only while in the set and neither system nor temporary; the status flag picks the status
  // total over the game total, and null detaches the value's size from any total.
  const bool saved = in_set && !IsSystem() && !linked_as_temporary_;
  size->JoinTo(saved ? &SavedEntryTotal(status_ != 0 ? TSavedEntry::kStatus : TSavedEntry::kGame) : nullptr);
}

// Which item a lookup finds depends on the locals' frames.
void TParamCollectionItem::ScopeChanged() {
  // Index() >= 0 means the item is in the set; a detached item only leaves its saved total, since
  // it is in no index.
  JoinSavedEntry(Index() >= 0);
  if (Index() < 0) return;
  auto& params = static_cast<TParamCollection&>(Collection());
  params.Rescope(*this);
  params.CountFrame(*this, true);
  params.Touch();
}

void TParamCollectionItem::ValueReplaced() { ScopeChanged(); }

void TParamCollectionItem::SaveToStream(TStream& stream) const {
  // The class code: a reference is 0 whatever type its target has.
  WriteByteToStream(stream, value_->AsReference() != nullptr ? std::uint8_t{PT_NONE} : value_->ParamType());
  WriteStrToStream(stream, Name());
  value_->SaveToStream(stream);
  WriteByteToStream(stream, status_);
  WriteByteToStream(stream, reserved_);
  WriteIntToStream(stream, frame_id_);
  WriteByteToStream(stream, local_);
}

TParamCollection::TParamCollection() {
  // A generation is taken before any item exists, so even an empty set has its own.
  Touch();
  for (int number = 0; number < vocabulary::kSysVarCount; ++number) {
    // Each system variable lands at the index equal to its number.
    Emplace<TParamCollectionItem>().MakeSystem(number);
  }
  ResetGame();
  // The previous resolver and current set are kept so the destructor can hand them back.
  previous_resolver_ = SetReferenceResolver(this);
  previous_current_ = param_detail::current_params;
  param_detail::current_params = this;
}

TParamCollection::~TParamCollection() {
  // Restored only while this set is still the current one, so a set made later keeps its place.
  if (CurrentReferenceResolver() == this) SetReferenceResolver(previous_resolver_);
  if (param_detail::current_params == this) param_detail::current_params = previous_current_;
  // Items die before the buckets they are chained in.
  Clear();
}

void TParamCollection::Touch() {
  // One count for every variable set, so that a set made where another was freed never repeats
  // a generation the old one had.
  static std::uint64_t last_generation = 0;
  // The counter is shared by all sets: set A gets 5, set B gets 6, and a set made after A is freed
  // gets 7, never 5 again.
  generation_ = ++last_generation;
}

void TParamCollection::NamesChanged(const THashCollectionItem* item, bool linked) {
  if (item == nullptr) {
    // Null and unlinked: every item went at once. Null and linked: a run of names came in, whose
    // items are told one by one as they are made.
    if (!linked) {
      // Every item went at once, so the indexes are dropped whole instead of item by item.
      temporaries_ = 0;
      scopes_.clear();
      frames_.clear();
    }
    Touch();
    return;
  }
  // Every item of this set is a TParamCollectionItem. The flag records the name the item was
  // linked under, since a renamed item is unlinked when it already has its new name.
  auto& param = const_cast<TParamCollectionItem&>(static_cast<const TParamCollectionItem&>(*item));
  if (linked) {
    Rescope(param);
  } else {
    Unscope(param);
  }
  CountFrame(param, linked);
  if (linked) {
    // A temporary is counted in temporaries_ instead of bumping the generation, so expression
    // temporaries never invalidate kept lookups.
    param.linked_as_temporary_ = param.Name().starts_with(kTempPrefix);
    param.JoinSavedEntry(true);
    if (!param.linked_as_temporary_) {
      Touch();
      return;
    }
    ++temporaries_;
  } else {
    param.JoinSavedEntry(false);
    if (!param.linked_as_temporary_) {
      Touch();
      return;
    }
    // Cleared on unlink so a later link recomputes the flag from the name it then has.
    param.linked_as_temporary_ = false;
    --temporaries_;
  }
}

std::unique_ptr<THashCollectionItem> TParamCollection::CreateItem() {
  return std::make_unique<TParamCollectionItem>();
}

TParamCollectionItem& TParamCollection::AddParam(std::uint8_t code) {
  auto value = CreateParamByType(code);
  if (!value) throw EReadError("unknown variable type " + std::to_string(code));
  auto& item = Emplace<TParamCollectionItem>(std::move(value));
  // Touched at once, even before the caller names the item.
  Touch();
  return item;
}

void TParamCollection::Rescope(TParamCollectionItem& item) {
  // Already filed: the scopes are kept before Unscope clears the pointer, then the item is refiled
  // there under its current frame and local flag.
  if (item.scopes_ != nullptr) {
    TNameScopes& scopes = *item.scopes_;
    Unscope(item);
    Scope(item, scopes);
    return;
  }
  // No name has had a local and this item is not one: nothing to file, and lookups fall back to
  // the first linked of the name.
  if (scopes_.empty() && !item.IsLocal()) return;
  const std::string folded = Cp932LowerCase(item.Name());
  if (const auto found = scopes_.find(folded); found != scopes_.end()) {
    Scope(item, found->second);
  } else if (item.IsLocal()) {
    // The name's first local: every item of the name is filed from now on.
    TNameScopes& scopes = scopes_[folded];
    // Files every item reached from Find through OlderNamed, so items that already held the name
    // are indexed along with the new local.
    for (THashCollectionItem* raw = Find(item.Name()); raw != nullptr; raw = raw->OlderNamed()) {
      Scope(static_cast<TParamCollectionItem&>(*raw), scopes);
    }
  }
}

void TParamCollection::CountFrame(TParamCollectionItem& item, bool linked) {
  const bool counted = linked && !item.IsSystem();
  // Nothing to do when the counted state and frame match, as for an item counted under frame 2
  // that is still in frame 2.
  if (item.counted_ == counted && (!counted || item.counted_frame_ == item.frame_id_)) return;
  // The new count first: where it cannot be had, the item stays counted as it was.
  if (counted) ++frames_[item.frame_id_];
  if (item.counted_) {
    const auto frame = frames_.find(item.counted_frame_);
    // The entry exists because counted_ records an earlier increment; it is erased at zero so
    // frames_ holds only frames with items.
    if (--frame->second == 0) frames_.erase(frame);
  }
  item.counted_ = counted;
  item.counted_frame_ = item.frame_id_;
}

void TParamCollection::Scope(TParamCollectionItem& item, TNameScopes& scopes) {
  // Filed first: where filing fails, the item stays unfiled, as Unscope expects of it.
  const bool local = item.IsLocal();
  if (local) {
    // operator[] may create an empty set; if filing throws it is erased, so no frame in locals is
    // ever empty, which the rbegin in the lookups relies on.
    auto& frame = scopes.locals[item.frame_id_];
    try {
      frame.emplace(item.LinkOrder(), &item);
    } catch (...) {
      if (frame.empty()) scopes.locals.erase(item.frame_id_);
      throw;
    }
  } else {
    scopes.others.emplace(item.LinkOrder(), &item);
  }
  item.scopes_ = &scopes;
  item.scoped_local_ = local;
  item.scoped_frame_ = item.frame_id_;
}

void TParamCollection::Unscope(TParamCollectionItem& item) {
  if (item.scopes_ == nullptr) return;
  TNameScopes& scopes = *item.scopes_;
  item.scopes_ = nullptr;
  if (!item.scoped_local_) {
    // Erased by its (link order, pointer) pair, the key it was filed under.
    scopes.others.erase({item.LinkOrder(), &item});
    return;
  }
  // The frame it was filed under, not frame_id_, which may have changed since.
  const auto frame = scopes.locals.find(item.scoped_frame_);
  frame->second.erase({item.LinkOrder(), &item});
  if (frame->second.empty()) scopes.locals.erase(frame);
}

void TParamCollection::FreeItem(TParamCollectionItem& item) {
  // System variables are silently kept.
  if (item.IsSystem()) return;
  Delete(item.Index());
  Touch();
}

void TParamCollection::FreeItemsFrom(int first) {
  // From the last index back, so deleting never moves an index still to be visited.
  for (int i = Count(); i-- > first;) FreeItem(GetItem(i));
}

std::unique_ptr<TParamCollectionItem> TParamCollection::ExtractItem(TParamCollectionItem& item) {
  item.DetachAnchor();
  auto owned = Extract(item.Index());
  // The cast holds because CreateItem and AddParam only make TParamCollectionItem.
  return std::unique_ptr<TParamCollectionItem>(static_cast<TParamCollectionItem*>(owned.release()));
}

TParamCollectionItem& TParamCollection::AdoptItem(std::unique_ptr<TParamCollectionItem> item) {
  TParamCollectionItem& ref = *item;
  Adopt(std::move(item));
  return ref;
}

TParamCollectionItem* TParamCollection::FindParam(std::string_view name) const {
  return FindParamFolded(MakeFoldedName(name));
}

TParamCollectionItem* TParamCollection::FindParamFolded(const TFoldedName& folded) const {
  // Skips hashing the name while no name has ever had a local.
  const auto found = scopes_.empty() ? scopes_.end() : scopes_.find(folded.text);
  // A name that never had a local: the first linked of the name is the one.
  if (found == scopes_.end()) return static_cast<TParamCollectionItem*>(FindFirst(folded.text));
  const TNameScopes& scopes = found->second;
  if (const auto frame = scopes.locals.find(current_frame_id_); frame != scopes.locals.end()) {
    // The largest link order in the current frame: the local linked last.
    return frame->second.rbegin()->second;
  }
  // The smallest link order among non-locals: the first linked.
  return scopes.others.empty() ? nullptr : scopes.others.begin()->second;
}

TParamCollectionItem* TParamCollection::FindScoped(std::string_view name, bool local) const {
  const auto found = scopes_.empty() ? scopes_.end() : scopes_.find(Cp932LowerCase(name));
  if (found == scopes_.end()) return local ? nullptr : static_cast<TParamCollectionItem*>(Find(name));
  const TNameScopes& scopes = found->second;
  if (local) {
    const auto frame = scopes.locals.find(current_frame_id_);
    return frame != scopes.locals.end() ? frame->second.rbegin()->second : nullptr;
  }
  // The largest link order among non-locals: the last linked.
  return scopes.others.empty() ? nullptr : scopes.others.rbegin()->second;
}

std::unique_ptr<TCustomParam> TParamCollection::CopyParam(std::string_view name) const {
  const TParamCollectionItem* item = FindParam(name);
  if (item == nullptr) return nullptr;
  return CopyVariableValue(*item, name);
}

std::unique_ptr<TCustomParam> CopyVariableValue(const TParamCollectionItem& item, std::string_view name) {
  const std::uint8_t type = item.ParamType();
  // Only types PT_INT through PT_STR are copied; any other raises with the given name.
  if (type < PT_INT || type > PT_STR) throw EScriptError(FormatText(texts::kVariableInvalidFormat, name));
  auto copy = CreateParamByType(type);
  // A reference's value is converted into the fresh copy, a plain value assigned.
  if (item.Value().AsReference() != nullptr) {
    copy->ConvertFrom(item.Value());
  } else {
    copy->Assign(item.Value());
  }
  return copy;
}

void TParamCollection::FreeWhere(const std::function<bool(const TParamCollectionItem&)>& doomed) {
  DeleteWhere([&doomed](const THashCollectionItem& raw) {
    const auto& item = static_cast<const TParamCollectionItem&>(raw);
    // System variables survive whatever the predicate says.
    return !item.IsSystem() && doomed(item);
  });
  Touch();
}

void TParamCollection::FreeFrame(std::int32_t id) {
  // From the last item back, as far as the frame has items: a frame's items are mostly the last.
  const auto counted = frames_.find(id);
  if (counted != frames_.end()) {
    // Walks back from the end counting the frame's items; with 2 items of frame 4 at indexes 60
    // and 62 of 63, the walk stops at 60 and only items 60..62 are tested for deletion.
    std::size_t left = counted->second;
    int first = Count();
    while (left > 0 && first > 0) {
      const auto& item = GetItem(--first);
      if (!item.IsSystem() && item.frame_id_ == id && item.counted_ && item.counted_frame_ == id) --left;
    }
    DeleteWhere(
        [id](const THashCollectionItem& raw) {
          const auto& item = static_cast<const TParamCollectionItem&>(raw);
          return !item.IsSystem() && item.frame_id_ == id;
        },
        first);
  }
  Touch();
}

void TParamCollection::FreeGameVariables() {
  // Status variables outlive a game reset or load.
  FreeWhere([](const TParamCollectionItem& item) { return !item.IsStatus(); });
}

// System items are first, and deleting later items leaves their indexes unchanged.
TParamCollectionItem* TParamCollection::System(int number) const { return &GetItem(number); }

void TParamCollection::WriteRecords(TStream& stream, std::vector<const TParamCollectionItem*> items) const {
  WriteIntToStream(stream, static_cast<std::int32_t>(items.size()));
  // A reference to a reference goes after a variable of its target's name so that loading can
  // link it. What waits for a name none of the set has (a target outside it, or references in a
  // cycle) goes out last; on load those resolve or stay unresolved.
  const auto waits_for = [](const TParamCollectionItem& item) -> std::optional<std::string_view> {
    const TParamVar* ref = item.Value().AsReference();
    if (ref == nullptr) return std::nullopt;
    const TValueHolder* target = ref->Target();
    if (target == nullptr || target->HeldValue() == nullptr || target->HeldValue()->AsReference() == nullptr) {
      return std::nullopt;
    }
    return target->HeldName();
  };
  // Most sets hold no reference to a reference: they go out from the last to the first.
  if (std::none_of(items.begin(), items.end(), [&](const TParamCollectionItem* item) { return waits_for(*item); })) {
    // Reverse order, as ReadRecords expects of most sets.
    for (std::size_t k = items.size(); k-- > 0;) items[k]->SaveToStream(stream);
    return;
  }
  std::vector<TRecordToOrder> records;
  records.reserve(items.size());
  for (const TParamCollectionItem* item : items) records.push_back(TRecordToOrder{item->Name(), waits_for(*item)});
  // RecordWritingOrder returns indexes into records, which share their order with items.
  for (const std::size_t i : RecordWritingOrder(records)) items[i]->SaveToStream(stream);
}

void TParamCollection::ReadRecords(TStream& stream) {
  const std::int32_t count = ReadIntFromStream(stream);
  if (count < 0 || count * kMinRecordBytes > stream.Remaining()) {
    throw EReadError("bad variable count " + std::to_string(count));
  }
  // Only references among the records read by this call are linked at the end.
  const int first_new = Count();
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint8_t type = ReadByteFromStream(stream);
    auto& item = AddParam(type);
    std::string name;
    try {
      name = ReadStrFromStream(stream);
      // An empty name marks a record with nothing after it: the fresh item is freed and reading
      // goes on with the next record.
      if (name.empty()) {
        FreeItem(item);
        continue;
      }
      item.SetName(name);
      // Fields are written directly, bypassing ScopeChanged, so the saved total, scope index and
      // frame count are brought up to date by hand afterwards.
      item.value_->LoadFromStream(stream);
      item.status_ = ReadByteFromStream(stream);
      item.reserved_ = ReadByteFromStream(stream);
      item.frame_id_ = ReadIntFromStream(stream);
      item.local_ = ReadByteFromStream(stream);
      item.JoinSavedEntry(true);
      Rescope(item);
      CountFrame(item, true);
    } catch (const EReadError& e) {
      // The half-read item is freed; records read earlier in this call stay in the set.
      FreeItem(item);
      throw EReadError("broken variable record \"" + name + "\": " + e.what());
    } catch (...) {
      FreeItem(item);
      throw;
    }
  }
  // Records are written from the last variable to the first, so a reference usually comes before
  // the plain variable it points at; link those now that every record is in.
  for (int i = first_new; i < Count(); ++i) {
    if (TParamVar* reference = GetItem(i).Value().AsReference()) reference->LinkPending();
  }
  Touch();
}

void TParamCollection::SaveGame(TStream& stream) const {
  std::vector<const TParamCollectionItem*> items;
  for (int i = 0; i < Count(); ++i) {
    const auto& item = GetItem(i);
    if (!item.IsSystem() && !item.IsStatus()) items.push_back(&item);
  }
  WriteRecords(stream, std::move(items));
  // The order written here must match LoadGame's reads field for field.
  WriteIntToStream(stream, System(kTextDelayNumber)->GetAsInt());
  WriteStrToStream(stream, System(kCursorNumber)->GetAsString());
  WriteStrToStream(stream, selected_text_);
  WriteIntToStream(stream, selected_index_);
  for (const std::int32_t value : history_format_) WriteIntToStream(stream, value);
  WriteStrToStream(stream, temp_name_);
}

void TParamCollection::LoadGame(TStream& stream, std::int32_t version) {
  FreeGameVariables();
  ReadRecords(stream);
  System(kTextDelayNumber)->SetAsInt(ReadIntFromStream(stream));
  System(kCursorNumber)->SetAsString(ReadStrFromStream(stream));
  // Older streams lack these fields, so the current values stay as they are.
  if (version > 102) {
    selected_text_ = ReadStrFromStream(stream);
    selected_index_ = ReadIntFromStream(stream);
  }
  if (version > 112) {
    for (std::int32_t& value : history_format_) value = ReadIntFromStream(stream);
    // Loaded format values are held within the font ceilings before use.
    history_format_[0] = FontSizeWithinCeiling(history_format_[0], "FormatHist settings");
    history_format_[1] = FontBorderWithinCeiling(history_format_[1], "FormatHist settings");
    history_format_[2] = FontShadowWithinCeiling(history_format_[2], "FormatHist settings");
  }
  if (version > 120) temp_name_ = ReadStrFromStream(stream);
}

void TParamCollection::SaveStatus(TStream& stream) const {
  std::vector<const TParamCollectionItem*> items;
  for (int i = 0; i < Count(); ++i) {
    const auto& item = GetItem(i);
    if (!item.IsSystem() && item.IsStatus()) items.push_back(&item);
  }
  WriteRecords(stream, std::move(items));
}

// Status records carry no version-dependent fields.
void TParamCollection::LoadStatus(TStream& stream, std::int32_t /*version*/) { ReadRecords(stream); }

void TParamCollection::ResetGame() {
  FreeGameVariables();
  System(kTextDelayNumber)->SetAsInt(kDefaultTextDelay);
  System(kCursorNumber)->SetAsString("");
  // Selected text, selected index and the temp name are not reset here.
  history_format_.fill(0);
}

}  // namespace vorn
