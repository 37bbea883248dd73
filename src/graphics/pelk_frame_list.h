#pragma once

// Layered images as the player uses them: a list of frames, each a composite picture (with an
// optional alpha plane) drawn from its layers when the file is read. Reads ".pel" files of every
// version, PNG and BMP files as one-frame images, and writes "Pelk106".

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/rect.h"
#include "foundation/stream.h"
#include "graphics/dib_surface.h"
#include "graphics/pelk_format.h"

namespace vorn {

class TCustomDIBX;

class TPelkLayer {
 public:
  TPelkLayer() : Surface(std::make_unique<TDIBSurface>()) {}
  std::unique_ptr<TDIBSurface> Surface;
  bool Visible = true;
  // A native pixel value of the layer's format (the blit key); -1 none.
  std::int32_t TransparentColor = -1;
  std::int32_t Opacity = 255;
  bool AlphaFlag = false;
};

class TPelkFrame {
 public:
  TPelkFrame();
  ~TPelkFrame();

  // Made at its full size on first use for a frame no layer drew on (SetPlain).
  TDIBSurface& Composite();
  int Width() const;
  int Height() const;
  bool HasAlpha() const { return composite_->Alpha() != nullptr || plainAlpha_ >= 0; }
  // The frame becomes width x height pixels of the 1 x 1 sample's one pixel, in its format and
  // palette, without making them: what a picture no layer covers holds costs nothing until the
  // composite is asked for, and AssignTo fills the surface instead of copying.
  void SetPlain(std::unique_ptr<TDIBSurface> sample, int width, int height);
  // The 1 x 1 sample a plain frame repeats, while its composite is not made; null otherwise.
  TDIBSurface* PlainSample() { return plain_.get(); }
  // The one level of a plain frame's alpha plane while its composite is not made; -1 none.
  int PlainAlpha() const { return plain_ ? plainAlpha_ : -1; }
  // The composite's pixels to bitCount bits (ConvertTo of TDIBSurface). A plain frame without an
  // alpha plane stays plain where a frame all of one pixel converts to a frame all of one pixel
  // (24 and 32 bits; 15 and 16 bits for a colour they hold exactly).
  void ConvertTo(int bitCount, bool dither);
  // Gives a frame without alpha plane one: 255, and 0 where the pixel equals the transparent
  // pixel value (when that is >= 0). A plain frame's plane is one level, made with the composite.
  void MakeAlphaFromKey();
  // Sizes the surface to the frame (keeping its bit count), copies the composite (fills it, for a
  // plain frame) and gives the surface the frame's two rectangle lists.
  void AssignTo(TCustomDIBX& surface);
  // The alpha plane into an 8-bit surface sized to the frame; nothing without an alpha plane.
  void AssignAlphaTo(TCustomDIBX& target);
  void AssignAlphaToSurface(TDIBSurface& surface);
  // Cuts the composite and its alpha plane to the bounds of the content (non-zero alpha, else
  // pixels other than the transparent pixel value), clips the rectangle lists to it and moves
  // them by its top-left corner, and returns it. Empty or whole-frame content changes nothing
  // and returns the whole frame.
  TRect CropToContent();
  void FreeLayers() { Layers.clear(); }
  // Makes the surface the composite (the loader hands over a layer that is copied whole).
  void AdoptComposite(std::unique_ptr<TDIBSurface> surface) {
    plain_.reset();
    composite_ = std::move(surface);
  }

  std::string Name;
  // The raw pixel value of the frame's format that is transparent; -1 none.
  std::int32_t TransparentPixel = -1;
  // The RGB colour (0x00BBGGRR) of that pixel; -1 none.
  std::int32_t TransparentColor = -1;
  std::int32_t Delay = kPelkDefaultDelayMs;
  std::vector<TRect> Rects1;
  std::vector<TRect> Rects2;
  std::vector<std::unique_ptr<TPelkLayer>> Layers;

 private:
  void MakePlainComposite();

  std::unique_ptr<TDIBSurface> composite_;
  // While set, the composite is not made: plainWidth_ x plainHeight_ copies of this 1 x 1 sample.
  std::unique_ptr<TDIBSurface> plain_;
  int plainWidth_ = 0;
  int plainHeight_ = 0;
  // The one level of a plain frame's alpha plane; -1 none.
  int plainAlpha_ = -1;
};

class TPelkFrameList {
 public:
  explicit TPelkFrameList(std::uint32_t identificationCode = 0);
  ~TPelkFrameList();
  TPelkFrameList(TPelkFrameList&&) noexcept = default;
  TPelkFrameList& operator=(TPelkFrameList&&) noexcept = default;

  // Loads by lower-cased extension: ".pel", ".png", ".bmp" and ".dib"; any other loads nothing.
  void LoadFromFile(const std::string& name, bool firstOnly, bool convert);
  // Every failure raises; the list is then empty.
  void LoadFromStream(TStream& stream, bool firstOnly, bool convert);
  void LoadPngFromStream(TStream& stream);
  void LoadBitmapFromStream(TStream& stream);
  // Compression 0 and quality 70, through a temporary file renamed over the name.
  void SaveToFile(const std::string& name);
  void SaveToStream(TStream& stream, int compression, int jpegQuality);

  TPelkFrame& AddFrame();
  TPelkFrame& GetFrame(int index) { return *frames_.at(static_cast<std::size_t>(index)); }
  int Count() const { return static_cast<int>(frames_.size()); }
  void MakeAlphaAll();
  void Clear() { frames_.clear(); }

  int Version = 0;
  std::uint32_t IdentificationCode = 0;
  std::uint32_t BackgroundColor = 0;
  std::uint8_t FirstLayerOpaque = 0;
  // Bit count the composites are converted to after loading with convert set; 0 none.
  int TargetBitCount = 0;
  // Looked at while a layered image's frames are read (PelkReadOptions::stopAsked); none: never.
  std::function<bool()> StopAsked;

 private:
  using LayerSurfaces = std::vector<std::vector<std::unique_ptr<TPelkLayer>>>;
  void Compose(std::vector<PelkFrameData>& data, LayerSurfaces& layers);
  void ConvertLoaded();

  std::vector<std::unique_ptr<TPelkFrame>> frames_;
};

}  // namespace vorn
