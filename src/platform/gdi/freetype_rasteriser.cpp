// The glyph rasteriser over FreeType. Faces come only from the active font catalogue, by exact
// family name, so that a face the catalogue lacks stays unknown instead of turning into whatever
// font a best-match search would pick.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BITMAP_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/font_catalog.h"
#include "platform/freetype_memory.h"
#include "platform/gdi/gdi_font.h"

namespace vorn::gdi {
namespace {

// Emboldening widens a glyph by about one pixel; italics are a shear.
constexpr FT_Pos kBoldStrength = 64;
constexpr double kItalicShear = 0.2;
// FreeType keeps sizes in 16.16 and 26.6 fields; beyond this a size cannot be represented.
constexpr std::int64_t kLargestEm26_6 = 0x7FFF * 64;

// Made with the first font opened, for the process's life. Its memory passes the gate: when a
// scope refuses it, the next font tries again.
FT_Library Library() {
  static std::atomic<FT_Library> library{nullptr};
  FT_Library known = library.load(std::memory_order_acquire);
  if (known != nullptr) return known;
  FT_Library made = platform::NewGatedFreeTypeLibrary();
  if (made == nullptr) return nullptr;
  if (!library.compare_exchange_strong(known, made, std::memory_order_acq_rel)) {
    FT_Done_Library(made);
    return known;
  }
  return made;
}

// The bytes of one font file, shared by every face opened on it while any is open: a face opened
// from the file maps the whole file again, so thousands of text fields in one font reserved tens of
// gigabytes of address space and counted gigabytes resident.
using FontBytes = std::shared_ptr<const std::vector<FT_Byte>>;

FontBytes SharedFontBytes(const std::string& file) {
  static std::mutex lock;
  static std::map<std::string, std::weak_ptr<const std::vector<FT_Byte>>> held;
  const std::lock_guard<std::mutex> guard(lock);
  std::weak_ptr<const std::vector<FT_Byte>>& slot = held[file];
  if (FontBytes bytes = slot.lock()) return bytes;
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return nullptr;
  const std::streamoff size = in.tellg();
  if (size <= 0) return nullptr;
  auto bytes = std::make_shared<std::vector<FT_Byte>>(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes->data()), size)) return nullptr;
  slot = bytes;
  return bytes;
}

// One parsed face per font file and face index, shared by every font opened on it: opening a face
// parses its tables (a CJK font's take milliseconds), and a text changing size or style glyph by
// glyph opened one a change. Each font has its own FT_Size on it, made active when the font loads
// a glyph. The last few faces used stay open when no font holds them, so that fonts made and
// dropped in turn do not open their face each time.
class SharedFace {
 public:
  SharedFace(FT_Face face, FontBytes bytes) : bytes_(std::move(bytes)), face_(face) {}
  ~SharedFace() { FT_Done_Face(face_); }
  SharedFace(const SharedFace&) = delete;
  SharedFace& operator=(const SharedFace&) = delete;
  FT_Face Face() const { return face_; }

 private:
  // The face reads these until it is done.
  FontBytes bytes_;
  FT_Face face_;
};

using FacePtr = std::shared_ptr<SharedFace>;
constexpr std::size_t kIdleFaces = 4;

FacePtr OpenSharedFace(FT_Library library, const platform::FontFace& found) {
  static std::mutex lock;
  static std::map<std::pair<std::string, int>, std::weak_ptr<SharedFace>> open;
  static std::vector<FacePtr> recent;  // newest first
  const std::lock_guard<std::mutex> guard(lock);
  std::weak_ptr<SharedFace>& slot = open[{found.file, found.index}];
  FacePtr face = slot.lock();
  if (face == nullptr) {
    const FontBytes bytes = SharedFontBytes(found.file);
    FT_Face made = nullptr;
    if (bytes == nullptr ||
        FT_New_Memory_Face(library, bytes->data(), static_cast<FT_Long>(bytes->size()), found.index, &made) != 0) {
      return nullptr;
    }
    face = std::make_shared<SharedFace>(made, bytes);
    slot = face;
  }
  const auto kept = std::find(recent.begin(), recent.end(), face);
  if (kept != recent.end()) {
    std::rotate(recent.begin(), kept, kept + 1);
  } else {
    if (recent.size() >= kIdleFaces) recent.pop_back();
    recent.insert(recent.begin(), face);
  }
  return face;
}

