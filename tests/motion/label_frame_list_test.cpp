#include "motion/label_frame_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "components/component_area.h"
#include "components/vorn_base_list.h"
#include "components/vorn_label.h"
#include "engine/script_host.h"
#include "fixture/motion_fixture.h"
#include "foundation/font_size_ceiling.h"
#include "foundation/scoped_seam.h"
#include "foundation/script_location.h"
#include "foundation/stream.h"
#include "motion/film_manager.h"
#include "support/log_recorder.h"
#include "support/motion/hex_bytes.h"
#include "support/scripted_rasteriser.h"
#include "support/stopping_host.h"
#include "text/font_pixel.h"

namespace vorn {
namespace {

using testing::Hex;

class LabelTrack : public ::testing::Test {
 protected:
  LabelTrack() {
    scene.SetWidth(64);
    scene.SetHeight(48);
    film.SetOwnerList(&scene);
  }
  ~LabelTrack() override {
    film.Clear();
    scene.ResetScene();
    ExchangeFontPixelManager(installed_);
  }

  void Load(const fixture::MotionFixtureImagePart& image, const fixture::MotionFixtureLabelPart& label,
            std::int32_t length, std::int32_t priority = 0, int version = 108) {
    fixture::MotionFixture file;
    file.version = std::to_string(version);
    fixture::MotionFixtureTrack track;
    track.type = kLabelTrack;
    track.length = length;
    track.priority = priority;
    track.ownPart = fixture::LabelTrackPart(image, label, version);
    file.tracks = {track};
    TMemoryStream stream(fixture::WriteMotionFixture(file));
    film.LoadFromStream(stream, "film.vmn");
  }
  TLabelFrameList& Only() { return *static_cast<TLabelFrameList*>(film.GetTrack(0)); }

  test::ScriptedRasteriser raster;
  // The label component measures and draws through the glyph cache.
  TFontPixelManager glyphs;
  TFontPixelManager* installed_ = ExchangeFontPixelManager(&glyphs);
  TVornBaseList scene;
  TFilmManager film;
};

TEST_F(LabelTrack, CreationDefaults) {
  TLabelFrameList track(film);
  EXPECT_EQ(track.GetTypeId(), kLabelTrack);
  EXPECT_EQ(track.GetLength(), 5);
  ASSERT_EQ(track.FrameCount(), 1);
  EXPECT_NE(dynamic_cast<TLabelFrame*>(track.GetFrame(0)), nullptr);
  EXPECT_EQ(track.KeyIndexAt(3), 0);
  EXPECT_EQ(track.GetFontHeight(), 12);
  EXPECT_EQ(track.GetFontColor(), 0xFFFFFF);
  EXPECT_EQ(track.GetLineSpace(), 0);
  EXPECT_EQ(track.GetFontName(), "");
  EXPECT_EQ(track.GetWidth(), 0);
  EXPECT_EQ(track.GetHeight(), 0);
  EXPECT_EQ(CreateFrameList(film, kLabelTrack)->GetTypeId(), kLabelTrack);
}

// Common record, then the image part of a version 102 or 103 film (clip block, no zoom y).
const char kHead[] = R"(
  ff ff ff ff  05 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00
  00 00 00 00  00 00 00 00  03 00 00 00  04 00 00 00  05 00 00 00  06 00 00 00  00 00
  00 00 00 00  00 00 00 00
  00 00 00 00 00 00 f0 3f  00 00 00 00 00 00 f0 3f  00
  00 00 00 00  00 00 00 00  00
  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00
)";
const char kLabelFields[] = R"(
  07 00 00 00  61 62 0d 0a 63 64 65     # text "ab\r\ncde"
  01                                    # antialias
  02 00 00 00  46 78                    # font name "Fx"
  10 00 00 00                           # font height 16
  03 00 00 00                           # line space 3
  02                                    # italic
  44 33 22 00                           # colour
)";

