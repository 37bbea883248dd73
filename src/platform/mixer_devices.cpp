/*
 * Implements the player's software mixer and a headless mixer for tests. The software mixer
 * exposes one speaker destination with one CD source line and scales CD samples by its stored
 * levels. Handles returned by Open refer back to their owner. The software handle reads and writes
 * the atomic levels directly. The headless handle reads line descriptions from a Device held by
 * the owner, and control values from the owner's map under its mutex. The owner must therefore
 * outlive its handles.
 */
#include "platform/mixer_devices.h"

#include <algorithm>

namespace vorn::platform {
namespace {

// GetValues and SetValues match these control ids; the line ids appear only in the line info.
constexpr std::uint32_t kCdVolumeControl = 1;
constexpr std::uint32_t kCdMuteControl = 2;
constexpr std::uint32_t kCdLineId = 0x10000;
constexpr std::uint32_t kSpeakerLineId = 0;

class SoftwareMixerHandle final : public MixerDevice {
 public:
  explicit SoftwareMixerHandle(SoftwareMixer& mixer) : mixer_(mixer) {}
  int DestinationCount() override { return 1; }
  std::optional<MixerLineInfo> Destination(int destination) override {
    if (destination != 0) return std::nullopt;
    // Speaker destination: two channels, one connection (the CD line), and no controls of its own.
    return MixerLineInfo{0, -1, kSpeakerLineId, mixer::kComponentDestinationSpeakers, 2, 1, {}};
  }
  std::optional<MixerLineInfo> Source(int destination, int source) override {
    if (destination != 0 || source != 0) return std::nullopt;
    // The CD source line has a stereo volume with one value per channel and a uniform mute with a
    // single value.
    return MixerLineInfo{0, 0, kCdLineId, mixer::kComponentSourceCompactDisc, 2, 0,
                         {{kCdVolumeControl, mixer::kControlVolume, 0, {}}, {kCdMuteControl, mixer::kControlMute, mixer::kFlagUniform, {}}}};
  }
  std::optional<std::vector<std::uint32_t>> GetValues(std::uint32_t control) override {
    if (control == kCdVolumeControl) return std::vector<std::uint32_t>{mixer_.left.load(), mixer_.right.load()};
    if (control == kCdMuteControl) return std::vector<std::uint32_t>{mixer_.mute.load() ? 1u : 0u};
    return std::nullopt;
  }
  bool SetValues(std::uint32_t control, const std::vector<std::uint32_t>& values) override {
    // An empty list changes nothing. A single volume value sets both channels, and values above
    // 65535 are clamped.
    if (values.empty()) return false;
    if (control == kCdVolumeControl) {
      mixer_.left = std::min<std::uint32_t>(values[0], 65535);
      mixer_.right = std::min<std::uint32_t>(values.size() > 1 ? values[1] : values[0], 65535);
      return true;
    }
    if (control == kCdMuteControl) {
      mixer_.mute = values[0] != 0;
      return true;
    }
    return false;
  }

 private:
  SoftwareMixer& mixer_;
};

}  // namespace

std::unique_ptr<MixerDevice> SoftwareMixer::Open(int device, bool) {
  if (device != 0) return nullptr;
  return std::make_unique<SoftwareMixerHandle>(*this);
}

void SoftwareMixer::Apply(std::int16_t* samples, std::size_t frames) const {
  const bool muted = mute.load();
  // Levels are widened to 64 bits so that sample times level cannot overflow. For example, sample
  // 20000 at level 32768 gives 20000*32768/65535, which is 10000.15, truncated to 10000.
  const std::int64_t levels[2] = {muted ? 0 : std::int64_t{left.load()}, muted ? 0 : std::int64_t{right.load()}};
  // Samples are interleaved stereo: even indices take the left level, odd the right; frames counts
  // pairs.
  for (std::size_t i = 0; i < frames * 2; ++i) samples[i] = static_cast<std::int16_t>(samples[i] * levels[i & 1] / 65535);
}

class HeadlessMixerDevices::Handle final : public MixerDevice {
 public:
  Handle(HeadlessMixerDevices& owner, const Device& device) : owner_(owner), device_(device) {}
  int DestinationCount() override { return static_cast<int>(device_.destinations.size()); }
  std::optional<MixerLineInfo> Destination(int destination) override {
    // A destination's own line is listed as unreadable under the pair (destination, -1).
    if (destination < 0 || destination >= DestinationCount() || Unreadable(destination, -1)) return std::nullopt;
    return device_.destinations[static_cast<std::size_t>(destination)];
  }
  std::optional<MixerLineInfo> Source(int destination, int source) override {
    // Only the exact pair is checked, so an unreadable destination still lists its sources.
    // device_.sources needs an entry for every destination.
    if (destination < 0 || destination >= DestinationCount() || Unreadable(destination, source)) return std::nullopt;
    const auto& sources = device_.sources[static_cast<std::size_t>(destination)];
    if (source < 0 || source >= static_cast<int>(sources.size())) return std::nullopt;
    return sources[static_cast<std::size_t>(source)];
  }
  std::optional<std::vector<std::uint32_t>> GetValues(std::uint32_t control) override {
    std::lock_guard lock(owner_.mutex_);
    // Values live in the owner and are keyed by control id alone, so every handle of every device
    // shares them.
    const auto found = owner_.values_.find(control);
    if (found == owner_.values_.end()) return std::nullopt;
    return found->second;
  }
  bool SetValues(std::uint32_t control, const std::vector<std::uint32_t>& values) override {
    std::lock_guard lock(owner_.mutex_);
    const auto found = owner_.values_.find(control);
    // Only controls that were given values through the owner's SetValues can be set; the new list
    // replaces the old whatever its length.
    if (found == owner_.values_.end()) return false;
    found->second = values;
    return true;
  }

 private:
  bool Unreadable(int destination, int source) const {
    return std::find(device_.unreadable.begin(), device_.unreadable.end(), std::pair{destination, source}) !=
           device_.unreadable.end();
  }
  HeadlessMixerDevices& owner_;
  const Device& device_;
};

int HeadlessMixerDevices::AddDevice(Device device) {
  devices_.push_back(std::move(device));
  // Device numbers are positions in devices_, starting at 0.
  return static_cast<int>(devices_.size()) - 1;
}

void HeadlessMixerDevices::SetValues(std::uint32_t control, std::vector<std::uint32_t> values) {
  std::lock_guard lock(mutex_);
  values_[control] = std::move(values);
}

std::vector<std::uint32_t> HeadlessMixerDevices::Values(std::uint32_t control) const {
  std::lock_guard lock(mutex_);
  const auto found = values_.find(control);
  return found == values_.end() ? std::vector<std::uint32_t>{} : found->second;
}

std::unique_ptr<MixerDevice> HeadlessMixerDevices::Open(int device, bool notify) {
  // Every attempt is logged, failing ones included, before the failure switch is checked.
  open_attempts_.push_back(notify);
  // A scripted failure is spent even by an attempt on a device number that does not exist.
  if (failing_opens_ > 0) {
    --failing_opens_;
    return nullptr;
  }
  if (device < 0 || device >= DeviceCount()) return nullptr;
  return std::make_unique<Handle>(*this, devices_[static_cast<std::size_t>(device)]);
}

}  // namespace vorn::platform
