/*
 * Implements the common part of a film track: its time window, the key-frame lookup, the
 * interpolation of animated values, the common record fields and the life of the component a track
 * shows. Setters of start, length and parent invalidate the film's timing. The getters of start,
 * follower and chain heads first ask the film to rebuild that timing, then read fields the film
 * fills. Drawing goes through DrawComponentAt, which makes or releases the component outside
 * direct mode and passes the key frame found by KeyIndexAt to a subclass's ApplyKeyFrame.
 */
#include "motion/custom_frame_list.h"

#include <algorithm>
#include <cmath>

#include "components/vorn_base_list.h"
#include "components/vorn_control.h"
#include "foundation/stream_encoding.h"
#include "motion/film_manager.h"

namespace vorn {
namespace {

constexpr double kHalfPi = 1.5707963267948966;
// Beyond this the processor cannot reduce a sine's argument; such a sine counts as 0.
constexpr double kSineArgumentLimit = 9223372036854775808.0;

double Sine(double argument) {
  if (!std::isfinite(argument) || std::fabs(argument) >= kSineArgumentLimit) return 0.0;
  return std::sin(argument);
}

// Half to even, as the default rounding mode does; a value outside 64 bits saturates.
std::int64_t RoundToInt64(double value) {
  if (std::isnan(value)) return 0;
  // As a double this literal is exactly 2^63, so every value that reaches the cast fits in int64;
  // -kLimit is INT64_MIN itself.
  constexpr double kLimit = 9223372036854775807.0;
  if (value >= kLimit) return INT64_MAX;
  if (value <= -kLimit) return INT64_MIN;
  return static_cast<std::int64_t>(std::nearbyint(value));
}

}  // namespace

TCustomFrameList::~TCustomFrameList() {
  if (TVornControl* component = HeldComponent(); component != nullptr) component->MarkDeleted();
}

void TCustomFrameList::SetParent(TCustomFrameList* parent) {
  // The walk starts at the proposed parent and climbs its parents. Meeting this track means it
  // would become its own ancestor, so the link is dropped.
  if (parent != nullptr && !CanFollow(*parent)) parent = nullptr;
  for (const TCustomFrameList* walk = parent; walk != nullptr; walk = walk->parent_) {
    if (walk == this) {
      parent = nullptr;
      break;
    }
  }
  // Only a real change invalidates the film's timing, so setting the same parent again costs no
  // rebuild.
  if (parent == parent_) return;
  parent_ = parent;
  film_.InvalidateTiming();
}

void TCustomFrameList::SetLength(std::int32_t value) {
  if (value == length_) return;
  length_ = value;
  film_.InvalidateTiming();
}

void TCustomFrameList::SetStart(std::int32_t value) {
  if (value == start_) return;
  start_ = value;
  film_.InvalidateTiming();
}

std::int64_t TCustomFrameList::GetStart() const {
  // EnsureTiming fills cached_start_ and the other cached fields before they are read.
  film_.EnsureTiming();
  return cached_start_;
}

bool TCustomFrameList::IsActiveAt(std::int64_t t) const {
  const std::int64_t start = GetStart();
  return start <= t && t < start + length_;
}

TCustomFrameList* TCustomFrameList::GetFollower() const {
  film_.EnsureTiming();
  return cached_follower_;
}

TCustomFrameList& TCustomFrameList::GetChainFirst() const {
  film_.EnsureTiming();
  return *cached_chain_first_;
}

TCustomFrameList& TCustomFrameList::GetKindChainFirst() const {
  film_.EnsureTiming();
  return *cached_kind_chain_first_;
}

TCustomFrame* TCustomFrameList::GetFrame(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= frames_.size()) return nullptr;
  return frames_[static_cast<std::size_t>(index)].get();
}

void TCustomFrameList::ClearFrames() {
  frames_.clear();
  key_ends_.clear();
  SetLength(0);
}

