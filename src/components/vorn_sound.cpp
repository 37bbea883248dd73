/*
 * Drives one media item per sound. OpenItem takes the item from the manager for the source's kind,
 * and SetPlayState decides whether to open, play, pause, fade in, fade out or release it. Tick,
 * called repeatedly, rewinds repeating items, posts the end event and advances the fade.
 * position_, paused_ and ended_ serve both an open item and the next open, so setters update the
 * field first and touch the item only when one is open. A fade object holds the item pointer, so
 * each path that gives the item back resets the fade first. Loading rebuilds the item by calling
 * SetSource and SetPlayState in a fixed order.
 */
#include "components/vorn_sound.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "components/saved_records.h"
#include "components/sound_managers.h"
#include "components/timer_list.h"
#include "components/vorn_base_list.h"
#include "engine/project.h"
#include "foundation/clamp_int32.h"
#include "foundation/script_faults.h"
#include "foundation/stream_encoding.h"
#include "foundation/vocabulary_codes.h"
#include "media/media_manager.h"
#include "media/midi_items.h"

namespace vorn {

namespace {

// Level handed to an item for silence, and the floor of MappedLevel for non-MIDI items.
constexpr std::int32_t kSilentLevel = -10000;
// Balance range on either side, enforced by SetBalance.
constexpr std::int32_t kBalanceLimit = 10000;
// A one-shot sound at most this long (ms) that was saved while playing comes back stopped.
constexpr std::int32_t kLongestForgottenSound = 2999;
// The byte 0x01 makes the renamed sound a system object, which is never saved.
constexpr char kScrapPrefix[] = "\x01SCRAP_";

bool IsMidi(const TDMediaItem* item) { return dynamic_cast<const TMidiItem*>(item) != nullptr; }

// Gives a temporary item back to its manager however the reading ends.
class TTemporaryItem {
 public:
  TTemporaryItem(TMediaManager& manager, TDMediaItem* item) : manager_(manager), item_(item) {}
  ~TTemporaryItem() {
    if (item_ != nullptr) manager_.Remove(item_);
  }
  TTemporaryItem(const TTemporaryItem&) = delete;
  TTemporaryItem& operator=(const TTemporaryItem&) = delete;
  TDMediaItem* get() const { return item_; }

