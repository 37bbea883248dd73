#include "motion/film_manager.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>

#include "components/vorn_base_list.h"
#include "components/vorn_control.h"
#include "engine/project.h"
#include "engine/script_files.h"
#include "foundation/log_line.h"
#include "foundation/memory_gate.h"
#include "foundation/path_utils.h"
#include "foundation/script_faults.h"
#include "foundation/script_location.h"
#include "foundation/stream.h"
#include "foundation/stream_encoding.h"
#include "foundation/vr_file_manager.h"
#include "motion/film_errors.h"
#include "motion/box_frame_list.h"
#include "motion/fire_frame_list.h"
#include "motion/particle_frame_list.h"
#include "motion/film_paths.h"
#include "motion/image_frame_list.h"
#include "motion/label_frame_list.h"
#include "motion/sound_frame_list.h"
#include "motion/tile_frame_list.h"
#include "motion/wipe_frame_list.h"
#include "platform/text_converter.h"

namespace vorn {
namespace {

// Every track takes at least its type byte and the common record.
constexpr std::int64_t kMinTrackBytes = 1 + TCustomFrameList::kCommonRecordBytes;
constexpr std::uint8_t kTrackTypeMask = 0x7F;

template <typename T>
std::unique_ptr<TCustomFrameList> MakeTrack(TFilmManager& film) {
  return std::make_unique<T>(film);
}

// The classes of the track types, one row each; a type whose class is not built holds none.
std::array<TFrameListCreator, kTrackTypeCount> TrackClasses() {
  std::array<TFrameListCreator, kTrackTypeCount> creators{};
  creators[kImageTrack] = &MakeTrack<TImageFrameList>;
  creators[kLabelTrack] = &MakeTrack<TLabelFrameList>;
  creators[kBoxTrack] = &MakeTrack<TBoxFrameList>;
  creators[kParticleTrack] = &MakeTrack<TParticleFrameList>;
  creators[kFireTrack] = &MakeTrack<TFireFrameList>;
  creators[kWipeTrack] = &MakeTrack<TWipeFrameList>;
  creators[kSoundTrack] = &MakeTrack<TSoundFrameList>;
  creators[kTileTrack] = &MakeTrack<TTileFrameList>;
  return creators;
}

std::array<TFrameListCreator, kTrackTypeCount>& Creators() {
  static std::array<TFrameListCreator, kTrackTypeCount> creators = TrackClasses();
  return creators;
}

std::int64_t loaded_film_tracks = 0;

std::int32_t ClampTo32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// Films refused for taking more memory than a film is given, by the file they were read from
// (whatever spelling named it), with the words of the refusal: each cinema naming one again is
// refused at once in the same words, without reading and building the film once more. Kept for
// the project that read them; the file system is asked what a name opens only while one is kept.
class TRefusedFilms {
 public:
  // The words the file the name opens was refused in, or null.
  const std::string* Find(const std::string& name) {
    if (!Keeps()) return nullptr;
    const auto found = refusals_.find(IdentityOf(name));
    return found != refusals_.end() ? &found->second : nullptr;
  }
  void Remember(const std::string& name, const std::string& text) {
    Keeps();
    std::string identity = IdentityOf(name);
    if (!identity.empty()) refusals_.insert_or_assign(std::move(identity), text);
  }

 private:
  // Whether any refusal is kept for the current project (those of another are dropped).
  bool Keeps() {
    if (CurrentProject() != project_) {
      refusals_.clear();
      project_ = CurrentProject();
    }
    return !refusals_.empty();
  }
  std::string IdentityOf(const std::string& name) const {
    return project_ != nullptr ? project_->Files().FileIdentity(name) : std::string();
  }