// The frame shown is the first whose end passes the time into the loop. Durations may be
// negative, so ends are not sorted; their running maximum is, and it first passes the time at
// the same frame.
int TCustomFrameList::KeyIndexAt(std::int64_t t) const {
  std::int64_t into = t - GetStart();
  // A loop period of 0 or below gives modulus 1, so into is always 0. With period 10 and a start
  // at 5, time 27 gives 22 % 10 = 2.
  into %= std::max<std::int64_t>(1, loop_period_);
  const std::vector<std::int64_t>& ends = KeyEnds();
  const auto running = std::upper_bound(ends.begin(), ends.end(), into);
  // No running end lies beyond into, so the last frame stays shown; without frames this is -1.
  if (running == ends.end()) return FrameCount() - 1;
  return static_cast<int>(running - ends.begin());
}

const std::vector<std::int64_t>& TCustomFrameList::KeyEnds() const {
  const std::uint32_t revision = DurationsRevision();
  // AddFrame and ClearFrames empty the cache, so a size mismatch catches added frames and the
  // revision catches changed durations.
  if (key_ends_.size() == frames_.size() && key_ends_revision_ == revision) return key_ends_;
  key_ends_revision_ = revision;
  key_ends_.clear();
  key_ends_.reserve(frames_.size());
  std::int64_t end = 0;
  std::int64_t highest = INT64_MIN;
  for (const auto& frame : frames_) {
    // Durations 2, 3 give ends 2, 5: times 0..1 find frame 0, 2..4 find frame 1, and 5 on finds
    // the last. Durations 3, -5, 4 give ends 3, -2, 2 and running maxima 3, 3, 3.
    end += frame->GetDuration();
    highest = std::max(highest, end);
    key_ends_.push_back(highest);
  }
  return key_ends_;
}

std::int32_t TCustomFrameList::Interpolate(std::uint8_t mode, std::int32_t from, std::int32_t to, std::int64_t i,
                                           std::int64_t n) const {
  // With a follower n grows by one, so the window's last step, i = length - 1, stays one step
  // short of to.
  if (GetFollower() != nullptr) ++n;
  if (i == 0) return from;
  if (i == n - 1) return to;
  const std::int64_t span = std::int64_t{to} - from;
  if (mode == 0) {
    if (n - 1 == 0) return to;
    // 128 bits: the product of a 33-bit span and a step cannot overflow, whatever the step.
    const __int128 product = static_cast<__int128>(span) * i;
    // Linear: from 0 to 100 with n = 11, step 5 gives 0 + 500 / 10 = 50; the division truncates
    // toward zero.
    return Wrap32(std::int64_t{from} + static_cast<std::int64_t>(product / (n - 1)));
  }
  if (n == 0) return to;
  const double dn = static_cast<double>(n);
  if (mode == 1) {
    // Ease in: from 0 to 100 with n = 10, step 5 gives 100 - round(100 * sin(4π/20)) = 100 - 59 =
    // 41, slow at first.
    const double eased = static_cast<double>(span) * Sine(static_cast<double>(n - 1 - i) * kHalfPi / dn);
    return Wrap32(static_cast<std::int64_t>(to) - RoundToInt64(eased));
  }
  // Ease out: the same ends at step 5 give 0 + round(100 * sin(5π/20)) = 71.
  const double eased = static_cast<double>(span) * Sine(static_cast<double>(i) * kHalfPi / dn);
  return Wrap32(static_cast<std::int64_t>(from) + RoundToInt64(eased));
}

double TCustomFrameList::InterpolateFloat(std::uint8_t mode, std::int64_t i, double from, double to,
                                          std::int64_t n) const {
  // Takes the same steps as Interpolate, but linear mode divides by n rather than n - 1 and
  // nothing is rounded.
  if (GetFollower() != nullptr) ++n;
  if (i == 0) return from;
  if (i == n - 1) return to;
  if (n == 0) return to;
  const double dn = static_cast<double>(n);
  const double di = static_cast<double>(i);
  if (mode == 0) return from + (to - from) * di / dn;
  if (mode == 1) return to - (to - from) * Sine(static_cast<double>(n - 1 - i) * kHalfPi / dn);
  return from + Sine(di * kHalfPi / dn) * (to - from);
}

