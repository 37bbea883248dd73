#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "components/vorn_custom_image.h"
#include "components/vorn_mixer.h"
#include "foundation/memory_gate.h"
#include "platform/gdi/gdi.h"

namespace vorn {

class TPixelViewDIBX;
class TVideoItem;

// A movie played by the video manager. In normal mode each new picture is copied into the
// component's own surface and painted like a picture; in overlay mode (the default) the media
// library draws the picture itself into a panel rectangle the component keeps in step with its
// position, zoom and clipping. Sound, repeat, pause, position, fades and the end event work as
// for the sound component. Where the surface has the picture's size and pixel format, the copy
// would be the picture pixel for pixel: the component paints the item's picture in place instead.
class TVornVideo : public TVornCustomImage {
 public:
  explicit TVornVideo(TVornBaseList* owner);
  ~TVornVideo() override;

  std::uint8_t GetCompoType() const override { return 16; }
  void Destroying() override;

  std::string GetSource() const override { return source_; }
  void SetSource(const std::string& value) override;
  void SetZoomX(std::int32_t value) override;
  void SetZoomY(std::int32_t value) override;
  void SetLeft(std::int32_t value) override;
  void SetTop(std::int32_t value) override;
  void SetOffsetX(std::int32_t value) override;
  void SetOffsetY(std::int32_t value) override;
  void SetPlusX(std::int32_t value) override;
  void SetPlusY(std::int32_t value) override;
  void SetVisible(bool value) override;
  std::int32_t GetDelay() const override { return delay_; }
  void SetDelay(std::int32_t value) override { delay_ = value; }
  bool GetAutoScrap() const override { return auto_scrap_ != 0; }
  void SetAutoScrap(bool value) override { auto_scrap_ = value ? 1 : 0; }
  std::string GetOnPlayEnd() const override { return on_play_end_; }
  void SetOnPlayEnd(const std::string& value) override { on_play_end_ = value; }
  std::string GetOnIdle() const override { return on_idle_; }
  void SetOnIdle(const std::string& value) override { on_idle_ = value; }
  bool GetRewindOnLoad() const override { return rewind_on_load_ != 0; }
  void SetRewindOnLoad(bool value) override { rewind_on_load_ = value ? 1 : 0; }
  bool GetMuteOnLoad() const override { return mute_on_load_ != 0; }
  void SetMuteOnLoad(bool value) override { mute_on_load_ = value ? 1 : 0; }
  std::int32_t GetIndex() const override;
  void SetIndex(std::int32_t value) override;
  // The movie's length; without an item the file is opened once to read it.
  std::int32_t GetCount() const override;
  bool GetRepeat() const override { return repeat_ != 0; }
  void SetRepeat(bool value) override;
  bool GetPaused() const override { return paused_ != 0; }
  void SetPaused(bool value) override;
  void SetAniPaused(bool value) override;
  std::int32_t GetVolume() const override { return volume_; }
  void SetVolume(std::int32_t value) override;
  std::int32_t GetBalance() const override { return balance_; }
  void SetBalance(std::int32_t value) override;
  bool GetPlaying() const override;
  bool GetOverlay() const override { return overlay_ != 0; }
  // Reopens a playing movie in the other mode at the same position.
  void SetOverlay(bool value) override;

  std::int32_t GetPlayState() const override { return play_state_; }
  void SetPlayState(std::int32_t state) override;
  void Replay() override;
  bool Tick() override;
  // Its paint takes the movie's latest picture, and a frame it has not taken may be one it shows.
  void Paint() override;
  bool PaintsWhenCovered() const override { return true; }
  TRect OpaqueRect() const override { return {}; }
  void ReleaseSurfaces() override;
  void RestoreSurfaces() override;
  void CabinetEnter() override;
  void CabinetLeave() override;

  TVideoItem* item() const { return item_; }
  const TVornMixer* fade() const { return fade_.get(); }
  // Where the overlay goes: the clipped rectangle in scene pixels, the same in panel pixels (by
  // the scene's display scale) and the part of the picture shown there.
  struct Placement {
    TRect destination;
    TRect panel;
    TRect source;
    bool visible = false;
  };
  Placement ComputePlacement() const;

 protected:
  std::int64_t SavedRecordBytes() const override;
  void SaveClassFields(TStream& stream) const override;
  void LoadClassFields(TStream& stream, std::int32_t version) override;

 private:
  std::int32_t ItemLevel() const;
  void UpdatePlacement();
  void UpdatePlacementInOverlay();
  void SizeToItem();
  void MakeFrameSurface();
  // Back to an empty surface of its own, its reservation given back.
  void DropFrameSurface();
  // The item's new picture becomes the image: in place when the frame surface has its pixel
  // format and size, else copied into the frame surface.
  void TakePicture(TCustomDIBX& frame, gdi::HDC picture);
  // The picture painted in place stops being the image: `keep` copies it into the frame surface
  // first (an item that goes on playing without the component, whose last picture stays shown).
  void LeavePictureInPlace(bool keep);
  void ReleaseItem();
  // The item a fade-out still plays: removed from the video manager when the fade ends or the
  // component goes.
  void ReleaseFadingItem();
  void StartFadeIn();
  bool Running() const { return paused_ == 0 && !GetAniPaused(); }
  // After a pause flag changed: the item paused, or playing (fading in) again.
  void FollowRunning(bool before);

  std::string source_;
  std::uint8_t play_state_ = 2;  // LP_STOP
  TVideoItem* item_ = nullptr;
  TVideoItem* fading_item_ = nullptr;
  std::uint8_t repeat_ = 0;
  std::uint8_t paused_ = 0;
  std::int32_t volume_ = 0;
  std::int32_t balance_ = 0;
  std::unique_ptr<TVornMixer> fade_;
  // The frame surface's pixels, where the process's total does not hold them already.
  TMemoryReservation frame_reserved_;
  // The item's picture in place, while it is the image.
  std::unique_ptr<TPixelViewDIBX> in_place_;
  std::int32_t delay_ = 0;
  std::int32_t position_ = 0;
  std::uint8_t auto_scrap_ = 0;
  std::string on_play_end_;
  std::string on_idle_;
  std::int32_t open_time_ = 0;
  std::uint8_t rewind_on_load_ = 0;
  std::uint8_t mute_on_load_ = 0;
  std::uint8_t overlay_ = 1;
  std::uint32_t last_check_ = 0;
  // Set once the end event went out; cleared by whatever starts the movie again. Not saved.
  bool ended_ = false;
};

}  // namespace vorn
