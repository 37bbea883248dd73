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

// The grey levels of the picture's top-left columns x rows, row by row (the part a screen of that
// size repeats); empty when the picture cannot be used, `reason` then saying why.
std::vector<std::uint8_t> PictureGreys(TStream& stream, std::uint32_t code, bool invert, int columns, int rows,
                                       int& pictureWidth, int& pictureHeight, std::string& reason) {
  TPelkFrameList frames(code);
  frames.LoadFromStream(stream, true, false);
  if (frames.Count() == 0) {
    reason = "it holds no frame";
    return {};
  }
  TPelkFrame& frame = frames.GetFrame(0);
  pictureWidth = frame.Width();
  pictureHeight = frame.Height();
  if (pictureWidth <= 0 || pictureHeight <= 0) {
    reason = "its frame is empty";
    return {};
  }
  // A frame no layer draws on is its one pixel everywhere: read from that pixel, it costs what its
  // bytes hold, not a surface of the size its header claims.
  TDIBSurface* const sample = frame.PlainSample();
  TDIBSurface& picture = sample != nullptr ? *sample : frame.Composite();
  if (invert) picture.Negative();
  columns = std::min(columns, pictureWidth);
  rows = std::min(rows, pictureHeight);
  std::vector<std::uint8_t> greys(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
  std::size_t at = 0;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x) {
      std::uint8_t r = 0, g = 0, b = 0;
      picture.PixelToRGB8(sample != nullptr ? picture.GetPixel(0, 0) : picture.GetPixel(x, y), true, r, g, b);
      greys[at++] = static_cast<std::uint8_t>(MaskGrey(r, g, b));
    }
  return greys;
}

// The offsets of one screen size made from one mask file, kept so that a film wiping with the
// same mask again and again decodes it once. Keyed by the file's bytes, not its name: a file that
// changes is decoded afresh.
struct MadeOffsets {
  std::vector<std::uint8_t> file;
  std::uint32_t code = 0;
  bool invert = false;
  int width = 0;
  int height = 0;
  // Empty when the picture could not be used, for that reason.
  std::vector<std::int16_t> offsets;
  std::string reason;
  // False when the memory the decode needed was refused: the next transition tries again.
  bool lasting = true;

  std::int64_t Bytes() const {
    return static_cast<std::int64_t>(file.size() + offsets.size() * sizeof(std::int16_t) + reason.size());
  }
};

// Kept while they total at most this many bytes (as idle pictures are); the newest always stays.
constexpr std::int64_t kKeptOffsetBytes = 5'760'000;

std::list<MadeOffsets>& MadeOffsetsCache() {
  static std::list<MadeOffsets> cache;
  return cache;
}

void Keep(MadeOffsets made) {
  std::list<MadeOffsets>& cache = MadeOffsetsCache();
  cache.push_front(std::move(made));
  std::int64_t total = 0;
  for (const MadeOffsets& kept : cache) total += kept.Bytes();
  while (cache.size() > 1 && total > kKeptOffsetBytes) {
    total -= cache.back().Bytes();
    cache.pop_back();
  }
}

const MadeOffsets* FindKept(const std::vector<std::uint8_t>& file, std::uint32_t code, bool invert, int width,
                            int height) {
  std::list<MadeOffsets>& cache = MadeOffsetsCache();
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if (it->code == code && it->invert == invert && it->width == width && it->height == height && it->file == file) {
      cache.splice(cache.begin(), cache, it);
      return &cache.front();
    }
  }
  return nullptr;
}

MadeOffsets MakeOffsets(std::vector<std::uint8_t> file, std::uint32_t code, bool invert,
                        int width, int height) {
  MadeOffsets made;
  made.code = code;
  made.invert = invert;
  made.width = width;
  made.height = height;
  std::vector<std::uint8_t> greys;
  int pictureWidth = 0, pictureHeight = 0;
  // A file that is there but cannot be read must not stop the transition: the flip that starts
  // it would raise again at every step.
  // Only the first frame is read, at most kMaxPicturePixels whatever the file claims; its layers
  // hold what their compressed bytes inflate to. Beside it, a grey and an offset a screen pixel.
  const std::int64_t screen = std::int64_t{width} * height;
  const std::int64_t budget =
      ScopeBudget(static_cast<std::int64_t>(file.size()), kMaskBytesPerStoredByte,
                  kMaxPicturePixels * kMaskFrameBytesPerPixel + screen * (1 + sizeof(std::int16_t)));
  const auto make = [&] {
    TMemoryStream stream(file);
    greys = PictureGreys(stream, code, invert, width, height, pictureWidth, pictureHeight, made.reason);
    if (!greys.empty()) {
      const int columns = std::min(width, pictureWidth);
      const int rows = std::min(height, pictureHeight);
      made.offsets.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
      std::size_t at = 0;
      for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = greys.data() + static_cast<std::size_t>(y % rows) * static_cast<std::size_t>(columns);
        for (int x = 0; x < width; ++x) made.offsets[at++] = static_cast<std::int16_t>(row[x % columns] - 255);
      }
    }
  };
  try {
    WithinScope(TMemoryScopeKind::kPicture, budget, make, [&] {
      made.offsets.clear();
      made.reason = ErrorText(EMemoryBudget());
      made.lasting = false;
    });
  } catch (const std::exception& error) {
    made.offsets.clear();
    made.reason = ErrorText(error);
  }
  made.file = std::move(file);
  return made;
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
  const MadeOffsets* made = FindKept(file, code, invert, width, height);
  if (made == nullptr) {
    MadeOffsets fresh = MakeOffsets(std::move(file), code, invert, width, height);
    if (!fresh.lasting) {
      Complain(name, FileFault::kDoesNotDecode, fresh.reason);
      return even;
    }
    Keep(std::move(fresh));
    made = &MadeOffsetsCache().front();
  }
  if (made->offsets.empty()) {
    Complain(name, FileFault::kDoesNotDecode, made->reason);
    return even;
  }
  return made->offsets;
}

}  // namespace vorn