void TCustomFrameList::GetEndpoints(TPoint& from, TPoint& to) const {
  from = GetFromPosition();
  to = GetToPosition();
  // With base (100, 50) and origin (20, 10), both ends move by (80, 40).
  if (!film_.IsDirect() || !film_.GetRelative()) return;
  const TPoint base = film_.GetBasePoint();
  const TPoint origin = film_.GetOrigin();
  const std::int64_t dx = std::int64_t{base.x} - origin.x;
  const std::int64_t dy = std::int64_t{base.y} - origin.y;
  from = TPoint{Wrap32(from.x + dx), Wrap32(from.y + dy)};
  to = TPoint{Wrap32(to.x + dx), Wrap32(to.y + dy)};
}

TVornControl* TCustomFrameList::GetComponent() const { return HeldComponent(); }

std::int32_t TCustomFrameList::GetWidth() const { return GetFirstFrameWidth(); }

std::int32_t TCustomFrameList::GetHeight() const { return GetFirstFrameHeight(); }

void TCustomFrameList::ReleaseComponent() {
  TVornControl* component = HeldComponent();
  // The handle is cleared before the component is touched, so HeldComponent answers null from here
  // on.
  component_.Reset();
  if (component == nullptr) return;
  component->Invalidate();
  component->MarkDeleted();
}

bool TCustomFrameList::DrawAt(std::int32_t /*t*/) { return false; }

void TCustomFrameList::PauseSound() {
  if (TVornControl* component = GetComponent()) component->SetPaused(true);
}

void TCustomFrameList::PrepareIfActive(std::int32_t t) {
  if (IsActiveAt(t)) Prepare();
}

void TCustomFrameList::SaveToStream(TStream& stream, const std::string& /*folder*/) const {
  // The parent is stored as its index in the film, or -1 without one. Loading keeps that index in
  // parent_index_ until the film links the parents.
  WriteInt(stream, parent_ != nullptr ? film_.IndexOfTrack(parent_) : -1);
  WriteInt(stream, length_);
  WriteInt(stream, reserved_);
  WriteInt(stream, start_);
  WriteInt(stream, loop_period_);
  WriteInt(stream, priority_);
  WriteBoolToStream(stream, flip_h_);
  WriteBoolToStream(stream, flip_v_);
  WriteBoolToStream(stream, other_page_);
}

void TCustomFrameList::LoadFromStream(TStream& stream, const std::string& /*folder*/, std::int32_t version) {
  ReadInt(stream, parent_index_);
  ReadInt(stream, length_);
  ReadInt(stream, reserved_);
  ReadInt(stream, start_);
  ReadInt(stream, loop_period_);
  ReadInt(stream, priority_);
  ReadBool(stream, flip_h_);
  ReadBool(stream, flip_v_);
  ReadBool(stream, other_page_);
  // Start, length and loop period are doubled, so a start of 15 becomes 30; reserved and priority
  // keep their values.
  if (version <= 106) {
    // Older films counted ticks of 1/30 s.
    start_ = Wrap32(std::int64_t{start_} * 2);
    length_ = Wrap32(std::int64_t{length_} * 2);
    loop_period_ = Wrap32(std::int64_t{loop_period_} * 2);
  }
  // The fields were set directly rather than through the setters, so the timing is invalidated
  // here, once.
  film_.InvalidateTiming();
}

void TCustomFrameList::WriteInt(TStream& stream, std::int32_t value) { WriteIntToStream(stream, value); }

void TCustomFrameList::WriteDouble(TStream& stream, double value) { WriteDoubleToStream(stream, value); }

void TCustomFrameList::WritePoint(TStream& stream, const TPoint& value) {
  WriteIntToStream(stream, value.x);
  WriteIntToStream(stream, value.y);
}

