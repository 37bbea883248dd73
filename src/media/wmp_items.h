#pragma once

// Media-player sound (".wma", ".asf", ".wmv" chosen by the sound component): the whole file goes
// to the media library, which plays it through the DirectSound output.

#include <string>

#include "foundation/vr_file_manager.h"
#include "media/dx_sound.h"
#include "media/media_manager.h"
#include "media/vorn_library.h"

namespace vorn {

class TWmpManager final : public TMediaManager {
 public:
  // files and dx_sound may be null: no item can then be made, or the sound runs silent.
  TWmpManager(TVornLibrary& library, TVrFileManager* files = nullptr, TDXSound* dx_sound = nullptr)
      : library_(library), files_(files), dx_sound_(dx_sound) {}
  ~TWmpManager() override { FreeItems(); }

  // Raises the file layer's error for a missing file; nothing is added then.
  TDMediaItem* Add(const std::string& name) override;
  void Restore() { library_.vornWmpmanRestore(); }

  TVornLibrary& library() const { return library_; }
  TDXSound* dx_sound() const { return dx_sound_; }
  TVrFileManager& files() const;

 private:
  TVornLibrary& library_;
  TVrFileManager* files_;
  TDXSound* dx_sound_;
};

class TWmpItem final : public TDMediaItem {
 public:
  TWmpItem(TWmpManager& manager, const std::string& name);
  ~TWmpItem() override;

  bool GetAutoRepeat() override;
  void SetAutoRepeat(bool repeat) override;
  std::int32_t GetPan() override;
  std::int32_t GetVolume() override;
  void SetPan(std::int32_t pan) override;
  void SetVolume(std::int32_t volume) override;
  std::int32_t GetPosition() override;
  // Negative values seek to 0; the end is reported again afterwards.
  void SetPosition(std::int32_t milliseconds) override;
  std::int32_t GetLength() override;
  // Reported once until the next SetPosition.
  bool IsEnd() override;
  bool IsPlaying() override;
  bool IsPaused() override;
  // Only marks the item while its manager is inactive.
  void Play() override;
  void Pause() override;

  VornHandle handle() const { return handle_; }

 private:
  TVornLibrary& library_;
  VornHandle handle_ = 0;
  bool end_latch_ = false;
};

}  // namespace vorn
