#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "motion/custom_image_frame_list.h"

namespace vorn {

class TPelkItem;
class TPelkItemFrame;
class TPictureTicks;
class TVornControl;

// One decoded frame of the track's picture in the shared image cache: its surface, mask,
// transparent colour, delay and offset. Its preview is the frame on mid grey.
class TImageFrame final : public TCustomFrame {
 public:
  static constexpr std::uint32_t kPreviewGrey = 0x808080;

  TImageFrame(TCustomFrameList& owner, TPelkItemFrame& frame) : TCustomFrame(owner), frame_(&frame) {}

  TPelkItemFrame& Frame() const { return *frame_; }
  // Stands for another frame of the same picture.
  void SetFrame(TPelkItemFrame& frame) { frame_ = &frame; }
  // The delay in ticks, rounded, at least 1.
  static std::int32_t DurationOf(const TPelkItemFrame& frame);
  std::int32_t GetWidth() const override;
  std::int32_t GetHeight() const override;
  TPoint GetOffset() const override;
  // The delay in ticks, rounded, at least 1.
  std::int32_t GetDuration() const override;
  // The frame (through its mask or colour key) on mid grey as large as the track's picture, its
  // corner at (x, y) cut to the rectangle, or its source part stretched onto the destination.
  void DrawPreview(TCanvas& canvas, std::int32_t x, const TRect& rect, std::int32_t y) override;
  void DrawPreviewStretched(TCanvas& canvas, const TRect& destination, const TRect& source) override;

 private:
  TPelkItemFrame* frame_;
};

// An image track (type 0): a layered image shown by an image component, its frames cycling with
// their own delays while position, zoom, angle, alpha and clip move over the window. The picture
// comes from the shared image cache, the track being its user.
//
// The key frames are the picture's: a track holds one frame object, for the frame asked for last
// (GetFrame), and the frames' ends in ticks are kept once for every track showing the picture. A
// film of many tracks naming one picture of many frames costs its tracks plus its picture.
class TImageFrameList : public TCustomImageFrameList {
 public:
  using TCustomImageFrameList::TCustomImageFrameList;
  // The component gives up its surface and goes; the picture goes back to the cache.
  ~TImageFrameList() override;

  std::uint8_t GetTypeId() const override { return kImageTrack; }
  TEditMask GetEditMask() const override { return {0x0001'0001, 0x0000'07FF, 0}; }

  // The resolved file name.
  std::string GetSource() const override { return source_; }
  // A new name: the component goes, the frames are taken from the cache anew; the length stays
  // when it was above 0, else it becomes the sum of the frames' durations, and the loop period
  // always does.
  void SetSource(const std::string& value) override;
  // Of the loaded picture.
  std::int32_t GetWidth() const override { return width_; }
  std::int32_t GetHeight() const override { return height_; }
  // The picture's frames; the object answered stands for the frame asked for last.
  int FrameCount() const override;
  TCustomFrame* GetFrame(int index) const override;
  // Frees the frames and gives the picture back to the cache.
  void ClearFrames() override;
  // The cache's revision of the picture: reading it again may change the delays.
  std::uint32_t DurationsRevision() const override;
  // The picture's, shared with the other tracks showing it.
  const std::vector<std::int64_t>& KeyEnds() const override;
  // Once the whole record is read: the component goes, the loop period becomes the frames' total
  // again, and a tile's sizes still 0 come from the first frame. The length stays, and so does
  // the picture taken when the source was set (taken now if it was not).
  void Prepare() override;
  void CollectFiles(THashCollection& collection) override;

  TVornControl* GetOrCreateComponent() override;
  void ReleaseComponent() override { ReleaseShownComponent(); }

  void SaveToStream(TStream& stream, const std::string& folder) const override;
  void LoadFromStream(TStream& stream, const std::string& folder, std::int32_t version) override;

 protected:
  void ApplyKeyFrame(std::int32_t t, int key) override;
  // The previous source, for the tile's sizes.
  virtual void SourceLoaded(const std::string& /*previous*/) {}
  // The part after the image part: the tile's.
  virtual void SaveOwnPart(TStream& /*stream*/) const {}
  virtual void LoadOwnPart(TStream& /*stream*/, std::int32_t /*version*/) {}
  // Puts the film's target control's picture to the frame.
  static void ApplyFrameSurface(TVornControl& target, const TImageFrame& frame);
  // True unless the film drives a preview-menu picture.
  bool CapturesMask() const;

 private:
  // Takes the source's picture from the cache, with its ticks.
  void TakePicture();
  // The frames' durations together, clamped to 32 bits.
  std::int32_t TotalDuration() const;

  std::string source_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  TPelkItem* item_ = nullptr;
  // Given up before the picture, so no table outlives its picture.
  std::shared_ptr<TPictureTicks> ticks_;
  mutable std::unique_ptr<TImageFrame> asked_;
};

}  // namespace vorn