std::int32_t Round(double value) { return static_cast<std::int32_t>(std::nearbyint(value)); }

// Coverage 0..255 as one of `levels` grey levels, rounding half to even.
std::uint8_t Level(unsigned coverage, unsigned levels) {
  const unsigned n = coverage * (levels - 1);
  unsigned q = n / 255;
  const unsigned r = n % 255;
  if (2 * r > 255) ++q;
  return static_cast<std::uint8_t>(q);
}

class BlankFont final : public RasterFont {
 public:
  BlankFont(std::int32_t size, bool usable) : size_(std::max(size, 1)), usable_(usable) {}
  bool Metrics(OutlineMetrics& out) override {
    out = {};
    out.height = size_;
    out.descent = size_ / 5;
    out.ascent = size_ - out.descent;
    out.underscoreSize = std::max(1, size_ / 20);
    out.underscorePosition = -std::max(1, size_ / 10);
    out.strikeoutSize = out.underscoreSize;
    out.strikeoutPosition = out.ascent / 3;
    return true;
  }
  bool Glyph(std::uint16_t code, unsigned /*format*/, GlyphMetrics& metrics, std::vector<std::uint8_t>& buffer) override {
    buffer.clear();
    metrics = {};
    metrics.gmCellIncX = static_cast<std::int16_t>(std::min<std::int32_t>(Advance(code), INT16_MAX));
    return true;
  }
  bool Abc(std::uint16_t code, AbcWidths& out) override {
    out = {};
    out.abcC = Advance(code);
    return true;
  }
  bool Advance(std::uint16_t code, std::int32_t& out) override {
    out = Advance(code);
    return true;
  }
  bool GlyphWindow(std::uint16_t, PixelWindow& window, std::vector<std::uint8_t>& coverage) override {
    window.width = window.height = 0;
    coverage.clear();
    return true;
  }
  bool Usable() const override { return usable_; }

 private:
  std::int32_t Advance(std::uint16_t code) const { return code > 255 ? size_ : size_ / 2; }
  std::int32_t size_;
  bool usable_;
};

class FreeTypeFont final : public RasterFont {
 public:
  FreeTypeFont(FacePtr shared, FT_Size pixels, const LogFont& record, double scale, std::int32_t size)
      : shared_(std::move(shared)), face_(shared_->Face()), pixels_(pixels), record_(record), scale_(scale), size_(size) {}
  ~FreeTypeFont() override { FT_Done_Size(pixels_); }

  bool Metrics(OutlineMetrics& out) override {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    out = {};
    out.height = size_;
    const double ascender = os2 != nullptr ? os2->usWinAscent : face_->ascender;
    out.ascent = Round(ascender * scale_);
    out.descent = size_ - out.ascent;
    out.underscoreSize = std::max(1, Round(face_->underline_thickness * scale_));
    out.underscorePosition = Round(face_->underline_position * scale_);
    if (os2 != nullptr && os2->version != 0xFFFF) {
      out.strikeoutSize = std::max(1, Round(os2->yStrikeoutSize * scale_));
      out.strikeoutPosition = Round(os2->yStrikeoutPosition * scale_);
    } else {
      out.strikeoutSize = out.underscoreSize;
      out.strikeoutPosition = out.ascent / 3;
    }
    return true;
  }

