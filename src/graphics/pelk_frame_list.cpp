/*
 * Loads layered images, PNG and BMP files into a list of frames and saves the list back as a
 * layered image. For a layered image the header is read first, then the reader decodes each plane
 * straight into bitmaps made by the bindPlane callback, and Compose merges each frame's layers
 * into one composite surface. A frame whose layers draw nothing holds a 1x1 sample and its full
 * size instead of a full surface (the plain state); Composite(), ConvertTo, AssignTo and the alpha
 * methods either work on that sample or turn it into a full surface first. Saving writes each
 * frame's composite as a single layer.
 */
#include "graphics/pelk_frame_list.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <optional>

#include "foundation/file_stream.h"
#include "foundation/replace_file.h"
#include "graphics/custom_dibx.h"
#include "graphics/png_decoder.h"

namespace vorn {
namespace {

constexpr int kSaveFileQuality = 70;

// Palette entries are stored as (blue, green, red, 0), so bytes 2, 1 and 0 of each entry give red,
// green and blue. Entries past the palette or the colour table's size are left unchanged.
void SetPalette(TDIBSurface& surface, const std::vector<std::uint8_t>& palette) {
  const std::size_t entries = std::min<std::size_t>(palette.size() / 4, kColorTableEntries);
  for (std::size_t i = 0; i < entries; ++i) {
    surface.ColorTable[i] = RGBQuadFromRGB(palette[4 * i + 2], palette[4 * i + 1], palette[4 * i]);
  }
  surface.UpdatePalette();
}

// The plane reads the bitmap's rows where they are when they hold a whole plane row each (a
// screenshot's picture is not copied once more to be written).
void PlaneFromDib(TDIB& dib, int depth, PelkPlane& plane) {
  // Binding needs the same depth and bitmap rows at least as wide as a plane row. For example,
  // width 10 at 24 bits needs ((240 + 31) >> 5) * 4 = 32 bytes. The read-only scan line is bound
  // because the writer only reads planes.
  if (!dib.GetEmpty() && depth == dib.BitCount() && PelkDibRowBytes(dib.Width(), depth) <= dib.WidthBytes()) {
    const std::uint8_t* top = dib.ReadScanLine(0);
    plane.Bind(dib.Width(), dib.Height(), depth, const_cast<std::uint8_t*>(top), dib.NextLine());
    return;
  }
  plane.Allocate(dib.Width(), dib.Height(), depth);
  // An empty bitmap still yields a zero-filled plane of the bitmap's size.
  if (dib.GetEmpty()) return;
  // A narrower bitmap row fills only its own width; the rest of the plane row stays zero.
  const auto bytes = std::min<std::size_t>(plane.stride, static_cast<std::size_t>(dib.WidthBytes()));
  for (int y = 0; y < plane.height; ++y) std::memcpy(plane.Row(y), dib.ReadScanLine(y), bytes);
}

// The colour table is written out as 2^depth entries of four bytes, low byte first with the fourth
// byte 0. For example, depth 4 gives 16 entries and 64 bytes. Depths above 8 get no palette.
std::vector<std::uint8_t> PaletteOf(const TDIBSurface& surface, int depth) {
  std::vector<std::uint8_t> palette;
  if (depth > 8) return palette;
  for (int i = 0; i < (1 << depth); ++i) {
    const std::uint32_t c = surface.ColorTable[i];
    palette.insert(palette.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                   static_cast<std::uint8_t>(c >> 16), 0});
  }
  return palette;
}

std::uint32_t PixelOf(TDIBSurface& surface, int x, int y) {
  const std::uint32_t value = surface.GetPixel(x, y);
  // At 32 bits the top byte is dropped so the pixel compares against a 24-bit transparent key.
  return surface.BitCount() == 32 ? (value & 0xFFFFFF) : value;
}

// The dot is kept and the result is lower-cased, so "A.PEL" gives ".pel" and a name with no
// extension gives "".
std::string LowerExtension(const std::string& name) {
  std::string ext = std::filesystem::path(name).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

// A frame always owns a composite surface, even an empty one, so composite_ is never null.
TPelkFrame::TPelkFrame() : composite_(std::make_unique<TDIBSurface>()) {}
TPelkFrame::~TPelkFrame() = default;

// A frame that already has alpha keeps it. Otherwise every pixel equal to TransparentPixel becomes
// 0 and every other pixel 255. With no key (TransparentPixel < 0), every pixel becomes 255.
void TPelkFrame::MakeAlphaFromKey() {
  if (HasAlpha()) return;
  // A plain frame checks its one sample pixel and records the result in plainAlpha_, without
  // building a full surface.
  if (plain_) {
    const bool clear = TransparentPixel >= 0 && PixelOf(*plain_, 0, 0) == static_cast<std::uint32_t>(TransparentPixel);
    plainAlpha_ = clear ? 0 : 255;
    return;
  }
  TDIBSurface& c = Composite();
  c.EnsureAlphaPlane();
  TDIBSurface& alpha = *c.Alpha();
  // When the alpha plane could not be made, nothing is written.
  if (alpha.GetEmpty()) return;
  for (int y = 0; y < c.Height(); ++y) {
    std::uint8_t* row = alpha.GetScanLine(y);
    for (int x = 0; x < c.Width(); ++x) {
      const bool clear =
          TransparentPixel >= 0 && PixelOf(c, x, y) == static_cast<std::uint32_t>(TransparentPixel);
      row[x] = clear ? 0 : 255;
    }
  }
}

TDIBSurface& TPelkFrame::Composite() {
  // MakePlainComposite clears plain_, so a plain frame becomes a full surface only once and later
  // calls return it directly.
  if (plain_) MakePlainComposite();
  return *composite_;
}

namespace {

// Whether converting a frame all of the sample's pixel gives a frame all of one pixel. Conversions
// to 24 and 32 bits map each pixel on its own; dithering to 15 or 16 bits spreads each pixel's
// rounding to its neighbours, which only a colour the target holds exactly does not have. To fewer
// bits a palette is made, and such a frame is converted whole.
bool ConvertsToOnePixel(TDIBSurface& sample, int bitCount, bool dither) {
  // 24- and 32-bit targets hold every colour the sample can have.
  if (bitCount >= 24) return true;
  if (bitCount != 15 && bitCount != 16) return false;
  const int depth = sample.GetBitCount();
  if (!dither || (depth != 24 && depth != 32)) return true;
  std::uint8_t red = 0, green = 0, blue = 0;
  sample.PixelToRGB8(sample.GetPixel(0, 0), true, red, green, blue);
  // A 16-bit target keeps 6 green bits and drops 2; a 15-bit target keeps 5 and drops 3. A colour
  // whose dropped bits are all zero converts with no rounding left over to spread.
  const int green_mask = bitCount == 16 ? 3 : 7;
  return (red & 7) == 0 && (green & green_mask) == 0 && (blue & 7) == 0;
}

}  // namespace

void TPelkFrame::ConvertTo(int bitCount, bool dither) {
  // Only a plain frame with no alpha value set converts its sample alone. The frame stays plain
  // and its size is unchanged.
  if (plain_ && plainAlpha_ < 0 && !plain_->GetEmpty() && ConvertsToOnePixel(*plain_, bitCount, dither)) {
    plain_->ConvertTo(bitCount, 0, dither);
    return;
  }
  Composite().ConvertTo(bitCount, 0, dither);
}

// A plain frame's sample is 1x1, so its size comes from the stored width and height.
int TPelkFrame::Width() const { return plain_ ? plainWidth_ : composite_->Width(); }

int TPelkFrame::Height() const { return plain_ ? plainHeight_ : composite_->Height(); }

// Any earlier composite is dropped and the alpha value is reset to -1 (none). The sample's single
// pixel stands for every pixel of a width x height frame.
void TPelkFrame::SetPlain(std::unique_ptr<TDIBSurface> sample, int width, int height) {
  composite_ = std::make_unique<TDIBSurface>();
  plainAlpha_ = -1;
  plain_ = std::move(sample);
  plainWidth_ = width;
  plainHeight_ = height;
}

void TPelkFrame::MakePlainComposite() {
  // Moving the sample out of plain_ ends the plain state before the surface is built. The sample
  // is freed when this method returns.
  std::unique_ptr<TDIBSurface> sample = std::move(plain_);
  TDIBSurface& c = *composite_;
  const int depth = sample->GetBitCount();
  c.SetSize(plainWidth_, plainHeight_, depth);
  // At 8 bits or fewer, the fill value is a palette index, so the colour table must match the
  // sample's for it to mean the same colour.
  if (depth <= 8) {
    for (std::size_t i = 0; i < kColorTableEntries; ++i) c.ColorTable[i] = sample->ColorTable[i];
    c.UpdatePalette();
  }
  if (!sample->GetEmpty()) c.FillRectPixel(c.GetBoundsRect(), sample->GetPixel(0, 0));
  // After the recorded alpha value is filled into a new alpha plane, it is reset, leaving the
  // composite's plane as the only alpha.
  if (plainAlpha_ >= 0) {
    c.EnsureAlphaPlane();
    if (TDIBSurface* alpha = c.Alpha(); alpha != nullptr && !alpha->GetEmpty()) {
      alpha->FillRectPixel(alpha->GetBoundsRect(), static_cast<std::uint32_t>(plainAlpha_));
    }
    plainAlpha_ = -1;
  }
}

namespace {

// The surface's pixel for each entry of a palette composite's colour table, so that a row
// converts by lookup: the surface's own conversion may search its palette for every colour.
std::array<std::uint32_t, kColorTableEntries> SurfacePixels(TDIBSurface& c, TCustomDIBX& surface) {
  // The lookup is built once per AssignTo call, so a palette composite's row converts with one
  // table read per pixel instead of a colour search.
  std::array<std::uint32_t, kColorTableEntries> pixels{};
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    std::uint8_t r, g, b;
    c.PixelToRGB8(static_cast<std::uint32_t>(i), true, r, g, b);
    // Colours are built as 0x00BBGGRR, with red in the low byte.
    pixels[i] = static_cast<std::uint32_t>(surface.ColorToPixel(static_cast<std::int32_t>(r | (g << 8) | (b << 16))));
  }
  return pixels;
}

// Row y of the composite into the surface's row `out`, by the rules of AssignTo. `pixels` (for a
// palette composite) holds SurfacePixels.
void AssignRow(TDIBSurface& c, int y, TCustomDIBX& surface, std::uint8_t* out,
               const std::array<std::uint32_t, kColorTableEntries>* pixels) {
  const int depth = c.GetBitCount();
  const int surfaceDepth = surface.GetBitCount();
  const std::uint8_t* in = c.ReadScanLine(y);
  // From 24 or 32 bits to 32 bits, the three colour bytes are copied and the fourth is set to 0. A
  // 32-bit source's own fourth byte is not carried over.
  if (surfaceDepth == 32 && (depth == 24 || depth == 32)) {
    const int step = depth / 8;
    for (int x = 0; x < c.Width(); ++x) {
      out[4 * x] = in[step * x];
      out[4 * x + 1] = in[step * x + 1];
      out[4 * x + 2] = in[step * x + 2];
      out[4 * x + 3] = 0;
    }
  } else if (surfaceDepth == depth) {
    // At equal depth, rows are copied whole, up to the narrower of the two row widths.
    std::memcpy(out, in, static_cast<std::size_t>(std::min(c.WidthBytes(), std::abs(surface.GetPitch()))));
  } else if (pixels != nullptr) {
    // Only the low 8 bits of the pixel index the table.
    for (int x = 0; x < c.Width(); ++x) surface.SetPixel(x, y, (*pixels)[c.GetPixel(x, y) & 0xFF]);
  } else {
    for (int x = 0; x < c.Width(); ++x) {
      std::uint8_t r, g, b;
      c.PixelToRGB8(c.GetPixel(x, y), true, r, g, b);
      surface.SetPixel(x, y, static_cast<std::uint32_t>(
                                 surface.ColorToPixel(static_cast<std::int32_t>(r | (g << 8) | (b << 16)))));
    }
  }
}

}  // namespace

void TPelkFrame::AssignTo(TCustomDIBX& surface) {
  const int width = Width();
  const int height = Height();
  // A surface with no depth set takes the frame's own depth.
  int target = surface.GetBitCount();
  if (target <= 0) target = plain_ ? plain_->GetBitCount() : composite_->GetBitCount();
  // Fills are made only at whole-byte depths; a plain frame bound for any other is made first.
  if (plain_ && target < 8) MakePlainComposite();
  // The rectangle lists are copied with the picture, in the frame's coordinates.
  surface.SetSize(width, height, target);
  surface.Rects1 = Rects1;
  surface.Rects2 = Rects2;
  if (plain_) {
    if (plain_->GetEmpty() || surface.IsEmpty()) return;
    // The one pixel goes through the rows' rules onto the surface's first pixel, which then fills it.
    std::uint8_t* first = surface.Lock(0, 0);
    if (first == nullptr) return;
    AssignRow(*plain_, 0, surface, first, nullptr);
    surface.Unlock();
    const std::uint32_t value = surface.GetPixel(0, 0);
    // The fill runs with an empty DirtyRect, and the saved value is put back afterwards, so the
    // fill leaves the surface's dirty rectangle as it was before.
    const TRect dirty = surface.DirtyRect;
    surface.DirtyRect = TRect{};
    surface.Fill(value);
    surface.DirtyRect = dirty;
    return;
  }
  TDIBSurface& c = *composite_;
  if (c.GetEmpty()) return;
  std::optional<std::array<std::uint32_t, kColorTableEntries>> pixels;
  // A table is built only for a palette composite whose depth differs from the surface's; equal
  // depths copy rows as they are.
  if (c.GetBitCount() <= 8 && c.GetBitCount() != surface.GetBitCount()) pixels = SurfacePixels(c, surface);
  for (int y = 0; y < c.Height(); ++y) {
    std::uint8_t* out = surface.Lock(0, y);
    // A row that cannot be locked is skipped, and the rest are still written.
    if (!out) continue;
    AssignRow(c, y, surface, out, pixels ? &*pixels : nullptr);
    surface.Unlock();
  }
}

void TPelkFrame::AssignAlphaTo(TCustomDIBX& target) {
  // A plain frame with a recorded alpha value fills an 8-bit target of the frame's size with that
  // value, without building its composite.
  if (plain_ && plainAlpha_ >= 0) {
    target.SetSize(plainWidth_, plainHeight_, 8);
    const TRect dirty = target.DirtyRect;
    target.DirtyRect = TRect{};
    target.Fill(static_cast<std::uint32_t>(plainAlpha_));
    target.DirtyRect = dirty;
    return;
  }
  TDIBSurface* alpha = composite_->Alpha();
  // With no alpha plane, the target is left untouched.
  if (!alpha) return;
  target.SetSize(alpha->Width(), alpha->Height(), 8);
  for (int y = 0; y < alpha->Height(); ++y) {
    std::uint8_t* out = target.Lock(0, y);
    if (out) std::memcpy(out, alpha->ReadScanLine(y), static_cast<std::size_t>(alpha->Width()));
    target.Unlock();
  }
}

void TPelkFrame::AssignAlphaToSurface(TDIBSurface& surface) {
  // Unlike AssignAlphaTo, this method builds the plain frame's full surface, so the alpha plane to
  // be copied exists.
  if (plain_ && plainAlpha_ >= 0) MakePlainComposite();
  TDIBSurface* alpha = composite_->Alpha();
  if (!alpha) return;
  // The pixel format is set before the size so the 8-bit surface is created with it.
  surface.PixelFormat = PixelFormat888();
  surface.SetSize(alpha->Width(), alpha->Height(), 8);
  for (int y = 0; y < alpha->Height(); ++y) {
    std::memcpy(surface.GetScanLine(y), alpha->ReadScanLine(y), static_cast<std::size_t>(alpha->Width()));
  }
}

TRect TPelkFrame::CropToContent() {
  // One pixel repeated: its content is the whole frame or nothing, and neither changes it.
  if (plain_) return MakeRect(0, 0, plainWidth_, plainHeight_);
  TDIBSurface& c = Composite();
  const TRect whole = c.GetBoundsRect();
  TRect content = whole;
  // The alpha plane decides the content when there is one; otherwise the transparent key does. A
  // frame with neither keeps its whole area.
  if (TDIBSurface* alpha = c.Alpha()) {
    content = alpha->GetContentRect(0);
  } else if (TransparentPixel >= 0) {
    content = c.GetContentRect(TransparentPixel);
  }
  // An empty content area or one equal to the whole frame leaves the frame and its rectangles as
  // they are.
  if (RectIsEmpty(content) || content == whole) return whole;
  const auto move = [&content](std::vector<TRect>& rects) {
    for (TRect& r : rects) {
      r = ClipRectTo(r, content);
      // Each rectangle is clipped to the content and shifted to its origin. For example, with
      // content (10,5,50,40), the rectangle (0,0,20,20) clips to (10,5,20,20) and becomes
      // (0,0,10,15).
      r = MakeRect(r.left - content.left, r.top - content.top, r.right - content.left, r.bottom - content.top);
    }
  };
  move(Rects1);
  move(Rects2);
  c.Crop(content);
  return content;
}

TPelkFrameList::TPelkFrameList(std::uint32_t identificationCode)
    : IdentificationCode(identificationCode) {}

TPelkFrameList::~TPelkFrameList() = default;

TPelkFrame& TPelkFrameList::AddFrame() {
  frames_.push_back(std::make_unique<TPelkFrame>());
  // Frames are held by pointer, so the returned reference stays valid while more frames are added.
  return *frames_.back();
}

void TPelkFrameList::MakeAlphaAll() {
  for (auto& frame : frames_) frame->MakeAlphaFromKey();
}

void TPelkFrameList::LoadFromFile(const std::string& name, bool firstOnly, bool convert) {
  const std::string ext = LowerExtension(name);
  // Any other extension empties the list without opening the file.
  if (ext != ".pel" && ext != ".png" && ext != ".bmp" && ext != ".dib") {
    Clear();
    return;
  }
  TFileStream file(name, FileMode::kOpenRead);
  if (ext == ".pel") {
    // A layered image handles the convert flag itself, inside its own error handling.
    LoadFromStream(file, firstOnly, convert);
    return;
  }
  if (ext == ".png") {
    LoadPngFromStream(file);
  } else {
    LoadBitmapFromStream(file);
  }
  if (convert) ConvertLoaded();
}

void TPelkFrameList::LoadFromStream(TStream& stream, bool firstOnly, bool convert) {
  // The list is cleared first, so a fault in the header or the frame read leaves it as Clear left
  // it. The decoded frames are local and are discarded.
  Clear();
  const PelkHeader header = ReadPelkHeader(stream);
  Version = header.fileVersion;
  BackgroundColor = header.background;
  FirstLayerOpaque = header.firstLayerOpaque;
  std::vector<PelkFrameData> data;
  // The planes are decoded straight into the layers' bitmaps, made here as the reader meets them.
  LayerSurfaces layers;
  PelkReadOptions options;
  options.identificationCode = IdentificationCode;
  options.firstOnly = firstOnly;
  options.stopAsked = StopAsked;
  options.bindPlane = [&layers](int frame, int layer, const PelkFrameData& d, bool alpha, PelkPlane& plane) {
    // Layers are stored by frame and layer index; missing slots are filled with empty entries up
    // to the index being bound.
    if (static_cast<int>(layers.size()) <= frame) layers.resize(static_cast<std::size_t>(frame) + 1);
    auto& list = layers[static_cast<std::size_t>(frame)];
    if (static_cast<int>(list.size()) <= layer) list.resize(static_cast<std::size_t>(layer) + 1);
    auto& slot = list[static_cast<std::size_t>(layer)];
    if (!slot) slot = std::make_unique<TPelkLayer>();
    TDIBSurface& surface = *slot->Surface;
    // Only the pixel plane sizes the surface and sets its palette. An alpha call makes the alpha
    // plane on the surface as it is already sized.
    if (!alpha) {
      surface.SetSize(d.width, d.height, d.depth);
      if (d.depth <= 8) SetPalette(surface, d.palette);
    }
    TDIB* target = &surface;
    if (alpha) {
      surface.EnsureAlphaPlane();
      target = surface.Alpha();
    }
    std::uint8_t* top = target->GetScanLine(0);
    // The distance between the first two scan lines gives the row pitch, and its sign follows the
    // bitmap's row order. A one-row plane needs no pitch.
    const std::ptrdiff_t pitch = d.height > 1 ? target->GetScanLine(1) - top : 0;
    plane.Bind(d.width, d.height, alpha ? 8 : d.depth, top, pitch);
  };
  ReadPelkFrames(stream, header, options, data);
  try {
    Compose(data, layers);
    if (convert) ConvertLoaded();
  } catch (...) {
    Clear();
    throw;
  }
}

void TPelkFrameList::Compose(std::vector<PelkFrameData>& data, LayerSurfaces& surfaces) {
  const auto bg = BackgroundColor;
  for (std::size_t f = 0; f < data.size(); ++f) {
    PelkFrameData& d = data[f];
    auto frame = std::make_unique<TPelkFrame>();
    frame->Name = d.name;
    frame->TransparentPixel = d.transparentPixel;
    frame->Delay = d.delay;
    // Rectangle records are converted field for field into the frame's rectangle lists.
    for (const PelkRectRecord& r : d.rects1) frame->Rects1.push_back(MakeRect(r.left, r.top, r.right, r.bottom));
    for (const PelkRectRecord& r : d.rects2) frame->Rects2.push_back(MakeRect(r.left, r.top, r.right, r.bottom));
    // The transparent pixel value is also stored as a 0x00BBGGRR colour, read through the frame's
    // palette at 8 bits or fewer.
    if (d.transparentPixel >= 0) {
      frame->TransparentColor =
          PelkPixelToColor(static_cast<std::uint32_t>(d.transparentPixel), d.depth, d.palette);
    }
    // The composite is made and filled with the background only when something is drawn onto
    // it; a first layer that is copied whole becomes the composite itself.
    bool composed = false;
    const auto ensureComposite = [&]() -> TDIBSurface& {
      TDIBSurface& c = frame->Composite();
      if (!composed) {
        composed = true;
        c.SetSize(d.width, d.height, d.depth);
        if (d.depth <= 8) SetPalette(c, d.palette);
        // The background is 0x00BBGGRR, so its low byte is red.
        c.FillRectPixel(c.GetBoundsRect(), c.RGB8ToPixel(static_cast<std::uint8_t>(bg),
                                                         static_cast<std::uint8_t>(bg >> 8),
                                                         static_cast<std::uint8_t>(bg >> 16)));
      }
      return c;
    };
    // A frame the reader bound no layers for has no entry here.
    auto* made = f < surfaces.size() ? &surfaces[f] : nullptr;
    bool sawVisible = false;
    for (std::size_t i = 0; i < d.layers.size(); ++i) {
      PelkLayerData& ld = d.layers[i];
      std::unique_ptr<TPelkLayer> layer;
      if (made && i < made->size() && (*made)[i]) layer = std::move((*made)[i]);
      if (!layer) {
        // An empty frame's layers get no memory from the reader.
        layer = std::make_unique<TPelkLayer>();
        layer->Surface->SetSize(d.width, d.height, d.depth);
        if (d.depth <= 8) SetPalette(*layer->Surface, d.palette);
      }
      layer->Visible = ld.visible;
      layer->Opacity = ld.opacity;
      layer->AlphaFlag = ld.alphaFlag;
      // A layer with an alpha plane uses the plane and not the colour key.
      layer->TransparentColor = ld.HasAlpha() ? -1 : ld.transparentColor;
      TDIBSurface& s = *layer->Surface;
      if (layer->Visible) {
        const bool firstVisible = !sawVisible;
        sawVisible = true;
        // A layer copies whole when it has no key, or when it is the first visible layer and
        // FirstLayerOpaque is set, and only at full opacity (255). For example, key 5 with opacity
        // 255 on the first visible layer of such an image still copies whole, with the key
        // ignored.
        const bool plainCopy = (layer->TransparentColor == -1 || (firstVisible && FirstLayerOpaque)) &&
                               layer->Opacity > 254;
        if (ld.HasAlpha() && layer->AlphaFlag) {
          // The first layer gives the composite its pixels and a copy of its alpha plane;
          // copying only the plane would leave a one-layer image showing the background.
          if (i == 0) {
            frame->AdoptComposite(std::move(layer->Surface));
            layer->Surface = std::make_unique<TDIBSurface>();
            composed = true;
          } else {
            ensureComposite().DrawAlpha(0, 0, s, s.GetBoundsRect(), 255);
          }
        } else if (plainCopy) {
          if (!composed) {
            // Nothing is under it yet: its pixels are the composite's.
            std::unique_ptr<TDIBSurface> whole = std::move(layer->Surface);
            // The layer keeps an empty surface; its pixels now belong to the composite.
            layer->Surface = std::make_unique<TDIBSurface>();
            // The copied layer's alpha plane is dropped, so the composite of a whole-layer copy
            // has no alpha.
            whole->FreeAlphaPlane();
            frame->AdoptComposite(std::move(whole));
            composed = true;
          } else {
            ensureComposite().DrawSurface(0, 0, s);
          }
        } else {
          // Keyed or translucent layers are blended onto the background or onto what earlier
          // layers drew.
          ensureComposite().DrawTranslucent(0, 0, s, s.GetBoundsRect(), layer->TransparentColor,
                                            layer->Opacity);
        }
      }
      // Invisible layers are kept too, so each frame holds every layer of the file.
      frame->Layers.push_back(std::move(layer));
    }
    if (!composed && d.width > 0 && d.height > 0) {
      // Nothing was drawn: the frame is its background, which is made only when it is asked for.
      auto sample = std::make_unique<TDIBSurface>();
      // The sample holds the background as a pixel of the frame's own depth and palette.
      sample->SetSize(1, 1, d.depth);
      if (d.depth <= 8) SetPalette(*sample, d.palette);
      sample->FillRectPixel(sample->GetBoundsRect(),
                            sample->RGB8ToPixel(static_cast<std::uint8_t>(bg), static_cast<std::uint8_t>(bg >> 8),
                                                static_cast<std::uint8_t>(bg >> 16)));
      frame->SetPlain(std::move(sample), d.width, d.height);
    } else {
      // A frame of zero width or height still gets an empty, sized composite. For a composed frame
      // this call does nothing.
      ensureComposite();
    }
    frames_.push_back(std::move(frame));
  }
  // Once every composite is built, the layers are freed.
  for (auto& frame : frames_) frame->FreeLayers();
}

void TPelkFrameList::ConvertLoaded() {
  for (auto& frame : frames_) {
    // Plain frames are made into full surfaces here, because keys and conversion work on the full
    // surface.
    TDIBSurface& c = frame->Composite();
    if (!frame->HasAlpha() && frame->TransparentColor >= 0) frame->MakeAlphaFromKey();
    // Frames with alpha or with no key go to TargetBitCount with dithering, when a target is set.
    if ((frame->HasAlpha() || frame->TransparentColor < 0) && TargetBitCount > 0) {
      c.ConvertTo(TargetBitCount, 0, true);
    } else if (c.GetBitCount() <= 8) {
      std::int32_t newKey = frame->TransparentPixel;
      int keyX = -1, keyY = -1;
      if (frame->TransparentPixel >= 0) {
        // The first pixel holding the key index is searched for in row order. The inner break ends
        // the row, and keyX >= 0 ends the outer loop.
        for (int y = 0; y < c.Height() && keyX < 0; ++y) {
          for (int x = 0; x < c.Width(); ++x) {
            if (c.GetPixel(x, y) == static_cast<std::uint32_t>(frame->TransparentPixel)) {
              keyX = x;
              keyY = y;
              break;
            }
          }
        }
        if (keyX < 0) {
          // No pixel holds it: the 24-bit value of that palette entry's colour.
          const std::uint32_t e = c.ColorTable[frame->TransparentPixel & 0xFF];
          newKey = static_cast<std::int32_t>(e & 0xFFFFFF);
        }
      }
      // Dithering can change colours, so the key is read back from the converted pixel where it
      // was found. This gives the key the value the conversion produced.
      c.ConvertTo(24, 0, true);
      if (keyX >= 0) newKey = static_cast<std::int32_t>(c.GetPixel(keyX, keyY) & 0xFFFFFF);
      frame->TransparentPixel = newKey;
    }
  }
}

void TPelkFrameList::LoadPngFromStream(TStream& stream) {
  Clear();
  // The whole rest of the stream is read before decoding, so a decoding fault throws before any
  // frame is added.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream.Remaining()));
  stream.ReadBuffer(bytes.data(), bytes.size());
  const PngImage png = DecodePng(bytes);
  TPelkFrame& frame = AddFrame();
  try {
    TDIBSurface& c = frame.Composite();
    c.SetSize(png.width, png.height, png.depth);
    // Only 8-bit PNG images carry a palette into the surface.
    if (png.depth == 8) SetPalette(c, png.palette);
    const std::size_t rowBytes = png.RowBytes();
    if (!c.GetEmpty()) {
      for (int y = 0; y < png.height; ++y) {
        std::memcpy(c.GetScanLine(y), png.pixels.data() + rowBytes * y, rowBytes);
      }
      if (!png.alpha.empty()) {
        c.EnsureAlphaPlane();
        for (int y = 0; y < png.height; ++y) {
          // The PNG alpha is one byte per pixel, packed in rows of exactly the image's width.
          std::memcpy(c.Alpha()->GetScanLine(y), png.alpha.data() + static_cast<std::size_t>(png.width) * y,
                      static_cast<std::size_t>(png.width));
        }
      }
    }
    frame.TransparentPixel = png.transparentPixel;
    frame.TransparentColor = png.transparentColor;
  } catch (...) {
    Clear();
    throw;
  }
}

void TPelkFrameList::LoadBitmapFromStream(TStream& stream) {
  Clear();
  TPelkFrame& frame = AddFrame();
  try {
    TDIBSurface& c = frame.Composite();
    c.LoadFromStream(stream);
    // The fourth byte of each pixel is split off into an 8-bit plane. The picture is then
    // converted to 24 bits without dithering, so its colours keep their values.
    if (c.BitCount() == 32 && !c.GetEmpty()) {
      // The fourth byte of every pixel is the alpha plane; the picture itself becomes 24-bit.
      TDIBSurface alpha;
      alpha.SetSize(c.Width(), c.Height(), 8);
      for (int y = 0; y < c.Height(); ++y) {
        const std::uint8_t* in = c.ReadScanLine(y);
        std::uint8_t* out = alpha.GetScanLine(y);
        for (int x = 0; x < c.Width(); ++x) out[x] = in[4 * x + 3];
      }
      c.ConvertTo(24, 0, false);
      c.SetAlphaPlane(alpha);
    }
  } catch (...) {
    Clear();
    throw;
  }
}

void TPelkFrameList::SaveToFile(const std::string& name) {
  // The whole image is encoded in memory first, so a fault while encoding throws before the file
  // is touched.
  TMemoryStream stream;
  SaveToStream(stream, kPelkZlib, kSaveFileQuality);
  ReplaceFileContent(name, stream.Memory(), static_cast<std::size_t>(stream.Size()));
}

void TPelkFrameList::SaveToStream(TStream& stream, int compression, int jpegQuality) {
  std::vector<PelkFrameData> data;
  data.reserve(frames_.size());
  for (auto& frame : frames_) {
    // Saving builds each plain frame's full surface, and the frame stays that way.
    TDIBSurface& c = frame->Composite();
    PelkFrameData d;
    d.transparentPixel = frame->TransparentPixel;
    d.delay = frame->Delay;
    // An empty composite is written as a 24-bit frame of its own width and height.
    d.depth = c.GetEmpty() ? 24 : c.GetBitCount();
    d.width = c.Width();
    d.height = c.Height();
    d.palette = PaletteOf(c, d.depth);
    d.layers.resize(1);
    // Planes may point directly into the composites' memory, so the frames must not change until
    // WritePelkFrames returns.
    PlaneFromDib(c, d.depth, d.layers[0].pixels);
    if (TDIBSurface* alpha = c.Alpha()) PlaneFromDib(*alpha, 8, d.layers[0].alpha);
    data.push_back(std::move(d));
  }
  PelkWriteOptions options;
  options.identificationCode = IdentificationCode;
  // Only the low byte of the compression argument is passed on to the writer.
  options.compression = static_cast<std::uint8_t>(compression);
  options.jpegQuality = jpegQuality;
  options.background = BackgroundColor;
  options.firstLayerOpaque = FirstLayerOpaque;
  WritePelkFrames(stream, data, options);
}

}  // namespace vorn
