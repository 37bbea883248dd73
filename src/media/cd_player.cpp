/*
 * Drives one CD drive through the platform device: a play list of entries, each naming a track by
 * its leading digits, is played entry by entry, each play spanning one track. The device reports a
 * play's end through post_notify on any thread, and the main thread then calls Notify to advance,
 * repeat or rewind the list. PollIfDue, called with a millisecond clock, runs Poll once per
 * kPollInterval; Poll refills the play list when a disc appears and clears it when the disc goes.
 */
#include "media/cd_player.h"

#include <algorithm>

namespace vorn {
namespace {

// Takes leading decimal digits and stops at the first non-digit or once the value passes 99: "7a"
// gives 7, "" gives 0, and "1234" gives 123.
std::int32_t EntryTrack(const std::string& entry) {
  std::int32_t track = 0;
  for (char c : entry) {
    if (c < '0' || c > '9' || track > 99) break;
    track = track * 10 + (c - '0');
  }
  return track;
}

}  // namespace

TCDP::TCDP(platform::CdDrives* drives, std::function<void()> post_notify)
    : cd_drives_(drives), post_notify_(std::move(post_notify)) {
  // The drive list is read once here, and Open's index points into it.
  if (cd_drives_ != nullptr) drives_ = cd_drives_->DriveList();
}

TCDP::~TCDP() { Close(); }

bool TCDP::Open(std::int32_t drive) {
  if (cd_drives_ == nullptr || drive < 0 || drive >= static_cast<std::int32_t>(drives_.size())) return false;
  device_ = cd_drives_->Open(drives_[static_cast<std::size_t>(drive)]);
  // The first PollIfDue after opening only starts the clock.
  poll_started_ = false;
  return device_ != nullptr;
}

void TCDP::Close() {
  // Stops a playing voice and its reader before the drive goes.
  if (device_) device_->Stop();
  device_.reset();
}

std::int32_t TCDP::Mode() { return device_ ? static_cast<std::int32_t>(device_->Mode()) : 4; }
bool TCDP::MediaPresent() { return device_ && device_->MediaPresent(); }
std::int32_t TCDP::TrackCount() { return device_ ? device_->TrackCount() : 0; }

std::int32_t TCDP::TrackLength(std::int32_t track) {
  if (!device_) return 0;
  const std::uint32_t length = device_->TrackLength(track);
  return platform::TmsfMinute(length) * 60 + platform::TmsfSecond(length);
}

std::uint32_t TCDP::Position() { return device_ ? device_->Position() : 0; }

std::int32_t TCDP::PositionInTrack() {
  const std::uint32_t position = Position();
  return platform::TmsfMinute(position) * 60 + platform::TmsfSecond(position);
}

void TCDP::PlayFrom(std::uint32_t position) {
  if (!device_) return;
  if (position == 0) position = device_->Position();
  const std::int32_t track = platform::TmsfTrack(position);
  if (track != current_track_) {
    current_track_ = track;
    if (OnSongChange) OnSongChange();
  }
  // Up to the last whole second before the track's end; a track of no length plays to its start.
  const std::int32_t last = std::max(0, TrackLength(track) - 1);
  // For a 185-second track, last is 184, so the play stops at minute 3, second 4.
  const std::uint32_t to = platform::Tmsf(track, last / 60, last % 60, 0);
  // The callback holds a copy of post_notify_ rather than this, and it may run on any thread.
  device_->Play(position, to, [notify = post_notify_] {
    if (notify) notify();
  });
}

void TCDP::PlayEntry(std::int32_t index) {
  if (index < 0 || index >= static_cast<std::int32_t>(PlayList.size())) return;
  play_index_ = index;
  PlayFrom(platform::Tmsf(EntryTrack(PlayList[static_cast<std::size_t>(index)]), 0, 0, 0));
}

void TCDP::PlayTrackAt(std::int32_t track, std::int32_t seconds) {
  if (!device_) return;
  seconds = std::max(0, seconds);
  PlayFrom(platform::Tmsf(track, seconds / 60, seconds % 60, 0));
}

void TCDP::Stop() {
  if (device_) device_->Stop();
}

void TCDP::SeekFirst() {
  play_index_ = 0;
  // An empty list rewinds to track 1. current_track_ is set without firing OnSongChange, so a
  // following PlayFrom of that track does not fire it either.
  const std::int32_t track = PlayList.empty() ? 1 : EntryTrack(PlayList.front());
  if (device_) device_->Seek(platform::Tmsf(track, 0, 0, 0));
  current_track_ = track;
}

void TCDP::Notify() {
  if (play_index_ + 1 < static_cast<std::int32_t>(PlayList.size())) {
    PlayEntry(play_index_ + 1);
  } else if (RepeatPlay) {
    SeekFirst();
    PlayFrom(platform::Tmsf(current_track_, 0, 0, 0));
  } else {
    SeekFirst();
  }
}

void TCDP::PollIfDue(std::uint32_t now) {
  if (!device_) return;
  if (!poll_started_) {
    poll_started_ = true;
    last_poll_ = now;
    return;
  }
  // The difference is unsigned, so a clock that wraps still counts: last 0xFFFFFF00 and now 0x10
  // give 272.
  if (now - last_poll_ < kPollInterval) return;
  last_poll_ = now;
  Poll();
}

void TCDP::Poll() {
  // Turns away a Poll reached again from OnCDExit or OnCDInsert while this one runs.
  if (busy_ || !device_) return;
  busy_ = true;
  if (present_) {
    if (!device_->MediaPresent()) {
      present_ = false;
      PlayList.clear();
      if (OnCDExit) OnCDExit();
    }
  } else {
    current_track_ = 1;
    // Without a disc, the drive is asked only on every kInsertPollEvery-th poll, which is 1.2 s
    // apart when polls come every 200 ms.
    if (++poll_count_ % kInsertPollEvery == 0 && device_->MediaPresent()) {
      present_ = true;
      play_index_ = 0;
      PlayList.clear();
      const std::int32_t count = device_->TrackCount();
      for (std::int32_t track = 1; track <= count; ++track) PlayList.push_back(std::to_string(track));
      if (OnCDInsert) OnCDInsert();
    }
  }
  busy_ = false;
}

}  // namespace vorn
