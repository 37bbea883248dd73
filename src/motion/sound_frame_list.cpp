#include "motion/sound_frame_list.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "components/film_seam.h"
#include "components/scene_globals.h"
#include "components/vorn_base_list.h"
#include "components/vorn_sound.h"
#include "engine/script_files.h"
#include "foundation/hash_collection.h"
#include "foundation/clamp_int32.h"
#include "foundation/stream_encoding.h"
#include "foundation/vocabulary_codes.h"
#include "motion/film_manager.h"
#include "motion/film_paths.h"

namespace vorn {

namespace {

// Films up to this version stored volumes as attenuation, -10000 (silent) to 0 (full).
constexpr std::int32_t kLastVersionWithAttenuation = 107;
// A sound this far (ms) from the film's time is moved; anything closer is left to play on.
constexpr std::int64_t kSeekDistanceMs = 3000;

std::int32_t FromAttenuation(std::int32_t volume) { return volume / 10 + 1000; }

}  // namespace

std::int32_t TSoundFrame::GetWidth() const { return Owner().Film().GetWidth(); }
std::int32_t TSoundFrame::GetHeight() const { return Owner().Film().GetHeight(); }

TSoundFrameList::TSoundFrameList(TFilmManager& film) : TCustomFrameList(film) {
  AddFrame(std::make_unique<TSoundFrame>(*this));
}

TSoundFrameList::~TSoundFrameList() { ReleaseComponent(); }

std::string TSoundFrameList::GetSource() const {
  // The chain's first sound track holds it, unless a track of another kind leads the chain.
  const TSoundFrameList& first = ChainFirstSound();
  const TCustomFrameList* leader = first.GetParent();
  return leader != nullptr ? leader->GetSource() : first.source_;
}

void TSoundFrameList::SetSource(const std::string& value) {
  if (value == source_) return;
  source_ = value;
  ReleaseComponent();
}

std::int32_t TSoundFrameList::GetFromVolume() const {
  const TCustomFrameList* parent = GetParent();
  return parent != nullptr ? parent->GetToVolume() : from_volume_;
}

std::int32_t TSoundFrameList::GetFromBalance() const {
  const TCustomFrameList* parent = GetParent();
  return parent != nullptr ? parent->GetToBalance() : from_balance_;
}

void TSoundFrameList::SetPausedFlag(bool value) {
  if (value == paused_flag_) return;
  paused_flag_ = value;
  if (TVornSound* sound = OwnSound()) sound->SetPaused(value);
}

TVornSound* TSoundFrameList::OwnSound() const {
  return static_cast<TVornSound*>(static_cast<TVornObject*>(sound_.Get()));
}

TVornSound* TSoundFrameList::GetSound() {
  if (GetParent() == nullptr) return OwnSound();
  ReleaseComponent();
  const TSoundFrameList& first = ChainFirstSound();
  return first.GetParent() == nullptr ? first.OwnSound() : nullptr;
}

TSoundFrameList& TSoundFrameList::ChainFirstSound() const {
  // Tracks of one type are of one class.
  return static_cast<TSoundFrameList&>(GetKindChainFirst());
}

void TSoundFrameList::ReleaseComponent() {
  TVornSound* sound = OwnSound();
  sound_.Reset();
  if (sound != nullptr) sound->MarkDeleted();
}

void TSoundFrameList::PauseSound() {
  if (TVornSound* sound = OwnSound()) sound->SetPaused(true);
}

void TSoundFrameList::Prepare() {
  const std::string source = source_;
  SetSource({});
  SetSource(source);
}

void TSoundFrameList::CollectFiles(THashCollection& collection) {
  const std::string source = GetSource();
  if (source.empty() || collection.Find(source) != nullptr) return;
  if (GetScriptFiles().FileExists(source)) AddNamedItem(collection, source);
}

bool TSoundFrameList::RepeatsFor(std::int64_t sound_ms) const {
  // The track's length in ms, rounded half to even as the processor's default rounding does.
  const double track_ms = std::nearbyint(static_cast<double>(GetLength()) * kFilmTickMs);
  if (static_cast<double>(sound_ms) < track_ms) return true;
  // A track that runs to the film's end and holds the loop start keeps its sound going around.
  const std::int64_t start = GetStart();
  const std::int64_t end = GetEnd();
  const std::int64_t film_length = Film().GetLength();
  const std::int64_t loop_start = Film().GetLoopStart();
  return end >= film_length && loop_start >= start && loop_start < end && loop_start < film_length - 1 &&
         loop_start > 0;
}

void TSoundFrameList::StartSound() {
  if (GetSound() != nullptr) return;
  TSoundFrameList& first = ChainFirstSound();
  // A chain led by a track of another kind has no sound.
  if (first.GetParent() != nullptr) return;
  first.MakeSound();
}

void TSoundFrameList::MakeSound() {
  // In the main scene: a film's own scene may be freed while its sound still fades.
  TVornBaseList* scene = Bases;
  if (scene == nullptr) return;
  auto* sound = CreateObject<TVornSound>(*scene);
  sound_ = sound->Handle();
  sound->SetName(scene->MakeUniqueName(ComponentNamePrefix()));
  sound->SetSource(GetSource());
  sound->SetVolume(ClampToInt32(std::int64_t{GetFromVolume()} * Film().GetVolume() / 1000));
  // The length opens the file once: only here, never per frame.
  sound->SetRepeat(RepeatsFor(sound->GetCount()));
  sound->SetBalance(GetFromBalance());
  sound->SetPaused(true);
  sound->SetPlayState(LP_PLAY);
}

bool TSoundFrameList::DrawAt(std::int32_t t) {
  StartSound();
  if (t < last_time_ && Film().GetSoundEnabled()) {
    if (TVornSound* own = OwnSound()) own->SetPaused(true);
  }
  last_time_ = t;
  const std::int64_t start = GetStart();
  const std::int64_t chain_start = GetChainFirst().GetStart();
  const std::int64_t end = std::min<std::int64_t>(GetEnd(), std::int64_t{Film().GetLength()} - 1);
  TVornSound* sound = GetSound();
  if (start <= t && t < end) {
    if (sound == nullptr) return true;
    const std::int64_t i = t - start;
    const std::int32_t volume = Interpolate(volume_mode_, GetFromVolume(), to_volume_, i, GetLength());
    const std::int32_t balance = Interpolate(balance_mode_, GetFromBalance(), to_balance_, i, GetLength());
    sound->SetVolume(ClampToInt32(std::int64_t{volume} * Film().GetVolume() / 1000));
    sound->SetBalance(balance);
    if (!Film().GetSoundEnabled()) {
      sound->SetPaused(true);
      return true;
    }
    if (!sound->GetPaused() && sound->GetPlayState() != LP_STOP) {
      const std::int64_t wanted_ms = (t - chain_start) * 1000 / 60;
      if (std::llabs(std::int64_t{sound->GetIndex()} - wanted_ms) >= kSeekDistanceMs) {
        sound->SetIndex(ClampToInt32(wanted_ms));
      }
      return true;
    }
    sound->Replay();
    return true;
  }
  if (sound == nullptr || GetFollower() != nullptr) return false;
  // The chain has begun but this track has not: an earlier track is playing the sound.
  if (chain_start <= t && t < end) return false;
  sound->SetPaused(true);
  return false;
}

void TSoundFrameList::SaveToStream(TStream& stream, const std::string& folder) const {
  TCustomFrameList::SaveToStream(stream, folder);
  WriteStrToStream(stream, MakeFilmRelativePath(GetSource(), folder));
  WriteInt(stream, GetFromVolume());
  WriteInt(stream, to_volume_);
  WriteInt(stream, GetFromBalance());
  WriteInt(stream, to_balance_);
  WriteByteToStream(stream, volume_mode_);
  WriteByteToStream(stream, balance_mode_);
}

void TSoundFrameList::LoadFromStream(TStream& stream, const std::string& folder, std::int32_t version) {
  TCustomFrameList::LoadFromStream(stream, folder, version);
  std::string name;
  if (ReadStr(stream, name)) source_ = name.empty() ? name : ResolveFilmPath(name, folder);
  const bool attenuation = version <= kLastVersionWithAttenuation;
  if (ReadInt(stream, from_volume_) && attenuation) from_volume_ = FromAttenuation(from_volume_);
  if (ReadInt(stream, to_volume_) && attenuation) to_volume_ = FromAttenuation(to_volume_);
  ReadInt(stream, from_balance_);
  ReadInt(stream, to_balance_);
  ReadByte(stream, volume_mode_);
  ReadByte(stream, balance_mode_);
}

}  // namespace vorn
