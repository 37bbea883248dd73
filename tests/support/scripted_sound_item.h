#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/media_manager.h"
#include "media/midi_items.h"

namespace vorn::testing {

// A media item whose state a test sets and reads: volume, pan, position, length, end and the
// play/pause calls (written to `calls`). Base is TDMediaItem or TMidiItem, so fades and sounds can
// tell the two kinds apart.
template <typename Base>
class ScriptedSoundItem final : public Base {
 public:
  explicit ScriptedSoundItem(TMediaManager* manager, std::string name = {})
      : Base(manager), name(std::move(name)) {}
  ~ScriptedSoundItem() override {
    if (freed != nullptr) *freed = true;
    if (volume_when_freed != nullptr) *volume_when_freed = volume;
  }

  bool GetAutoRepeat() override { return repeat; }
  void SetAutoRepeat(bool value) override { repeat = value; }
  std::int32_t GetPan() override { return pan; }
  std::int32_t GetVolume() override { return volume; }
  void SetPan(std::int32_t value) override { pan = value; }
  void SetVolume(std::int32_t value) override {
    volume = value;
    volumes.push_back(value);
  }
  std::int32_t GetPosition() override { return position; }
  void SetPosition(std::int32_t value) override {
    position = value;
    calls.push_back("SetPosition " + std::to_string(value));
  }
  std::int32_t GetLength() override { return length; }
  bool IsEnd() override { return ended; }
  bool IsPlaying() override { return playing; }
  bool IsPaused() override { return paused; }
  void Play() override {
    playing = true;
    paused = false;
    calls.push_back("Play");
  }
  void Pause() override {
    playing = false;
    paused = true;
    calls.push_back("Pause");
  }

  std::string name;
  bool repeat = false;
  std::int32_t pan = 0;
  std::int32_t volume = 0;
  std::vector<std::int32_t> volumes;
  std::int32_t position = 0;
  std::int32_t length = 10000;
  bool ended = false;
  bool playing = false;
  bool paused = false;
  std::vector<std::string> calls;
  bool* freed = nullptr;
  std::int32_t* volume_when_freed = nullptr;
};

using ScriptedWave = ScriptedSoundItem<TDMediaItem>;
using ScriptedMidi = ScriptedSoundItem<TMidiItem>;

}  // namespace vorn::testing
