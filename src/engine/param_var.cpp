/*
 * Implements references that read and write one element of another variable without owning it. A
 * holder makes a shared anchor that points back at itself, and each reference keeps that anchor.
 * The holder clears the anchor's pointer when it dies or detaches, so every reference then sees no
 * target. Every accessor goes through Forward, which returns a fallback when the target is gone or
 * the chain of references is too deep. Targets are found by name through one process-wide
 * resolver, which must be installed before Resolve, LoadFromStream or LinkPending can link
 * anything.
 */
#include "engine/param_var.h"

#include "engine/script_error.h"
#include "foundation/hash_collection.h"
#include "foundation/sjis.h"
#include "foundation/stream_encoding.h"
#include "foundation/system_texts.h"

namespace vorn {

namespace param_detail {
// Counts nested forwarded calls on this thread. Because it is thread_local, chains followed on
// different threads never add to each other's depth.
constinit thread_local int reference_depth = 0;
}  // namespace param_detail
namespace {

// The one installed resolver. While it is null no name resolves: Resolve throws, and a load leaves
// its target unlinked.
TReferenceResolver* g_resolver = nullptr;

// References may point at references; a chain that loops (possible from a hostile save) must
// not recurse forever, so a chain deeper than this reads as unresolved.
constexpr int kMaxReferenceDepth = 16;

// Raises the depth for the life of one forwarded call and lowers it on every exit, including an
// exception thrown by the target.
struct DepthGuard {
  DepthGuard() { ++param_detail::reference_depth; }
  ~DepthGuard() { --param_detail::reference_depth; }
  // The guard counts itself, so the outermost forward already reads 1. With a limit of 16, sixteen
  // nested forwards run and the seventeenth returns the fallback.
  bool TooDeep() const { return param_detail::reference_depth > kMaxReferenceDepth; }
};

}  // namespace

// Clears the back pointer, so a reference that still holds the anchor reads as unresolved instead
// of reaching a freed holder.
TValueHolder::~TValueHolder() {
  if (anchor_) anchor_->holder = nullptr;
}

// The anchor is made on the first request only, so a holder that nothing references allocates
// none; every later caller shares that one anchor.
const std::shared_ptr<TValueAnchor>& TValueHolder::Anchor() {
  if (!anchor_) {
    anchor_ = std::make_shared<TValueAnchor>();
    anchor_->holder = this;
  }
  return anchor_;
}

void TValueHolder::DetachAnchor() {
  // After the reset, a later Anchor call makes a fresh anchor that the old references never see,
  // so they stay cut off even when the holder is reused.
  if (anchor_ && anchor_.use_count() > 1) {
    anchor_->holder = nullptr;
    anchor_.reset();
  }
}


TReferenceResolver* SetReferenceResolver(TReferenceResolver* resolver) {
  TReferenceResolver* previous = g_resolver;
  g_resolver = resolver;
  return previous;
}

TReferenceResolver* CurrentReferenceResolver() { return g_resolver; }

void TParamVar::Link(TValueHolder* holder) {
  // Linking by hand overrides any target name still waiting for LinkPending.
  pending_target_.clear();
  if (holder == nullptr) {
    anchor_.reset();
  } else {
    anchor_ = holder->Anchor();
  }
}

TFoldedName MakeFoldedName(std::string_view name) {
  TFoldedName folded;
  folded.text = Cp932LowerCase(name);
  std::uint32_t hash = 2166136261u;
  // This is FNV-1a over the folded bytes. Each byte is taken unsigned, so CP932 lead bytes hash
  // the same whether char is signed or not.
  for (const char c : folded.text) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
  folded.hash = hash;
  folded.bucket = HashName(folded.text);
  return folded;
}

// The result is cached in mutable fields; SetName clears the valid flag so that the next call
// folds the name again.
const TFoldedName& TParamVar::FoldedName() const {
  if (!folded_valid_) {
    folded_ = MakeFoldedName(name_);
    folded_valid_ = true;
  }
  return folded_;
}

void TParamVar::Resolve() {
  // Without a resolver, or when the name is unknown, the reference cannot link and the error names
  // the missing variable.
  TValueHolder* holder = g_resolver ? g_resolver->FindForReference(name_) : nullptr;
  if (holder == nullptr) throw EScriptError(FormatText(texts::kVariableMissingFormat, name_));
  LinkResolved(holder);
}

void TParamVar::LinkResolved(TValueHolder* holder) {
  Link(holder);
  // When the target holds a reference itself, this one copies that reference's element index. The
  // link still goes through the intermediate holder, which forwards again on each access.
  if (const TCustomParam* value = holder->HeldValue()) {
    if (const TParamVar* other = value->AsReference()) index_ = other->index_;
  }
}

// Each accessor passes the value to give when unresolved, plus a lambda that works on the target's
// value. The target is looked up again on every call because it can vanish between calls.
template <typename R, typename F>
R TParamVar::Forward(R none, F&& f) const {
  const TValueHolder* holder = Target();
  if (holder == nullptr) return none;
  TCustomParam* value = holder->HeldValue();
  if (value == nullptr) return none;
  // The guard is built only after both null checks, so an unresolved reference costs no depth.
  DepthGuard guard;
  if (guard.TooDeep()) return none;
  // A target that is itself a reference forwards again inside f. A loop of references therefore
  // ends at the depth limit instead of overflowing the stack.
  return f(*value);
}

std::int32_t TParamVar::Count() const {
  // An unresolved reference reports one element, as a scalar would.
  return Forward<std::int32_t>(1, [](TCustomParam& v) { return v.Count(); });
}
void TParamVar::SetCount(std::int32_t n) {
  // Setters return a dummy int through the comma operator so they fit Forward's returning form;
  // the 0 is discarded.
  Forward<int>(0, [n](TCustomParam& v) { return v.SetCount(n), 0; });
}
std::uint8_t TParamVar::ParamType() const {
  return Forward<std::uint8_t>(PT_NONE, [](TCustomParam& v) { return v.ParamType(); });
}
bool TParamVar::GetAsBool() const {
  // The As accessors address the element at index_; the At accessors take the caller's index and
  // ignore index_.
  return Forward<bool>(false, [this](TCustomParam& v) { return v.GetBoolAt(index_); });
}
TExtended TParamVar::GetAsFloat() const {
  return Forward<TExtended>(0, [this](TCustomParam& v) { return v.GetFloatAt(index_); });
}
std::int32_t TParamVar::GetAsInt() const {
  return Forward<std::int32_t>(0, [this](TCustomParam& v) { return v.GetIntAt(index_); });
}
std::string TParamVar::GetAsString() const {
  return Forward<std::string>({}, [this](TCustomParam& v) { return v.GetStrAt(index_); });
}
void TParamVar::SetAsBool(bool b) {
  Forward<int>(0, [&](TCustomParam& v) { return v.SetBoolAt(index_, b), 0; });
}
void TParamVar::SetAsFloat(TExtended x) {
  Forward<int>(0, [&](TCustomParam& v) { return v.SetFloatAt(index_, x), 0; });
}
void TParamVar::SetAsInt(std::int32_t n) {
  Forward<int>(0, [&](TCustomParam& v) { return v.SetIntAt(index_, n), 0; });
}
void TParamVar::SetAsString(std::string_view s) {
  Forward<int>(0, [&](TCustomParam& v) { return v.SetStrAt(index_, s), 0; });
}
std::int32_t TParamVar::GetIntAt(std::int32_t i) const {
  return Forward<std::int32_t>(0, [i](TCustomParam& v) { return v.GetIntAt(i); });
}
void TParamVar::SetIntAt(std::int32_t i, std::int32_t n) {
  Forward<int>(0, [&](TCustomParam& v) { return v.SetIntAt(i, n), 0; });
}
TExtended TParamVar::GetFloatAt(std::int32_t i) const {
  return Forward<TExtended>(0, [i](TCustomParam& v) { return v.GetFloatAt(i); });
}
void TParamVar::SetFloatAt(std::int32_t i, TExtended x) {
  Forward<int>(0, [&](TCustomParam& v) { return v.SetFloatAt(i, x), 0; });
}
bool TParamVar::GetBoolAt(std::int32_t i) const {
  return Forward<bool>(false, [i](TCustomParam& v) { return v.GetBoolAt(i); });
}
void TParamVar::SetBoolAt(std::int32_t i, bool b) {
  Forward<int>(0, [&](TCustomParam& v) { return v.SetBoolAt(i, b), 0; });
}
std::string TParamVar::GetStrAt(std::int32_t i) const {
  return Forward<std::string>({}, [i](TCustomParam& v) { return v.GetStrAt(i); });
}
void TParamVar::SetStrAt(std::int32_t i, std::string_view s) {
  Forward<int>(0, [&](TCustomParam& v) { return v.SetStrAt(i, s), 0; });
}
const std::string* TParamVar::HeldText() const {
  // Gives null when the reference is unresolved, so callers must expect no text pointer.
  return Forward<const std::string*>(nullptr, [this](TCustomParam& v) { return v.HeldTextAt(index_); });
}
const std::string* TParamVar::HeldTextAt(std::int32_t i) const {
  return Forward<const std::string*>(nullptr, [i](TCustomParam& v) { return v.HeldTextAt(i); });
}
void TParamVar::TakeString(std::string&& s) {
  // The string is moved from only when a target exists; when the reference is unresolved, s is
  // left untouched.
  Forward<int>(0, [&](TCustomParam& v) { return v.TakeStrAt(index_, std::move(s)), 0; });
}
void TParamVar::TakeStrAt(std::int32_t i, std::string&& s) {
  Forward<int>(0, [&](TCustomParam& v) { return v.TakeStrAt(i, std::move(s)), 0; });
}
bool TParamVar::ReplaceText(std::size_t at, std::size_t erase, std::string_view insert) {
  return Forward<bool>(false, [&](TCustomParam& v) { return v.ReplaceTextAt(index_, at, erase, insert); });
}
bool TParamVar::ReplaceTextAt(std::int32_t i, std::size_t at, std::size_t erase, std::string_view insert) {
  return Forward<bool>(false, [&](TCustomParam& v) { return v.ReplaceTextAt(i, at, erase, insert); });
}
std::int32_t TParamVar::DimCount() const {
  // Falls back to one dimension, matching Count's one-element view of an unresolved reference.
  return Forward<std::int32_t>(1, [](TCustomParam& v) { return v.DimCount(); });
}
std::int32_t TParamVar::DimSize(std::int32_t d) const {
  return Forward<std::int32_t>(1, [d](TCustomParam& v) { return v.DimSize(d); });
}
void TParamVar::SetDims(std::span<const std::int32_t> extents) {
  Forward<int>(0, [&](TCustomParam& v) { return v.SetDims(extents), 0; });
}
void TParamVar::FillInt(std::int32_t n) {
  Forward<int>(0, [&](TCustomParam& v) { return v.FillInt(n), 0; });
}
void TParamVar::FillFloat(TExtended x) {
  Forward<int>(0, [&](TCustomParam& v) { return v.FillFloat(x), 0; });
}
void TParamVar::FillBool(bool b) {
  Forward<int>(0, [&](TCustomParam& v) { return v.FillBool(b), 0; });
}
void TParamVar::FillStr(std::string_view s) {
  Forward<int>(0, [&](TCustomParam& v) { return v.FillStr(s), 0; });
}
void TParamVar::CopyMem(const TCustomParam& other) {
  Forward<int>(0, [&](TCustomParam& v) { return v.CopyMem(other), 0; });
}
void TParamVar::DropDims() {
  Forward<int>(0, [](TCustomParam& v) { return v.DropDims(), 0; });
}
std::int32_t TParamVar::IndexOf(std::string_view text, bool case_sensitive, bool partial) const {
  // Gives -1 when unresolved, the same result as no match.
  return Forward<std::int32_t>(-1, [&](TCustomParam& v) { return v.IndexOf(text, case_sensitive, partial); });
}

// Writes the fields in the order LoadFromStream reads them: extents, own name, target name, flag,
// element index.
void TParamVar::SaveToStream(TStream& stream) const {
  WriteExtents(stream);
  WriteStrToStream(stream, name_);
  const TValueHolder* holder = Target();
  // The target is stored by its name, never by pointer, so a load links it again by lookup; an
  // unresolved reference stores an empty name.
  WriteStrToStream(stream, holder ? holder->HeldName() : std::string_view());
  WriteByteToStream(stream, flag_);
  WriteIntToStream(stream, index_);
}

void TParamVar::LoadFromStream(TStream& stream) {
  ReadExtents(stream);
  name_ = ReadStrFromStream(stream);
  const std::string target = ReadStrFromStream(stream);
  flag_ = ReadByteFromStream(stream);
  index_ = ReadIntFromStream(stream);
  // The old link and any pending name are dropped first, so a reused reference keeps nothing from
  // its earlier state.
  anchor_.reset();
  pending_target_.clear();
  // An empty target name means the saved reference was unresolved, and it stays unresolved.
  if (target.empty()) return;
  TValueHolder* holder = g_resolver != nullptr ? g_resolver->FindForReference(target) : nullptr;
  if (holder != nullptr) {
    Link(holder);
  } else {
    // The target may be a record read later in the same stream; LinkPending tries again once all
    // records are in.
    pending_target_ = target;
  }
}

void TParamVar::LinkPending() {
  if (pending_target_.empty()) return;
  if (TValueHolder* holder = g_resolver != nullptr ? g_resolver->FindForReference(pending_target_) : nullptr) {
    Link(holder);
  }
  // The name is cleared whether or not it was found. A second call then does nothing, and a target
  // that is still missing stays unresolved.
  pending_target_.clear();
}

}  // namespace vorn
