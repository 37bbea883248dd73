/*
 * Reads an animated cursor fully into memory and checks that it is a RIFF "ACON" form. It then
 * walks the form's chunks, keeping the first header, rate and sequence chunks and every icon chunk
 * of the "fram" lists in order. Frame and step counts are checked against the caller's limits and
 * against the icons actually present, and the steps are built from them. Every frame's size is
 * checked from its headers before any frame is decoded, so an oversized last frame fails the file
 * without paying for the others. Each frame's first image is then decoded into a TDIBSurface.
 */
#include "graphics/ani_file.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/little_endian.h"
#include "graphics/graphics_errors.h"

namespace vorn {
namespace {

// Each chunk starts with a four-byte id and a four-byte little-endian size, followed by its data.
constexpr std::size_t kChunkHeaderSize = 8;
// Fields are read at offsets 4, 8, 28 and 32, so the last one needs all 36 bytes.
constexpr std::size_t kAniHeaderSize = 36;
constexpr std::uint32_t kFramesAreIconFiles = 1;

[[noreturn]] void RaiseInvalidAni(const std::string& why) {
  throw EInvalidGraphic("Invalid animated cursor file: " + why);
}

// Compares exactly four bytes, so every id passed must have four characters, as "seq " does with
// its space.
bool IdIs(const std::uint8_t* p, std::string_view id) { return std::memcmp(p, id.data(), 4) == 0; }

// A chunk's data as offsets into the file.
struct Chunk {
  std::size_t data = 0;
  std::size_t size = 0;
};

// Calls visit(id, chunk) for each chunk between begin and end; a chunk reaching past end refuses
// the file. The pad byte after an odd size may be missing at the very end.
template <typename Visit>
void WalkChunks(const std::vector<std::uint8_t>& bytes, std::size_t begin, std::size_t end, Visit visit) {
  std::size_t at = begin;
  while (at < end) {
    if (end - at < kChunkHeaderSize) RaiseInvalidAni("a chunk header past its container");
    const std::uint32_t size = GetLE32(bytes.data() + at + 4);
    const std::size_t data = at + kChunkHeaderSize;
    // Written against the bytes left after the header, so data + size is never formed and cannot
    // overflow. With end 100 and at 90, data is 98 and a size of 4 exceeds the 2 left.
    if (size > end - data) RaiseInvalidAni("a chunk past its container");
    visit(bytes.data() + at, Chunk{data, size});
    at = data + size;
    // The odd-size pad is skipped only while still inside the container, so a last odd chunk that
    // ends exactly at end is accepted.
    if ((size & 1) != 0 && at < end) ++at;
  }
}

struct AniHeader {
  std::uint32_t frames = 0;
  std::uint32_t steps = 0;
  std::uint32_t default_rate = 0;
  std::uint32_t flags = 0;
};

}  // namespace

TAniCursor ReadAniCursor(TStream& stream, int max_side, std::uint32_t max_frames, std::uint32_t max_steps) {
  stream.SetPosition(0);
  const std::int64_t total = stream.Size();
  // Twelve bytes hold the "RIFF" id, the form size and the "ACON" type.
  if (total < 12) RaiseInvalidAni("too short");
  if (total > TMemoryStream::kMaxMemoryStreamSize) RaiseInvalidAni("too large");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(total));
  stream.ReadBuffer(bytes.data(), bytes.size());
  if (!IdIs(bytes.data(), "RIFF") || !IdIs(bytes.data() + 8, "ACON")) RaiseInvalidAni("not a RIFF ACON form");
  const std::uint32_t form_size = GetLE32(bytes.data() + 4);
  // The form size counts from offset 8 and must cover at least the form type. Since total is at
  // least 12, bytes.size() - 8 cannot underflow.
  if (form_size < 4 || form_size > bytes.size() - kChunkHeaderSize) RaiseInvalidAni("the form past the file");
  const std::size_t form_end = kChunkHeaderSize + form_size;

