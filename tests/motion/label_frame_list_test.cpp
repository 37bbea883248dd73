#include "motion/label_frame_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "components/vorn_base_list.h"
#include "components/vorn_label.h"
#include "fixture/motion_fixture.h"
#include "foundation/font_size_ceiling.h"
#include "foundation/script_location.h"
#include "foundation/stream.h"
#include "motion/film_manager.h"
#include "support/log_recorder.h"
#include "support/motion/hex_bytes.h"
#include "support/scripted_rasteriser.h"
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
