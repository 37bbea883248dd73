/*
 * Plays one CD track per named sound through a single shared CD player. Items take the drive in
 * turn: Prepare makes an item the manager's current one and narrows the play list to its track,
 * and only the current item touches the player or the mixer. The manager opens the drive on first
 * need, searching only once, then finds the first CD-type mixer connection and saves its levels.
 * An item's volume scales those saved levels, and ApplyVolume writes them back unchanged.
 */
#include "media/cdda_items.h"

#include <algorithm>

namespace vorn {
namespace {

// An item volume at or below this is silent, while a volume of 0 passes the line's saved level
// through.
constexpr std::int32_t kSilentVolume = -5000;
constexpr std::size_t kTrackNameOffset = 3;

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

}  // namespace

std::optional<std::int32_t> CdTrackOfName(const std::string& name) {
  // Takes one or two digits after the first three characters, which are not examined: "CD_5" gives
  // 5, "CD_12" gives 12, and "CD_0" and "CD_123" give nothing.
  if (name.size() <= kTrackNameOffset || name.size() > kTrackNameOffset + 2) return std::nullopt;
  std::int32_t track = 0;
  for (std::size_t i = kTrackNameOffset; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    track = track * 10 + (name[i] - '0');
  }
  if (track < 1 || track > 99) return std::nullopt;
  return track;
}

// track_ is read from name_, not from the moved-from parameter; name_ is declared first, so it is
// already set.
TCddaItem::TCddaItem(TCddaManager& manager, std::string name)
    : TDMediaItem(&manager), cdda_manager_(manager), name_(std::move(name)), track_(CdTrackOfName(name_)) {}

TCddaItem::~TCddaItem() {
  // Only the current item stops and closes the drive, and it clears current so that the manager
  // keeps no pointer to it.
  if (!IsCurrent()) return;
  TCDP& cdp = cdda_manager_.cdp();
  if (cdp.Mode() == 0) cdp.Stop();
  cdp.Close();
  cdda_manager_.set_current(nullptr);
}

bool TCddaItem::IsCurrent() const { return cdda_manager_.current() == this; }

void TCddaItem::Prepare() {
  if (!track_) return;
  TCDP& cdp = cdda_manager_.cdp();
  if (cdp.Mode() == 0) cdp.Stop();
  cdda_manager_.set_current(this);
  if (!cdp.IsOpen()) {
    if (cdp.drives().empty()) return;
    cdda_manager_.OpenDrive();
    if (!cdp.IsOpen()) return;
  }
  // When the track lies past the disc's last one, the item is left not current, so Play returns
  // without playing.
  if (cdp.TrackCount() < *track_) {
    cdda_manager_.set_current(nullptr);
    return;
  }
  cdp.RepeatPlay = repeat_;
  // With a one-entry list, PlayEntry(0) plays this track, and Notify at its end repeats it or
  // rewinds to it.
  cdp.PlayList = {std::to_string(*track_)};
  length_ = cdp.TrackLength(*track_) * 1000;
}

void TCddaItem::Play() {
  if (!cdda_manager_.active()) {
    // While the manager is not active, only resume_mark is set and the drive is left alone.
    resume_mark = true;
    paused_ = false;
    return;
  }
  // A name without a track, or a track the disc lacks, plays nothing.
  if (!track_) return;
  TCDP& cdp = cdda_manager_.cdp();
  if (!IsCurrent()) Prepare();
  if (!IsCurrent() || !cdp.IsOpen()) return;
  cdp.PlayEntry(0);
  // PlayEntry(0) starts at the track's beginning; a saved position then restarts the play there.
  if (saved_seconds_ > 0) cdp.PlayTrackAt(*track_, saved_seconds_);
  // Applies this item's volume now that it is current; SetVolume does nothing for an item that is
  // not.
  SetVolume(GetVolume());
  paused_ = false;
}

void TCddaItem::Pause() {
  TCDP& cdp = cdda_manager_.cdp();
  if (IsCurrent() && cdp.Mode() == 0) {
    // Steps one second back from the stop point: paused at 0:42, the track resumes at 0:41.
    saved_seconds_ = std::max(0, cdp.PositionInTrack() - 1);
    cdp.Stop();
  }
  paused_ = true;
}

bool TCddaItem::IsPlaying() { return IsCurrent() && cdda_manager_.cdp().Mode() == 0; }

// A paused track has stopped the drive too, yet has not ended.
bool TCddaItem::IsEnd() { return IsCurrent() && !paused_ && cdda_manager_.cdp().Mode() == 1; }

std::int32_t TCddaItem::GetLength() {
  // A length of 0 means not yet known, so a drive or disc that is missing now is asked again on
  // the next call.
  if (length_ == 0 && track_) {
    TCDP& cdp = cdda_manager_.cdp();
    if (!cdp.IsOpen()) cdda_manager_.OpenDrive();
    if (cdp.IsOpen() && cdp.TrackCount() >= *track_) length_ = cdp.TrackLength(*track_) * 1000;
  }
  return length_;
}

std::int32_t TCddaItem::GetPosition() {
  TCDP& cdp = cdda_manager_.cdp();
  return IsCurrent() && cdp.IsOpen() ? cdp.PositionInTrack() * 1000 : 0;
}

void TCddaItem::SetPosition(std::int32_t milliseconds) {
  // Keeps whole seconds only: 2500 ms gives 2, and a negative value gives 0.
  const std::int32_t seconds = std::max(0, milliseconds / 1000);
  TCDP& cdp = cdda_manager_.cdp();
  if (IsCurrent() && cdp.IsOpen() && !paused_ && track_) {
    cdp.PlayTrackAt(*track_, seconds);
  } else {
    saved_seconds_ = seconds;
  }
}

void TCddaItem::SetAutoRepeat(bool repeat) {
  repeat_ = repeat;
  if (IsCurrent() && cdda_manager_.cdp().IsOpen()) cdda_manager_.cdp().RepeatPlay = repeat;
}

void TCddaItem::SetVolume(std::int32_t volume) {
  volume_ = volume;
  if (!IsCurrent() || !cdda_manager_.cdp().IsOpen() || !cdda_manager_.line_known()) return;
  // level runs from 0 to 5000 for volumes up to 0 and goes higher above that; it is 64-bit because
  // a large volume times a saved level can exceed 32 bits.
  const std::int64_t level = std::int64_t{std::max(volume, kSilentVolume)} - kSilentVolume;
  const auto scale = [level](std::int32_t saved) {
    // For volume -2500 and saved 40000: 2500 * 40000 / 5000 = 20000. A negative saved value counts
    // as 0, and the result is clamped to 0..65535.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(level * std::max(0, saved) / -kSilentVolume, 0, 65535));
  };
  cdda_manager_.mixer().SetVolume(cdda_manager_.line_destination(), cdda_manager_.line_source(), cdda_manager_.saved_mute(),
                                  scale(cdda_manager_.saved_right()), scale(cdda_manager_.saved_left()));
}

TCddaManager::TCddaManager(TCddaManagerContext context) : context_(std::move(context)) {
  cdp_ = std::make_unique<TCDP>(context_.drives, context_.post_notify);
  cdp_->TimeMode = TCDPTimeMode::cdpTrackPast;
  // Poll fills the play list with every track of a new disc before firing this; Inserted narrows
  // it back to the current item's track.
  cdp_->OnCDInsert = [this] { Inserted(); };
  mixer_ = std::make_unique<TAudioMixer>(context_.mixers);
}

TCddaManager::~TCddaManager() {
  ApplyVolume();
  // From here no item counts as current, so an item's destructor leaves the player alone.
  current_ = nullptr;
  if (cdp_->IsOpen()) cdp_->Close();
  cdp_.reset();
  FreeItems();
}

TDMediaItem* TCddaManager::Add(const std::string& name) { return Append(std::make_unique<TCddaItem>(*this, name)); }

void TCddaManager::Inserted() {
  if (current_ != nullptr && current_->track()) cdp_->PlayList = {std::to_string(*current_->track())};
}

void TCddaManager::ApplyVolume() {
  if (line_known()) mixer_->SetVolume(line_destination_, line_source_, saved_mute_, saved_right_, saved_left_);
}

void TCddaManager::ReadVolume() {
  if (!line_known()) return;
  const TMixerVolume volume = mixer_->GetVolume(line_destination_, line_source_);
  saved_left_ = volume.left;
  saved_right_ = volume.right;
  saved_mute_ = volume.mute;
}

void TCddaManager::OpenDrive() {
  if (cdp_->IsOpen()) return;
  if (drive_choice_ >= 0) {
    cdp_->Open(drive_choice_);
    return;
  }
  if (drive_choice_ == -2) return;
  drive_choice_ = -2;
  std::optional<std::string> configured;
  if (context_.key_store != nullptr) configured = context_.key_store->ReadString("Software\\" + context_.registry_key, "CDDrive");
  // A one-character value gets a colon appended before it is compared with drive names; an absent
  // or empty value lets every drive be tried.
  if (configured && configured->size() == 1) *configured += ':';
  const std::vector<std::string>& drives = cdp_->drives();
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(drives.size()); ++i) {
    if (configured && !configured->empty() && !SameIgnoringCase(*configured, drives[static_cast<std::size_t>(i)])) continue;
    // Keeps the first matching drive that opens with at least one track; each other drive tried is
    // closed again.
    if (cdp_->Open(i) && cdp_->TrackCount() > 0) {
      drive_choice_ = i;
      break;
    }
    cdp_->Close();
  }
  if (drive_choice_ >= 0) FindLine();
}

void TCddaManager::FindLine() {
  for (std::int32_t device = 0; device < mixer_->device_count(); ++device) {
    // Selects each device in turn; on a match the loop returns with that device still selected,
    // and later volume calls go to it.
    mixer_->SetMixerId(device);
    const auto& destinations = mixer_->destinations();
    for (std::size_t d = 0; d < destinations.size(); ++d) {
      const auto& connections = destinations[d].connections;
      for (std::size_t s = 0; s < connections.size(); ++s) {
        if (connections[s].component_type != platform::mixer::kComponentSourceCompactDisc) continue;
        line_destination_ = static_cast<std::int32_t>(d);
        line_source_ = static_cast<std::int32_t>(s);
        ReadVolume();
        return;
      }
    }
  }
}

void TCddaManager::Notify() { cdp_->Notify(); }

void TCddaManager::Poll(std::uint32_t now) { cdp_->PollIfDue(now); }

}  // namespace vorn