  bool Glyph(std::uint16_t code, unsigned format, GlyphMetrics& metrics, std::vector<std::uint8_t>& buffer) override {
    buffer.clear();
    metrics = {};
    const unsigned levels = LevelsOf(format);
    if (levels == 0 || !Render(code, format == GGO_BITMAP)) return false;
    const FT_GlyphSlot slot = face_->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    metrics.gmCellIncX = static_cast<std::int16_t>(std::clamp<FT_Pos>((slot->advance.x + 32) >> 6, INT16_MIN, INT16_MAX));
    if (bitmap.width == 0 || bitmap.rows == 0) return true;
    metrics.gmBlackBoxX = bitmap.width;
    metrics.gmBlackBoxY = bitmap.rows;
    metrics.originX = slot->bitmap_left;
    metrics.originY = slot->bitmap_top;
    const std::size_t width = bitmap.width, rows = bitmap.rows;
    if (format == GGO_BITMAP) {
      const std::size_t stride = (width + 31) / 32 * 4;
      buffer.assign(stride * rows, 0);
      for (std::size_t y = 0; y < rows; ++y) {
        const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        std::copy_n(source, (width + 7) / 8, buffer.begin() + static_cast<std::ptrdiff_t>(y * stride));
      }
    } else {
      const std::size_t stride = (width + 3) / 4 * 4;
      buffer.assign(stride * rows, 0);
      for (std::size_t y = 0; y < rows; ++y) {
        const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        for (std::size_t x = 0; x < width; ++x) buffer[y * stride + x] = Level(source[x], levels);
      }
    }
    return true;
  }

  bool GlyphBox(std::uint16_t code, unsigned format, GlyphMetrics& metrics) override {
    metrics = {};
    FT_BBox box;
    if (LevelsOf(format) == 0 || !Load(code) || !PixelBox(format == GGO_BITMAP, box)) return false;
    const FT_GlyphSlot slot = face_->glyph;
    metrics.gmCellIncX = static_cast<std::int16_t>(std::clamp<FT_Pos>((slot->advance.x + 32) >> 6, INT16_MIN, INT16_MAX));
    if (box.xMax <= box.xMin || box.yMax <= box.yMin) return true;
    metrics.gmBlackBoxX = static_cast<std::uint32_t>(box.xMax - box.xMin);
    metrics.gmBlackBoxY = static_cast<std::uint32_t>(box.yMax - box.yMin);
    metrics.originX = static_cast<std::int32_t>(box.xMin);
    metrics.originY = static_cast<std::int32_t>(box.yMax);
    return true;
  }