TEST_F(LabelTrack, Version102SkipsTheLineSpaceAndHasNoAlignment) {
  for (const int version : {102, 103}) {
    std::vector<std::uint8_t> bytes = Hex(std::string(kHead) + kLabelFields + (version == 103 ? "02" : ""));
    TMemoryStream stream(bytes);
    TLabelFrameList track(film);
    track.LoadFromStream(stream, "", version);
    EXPECT_EQ(stream.Position(), stream.Size()) << version;
    EXPECT_EQ(track.GetFromPosition(), (TPoint{3, 4}));
    EXPECT_EQ(track.GetText(), "ab\r\ncde");
    EXPECT_TRUE(track.GetAntialias());
    EXPECT_EQ(track.GetFontName(), "Fx");
    EXPECT_EQ(track.GetFontHeight(), 16);
    EXPECT_EQ(track.GetLineSpace(), version == 103 ? 3 : 0);
    EXPECT_EQ(track.GetFontStyle(), kFontItalic);
    EXPECT_EQ(track.GetFontColor(), 0x223344);
    EXPECT_EQ(track.GetAlignment(), version == 103 ? 2 : 0);
    if (version == 103) {
      // The writer writes every field: the newest image part (zoom y added) and all ten.
      TMemoryStream saved;
      track.SaveToStream(saved, "");
      // Version 103 counted ticks of 1/30 s: the length was doubled on reading.
      std::string head = kHead;
      head.replace(head.find("05 00 00 00"), 11, "0a 00 00 00");
      std::vector<std::uint8_t> expected = Hex(head + "00 00 00 00 00 00 f0 3f 00 00 00 00 00 00 f0 3f 00" +
                                               kLabelFields + "02");
      EXPECT_EQ(saved.Bytes(), expected);
      fixture::MotionFixtureImagePart image;
      image.fromX = 3, image.fromY = 4, image.toX = 5, image.toY = 6;
      fixture::MotionFixtureLabelPart label{"ab\r\ncde", 1, "Fx", 16, 3, 2, 0x223344, 2};
      EXPECT_EQ(fixture::LabelTrackPart(image, label, 103),
                std::vector<std::uint8_t>(bytes.begin() + TCustomFrameList::kCommonRecordBytes, bytes.end()));
    }
  }
}

TEST_F(LabelTrack, ATextLongerThanTheBytesLeftLeavesTheField) {
  std::vector<std::uint8_t> bytes = Hex(std::string(kHead) + "ff ff ff 7f 61 62");
  TMemoryStream stream(bytes);
  TLabelFrameList track(film);
  track.LoadFromStream(stream, "", 108);
  EXPECT_EQ(track.GetText(), "");
  EXPECT_EQ(track.GetFontHeight(), 12);
}

TEST_F(LabelTrack, HeightIsLinesTimesFontHeightWithTheSpaceBetweenNeverBelowZero) {
  struct Case {
    const char* text;
    std::int32_t height;
    std::int32_t space;
    std::int32_t measured;
  };
  const Case cases[] = {
      {"a\r\nb\r\nc", 12, 4, 44},
      {"", 12, 4, 0},
      {"one", 12, 40, 12},
      {"a\nb\rc\r\n", 12, 0, 36},
      {"a\r\nb\r\nc", 12, -20, 0},  // 36 - 40 would be -4
      {"a\r\nb", -12, 0, 0},
  };
  for (const Case& c : cases) {
    TLabelFrameList track(film);
    track.SetFontHeight(c.height);
    track.SetLineSpace(c.space);
    track.SetText(c.text);
    EXPECT_EQ(track.GetHeight(), c.measured) << c.text << " " << c.space;
  }
}

TEST_F(LabelTrack, WidthIsTheWidestLineLessTheItalicOverhang) {
  // Unscripted glyphs of a 12-pixel font: 6 wide, A 1, C 1.
  raster.glyphs['x'].abc = {0, 8, -2};
  raster.glyphs['x'].abcSet = true;
  TLabelFrameList track(film);
  track.SetText("ab\r\nabcd\r\n");
  EXPECT_EQ(track.GetWidth(), 24);
  track.SetFontStyle(kFontItalic);
  EXPECT_EQ(track.GetWidth(), 23);
  track.SetText("abx");  // a negative overhang widens the line
  EXPECT_EQ(track.GetWidth(), 12 + 6 + 2);
  EXPECT_EQ(raster.requests, 0);  // metrics only, never a glyph bitmap
}