  TProject* project_ = nullptr;
  std::unordered_map<std::string, std::string> refusals_;
};

TRefusedFilms& RefusedFilms() {
  static TRefusedFilms films;
  return films;
}

}  // namespace

std::int64_t LoadedFilmTracks() { return loaded_film_tracks; }

std::unique_ptr<TCustomFrameList> CreateFrameList(TFilmManager& film, std::uint8_t type) {
  const std::uint8_t kind = type & kTrackTypeMask;
  if (kind >= kTrackTypeCount) return nullptr;
  const TFrameListCreator creator = Creators()[kind];
  return creator != nullptr ? creator(film) : nullptr;
}

TFrameListCreator SetFrameListCreator(std::uint8_t type, TFrameListCreator creator) {
  if (type >= kTrackTypeCount) return nullptr;
  return std::exchange(Creators()[type], creator);
}

TFilmManager::TFilmManager() = default;

TFilmManager::~TFilmManager() { Clear(); }

void TFilmManager::LoadFromFile(const std::string& name) {
  // The missing file's error still reaches the caller; the author learns which command named it.
  if (!GetScriptFiles().FileExists(name)) LogFileFault("film", name, FileFault::kNotInProject);
  TRefusedFilms& refused = RefusedFilms();
  if (const std::string* refusal = refused.Find(name)) {
    Clear();
    throw EFilmError(*refusal);
  }
  // The room the film had when it was refused: what it held then and what it could still take.
  std::int64_t room = 0;
  WithinMemoryBudget<EFilmError>(
      TMemoryScopeKind::kFilm,
      [&] {
        try {
          TMemoryStream stream(GetScriptFiles().ReadFile(name));
          LoadFromStream(stream, name);
        } catch (const std::bad_alloc&) {
          room = TMemoryScope::Innermost()->Held() + TMemoryScope::Room();
          throw;
        }
      },
      [&] {
        Clear();
        std::string text = name + ": more memory than the player gives one film";
        // Refused with at least half of what a film can ever have at hand, it asks for more than
        // that: so it will again, whatever else the player holds. Refused with less, the rest of
        // the player may have held the memory, and the file is read again next time.
        if (room >= std::min(kMaxScopeBytes, HeldBytesCap()) / 2) refused.Remember(name, text);
        return text;
      });
}

void TFilmManager::LoadFromStream(TStream& stream, const std::string& name) {
  Clear();
  stored_bytes_ = stream.Remaining();
  folder_ = FolderOfName(name);
  started_at_ = StartedByRunningCommand("film " + platform::Cp932ToUtf8(name));
  const ScopedScriptLocation loading(started_at_);
  short_read_ = false;

  char head[kFilmHeadBytes] = {};
  const std::size_t got = stream.Read(head, kFilmHeadBytes);
  if (got >= kFilmTagBytes && std::memcmp(head, kCinemaTag, kFilmTagBytes) == 0) {
    kind_ = 0;
  } else if (got >= kFilmTagBytes && std::memcmp(head, kMotionTag, kFilmTagBytes) == 0) {
    kind_ = 1;
  } else {
    LogLine("not a motion file: " + name);
    return;
  }
  const std::string digits(head + kFilmTagBytes, got - kFilmTagBytes);
  if (digits.size() != 3 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    throw EFilmError(name + ": '" + digits + "' is not a valid version number");
  }
  const std::int32_t v = std::stoi(digits);
  version_ = v;
  if (v < kOldestFilmVersion || v > kNewestFilmVersion) {
    LogLine("motion file of unknown version " + digits + ", read as the nearest known: " + name);
  }

  auto read_int = [&](std::int32_t& value) {
    if (!TryReadIntFromStream(stream, value)) short_read_ = true;
  };
  read_int(width_);
  read_int(height_);
  read_int(color_);
  if (v > 101) {
    if (!TryReadBoolFromStream(stream, relative_)) short_read_ = true;
  }
  if (v > 103) {
    read_int(origin_.x);
    read_int(origin_.y);
  }
  if (v > 105) {
    read_int(loop_start_);
    if (v <= 106) loop_start_ = Wrap32(std::int64_t{loop_start_} * 2);
  }
  std::int32_t count = 0;
  read_int(count);
  if (count > 0 && count > stream.Remaining() / kMinTrackBytes) {
    Clear();
    throw EFilmError(name + ": " + std::to_string(count) + " tracks do not fit in the file");
  }
  if (count > 0 && loaded_film_tracks + count > kMostLoadedFilmTracks) {
    throw EFilmError(name + ": its " + std::to_string(count) + " tracks and the " +
                     std::to_string(loaded_film_tracks) + " of the films loaded pass the " +
                     std::to_string(kMostLoadedFilmTracks) + " tracks films may hold at once");
  }
  for (std::int32_t i = 0; i < count; ++i) {
    std::uint8_t type = 0;
    if (!TryReadByteFromStream(stream, type)) {
      short_read_ = true;
      break;
    }
    std::unique_ptr<TCustomFrameList> track = CreateFrameList(*this, type);
    if (track == nullptr) {
      Clear();
      throw EFilmError(name + ": unknown track type " + std::to_string(type & kTrackTypeMask));
    }
    TCustomFrameList* added = AddTrack(std::move(track));
    added->LoadFromStream(stream, folder_, v);
  }
  if (short_read_) LogLine("motion file ends early: " + name);

  FixParents();
  for (std::size_t i = 0; i < tracks_.size(); ++i) tracks_[i]->Prepare();
  UpdateLength();
  counted_tracks_ = static_cast<std::int64_t>(tracks_.size());
  loaded_film_tracks += counted_tracks_;
}

void TFilmManager::Clear() {
  // Tracks are freed last to first, so a follower goes before the parent it reads from.
  while (!tracks_.empty()) tracks_.pop_back();
  loaded_film_tracks -= counted_tracks_;
  counted_tracks_ = 0;
  previous_wipe_ = nullptr;
  relative_ = false;
  origin_ = TPoint{};
  loop_start_ = 0;
  length_ = 0;
  timing_valid_ = false;
}

TCustomFrameList* TFilmManager::GetTrack(std::int64_t index) const {
  if (index < 0 || index >= static_cast<std::int64_t>(tracks_.size())) return nullptr;
  return tracks_[static_cast<std::size_t>(index)].get();
}

int TFilmManager::IndexOfTrack(const TCustomFrameList* track) const {
  for (std::size_t i = 0; i < tracks_.size(); ++i) {
    if (tracks_[i].get() == track) return static_cast<int>(i);
  }
  return -1;
}

TCustomFrameList* TFilmManager::AddTrack(std::unique_ptr<TCustomFrameList> track) {
  tracks_.push_back(std::move(track));
  timing_valid_ = false;
  return tracks_.back().get();
}

TCustomFrameList* TFilmManager::GetFirstTrack() const {
  for (const auto& track : tracks_) {
    if (track->GetStart() == 0) return track.get();
  }
  return nullptr;
}

bool TFilmManager::HasTransitions() const {
  return std::any_of(tracks_.begin(), tracks_.end(),
                     [](const auto& track) { return track->GetTypeId() == kWipeTrack || track->GetOtherPage(); });
}

void TFilmManager::FixParents() {
  // Parents by index; an index outside the list, the track's own, one the track cannot follow, or
  // one that closes a cycle gives none. Each walk up the chain stops at a track already known to
  // lead to a root, so the whole fix-up is linear however long the chains are.
  const auto count = static_cast<std::int64_t>(tracks_.size());
  std::vector<std::int64_t> parent(tracks_.size(), -1);
  std::int64_t refused = 0;
  std::string refusal;
  for (std::int64_t i = 0; i < count; ++i) {
    const TCustomFrameList& track = *tracks_[static_cast<std::size_t>(i)];
    const std::int64_t index = track.parent_index_;
    if (index < 0 || index >= count || index == i) continue;
    if (track.CanFollow(*tracks_[static_cast<std::size_t>(index)])) {
      parent[static_cast<std::size_t>(i)] = index;
    } else if (refused++ == 0) {
      // A box, particle, fire or tile after a transition would start at a size it has not got.
      refusal = "track " + std::to_string(i) + " of the film cannot follow track " + std::to_string(index) +
                ", which has no size to start it from, and plays on its own";
    }
  }
  if (refused > 1) refusal += "; so do " + std::to_string(refused - 1) + " more tracks";
  if (refused > 0) LogLine(refusal + " (" + DescribeScriptLocation(started_at_) + ")");
  constexpr std::int64_t kDone = -1;
  std::vector<std::int64_t> walk_of(tracks_.size(), 0);
  std::vector<std::int64_t> path;
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t walk = i + 1;
    path.clear();
    std::int64_t at = i;
    while (at >= 0 && walk_of[static_cast<std::size_t>(at)] == 0) {
      walk_of[static_cast<std::size_t>(at)] = walk;
      path.push_back(at);
      at = parent[static_cast<std::size_t>(at)];
    }
    if (at >= 0 && walk_of[static_cast<std::size_t>(at)] == walk) {
      // A cycle: the member latest in the list is the one whose parent closed it.
      const auto first = std::find(path.begin(), path.end(), at);
      const std::int64_t closer = *std::max_element(first, path.end());
      parent[static_cast<std::size_t>(closer)] = -1;
    }
    for (const std::int64_t visited : path) walk_of[static_cast<std::size_t>(visited)] = kDone;
  }
  for (std::size_t i = 0; i < tracks_.size(); ++i) {
    tracks_[i]->parent_ = parent[i] >= 0 ? tracks_[static_cast<std::size_t>(parent[i])].get() : nullptr;
  }
  timing_valid_ = false;
}

