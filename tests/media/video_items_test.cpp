/*
 * Plays movie fixtures through TVideoManager items and the library's vornVid entry points, using a
 * simulated clock, audio capture and a headless window. Decoded pictures are compared pixel by
 * pixel with reference frames stored beside each fixture, lengths with the values in its probe
 * file, and captured sound with its stored samples by counting tone cycles. Further tests cover
 * seeking, auto-repeat and pause, a lost sound device, reading only through a stream, and the cap
 * on open movies. Others cover which files are extracted first, broken input, a picture larger
 * than a screen, and an overlay that posts a message and draws onto a panel once that message is
 * processed.
 */
#include "media/video_items.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <random>

#include "foundation/stream.h"
#include "platform/headless_application.h"
#include "platform/panel.h"
#include "support/log_recorder.h"
#include "support/sound_fixtures.h"
#include "support/temp_folder.h"
#include "library_world.h"

namespace vorn {
namespace {

using testing::SoundFixture;
using testing::SoundFixtureBytes;

// The size of each reference-compared fixture, which ReferenceFrames also uses to split frames.
constexpr int kWidth = 66;
constexpr int kHeight = 50;

// Reads name.probe as key=value lines; lines without '=' are skipped, a repeated key keeps its
// last value, and at() on a missing key throws.
std::map<std::string, std::string> Probe(const std::string& name) {
  std::map<std::string, std::string> values;
  std::ifstream probe(SoundFixture(name + ".probe"));
  std::string line;
  while (std::getline(probe, line)) {
    const auto at = line.find('=');
    if (at != std::string::npos) values[line.substr(0, at)] = line.substr(at + 1);
  }
  return values;
}

// Pictures as ffmpeg converts them to B, G, R, X rows, top row first.
std::vector<std::vector<std::uint32_t>> ReferenceFrames(const std::string& name) {
  const std::vector<std::uint8_t> bytes = SoundFixtureBytes(name + ".bgr0");
  // 66 * 50 * 4 = 13200 bytes per frame; the division drops a trailing partial frame.
  const std::size_t frame_bytes = static_cast<std::size_t>(kWidth) * kHeight * 4;
  std::vector<std::vector<std::uint32_t>> frames(bytes.size() / frame_bytes);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    frames[i].resize(frame_bytes / 4);
    // Copied as 32-bit words in host order: on a little-endian host, B, G, R, X read as
    // 0xXXRRGGBB, which is why comparisons mask with 0xFFFFFF.
    std::memcpy(frames[i].data(), bytes.data() + i * frame_bytes, frame_bytes);
  }
  return frames;
}

// The top-down pixels of a device context's store (0x00RRGGBB).
std::vector<std::uint32_t> Pixels(gdi::HDC dc) {
  const gdi::PixelStore& store = dc->Store();
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < store.height; ++y) {
    for (int x = 0; x < store.width; ++x) pixels.push_back(gdi::ReadPixelRGB(store, x, y));
  }
  return pixels;
}

// Largest difference over the blue, green and red bytes, ignoring the top byte; 0xFF0000 against
// 0xFD0102 gives 2.
int MaxChannelDifference(std::uint32_t a, std::uint32_t b) {
  int most = 0;
  for (int shift : {0, 8, 16}) most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return most;
}


struct VideoWorld : testing::LibraryWorld {
  VideoWorld() {
    // Counts restores and forwards each one to the library, so a test can see that a lost device
    // was handled.
    dx_sound.OnRestore = [this](TCustomDXSound&) {
      ++restores;
      library.vornWmpmanRestore();
    };
  }
  TVideoItem& Add(const std::string& name, bool windowed = true) { return *manager.Add(name, windowed); }

  // Declared before manager, so it is constructed first and exists when manager takes its address.
  TVrFileManager files;
  TVideoManager manager{&library, &files, &dx_sound};
  int restores = 0;
};

