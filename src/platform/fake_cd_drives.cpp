/*
 * Simulates named CD drives on a VirtualClock. FakeCdDrives keeps each drive's state under one
 * mutex, and every device it opens shares that state and that mutex, so devices of one name see
 * each other's changes. Time moves only when the clock advances: each playing drive's position
 * then moves on, and its done callback runs once it reaches its end. While a device plays it also
 * joins the audio output as a voice whose samples tell the track and position being read.
 */
#include <algorithm>

#include "platform/cd_drive.h"

namespace vorn::platform {

struct FakeCdDrives::Drive {
  bool disc = false;
  bool door_open = false;
  std::vector<int> tracks;  // frames
  int opens = 0;
  bool playing = false;
  std::int64_t position = 0;  // absolute frame
  std::int64_t play_to = 0;
  std::uint64_t elapsed_ms = 0;
  std::int64_t play_from = 0;
  // The next output frame the drive's sound gives, in output frames from the disc's start.
  std::int64_t sound_at = 0;
  std::function<void()> done;

  std::int64_t TrackStart(int track) const {
    std::int64_t start = 0;
    // Tracks are lengths in frames; a track past the last gives the length of the whole disc.
    for (int i = 1; i < track && i <= static_cast<int>(tracks.size()); ++i) start += tracks[static_cast<std::size_t>(i - 1)];
    return start;
  }
  std::int64_t Absolute(std::uint32_t tmsf) const {
    const int track = std::max(1, TmsfTrack(tmsf));
    // With tracks of 750 and 1500 frames, track 2 at 0:00 frame 10 is absolute frame 760; a track
    // of 0 counts as track 1.
    return TrackStart(track) + (std::int64_t{TmsfMinute(tmsf)} * 60 + TmsfSecond(tmsf)) * kCdFramesPerSecond + TmsfFrame(tmsf);
  }
  std::uint32_t ToTmsf(std::int64_t absolute) const {
    int track = 1;
    std::int64_t start = 0;
    // The last track takes every frame past its start, so a position beyond the disc shows as a
    // late time in it, and a negative one clamps to its start.
    while (track < static_cast<int>(tracks.size()) && absolute >= start + tracks[static_cast<std::size_t>(track - 1)]) {
      start += tracks[static_cast<std::size_t>(track - 1)];
      ++track;
    }
    const std::int64_t within = std::max<std::int64_t>(0, absolute - start);
    const std::int64_t seconds = within / kCdFramesPerSecond;
    return Tmsf(track, static_cast<int>(seconds / 60), static_cast<int>(seconds % 60), static_cast<int>(within % kCdFramesPerSecond));
  }
};

namespace {

class FakeCdDevice final : public CdDevice, public AudioVoice {
 public:
  FakeCdDevice(std::mutex& mutex, std::shared_ptr<FakeCdDrives::Drive> drive, AudioOutput* audio)
      : mutex_(mutex), drive_(std::move(drive)), audio_(audio) {}
  ~FakeCdDevice() override { Stop(); }

  CdMode Mode() override {
    std::lock_guard lock(mutex_);
    if (drive_->door_open) return CdMode::kDoorOpen;
    if (!drive_->disc) return CdMode::kOther;
    return drive_->playing ? CdMode::kPlaying : CdMode::kStopped;
  }
  bool MediaPresent() override {
    std::lock_guard lock(mutex_);
    return drive_->disc && !drive_->door_open;
  }
  int TrackCount() override {
    std::lock_guard lock(mutex_);
    return drive_->disc && !drive_->door_open ? static_cast<int>(drive_->tracks.size()) : 0;
  }
  std::uint32_t TrackLength(int track) override {
    std::lock_guard lock(mutex_);
    if (!drive_->disc || track < 1 || track > static_cast<int>(drive_->tracks.size())) return 0;
    const int frames = drive_->tracks[static_cast<std::size_t>(track - 1)];
    const int seconds = frames / kCdFramesPerSecond;
    // A length, not a place, so the track field stays 0.
    return Tmsf(0, seconds / 60, seconds % 60, frames % kCdFramesPerSecond);
  }
  std::uint32_t Position() override {
    std::lock_guard lock(mutex_);
    if (!drive_->disc) return 0;
    return drive_->ToTmsf(drive_->position);
  }
  bool Play(std::uint32_t from, std::uint32_t to, std::function<void()> done) override {
    {
      std::lock_guard lock(mutex_);
      if (!drive_->disc || drive_->door_open || drive_->tracks.empty()) return false;
      drive_->position = drive_->play_from = drive_->Absolute(from);
      // An end before the start becomes the start itself, so the next clock advance ends the play
      // and runs done.
      drive_->play_to = std::max(drive_->position, drive_->Absolute(to));
      // The sound counts output frames, kCdSamplesPerFrame of them per disc frame, apart from the
      // clock-driven position.
      drive_->sound_at = drive_->play_from * kCdSamplesPerFrame;
      drive_->elapsed_ms = 0;
      drive_->playing = true;
      drive_->done = std::move(done);
    }
    // As the real drive's reader, the sound joins the output while a play lasts.
    if (audio_ != nullptr && !sounding_ && audio_->Open()) {
      audio_->AddVoice(*this);
      sounding_ = true;
    }
    return true;
  }
  void Stop() override {
    {
      std::lock_guard lock(mutex_);
      drive_->playing = false;
      drive_->done = nullptr;
    }
    // Clearing done first means a stopped play never reports as finished.
    Silence();
  }
  bool Seek(std::uint32_t to) override {
    {
      std::lock_guard lock(mutex_);
      if (!drive_->disc) return false;
      drive_->playing = false;
      drive_->done = nullptr;
      drive_->position = drive_->Absolute(to);
    }
    Silence();
    return true;
  }