  std::optional<AniHeader> header;
  std::optional<Chunk> rate;
  std::optional<Chunk> sequence;
  std::vector<Chunk> icons;
  WalkChunks(bytes, 12, form_end, [&](const std::uint8_t* id, const Chunk& chunk) {
    const std::uint8_t* data = bytes.data() + chunk.data;
    if (IdIs(id, "anih")) {
      if (chunk.size < kAniHeaderSize) RaiseInvalidAni("short header");
      // A later duplicate header is ignored but must still pass the size check above.
      if (!header) header = AniHeader{GetLE32(data + 4), GetLE32(data + 8), GetLE32(data + 28), GetLE32(data + 32)};
    } else if (IdIs(id, "rate")) {
      if (!rate) rate = chunk;
    } else if (IdIs(id, "seq ")) {
      if (!sequence) sequence = chunk;
    } else if (IdIs(id, "LIST") && chunk.size >= 4 && IdIs(data, "fram")) {
      WalkChunks(bytes, chunk.data + 4, chunk.data + chunk.size, [&](const std::uint8_t* inner, const Chunk& frame) {
        if (IdIs(inner, "icon")) icons.push_back(frame);
      });
    }
  });

  if (!header) RaiseInvalidAni("no header");
  if ((header->flags & kFramesAreIconFiles) == 0) RaiseInvalidAni("raw frames are not read");
  if (header->frames == 0) RaiseInvalidAni("no frames");
  if (header->frames > max_frames) RaiseInvalidAni(std::to_string(header->frames) + " frames");
  // The frames actually present bound every count below before anything is sized from it.
  if (header->frames > icons.size()) RaiseInvalidAni("fewer frames than the header counts");
  const std::uint32_t frame_count = header->frames;
  // Without a sequence chunk, the header's step count is ignored and there is one step per frame
  // in frame order.
  const std::uint32_t step_count = sequence ? header->steps : frame_count;
  if (step_count == 0) RaiseInvalidAni("no steps");
  if (step_count > max_steps) RaiseInvalidAni(std::to_string(step_count) + " steps");
  // Dividing the size by 4 bytes per entry avoids overflow in step_count * 4.
  if (sequence && sequence->size / 4 < step_count) RaiseInvalidAni("a sequence shorter than the steps");
  if (rate && rate->size / 4 < step_count) RaiseInvalidAni("rates shorter than the steps");

  TAniCursor cursor;
  cursor.steps.reserve(step_count);
  for (std::uint32_t i = 0; i < step_count; ++i) {
    TAniStep step;
    step.frame = sequence ? GetLE32(bytes.data() + sequence->data + 4 * std::size_t{i}) : i;
    if (step.frame >= frame_count) RaiseInvalidAni("a step names a frame beyond the frames");
    const std::uint32_t jiffies = rate ? GetLE32(bytes.data() + rate->data + 4 * std::size_t{i}) : header->default_rate;
    // A zero rate becomes one jiffy, keeping TAniStep's nonzero rule.
    step.jiffies = jiffies != 0 ? jiffies : 1;
    cursor.steps.push_back(step);
  }

  // Each call copies the icon's bytes into a fresh stream at position 0, so the size pass and the
  // decoding pass each read from the start.
  const auto icon_file = [&](std::uint32_t i) {
    const Chunk& icon = icons[i];
    return TMemoryStream(std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(icon.data),
                                                   bytes.begin() + static_cast<std::ptrdiff_t>(icon.data + icon.size)));
  };
  // A frame too large to show must not cost the decoding of those before it.
  for (std::uint32_t i = 0; i < frame_count; ++i) {
    TMemoryStream file = icon_file(i);
    const TPoint size = IconEntrySize(file, 0);
    if (size.x > max_side || size.y > max_side) {
      RaiseInvalidAni("frame " + std::to_string(i) + " of " + std::to_string(size.x) + " x " + std::to_string(size.y) +
                      " pixels");
    }
  }
  cursor.frames.reserve(frame_count);
  for (std::uint32_t i = 0; i < frame_count; ++i) {
    TMemoryStream file = icon_file(i);
    TAniFrame frame;
    frame.picture = std::make_unique<TDIBSurface>();
    // key and icon32 receive values this function does not keep.
    std::int32_t key = -1;
    bool icon32 = false;
    frame.picture->ReadIconEntry(file, 0, key, true, icon32, frame.hot_spot);
    cursor.frames.push_back(std::move(frame));
  }
  return cursor;
}

}  // namespace vorn
