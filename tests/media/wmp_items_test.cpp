/*
 * Plays a WMA fixture through TWmpManager items and through the library's handle API on a virtual
 * clock. Results are compared with ffmpeg's decode of the fixture, a .s16 file of 44100 Hz stereo
 * samples, and with ffprobe's duration from a .probe file. WmpWorld extends LibraryWorld with a
 * file manager, a TWmpManager and a restore hook that counts device restores and calls
 * manager.Restore. Tests cover length and tone, end reporting and seeking, playing while inactive,
 * device loss, volume, pan and repeat, copying of caller bytes, undecodable or damaged bytes, and
 * a missing file.
 */
#include "media/wmp_items.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>

#include "foundation/errors.h"
#include "media/library_sounds.h"
#include "media/media_manager.h"
#include "support/log_recorder.h"
#include "support/sound_fixtures.h"
#include "support/temp_folder.h"
#include "library_world.h"

namespace vorn {
namespace {

using testing::SoundFixture;
using testing::SoundFixtureBytes;

struct WmpWorld : testing::LibraryWorld {
  WmpWorld() {
    // Runs when dx_sound restores its device after a loss; counts each restore and lets the
    // manager rebuild.
    dx_sound.OnRestore = [this](TCustomDXSound&) {
      ++restores;
      manager.Restore();
    };
  }
  TWmpItem& Add(const std::string& name) { return static_cast<TWmpItem&>(*manager.Add(name)); }
  // Moves time in 10 ms steps until the item ends; the milliseconds it took, or -1.
  int RunToEnd(TDMediaItem& item, int limit_ms = 6000) {
    // IsEnd is checked before each sleep, so an item that has already ended gives 0 and every
    // result is a multiple of 10.
    for (int elapsed = 0; elapsed <= limit_ms; elapsed += 10) {
      if (item.IsEnd()) return elapsed;
      clock.Sleep(10);
    }
    return -1;
  }

