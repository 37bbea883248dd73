#pragma once

#include <cstdint>
#include <string>

#include "motion/custom_frame_list.h"
#include "motion/rect_frame_list.h"

namespace vorn {

class TVornBox;

// The key frame of a rectangle track: as large as the track, one tick long. Its preview is the
// rectangle in mid grey with the track's text written on it in blue.
class TBoxFrame : public TCustomFrame {
 public:
  static constexpr std::uint32_t kPreviewGrey = 0x808080;
  static constexpr std::uint32_t kPreviewTextColor = 0xFF0000;

  using TCustomFrame::TCustomFrame;

  std::int32_t GetWidth() const override;
  std::int32_t GetHeight() const override;
  void DrawPreview(TCanvas& canvas, std::int32_t x, const TRect& rect, std::int32_t y) override;
  void DrawPreviewStretched(TCanvas& canvas, const TRect& destination, const TRect& source) override;

 protected:
  // Writes the track's text into the filled rectangle.
  virtual void WritePreviewText(TCanvas& canvas, const TRect& rect);
};

// A box track (type 2): a filled box with a border that moves, resizes, fades and changes colour.
// Its box lives in the film's owner scene while the time lies in its window.
class TBoxFrameList final : public TRectFrameList {
 public:
  // One key frame.
  explicit TBoxFrameList(TFilmManager& film);
  // Releases the box: invalidated before it is marked deleted, so its last picture leaves the
  // screen.
  ~TBoxFrameList() override;

  std::uint8_t GetTypeId() const override { return kBoxTrack; }
  TEditMask GetEditMask() const override { return {0x0002'0001, 0x0000'00F3, 0}; }

  std::int32_t GetFromAlpha() const override;
  void SetFromAlpha(std::int32_t value) override;
  std::int32_t GetToAlpha() const override { return to_alpha_; }
  void SetToAlpha(std::int32_t value) override { to_alpha_ = value; }
  std::int32_t GetFromColor() const override;
  void SetFromColor(std::int32_t value) override;
  std::int32_t GetToColor() const override { return to_color_; }
  void SetToColor(std::int32_t value) override { to_color_ = value; }
  std::int32_t GetFromBorderWidth() const override;
  void SetFromBorderWidth(std::int32_t value) override;
  std::int32_t GetFromBorderColor() const override;
  void SetFromBorderColor(std::int32_t value) override;
  std::int32_t GetToBorderWidth() const override { return to_border_width_; }
  void SetToBorderWidth(std::int32_t value) override { to_border_width_ = value; }
  std::int32_t GetToBorderColor() const override { return to_border_color_; }
  void SetToBorderColor(std::int32_t value) override { to_border_color_ = value; }

  TVornControl* GetOrCreateComponent() override;
  bool DrawAt(std::int32_t t) override { return DrawComponentAt(t); }

  void SaveToStream(TStream& stream, const std::string& folder) const override;
  void LoadFromStream(TStream& stream, const std::string& folder, std::int32_t version) override;

 protected:
  void ApplyKeyFrame(std::int32_t t, int key) override;

 private:
  std::int32_t from_alpha_ = 0;
  std::int32_t to_alpha_ = 0;
  std::int32_t from_color_ = 0;
  std::int32_t to_color_ = 0;
  std::int32_t from_border_width_ = 0;
  std::int32_t to_border_width_ = 0;
  std::int32_t from_border_color_ = 0;
  std::int32_t to_border_color_ = 0;
};

}  // namespace vorn