TEST_F(LabelTrack, FineLabelsAreMeasuredAtFourTimesTheirHeight) {
  raster.glyphs['q'].abc = {0, 5, 0};  // 5 wide at any size
  raster.glyphs['q'].abcSet = true;
  TLabelFrameList track(film);
  track.SetFromAlpha(255);
  track.SetToAlpha(255);
  track.SetText("q");
  track.SetAntialias(true);
  EXPECT_EQ(raster.records.back().lfHeight, 48);
  EXPECT_EQ(track.GetWidth(), 1);  // 5 / 4
  EXPECT_EQ(track.GetHeight(), 12);
  // Start alpha 0 draws opaque too but is measured plainly, as is any zoom or angle.
  track.SetFromAlpha(0);
  track.MeasureText();
  EXPECT_EQ(raster.records.back().lfHeight, 12);
  EXPECT_EQ(track.GetWidth(), 5);
  track.SetFromAlpha(255);
  track.SetToZoomY(2.0);
  track.MeasureText();
  EXPECT_EQ(track.GetWidth(), 5);
  // Four times the height beyond the font ceiling is measured at the ceiling, scaled back.
  track.SetToZoomY(1.0);
  track.SetFontHeight(300);
  EXPECT_EQ(raster.records.back().lfHeight, kMaxFontSize);
  EXPECT_EQ(track.GetWidth(), 5 * 300 / kMaxFontSize);
  EXPECT_EQ(track.GetHeight(), 300);
}

// A film whose label track asks for a font beyond the ceiling stalled every load of it measuring
// the text at that size: the track takes the ceiling instead, told once with the film.
TEST_F(LabelTrack, AFontBeyondTheCeilingIsMeasuredAndDrawnAtIt) {
  test::LogRecorder recorder;
  fixture::MotionFixtureImagePart image;
  image.fromAlpha = 255, image.toAlpha = 255;
  for (const std::int32_t asked : {35000, INT32_MAX}) {
    fixture::MotionFixtureLabelPart label{"hi", 1, "Fx", asked, 0, 0, 0xFFFFFF, 0};
    {
      const ScopedScriptLocation running("start.vsb", 4);
      Load(image, label, 3);
    }
    EXPECT_EQ(Only().GetFontHeight(), kMaxFontSize);
    EXPECT_EQ(Only().GetHeight(), kMaxFontSize);
    for (const gdi::LogFont& record : raster.records) EXPECT_LE(record.lfHeight, kMaxFontSize);
    film.SetTime(1);
    auto* shown = dynamic_cast<TVornLabel*>(Only().GetComponent());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetFontHeight(), kMaxFontSize);
  }
  TLabelFrameList track(film);
  track.SetText("hi");
  track.SetFontHeight(-35000);
  EXPECT_EQ(track.GetFontHeight(), -kMaxFontSize);
  EXPECT_EQ(recorder.Lines(),
            (std::vector<std::string>{
                "font size 35000 of label track drawn at 1024 (film film.vmn, started at start.vsb line 4)",
                "font size 2147483647 of label track drawn at 1024 (film film.vmn, started at start.vsb line 4)",
                "font size -35000 of label track drawn at -1024"}));
}