void TFilmManager::EnsureTiming() const {
  if (!timing_valid_) ComputeTiming();
}

void TFilmManager::ComputeTiming() const {
  // Parents never form a cycle (the fix-up and SetParent refuse them), so every walk ends at a
  // root or at a track done in this pass.
  ++timing_pass_;
  std::vector<TCustomFrameList*> chain;
  for (const auto& track : tracks_) track->cached_follower_ = nullptr;
  for (const auto& first : tracks_) {
    chain.clear();
    for (TCustomFrameList* at = first.get(); at != nullptr && at->timing_pass_ != timing_pass_; at = at->parent_) {
      chain.push_back(at);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      TCustomFrameList* track = *it;
      const TCustomFrameList* parent = track->parent_;
      track->cached_start_ = parent != nullptr ? parent->cached_start_ + parent->length_ : track->start_;
      track->cached_chain_first_ = parent != nullptr ? parent->cached_chain_first_ : track;
      track->cached_kind_chain_first_ =
          parent != nullptr && parent->GetTypeId() == track->GetTypeId() ? parent->cached_kind_chain_first_ : track;
      track->timing_pass_ = timing_pass_;
    }
  }
  for (auto it = tracks_.rbegin(); it != tracks_.rend(); ++it) {
    if ((*it)->parent_ != nullptr) (*it)->parent_->cached_follower_ = it->get();
  }
  wipe_last_ticks_.clear();
  for (const auto& track : tracks_) {
    if (track->GetTypeId() == kWipeTrack) wipe_last_ticks_.push_back(track->cached_start_ + track->length_ - 1);
  }
  std::sort(wipe_last_ticks_.begin(), wipe_last_ticks_.end());
  timing_valid_ = true;
}