TEST(VideoItem, EveryMoviePlaysItsFramesAsFfmpegDecodesThemWithItsSound) {
  for (const char* name : {"movie.avi", "movie.mpg", "movie.wmv", "movie.asf", "silent.avi"}) {
    SCOPED_TRACE(name);
    VideoWorld world;
    TVideoItem& item = world.Add(SoundFixture(name).string());
    EXPECT_EQ(item.GetSourceWidth(), kWidth);
    EXPECT_EQ(item.GetSourceHeight(), kHeight);
    const auto probe = Probe(name);
    const int probed_ms = static_cast<int>(std::stod(probe.at("duration")) * 1000);
    EXPECT_NEAR(item.GetLength(), probed_ms, 41);
    const auto reference = ReferenceFrames(name);
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(std::stoi(probe.at("nb_read_frames"))));

    world.audio.ClearCapture();
    item.Play();
    std::vector<std::vector<std::uint32_t>> seen;
    int ended_at = -1;
    // Advances the simulated clock in 10 ms steps for up to 4 s, grabbing a frame whenever one is
    // waiting.
    for (int elapsed = 0; elapsed <= 4000; elapsed += 10) {
      if (item.NeedPaint()) seen.push_back(Pixels(item.GetDC()));
      // Taking the device context must clear the paint flag, so each frame is seen once.
      EXPECT_FALSE(item.NeedPaint());
      if (item.IsEnd()) {
        ended_at = elapsed;
        break;
      }
      world.clock.Sleep(10);
    }
    // The end must come within two steps of the reported length.
    EXPECT_NEAR(ended_at, item.GetLength(), 20);
    ASSERT_EQ(seen.size(), reference.size());
    for (std::size_t frame = 0; frame < seen.size(); ++frame) {
      int worst = 0;
      std::size_t where = 0;
      for (std::size_t i = 0; i < seen[frame].size(); ++i) {
        // Each seen pixel is 0x00RRGGBB, so the reference's top byte is masked off.
        const int difference = MaxChannelDifference(seen[frame][i], reference[frame][i] & 0xFFFFFF);
        if (difference > worst) {
          worst = difference;
          where = i;
        }
      }
      EXPECT_LE(worst, 2) << "frame " << frame << " pixel " << where % kWidth << ", " << where / kWidth << std::hex
                          << ": " << seen[frame][where] << " against " << (reference[frame][where] & 0xFFFFFF);
    }
    // Each segment's centre pixel in its colour.
    const std::uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    for (int segment = 0; segment < 4; ++segment) {
      // Frames 6, 19, 32 and 45 are the middles of the 13-frame segments, and (33, 25) is the
      // centre of the 66 by 50 picture.
      const std::uint32_t centre = seen[static_cast<std::size_t>(segment * 13 + 6)][25 * kWidth + 33];
      EXPECT_LE(MaxChannelDifference(centre, colours[segment]), 8) << "segment " << segment;
    }
    if (std::string(name) != "silent.avi") {
      const auto captured = world.audio.Captured();
      const auto heard = SoundFixtureBytes(std::string(name) + ".s16");
      std::vector<std::int16_t> expected(heard.size() / 2);
      std::memcpy(expected.data(), heard.data(), expected.size() * 2);
      // Sound is compared by counting tone cycles, allowing 3 either way.
      EXPECT_NEAR(testing::ToneCycles(captured), testing::ToneCycles(expected), 3);
    }
  }
}

TEST(VideoItem, SeeksRepeatsAndKeepsItsPictureInStepWithTheClock) {
  VideoWorld world;
  TVideoItem& item = world.Add(SoundFixture("movie.avi").string());
  const auto reference = ReferenceFrames("movie.avi");
  item.SetPosition(1300);
  item.Play();
  ASSERT_TRUE(item.NeedPaint());
  // 1300 ms at 25 frames a second: frame 32 (a blue one).
  EXPECT_EQ(Pixels(item.GetDC())[25 * kWidth + 33] & 0xFFFFFF, reference[32][25 * kWidth + 33] & 0xFFFFFF);
  item.SetAutoRepeat(true);
  // With auto-repeat on, a further second carries playback past the end and back to the start.
  world.clock.Sleep(1000);
  // Wrapped round to the start: red again.
  EXPECT_TRUE(item.IsPlaying());
  EXPECT_FALSE(item.IsEnd());
  ASSERT_TRUE(item.NeedPaint());
  EXPECT_LE(MaxChannelDifference(Pixels(item.GetDC())[25 * kWidth + 33], 0xFF0000), 8);
  item.Pause();
  // While paused, the clock moves 500 ms but the position must not.
  const int paused_at = item.GetPosition();
  world.clock.Sleep(500);
  EXPECT_EQ(item.GetPosition(), paused_at);
  EXPECT_TRUE(item.IsPaused());
}