  void Pull(std::int16_t* out, std::size_t frames) override {
    std::lock_guard lock(mutex_);
    FakeCdDrives::Drive& drive = *drive_;
    if (!drive.playing) return;
    // Frames past the play's end are left as the caller gave them.
    const std::int64_t end = drive.play_to * kCdSamplesPerFrame;
    for (std::size_t i = 0; i < frames && drive.sound_at < end; ++i, ++drive.sound_at) {
      const std::uint32_t at = drive.ToTmsf(drive.sound_at / kCdSamplesPerFrame);
      const std::int64_t within =
          (std::int64_t{TmsfMinute(at)} * 60 + TmsfSecond(at)) * kCdFramesPerSecond + TmsfFrame(at);
      // Left channel: the track times kFakeCdTrackStep; right: the disc frame within the track,
      // kept to 15 bits, so the sound itself shows what was read.
      out[2 * i] = static_cast<std::int16_t>(TmsfTrack(at) * FakeCdDrives::kFakeCdTrackStep);
      out[2 * i + 1] = static_cast<std::int16_t>(within & 0x7FFF);
    }
  }

 private:
  // Not under the drives' lock: taking the voice out waits for a pull, which takes that lock.
  void Silence() {
    if (!sounding_) return;
    audio_->RemoveVoice(*this);
    audio_->Close();
    sounding_ = false;
  }

  std::mutex& mutex_;
  std::shared_ptr<FakeCdDrives::Drive> drive_;
  AudioOutput* audio_;
  bool sounding_ = false;
};

}  // namespace

FakeCdDrives::FakeCdDrives(VirtualClock& clock, AudioOutput* audio) : clock_(clock), audio_(audio) {
  // The listener holds this, so it is removed in the destructor before the drives go.
  listener_ = clock_.AddAdvanceListener([this](std::uint32_t, std::uint32_t milliseconds) { Advance(milliseconds); });
}

FakeCdDrives::~FakeCdDrives() { clock_.RemoveAdvanceListener(listener_); }

void FakeCdDrives::AddDrive(const std::string& name) {
  std::lock_guard lock(mutex_);
  order_.push_back(name);
  // Each FakeCdDevice holds a reference to mutex_, so every device must be destroyed before these
  // drives.
  drives_[name] = std::make_shared<Drive>();
}

void FakeCdDrives::InsertDisc(const std::string& drive, std::vector<int> track_frames) {
  std::lock_guard lock(mutex_);
  // at throws std::out_of_range for a name never added, as do the other drive setters.
  Drive& state = *drives_.at(drive);
  state.disc = true;
  state.tracks = std::move(track_frames);
  state.position = 0;
}

void FakeCdDrives::RemoveDisc(const std::string& drive) {
  std::lock_guard lock(mutex_);
  Drive& state = *drives_.at(drive);
  state.disc = false;
  state.playing = false;
  state.done = nullptr;
  state.tracks.clear();
}

void FakeCdDrives::SetDoorOpen(const std::string& drive, bool open) {
  std::lock_guard lock(mutex_);
  Drive& state = *drives_.at(drive);
  state.door_open = open;
  if (open) {
    state.playing = false;
    state.done = nullptr;
  }
}

int FakeCdDrives::opens(const std::string& drive) const {
  std::lock_guard lock(mutex_);
  return drives_.at(drive)->opens;
}

std::vector<std::string> FakeCdDrives::DriveList() {
  std::lock_guard lock(mutex_);
  return order_;
}

std::unique_ptr<CdDevice> FakeCdDrives::Open(const std::string& drive) {
  std::lock_guard lock(mutex_);
  const auto found = drives_.find(drive);
  if (found == drives_.end()) return nullptr;
  // Every successful open counts, and the device shares the drive's state rather than copying it.
  ++found->second->opens;
  return std::make_unique<FakeCdDevice>(mutex_, found->second, audio_);
}

void FakeCdDrives::Advance(std::uint32_t milliseconds) {
  std::vector<std::function<void()>> finished;
  {
    std::lock_guard lock(mutex_);
    for (auto& [name, drive] : drives_) {
      if (!drive->playing) continue;
      drive->elapsed_ms += milliseconds;
      // Position comes from the total time since Play rather than adding per step, so rounding
      // never builds up; 2000 ms gives 2 * kCdFramesPerSecond frames past play_from.
      drive->position = std::min(drive->play_to, drive->play_from + static_cast<std::int64_t>(drive->elapsed_ms * kCdFramesPerSecond / 1000));
      if (drive->position < drive->play_to) continue;
      drive->playing = false;
      if (drive->done) finished.push_back(std::move(drive->done));
      drive->done = nullptr;
    }
  }
  // Callbacks run after the lock is released, so they may call into the drives or a device again
  // without deadlock.
  for (auto& done : finished) done();
}

}  // namespace vorn::platform