std::string Repeated(const std::string& piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// A label track's text is held as it is read to what the label it drives shows, cut as the label
// cuts it: the first line costs kLabelLineCharacters, each character its bytes and each break
// kLabelLineCharacters more. Cut, it is told once with the film and the track.
TEST_F(LabelTrack, ATextIsHeldToWhatTheLabelShowsAsItIsRead) {
  // The bytes one line may hold: 1,048,560.
  const std::size_t line_room = kMaxSceneCharacters - kLabelLineCharacters;
  const std::string kanji = "\xE9\x8A";
  // 1,008 bytes, costing 1,024 with its break: 1,023 of them and 1,008 bytes more fill the room.
  const std::string x_line = std::string(1007, 'x') + "\n";
  struct Case {
    const char* what;
    std::string text;
    std::size_t kept;  // bytes; all of them: nothing told
    std::int64_t characters_told;
    std::int32_t width;   // 'a' and 'x' 6, a double-byte character 12
    std::int32_t height;  // the lines times 12
  };
  const Case cases[] = {
      {"a line below", std::string(line_room - 1, 'a'), line_room - 1, 0, 6 * (1048560 - 1), 12},
      {"a line at", std::string(line_room, 'a'), line_room, 0, 6 * 1048560, 12},
      {"a line past", std::string(line_room + 1, 'a'), line_room, 1048560, 6 * 1048560, 12},
      {"a line far past", std::string(8 * line_room, 'a'), line_room, 1048560, 6 * 1048560, 12},
      {"double-byte at", Repeated(kanji, line_room / 2), line_room, 0, 12 * 524280, 12},
      {"double-byte past", Repeated(kanji, line_room / 2 + 1), line_room, 524280, 12 * 524280, 12},
      {"a byte past", Repeated(kanji, line_room / 2) + "a", line_room, 524280, 12 * 524280, 12},
      {"lines at", Repeated(x_line, 1023) + std::string(1008, 'x'), 1023 * 1008 + 1008, 0, 6 * 1008, 1024 * 12},
      {"lines past", Repeated(x_line, 1024), 1023 * 1008 + 1007, 1023 * 1008 + 1007, 6 * 1007, 1024 * 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::LogRecorder recorder;
    {
      const ScopedScriptLocation running("start.vsb", 4);
      Load({}, {c.text, 0, "", 12, 0, 0, 0xFFFFFF, 0}, 3);
    }
    const std::string& kept = Only().GetText();
    ASSERT_EQ(kept.size(), c.kept);
    EXPECT_EQ(c.text.compare(0, c.kept, kept), 0);
    EXPECT_EQ(Only().GetWidth(), c.width);
    EXPECT_EQ(Only().GetHeight(), c.height);
    if (c.kept == c.text.size()) {
      EXPECT_EQ(recorder.Lines(), std::vector<std::string>{});
    } else {
      EXPECT_EQ(recorder.Lines(), std::vector<std::string>{"text of label track 0 beyond what the scene may hold: the "
                                                           "characters after the first " +
                                                           std::to_string(c.characters_told) +
                                                           " left out (film film.vmn, started at start.vsb line 4)"});
    }
  }
}

// Measuring asks the font for each character once, however often the text repeats it, and a text
// past what the label shows costs no more than what it shows.
TEST_F(LabelTrack, MeasuringAsksForEachCharacterOnceWhateverTheLength) {
  struct Case {
    std::size_t repeats;  // of "ab" and a double-byte character: 4 bytes, 24 pixels
    std::size_t kept;
  };
  const Case cases[] = {{10, 40}, {1000, 4000}, {200000, 800000}, {2000000, 1048560}, {8000000, 1048560}};
  test::LogRecorder recorder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.repeats);
    raster.abcs = 0;
    Load({}, {Repeated("ab\xE9\x8A", c.repeats), 0, "", 12, 0, 0, 0xFFFFFF, 0}, 3);
    EXPECT_EQ(raster.abcs, 3);
    EXPECT_EQ(Only().GetText().size(), c.kept);
    EXPECT_EQ(Only().GetWidth(), static_cast<std::int32_t>(c.kept / 4 * 24));
  }
}

// Text set on a track is held as read text is; a track of no film is told without its place.
TEST_F(LabelTrack, SetTextIsHeldToWhatTheLabelShows) {
  test::LogRecorder recorder;
  TLabelFrameList track(film);
  track.SetText(std::string(kMaxSceneCharacters, 'a'));
  EXPECT_EQ(track.GetText().size(), static_cast<std::size_t>(kMaxSceneCharacters - kLabelLineCharacters));
  EXPECT_EQ(recorder.Lines(), std::vector<std::string>{"text of label track beyond what the scene may hold: the "
                                                       "characters after the first 1048560 left out"});
}