void TFilmManager::UpdateLength() {
  if (tracks_.empty()) {
    length_ = 0;
    return;
  }
  std::int64_t longest = INT64_MIN;
  for (const auto& track : tracks_) longest = std::max(longest, track->GetEnd());
  length_ = ClampTo32(longest);
}

void TFilmManager::SetTime(std::int32_t t) {
  // Tracks make their components, and those load their files, long after the command that
  // started the film: a file they miss names the film and that command.
  const ScopedScriptLocation running(started_at_);
  // By index: a track's drawing may make components in the scene but never changes this list.
  for (std::size_t i = 0; i < tracks_.size(); ++i) tracks_[i]->DrawAt(t);
  TVornBaseList* scene = GetOwnerList();
  if (!direct_ && !IsHosted() && scene != nullptr) {
    int parity = 0;
    TCustomFrameList* active = GetActiveWipe(t, parity);
    if (active != nullptr) {
      const std::int64_t start = active->GetStart();
      TSceneTransition* transition =
          scene->SwitchLayer(parity, active->GetWipeType(), active->GetDirection(), active != previous_wipe_,
                             ClampTo32(std::int64_t{t} - start), active->GetLength());
      if (transition != nullptr) {
        transition->SetParam(0, active->GetWipeParam0());
        transition->SetParam(1, active->GetWipeParam1());
        transition->SetText(active->GetMaskName());
        transition->Start();
      }
    } else {
      scene->SwitchLayer(parity, 0, 0, previous_wipe_ != nullptr, 0, 0);
    }
    scene->GetBase(scene->GetActiveLayerIndex())->SortChildren();
    previous_wipe_ = active;
  }
  current_time_ = t;
}