TEST(VideoItem, TheSoundGoesOnAfterALostDevice) {
  VideoWorld world;
  TVideoItem& item = world.Add(SoundFixture("movie.avi").string());
  item.Play();
  world.clock.Sleep(500);
  // Remembers the count so that exactly one restore per device loss can be checked.
  const int restores = world.restores;
  world.audio.SimulateDeviceLoss();
  EXPECT_EQ(world.restores, restores + 1);
  world.audio.ClearCapture();
  world.clock.Sleep(500);
  EXPECT_NEAR(testing::ToneCycles(world.audio.Captured()), 500, 3);
  // 500 ms before the loss and 500 ms after make about 1000 ms, so the loss must neither stop nor
  // reset playback.
  EXPECT_NEAR(item.GetPosition(), 1000, 20);
}

TEST(VideoItem, AMovieIsReadOnlyThroughItsStream) {
  testing::LibraryWorld world;
  TMemoryStream bytes(SoundFixtureBytes("movie.mpg"));
  // The path names no existing folder, so the width and length can only have come from the stream.
  const VornHandle handle = world.library.vornVidmanAdd("/no/such/folder/movie.mpg", &bytes, true);
  EXPECT_EQ(world.library.vornVideoGetSourceWidth(handle), kWidth);
  EXPECT_GT(world.library.vornVideoGetLen(handle), 1900);
  EXPECT_TRUE(world.library.vornVideoNeedPaint(handle));
  world.library.vornVidmanDel(handle);
}

TEST(VideoItem, MoviesPastTheMostOpenAtOnceAreRefusedInOneLineEachUntilOneGoes) {
  testing::LibraryWorld world;
  test::LogRecorder log;
  const std::vector<std::uint8_t> bytes = SoundFixtureBytes("movie.mpg");
  std::vector<VornHandle> open;
  // Fills every allowed slot; none of these adds may log.
  for (std::size_t i = 0; i < TVornMediaLibrary::kMostMovies; ++i) {
    TMemoryStream stream(bytes);
    open.push_back(world.library.vornVidmanAdd("movie.mpg", &stream, true));
    ASSERT_EQ(world.library.vornVideoGetSourceWidth(open.back()), kWidth) << i;
  }
  EXPECT_TRUE(log.Lines().empty());
  TMemoryStream stream(bytes);
  const VornHandle refused = world.library.vornVidmanAdd("movie.mpg", &stream, true);
  EXPECT_EQ(world.library.vornVideoGetSourceWidth(refused), 0);
  // The refused movie still gets a handle, but its width is 0, and exactly one log line names it.
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"media library: the movie movie.mpg is refused: more than " +
                                                  std::to_string(TVornMediaLibrary::kMostMovies) +
                                                  " movies are open at once"});
  // Deleting the refused handle and one open movie frees a slot, so the next add succeeds.
  world.library.vornVidmanDel(refused);
  world.library.vornVidmanDel(open.back());
  open.pop_back();
  TMemoryStream again(bytes);
  open.push_back(world.library.vornVidmanAdd("movie.mpg", &again, true));
  EXPECT_EQ(world.library.vornVideoGetSourceWidth(open.back()), kWidth);
  for (const VornHandle handle : open) world.library.vornVidmanDel(handle);
}

