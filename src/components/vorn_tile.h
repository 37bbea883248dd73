#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "components/vorn_images.h"

namespace vorn {

class TControlFilm;
class TVornImageList;

// The tile (kind 20): its rectangle filled with copies of a layered image, spaced apart, scrolled
// by an offset, zoomed, flipped and stepped through the image's frames forever; a motion file as
// its source drives it instead. WIDTH and HEIGHT are only what a script or a film sets.
class TVornTile final : public TVornCustomImages {
 public:
  explicit TVornTile(TVornBaseList* owner);
  ~TVornTile() override;
  void Destroying() override;
  void Scrapped() override;

  std::uint8_t GetCompoType() const override { return 20; }

  TVornImageList* CurrentList() const override { return list_.get(); }
  TControlFilm* CurrentMotion() const override { return motion_.get(); }

  std::string GetSource() const override { return source_; }
  // ".pel" (any case) loads the frames, ".vmn" the film (not started), anything else nothing.
  void SetSource(const std::string& value) override;
  bool GetRepeat() const override { return true; }
  void SetRepeat(bool /*value*/) override {}
  std::string GetOnIdle() const override { return on_idle_; }
  void SetOnIdle(const std::string& value) override { on_idle_ = value; }
  std::int32_t GetScrollX() const override { return scroll_x_; }
  void SetScrollX(std::int32_t value) override;
  std::int32_t GetScrollY() const override { return scroll_y_; }
  void SetScrollY(std::int32_t value) override;
  std::int32_t GetDistanceX() const override { return distance_x_; }
  void SetDistanceX(std::int32_t value) override;
  std::int32_t GetDistanceY() const override { return distance_y_; }
  void SetDistanceY(std::int32_t value) override;

  bool AutoSizeEnabled() const override { return false; }
  void PaintImage() override;
  // The pattern laid at full opacity and its own size, without a mask, a key colour or gaps.
  TRect OpaqueRect() const override;
  bool Tick() override;
  void ReleaseSurfaces() override;
  void RestoreSurfaces() override;

 protected:
  // The parent's screen position + LEFT (the film's position while one drives the tile) - the
  // parent's SCROLLX; no PLUSX and no offset.
  std::int64_t LocalScreenLeft() const override;
  std::int64_t LocalScreenTop() const override;

  std::int64_t SavedRecordBytes() const override;
  void SaveClassFields(TStream& stream) const override;
  void LoadClassFields(TStream& stream, std::int32_t version) override;

 private:
  std::unique_ptr<TVornImageList> list_;
  std::unique_ptr<TControlFilm> motion_;
  std::string source_;
  std::int32_t scroll_x_ = 0;
  std::int32_t scroll_y_ = 0;
  std::string on_idle_;
  std::int32_t distance_x_ = 0;
  std::int32_t distance_y_ = 0;
};

// What a film's tile track pushes into a tile for one key frame.
struct TTileFrameValues {
  TVornControl* parent = nullptr;
  TCustomDIBX* surface = nullptr;
  TRect clip{};
  std::int32_t scroll_y = 0;
  std::int32_t scroll_x = 0;
  std::int32_t alpha = 255;
  std::int32_t zoom_y = 256;
  std::int32_t zoom_x = 256;
  std::int32_t offset_y = 0;
  std::int32_t offset_x = 0;
  std::int32_t top = 0;
  std::int32_t left = 0;
  std::int32_t height = 0;
  std::int32_t width = 0;
  bool flip_v = false;
  bool flip_h = false;
  std::int32_t distance_y = 0;
  std::int32_t distance_x = 0;
  std::int32_t priority = 0;
  std::int32_t color_key = -1;
  TCustomDIBX* mask = nullptr;
};
void ApplyTileFrame(TVornTile& tile, const TTileFrameValues& frame);

}  // namespace vorn
