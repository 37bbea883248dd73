/*
 * Builds movie items for the media library and forwards each item's controls to it by handle.
 * TVideoManager hands out its library and file manager, raising an error when either is missing,
 * and its Add appends a new TVideoItem to the manager's list. Each item chooses a path and a byte
 * stream for the movie and registers both with vornVidmanAdd. It keeps the stream alive until that
 * handle is deleted.
 */
#include "media/video_items.h"

#include "foundation/errors.h"
#include "foundation/range_stream.h"
#include "media/ogg_items.h"

namespace vorn {

TVornLibrary& TVideoManager::library() const {
  if (library_ == nullptr) throw Exception("movies without the media library");
  return *library_;
}

TVrFileManager& TVideoManager::files() const {
  if (files_ == nullptr) throw Exception("movies without a file manager");
  return *files_;
}

TVideoItem* TVideoManager::Add(const std::string& name, bool windowed) {
  return static_cast<TVideoItem*>(Append(std::make_unique<TVideoItem>(*this, windowed, name)));
}

TDMediaItem* TVideoManager::Add(const std::string& name) { return Add(name, true); }

// The extension is taken only when the last '.', '/', '\\' or ':' is a dot. "Intro.WMV" gives
// ".wmv", and ".wmv." is found in the list. "clip" and "a.b/clip" give an empty extension, so "."
// is searched for and found: true. "clip.mpg" gives ".mpg.", which is not found: false.
bool ExtractsMovieFirst(std::string_view name) {
  const std::size_t at = name.find_last_of("./\\:");
  std::string extension;
  if (at != std::string_view::npos && name[at] == '.') extension = std::string(name.substr(at));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return std::string_view(".wmv.asf.").find(extension + ".") != std::string_view::npos;
}

// library_ comes from manager.library(), which raises before anything is registered when the
// manager has no library.
TVideoItem::TVideoItem(TVideoManager& manager, bool windowed, const std::string& name)
    : TDMediaItem(&manager), library_(manager.library()) {
  // Movie sound plays through the same output as the library's other sounds.
  HandOverDirectSound(manager.dx_sound());
  // A real path is played where it lies. A name the file manager must extract first is played from
  // its real file name. Any other name is read through the file manager's range stream, and
  // BaseDir + name is only the path the library is told.
  if (IsRealPathName(name)) {
    path_ = name;
    stream_ = std::make_unique<TFileRangeStream>(path_, TRangeWindow{});
  } else if (ExtractsMovieFirst(name)) {
    path_ = manager.files().GetRealFileName(name);
    stream_ = std::make_unique<TFileRangeStream>(path_, TRangeWindow{});
  } else {
    stream_ = manager.files().OpenRange(name);
    path_ = manager.files().BaseDir() + name;
  }
  handle_ = library_.vornVidmanAdd(path_.c_str(), stream_.get(), windowed);
}

// The handle goes first because the library was given stream_.get(). The stream must outlive the
// handle that may still read from it.
TVideoItem::~TVideoItem() {
  library_.vornVidmanDel(handle_);
  stream_.reset();
}

bool TVideoItem::GetAutoRepeat() { return library_.vornVideoGetAutoRepeat(handle_); }
void TVideoItem::SetAutoRepeat(bool repeat) { library_.vornVideoSetAutoRepeat(handle_, repeat); }
std::int32_t TVideoItem::GetPan() { return library_.vornVideoGetPan(handle_); }
std::int32_t TVideoItem::GetVolume() { return library_.vornVideoGetVol(handle_); }
void TVideoItem::SetPan(std::int32_t pan) { library_.vornVideoSetPan(handle_, pan); }
void TVideoItem::SetVolume(std::int32_t volume) { library_.vornVideoSetVol(handle_, volume); }
std::int32_t TVideoItem::GetPosition() { return library_.vornVideoGetPosition(handle_); }
void TVideoItem::SetPosition(std::int32_t milliseconds) { library_.vornVideoSetPosition(handle_, milliseconds); }
std::int32_t TVideoItem::GetLength() { return library_.vornVideoGetLen(handle_); }
bool TVideoItem::IsEnd() { return library_.vornVideoIsEnd(handle_); }
bool TVideoItem::IsPlaying() { return library_.vornVideoIsPlaying(handle_); }
bool TVideoItem::IsPaused() { return library_.vornVideoIsPaused(handle_); }
void TVideoItem::Play() { library_.vornVideoPlay(handle_); }
void TVideoItem::Pause() { library_.vornVideoPause(handle_); }
bool TVideoItem::NeedPaint() { return library_.vornVideoNeedPaint(handle_); }
gdi::HDC TVideoItem::GetDC() { return reinterpret_cast<gdi::HDC>(library_.vornVideoGetDC(handle_)); }
std::int32_t TVideoItem::GetSourceWidth() { return library_.vornVideoGetSourceWidth(handle_); }
std::int32_t TVideoItem::GetSourceHeight() { return library_.vornVideoGetSourceHeight(handle_); }
void TVideoItem::SetRect(const VornRect& destination, const VornRect& source) {
  library_.vornVideoSetRect(handle_, destination, source);
}
bool TVideoItem::GetVisible() { return library_.vornVideoGetVisible(handle_); }
void TVideoItem::SetVisible(bool visible) { library_.vornVideoSetVisible(handle_, visible); }

}  // namespace vorn