TEST(VideoItem, ProjectFilesStreamFromTheBaseFolderAndMediaPlayerOnesAreExtractedFirst) {
  const std::pair<const char*, bool> names[] = {{"a.wmv", true}, {"A.WMV", true}, {"b.Asf", true}, {"noext", true},
                                                {"c.mpg", false}, {"d.avi", false}, {"e.wm", false}, {"dir.wmv/f.mpg", false}};
  // Extraction follows the last path part's extension, case-insensitively: .wmv, .asf and no
  // extension are extracted, so dir.wmv/f.mpg is streamed.
  for (const auto& [name, extracted] : names) EXPECT_EQ(ExtractsMovieFirst(name), extracted) << name;

  VideoWorld world;
  world.files.SetBaseDir(SoundFixture("").string());
  TVideoItem& streamed = world.Add("movie.mpg");
  // The streamed item's path is the base folder joined with the name.
  EXPECT_EQ(streamed.path(), SoundFixture("").string() + "movie.mpg");
  EXPECT_EQ(streamed.GetSourceWidth(), kWidth);
  TVideoItem& extracted = world.Add("movie.wmv");
  EXPECT_EQ(extracted.GetSourceWidth(), kWidth);
  // A missing file throws and adds no item, leaving two.
  EXPECT_THROW(world.Add("no such movie.mpg"), std::exception);
  EXPECT_EQ(world.manager.items().size(), 2u);
}

TEST(VideoItem, BrokenMoviesGiveAnItemThatEnds) {
  const std::vector<std::uint8_t> whole = SoundFixtureBytes("movie.avi");
  std::vector<std::uint8_t> flipped = whole;
  // A fixed seed flips the same bytes on every run; each XOR value lies in 1 to 255, so a picked
  // byte changes unless it is picked again.
  std::mt19937 random(45);
  for (int i = 0; i < 300; ++i) flipped[random() % flipped.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
  // A container with no streams at all.
  const std::vector<std::uint8_t> no_streams = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '};
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
      {"empty", {}},
      {"no streams", no_streams},
      {"cut at 10 %", std::vector<std::uint8_t>(whole.begin(), whole.begin() + whole.size() / 10)},
      {"cut at 50 %", std::vector<std::uint8_t>(whole.begin(), whole.begin() + whole.size() / 2)},
      {"bytes flipped", flipped},
  };
  for (const auto& [label, bytes] : cases) {
    SCOPED_TRACE(label);
    testing::LibraryWorld world;
    test::LogRecorder log;
    TMemoryStream stream(bytes);
    const VornHandle handle = world.library.vornVidmanAdd("broken.avi", &stream, true);
    // Even broken input gets a non-zero handle, which must reach its end within 400 steps of 10
    // ms.
    EXPECT_NE(handle, 0u);
    world.library.vornVideoPlay(handle);
    bool ended = false;
    for (int step = 0; step < 400 && !ended; ++step) {
      world.library.vornVideoNeedPaint(handle);
      world.library.vornVideoGetDC(handle);
      ended = world.library.vornVideoIsEnd(handle);
      world.clock.Sleep(10);
    }
    EXPECT_TRUE(ended);
    // A movie that could not be read reports width 0 and must have logged a line naming the file.
    if (world.library.vornVideoGetSourceWidth(handle) == 0) {
      EXPECT_TRUE(log.Contains("broken.avi"));
    }
    world.library.vornVidmanDel(handle);
  }
}

TEST(VideoItem, APictureLargerThanAnyScreenPlays) {
  VideoWorld world;
  TVideoItem& item = world.Add(SoundFixture("large.avi").string());
  EXPECT_EQ(item.GetSourceWidth(), 4096);
  EXPECT_EQ(item.GetSourceHeight(), 2160);
  item.Play();
  ASSERT_TRUE(item.NeedPaint());
  gdi::HDC dc = item.GetDC();
  ASSERT_NE(dc, nullptr);
  // The pixel (4000, 2000) lies near the far corner, so the picture is kept at its full size.
  EXPECT_LE(MaxChannelDifference(gdi::ReadPixelRGB(dc->Store(), 4000, 2000), 0x0000FF), 8);
}

