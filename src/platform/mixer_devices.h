#pragma once

// Mixer devices: each has destination lines, each destination its source lines, each line its
// controls (volume, mute, and list controls choosing which sources feed a destination). The real
// back end is the player's own software mixer, whose one source line scales the CD sound; the
// desktop's mixer is never touched.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/cd_drive.h"

namespace vorn::platform {

namespace mixer {
inline constexpr std::uint32_t kComponentDestinationSpeakers = 0x0004;
inline constexpr std::uint32_t kComponentSourceCompactDisc = 0x1005;
inline constexpr std::uint32_t kComponentSourceWave = 0x1008;
inline constexpr std::uint32_t kControlVolume = 0x50030001;
inline constexpr std::uint32_t kControlMute = 0x20010002;
inline constexpr std::uint32_t kControlMixer = 0x71010001;
inline constexpr std::uint32_t kControlMux = 0x70010001;
inline constexpr std::uint32_t kControlClassMask = 0xF0000000;
inline constexpr std::uint32_t kControlClassList = 0x70000000;
inline constexpr std::uint32_t kFlagUniform = 0x00000001;
inline constexpr std::uint32_t kFlagMultiple = 0x00000002;
inline constexpr std::uint32_t kFlagDisabled = 0x80000000;
}  // namespace mixer

struct MixerControlInfo {
  std::uint32_t id = 0;
  std::uint32_t type = 0;
  std::uint32_t flags = 0;
  // List controls: their items' parameters (the line id each item stands for).
  std::vector<std::uint32_t> items;
};

struct MixerLineInfo {
  int destination = 0;
  int source = -1;  // -1: the destination itself
  std::uint32_t line_id = 0;
  std::uint32_t component_type = 0;
  int channels = 2;
  int connections = 0;
  std::vector<MixerControlInfo> controls;
};

class MixerDevice {
 public:
  virtual ~MixerDevice() = default;
  virtual int DestinationCount() = 0;
  // Nothing when the line cannot be read.
  virtual std::optional<MixerLineInfo> Destination(int destination) = 0;
  virtual std::optional<MixerLineInfo> Source(int destination, int source) = 0;
  // One value per channel (one for a uniform control) or per item of a list control.
  virtual std::optional<std::vector<std::uint32_t>> GetValues(std::uint32_t control) = 0;
  virtual bool SetValues(std::uint32_t control, const std::vector<std::uint32_t>& values) = 0;
};

class MixerDevices {
 public:
  virtual ~MixerDevices() = default;
  virtual int DeviceCount() = 0;
  // `notify`: whether change notifications are asked for. Null when the device does not open.
  virtual std::unique_ptr<MixerDevice> Open(int device, bool notify) = 0;
};

// The player's own mixer: one device, a speaker destination with the compact-disc line, whose
// volume and mute scale the CD voice (out = sample x value / 65535, truncated; mute gives 0).
class SoftwareMixer final : public MixerDevices, public CdLineLevel {
 public:
  int DeviceCount() override { return 1; }
  std::unique_ptr<MixerDevice> Open(int device, bool notify) override;
  void Apply(std::int16_t* samples, std::size_t frames) const override;

  std::atomic<std::uint32_t> left{65535};
  std::atomic<std::uint32_t> right{65535};
  std::atomic<bool> mute{false};
};

// Headless: devices described in full, with values kept per control, and a switch that fails the
// next open attempts.
class HeadlessMixerDevices final : public MixerDevices {
 public:
  struct Device {
    std::vector<MixerLineInfo> destinations;
    std::vector<std::vector<MixerLineInfo>> sources;  // per destination
    // Lines whose information cannot be read: (destination, source or -1).
    std::vector<std::pair<int, int>> unreadable;
  };

  int AddDevice(Device device);
  void SetValues(std::uint32_t control, std::vector<std::uint32_t> values);
  std::vector<std::uint32_t> Values(std::uint32_t control) const;
  // The next `count` open attempts fail.
  void FailOpens(int count) { failing_opens_ = count; }
  const std::vector<bool>& open_attempts() const { return open_attempts_; }

  int DeviceCount() override { return static_cast<int>(devices_.size()); }
  std::unique_ptr<MixerDevice> Open(int device, bool notify) override;

 private:
  class Handle;
  std::vector<Device> devices_;
  mutable std::mutex mutex_;
  std::map<std::uint32_t, std::vector<std::uint32_t>> values_;
  int failing_opens_ = 0;
  std::vector<bool> open_attempts_;  // the notify flag of each attempt
};

}  // namespace vorn::platform