TCustomFrameList* TFilmManager::GetActiveWipe(std::int32_t t, int& parity) const {
  parity = 0;
  TCustomFrameList* active = nullptr;
  for (const auto& track : tracks_) {
    if (track->GetTypeId() != kWipeTrack) continue;
    if (track->IsActiveAt(t)) {
      active = track.get();
    } else if (t >= track->GetEnd() - 1) {
      parity ^= 1;
    }
  }
  return active;
}

int TFilmManager::GetPageParity(std::int32_t t) const {
  EnsureTiming();
  const auto ended = std::upper_bound(wipe_last_ticks_.begin(), wipe_last_ticks_.end(), std::int64_t{t});
  return static_cast<int>((ended - wipe_last_ticks_.begin()) & 1);
}

void TFilmManager::Apply() {
  const ScopedScriptLocation running(started_at_);
  if (!direct_ && !IsHosted()) {
    SetSize(width_, height_);
    SetColor(color_);
  }
  for (std::size_t i = 0; i < tracks_.size(); ++i) {
    if (tracks_[i]->GetTypeId() == kSoundTrack) tracks_[i]->StartSound();
  }
}

void TFilmManager::SetSize(std::int32_t width, std::int32_t height) {
  width_ = width;
  height_ = height;
  if (TVornBaseList* scene = GetOwnerList()) {
    scene->SetWidth(width);
    scene->SetHeight(height);
  }
}

void TFilmManager::SetColor(std::int32_t color) {
  color_ = color;
  if (TVornBaseList* scene = GetOwnerList()) scene->SetColor(color);
}

void TFilmManager::SetTrackFlag(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  for (const auto& track : tracks_) track->SetPausedFlag(paused);
}

void TFilmManager::SetSoundEnabled(bool enabled) {
  sound_enabled_ = enabled;
  if (enabled) return;
  for (const auto& track : tracks_) {
    if (track->GetTypeId() != kSoundTrack) continue;
    track->PauseSound();
  }
}

void TFilmManager::CollectFiles(THashCollection& collection) const {
  for (const auto& track : tracks_) track->CollectFiles(collection);
}

TVornBaseList* TFilmManager::GetOwnerList() const {
  return static_cast<TVornBaseList*>(static_cast<TVornObject*>(owner_scene_.Get()));
}

void TFilmManager::SetOwnerList(TVornBaseList* scene) { owner_scene_ = TObjectHandle(scene); }

TVornControl* TFilmManager::GetHost() const {
  TScriptObject* object = host_.Get();
  return object != nullptr ? static_cast<TVornObject*>(object)->AsControl() : nullptr;
}

void TFilmManager::SetHost(TVornControl* host) { host_ = TObjectHandle(host); }

void TFilmManager::ApplyDirectPriority(std::int32_t track_priority) {
  if (target_ == nullptr) return;
  const std::int32_t priority = Wrap32(std::int64_t{base_priority_} + track_priority);
  target_->SetPriority(priority);
  wrote_priority_ = true;
  written_priority_ = priority;
  added_priority_ = track_priority;
}

void TFilmManager::SaveToStream(TStream& stream) const {
  stream.WriteBuffer(kind_ == 1 ? kMotionTag : kCinemaTag, kFilmTagBytes);
  const std::string version = std::to_string(kNewestFilmVersion);
  stream.WriteBuffer(version.data(), version.size());
  WriteIntToStream(stream, width_);
  WriteIntToStream(stream, height_);
  WriteIntToStream(stream, color_);
  WriteBoolToStream(stream, relative_);
  WriteIntToStream(stream, origin_.x);
  WriteIntToStream(stream, origin_.y);
  WriteIntToStream(stream, loop_start_);
  WriteIntToStream(stream, static_cast<std::int32_t>(tracks_.size()));
  for (const auto& track : tracks_) {
    WriteByteToStream(stream, track->GetTypeId());
    track->SaveToStream(stream, folder_);
  }
}

}  // namespace vorn