  bool GlyphPart(std::uint16_t code, unsigned format, const PixelWindow& window,
                 std::vector<std::uint8_t>& levels) override {
    levels.clear();
    const unsigned count = LevelsOf(format);
    const bool mono = format == GGO_BITMAP;
    FT_BBox box;
    if (count == 0 || !Load(code) || !PixelBox(mono, box)) return false;
    const std::int64_t width = std::max<FT_Pos>(box.xMax - box.xMin, 0), rows = std::max<FT_Pos>(box.yMax - box.yMin, 0);
    if (window.left < 0 || window.top < 0 || window.width < 0 || window.height < 0 ||
        std::int64_t{window.left} + window.width > width || std::int64_t{window.top} + window.height > rows) {
      return false;
    }
    levels.assign(static_cast<std::size_t>(window.width) * static_cast<std::size_t>(window.height), 0);
    if (levels.empty()) return true;
    const FT_GlyphSlot slot = face_->glyph;
    if (mono || (slot->outline.flags & FT_OUTLINE_OVERLAP) != 0) {
      // Drop-out control sets a monochrome pixel by its neighbours, and an overlapping outline is
      // rendered oversampled: neither cut to a window gives the same pixels, so the whole glyph is
      // rendered and the window taken from it.
      if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0 ||
          static_cast<std::int64_t>(slot->bitmap.width) != width || static_cast<std::int64_t>(slot->bitmap.rows) != rows) {
        levels.clear();
        return false;
      }
      for (std::int32_t y = 0; y < window.height; ++y) {
        const unsigned char* source = slot->bitmap.buffer + static_cast<std::ptrdiff_t>(window.top + y) * slot->bitmap.pitch;
        std::uint8_t* out = levels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(window.width);
        for (std::int32_t x = 0; x < window.width; ++x) {
          const std::int32_t column = window.left + x;
          out[x] = mono ? ((source[column / 8] & (0x80 >> (column % 8))) != 0 ? 1 : 0) : Level(source[column], count);
        }
      }
      return true;
    }
    // The window's top left becomes the bitmap's corner, as in GlyphWindow.
    FT_Outline_Translate(&slot->outline, -(box.xMin + window.left) * 64, (std::int64_t{window.top} + window.height - box.yMax) * 64);
    if (!OutlineCoverage(slot->outline, window, levels.data())) {
      levels.clear();
      return false;
    }
    for (std::uint8_t& level : levels) level = Level(level, count);
    return true;
  }

  bool Advance(std::uint16_t code, std::int32_t& out) override {
    if (!Load(code)) return false;
    out = static_cast<std::int32_t>((face_->glyph->advance.x + 32) >> 6);
    return true;
  }

  // Grey coverage of an outline already moved so the window's top left is the bitmap's corner,
  // into `buffer` of window.width x window.height levels.
  static bool OutlineCoverage(FT_Outline& outline, const PixelWindow& window, std::uint8_t* buffer) {
    FT_Bitmap bitmap;
    FT_Bitmap_Init(&bitmap);
    bitmap.rows = static_cast<unsigned>(window.height);
    bitmap.width = static_cast<unsigned>(window.width);
    bitmap.pitch = window.width;
    bitmap.buffer = buffer;
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    return FT_Outline_Get_Bitmap(Library(), &outline, &bitmap) == 0;
  }

  bool GlyphWindow(std::uint16_t code, PixelWindow& window, std::vector<std::uint8_t>& coverage) override {
    coverage.clear();
    if (!Load(code)) return false;
    FT_Outline& outline = face_->glyph->outline;
    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);
    // The glyph's pixels, y growing downwards, cut to the window.
    const std::int64_t left = std::max<std::int64_t>(window.left, box.xMin >> 6);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{window.left} + window.width, (box.xMax + 63) >> 6);
    const std::int64_t top = std::max<std::int64_t>(window.top, -((box.yMax + 63) >> 6));
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{window.top} + window.height, -(box.yMin >> 6));
    if (left >= right || top >= bottom) {
      window.width = window.height = 0;
      return true;
    }
    window = PixelWindow{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                         static_cast<std::int32_t>(right - left), static_cast<std::int32_t>(bottom - top)};
    // The window's top left becomes the bitmap's corner: FreeType's y grows upwards and the first
    // row of its bitmap is the top one.
    FT_Outline_Translate(&outline, -left * 64, bottom * 64);
    coverage.assign(static_cast<std::size_t>(window.width) * static_cast<std::size_t>(window.height), 0);
    if (!OutlineCoverage(outline, window, coverage.data())) {
      coverage.clear();
      return false;
    }
    return true;
  }

  // The grey render's box: the glyph is not rendered for it.
  bool Abc(std::uint16_t code, AbcWidths& out) override {
    out = {};
    FT_BBox box;
    if (!Load(code) || !PixelBox(false, box)) return false;
    const std::int32_t advance = static_cast<std::int32_t>((face_->glyph->advance.x + 32) >> 6);
    if (box.xMax <= box.xMin || box.yMax <= box.yMin) {
      out.abcC = advance;
      return true;
    }
    out.abcA = static_cast<std::int32_t>(box.xMin);
    out.abcB = static_cast<std::uint32_t>(box.xMax - box.xMin);
    out.abcC = advance - out.abcA - static_cast<std::int32_t>(out.abcB);
    return true;
  }

 private:
  static unsigned LevelsOf(unsigned format) {
    switch (format) {
      case GGO_BITMAP: return 2;
      case GGO_GRAY2_BITMAP: return 5;
      case GGO_GRAY4_BITMAP: return 17;
      case GGO_GRAY8_BITMAP: return 65;
      default: return 0;
    }
  }

  // The box of pixels FT_Render_Glyph gives the outline in the slot (monochrome or grey), worked out
  // as FreeType does before it renders; false where it would refuse to render (a box past 16 bits).
  bool PixelBox(bool mono, FT_BBox& box) const {
    FT_BBox cbox;
    FT_Outline_Get_CBox(&face_->glyph->outline, &cbox);
    box = FT_BBox{cbox.xMin >> 6, cbox.yMin >> 6, cbox.xMax >> 6, cbox.yMax >> 6};
    const FT_Pos left = cbox.xMin & 63, bottom = cbox.yMin & 63, right = cbox.xMax & 63, top = cbox.yMax & 63;
    if (mono) {
      // Rounded so that a pixel whose centre the outline covers is in; a box that collapses grows
      // by a pixel on the side its rounding lost more.
      const auto round = [](FT_Pos& low, FT_Pos& high, FT_Pos low_rest, FT_Pos high_rest) {
        low += (low_rest + 31) >> 6;
        high += (high_rest + 32) >> 6;
        if (low != high) return;
        if (((low_rest + 31) & 63) - 31 + ((high_rest + 32) & 63) - 32 < 0) {
          low -= 1;
        } else {
          high += 1;
        }
      };
      round(box.xMin, box.xMax, left, right);
      round(box.yMin, box.yMax, bottom, top);
    } else {
      box.xMax += (right + 63) >> 6;
      box.yMax += (top + 63) >> 6;
    }
    return box.xMin >= -0x8000 && box.xMax <= 0x7FFF && box.yMin >= -0x8000 && box.yMax <= 0x7FFF;
  }

  bool Render(std::uint16_t code, bool mono) {
    return Load(code) && FT_Render_Glyph(face_->glyph, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) == 0;
  }

  // The glyph's outline in the slot, emboldened and slanted as the record asks.
  bool Load(std::uint16_t code) {
    const char32_t unicode = Cp932CodeToUnicode(code);
    const FT_UInt index = unicode == 0 ? 0 : FT_Get_Char_Index(face_, unicode);
    if (FT_Activate_Size(pixels_) != 0) return false;
    if (FT_Load_Glyph(face_, index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) return false;
    FT_GlyphSlot slot = face_->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    if (record_.lfWeight >= 600) {
      FT_Outline_EmboldenXY(&slot->outline, kBoldStrength, 0);
      slot->advance.x += kBoldStrength;
    }
    if (record_.lfItalic != 0) {
      FT_Matrix shear{0x10000, static_cast<FT_Fixed>(kItalicShear * 0x10000), 0, 0x10000};
      FT_Outline_Transform(&slot->outline, &shear);
    }
    return true;
  }

  FacePtr shared_;
  FT_Face face_;
  FT_Size pixels_;
  LogFont record_;
  double scale_;
  std::int32_t size_;
};

