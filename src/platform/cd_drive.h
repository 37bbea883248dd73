#pragma once

// Audio CDs: the drives Linux exposes, each opened as a device that reports its table of contents
// and plays a span of the disc. Positions are track, minute, second and frame (1/75 s), one byte
// each with the track lowest.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio_output.h"
#include "platform/clock.h"

namespace vorn::platform {

inline constexpr int kCdFramesPerSecond = 75;
// 2352-byte sectors of 44.1 kHz 16-bit stereo.
inline constexpr int kCdSamplesPerFrame = kAudioRate / kCdFramesPerSecond;

constexpr std::uint32_t Tmsf(int track, int minute, int second, int frame) {
  return static_cast<std::uint32_t>(track & 0xFF) | (static_cast<std::uint32_t>(minute & 0xFF) << 8) |
         (static_cast<std::uint32_t>(second & 0xFF) << 16) | (static_cast<std::uint32_t>(frame & 0xFF) << 24);
}
constexpr int TmsfTrack(std::uint32_t tmsf) { return static_cast<int>(tmsf & 0xFF); }
constexpr int TmsfMinute(std::uint32_t tmsf) { return static_cast<int>((tmsf >> 8) & 0xFF); }
constexpr int TmsfSecond(std::uint32_t tmsf) { return static_cast<int>((tmsf >> 16) & 0xFF); }
constexpr int TmsfFrame(std::uint32_t tmsf) { return static_cast<int>((tmsf >> 24) & 0xFF); }

// Drive modes as the player reports them.
enum class CdMode { kPlaying = 0, kStopped = 1, kSeeking = 3, kOther = 4, kDoorOpen = 5 };

// The CD line's level applied to a drive's sound: left, right 0..65535, mute.
class CdLineLevel {
 public:
  virtual ~CdLineLevel() = default;
  // Scales interleaved stereo samples in place.
  virtual void Apply(std::int16_t* samples, std::size_t frames) const = 0;
};

class CdDevice {
 public:
  virtual ~CdDevice() = default;
  virtual CdMode Mode() = 0;
  virtual bool MediaPresent() = 0;
  virtual int TrackCount() = 0;
  // The track's length as minute, second and frame (track byte 0); 0 for no such track.
  virtual std::uint32_t TrackLength(int track) = 0;
  virtual std::uint32_t Position() = 0;
  // Plays from `from` up to `to` (exclusive); `done` runs once, on any thread, when play reaches
  // `to`, never when it is stopped or replaced first.
  virtual bool Play(std::uint32_t from, std::uint32_t to, std::function<void()> done) = 0;
  virtual void Stop() = 0;
  virtual bool Seek(std::uint32_t to) = 0;
};

class CdDrives {
 public:
  virtual ~CdDrives() = default;
  // Device paths in order.
  virtual std::vector<std::string> DriveList() = 0;
  // Null when the drive cannot be opened.
  virtual std::unique_ptr<CdDevice> Open(const std::string& drive) = 0;
};

// libcdio: the drives' tables of contents, and digital extraction on a reader thread into a voice
// of the shared output, scaled by the CD line.
class LibcdioDrives final : public CdDrives {
 public:
  LibcdioDrives(AudioOutput* audio, const CdLineLevel* level) : audio_(audio), level_(level) {}
  std::vector<std::string> DriveList() override;
  std::unique_ptr<CdDevice> Open(const std::string& drive) override;

 private:
  AudioOutput* audio_;
  const CdLineLevel* level_;
};

// Headless: scripted drives with their discs, played on the virtual clock. With an output, a
// playing drive's sound goes into it: each frame's left samples hold the track number times
// kFakeCdTrackStep, its right samples the CD frame within the track (wrapping at 32768).
class FakeCdDrives final : public CdDrives {
 public:
  static constexpr int kFakeCdTrackStep = 100;

  explicit FakeCdDrives(VirtualClock& clock, AudioOutput* audio = nullptr);
  ~FakeCdDrives() override;

  void AddDrive(const std::string& name);
  // Track lengths in frames; an empty list is a disc without tracks.
  void InsertDisc(const std::string& drive, std::vector<int> track_frames);
  void RemoveDisc(const std::string& drive);
  void SetDoorOpen(const std::string& drive, bool open);
  int opens(const std::string& drive) const;

  std::vector<std::string> DriveList() override;
  std::unique_ptr<CdDevice> Open(const std::string& drive) override;

  struct Drive;

 private:
  void Advance(std::uint32_t milliseconds);

  VirtualClock& clock_;
  AudioOutput* audio_;
  int listener_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> order_;
  std::map<std::string, std::shared_ptr<Drive>> drives_;
};

}  // namespace vorn::platform
