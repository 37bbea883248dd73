#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "motion/box_frame_list.h"
#include "motion/custom_image_frame_list.h"

namespace vorn {

// The key frame of a label track: as large as the measured text. Its preview writes the track's
// lines one under the other, each placed by the track's alignment.
class TLabelFrame final : public TBoxFrame {
 public:
  using TBoxFrame::TBoxFrame;

 protected:
  void WritePreviewText(TCanvas& canvas, const TRect& rect) override;
};

// A label track (type 1): a fixed text in a fixed font, shown by a label that moves, zooms,
// turns, fades and is clipped like an image track's picture. The track measures its text to know
// its own size.
class TLabelFrameList final : public TCustomImageFrameList {
 public:
  static constexpr std::int32_t kNewLength = 5;
  // Measuring looks for a stop after each piece of about this many bytes of text.
  static constexpr std::size_t kBytesBetweenStopLooks = 4096;

  // One key frame, length 5.
  explicit TLabelFrameList(TFilmManager& film);
  // The label is invalidated before it is marked deleted.
  ~TLabelFrameList() override;

  std::uint8_t GetTypeId() const override { return kLabelTrack; }
  TEditMask GetEditMask() const override { return {0x0001'0002, 0x0000'03FF, 0x0000'00FF}; }
  int KeyIndexAt(std::int64_t /*t*/) const override { return 0; }

  // The measured text.
  std::int32_t GetWidth() const override { return text_width_; }
  std::int32_t GetHeight() const override { return text_height_; }

  // Every setter but the colour's and the alignment's measures the text again. The text, set or
  // read, is held to what a label may show (kMaxSceneCharacters, as the label cuts it), told in
  // one log line naming the track.
  std::string GetText() const override { return text_; }
  void SetText(const std::string& value) override;
  bool GetAntialias() const override { return antialias_; }
  void SetAntialias(bool value) override;
  std::int32_t GetFontColor() const override { return font_color_; }
  void SetFontColor(std::int32_t value) override { font_color_ = value; }
  std::int32_t GetFontHeight() const override { return font_height_; }
  void SetFontHeight(std::int32_t value) override;
  std::string GetFontName() const override { return font_name_; }
  void SetFontName(const std::string& value) override;
  std::uint8_t GetFontStyle() const override { return font_style_; }
  void SetFontStyle(std::uint8_t value) override;
  std::int32_t GetLineSpace() const override { return line_space_; }
  void SetLineSpace(std::int32_t value) override;
  std::uint8_t GetAlignment() const override { return alignment_; }
  void SetAlignment(std::uint8_t value) override { alignment_ = value; }

  // Width: the widest line at the font height (four times it for a label drawn finely: opaque,
  // smoothed, unzoomed and upright), less the last character's overhang on italic lines, divided
  // back. Height: the lines times the font height, with the line space between lines, never
  // below 0. Asks the font for metrics only, never for glyphs. Asked to stop while it measures
  // a long text, it leaves the line it is at and the rest out.
  void MeasureText();
  void Prepare() override { MeasureText(); }

  TVornControl* GetOrCreateComponent() override;

  void SaveToStream(TStream& stream, const std::string& folder) const override;
  void LoadFromStream(TStream& stream, const std::string& folder, std::int32_t version) override;

 protected:
  void ApplyKeyFrame(std::int32_t t, int key) override;

 private:
  void HoldText(const std::string& value);

  std::string text_;
  bool antialias_ = false;
  std::string font_name_;
  std::int32_t font_height_ = kDefaultFontHeight;
  std::int32_t line_space_ = 0;
  std::uint8_t font_style_ = 0;
  std::int32_t font_color_ = kDefaultFontColor;
  std::uint8_t alignment_ = 0;
  std::int32_t text_width_ = 0;
  std::int32_t text_height_ = 0;
};

// The lines of a text: split at CR LF, CR or LF; a break at the very end starts no new line.
std::vector<std::string> SplitTextLines(const std::string& text);

}  // namespace vorn