// A long measure looks for a stop request and leaves the rest of the text unmeasured; a short one
// never asks.
TEST_F(LabelTrack, AStopAskedForEndsTheMeasureAtItsNextLook) {
  testing::StoppingHost host;
  ScopedSeam<TScriptHost> seam{SetScriptHost};
  seam.Install(&host);
  TLabelFrameList track(film);
  track.SetText(std::string(TLabelFrameList::kBytesBetweenStopLooks - 1, 'a'));
  EXPECT_EQ(host.asked, 0);
  EXPECT_EQ(track.GetWidth(), static_cast<std::int32_t>(6 * (TLabelFrameList::kBytesBetweenStopLooks - 1)));
  track.SetText("wide\n" + std::string(TLabelFrameList::kBytesBetweenStopLooks * 4, 'a'));
  EXPECT_EQ(host.asked, 1);
  EXPECT_EQ(track.GetWidth(), 24);
}

TEST_F(LabelTrack, NormalModePutsEverythingOnALabelOfThePage) {
  fixture::MotionFixtureImagePart image;
  image.anchorX = 3;
  image.fromX = 0, image.toX = 20, image.fromY = 7, image.toY = 7;
  image.fromAlpha = 100, image.toAlpha = 100;
  fixture::MotionFixtureLabelPart label{"hi", 1, "Fx", 16, 2, kFontBold, 0x123456, 1};
  Load(image, label, 3, 9);
  film.SetTime(1);
  auto* shown = dynamic_cast<TVornLabel*>(Only().GetComponent());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->GetParent(), scene.GetBase(0));
  EXPECT_EQ(shown->GetText(), "hi");
  EXPECT_EQ(shown->GetFontName(), "Fx");
  EXPECT_EQ(shown->GetFontHeight(), 16);
  EXPECT_EQ(shown->GetLineSpace(), 2);
  EXPECT_EQ(shown->GetFontColor(), 0x123456);
  EXPECT_TRUE(shown->GetFontStyle().bold);
  EXPECT_TRUE(shown->GetAntiAlias());
  EXPECT_EQ(shown->GetHAlign(), 1);
  EXPECT_EQ(shown->GetLeft(), 10);
  EXPECT_EQ(shown->GetTop(), 7);
  EXPECT_EQ(shown->GetOffsetX(), 3);
  EXPECT_EQ(shown->GetAlpha(), 100);
  EXPECT_EQ(shown->GetPriority(), 9);
}

TEST_F(LabelTrack, DirectModeDrivesTheTarget) {
  auto* target = CreateObject<TVornLabel>(scene);
  target->SetParent(scene.ActiveLayer());
  film.SetDirect(true);
  film.SetTarget(target);
  film.SetBasePriority(50);
  fixture::MotionFixtureImagePart image;
  image.fromX = 0, image.toX = 20, image.fromY = 7, image.toY = 7;
  Load(image, {"yo", 0, "", 12, 0, 0, 0xFF, 0}, 3, 9);
  const int objects = scene.GetObjectCount();
  film.SetTime(1);
  EXPECT_EQ(scene.GetObjectCount(), objects);
  EXPECT_EQ(target->GetText(), "yo");
  EXPECT_EQ(target->GetPriority(), 59);
  EXPECT_EQ(target->GetMotionLeft(), 10);
  EXPECT_EQ(target->GetMotionTop(), 7);
}

TEST_F(LabelTrack, ReleasingTheLabelInvalidatesItFirst) {
  for (const bool by_destruction : {false, true}) {
    fixture::MotionFixtureImagePart image;
    image.fromX = 10, image.fromY = 20, image.toX = 10, image.toY = 20;
    Load(image, {"abcd", 0, "", 12, 0, 0, 0xFF, 0}, 3);
    film.SetTime(0);
    TVornControl* shown = Only().GetComponent();
    ASSERT_NE(shown, nullptr);
    ASSERT_GT(shown->GetWidth(), 0);
    const TRect place = shown->GetScreenRect();
    scene.GetBase(0)->DirtyRects().Clear();
    if (by_destruction) {
      film.Clear();
    } else {
      film.SetTime(9);
    }
    EXPECT_TRUE(scene.IsPendingDelete(shown));
    ASSERT_GE(scene.GetBase(0)->DirtyRects().Count(), 1) << by_destruction;
    EXPECT_EQ(scene.GetBase(0)->DirtyRects().GetRect(0), place);
    scene.FreePendingDeletes();
  }
}

}  // namespace
}  // namespace vorn