std::uint32_t At(const platform::Window& window, int x, int y) {
  // Canvas is non-const, hence the cast; pixels are stored row by row, width words to a row.
  const platform::Framebuffer& canvas = const_cast<platform::Window&>(window).Canvas();
  return canvas.data()[y * canvas.width() + x] & 0xFFFFFF;
}

void Clear(platform::Window& window) {
  // Fills the whole canvas with a marker colour, so pixels the overlay did not touch can be
  // recognised.
  window.Canvas().FillRect(platform::Rect{0, 0, window.Canvas().width(), window.Canvas().height()}, 0x123456);
}

// The messages waiting in the application's queue.
std::vector<platform::Event> Drain(platform::HeadlessApplication& application) {
  // Keeps every event; a HeadlessStall thrown out of ProcessMessages ends the draining, and what
  // was gathered is returned.
  struct Sink : platform::EventSink {
    void HandleEvent(const platform::Event& event) override { events.push_back(event); }
    bool Idle() override { return true; }
    std::vector<platform::Event> events;
  } sink;
  try {
    application.ProcessMessages(sink);
  } catch (const platform::HeadlessStall&) {
  }
  return sink.events;
}

TEST(VideoItem, AnOverlayPostsTheVideoMessageAndIsDrawnOntoThePanelWhenTheMessageComesBack) {
  platform::HeadlessApplication application;
  std::unique_ptr<platform::Window> window = application.CreateMainWindow(platform::Size{200, 150}, "movie");
  platform::Panel panel(*window);
  panel.SetBounds(platform::Rect{0, 0, 200, 150});
  Clear(*window);
  VideoWorld world;
  world.window = window.get();
  world.panel = &panel;
  TVideoItem& item = world.Add(SoundFixture("movie.avi").string(), false);
  // Half the picture's width from its left, doubled, at (10, 20).
  item.SetRect(VornRect{10, 20, 76, 120}, VornRect{0, 0, 33, 50});
  item.SetVisible(true);
  item.Play();
  world.clock.Sleep(20);
  const auto posted = Drain(application);
  ASSERT_EQ(posted.size(), 1u);
  // Playing a visible overlay posts one message instead of drawing, and the drawing waits until
  // the library processes it.
  EXPECT_EQ(posted.front().message, 0x682u);
  world.library.vornVidmanProcessEvent(VornEventRecord{window.get(), 0x682, 0, 0});
  // The rect maps the source's left 33 columns onto x 10 to 76, so x 40 is inside, while 9 and 76
  // fall outside.
  EXPECT_LE(MaxChannelDifference(At(*window, 40, 70), 0xFF0000), 8);
  EXPECT_EQ(At(*window, 9, 70), 0x123456u);
  EXPECT_EQ(At(*window, 76, 70), 0x123456u);

  // Hidden: nothing drawn, nothing posted.
  item.SetVisible(false);
  Clear(*window);
  world.clock.Sleep(600);
  // Hidden for 600 ms: nothing is posted, and a processed message does not draw.
  EXPECT_TRUE(Drain(application).empty());
  world.library.vornVidmanProcessEvent(VornEventRecord{window.get(), 0x0F, 0, 0});
  EXPECT_EQ(At(*window, 40, 70), 0x123456u);

  // Shown again during a display switch: drawn only once the switch is over, in the new colour.
  item.SetVisible(true);
  world.library.vornVidmanSuspend();
  world.library.vornVidmanProcessEvent(VornEventRecord{window.get(), 0x0F, 0, 0});
  // While suspended, processing a message leaves the panel undrawn.
  EXPECT_EQ(At(*window, 40, 70), 0x123456u);
  world.library.vornVidmanResume();
  world.library.vornVidmanProcessEvent(VornEventRecord{window.get(), 0x0F, 0, 0});
  // After resume, about 620 ms have played: frame 15 at 25 frames a second, in the green second
  // segment.
  EXPECT_LE(MaxChannelDifference(At(*window, 40, 70), 0x00FF00), 8);
}

}  // namespace
}  // namespace vorn
