#include "transitions/mask_image.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <list>
#include <new>
#include <string>

#include "engine/project.h"
#include "foundation/log_line.h"
#include "foundation/memory_gate.h"
#include "foundation/script_faults.h"
#include "foundation/stream.h"
#include "foundation/vr_file_manager.h"
#include "graphics/pelk_frame_list.h"
#include "graphics/picture_limits.h"
#include "platform/text_converter.h"

namespace vorn {

namespace {

constexpr char kFadesEvenly[] = "the screen fades evenly";
// What a mask picture may hold: its frame's composite with its alpha plane a pixel, and for each
// stored byte the planes it decodes to with the layer surfaces made of them (a JPEG plane at most
// 8192 pixels a stored byte, a zlib one 1032 bytes).
constexpr std::int64_t kMaskFrameBytesPerPixel = 8;
constexpr std::int64_t kMaskBytesPerStoredByte = 8192 * 8;

// Once per file and cause, with the command that started the transition.
void Complain(const std::string& name, FileFault fault, const std::string& reason = {}) {
  LogFileFault("mask picture", name, fault, reason.empty() ? std::string(kFadesEvenly) : reason + ", " + kFadesEvenly);
}

std::int64_t decodes = 0;

struct PictureLevels {
  std::vector<std::uint8_t> plain;
  std::vector<std::uint8_t> inverted;
};

// The grey levels of the picture's top-left columns x rows, row by row (the part a screen of that
// size repeats), as it is and as its negative: both from one decode, so that wipes turning their
// direction read the file once. Empty when the picture cannot be used, `reason` then saying why;
// `columns` and `rows` become the part's size.

PictureLevels PictureGreys(TStream& stream, std::uint32_t code, int& columns, int& rows, std::string& reason) {
  ++decodes;
  TPelkFrameList frames(code);
  frames.LoadFromStream(stream, true, false);
  if (frames.Count() == 0) {
    reason = "it holds no frame";
    return {};
  }
  TPelkFrame& frame = frames.GetFrame(0);
  const int pictureWidth = frame.Width();
  const int pictureHeight = frame.Height();
  if (pictureWidth <= 0 || pictureHeight <= 0) {
    reason = "its frame is empty";
    return {};
  }
  // A frame no layer draws on is its one pixel everywhere: read from that pixel, it costs what its
  // bytes hold, not a surface of the size its header claims.
  TDIBSurface* const sample = frame.PlainSample();
  TDIBSurface& picture = sample != nullptr ? *sample : frame.Composite();
  columns = std::min(columns, pictureWidth);
  rows = std::min(rows, pictureHeight);
  const auto read = [&] {
    std::vector<std::uint8_t> greys(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
    std::size_t at = 0;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < columns; ++x) {
        std::uint8_t r = 0, g = 0, b = 0;
        picture.PixelToRGB8(sample != nullptr ? picture.GetPixel(0, 0) : picture.GetPixel(x, y), true, r, g, b);
        greys[at++] = static_cast<std::uint8_t>(MaskGrey(r, g, b));
      }
    return greys;
  };
  // The negative's grey is not 255 minus the grey (the weights round), so it is read as such.
  PictureLevels levels;
  levels.plain = read();
  picture.Negative();
  levels.inverted = read();
  return levels;
}

// The levels of one screen size made from one mask file, both directions, kept so that a film
// wiping with the same mask again and again, either way, decodes it once. Keyed by the file's
// bytes, not its name: a file that changes is decoded afresh.
struct MadeLevels {
  std::vector<std::uint8_t> file;
  std::uint32_t code = 0;
  int width = 0;
  int height = 0;
  // The part of the picture the screen repeats; empty when the picture could not be used, for
  // that reason.
  int columns = 0;
  int rows = 0;
  PictureLevels levels;
  std::string reason;
  // False when the memory the decode needed was refused: the next transition tries again.
  bool lasting = true;

