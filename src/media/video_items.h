#pragma once

// Movies: the media library reads them from a stream of the player's, by the file's real path
// when it has one.

#include <memory>
#include <string>
#include <string_view>

#include "foundation/stream.h"
#include "foundation/vr_file_manager.h"
#include "media/dx_sound.h"
#include "media/media_manager.h"
#include "media/vorn_library.h"
#include "platform/gdi/gdi.h"

namespace vorn {

class TVideoManager final : public TMediaManager {
 public:
  // files and dx_sound may be null: no item can then be made, or the sound runs silent.
  explicit TVideoManager(TVornLibrary* library = nullptr, TVrFileManager* files = nullptr, TDXSound* dx_sound = nullptr)
      : TMediaManager(false), library_(library), files_(files), dx_sound_(dx_sound) {}
  ~TVideoManager() override { FreeItems(); }

  // windowed: pictures through GetDC (true), or drawn by the library as an overlay (false).
  // Raises the file layer's error for a missing file; nothing is added then.
  class TVideoItem* Add(const std::string& name, bool windowed);
  // A movie whose pictures go through GetDC.
  TDMediaItem* Add(const std::string& name) override;

  TVornLibrary& library() const;
  TVrFileManager& files() const;
  TDXSound* dx_sound() const { return dx_sound_; }

 private:
  TVornLibrary* library_;
  TVrFileManager* files_;
  TDXSound* dx_sound_;
};

// Whether the movie is extracted to a real file first: the lower-cased extension and "." found in
// ".wmv.asf." (so also a name without an extension).
bool ExtractsMovieFirst(std::string_view name);

class TVideoItem final : public TDMediaItem {
 public:
  TVideoItem(TVideoManager& manager, bool windowed, const std::string& name);
  ~TVideoItem() override;

  bool GetAutoRepeat() override;
  void SetAutoRepeat(bool repeat) override;
  std::int32_t GetPan() override;
  std::int32_t GetVolume() override;
  void SetPan(std::int32_t pan) override;
  void SetVolume(std::int32_t volume) override;
  std::int32_t GetPosition() override;
  void SetPosition(std::int32_t milliseconds) override;
  std::int32_t GetLength() override;
  bool IsEnd() override;
  bool IsPlaying() override;
  bool IsPaused() override;
  // Plays whatever the manager's state.
  void Play() override;
  void Pause() override;

  bool NeedPaint();
  // The due picture's device context, valid until the next call into the media library; null
  // while there is none.
  gdi::HDC GetDC();
  std::int32_t GetSourceWidth();
  std::int32_t GetSourceHeight();
  void SetRect(const VornRect& destination, const VornRect& source);
  bool GetVisible();
  void SetVisible(bool visible);

  VornHandle handle() const { return handle_; }
  const std::string& path() const { return path_; }

 private:
  TVornLibrary& library_;
  std::unique_ptr<TStream> stream_;
  std::string path_;
  VornHandle handle_ = 0;
};

}  // namespace vorn