bool TCustomFrameList::DrawComponentAt(std::int32_t t) {
  const bool direct = film_.IsDirect();
  if (!IsActiveAt(t)) {
    // In direct mode there is no component of its own, so nothing is made or released.
    if (!direct) ReleaseComponent();
    return false;
  }
  if (!direct) GetOrCreateComponent();
  const int key = KeyIndexAt(t);
  // A track without frames gives key -1: it still counts as shown, but nothing is applied.
  if (key < 0 || key >= FrameCount()) return true;
  ApplyKeyFrame(t, key);
  return true;
}

TVornControl* TCustomFrameList::ComponentParent() const {
  if (film_.IsDirect()) return nullptr;
  if (TVornControl* host = film_.GetHost()) return host;
  TVornBaseList* scene = film_.GetOwnerList();
  if (scene == nullptr) return nullptr;
  const std::int64_t start = GetStart();
  // A start outside 32 bits lies before or after every time the film is shown at.
  const auto at = static_cast<std::int32_t>(std::clamp<std::int64_t>(start, INT32_MIN, INT32_MAX));
  int page = film_.GetPageParity(at);
  if (other_page_) page ^= 1;
  return scene->GetBase(page);
}

std::string TCustomFrameList::ComponentNamePrefix() const {
  std::string prefix = "\x01";
  // A film hosted by a control named Menu gives 0x01, Menu, 0x01; an unhosted film gives 0x01
  // alone.
  if (TVornControl* host = film_.GetHost()) prefix += host->GetName() + "\x01";
  return prefix;
}

std::string TCustomFrameList::MakeComponentName() const {
  TVornBaseList* scene = film_.GetOwnerList();
  const std::string prefix = ComponentNamePrefix();
  return scene != nullptr ? scene->MakeUniqueName(prefix) : prefix;
}

TVornControl* TCustomFrameList::HeldOrNewComponent(TVornControl* (*make)(TVornBaseList& scene)) {
  if (TVornControl* held = HeldComponent()) return held;
  TVornBaseList* scene = film_.GetOwnerList();
  if (scene == nullptr) return nullptr;
  TVornControl* made = make(*scene);
  // The component is named before it is held, and make is called only once a scene exists.
  made->SetName(MakeComponentName());
  HoldComponent(made);
  return made;
}

TVornControl* TCustomFrameList::HeldComponent() const {
  TScriptObject* object = component_.Get();
  return object != nullptr ? static_cast<TVornObject*>(object)->AsControl() : nullptr;
}

void TCustomFrameList::HoldComponent(TVornControl* component) { component_ = TObjectHandle(component); }

bool TCustomFrameList::ReadInt(TStream& stream, std::int32_t& value) const {
  if (TryReadIntFromStream(stream, value)) return true;
  // The field keeps its old value; the film only records that the file ended early.
  film_.NoteShortRead();
  return false;
}

bool TCustomFrameList::ReadByte(TStream& stream, std::uint8_t& value) const {
  if (TryReadByteFromStream(stream, value)) return true;
  film_.NoteShortRead();
  return false;
}

bool TCustomFrameList::ReadBool(TStream& stream, bool& value) const {
  if (TryReadBoolFromStream(stream, value)) return true;
  film_.NoteShortRead();
  return false;
}

bool TCustomFrameList::ReadDouble(TStream& stream, double& value) const {
  if (TryReadDoubleFromStream(stream, value)) return true;
  film_.NoteShortRead();
  return false;
}

bool TCustomFrameList::ReadStr(TStream& stream, std::string& value) const {
  if (TryReadStrFromStream(stream, value)) return true;
  film_.NoteShortRead();
  return false;
}

bool TCustomFrameList::ReadPoint(TStream& stream, TPoint& value) const {
  TPoint point = value;
  const bool x = ReadInt(stream, point.x);
  // y is read only when x was, so a short point notes one short read. Reading into a copy leaves
  // an unread coordinate at its old value.
  const bool y = x && ReadInt(stream, point.y);
  value = point;
  return y;
}

}  // namespace vorn