 private:
  TMediaManager& manager_;
  TDMediaItem* item_;
};

}  // namespace

// MIDI maps linearly and is only clamped to 32 bits: volume 500 gives -5000, volume 1000 gives 0
// and volume 1200 gives 2000. Other items map to half that range: 500 gives -2500, and 1200 gives
// 1000, which is capped to 0. Anything at -5000 or below, such as volume 0, drops straight to the
// silent -10000.
std::int32_t TVornSound::MappedLevel(std::int32_t volume, bool midi) {
  if (midi) return ClampToInt32(std::int64_t{volume} * 10 - 10000);
  const std::int64_t level = std::int64_t{volume} * 5 - 5000;
  if (level <= -5000) return kSilentLevel;
  return level > 0 ? 0 : static_cast<std::int32_t>(level);
}

std::int32_t TVornSound::ItemLevel() const { return MappedLevel(volume_, IsMidi(item_)); }

void TVornSound::Destroying() {
  // The item is silenced before it is given back.
  if (item_ != nullptr) item_->SetVolume(kSilentLevel);
  fade_.reset();
  ReleaseItem();
  TVornComponent::Destroying();
}

void TVornSound::ReleaseItem() {
  // The fade points at the item: it goes first.
  fade_.reset();
  TDMediaItem* item = std::exchange(item_, nullptr);
  ReleaseSoundItem(item);
}

void TVornSound::SetSource(const std::string& value) {
  if (value == source_) return;
  // The new source starts stopped at the beginning, not paused, with no end pending. The old item
  // is released rather than reused.
  ReleaseItem();
  source_ = value;
  play_state_ = LP_STOP;
  paused_ = 0;
  position_ = 0;
  ended_ = 0;
}

std::int32_t TVornSound::GetIndex() const { return item_ != nullptr ? item_->GetPosition() : 0; }

void TVornSound::SetIndex(std::int32_t value) {
  // Kept for the next open when no item exists; OpenItem applies it.
  position_ = value;
  if (item_ == nullptr) return;
  item_->SetPosition(value);
  // Moving the position clears the end flag, so the end event can fire again. An unpaused item
  // that had stopped is started again.
  ended_ = 0;
  if (paused_ == 0 && !item_->IsPlaying()) item_->Play();
}

std::int32_t TVornSound::GetCount() const {
  if (item_ != nullptr) return item_->GetLength();
  if (!ProjectCheckFile(source_)) return 0;
  TMediaManager* manager = SoundManager(SoundManagerKindOf(source_));
  if (manager == nullptr) return 0;
  // Opens a throwaway item only to read its length; TTemporaryItem removes it when this returns.
  const TTemporaryItem temporary(*manager, manager->Add(source_));
  return temporary.get() != nullptr ? temporary.get()->GetLength() : 0;
}

void TVornSound::SetRepeat(bool value) {
  repeat_ = value ? 1 : 0;
  if (item_ == nullptr) return;
  item_->SetAutoRepeat(value);
  // Turning repeat on at the last millisecond rewinds, so the sound does not stay at its end. For
  // a 4000 ms item at 3999, the position goes to 0.
  if (value && paused_ == 0 && std::int64_t{item_->GetPosition()} >= std::int64_t{item_->GetLength()} - 1) {
    item_->SetPosition(0);
    ended_ = 0;
  }
}

void TVornSound::SetPaused(bool value) {
  if (value == (paused_ != 0)) return;
  paused_ = value ? 1 : 0;
  ApplyPauseState();
}

void TVornSound::SetAniPaused(bool value) {
  if (value == (ani_paused_ != 0)) return;
  ani_paused_ = value ? 1 : 0;
  ApplyPauseState();
}

void TVornSound::SetVolume(std::int32_t value) {
  if (value == volume_) return;
  volume_ = value;
  if (item_ != nullptr) item_->SetVolume(ItemLevel());
}

void TVornSound::SetBalance(std::int32_t value) {
  // For example, 15000 becomes 10000 and -20000 becomes -10000, so equal clamped values are not
  // sent again.
  value = std::clamp(value, -kBalanceLimit, kBalanceLimit);
  if (value == balance_) return;
  balance_ = value;
  if (item_ != nullptr) item_->SetPan(balance_);
}

bool TVornSound::GetPlaying() const { return item_ != nullptr && item_->IsPlaying(); }

// The fade-in targets the level for the current volume and runs over the delay; the mixer object
// keeps the raw item pointer.
void TVornSound::StartFadeIn() {
  auto fade = std::make_unique<TVornMixerFadein>();
  fade->item = item_;
  fade->to_level = ItemLevel();
  fade->duration = delay_;
  fade_ = std::move(fade);
}

void TVornSound::ApplyPauseState() {
  if (item_ == nullptr) return;
  // Either pause flag pauses and silences the item. Only when both are clear does it resume, with
  // a fade-in in LP_PLAYFADE and at the full mapped level otherwise.
  if (paused_ != 0 || ani_paused_ != 0) {
    item_->Pause();
    item_->SetVolume(kSilentLevel);
  } else if (play_state_ == LP_PLAYFADE) {
    StartFadeIn();
  } else {
    item_->SetVolume(ItemLevel());
    item_->Play();
  }
}

bool TVornSound::OpenItem() {
  // CD track names skip the project file check. A missing file is logged unless the source is
  // empty, and with auto scrap the sound marks itself deleted.
  if (!IsCdTrackName(source_) && !ProjectCheckFile(source_)) {
    if (!source_.empty()) LogFileFault("sound", source_, FileFault::kNotInProject);
    if (auto_scrap_ != 0) MarkDeleted();
    return false;
  }
  TMediaManager* manager = SoundManager(SoundManagerKindOf(source_));
  if (manager == nullptr) return false;
  item_ = manager->Add(source_);
  if (item_ == nullptr) return false;
  item_->SetPan(balance_);
  if (position_ > 0) item_->SetPosition(position_);
  return true;
}

void TVornSound::SetPlayState(std::int32_t state) {
  // Each state change cancels a running fade and clears the end flag.
  fade_.reset();
  ended_ = 0;
  play_state_ = static_cast<std::uint8_t>(state);
  // A fade with no positive delay is a plain play.
  if (play_state_ == LP_PLAYFADE && delay_ <= 0) play_state_ = LP_PLAY;
  if (play_state_ == LP_PLAY || play_state_ == LP_PLAYFADE) {
    // With an item already open, a play state only records the state; only a fresh open continues
    // into the switch. A failed open returns with the play state still set.
    if (item_ != nullptr || !OpenItem()) return;
  }
  switch (play_state_) {
    case LP_STOP:
      // Stopping rewinds and marks the sound deleted only when an item was open.
      if (item_ != nullptr) {
        ReleaseItem();
        position_ = 0;
        MarkDeleted();
      }
      break;
    case LP_PLAY:
      item_->SetAutoRepeat(repeat_ != 0);
      item_->SetVolume(ItemLevel());
      if (paused_ != 0) {
        item_->Pause();
      } else {
        item_->Play();
      }
      // The position is applied after Play or Pause, in addition to the one set in OpenItem.
      if (position_ > 0) item_->SetPosition(position_);
      break;
    case LP_PLAYFADE:
      item_->SetAutoRepeat(repeat_ != 0);
      if (paused_ == 0) StartFadeIn();
      break;
    case LP_STOPFADE:
      if (item_ == nullptr) {
        MarkDeleted();
        break;
      }
      {
        auto fade = std::make_unique<TVornMixerFadeout>();
        fade->item = item_;
        fade->duration = delay_;
        fade_ = std::move(fade);
      }
      position_ = 0;
      // Renamed so the fading sound is not saved; Tick reports it finished once the fade-out ends.
      SetName(kScrapPrefix + GetName());
      break;
    default:
      break;
  }
}

void TVornSound::Replay() {
  position_ = 0;
  paused_ = 0;
  // Opens the item when needed. The fade that call may start is dropped next, and the restart is
  // done here explicitly.
  SetPlayState(LP_PLAYFADE);
  if (item_ == nullptr) return;
  fade_.reset();
  if (delay_ <= 0) {
    item_->SetVolume(ItemLevel());
    item_->SetPosition(0);
    if (!item_->IsPlaying()) item_->Play();
  } else {
    // With a delay, the item is paused and silenced at position 0 before the fade-in is set up.
    item_->Pause();
    item_->SetVolume(kSilentLevel);
    item_->SetPosition(0);
    StartFadeIn();
  }
}

bool TVornSound::Tick() {
  bool finished = false;
  if (item_ != nullptr && item_->IsEnd()) {
    if (repeat_ != 0) {
      // A repeating item is rewound by hand each time it reports its end.
      item_->SetPosition(0);
    } else {
      // Several kinds of item keep reporting their end: the event goes out once per end.
      const bool already_ended = ended_ != 0;
      ended_ = 1;
      if (auto_scrap_ != 0) {
        // With auto scrap, an unrepeated end reports finished on every tick that the item is at
        // its end.
        finished = true;
      } else if (!already_ended) {
        if (TVornBaseList* scene = GetOwner()) {
          TTimerList& queue = scene->Events();
          if (CanPostEvent(queue, *this, on_play_end_, PR_ONPLAYEND, TPostKind::kPlain)) {
            queue.PostEvent(this, on_play_end_, nullptr, PR_ONPLAYEND);
          }
        }
      }
    }
  }
  if (fade_ != nullptr) {
    // Checked before Step, because the fade is reset once it completes.
    const bool fading_out = dynamic_cast<const TVornMixerFadeout*>(fade_.get()) != nullptr;
    if (fade_->Step()) {
      fade_.reset();
      if (fading_out) finished = true;
    }
  }
  return finished;
}

std::uint8_t TVornSound::StoredPlayState() const {
  // The item's own length: asking GetCount here could open the whole file, or ask for a disc.
  const std::int32_t length = item_ != nullptr ? item_->GetLength() : 0;
  // An unrepeated sound of at most 2999 ms that is playing is saved as stopped. For example, a
  // 2500 ms one-shot in LP_PLAY is stored as LP_STOP, while a 3000 ms one keeps LP_PLAY.
  if (repeat_ != 0 || length > kLongestForgottenSound || play_state_ == LP_STOP || play_state_ == LP_STOPFADE) {
    return play_state_;
  }
  return LP_STOP;
}

std::int64_t TVornSound::SavedRecordBytes() const {
  return TVornComponent::SavedRecordBytes() + SavedTextBytes(source_) + SavedTextBytes(on_play_end_);
}

void TVornSound::SaveClassFields(TStream& stream) const {
  TVornComponent::SaveClassFields(stream);
  WriteStrToStream(stream, source_);
  WriteByteToStream(stream, repeat_);
  WriteByteToStream(stream, auto_scrap_);
  WriteByteToStream(stream, paused_);
  WriteByteToStream(stream, ani_paused_);
  WriteByteToStream(stream, ended_);
  WriteIntToStream(stream, volume_);
  WriteIntToStream(stream, balance_);
  WriteIntToStream(stream, delay_);
  // The live position of an open item is written; without an item, 0 is written rather than
  // position_.
  WriteIntToStream(stream, item_ != nullptr ? item_->GetPosition() : 0);
  WriteByteToStream(stream, StoredPlayState());
  WriteStrToStream(stream, on_play_end_);
  WriteByteToStream(stream, rewind_on_load_);
  WriteByteToStream(stream, mute_on_load_);
}

void TVornSound::LoadClassFields(TStream& stream, std::int32_t version) {
  TVornComponent::LoadClassFields(stream, version);
  const std::string source = ReadStrFromStream(stream);
  repeat_ = ReadByteFromStream(stream);
  auto_scrap_ = ReadByteFromStream(stream);
  const std::uint8_t paused = ReadByteFromStream(stream);
  const std::uint8_t ani_paused = ReadByteFromStream(stream);
  const std::uint8_t ended = ReadByteFromStream(stream);
  volume_ = ReadIntFromStream(stream);
  balance_ = ReadIntFromStream(stream);
  const std::int32_t delay = ReadIntFromStream(stream);
  const std::int32_t position = ReadIntFromStream(stream);
  const std::uint8_t state = ReadByteFromStream(stream);
  on_play_end_ = ReadStrFromStream(stream);
  // Older records lack these bytes and load them as off.
  rewind_on_load_ = version >= kFirstVersionWithRewindOnLoad ? ReadByteFromStream(stream) : 0;
  mute_on_load_ = version >= kFirstVersionWithMuteOnLoad ? ReadByteFromStream(stream) : 0;

  if (mute_on_load_ != 0) volume_ = 0;
  // Reopening must not fade: the delay waits aside until the sound is open again.
  delay_ = 0;
  // SetSource resets paused_, position_ and ended_, so the loaded values are assigned only after
  // it.
  SetSource(source);
  position_ = rewind_on_load_ != 0 ? 0 : position;
  paused_ = paused;
  ani_paused_ = ani_paused;
  ended_ = ended;
  // A sound saved mid fade-out is opened with a plain play first, while the delay is still 0. The
  // SetPlayState below then has an item to fade out over the loaded delay.
  if (state == LP_STOPFADE) SetPlayState(LP_PLAY);
  delay_ = delay;
  // An ended sound keeps its play state without opening an item, so it does not start again.
  if (ended != 0) {
    play_state_ = state;
  } else {
    SetPlayState(state);
  }
  // SetPlayState pauses only for paused_; this also covers ani_paused_ and silences the item.
  if (paused_ != 0 || ani_paused_ != 0) ApplyPauseState();
}

}  // namespace vorn