class FreeTypeRasteriser final : public GlyphRasteriser {
 public:
  std::unique_ptr<RasterFont> Open(const LogFont& record) override {
    const std::int32_t asked = record.lfHeight == INT32_MIN ? 0 : std::abs(record.lfHeight);
    const platform::FontFace* found = nullptr;
    for (const platform::FontFace& face : platform::ActiveFontCatalog().Faces()) {
      if (face.family == record.FaceName()) {
        found = &face;
        break;
      }
    }
    FT_Library library = Library();
    const FacePtr shared = found != nullptr && library != nullptr ? OpenSharedFace(library, *found) : nullptr;
    FT_Size pixels = nullptr;
    if (shared == nullptr || FT_New_Size(shared->Face(), &pixels) != 0) {
      return std::make_unique<BlankFont>(asked, false);
    }
    const FT_Face face = shared->Face();
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    double cell = os2 != nullptr ? static_cast<double>(os2->usWinAscent) + os2->usWinDescent
                                 : static_cast<double>(face->ascender) - face->descender;
    if (cell <= 0) cell = face->units_per_EM;
    // A positive height is the cell (ascent + descent), a negative one the em, as desktop fonts
    // take them; either way the font's height is the cell.
    const bool em_height = record.lfHeight < 0;
    const double scale = em_height ? asked / static_cast<double>(face->units_per_EM) : asked / cell;
    const std::int32_t size =
        em_height ? static_cast<std::int32_t>(std::min<double>(std::nearbyint(cell * scale), INT32_MAX)) : asked;
    const auto em = static_cast<std::int64_t>(std::llround(scale * face->units_per_EM * 64));
    if (size <= 0 || em <= 0 || em > kLargestEm26_6 || FT_Activate_Size(pixels) != 0 ||
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(em), 72, 72) != 0) {
      FT_Done_Size(pixels);
      return std::make_unique<BlankFont>(size, true);
    }
    try {
      return std::make_unique<FreeTypeFont>(shared, pixels, record, scale, size);
    } catch (...) {
      FT_Done_Size(pixels);
      throw;
    }
  }
};

}  // namespace

GlyphRasteriser& FreeTypeGlyphRasteriser() {
  static FreeTypeRasteriser rasteriser;
  return rasteriser;
}

}  // namespace vorn::gdi
