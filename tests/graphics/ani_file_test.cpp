/*
 * Tests the animated-cursor reader: fixture files and RIFF ACON forms built byte by byte here are
 * read from a memory stream, and the frames, hot spots and steps it returns are checked, or the
 * thrown Exception's message is matched. Put32, Chunk, Words, Header, Form and FrameList compose
 * little-endian RIFF chunks, so a test can write a well-formed file and then break one field of
 * it. Pixel checks compare a decoded frame with a reference RGBA dump of the same cursor.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "graphics/ani_file.h"
#include "graphics/dib_surface.h"
#include "support/whole_file.h"
#include "vorn_test_paths.h"

namespace vorn {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;
using testing::ReadWholeFile;

Bytes Fixture(const std::string& folder, const std::string& name) {
  // Resolved against VORN_SOURCE_DIR, so the fixtures are found whatever the working directory.
  return ReadWholeFile((fs::path(VORN_SOURCE_DIR) / "tests/graphics/data" / folder / name).string());
}

TAniCursor Read(const Bytes& bytes) {
  TMemoryStream stream(bytes);
  return ReadAniCursor(stream);
}

void Put32(Bytes& out, std::uint32_t v) {
  // Little-endian, lowest byte first: 36 becomes 24 00 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A chunk: id, size, data, pad byte after an odd size.
Bytes Chunk(const std::string& id, const Bytes& data) {
  Bytes out(id.begin(), id.end());
  Put32(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  // The pad keeps the next chunk on an even offset and is not counted in the size written: 3 data
  // bytes give a 12-byte chunk (4 id, 4 size, 3 data, 1 pad).
  if (data.size() % 2 != 0) out.push_back(0);
  return out;
}

Bytes Words(std::initializer_list<std::uint32_t> values) {
  Bytes out;
  for (std::uint32_t v : values) Put32(out, v);
  return out;
}

// size, frames, steps, width, height, bit count, planes, default rate, flags
Bytes Header(std::uint32_t frames, std::uint32_t steps, std::uint32_t rate, std::uint32_t flags) {
  // Nine 32-bit words, hence the leading 36; width, height, bit count and planes stay 0. Flags 0
  // is refused as raw frames below; the tests pass 3 wherever they add a "seq " chunk and 1
  // otherwise.
  return Chunk("anih", Words({36, frames, steps, 0, 0, 0, 0, rate, flags}));
}

Bytes Form(const std::vector<Bytes>& chunks) {
  Bytes body{'A', 'C', 'O', 'N'};
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes out{'R', 'I', 'F', 'F'};
  // The form size counts "ACON" and every chunk but not the 8-byte RIFF id and size, which is why
  // byte 4 below is its lowest byte.
  Put32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes FrameList(const std::vector<Bytes>& icons) {
  Bytes data{'f', 'r', 'a', 'm'};
  for (const Bytes& icon : icons) {
    const Bytes c = Chunk("icon", icon);
    data.insert(data.end(), c.begin(), c.end());
  }
  return Chunk("LIST", data);
}

// The frame's colours and alpha against ImageMagick's reading of the same cursor file.
void ExpectCursorPixels(TDIBSurface& picture) {
  const Bytes rgba = Fixture("tga_ico", "icotool-cursor.rgba");
  // The reference holds 4 bytes a pixel, so a size mismatch means the decoded frame has other
  // dimensions.
  ASSERT_EQ(rgba.size(), static_cast<std::size_t>(picture.Width()) * picture.Height() * 4);
  ASSERT_NE(picture.Alpha(), nullptr);
  int wrong = 0;
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const std::uint8_t* ref = rgba.data() + (static_cast<std::size_t>(y) * picture.Width() + x) * 4;
      std::uint8_t r = 0, g = 0, b = 0;
      picture.PixelToRGB8(picture.GetPixel(x, y), true, r, g, b);
      // Alpha is compared only as on or off (reference 0 must read 0, anything else 255); colour
      // is compared only where the reference is not transparent.
      if (picture.Alpha()->GetPixel(x, y) != (ref[3] == 0 ? 0u : 255u)) ++wrong;
      if (ref[3] != 0 && (r != ref[0] || g != ref[1] || b != ref[2])) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(AniReader, TwoFramesWithoutRatesOrSequenceStepThroughEachFrameAtTheDefaultRate) {
  TAniCursor cursor = Read(Fixture("ani", "two-frames.ani"));
  ASSERT_EQ(cursor.frames.size(), 2u);
  // Two frames with their own hot spots, and with no rate or sequence chunk each frame is one step
  // in order at the header's rate of 10 jiffies.
  EXPECT_EQ(cursor.frames[0].hot_spot, MakePoint(5, 7));
  EXPECT_EQ(cursor.frames[1].hot_spot, MakePoint(9, 2));
  ASSERT_EQ(cursor.steps.size(), 2u);
  EXPECT_EQ(cursor.steps[0].frame, 0u);
  EXPECT_EQ(cursor.steps[1].frame, 1u);
  EXPECT_EQ(cursor.steps[0].jiffies, 10u);
  EXPECT_EQ(cursor.steps[1].jiffies, 10u);
  for (TAniFrame& frame : cursor.frames) ExpectCursorPixels(*frame.picture);
}

TEST(AniReader, RatesAndSequenceNameEachStepAndAZeroRateCountsOneJiffy) {
  const TAniCursor cursor = Read(Fixture("ani", "two-frames-rate-seq.ani"));
  ASSERT_EQ(cursor.frames.size(), 2u);
  ASSERT_EQ(cursor.steps.size(), 3u);
  const std::uint32_t frames[] = {1, 0, 1};
  // The middle step's rate is 0 in the file and reads back as 1 jiffy.
  const std::uint32_t jiffies[] = {5, 1, 20};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(cursor.steps[i].frame, frames[i]) << i;
    EXPECT_EQ(cursor.steps[i].jiffies, jiffies[i]) << i;
  }
}

TEST(AniReader, AnIconFrameHasItsHotSpotAtTheCorner) {
  const Bytes icon = Fixture("tga_ico", "icotool-24.ico");
  // One frame, one step, rate 3, flags 1; the frame is an icon rather than a cursor, so it carries
  // no hot spot and reads as (0, 0).
  const TAniCursor cursor = Read(Form({Header(1, 1, 3, 1), FrameList({icon})}));
  ASSERT_EQ(cursor.frames.size(), 1u);
  EXPECT_EQ(cursor.frames[0].hot_spot, MakePoint(0, 0));
}

TEST(AniReader, RefusesFormsItCannotShow) {
  const Bytes cur = Fixture("tga_ico", "icotool-cursor.cur");
  const Bytes frames = FrameList({cur, cur});
  Bytes past = Form({Header(2, 2, 1, 1), frames});
  // Lowest byte of the form size: the form now claims one byte more than the file holds.
  past[4] += 1;  // the form's size reaches one byte past the file
  Bytes list_past = Form({Header(1, 1, 1, 1), FrameList({cur})});
  // 12 skips the RIFF header and "ACON", 44 skips the anih chunk (8 + 36), and 4 skips the "LIST"
  // id, landing on the low byte of the LIST size.
  list_past[12 + 44 + 4] += 2;  // the LIST's size reaches past the form
  const struct {
    const char* what;
    Bytes file;
    // An empty reason matches any message, since find("") returns 0.
    const char* reason;  // part of the message; empty: the frame's own reader refuses
  } cases[] = {
      {"not RIFF", Bytes{'R', 'I', 'F', 'X', 4, 0, 0, 0, 'A', 'C', 'O', 'N'}, "not a RIFF ACON form"},
      {"no header", Form({frames}), "no header"},
      {"short header", Form({Chunk("anih", Words({36, 2, 2})), frames}), "short header"},
      {"raw frames", Form({Header(2, 2, 1, 0), frames}), "raw frames"},
      {"no frames", Form({Header(0, 0, 1, 1), frames}), "no frames"},
      {"frame count beyond the icons", Form({Header(0xFFFFFFFF, 2, 1, 1), frames}), "fewer frames"},
      {"step count beyond the sequence", Form({Header(2, 0xFFFFFFFF, 1, 3), Chunk("seq ", Words({0, 1})), frames}),
       "sequence shorter"},
      {"no steps", Form({Header(2, 0, 1, 3), Chunk("seq ", Words({})), frames}), "no steps"},
      {"sequence index beyond the frames", Form({Header(2, 2, 1, 3), Chunk("seq ", Words({0, 2})), frames}),
       "beyond the frames"},
      {"rate shorter than the steps", Form({Header(2, 2, 1, 1), Chunk("rate", Words({4})), frames}), "rates shorter"},
      {"form past the file", past, "form past the file"},
      {"list past the form", list_past, "chunk past its container"},
      {"frame that is not a cursor", Form({Header(1, 1, 1, 1), FrameList({Bytes(40, 7)})}), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      Read(c.file);
      // Reaching here means the malformed file was read without an exception.
      ADD_FAILURE() << "read";
    } catch (const Exception& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
  }
}

// The steps a header counts are refused past the caller's bound before any frame is decoded (the
// refused file's frames are not cursors at all).
TEST(AniReader, StepsPastTheBoundAreRefusedBeforeAnyFrameIsDecoded) {
  constexpr std::uint32_t kBound = 8;
  const Bytes cur = Fixture("tga_ico", "icotool-cursor.cur");
  const struct {
    std::uint32_t steps;
    bool refused;
  } cases[] = {{1, false}, {kBound - 1, false}, {kBound, false}, {kBound + 1, true}, {0x40000000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    // The sequence holds at most kBound + 1 words, so 0x40000000 steps writes 36 bytes, not 4 GiB;
    // that file's sequence is then shorter than its count, and the expected message shows the
    // bound is checked before the sequence length.
    const Bytes sequence = Chunk("seq ", Bytes(std::size_t{4} * std::min<std::uint32_t>(c.steps, kBound + 1), 0));
    // Refused files hold a 40-byte frame of 7s, not a cursor: had any frame been decoded first,
    // the frame reader's error would replace the steps message.
    const Bytes file = Form({Header(1, c.steps, 2, 3), sequence, FrameList({c.refused ? Bytes(40, 7) : cur})});
    TMemoryStream stream(file);
    if (!c.refused) {
      // Counts up to and including kBound are accepted and give exactly that many steps.
      EXPECT_EQ(ReadAniCursor(stream, 256, 256, kBound).steps.size(), c.steps);
      continue;
    }
    try {
      ReadAniCursor(stream, 256, 256, kBound);
      ADD_FAILURE() << "read";
    } catch (const Exception& error) {
      EXPECT_EQ(std::string(error.what()), "Invalid animated cursor file: " + std::to_string(c.steps) + " steps");
    }
  }
}

TEST(AniReader, EveryTruncationIsRefused) {
  const Bytes whole = Fixture("ani", "two-frames-rate-seq.ani");
  // Every strict prefix of the file, from empty to one byte short, must throw.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_THROW(Read(part), Exception) << size;
    // Again with the form's size mended to the cut, so the walk meets the cut chunk itself.
    if (size < 12) continue;
    // The form size excludes the 8-byte header: a cut at 100 bytes writes 92.
    const auto body = static_cast<std::uint32_t>(size - 8);
    for (int i = 0; i < 4; ++i) part[4 + i] = static_cast<std::uint8_t>(body >> (8 * i));
    EXPECT_THROW(Read(part), Exception) << size;
  }
}

}  // namespace
}  // namespace vorn