  std::int64_t Bytes() const {
    return static_cast<std::int64_t>(file.size() + levels.plain.size() + levels.inverted.size() + reason.size());
  }
};

// Kept while they total at most this many bytes (as idle pictures are); the newest always stays.
// One mask at a 2048 x 1536 screen holds 6.3 MB (a byte a pixel each way): alone, as the newest.
constexpr std::int64_t kKeptOffsetBytes = 5'760'000;

std::list<MadeLevels>& MadeLevelsCache() {
  static std::list<MadeLevels> cache;
  return cache;
}

void Keep(MadeLevels made) {
  std::list<MadeLevels>& cache = MadeLevelsCache();
  cache.push_front(std::move(made));
  std::int64_t total = 0;
  for (const MadeLevels& kept : cache) total += kept.Bytes();
  while (cache.size() > 1 && total > kKeptOffsetBytes) {
    total -= cache.back().Bytes();
    cache.pop_back();
  }
}

const MadeLevels* FindKept(const std::vector<std::uint8_t>& file, std::uint32_t code, int width, int height) {
  std::list<MadeLevels>& cache = MadeLevelsCache();
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if (it->code == code && it->width == width && it->height == height && it->file == file) {
      cache.splice(cache.begin(), cache, it);
      return &cache.front();
    }
  }
  return nullptr;
}

MadeLevels MakeLevels(std::vector<std::uint8_t> file, std::uint32_t code, int width, int height) {
  MadeLevels made;
  made.code = code;
  made.width = width;
  made.height = height;
  // A file that is there but cannot be read must not stop the transition: the flip that starts
  // it would raise again at every step.
  // Only the first frame is read, at most kMaxPicturePixels whatever the file claims; its layers
  // hold what their compressed bytes inflate to. Beside it, two greys a screen pixel.
  const std::int64_t screen = std::int64_t{width} * height;
  const std::int64_t budget = ScopeBudget(static_cast<std::int64_t>(file.size()), kMaskBytesPerStoredByte,
                                          kMaxPicturePixels * kMaskFrameBytesPerPixel + screen * 2);
  const auto make = [&] {
    TMemoryStream stream(file);
    made.columns = width;
    made.rows = height;
    made.levels = PictureGreys(stream, code, made.columns, made.rows, made.reason);
  };
  const auto fail = [&](std::string reason) {
    made.levels = {};
    made.reason = std::move(reason);
  };
  try {
    WithinScope(TMemoryScopeKind::kPicture, budget, make, [&] {
      fail(ErrorText(EMemoryBudget()));
      made.lasting = false;
    });
  } catch (const std::exception& error) {
    fail(ErrorText(error));
  }
  made.file = std::move(file);
  return made;
}

// grey - 255 for each screen pixel, the kept part repeated from the top-left corner: each of its
// rows turned once, the repeats copied (at every start, as cheap as a copy of kept offsets).
std::vector<std::int16_t> TiledOffsets(const std::vector<std::uint8_t>& greys, int columns, int rows, int width,
                                       int height) {
  const auto w = static_cast<std::size_t>(width);
  const auto c = static_cast<std::size_t>(columns);
  std::vector<std::int16_t> offsets(w * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    std::int16_t* const line = offsets.data() + static_cast<std::size_t>(y) * w;
    if (y >= rows) {
      std::copy_n(line - static_cast<std::size_t>(rows) * w, w, line);
      continue;
    }
    const std::uint8_t* const row = greys.data() + static_cast<std::size_t>(y) * c;
    for (std::size_t x = 0; x < c; ++x) line[x] = static_cast<std::int16_t>(row[x] - 255);
    for (std::size_t x = c; x < w; x += c) std::copy_n(line, std::min(c, w - x), line + x);
  }
  return offsets;
}

}  // namespace

std::vector<std::int16_t> MaskImageOffsets(const std::string& name, bool invert, int width,
                                           int height) {
  if (width <= 0 || height <= 0) return {};
  std::vector<std::int16_t> even(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  if (name.empty()) return even;
  TProject* project = CurrentProject();
  if (project == nullptr) {
    LogLine("mask picture " + platform::Cp932ToUtf8(name) + " not used, no project is running: " + kFadesEvenly);
    return even;
  }
  if (!project->CheckFile(name)) {
    Complain(name, FileFault::kNotInProject);
    return even;
  }
  std::vector<std::uint8_t> file;
  try {
    TMemoryStream stream;
    project->Files().LoadToStream(stream, name);
    file.assign(stream.Memory(), stream.Memory() + stream.Size());
  } catch (const std::exception& error) {
    Complain(name, FileFault::kDoesNotDecode, ErrorText(error));
    return even;
  }
  const auto code = static_cast<std::uint32_t>(project->settings.identification_code);
  const MadeLevels* made = FindKept(file, code, width, height);
  if (made == nullptr) {
    MadeLevels fresh = MakeLevels(std::move(file), code, width, height);
    if (!fresh.lasting) {
      Complain(name, FileFault::kDoesNotDecode, fresh.reason);
      return even;
    }
    Keep(std::move(fresh));
    made = &MadeLevelsCache().front();
  }
  const std::vector<std::uint8_t>& greys = invert ? made->levels.inverted : made->levels.plain;
  if (greys.empty()) {
    Complain(name, FileFault::kDoesNotDecode, made->reason);
    return even;
  }
  return TiledOffsets(greys, made->columns, made->rows, width, height);
}

std::int64_t MaskPicturesDecoded() { return decodes; }

}  // namespace vorn
