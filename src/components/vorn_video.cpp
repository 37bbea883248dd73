/*
 * Plays a movie through the video manager as a picture component. SetPlayState is the hub: it
 * opens the item from the project file, sizes the component to the zoomed source and builds the
 * frame surface, or releases all of it on stop. In overlay mode the item is kept at a panel
 * rectangle that ComputePlacement derives from position, zoom and clipping. Otherwise Paint takes
 * each new picture into the frame surface, or shows it in place. A fade-out moves the item into
 * fading_item_, which Tick removes when the fade ends. Tick also polls for repaints and posts the
 * end event.
 */
#include "components/vorn_video.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "components/picture_surface.h"
#include "components/timer_list.h"
#include "components/vorn_base_list.h"
#include "components/vorn_sound.h"
#include "engine/engine_values.h"
#include "engine/project.h"
#include "foundation/memory_gate.h"
#include "foundation/script_faults.h"
#include "foundation/stream_encoding.h"
#include "foundation/vocabulary_codes.h"
#include "graphics/custom_dibx.h"
#include "graphics/pixel_view_dibx.h"
#include "media/media_managers.h"
#include "platform/clock.h"
#include "platform/gdi/gdi.h"

namespace vorn {

namespace {

// The level a delayed Replay gives the item before its fade-in aims it at ItemLevel.
constexpr std::int32_t kSilentLevel = -10000;
// SetBalance clamps to plus or minus this before comparing, so 20000 on a balance of 10000 changes
// nothing.
constexpr std::int32_t kBalanceLimit = 10000;
// A repaint check at most this often, in milliseconds of the platform clock.
constexpr std::uint32_t kRepaintCheckMs = 32;
// Record versions: rewind-on-load after 107, the overlay flag from 112, mute-on-load after 128.
constexpr std::int32_t kLastVersionWithoutRewindOnLoad = 107;
constexpr std::int32_t kFirstVersionWithOverlay = 112;
constexpr std::int32_t kLastVersionWithoutMuteOnLoad = 128;

// Saturates rather than wraps: Zoomed(512, 2000000000) gives 4000000000, which becomes INT32_MAX.
std::int32_t ClampToInt32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// zoom (1/256 units, at least 1) x size / 256 in 64 bits, truncated toward zero.
std::int32_t Zoomed(std::int32_t zoom, std::int32_t size) {
  // Example: zoom 384 on a 100-pixel source gives 150; zoom 256 keeps the size.
  return ClampToInt32(std::int64_t{zoom} * std::int64_t{size} / 256);
}

// (distance x 256) / zoom in 64 bits, truncated toward zero.
std::int64_t Unzoomed(std::int64_t distance, std::int32_t zoom) { return distance * 256 / std::max(zoom, 1); }

// Maps scene pixels to panel pixels by the display scale; 200 at a scale of 150 gives 300.
std::int32_t Scaled(std::int32_t value, std::int32_t percent) {
  return ClampToInt32(std::int64_t{value} * std::int64_t{percent} / 100);
}

// Without an engine clock this is 0, so against a last_check_ of 0 Tick's repaint check never
// passes.
std::uint32_t PlatformMs() {
  platform::Clock* clock = GetEngineClock();
  return clock != nullptr ? clock->TimeGetTime() : 0;
}

}  // namespace

TVornVideo::TVornVideo(TVornBaseList* owner) : TVornCustomImage(owner) {}

TVornVideo::~TVornVideo() = default;

// The fade refers to the item, so it goes before either item is removed.
void TVornVideo::Destroying() {
  fade_.reset();
  ReleaseFadingItem();
  ReleaseItem();
  DropFrameSurface();
  Invalidate();
  TVornCustomImage::Destroying();
}

std::int32_t TVornVideo::ItemLevel() const { return TVornSound::MappedLevel(volume_, false); }

// The in-place view reads the item's own pixels, so it stops being the image before the item is
// removed.
void TVornVideo::ReleaseItem() {
  LeavePictureInPlace(false);
  TVideoItem* item = std::exchange(item_, nullptr);
  if (item != nullptr && VideoManager != nullptr) VideoManager->Remove(item);
}

void TVornVideo::ReleaseFadingItem() {
  TVideoItem* item = std::exchange(fading_item_, nullptr);
  if (item != nullptr && VideoManager != nullptr) VideoManager->Remove(item);
}

// The same name keeps everything. A new one stops and releases the item without opening the new
// file; that waits for a play state.
void TVornVideo::SetSource(const std::string& value) {
  if (value == source_) return;
  source_ = value;
  // The fade points at the item: it goes first.
  fade_.reset();
  ReleaseFadingItem();
  ReleaseItem();
  DropFrameSurface();
  play_state_ = LP_STOP;
  ended_ = false;
}

void TVornVideo::SizeToItem() {
  if (item_ != nullptr) {
    StoreWidth(Zoomed(GetZoomX(), item_->GetSourceWidth()));
    StoreHeight(Zoomed(GetZoomY(), item_->GetSourceHeight()));
  } else {
    StoreWidth(0);
    StoreHeight(0);
  }
}

// Zoom is stored as at least 1, and the size follows it through SizeToItem.
void TVornVideo::SetZoomX(std::int32_t value) {
  if (value == GetZoomX()) return;
  Invalidate();
  StoreZoomX(std::max(value, 1));
  SizeToItem();
  UpdatePlacementInOverlay();
}

void TVornVideo::SetZoomY(std::int32_t value) {
  if (value == GetZoomY()) return;
  Invalidate();
  StoreZoomY(std::max(value, 1));
  SizeToItem();
  UpdatePlacementInOverlay();
}

// In overlay mode the media library draws the picture, so the panel rectangle must move. Otherwise
// a repaint is all the change needs.
void TVornVideo::UpdatePlacementInOverlay() {
  if (overlay_ != 0) {
    UpdatePlacement();
  } else {
    Invalidate();
  }
}

// Overlay mode moves the panel after every placement change; Visible is included so hiding also
// hides the item.
#define VORN_VIDEO_PLACED_SETTER(Name, Type)           \
  void TVornVideo::Set##Name(Type value) {             \
    if (value == Get##Name()) return;                  \
    TVornCustomImage::Set##Name(value);                \
    if (overlay_ != 0) UpdatePlacement();              \
  }
VORN_VIDEO_PLACED_SETTER(Left, std::int32_t)
VORN_VIDEO_PLACED_SETTER(Top, std::int32_t)
VORN_VIDEO_PLACED_SETTER(OffsetX, std::int32_t)
VORN_VIDEO_PLACED_SETTER(OffsetY, std::int32_t)
VORN_VIDEO_PLACED_SETTER(PlusX, std::int32_t)
VORN_VIDEO_PLACED_SETTER(PlusY, std::int32_t)
VORN_VIDEO_PLACED_SETTER(Visible, bool)
#undef VORN_VIDEO_PLACED_SETTER

TVornVideo::Placement TVornVideo::ComputePlacement() const {
  // Without an item the placement is empty and not visible.
  Placement placement;
  if (item_ == nullptr) return placement;
  const std::int32_t source_width = item_->GetSourceWidth();
  const std::int32_t source_height = item_->GetSourceHeight();
  const std::int32_t left = GetScreenLeft();
  const std::int32_t top = GetScreenTop();
  const TRect destination{left, top, ClampToInt32(std::int64_t{left} + Zoomed(GetZoomX(), source_width)),
                          ClampToInt32(std::int64_t{top} + Zoomed(GetZoomY(), source_height))};
  TRect clipped = destination;
  bool any = !RectIsEmpty(clipped);
  // ClipToClient narrows the rectangle to the parent and tells whether anything is left. An empty
  // own clip means no own clipping.
  if (any && GetParent() != nullptr) any = GetParent()->ClipToClient(clipped);
  const TRect own_clip = GetClipRect();
  if (any && !RectIsEmpty(own_clip)) {
    clipped = ClipRectTo(clipped, own_clip);
    any = !RectIsEmpty(clipped);
  }
  placement.destination = clipped;
  // Each clipped-off edge is turned back into source pixels. Example: zoom 512, source 200 wide,
  // destination 100..500 clipped to 140..460 gives source 20..180.
  placement.source = TRect{
      ClampToInt32(Unzoomed(std::int64_t{clipped.left} - destination.left, GetZoomX())),
      ClampToInt32(Unzoomed(std::int64_t{clipped.top} - destination.top, GetZoomY())),
      ClampToInt32(source_width - Unzoomed(std::int64_t{destination.right} - clipped.right, GetZoomX())),
      ClampToInt32(source_height - Unzoomed(std::int64_t{destination.bottom} - clipped.bottom, GetZoomY()))};
  // Without an owner the scale is 100, so panel and scene pixels coincide.
  const std::int32_t scale = GetOwner() != nullptr ? GetOwner()->GetDisplayScale() : 100;
  placement.panel = TRect{Scaled(clipped.left, scale), Scaled(clipped.top, scale), Scaled(clipped.right, scale),
                          Scaled(clipped.bottom, scale)};
  placement.visible = any && IsShowing();
  return placement;
}

void TVornVideo::UpdatePlacement() {
  if (item_ == nullptr) return;
  const Placement placement = ComputePlacement();
  // A hidden placement only hides the item; its last rectangle stays set.
  if (!placement.visible) {
    item_->SetVisible(false);
    return;
  }
  const TRect& d = placement.panel;
  const TRect& s = placement.source;
  item_->SetRect(VornRect{d.left, d.top, d.right, d.bottom}, VornRect{s.left, s.top, s.right, s.bottom});
  item_->SetVisible(true);
}

void TVornVideo::MakeFrameSurface() {
  // The old surface and its reservation go first. A zero-sized source still gets a 1x1 surface.
  DropFrameSurface();
  if (item_ == nullptr) return;
  const std::int64_t held_before = HeldBytes();
  const std::int32_t width = std::max(1, item_->GetSourceWidth());
  const std::int32_t height = std::max(1, item_->GetSourceHeight());
  const int bit_count = PictureBitCount(GetOwner());
  // Every picture reaches the surface through its device context: it is made as one while it is
  // empty, rather than turned into one, a copy of all its pixels, at the first picture.
  OwnPicture()->GetDC();
  OwnPicture()->ReleaseDC();
  OwnPicture()->SetSize(width, height, bit_count);
  // The surface takes a copy of every picture the movie shows: it counts with the movie's memory
  // for what making it did not already add to the process's total.
  const std::int64_t pixel_bytes = std::int64_t{width} * height * std::max(bit_count, 8) / 8;
  // Example: 640x480 at 32 bits is 1228800 bytes. If SetSize already raised HeldBytes by that
  // much, the reservation is 0. Bit counts under 8 count as 8.
  frame_reserved_ = TMemoryReservation(pixel_bytes - (HeldBytes() - held_before));
}

void TVornVideo::DropFrameSurface() {
  LeavePictureInPlace(false);
  ResetOwnSurface();
  frame_reserved_.Release();
}

// The live position comes from the item; without one it is 0, not position_.
std::int32_t TVornVideo::GetIndex() const { return item_ != nullptr ? item_->GetPosition() : 0; }

// position_ is kept for when an item opens: SetPlayState seeks to it if it is above 0. Clearing
// ended_ lets the end event go out again.
void TVornVideo::SetIndex(std::int32_t value) {
  position_ = value;
  ended_ = false;
  if (item_ != nullptr) item_->SetPosition(value);
}

std::int32_t TVornVideo::GetCount() const {
  if (item_ != nullptr) return item_->GetLength();
  if (!ProjectCheckFile(source_) || VideoManager == nullptr) return 0;
  const std::string real = VideoManager->files().GetRealFileName(source_);
  // The temporary item is opened in the current mode and removed at once. A source outside the
  // project counts 0.
  TVideoItem* temporary = VideoManager->Add(real, overlay_ == 0);
  const std::int32_t length = temporary->GetLength();
  VideoManager->Remove(temporary);
  return length;
}

void TVornVideo::SetRepeat(bool value) {
  repeat_ = value ? 1 : 0;
  if (item_ == nullptr) return;
  item_->SetAutoRepeat(value);
  // Turning repeat on at the last position (length - 1) while not paused rewinds, so a finished
  // movie starts over.
  if (value && paused_ == 0 && std::int64_t{item_->GetPosition()} >= std::int64_t{item_->GetLength()} - 1) {
    item_->SetPosition(0);
    ended_ = false;
  }
}

void TVornVideo::StartFadeIn() {
  auto fade = std::make_unique<TVornMixerFadein>();
  fade->item = item_;
  fade->to_level = ItemLevel();
  // Fades to the current level over delay_, with negative delays as 0. Tick steps it.
  fade->duration = std::max(delay_, 0);
  fade_ = std::move(fade);
}

void TVornVideo::SetPaused(bool value) {
  const bool before = Running();
  paused_ = value ? 1 : 0;
  FollowRunning(before);
}

void TVornVideo::SetAniPaused(bool value) {
  const bool before = Running();
  TVornCustomImage::SetAniPaused(value);
  FollowRunning(before);
}

// Acts only when Running changed. A resume in LP_PLAYFADE starts a new fade-in instead of a plain
// Play.
void TVornVideo::FollowRunning(bool before) {
  if (item_ == nullptr || before == Running()) return;
  if (!Running()) {
    item_->Pause();
  } else if (play_state_ == LP_PLAYFADE) {
    StartFadeIn();
  } else {
    item_->Play();
  }
}

void TVornVideo::SetVolume(std::int32_t value) {
  if (value == volume_) return;
  volume_ = value;
  if (item_ != nullptr) item_->SetVolume(ItemLevel());
  // A fade-in under way retargets to the new level; a fade-out keeps its own course.
  if (auto* fade_in = dynamic_cast<TVornMixerFadein*>(fade_.get())) fade_in->to_level = ItemLevel();
}

void TVornVideo::SetBalance(std::int32_t value) {
  value = std::clamp(value, -kBalanceLimit, kBalanceLimit);
  if (value == balance_) return;
  balance_ = value;
  if (item_ != nullptr) item_->SetPan(balance_);
}

bool TVornVideo::GetPlaying() const {
  if (!Running()) return false;
  // With repeat on, a running movie counts as playing even before an item exists.
  if (repeat_ != 0) return true;
  if (item_ == nullptr) return false;
  // Example: length 100 plays while the position is below 99.
  return std::int64_t{item_->GetPosition()} < std::int64_t{item_->GetLength()} - 1;
}

void TVornVideo::SetOverlay(bool value) {
  if (value == (overlay_ != 0)) return;
  overlay_ = value ? 1 : 0;
  if (item_ == nullptr) return;
  // Stopping releases the item and zeroes position_, so the position is put back before play
  // reopens and seeks to it. The state ends as LP_PLAY whatever it was.
  const std::int32_t position = item_->GetPosition();
  SetPlayState(LP_STOP);
  position_ = position;
  SetPlayState(LP_PLAY);
}

void TVornVideo::SetPlayState(std::int32_t state) {
  // Any fade is dropped and ended_ cleared, whatever the new state.
  fade_.reset();
  play_state_ = static_cast<std::uint8_t>(state);
  ended_ = false;
  if (play_state_ == LP_PLAY || play_state_ == LP_PLAYFADE) {
    if (item_ == nullptr) {
      if (!ProjectCheckFile(source_)) {
        // An empty source fails silently; any other source outside the project is logged.
        if (!source_.empty()) LogFileFault("movie", source_, FileFault::kNotInProject);
        return;
      }
      if (VideoManager == nullptr) return;
      item_ = VideoManager->Add(source_, overlay_ == 0);
      item_->SetAutoRepeat(repeat_ != 0);
      // The overlay rectangle is set as soon as the item exists, before the frame surface is made.
      if (overlay_ != 0 && GetVisible()) UpdatePlacement();
      MakeFrameSurface();
      item_->SetAutoRepeat(repeat_ != 0);
      SizeToItem();
      Invalidate();
      item_->SetPan(balance_);
      open_time_ = GameClock;
    }
  } else if (play_state_ == LP_STOP && item_ != nullptr) {
    Invalidate();
    ReleaseItem();
    DropFrameSurface();
    // Stop without an item does nothing here; with one, the item, surface and position all go.
    position_ = 0;
  }
  switch (play_state_) {
    case LP_PLAY:
      if (item_ == nullptr) break;
      item_->SetVolume(ItemLevel());
      item_->Play();
      // The item is started then paused at once if a pause flag is set, so FollowRunning can
      // resume it later.
      if (!Running()) item_->Pause();
      if (position_ > 0) item_->SetPosition(position_);
      break;
    case LP_PLAYFADE:
      // A paused component gets no fade yet; FollowRunning starts it on resume.
      if (item_ != nullptr && Running()) StartFadeIn();
      break;
    case LP_STOPFADE:
      if (item_ == nullptr) {
        // Fading out with nothing playing marks the component deleted straight away.
        MarkDeleted();
        break;
      }
      {
        auto fade = std::make_unique<TVornMixerFadeout>();
        fade->item = item_;
        fade->duration = std::max(delay_, 0);
        fade_ = std::move(fade);
      }
      // Any older fading item goes, and the current picture is copied into the frame surface. The
      // item then moves to fading_item_, so the component shows its last picture while the old
      // item fades.
      ReleaseFadingItem();
      LeavePictureInPlace(true);
      fading_item_ = std::exchange(item_, nullptr);
      position_ = 0;
      break;
    default:
      break;
  }
}

void TVornVideo::Replay() {
  position_ = 0;
  paused_ = 0;
  SetPlayState(LP_PLAYFADE);
  if (item_ == nullptr) return;
  // The fade SetPlayState may have started is dropped for the one chosen below.
  fade_.reset();
  if (delay_ > 0) {
    item_->Pause();
    // With a delay the movie restarts paused and silent, and the new fade-in brings it up.
    item_->SetVolume(kSilentLevel);
    item_->SetPosition(0);
    StartFadeIn();
  } else {
    item_->SetVolume(ItemLevel());
    item_->SetPosition(0);
    if (item_->IsPaused()) item_->Play();
  }
}

bool TVornVideo::Tick() {
  bool result = TVornCustomImage::Tick();
  if (item_ != nullptr) {
    // Overlay visibility follows IsShowing, e.g. when a parent is hidden, without a placement call
    // from a setter.
    if (overlay_ != 0 && IsShowing() != item_->GetVisible()) UpdatePlacement();
    const std::uint32_t now = PlatformMs();
    // The unsigned difference stays right across a clock wrap.
    if (now - last_check_ > kRepaintCheckMs) {
      last_check_ = now;
      if (item_->NeedPaint()) Invalidate();
    }
    // Only a non-repeating movie ends. Auto-scrap deletes it; otherwise the end event goes out
    // once, guarded by ended_. ended_ is set even when nothing could be posted.
    if (repeat_ == 0 && item_->IsEnd()) {
      if (auto_scrap_ != 0) {
        MarkDeleted();
      } else if (!ended_ && !on_play_end_.empty()) {
        if (TVornBaseList* scene = GetOwner()) {
          TTimerList& queue = scene->Events();
          if (CanPostEvent(queue, *this, on_play_end_, PR_ONPLAYEND, TPostKind::kPlain)) {
            queue.PostEvent(this, on_play_end_, nullptr, PR_ONPLAYEND);
          }
        }
      }
      ended_ = true;
    }
  }
  if (fade_ != nullptr) {
    // The kind is read before Step, since the fade is destroyed on finishing.
    const bool fading_out = dynamic_cast<const TVornMixerFadeout*>(fade_.get()) != nullptr;
    if (fade_->Step()) {
      fade_.reset();
      if (fading_out) {
        ReleaseFadingItem();
        Invalidate();
        // A finished fade-out releases the old item and makes this Tick return true.
        result = true;
      }
    }
  }
  return result;
}

void TVornVideo::Paint() {
  TCustomDIBX* frame = OwnPicture();
  // A picture is taken only when the item reports a new one; the base then paints the frame or the
  // in-place view.
  if (item_ != nullptr && frame != nullptr && item_->NeedPaint()) TakePicture(*frame, item_->GetDC());
  TVornCustomImage::Paint();
}

void TVornVideo::TakePicture(TCustomDIBX& frame, gdi::HDC picture) {
  gdi::HDC target = frame.GetDC();
  if (target != nullptr && picture != nullptr) {
    const gdi::PixelStore& own = target->Store();
    const gdi::PixelStore& shown = picture->Store();
    // A film's picture shown instead of the movie stays the image. A plain copy of a picture of
    // the surface's own size and format would give the pixels the picture has in place.
    const TCustomDIBX* external = GetExternalSurface();
    // In place only when no film surface is shown and both sides are 32-bit with the same size and
    // masks.
    const bool in_place = (external == nullptr || external == in_place_.get()) && own.bitCount == 32 &&
                          shown.bitCount == 32 && own.width == shown.width && own.height == shown.height &&
                          own.redMask == shown.redMask && own.greenMask == shown.greenMask &&
                          own.blueMask == shown.blueMask;
    if (in_place) {
      if (!in_place_) in_place_ = std::make_unique<TPixelViewDIBX>();
      in_place_->View(shown);
      // The key colour is copied so keyed painting matches painting from the frame.
      in_place_->ColorKey = frame.ColorKey;
    }
    if (in_place && !in_place_->IsEmpty()) {
      SetExternalSurface(in_place_.get());
    } else {
      LeavePictureInPlace(false);
      // A failed or empty view falls back to copying the whole frame from the item's picture.
      gdi::BitBlt(target, 0, 0, frame.GetWidth(), frame.GetHeight(), picture, 0, 0, gdi::SRCCOPY);
    }
  }
  // Released even when no target came back, pairing the GetDC above.
  frame.ReleaseDC();
}

void TVornVideo::LeavePictureInPlace(bool keep) {
  // Acts only while the in-place view is the shown surface, so a film's surface is left alone.
  if (!in_place_ || GetExternalSurface() != in_place_.get()) return;
  SetExternalSurface(nullptr);
  if (TCustomDIBX* frame = OwnPicture(); keep && frame != nullptr) {
    if (gdi::HDC target = frame->GetDC(); target != nullptr) {
      gdi::BitBlt(target, 0, 0, frame->GetWidth(), frame->GetHeight(), in_place_->GetDC(), 0, 0, gdi::SRCCOPY);
    }
    frame->ReleaseDC();
  }
  in_place_->Clear();
}

void TVornVideo::ReleaseSurfaces() {
  LeavePictureInPlace(false);
  TVornCustomImage::ReleaseSurfaces();
  // The reservation goes with the surfaces. RestoreSurfaces remakes the frame from the item, or
  // leaves it empty without one.
  frame_reserved_.Release();
}

void TVornVideo::RestoreSurfaces() {
  LeavePictureInPlace(false);
  TVornCustomImage::RestoreSurfaces();
  MakeFrameSurface();
}

void TVornVideo::CabinetEnter() {
  // Only a running, playing item is paused, so CabinetLeave's Play does not resume a movie a
  // script paused.
  if (item_ != nullptr && Running() && (play_state_ == LP_PLAY || play_state_ == LP_PLAYFADE)) item_->Pause();
}

void TVornVideo::CabinetLeave() {
  if (item_ != nullptr && Running() && (play_state_ == LP_PLAY || play_state_ == LP_PLAYFADE)) item_->Play();
}

std::int64_t TVornVideo::SavedRecordBytes() const {
  return TVornCustomImage::SavedRecordBytes() + SavedTextBytes(source_) + SavedTextBytes(on_play_end_) +
         SavedTextBytes(on_idle_);
}

// The field order must match LoadClassFields. The position comes from the live item, 0 without
// one, and the last three bytes follow record version order.
void TVornVideo::SaveClassFields(TStream& stream) const {
  TVornCustomImage::SaveClassFields(stream);
  WriteStrToStream(stream, source_);
  WriteByteToStream(stream, repeat_);
  WriteByteToStream(stream, auto_scrap_);
  WriteByteToStream(stream, paused_);
  WriteIntToStream(stream, volume_);
  WriteIntToStream(stream, balance_);
  WriteIntToStream(stream, delay_);
  WriteIntToStream(stream, item_ != nullptr ? item_->GetPosition() : 0);
  WriteByteToStream(stream, play_state_);
  WriteStrToStream(stream, on_play_end_);
  WriteStrToStream(stream, on_idle_);
  WriteByteToStream(stream, rewind_on_load_);
  WriteByteToStream(stream, overlay_);
  WriteByteToStream(stream, mute_on_load_);
}

void TVornVideo::LoadClassFields(TStream& stream, std::int32_t version) {
  TVornCustomImage::LoadClassFields(stream, version);
  const std::string source = ReadStrFromStream(stream);
  repeat_ = ReadByteFromStream(stream);
  auto_scrap_ = ReadByteFromStream(stream);
  const std::uint8_t paused = ReadByteFromStream(stream);
  volume_ = ReadIntFromStream(stream);
  balance_ = ReadIntFromStream(stream);
  const std::int32_t delay = ReadIntFromStream(stream);
  const std::int32_t position = ReadIntFromStream(stream);
  const std::uint8_t state = ReadByteFromStream(stream);
  on_play_end_ = ReadStrFromStream(stream);
  on_idle_ = ReadStrFromStream(stream);
  // Older records load rewind off, overlay on (before 112) and mute off.
  rewind_on_load_ = version > kLastVersionWithoutRewindOnLoad ? ReadByteFromStream(stream) : 0;
  overlay_ = version >= kFirstVersionWithOverlay ? ReadByteFromStream(stream) : 1;
  mute_on_load_ = version > kLastVersionWithoutMuteOnLoad ? ReadByteFromStream(stream) : 0;

  // Muting happens before any item opens, so the movie never sounds at the saved volume.
  if (mute_on_load_ != 0) volume_ = 0;
  // Reopening must not fade: the delay waits aside until the movie is open again.
  delay_ = 0;
  // Only a different source releases the current item.
  SetSource(source);
  position_ = rewind_on_load_ != 0 ? 0 : position;
  paused_ = paused;
  // A record saved mid fade-out reopens playing first, so the LP_STOPFADE below has an item to
  // fade rather than deleting the component.
  if (state == LP_STOPFADE) SetPlayState(LP_PLAY);
  // The saved delay is back before the final state, so a fade it starts runs over the saved
  // duration.
  delay_ = delay;
  SetPlayState(state);
}

}  // namespace vorn
