/*
 * Mirrors a mixer device's lines and controls and reads or writes a line's volume and mute.
 * SetMixerId opens a device and copies every readable destination with its sources into
 * destinations_, and GetVolume and SetVolume then find lines by index in that copy and go to the
 * device only for control values. Index -1 as the connection means the destination's own line.
 * When a source has no mute control of its own, its destination's list control stands in for it.
 */
#include "media/audio_mixer.h"

#include <algorithm>

namespace vorn {
namespace {

using platform::MixerControlInfo;
using platform::MixerLineInfo;
namespace mixer = platform::mixer;

// A uniform control holds one value for all channels; otherwise a line reporting zero or fewer
// channels still counts as one.
int Channels(const MixerControlInfo& control, const MixerLineInfo& line) {
  return (control.flags & mixer::kFlagUniform) != 0 ? 1 : std::max(1, line.channels);
}

bool IsList(const MixerControlInfo& control) { return (control.type & mixer::kControlClassMask) == mixer::kControlClassList; }

}  // namespace

// With no device list, or one with no devices, no device is opened and every later call finds no
// line.
TAudioMixer::TAudioMixer(platform::MixerDevices* devices) : devices_(devices) {
  device_count_ = devices_ != nullptr ? devices_->DeviceCount() : 0;
  if (device_count_ > 0) SetMixerId(0);
}

void TAudioMixer::SetMixerId(std::int32_t id) {
  // An id out of range leaves the current device and its lines as they were.
  if (id < 0 || id >= device_count_) return;
  device_.reset();
  destinations_.clear();
  mixer_id_ = -1;
  // Opening is tried twice with notification and then once without it. If all three fail,
  // mixer_id_ stays -1 and no lines are kept.
  for (bool notify : {true, true, false}) {
    device_ = devices_->Open(id, notify);
    if (device_) break;
  }
  if (!device_) return;
  mixer_id_ = id;
  const int count = device_->DestinationCount();
  for (int d = 0; d < count; ++d) {
    std::optional<MixerLineInfo> line = device_->Destination(d);
    // A destination that cannot be read is skipped, so the ones after it move down an index.
    // Sources that cannot be read are skipped in the same way.
    if (!line) continue;
    TMixerDestination destination{*line, {}};
    for (int s = 0; s < line->connections; ++s) {
      if (std::optional<MixerLineInfo> source = device_->Source(d, s)) destination.connections.push_back(*source);
    }
    destinations_.push_back(std::move(destination));
  }
}

const MixerLineInfo* TAudioMixer::Line(std::int32_t destination, std::int32_t connection) const {
  if (destination < 0 || destination >= static_cast<std::int32_t>(destinations_.size())) return nullptr;
  const TMixerDestination& owner = destinations_[static_cast<std::size_t>(destination)];
  if (connection == -1) return &owner.line;
  if (connection < 0 || connection >= static_cast<std::int32_t>(owner.connections.size())) return nullptr;
  return &owner.connections[static_cast<std::size_t>(connection)];
}

// Does not check its index: callers pass only a destination that Line has already found. The
// result is the first control of the list class.
const MixerControlInfo* TAudioMixer::DestinationList(std::int32_t destination) const {
  for (const MixerControlInfo& control : destinations_[static_cast<std::size_t>(destination)].line.controls) {
    if (IsList(control)) return &control;
  }
  return nullptr;
}

TMixerVolume TAudioMixer::GetVolume(std::int32_t destination, std::int32_t connection) {
  TMixerVolume volume;
  const MixerLineInfo* line = Line(destination, connection);
  if (line == nullptr || !device_) return volume;
  volume.found = true;
  bool have_volume = false;
  bool have_mute = false;
  for (const MixerControlInfo& control : line->controls) {
    // Only the first readable volume control and the first readable mute control count. A control
    // whose values cannot be read is passed over for a later one.
    if (have_volume && have_mute) break;
    if ((control.flags & mixer::kFlagMultiple) != 0) continue;
    if (control.type == mixer::kControlVolume && !have_volume) {
      const auto values = device_->GetValues(control.id);
      if (!values || values->empty()) continue;
      have_volume = true;
      volume.left = static_cast<std::int32_t>((*values)[0]);
      // Stereo only when the control has more than one channel and the device returned two values;
      // otherwise the one value is used for both sides.
      if (Channels(control, *line) > 1 && values->size() > 1) {
        volume.right = static_cast<std::int32_t>((*values)[1]);
        volume.stereo = true;
      } else {
        volume.right = volume.left;
      }
      volume.volume_disabled = (control.flags & mixer::kFlagDisabled) != 0;
    } else if (control.type == mixer::kControlMute && !have_mute) {
      const auto values = device_->GetValues(control.id);
      if (!values || values->empty()) continue;
      have_mute = true;
      volume.mute = (*values)[0] != 0 ? 1 : 0;
      volume.mute_disabled = (control.flags & mixer::kFlagDisabled) != 0;
    }
  }
  if (!have_mute && connection != -1) {
    // A source without its own mute is switched by the destination's list of sources.
    if (const MixerControlInfo* list = DestinationList(destination)) {
      const auto values = device_->GetValues(list->id);
      for (std::size_t i = 0; values && i < list->items.size() && i < values->size(); ++i) {
        if (list->items[i] != line->line_id) continue;
        // The mute state is the list's value for the item whose id matches this source's line.
        volume.mute = (*values)[i] != 0 ? 1 : 0;
        volume.mute_by_selection = true;
        break;
      }
    }
  }
  return volume;
}

bool TAudioMixer::SetVolume(std::int32_t destination, std::int32_t connection, std::int32_t mute, std::int32_t right,
                            std::int32_t left) {
  const MixerLineInfo* line = Line(destination, connection);
  if (line == nullptr || !device_) return false;
  bool mute_written = false;
  for (const MixerControlInfo& control : line->controls) {
    if ((control.flags & mixer::kFlagMultiple) != 0) continue;
    const int channels = Channels(control, *line);
    // Every volume control of the line is written, not only the first. For example, two channels
    // with left 40000 and right -1 write {40000, 40000}.
    if (control.type == mixer::kControlVolume && left != -1) {
      std::vector<std::uint32_t> values(static_cast<std::size_t>(channels), static_cast<std::uint32_t>(left));
      if (channels > 1) values[1] = static_cast<std::uint32_t>(right == -1 ? left : right);
      device_->SetValues(control.id, values);
    } else if (control.type == mixer::kControlMute && mute != -1) {
      device_->SetValues(control.id, std::vector<std::uint32_t>(static_cast<std::size_t>(channels), static_cast<std::uint32_t>(mute)));
      mute_written = true;
    }
  }
  // A value of -1 leaves that setting alone. The list is used only when no mute control was
  // written and the line is a source.
  if (!mute_written && mute != -1 && connection != -1) {
    const MixerControlInfo* list = DestinationList(destination);
    if (list != nullptr && (list->type == mixer::kControlMixer || list->type == mixer::kControlMux)) {
      std::optional<std::vector<std::uint32_t>> values = device_->GetValues(list->id);
      if (values) {
        values->resize(list->items.size());
        // A mux first has every item cleared, so only this source's item can end up set; a mixer
        // keeps its other items' values.
        if (list->type == mixer::kControlMux) std::fill(values->begin(), values->end(), 0u);
        for (std::size_t i = 0; i < list->items.size(); ++i) {
          if (list->items[i] == line->line_id) (*values)[i] = static_cast<std::uint32_t>(mute);
        }
        device_->SetValues(list->id, *values);
      }
    }
  }
  // True whenever the line and device exist, even if nothing was written.
  return true;
}

}  // namespace vorn
