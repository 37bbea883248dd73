/*
 * Writes a list of frames as a Pelk stream: a fixed magic text and a header record, then for each
 * frame a block of fields followed by its first layer's pixel plane and alpha plane. Fields are
 * gathered little-endian in the scratch vector `out`, and PutBytes flushes it to the stream just
 * before each plane, so the bytes reach the stream in field order. A nonzero identification code
 * forces raw compression and stores rows in the order PelkShuffleOrder gives. JPEG and zlib planes
 * are encoded in memory before they are written, while unscrambled raw planes go straight from the
 * plane's rows to the stream.
 */
#include <cstdio>
#include <cstring>

#include "graphics/jpeg_codec.h"
#include "graphics/pelk_format.h"

namespace vorn {
namespace {

// The zlib level for every deflated plane, including alpha planes that sit next to JPEG pixels.
constexpr int kPelkZlibLevel = 1;
constexpr std::uint8_t kFrameMarkerByte = 2;

// Appends the two's-complement bits low byte first; -1 becomes FF FF FF FF.
void PutInt(std::vector<std::uint8_t>& out, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  out.insert(out.end(), {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                         static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)});
}

// Writes a four-byte length with no terminator; "Layer" becomes 05 00 00 00 followed by its five
// characters.
void PutString(std::vector<std::uint8_t>& out, const std::string& text) {
  PutInt(out, static_cast<std::int32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

// The clear matters: the next fields start in an empty buffer, so nothing already flushed is
// written twice.
void PutBytes(TStream& stream, std::vector<std::uint8_t>& out) {
  stream.WriteBuffer(out.data(), out.size());
  out.clear();
}

// Copies stride times height bytes into one block. Unshuffled, row y stays at y; shuffled, row
// order[i] lands at position i. A zero-size plane returns before any order is asked for.
std::vector<std::uint8_t> RawRows(const PelkPlane& plane, bool shuffled, std::uint32_t code) {
  std::vector<std::uint8_t> raw(plane.stride * static_cast<std::size_t>(plane.height));
  if (raw.empty()) return raw;
  if (!shuffled) {
    for (int y = 0; y < plane.height; ++y) {
      std::memcpy(raw.data() + plane.stride * y, plane.Row(y), plane.stride);
    }
    return raw;
  }
  // The order is indexed once for each row, so it must hold height entries, each a valid row.
  const auto order = PelkShuffleOrder(code, plane.height);
  for (int i = 0; i < plane.height; ++i) {
    std::memcpy(raw.data() + plane.stride * i, plane.Row(order[i]), plane.stride);
  }
  return raw;
}

// The count is appended to whatever frame fields are pending, and all of them are flushed before
// the plane bytes; an empty plane is written as a bare zero count.
void WritePlane(TStream& stream, std::vector<std::uint8_t>& out,
                const std::vector<std::uint8_t>& bytes) {
  PutInt(out, static_cast<std::int32_t>(bytes.size()));
  PutBytes(stream, out);
  if (!bytes.empty()) stream.WriteBuffer(bytes.data(), bytes.size());
}

// A raw plane in its own row order, written row by row from where the rows are.
void WriteRawPlane(TStream& stream, std::vector<std::uint8_t>& out, const PelkPlane& plane) {
  // This is the same size RawRows would copy, so a raw plane's count does not depend on whether it
  // is streamed or copied.
  const std::size_t bytes = plane.stride * static_cast<std::size_t>(plane.height);
  PutInt(out, static_cast<std::int32_t>(bytes));
  PutBytes(stream, out);
  if (bytes == 0) return;
  for (int y = 0; y < plane.height; ++y) stream.WriteBuffer(plane.Row(y), plane.stride);
}

// What raw frames take, their fields (names, palettes) counted at their largest.
std::int64_t RawFramesBytes(const std::vector<PelkFrameData>& frames) {
  // A fixed allowance for each frame's fields, added even when the frame has no layers.
  constexpr std::int64_t kFrameFieldsBytes = 2048;
  std::int64_t bytes = 0;
  for (const PelkFrameData& frame : frames) {
    bytes += kFrameFieldsBytes;
    for (const PelkLayerData& layer : frame.layers) {
      // Every layer is counted, in 64 bits, although only the first is written, so the sum is an
      // upper estimate.
      bytes += static_cast<std::int64_t>(layer.pixels.stride) * layer.pixels.height;
      bytes += static_cast<std::int64_t>(layer.alpha.stride) * layer.alpha.height;
    }
  }
  return bytes;
}

}  // namespace

void WritePelkFrames(TStream& stream, const std::vector<PelkFrameData>& frames,
                     const PelkWriteOptions& options) {
  // A nonzero code scrambles the rows, and scrambling replaces the requested compression with raw.
  const bool scrambled = options.identificationCode != 0;
  const std::uint8_t compression =
      scrambled ? static_cast<std::uint8_t>(kPelkRaw) : options.compression;
  std::vector<std::uint8_t> out;
  out.insert(out.end(), {'P', 'e', 'l', 'k', '1', '0', '6'});
  PutInt(out, kPelkHeaderRecordBytes);
  // The record starts zeroed, so every byte not set below is written as 0. The frame size fields
  // come from the first frame and stay 0 when there are no frames.
  std::uint8_t record[kPelkHeaderRecordBytes] = {};
  // Stores v low byte first at byte offset at, the same order PutInt uses.
  auto put32 = [&record](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) record[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(0, kPelkWrittenVersion);
  if (!frames.empty()) {
    put32(4, static_cast<std::uint32_t>(frames[0].width));
    put32(8, static_cast<std::uint32_t>(frames[0].height));
    put32(12, static_cast<std::uint32_t>(frames[0].depth));
  }
  put32(16, static_cast<std::uint32_t>(frames.size()));
  record[20] = 1;
  record[21] = scrambled ? 1 : 0;
  record[22] = compression;
  put32(24, options.background);
  record[36] = options.firstLayerOpaque;
  record[37] = static_cast<std::uint8_t>(options.jpegQuality);
  out.insert(out.end(), record, record + sizeof record);
  PutBytes(stream, out);
  // Any raw output, scrambled or not, passes RawFramesBytes' estimate to ExpectWrite before any
  // frame is written.
  if (compression == kPelkRaw) stream.ExpectWrite(RawFramesBytes(frames));

  for (std::size_t f = 0; f < frames.size(); ++f) {
    const PelkFrameData& frame = frames[f];
    char name[32];
    // Names count from 1, so frame 0 is written as "Frame1".
    std::snprintf(name, sizeof name, "Frame%d", static_cast<int>(f + 1));
    PutString(out, name);
    PutInt(out, frame.transparentPixel);
    PutInt(out, frame.delay);
    out.push_back(kFrameMarkerByte);
    PutInt(out, 0);
    PutInt(out, 1);
    PutInt(out, frame.width);
    PutInt(out, frame.height);
    PutInt(out, frame.depth);
    // Depths up to 8 carry exactly 4 << depth palette bytes, padded with zeros or cut to fit:
    // depth 8 gives 1024 bytes and depth 1 gives 8.
    if (frame.depth <= 8) {
      std::vector<std::uint8_t> palette = frame.palette;
      palette.resize(std::size_t{4} << frame.depth, 0);
      out.insert(out.end(), palette.begin(), palette.end());
    }
    // Only the first layer is written; a frame with no layers uses a default-constructed layer in
    // its place.
    static const PelkLayerData kNoLayer;
    const PelkLayerData& layer = frame.layers.empty() ? kNoLayer : frame.layers[0];
    out.insert(out.end(), 8, 0);
    out.push_back(1);
    PutInt(out, -1);
    PutInt(out, 255);
    out.push_back(layer.HasAlpha() ? 1 : 0);
    PutString(out, "Layer");

    // Only unscrambled raw planes stream row by row; every other case builds the bytes first,
    // because their length must be written before them.
    if (compression == kPelkRaw && !scrambled) {
      WriteRawPlane(stream, out, layer.pixels);
    } else {
      std::vector<std::uint8_t> pixels;
      if (compression == kPelkJpeg) {
        // The encoder gets the plane as 3 bytes per pixel through the frame palette, with a pitch
        // of width times 3. An empty conversion leaves pixels empty, which is written as a zero
        // count.
        const auto bgr = PelkPlaneToBgr(layer.pixels, frame.palette);
        if (!bgr.empty()) {
          pixels = EncodeJpeg(bgr.data(), layer.pixels.width, layer.pixels.height,
                              static_cast<std::size_t>(layer.pixels.width) * 3,
                              options.jpegQuality);
        }
      } else {
        // Scrambled rows never reach the zlib step, because scrambling forces raw compression.
        pixels = RawRows(layer.pixels, scrambled, options.identificationCode);
        if (compression == kPelkZlib) pixels = DeflatePelkPlane(pixels, kPelkZlibLevel);
      }
      WritePlane(stream, out, pixels);
    }

    std::vector<std::uint8_t> alpha;
    if (layer.HasAlpha()) {
      // Alpha is shuffled whenever pixels are scrambled, and deflated under any compression but
      // raw, JPEG included.
      alpha = RawRows(layer.alpha, scrambled && compression != kPelkJpeg,
                      options.identificationCode);
      if (compression != kPelkRaw) alpha = DeflatePelkPlane(alpha, kPelkZlibLevel);
    }
    // A layer without alpha still gets an alpha plane, with a zero count.
    WritePlane(stream, out, alpha);
    PutInt(out, 0);
    PutInt(out, 0);
    // Flushes the two trailing fields, so `out` is empty again before the next frame.
    PutBytes(stream, out);
  }
}

}  // namespace vorn
