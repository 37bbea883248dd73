#pragma once

// One mixer device at a time: its destination lines with their source lines (connections) and
// their controls, and the volume and mute of any of those lines.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/mixer_devices.h"

namespace vorn {

struct TMixerDestination {
  platform::MixerLineInfo line;
  std::vector<platform::MixerLineInfo> connections;
};

// -1 where the line has no such control.
struct TMixerVolume {
  bool found = false;
  std::int32_t left = -1;
  std::int32_t right = -1;
  std::int32_t mute = -1;
  bool stereo = false;
  bool volume_disabled = false;
  bool mute_disabled = false;
  bool mute_by_selection = false;
};

class TAudioMixer {
 public:
  // Selects the first device when there is one. `devices` may be null: none.
  explicit TAudioMixer(platform::MixerDevices* devices);

  std::int32_t device_count() const { return device_count_; }
  std::int32_t MixerId() const { return mixer_id_; }
  // Out of range: ignored. Otherwise closes the current device and opens this one (two attempts
  // asking for change notifications, a third without); when all fail, -1 and no destinations.
  void SetMixerId(std::int32_t id);
  const std::vector<TMixerDestination>& destinations() const { return destinations_; }

  // connection -1: the destination line itself.
  TMixerVolume GetVolume(std::int32_t destination, std::int32_t connection);
  // -1 leaves that value alone; right -1 takes left for both channels.
  bool SetVolume(std::int32_t destination, std::int32_t connection, std::int32_t mute, std::int32_t right,
                 std::int32_t left);

 private:
  const platform::MixerLineInfo* Line(std::int32_t destination, std::int32_t connection) const;
  const platform::MixerControlInfo* DestinationList(std::int32_t destination) const;

  platform::MixerDevices* devices_;
  std::int32_t device_count_ = 0;
  std::int32_t mixer_id_ = -1;
  std::unique_ptr<platform::MixerDevice> device_;
  std::vector<TMixerDestination> destinations_;
};

}  // namespace vorn
