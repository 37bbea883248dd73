/*
 * Holds one device-independent bitmap: its header bytes in BitmapInfo (with any bit-field masks
 * and the color table), its pixel memory, a palette handle and, unless it is a memory image, a
 * memory DC over the pixels. NewImage resets the object, builds the header and allocates the
 * pixels. ReadPackedDIB checks a packed DIB from a stream, then calls NewImage and reads the rows
 * in. Duplicate copies another image, and Decompress run-length-decodes one into this image. Rows
 * sit bottom-up: PBits is the bottom row, TopPBits the top, and NextLine the negative step from a
 * row to the one below it. A compressed image keeps its run-length bytes in the pixel memory, with
 * Size as their count, and has no DC and an empty view.
 */
#include "graphics/dib_shared_image.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

#include "foundation/errors.h"
#include "foundation/little_endian.h"
#include "foundation/system_texts.h"
#include "graphics/graphics_errors.h"
#include "graphics/picture_limits.h"
#include "graphics/palette_manager.h"
#include "platform/memory_blocks.h"

namespace vorn {

namespace {

// 256 MiB: a 16384 x 16384 picture of 8 bits.
constexpr std::int64_t kMaxDecodedRunLengthBytes = std::int64_t{1} << 28;

[[noreturn]] void RaiseInvalidDIB() { throw EInvalidGraphic(std::string(texts::kInvalidDIB)); }
[[noreturn]] void RaiseStreamReadError() { throw EReadError("Stream read error"); }

bool IsValidBitCount(int bitCount) {
  return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

// Bit-field masks of a file, kept with their positions so pixels whose fields sit elsewhere than
// our layout (blue lowest, then green, then red) can be moved there while reading.
struct MaskField {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
};

// shift is the index of the lowest set bit and bits the count of set bits: 0x07E0 gives shift 5
// and bits 6. A zero mask keeps both at 0.
MaskField DescribeMask(std::uint32_t mask) {
  MaskField field;
  field.mask = mask;
  if (mask == 0) return field;
  field.shift = std::countr_zero(mask);
  field.bits = std::popcount(mask);
  return field;
}

// A zero mask fails here, so 16- and 32-bit bit-field files must give every color at least one
// bit.
bool Contiguous(const MaskField& f) { return f.bits > 0 && CountMaskBits(f.mask) == f.bits; }

// Takes the field out of the pixel and puts its lowest bit at toShift. For example, 0x7C00 with
// shift 10 moved to 11 gives 0x1F shl 11 = 0xF800.
std::uint32_t MoveField(std::uint32_t pixel, const MaskField& from, int toShift) {
  return ((pixel & from.mask) >> from.shift) << toShift;
}

}  // namespace

// 16-bit pictures may carry either the 555 or the 565 masks. Every other valid depth, palette
// depths included, must carry the 888 masks.
void ValidateDIBFormat(int bitCount, const TPixelFormatMasks& f) {
  if (!IsValidBitCount(bitCount))
    throw EInvalidGraphicOperation(FormatSystemText(texts::kInvalidBitCountFormat, bitCount));
  const bool ok = bitCount == 16 ? (f.SameMasks(PixelFormat555()) || f.SameMasks(PixelFormat565()))
                                 : f.SameMasks(PixelFormat888());
  if (!ok) throw EInvalidGraphicOperation(std::string(texts::kInvalidPixelFormat));
}

// A fresh image starts with a grey table and the 888 format, and Reset leaves both alone.
TDIBSharedImage::TDIBSharedImage() {
  MakeGreyColorTable(ColorTable);
  PixelFormat = PixelFormat888();
}

TDIBSharedImage::~TDIBSharedImage() { Reset(); }

// Returns to the empty state, giving the palette back to the manager before clearing its handle.
// ColorTable, PixelFormat and MemoryImage are not touched.
void TDIBSharedImage::Reset() {
  if (Palette != 0) PaletteManager().ReleasePalette(Palette);
  Palette = 0;
  DC.reset();
  Memory.reset();
  BitmapInfo.clear();
  BitmapInfoSize = 0;
  BitCount = 0;
  Compressed = false;
  Height = Width = WidthBytes = NextLine = Size = PaletteCount = 0;
  PBits = TopPBits = nullptr;
  ChangePalette = false;
  ColorTablePos = kInfoHeaderSize;
}

// Memory's deleter hands the block to platform::FreeBlock, the counterpart of AllocateZeroedBlock.
void TDIBSharedImage::FreePixels::operator()(std::uint8_t* pixels) const noexcept { platform::FreeBlock(pixels); }

// A refused block raises as operator new does inside a scope: the picture's scope tells it as the
// picture's failure.
void TDIBSharedImage::AllocatePixels(std::size_t bytes) {
  auto* pixels = static_cast<std::uint8_t*>(platform::AllocateZeroedBlock(bytes, 1));
  if (pixels == nullptr) throw platform::MemoryRefused();
  // Replacing Memory frees any earlier block, and PBits then points at the new one.
  Memory.reset(pixels);
  PBits = Memory.get();
}

void TDIBSharedImage::SetImageSizeField() {
  // Offset 20 of the header holds the image byte count. With no header, as after Reset, nothing is
  // written.
  if (BitmapInfo.size() >= kInfoHeaderSize) PutLE32(BitmapInfo.data() + 20, static_cast<std::uint32_t>(Size));
}

void TDIBSharedImage::NewImage(int width, int height, int bitCount, const TPixelFormatMasks& pixelFormat,
                               const std::uint32_t* colorTable, bool memoryImage, bool compressed) {
  // Reset comes first, so the palette, DC and block of an earlier picture are released. Compressed
  // images are always memory images and get no DC.
  Reset();
  MemoryImage = memoryImage || compressed;
  ValidateDIBFormat(bitCount, pixelFormat);
  const std::int64_t widthBytes = DIBWidthBytes(width, bitCount);
  // Refuses pictures whose byte count would not fit a 32-bit int; height is tested first, so the
  // division never sees zero. For example, a row of 400000 bytes is above int32 max / 6000 =
  // 357913, so 6000 rows are refused.
  if (width <= 0 || height <= 0 || widthBytes > std::numeric_limits<std::int32_t>::max() / height)
    throw EOutOfResources(FormatSystemText(texts::kCannotCreateFormat, std::string("DIB")));

  BitCount = bitCount;
  Width = width;
  Height = height;
  WidthBytes = static_cast<std::int32_t>(widthBytes);
  // Stepping from TopPBits by NextLine walks from the top row down through memory.
  NextLine = -WidthBytes;
  Size = static_cast<std::int32_t>(widthBytes * height);
  PixelFormat = pixelFormat;
  // Depths of 1, 4 and 8 bits give 2, 16 and 256 table entries; deeper pictures have none.
  PaletteCount = bitCount <= 8 ? 1 << bitCount : 0;
  Compressed = compressed;
  const bool hasMasks = bitCount == 16 || bitCount == 32;
  // At 16 or 32 bits the three mask words at offsets 40, 44 and 48 come before the table, which
  // then starts at 52.
  ColorTablePos = hasMasks ? 52 : kInfoHeaderSize;
  BitmapInfoSize = ColorTablePos + 4 * PaletteCount;
  // colorTable must hold a whole ColorTable's worth of entries, because the full size is copied
  // whatever PaletteCount is.
  std::memcpy(ColorTable, colorTable, sizeof(ColorTable));

  BitmapInfo.assign(static_cast<std::size_t>(BitmapInfoSize), 0);
  std::uint8_t* h = BitmapInfo.data();
  // The header fields are its size at 0, width at 4, and height at 8, where a positive value marks
  // the rows bottom-up. One plane goes at 12, the bit count at 14 and the compression at 16.
  PutLE32(h, kInfoHeaderSize);
  PutLE32(h + 4, static_cast<std::uint32_t>(width));
  PutLE32(h + 8, static_cast<std::uint32_t>(height));
  PutLE16(h + 12, 1);
  PutLE16(h + 14, static_cast<std::uint32_t>(bitCount));
  std::uint32_t compression = kCompressionRGB;
  // Bit fields take precedence over compressed. Otherwise a compressed 4-bit picture is RLE4 and
  // any other compressed picture RLE8.
  if (hasMasks)
    compression = kCompressionBitFields;
  else if (compressed)
    compression = bitCount == 4 ? kCompressionRLE4 : kCompressionRLE8;
  PutLE32(h + 16, compression);
  SetImageSizeField();
  if (hasMasks) {
    PutLE32(h + 40, static_cast<std::uint32_t>(pixelFormat.RedMask));
    PutLE32(h + 44, static_cast<std::uint32_t>(pixelFormat.GreenMask));
    PutLE32(h + 48, static_cast<std::uint32_t>(pixelFormat.BlueMask));
  }
  for (int i = 0; i < PaletteCount; ++i) PutLE32(h + ColorTablePos + 4 * i, colorTable[i]);

  // A compressed image gets no pixel memory here. Its callers set Size to the run-length byte
  // count, rewrite the header field and allocate that many bytes; until then Size is the
  // uncompressed byte count.
  if (!compressed) {
    AllocatePixels(static_cast<std::size_t>(Size));
    TopPBits = PBits + static_cast<std::ptrdiff_t>(Height - 1) * WidthBytes;
    // The DC is built from View after the allocation, so it sees the pixel memory.
    if (!MemoryImage) DC = std::make_unique<gdi::MemoryDC>(View());
  }
}

gdi::PixelStore TDIBSharedImage::View() const {
  gdi::PixelStore s;
  // Run-length bytes are not rows, so a compressed image gives an empty store.
  if (Compressed) return s;
  s.bits = PBits;
  s.width = Width;
  s.height = Height;
  s.bitCount = BitCount;
  s.widthBytes = WidthBytes;
  s.redMask = static_cast<std::uint32_t>(PixelFormat.RedMask);
  s.greenMask = static_cast<std::uint32_t>(PixelFormat.GreenMask);
  s.blueMask = static_cast<std::uint32_t>(PixelFormat.BlueMask);
  s.colorTable = ColorTable;
  s.colorCount = PaletteCount;
  return s;
}

void TDIBSharedImage::Duplicate(const TDIBSharedImage& source, bool memoryImage) {
  // An empty source makes this image empty too, keeping only the memoryImage choice.
  if (source.Size == 0) {
    Reset();
    MemoryImage = memoryImage;
    return;
  }
  NewImage(source.Width, source.Height, source.BitCount, source.PixelFormat, source.ColorTable, memoryImage,
           source.Compressed);
  // NewImage left a compressed copy without pixel memory, so the source's run-length byte count is
  // taken here. The memcpy below copies Size bytes in either case.
  if (source.Compressed) {
    Size = source.Size;
    SetImageSizeField();
    AllocatePixels(static_cast<std::size_t>(Size));
  }
  std::memcpy(PBits, source.PBits, static_cast<std::size_t>(Size));
}

void TDIBSharedImage::Decompress(const TDIBSharedImage& source, bool memoryImage) {
  // An uncompressed source is just copied. Otherwise a new uncompressed image of the same size and
  // format is filled by DecodeRLE.
  if (!source.Compressed) {
    Duplicate(source, memoryImage);
    return;
  }
  NewImage(source.Width, source.Height, source.BitCount, source.PixelFormat, source.ColorTable, memoryImage, false);
  DecodeRLE(source);
}

// Runs stop at the row end; deltas or rows past the image, and data that ends without an
// end-of-bitmap mark, end the decoding. Nothing is written outside the pixel memory.
void TDIBSharedImage::DecodeRLE(const TDIBSharedImage& source) {
  const std::uint8_t* in = source.PBits;
  const std::size_t length = static_cast<std::size_t>(source.Size);
  const bool rle4 = BitCount == 4;
  std::size_t pos = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;  // from the bottom row
  // put writes only inside Width x Height but always advances x. Row y counts from the bottom and
  // sits at PBits + y x WidthBytes, the bottom-up layout. In RLE4 an even x fills the high nibble
  // of its byte and an odd x the low nibble.
  auto put = [&](std::uint8_t value) {
    if (x < Width && y < Height) {
      std::uint8_t* row = PBits + static_cast<std::ptrdiff_t>(y) * WidthBytes;
      if (rle4) {
        std::uint8_t& b = row[x >> 1];
        b = (x & 1) ? static_cast<std::uint8_t>((b & 0xF0) | (value & 0x0F))
                    : static_cast<std::uint8_t>((b & 0x0F) | (value << 4));
      } else {
        row[x] = value;
      }
    }
    ++x;
  };
  // Stops when fewer than two bytes are left or every row has been passed.
  while (pos + 2 <= length && y < Height) {
    const std::uint8_t count = in[pos];
    const std::uint8_t value = in[pos + 1];
    pos += 2;
    if (count > 0) {
      // An encoded run repeats its value up to the row end. In RLE4 it alternates the value's two
      // nibbles, so count 5 with value 0x12 gives 1, 2, 1, 2, 1.
      for (int i = 0; i < count && x < Width; ++i)
        put(rle4 ? static_cast<std::uint8_t>((i & 1) ? value & 0x0F : value >> 4) : value);
      continue;
    }
    // A zero count is an escape: 0 ends the row, 1 ends the bitmap, 2 moves by the two unsigned
    // bytes that follow, and 3 or more starts an absolute run of that many pixels.
    if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (pos + 2 > length) break;
      x += in[pos];
      y += in[pos + 1];
      pos += 2;
    } else {
      const std::size_t start = pos;
      // An absolute run of value pixels takes value bytes in RLE8, or (value + 1) / 2 bytes in
      // RLE4. For example, 5 RLE4 pixels starting at offset 4 take 3 bytes and end at 7, which is
      // padded to 8.
      const std::size_t bytes = rle4 ? (value + 1u) / 2 : value;
      for (int i = 0; i < value; ++i) {
        const std::size_t at = start + (rle4 ? static_cast<std::size_t>(i) / 2 : static_cast<std::size_t>(i));
        // Bytes past the end of the data are not read. pos still moves past the run, and the loop
        // condition then ends the decoding.
        if (at >= length) break;
        put(rle4 ? static_cast<std::uint8_t>((i & 1) ? in[at] & 0x0F : in[at] >> 4) : in[at]);
      }
      pos = start + bytes;
      pos += pos & 1;  // absolute runs end on an even offset of the data
    }
  }
}

// Reads a packed DIB from the stream's current position: a core or info header, any bit-field
// masks, the color table, then the pixel bytes. An error raised before NewImage leaves the current
// picture as it was.
void TDIBSharedImage::ReadPackedDIB(TStream& stream, bool memoryImage) {
  std::uint8_t header[kInfoHeaderSize] = {};
  const std::size_t got = stream.Read(header, 4);
  // An empty stream gives an empty image rather than an error, while 1 to 3 bytes are refused.
  if (got == 0) {
    Reset();
    MemoryImage = memoryImage;
    return;
  }
  if (got < 4) RaiseInvalidDIB();
  const std::uint32_t headerSize = GetLE32(header);
  std::int64_t width = 0;
  std::int64_t height = 0;
  int bitCount = 0;
  std::uint32_t compression = kCompressionRGB;
  std::uint32_t imageSize = 0;
  std::uint32_t colorsUsed = 0;
  const bool core = headerSize == kCoreHeaderSize;
  // The core header holds 16-bit width and height at 4 and 6 and the bit count at 10, has no
  // compression, and uses 3-byte table entries. The info header holds a signed 32-bit width and
  // height, and a negative height marks top-down rows.
  if (core) {
    stream.ReadBuffer(header + 4, 8);
    width = GetLE16(header + 4);
    height = GetLE16(header + 6);
    bitCount = GetLE16(header + 10);
  } else if (headerSize == kInfoHeaderSize) {
    stream.ReadBuffer(header + 4, kInfoHeaderSize - 4);
    width = static_cast<std::int32_t>(GetLE32(header + 4));
    height = static_cast<std::int32_t>(GetLE32(header + 8));
    bitCount = GetLE16(header + 14);
    compression = GetLE32(header + 16);
    imageSize = GetLE32(header + 20);
    colorsUsed = GetLE32(header + 32);
  } else {
    RaiseInvalidDIB();
  }
  if (compression > kCompressionBitFields) RaiseInvalidDIB();

  TPixelFormatMasks format;
  MaskField fields[3];
  bool moveFields = false;
  // Bit-field files give red, green and blue masks right after the header.
  if (compression == kCompressionBitFields) {
    std::uint8_t masks[12];
    stream.ReadBuffer(masks, sizeof masks);
    for (int i = 0; i < 3; ++i) fields[i] = DescribeMask(GetLE32(masks + 4 * i));
    format = MakePixelFormatFromMasks(fields[0].mask, fields[1].mask, fields[2].mask);
    if (bitCount == 16 || bitCount == 32) {
      // Our layout wants contiguous fields that do not overlap; where they sit is ours to fix.
      const bool overlap = (fields[0].mask & fields[1].mask) || (fields[0].mask & fields[2].mask) ||
                           (fields[1].mask & fields[2].mask);
      if (!Contiguous(fields[0]) || !Contiguous(fields[1]) || !Contiguous(fields[2]) || overlap)
        throw EInvalidGraphicOperation(std::string(texts::kInvalidPixelFormat));
      // Fields are moved when the format's masks are not the standard ones for these field widths,
      // or differ from the file's own masks.
      moveFields = !format.SameMasks(MakePixelFormatMasks(fields[0].bits, fields[1].bits, fields[2].bits)) ||
                   static_cast<std::uint32_t>(format.RedMask) != fields[0].mask ||
                   static_cast<std::uint32_t>(format.GreenMask) != fields[1].mask ||
                   static_cast<std::uint32_t>(format.BlueMask) != fields[2].mask;
    }
  } else {
    // Without masks, 16-bit pixels are read as 555 and all others as 888.
    format = bitCount == 16 ? PixelFormat555() : PixelFormat888();
  }

  // Core files, and info files with colorsUsed 0, take the full 2^bitCount table at 8 bits or
  // fewer. Entries beyond kColorTableEntries are skipped: for example, 44 extra 4-byte entries
  // skip 176 bytes.
  std::int64_t colorCount = colorsUsed;
  if (core) colorCount = 0;
  if (colorCount == 0 && bitCount <= 8) colorCount = std::int64_t{1} << bitCount;
  std::int64_t surplus = 0;
  if (colorCount > kColorTableEntries) {
    surplus = colorCount - kColorTableEntries;
    colorCount = kColorTableEntries;
  }
  std::uint32_t table[kColorTableEntries] = {};
  const int entrySize = core ? 3 : 4;
  if (colorCount > 0) {
    std::uint8_t raw[kColorTableEntries * 4];
    stream.ReadBuffer(raw, static_cast<std::size_t>(colorCount * entrySize));
    for (int i = 0; i < colorCount; ++i) {
      const std::uint8_t* e = raw + i * entrySize;
      // File entries are stored as blue, green, red bytes and are handed over as red, green, blue.
      table[i] = RGBQuadFromRGB(e[2], e[1], e[0]);
    }
  }
  if (surplus > 0) {
    // The entries past 256 are not ours to show, but they are not pixel rows either.
    if (stream.Remaining() < surplus * entrySize) RaiseStreamReadError();
    // Remaining is checked first, so a short stream raises a read error instead of seeking past
    // its end.
    stream.Seek(surplus * entrySize, SeekOrigin::kCurrent);
  }

  ValidateDIBFormat(bitCount, format);
  const bool compressed = compression == kCompressionRLE8 || compression == kCompressionRLE4;
  // RLE8 needs 8 bits a pixel and RLE4 needs 4.
  if (compressed && (compression == kCompressionRLE8 ? bitCount != 8 : bitCount != 4)) RaiseInvalidDIB();
  const bool topDown = height < 0;
  const std::int64_t rows = topDown ? -height : height;
  // Width must be positive, and the row count nonzero and within int32, because NewImage takes
  // both as int.
  if (width <= 0 || rows == 0 || rows > std::numeric_limits<std::int32_t>::max()) RaiseInvalidDIB();
  if (ExceedsPictureLimit(width, rows)) RaiseInvalidDIB();
  const std::int64_t widthBytes = DIBWidthBytes(width, bitCount);
  // The same bound as in NewImage, raised here as an invalid DIB: the uncompressed byte count must
  // fit a 32-bit int.
  if (widthBytes > std::numeric_limits<std::int32_t>::max() / rows) RaiseInvalidDIB();
  if (compressed) {
    // Run-length codes can describe a huge picture in a few bytes ("end of bitmap" skips the
    // rest); the decoded picture is bounded so a small file cannot claim gigabytes.
    if (widthBytes * rows > kMaxDecodedRunLengthBytes) RaiseInvalidDIB();
    // The run-length byte count must be given and fit int32, since it becomes Size. The stream
    // must hold that many bytes before any memory is taken.
    if (imageSize == 0 || imageSize > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
      RaiseInvalidDIB();
    if (stream.Remaining() < static_cast<std::int64_t>(imageSize)) RaiseStreamReadError();
  } else if (stream.Remaining() < widthBytes * rows) {
    RaiseStreamReadError();
  }

  NewImage(static_cast<int>(width), static_cast<int>(rows), bitCount, format, table, memoryImage, compressed);
  if (compressed) {
    // Size switches from the decoded byte count to the run-length byte count, and the header field
    // follows it.
    Size = static_cast<std::int32_t>(imageSize);
    SetImageSizeField();
    AllocatePixels(static_cast<std::size_t>(Size));
    stream.ReadBuffer(PBits, static_cast<std::size_t>(Size));
    return;
  }
  if (!topDown) {
    stream.ReadBuffer(PBits, static_cast<std::size_t>(Size));
  } else {
    for (int y = 0; y < Height; ++y)
      stream.ReadBuffer(TopPBits + static_cast<std::ptrdiff_t>(y) * NextLine, static_cast<std::size_t>(WidthBytes));
  }
  // Each 16- or 32-bit pixel has its file fields moved so red sits above green above blue, with
  // blue at 0; for 565, red goes to 11 and green to 5. The offset x x (BitCount / 8) steps 2 or 4
  // bytes a pixel.
  if (moveFields) {
    const TPixelFormatMasks& f = PixelFormat;
    const int redShift = f.GreenBits + f.BlueBits;
    const int greenShift = f.BlueBits;
    for (int y = 0; y < Height; ++y) {
      std::uint8_t* row = PBits + static_cast<std::ptrdiff_t>(y) * WidthBytes;
      for (int x = 0; x < Width; ++x) {
        std::uint8_t* p = row + x * (BitCount / 8);
        const std::uint32_t v = BitCount == 16 ? GetLE16(p) : GetLE32(p);
        const std::uint32_t moved =
            MoveField(v, fields[0], redShift) | MoveField(v, fields[1], greenShift) | MoveField(v, fields[2], 0);
        if (BitCount == 16)
          PutLE16(p, moved);
        else
          PutLE32(p, moved);
      }
    }
  }
}

// An image with no table has no palette. The handle is built on first use and rebuilt after
// SetColorTable, with the old one released first.
gdi::HPALETTE TDIBSharedImage::GetPalette() {
  if (PaletteCount == 0) return 0;
  if (ChangePalette || Palette == 0) {
    ChangePalette = false;
    PaletteManager().ReleasePalette(Palette);
    Palette = PaletteManager().AcquirePalette(ColorTable, PaletteCount);
  }
  return Palette;
}

// Copies the full ColorTable size from table. The header's table is rewritten only when the image
// has pixels and a palette, and ChangePalette makes the next GetPalette rebuild the handle.
void TDIBSharedImage::SetColorTable(const std::uint32_t* table) {
  std::memcpy(ColorTable, table, sizeof(ColorTable));
  ChangePalette = true;
  if (Size > 0 && PaletteCount > 0) {
    for (int i = 0; i < PaletteCount; ++i) PutLE32(BitmapInfo.data() + ColorTablePos + 4 * i, table[i]);
  }
}

// One shared empty image, made on the first call; every caller gets the same pointer.
const std::shared_ptr<TDIBSharedImage>& EmptyDIBImage() {
  static const std::shared_ptr<TDIBSharedImage> empty = std::make_shared<TDIBSharedImage>();
  return empty;
}

}  // namespace vorn
