/*
 * Media-player sound items. The manager makes a TWmpItem per name; each loads the whole file
 * through the manager's file manager and hands its bytes to the library, which answers a handle.
 * Every item method forwards to the library with that handle, and the destructor deletes it. The
 * item itself keeps only an end latch and the resume mark set by Play.
 */
#include "media/wmp_items.h"

#include <algorithm>

#include "foundation/errors.h"
#include "foundation/stream.h"
#include "media/ogg_items.h"

namespace vorn {

// Without a file manager Add throws here, before any library call.
TVrFileManager& TWmpManager::files() const {
  if (files_ == nullptr) throw Exception("media-player sound without a file manager");
  return *files_;
}

TDMediaItem* TWmpManager::Add(const std::string& name) { return Append(std::make_unique<TWmpItem>(*this, name)); }

TWmpItem::TWmpItem(TWmpManager& manager, const std::string& name)
    : TDMediaItem(&manager), library_(manager.library()) {
  HandOverDirectSound(manager.dx_sound());
  // The library copies the bytes during the call; they go when the constructor ends.
  TMemoryStream bytes;
  manager.files().LoadToStream(bytes, name);
  // Bytes over 4 GiB do not fit the 32-bit size passed to the library.
  handle_ = library_.vornWmpmanAdd(bytes.Memory(), static_cast<std::uint32_t>(bytes.Size()));
}

TWmpItem::~TWmpItem() { library_.vornWmpmanDel(handle_); }

bool TWmpItem::GetAutoRepeat() { return library_.vornWmpGetAutoRepeat(handle_); }
void TWmpItem::SetAutoRepeat(bool repeat) { library_.vornWmpSetAutoRepeat(handle_, repeat); }
std::int32_t TWmpItem::GetPan() { return library_.vornWmpGetPan(handle_); }
std::int32_t TWmpItem::GetVolume() { return library_.vornWmpGetVol(handle_); }
void TWmpItem::SetPan(std::int32_t pan) { library_.vornWmpSetPan(handle_, pan); }
void TWmpItem::SetVolume(std::int32_t volume) { library_.vornWmpSetVol(handle_, volume); }
std::int32_t TWmpItem::GetPosition() { return library_.vornWmpGetPosition(handle_); }

void TWmpItem::SetPosition(std::int32_t milliseconds) {
  library_.vornWmpSetPosition(handle_, std::max<std::int32_t>(milliseconds, 0));
  end_latch_ = false;
}

std::int32_t TWmpItem::GetLength() { return library_.vornWmpGetLen(handle_); }

// The latch turns the library's lasting end state into a single report.
bool TWmpItem::IsEnd() {
  if (end_latch_) return false;
  if (!library_.vornWmpIsEnd(handle_)) return false;
  end_latch_ = true;
  return true;
}

bool TWmpItem::IsPlaying() { return library_.vornWmpIsPlaying(handle_); }
bool TWmpItem::IsPaused() { return library_.vornWmpIsPaused(handle_); }

void TWmpItem::Play() {
  // While inactive only resume_mark is set; the library is not asked to play.
  if (manager()->active()) {
    library_.vornWmpPlay(handle_);
  } else {
    resume_mark = true;
  }
}

void TWmpItem::Pause() { library_.vornWmpPause(handle_); }

}  // namespace vorn
