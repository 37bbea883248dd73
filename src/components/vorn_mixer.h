#pragma once

#include <cstdint>

namespace vorn {

class TDMediaItem;

// Moves one media item's volume from a start level to an end level over some milliseconds of the
// game clock, one step per tick of the owning component. Levels: 0 full, -10000 silent. The item
// belongs to its manager; the owner fills in the item, the duration and (for a fade-in) the end.
class TVornMixer {
 public:
  virtual ~TVornMixer() = default;

  // True once the fade is over.
  virtual bool Step() { return false; }

  // The level at game clock `clock`. A clock that went backwards counts as past the end.
  std::int32_t LevelAt(std::int32_t clock) const;
  // Whether `clock` lies at or past the end of the fade.
  bool IsOverAt(std::int32_t clock) const;

  std::int32_t start_time = 0;
  std::int32_t from_level = 0;
  TDMediaItem* item = nullptr;
  std::int32_t to_level = 0;
  // Milliseconds; a negative duration counts as 0.
  std::int32_t duration = 0;
  bool started = false;

 protected:
  void Begin(std::int32_t from);
};

// The first step silences the item and plays it; later steps raise the level.
class TVornMixerFadein final : public TVornMixer {
 public:
  bool Step() override;
};

// The first step takes the item's current level; later steps lower it to silence. The item is not
// stopped here: its owner releases it when the fade is over.
class TVornMixerFadeout final : public TVornMixer {
 public:
  bool Step() override;
};

}  // namespace vorn