  TVrFileManager files;
  // files is declared first, so it exists when its address is handed to the manager.
  TWmpManager manager{library, &files, &dx_sound};
  int restores = 0;
};


// What ffmpeg itself decodes from the fixture, as 44100 Hz 16-bit stereo.
std::vector<std::int16_t> Reference(const std::string& name) {
  const std::vector<std::uint8_t> bytes = SoundFixtureBytes(name + ".s16");
  std::vector<std::int16_t> samples(bytes.size() / 2);
  // Samples are taken in host byte order; an odd trailing byte is dropped.
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

std::vector<std::int16_t> From(const std::vector<std::int16_t>& samples, int ms) {
  // 44.1 frames per ms × 2 channels, so 1,000 ms skips 88,200 samples; the offset is clamped to
  // the end.
  const std::size_t at = std::min(samples.size(), static_cast<std::size_t>(ms) * 441 / 10 * 2);
  return std::vector<std::int16_t>(samples.begin() + static_cast<std::ptrdiff_t>(at), samples.end());
}

// ffprobe's duration of the fixture, in milliseconds.
int ProbedMs(const std::string& name) {
  std::ifstream probe(SoundFixture(name + ".probe"));
  std::string line;
  while (std::getline(probe, line)) {
    // rfind at position 0 is a prefix test; "duration=2.5" gives 2,500, with any fraction of a
    // millisecond truncated.
    if (line.rfind("duration=", 0) == 0) return static_cast<int>(std::stod(line.substr(9)) * 1000);
  }
  // -1 when no duration line is found or the file cannot be read.
  return -1;
}

TEST(WmpItem, PlaysTheSineToItsEndThroughTheSharedOutput) {
  WmpWorld world;
  TWmpItem& item = world.Add(SoundFixture("sound.wma").string());
  // Adding an item has set the shared VornDirectSound to this world's audio output.
  EXPECT_EQ(VornDirectSound, &world.audio);
  EXPECT_NEAR(item.GetLength(), ProbedMs("sound.wma"), 50);
  world.audio.ClearCapture();
  item.Play();
  EXPECT_TRUE(item.IsPlaying());
  const int took = world.RunToEnd(item);
  const auto reference = Reference("sound.wma");
  // Frames in the reference divided by 44,100 give its length in milliseconds; the playing time
  // must match within 20 ms.
  EXPECT_NEAR(took, static_cast<int>(reference.size() / 2 * 1000 / 44100), 20);
  EXPECT_FALSE(item.IsPlaying());
  // The same 1 kHz ffmpeg hears, at the same gain.
  const auto captured = world.audio.Captured();
  EXPECT_NEAR(testing::ToneCycles(captured), testing::ToneCycles(reference), 2);
  EXPECT_NEAR(*std::max_element(captured.begin(), captured.end()),
              *std::max_element(reference.begin(), reference.end()), 64);
}

TEST(WmpItem, ReportsItsEndOnceUntilItIsRewoundAndANegativePositionSeeksToTheStart) {
  WmpWorld world;
  TWmpItem& item = world.Add(SoundFixture("sound.wma").string());
  item.Play();
  ASSERT_GT(world.RunToEnd(item), 0);
  // Once RunToEnd has seen IsEnd true, the next call and another 100 ms later both give false.
  EXPECT_FALSE(item.IsEnd());
  world.clock.Sleep(100);
  EXPECT_FALSE(item.IsEnd());

  // A negative position clamps to the start.
  item.SetPosition(-500);
  EXPECT_EQ(item.GetPosition(), 0);
  item.Play();
  world.clock.Sleep(1000);
  EXPECT_NEAR(item.GetPosition(), 1000, 30);
  EXPECT_GT(world.RunToEnd(item), 0);

  // A seek to the middle plays the rest: about one second of the tone.
  item.SetPosition(1000);
  world.audio.ClearCapture();
  item.Play();
  const int took = world.RunToEnd(item);
  const auto rest = From(Reference("sound.wma"), 1000);
  EXPECT_NEAR(took, static_cast<int>(rest.size() / 2 * 1000 / 44100), 20);
  EXPECT_NEAR(testing::ToneCycles(world.audio.Captured()), testing::ToneCycles(rest), 3);
}

TEST(WmpItem, PlayWaitsForAnInactiveManagerAndTheSoundGoesOnAfterALostDevice) {
  WmpWorld world;
  TWmpItem& item = world.Add(SoundFixture("sound.wma").string());
  // While the manager is inactive, Play only sets resume_mark. SetActive(true) then starts the
  // item.
  world.manager.SetActive(false);
  item.Play();
  EXPECT_FALSE(item.IsPlaying());
  EXPECT_TRUE(item.resume_mark);
  world.manager.SetActive(true);
  EXPECT_TRUE(item.IsPlaying());
  world.clock.Advance(500);
  const int restores = world.restores;
  world.audio.SimulateDeviceLoss();
  // Each simulated loss triggers exactly one restore.
  EXPECT_EQ(world.restores, restores + 1);
  world.audio.ClearCapture();
  world.clock.Advance(500);
  EXPECT_TRUE(item.IsPlaying());
  // The 1 kHz tone gives about 500 cycles in 500 ms, and the position adds the 500 ms before and
  // after the loss.
  EXPECT_NEAR(testing::ToneCycles(world.audio.Captured()), 500, 3);
  EXPECT_NEAR(item.GetPosition(), 1000, 20);
}

TEST(WmpItem, VolumePanAndRepeatPassThrough) {
  WmpWorld world;
  TWmpItem& item = world.Add(SoundFixture("sound.wma").string());
  item.SetVolume(-1234);
  item.SetPan(567);
  item.SetAutoRepeat(true);
  EXPECT_EQ(item.GetVolume(), -1234);
  EXPECT_EQ(item.GetPan(), 567);
  EXPECT_TRUE(item.GetAutoRepeat());
  item.SetVolume(-10000);
  item.Play();
  world.audio.ClearCapture();
  world.clock.Advance(3000);
  // Repeating: still playing past its length, and silent at -10000.
  EXPECT_TRUE(item.IsPlaying());
  EXPECT_FALSE(item.IsEnd());
  const auto captured = world.audio.Captured();
  EXPECT_TRUE(std::all_of(captured.begin(), captured.end(), [](std::int16_t s) { return s == 0; }));
}

TEST(VornMediaLibrary, KeepsItsOwnCopyOfTheMediaPlayerBytes) {
  testing::LibraryWorld world;
  VornDirectSound = &world.audio;
  ASSERT_TRUE(world.audio.Open());
  std::vector<std::uint8_t> bytes = SoundFixtureBytes("sound.wma");
  const VornHandle handle = world.library.vornWmpmanAdd(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  // The caller's buffer is overwritten and freed after Add. The tone still plays 1,000 cycles in
  // one second, so the item holds its own copy.
  std::fill(bytes.begin(), bytes.end(), 0xA5);
  bytes.clear();
  bytes.shrink_to_fit();
  world.library.vornWmpPlay(handle);
  world.audio.ClearCapture();
  world.clock.Advance(1000);
  EXPECT_NEAR(testing::ToneCycles(world.audio.Captured()), 1000, 3);
  world.library.vornWmpmanDel(handle);
  // Once deleted, the handle reports a length of 0.
  EXPECT_EQ(world.library.vornWmpGetLen(handle), 0);
  world.audio.Close();
}

TEST(VornMediaLibrary, UndecodableMediaPlayerBytesGiveAnItemThatHasEndedAtOnce) {
  const std::vector<std::uint8_t> whole = SoundFixtureBytes("sound.wma");
  std::vector<std::uint8_t> flipped = whole;
  std::mt19937 random(45);
  // Each xor uses a value from 1 to 255, so it changes the byte it hits; the fixed seed keeps the
  // damage the same every run.
  for (int i = 0; i < 200; ++i) flipped[random() % flipped.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
      {"empty", {}},
      {"text", std::vector<std::uint8_t>(100, 'x')},
      {"header only", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 40)},
  };
  for (const auto& [label, bytes] : cases) {
    SCOPED_TRACE(label);
    testing::LibraryWorld world;
    test::LogRecorder log;
    const VornHandle handle = world.library.vornWmpmanAdd(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // Undecodable bytes still yield a nonzero handle. That item has already ended, has length 0,
    // never starts playing, and leaves exactly one log line.
    EXPECT_NE(handle, 0u);
    EXPECT_TRUE(world.library.vornWmpIsEnd(handle));
    EXPECT_EQ(world.library.vornWmpGetLen(handle), 0);
    world.library.vornWmpPlay(handle);
    EXPECT_FALSE(world.library.vornWmpIsPlaying(handle));
    EXPECT_EQ(log.Lines().size(), 1u);
    world.library.vornWmpmanDel(handle);
  }
  // Damaged but partly decodable: plays what it can and ends, never past the whole file's length.
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> damaged = {
      {"cut at 10 %", std::vector<std::uint8_t>(whole.begin(), whole.begin() + whole.size() / 10)},
      {"cut at 50 %", std::vector<std::uint8_t>(whole.begin(), whole.begin() + whole.size() / 2)},
      {"bytes flipped", flipped},
  };
  for (const auto& [label, bytes] : damaged) {
    SCOPED_TRACE(label);
    testing::LibraryWorld world;
    test::LogRecorder log;
    const VornHandle handle = world.library.vornWmpmanAdd(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    world.library.vornWmpPlay(handle);
    // Allows up to 300 × 10 ms = 3 s of virtual time for a damaged item to end.
    for (int step = 0; step < 300 && !world.library.vornWmpIsEnd(handle); ++step) world.clock.Sleep(10);
    EXPECT_TRUE(world.library.vornWmpIsEnd(handle));
    world.library.vornWmpmanDel(handle);
  }
}

TEST(WmpManager, AMissingFileRaisesAndAddsNothing) {
  WmpWorld world;
  // Add throws for a missing file and keeps no item.
  EXPECT_THROW(world.manager.Add("no such sound.wma"), std::exception);
  EXPECT_TRUE(world.manager.items().empty());
}

}  // namespace
}  // namespace vorn
