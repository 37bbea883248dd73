/*
 * Tests a tile component that repeats a picture across its bounds, spaced apart by a distance and
 * shifted by a scroll. The Tile fixture registers a two-frame 8 x 2 "brick.pel" picture, clears
 * the screen to a grey background, and offers helpers that build in-memory pictures, place tiles
 * on the active layer, paint that layer and read pixels back. Because each picture column has its
 * own red value, a pixel read shows which column of which copy landed there. The TilePaths test
 * paints on a surface that records its calls, to check which draw routine each mix of zoom, alpha,
 * key, mask, distance and content rectangles picks.
 */
#include "components/vorn_tile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "components/component_factory.h"
#include "components/picture_fixture.h"
#include "components/picture_paint.h"
#include "components/vorn_image_list.h"
#include "engine/engine_values.h"
#include "foundation/stream.h"
#include "foundation/vocabulary_codes.h"
#include "graphics/memory_dibx.h"
#include "support/motion/hex_bytes.h"
#include "support/recording_dibx.h"
#include "support/recording_film.h"
#include "support/test_scene_screen.h"
#include "support/whole_file.h"
#include "vorn_test_paths.h"

namespace vorn {
namespace {

using test::FrameDeltaScope;
using test::Rgb;
using test::TPictureFrame;
using test::TPictureWorld;
using test::TRgb;

// Every Column colour has green 0, so it can never equal this grey; reading kBackground means no
// copy covered that pixel.
constexpr TRgb kBackground = Rgb(40, 40, 40);

// Column x of the test pictures, told apart by red.
TRgb Column(int x) { return Rgb(x * 3 + 50, 0, 0); }

// The constructor builds and clears the world, the helpers place and paint tiles, and the
// destructor resets the scene.
class Tile : public ::testing::Test {
 protected:
  // Both frames of brick.pel are the same 8 x 2 picture, so only the frame index tells them apart.
  Tile() {
    TPictureFrame frame;
    frame.width = 8;
    frame.height = 2;
    frame.colour = [](int x, int) { return Column(x); };
    world.AddPicture("brick.pel", {frame, frame});
    world.Start();
    world.Clear(kBackground);
  }
  // ResetScene runs in the destructor body, before any member is destroyed, so the scene is reset
  // while the pictures and the film maker still exist.
  ~Tile() override { world.scene->ResetScene(); }

  // A picture w x h whose column x is Column(x), its content rectangles as given.
  TMemoryDIBX* Picture(int w, int h, std::vector<TRect> parts = {}) {
    // The fixture owns every picture; a tile only gets a raw pointer through SetExternalSurface,
    // so each picture lives until the fixture ends.
    auto* picture = pictures.emplace_back(std::make_unique<TMemoryDIBX>(w, h, 32)).get();
    for (int y = 0; y < h; ++y) {
      // ColorToPixel turns the colour into the surface's own pixel value, so At later reads back
      // exactly Column(x).
      for (int x = 0; x < w; ++x) picture->SetPixel(x, y, static_cast<std::uint32_t>(picture->ColorToPixel(Column(x))));
    }
    // An empty list means the picture has no content rectangles, which sends spaced tiles down the
    // single-draw path instead of the copy-by-copy one.
    picture->Rects1 = std::move(parts);
    return picture;
  }
  // The tile is put on the active layer so that Paint reaches it.
  TVornTile* Make(TCustomDIBX* picture, int left, int top, int width, int height) {
    auto* tile = CreateObject<TVornTile>(*world.scene);
    tile->SetParent(world.scene->ActiveLayer());
    tile->SetExternalSurface(picture);
    tile->SetLeft(left);
    tile->SetTop(top);
    tile->SetWidth(width);
    tile->SetHeight(height);
    return tile;
  }
  // The dirty rectangle is reset so that a check after painting sees only what this paint marked;
  // the qualified call runs the TVornControl version of Paint on the layer without virtual
  // dispatch.
  void Paint() {
    world.surface.ResetDirtyRect();
    world.scene->ActiveLayer()->TVornControl::Paint();
  }
  TRgb At(int x, int y) { return world.At(x, y); }

  // Outlives the scene: the films it hands out go with their tiles.
  testing::TRecordingFilmMaker films;
  TPictureWorld world;
  std::vector<std::unique_ptr<TMemoryDIBX>> pictures;
};

// A tile always repeats, so SetRepeat(false) is ignored, and its size stays 0 x 0 even after the
// auto-size updates with a picture loaded.
TEST_F(Tile, KindRepeatAndNoAutoSize) {
  TVornObject* made = CreateComponentByType(*world.scene, LT_TILE);
  auto* tile = dynamic_cast<TVornTile*>(made);
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->GetCompoType(), LT_TILE);
  EXPECT_TRUE(tile->GetRepeat());
  tile->SetRepeat(false);
  EXPECT_TRUE(tile->GetRepeat());
  tile->SetSource("brick.pel");
  tile->UpdateAutoWidth();
  tile->UpdateAutoHeight();
  EXPECT_EQ(tile->GetWidth(), 0);
  EXPECT_EQ(tile->GetHeight(), 0);
}

// The extension is matched in any case; setting the name already in use keeps the chosen frame.
TEST_F(Tile, SourceLoadsLayeredImagesInAnyCaseAndNothingElse) {
  auto* tile = CreateObject<TVornTile>(*world.scene);
  tile->SetSource("BRICK.PEL");
  ASSERT_NE(tile->CurrentList(), nullptr);
  EXPECT_EQ(tile->CurrentList()->Count(), 2);
  EXPECT_EQ(tile->GetIndex(), 0);
  ASSERT_NE(tile->GetImage(), nullptr);
  EXPECT_EQ(tile->GetImage()->GetWidth(), 8);
  tile->SetIndex(1);
  tile->SetSource("BRICK.PEL");  // the same name changes nothing
  EXPECT_EQ(tile->GetIndex(), 1);
  // A source with a .bmp extension empties the list, sets the index to -1 and drops the external
  // surface.
  tile->SetSource("brick.bmp");
  EXPECT_EQ(tile->CurrentList()->Count(), 0);
  EXPECT_EQ(tile->GetIndex(), -1);
  EXPECT_EQ(tile->GetExternalSurface(), nullptr);
}

// Loading a motion source creates and loads one film, and the log records no start for it.
TEST_F(Tile, AMotionSourceIsLoadedButNotStarted) {
  auto* tile = CreateObject<TVornTile>(*world.scene);
  tile->SetName("t");
  tile->SetSource("walk.VMN");
  ASSERT_EQ(films.films.size(), 1u);
  EXPECT_EQ(films.films[0]->file, "walk.VMN");
  EXPECT_EQ(films.log, (std::vector<std::string>{"0 create t", "0 load walk.VMN"}));
  EXPECT_TRUE(tile->HasMotion());
}

// Screen left is parent left plus own left minus the parent's scroll: 5 + 10 - 3 = 12. PlusX,
// PlusY and OffsetX do not move it.
TEST_F(Tile, ScreenPositionSubtractsTheParentsScrollAndIgnoresPlusAndOffset) {
  TMemoryDIBX* picture = Picture(8, 2);
  TVornTile* parent = Make(picture, 5, 6, 40, 30);
  parent->SetScrollX(3);
  parent->SetScrollY(4);
  TVornTile* tile = Make(picture, 10, 20, 8, 2);
  tile->SetParent(parent);
  tile->SetPlusX(7);
  tile->SetOffsetX(2);
  tile->SetPlusY(7);
  EXPECT_EQ(tile->GetScreenLeft(), 5 + 10 - 3);
  EXPECT_EQ(tile->GetScreenTop(), 6 + 20 - 4);
  EXPECT_EQ(parent->GetScreenLeft(), 5);
  // While a film drives it, the film's position stands for LEFT and TOP.
  tile->SetSource("m.vmn");
  // Motion left 30 replaces left 10: 5 + 30 - 3 = 32, and top becomes 6 + 1 - 4 = 3.
  tile->SetMotionLeft(30);
  tile->SetMotionTop(1);
  EXPECT_EQ(tile->GetScreenLeft(), 5 + 30 - 3);
  EXPECT_EQ(tile->GetScreenTop(), 6 + 1 - 4);
}

TEST_F(Tile, ScrollAndDistanceSetAndInvalidateOnlyOnAChange) {
  TVornTile* tile = Make(Picture(8, 2), 2, 3, 10, 4);
  // Cleared because creating and placing the tile has already marked dirty rectangles.
  world.scene->ActiveLayer()->DirtyRects().Clear();
  // Both values are already 0, so neither call marks anything.
  tile->SetScrollX(0);
  tile->SetDistanceY(0);
  EXPECT_EQ(world.scene->ActiveLayer()->DirtyRects().Count(), 0);
  tile->SetScrollX(5);
  tile->SetScrollY(-5);
  tile->SetDistanceX(9);
  tile->SetDistanceY(10);
  // The four changes leave a single dirty rectangle, the tile's bounds: left 2, top 3, plus width
  // 10 and height 4 gives {2, 3, 12, 7}.
  EXPECT_EQ(world.scene->ActiveLayer()->DirtyRects().Count(), 1);
  EXPECT_EQ(world.scene->ActiveLayer()->DirtyRects().GetRect(0), (TRect{2, 3, 12, 7}));
  EXPECT_EQ(tile->GetScrollX(), 5);
  EXPECT_EQ(tile->GetScrollY(), -5);
  EXPECT_EQ(tile->GetDistanceX(), 9);
  EXPECT_EQ(tile->GetDistanceY(), 10);
}

// Where the copies of a 64-pixel picture fall on the 64-pixel surface, copy by copy (content
// rectangles), in one spaced draw (no content rectangles) and, without a distance, as a pattern.
TEST_F(Tile, CopiesFollowTheScrollAndTheDistance) {
  struct Case {
    const char* what;
    std::int32_t scroll;
    std::int32_t distance;
    // Screen x -> picture column, -1 for the background.
    std::vector<std::pair<int, int>> expected;
  };
  // Scroll 10 starts a copy at -10, so x 0 shows column 10 and x 54 starts the next copy. Distance
  // 20 is ignored because it is below 32, half of 64. With distance 100 and scroll 50, the copies
  // at -50 and 50 leave a gap at 14..49. Scroll 110 acts like 10 modulo the 100 step.
  const Case cases[] = {
      {"scroll 10: copies at -10, 54", 10, 0, {{0, 10}, {53, 63}, {54, 0}, {63, 9}}},
      {"scroll -10: copies at -54, 10", -10, 0, {{0, 54}, {9, 63}, {10, 0}, {63, 53}}},
      {"distance 20 is below half the picture: ignored", 10, 20, {{53, 63}, {54, 0}}},
      {"distance 100: copies at -50, 50 with 36-pixel gaps", 50, 100, {{0, 50}, {13, 63}, {14, -1}, {49, -1}, {50, 0}}},
      {"scroll past a whole step", 110, 100, {{0, 10}, {53, 63}, {54, -1}}},
      {"negative scroll with distance: copies at -86, 14", -14, 100, {{0, -1}, {13, -1}, {14, 0}, {63, 49}}},
  };
  // Each case runs twice, with one whole-picture content rectangle and with none, and both must
  // give the same pixels.
  for (const bool parts : {false, true}) {
    for (const Case& c : cases) {
      world.Clear(kBackground);
      // The picture is one row high and the tile two, so row 1 shows the second vertical copy.
      TMemoryDIBX* picture = Picture(64, 1, parts ? std::vector<TRect>{TRect{0, 0, 64, 1}} : std::vector<TRect>{});
      TVornTile* tile = Make(picture, 0, 0, 64, 2);
      tile->SetScrollX(c.scroll);
      tile->SetDistanceX(c.distance);
      Paint();
      for (const auto& [x, column] : c.expected) {
        EXPECT_EQ(At(x, 1), column < 0 ? kBackground : Column(column)) << c.what << " x " << x << " parts " << parts;
      }
      // Row 2 lies below the 2-pixel tile and must stay untouched.
      EXPECT_EQ(At(0, 2), kBackground) << c.what;
      // The tile is deleted so that the next case paints only its own tile.
      tile->DeleteObject();
    }
  }
}

TEST_F(Tile, ContentRectanglesAreDrawnOnTheirOwnAndMirrored) {
  // Only columns 0..1 and 6..7 of an 8-pixel picture have content; distance 10 spaces the copies.
  TMemoryDIBX* picture = Picture(8, 1, {TRect{0, 0, 2, 1}, TRect{6, 0, 8, 1}});
  // With distance 10 the copies start at 0, 10 and 20. Pixels 2..5 of each copy fall outside both
  // content rectangles, and x 30 is past the tile's width.
  TVornTile* tile = Make(picture, 0, 0, 30, 1);
  tile->SetDistanceX(10);
  Paint();
  EXPECT_EQ(At(0, 0), Column(0));
  EXPECT_EQ(At(2, 0), kBackground);
  EXPECT_EQ(At(7, 0), Column(7));
  EXPECT_EQ(At(10, 0), Column(0));
  EXPECT_EQ(At(17, 0), Column(7));
  EXPECT_EQ(At(30, 0), kBackground);
  // Flipping mirrors the rectangles too: columns 6..7 land on x 0..1 in reverse order, so x 3
  // stays background.
  tile->SetFlipH(true);
  world.Clear(kBackground);
  Paint();
  EXPECT_EQ(At(0, 0), Column(7));
  EXPECT_EQ(At(7, 0), Column(0));
  EXPECT_EQ(At(3, 0), kBackground);
  // The paint left the dirty rectangle either empty (right 0) or equal to the whole surface.
  EXPECT_TRUE(world.surface.DirtyRect.right == 0 || world.surface.DirtyRect == world.surface.GetBoundsRect());
}

TEST_F(Tile, NothingIsDrawnWithoutAPictureOrWithAValueAtOrBelowZero) {
  TMemoryDIBX* picture = Picture(8, 2);
  TVornTile* tile = Make(picture, 0, 0, 16, 2);
  Paint();
  // In a 16-wide tile of an 8-wide picture, x 9 is column 1 of the second copy.
  EXPECT_EQ(At(9, 0), Column(1));
  // Alpha 0 paints nothing.
  tile->SetAlpha(0);
  world.Clear(kBackground);
  Paint();
  EXPECT_EQ(At(9, 0), kBackground);
  tile->SetAlpha(255);
  // A source that is no picture empties the tile's own picture.
  tile->SetSource("notes.txt");
  EXPECT_TRUE(tile->GetImage() == nullptr || tile->GetImage()->IsEmpty());
  world.Clear(kBackground);
  Paint();
  EXPECT_EQ(At(9, 0), kBackground);
}

// A script's ZOOMX 0 is stored as 1: copies narrower than a pixel, still drawn and bounded.
TEST_F(Tile, AScriptsZoomZeroDrawsAtZoomOne) {
  TVornTile* tile = Make(Picture(8, 2), 0, 0, 64, 2);
  // Zero and negative zooms are both stored as 1. TilePaths treats 256 as the unscaled zoom, so 1
  // leaves each copy 1/256 of its width, yet x 0 must still be painted.
  tile->SetZoomX(0);
  tile->SetZoomY(-5);
  EXPECT_EQ(tile->GetZoomX(), 1);
  EXPECT_EQ(tile->GetZoomY(), 1);
  Paint();
  EXPECT_NE(At(0, 0), kBackground);
}

TEST_F(Tile, PicturesWithoutPixelsAndExtremeValuesStayBounded) {
  // No pixels: the step would be 0.
  auto empty = std::make_unique<TMemoryDIBX>(0, 0, 32);
  empty->Rects1 = {TRect{0, 0, 1, 1}};
  TVornTile* bare = Make(empty.get(), 0, 0, 64, 48);
  bare->SetDistanceX(5);
  // PaintImage is called directly; the 0 x 0 picture must draw nothing and must not loop on a zero
  // step.
  bare->PaintImage();
  EXPECT_EQ(At(0, 0), kBackground);
  bare->DeleteObject();
  // A 1-pixel step over many content rectangles, scrolls at the limits, the widest distance.
  std::vector<TRect> parts(40, TRect{0, 0, 1, 1});
  TMemoryDIBX* tiny = Picture(2, 1, parts);
  // These runs have no assertions and pass by finishing: scrolls at both int32 limits, a width of
  // INT32_MAX from left -100, and steps from 1 pixel to the widest.
  for (const std::int32_t scroll : {INT32_MIN, INT32_MAX, -1}) {
    for (const std::int32_t distance : {1, INT32_MAX}) {
      TVornTile* tile = Make(tiny, -100, 0, INT32_MAX, 48);
      tile->SetScrollX(scroll);
      tile->SetScrollY(scroll);
      tile->SetDistanceX(distance);
      tile->SetDistanceY(distance);
      Paint();
      tile->DeleteObject();
    }
  }
  // A 1/256 zoom with distance 3 over a 2-pixel picture with 40 content rectangles must also
  // finish.
  TVornTile* fine = Make(tiny, 0, 0, 64, 4);
  fine->SetZoomX(1);
  fine->SetZoomY(1);
  fine->SetDistanceX(3);
  Paint();
}

TEST_F(Tile, ApplyTileFrameSetsEveryValue) {
  TMemoryDIBX* picture = Picture(8, 2);
  auto* tile = CreateObject<TVornTile>(*world.scene);
  TVornTile* parent = Make(Picture(4, 4), 1, 1, 40, 40);
  TTileFrameValues frame;
  frame.parent = parent;
  frame.surface = picture;
  frame.clip = TRect{1, 2, 11, 22};
  frame.scroll_y = 3;
  frame.scroll_x = 4;
  frame.alpha = 128;
  frame.zoom_y = 0;
  frame.zoom_x = 512;
  frame.offset_y = 5;
  frame.offset_x = 6;
  frame.top = 7;
  frame.left = 8;
  frame.height = 9;
  frame.width = 10;
  frame.flip_v = true;
  frame.flip_h = true;
  frame.distance_y = 11;
  frame.distance_x = 12;
  frame.priority = 13;
  frame.color_key = Column(2);
  // ApplyTileFrame sets every field at once. zoom_y 0 ends up as 1, as it does through the setter.
  // The clip {1, 2, 11, 22} reads back as width 11 - 1 = 10 and height 22 - 2 = 20.
  ApplyTileFrame(*tile, frame);
  EXPECT_EQ(tile->GetParent(), parent);
  EXPECT_EQ(tile->GetExternalSurface(), picture);
  EXPECT_EQ(tile->GetImageColorKey(), Column(2));
  // The colour key is also written to the picture itself, as a pixel value.
  EXPECT_EQ(picture->ColorKey, picture->ColorToPixel(Column(2)));
  EXPECT_EQ(tile->GetZoomX(), 512);
  EXPECT_EQ(tile->GetZoomY(), 1);
  EXPECT_EQ(tile->GetPriority(), 13);
  EXPECT_EQ(tile->GetDistanceX(), 12);
  EXPECT_EQ(tile->GetDistanceY(), 11);
  EXPECT_TRUE(tile->GetFlipH());
  EXPECT_TRUE(tile->GetFlipV());
  EXPECT_EQ(tile->GetOffsetX(), 6);
  EXPECT_EQ(tile->GetOffsetY(), 5);
  EXPECT_EQ(tile->GetLeft(), 8);
  EXPECT_EQ(tile->GetTop(), 7);
  EXPECT_EQ(tile->GetWidth(), 10);
  EXPECT_EQ(tile->GetHeight(), 9);
  EXPECT_EQ(tile->GetAlpha(), 128);
  EXPECT_EQ(tile->GetScrollX(), 4);
  EXPECT_EQ(tile->GetScrollY(), 3);
  EXPECT_EQ(tile->GetClipLeft(), 1);
  EXPECT_EQ(tile->GetClipTop(), 2);
  EXPECT_EQ(tile->GetClipWidth(), 10);
  EXPECT_EQ(tile->GetClipHeight(), 20);
}

TEST_F(Tile, TheSaveRecordEndsWithTheTilesFields) {
  auto* tile = CreateObject<TVornTile>(*world.scene);
  tile->SetSource("brick.pel");
  tile->SetScrollX(10);
  tile->SetScrollY(-3);
  tile->SetOnIdle("p.vsb:i");
  tile->SetDistanceX(20);
  // Its four bytes differ from each other, so the record's byte order shows: 0x01020304 is saved
  // as 04 03 02 01.
  tile->SetDistanceY(0x01020304);
  TMemoryStream saved;
  tile->SaveToStream(saved);
  // Numbers are little-endian 32-bit values; a string is a 4-byte length followed by its bytes,
  // with no terminator.
  const std::vector<std::uint8_t> tail = testing::Hex(R"(
    0a 00 00 00                                  # SCROLLX 10
    fd ff ff ff                                  # SCROLLY -3
    09 00 00 00  62 72 69 63 6b 2e 70 65 6c      # SOURCE "brick.pel"
    07 00 00 00  70 2e 76 73 62 3a 69            # ONIDLE "p.vsb:i"
    14 00 00 00                                  # DISTANCEX 20
    04 03 02 01                                  # DISTANCEY
  )");
  const std::vector<std::uint8_t>& bytes = saved.Bytes();
  ASSERT_GE(bytes.size(), tail.size());
  // Only the tail is compared, because the fields saved before the tile's own fields do not matter
  // here.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - static_cast<std::ptrdiff_t>(tail.size()), bytes.end()), tail);
}

// The record fixture: a scrolled, spaced tile and one whose record holds ZOOMX 0, which only a
// record can hold (the setter stores 1) and which draws nothing.
TEST_F(Tile, SavedTilesLoadAndAStoredZoomZeroDrawsNothing) {
  const std::vector<std::uint8_t> bytes = testing::ReadWholeFile(
      std::string(VORN_SOURCE_DIR) + "/tests/components/data/scene_records/tiles-v134.bin");
  TMemoryStream in(bytes);
  // The record is read as version 134, matching the fixture file's name.
  world.scene->LoadFromStream(in, 134);
  auto* wall = dynamic_cast<TVornTile*>(world.scene->FindControl("wall"));
  auto* flat = dynamic_cast<TVornTile*>(world.scene->FindControl("flat"));
  ASSERT_NE(wall, nullptr);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(wall->GetSource(), "brick.pel");
  EXPECT_EQ(wall->GetIndex(), 0);
  EXPECT_EQ(wall->GetScrollX(), 10);
  EXPECT_EQ(wall->GetScrollY(), -3);
  EXPECT_EQ(wall->GetOnIdle(), "p.vsb:idle");
  EXPECT_EQ(wall->GetDistanceX(), 20);
  // The setter would store 1, so a 0 here can only come from the record.
  EXPECT_EQ(flat->GetZoomX(), 0);
  world.Clear(kBackground);
  Paint();
  // Distance 20 counts for an 8-pixel picture: copies at -10, 10, 30, 50.
  const TRgb unpainted = At(0, 40);
  EXPECT_EQ(At(10, 1), Column(0));
  EXPECT_EQ(At(17, 1), Column(7));
  // The copy at 10 covers x 10..17, so x 18 lies in the gap before the copy at 30.
  EXPECT_EQ(At(18, 1), unpainted);
  EXPECT_EQ(At(50, 1), Column(0));
  for (const int x : {0, 10, 17, 50}) EXPECT_EQ(At(x, 21), unpainted) << x;
}

TEST_F(Tile, TheFramesStepForeverAndSurfacesComeBackThroughTheList) {
  // The scope sets the frame delta to 100 while it lives, so each Tick advances the animation.
  FrameDeltaScope delta(100);
  auto* tile = CreateObject<TVornTile>(*world.scene);
  tile->SetParent(world.scene->ActiveLayer());
  tile->SetSource("brick.pel");
  std::vector<std::int32_t> seen;
  for (int i = 0; i < 6; ++i) {
    tile->Tick();
    seen.push_back(tile->GetIndex());
  }
  EXPECT_NE(std::find(seen.begin(), seen.end(), 1), seen.end());
  // All six indices are 0 or 1, and 0 shows up again after 1, so the two frames repeat rather than
  // stop on the last one.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 0) + std::count(seen.begin(), seen.end(), 1), 6);
  EXPECT_GE(std::count(seen.begin(), seen.end(), 0), 2);  // back to the first frame: it repeats
  // Releasing drops the external surface; restoring takes it again from the list item at the
  // current index.
  tile->ReleaseSurfaces();
  EXPECT_EQ(tile->GetExternalSurface(), nullptr);
  tile->RestoreSurfaces();
  ASSERT_NE(tile->GetExternalSurface(), nullptr);
  EXPECT_EQ(tile->GetExternalSurface(), tile->CurrentList()->GetItem(tile->GetIndex())->GetSurface());
}

// Which draw each case of the tile takes, with its arguments, on a surface that records them: a
// 16 x 4 tile of an 8 x 2 picture scrolled by 3, 1.
TEST(TilePaths, EachCaseTakesItsDraw) {
  struct Case {
    const char* what;
    std::int32_t zoom_x;
    std::int32_t alpha;
    bool key;
    bool mask;
    std::int32_t distance_x;
    bool parts;
    const char* draw;
  };
  // With no distance, a plain copy uses FillPattern, any key, blend or zoom uses DrawScaledTiled,
  // and a mask uses the Mask variant. Distance 5 gives StretchDrawTiled, stepping 5 across and 2
  // down, the picture's height. Distance 9 with content rectangles draws copy by copy at -3, -1,
  // the negated scroll. Alpha 300 picks addition with opacity 300 - 256 = 44.
  const Case cases[] = {
      {"plain copy", 256, 255, false, false, 0, false, "FillPattern 0,0,16,4 offset 3,1 flip 0,0"},
      {"keyed", 256, 255, true, false, 0, false,
       "DrawScaledTiled 0,0,16,4 zoom 256,256 offset 3,1 key 1 flip 0,0 opacity 255"},
      {"blended", 256, 128, false, false, 0, true,
       "DrawScaledTiled 0,0,16,4 zoom 256,256 offset 3,1 key 0 flip 0,0 opacity 128"},
      {"zoomed", 512, 255, false, false, 0, false,
       "DrawScaledTiled 0,0,16,4 zoom 512,256 offset 3,1 key 0 flip 0,0 opacity 255"},
      {"masked", 256, 255, false, true, 0, false,
       "DrawScaledTiledMask 0,0,16,4 zoom 256,256 offset 3,1 flip 0,0 opacity 255"},
      {"spaced", 256, 255, false, false, 5, false,
       "StretchDrawTiled 0,0,16,4 step 5,2 zoom 256,256 src 0,0,8,2 key 0 flip 0,0 opacity 255 offset 3,1"},
      {"spaced and zoomed, with parts", 512, 255, true, false, 5, true,
       "StretchDrawTiled 0,0,16,4 step 5,2 zoom 512,256 src 0,0,8,2 key 1 flip 0,0 opacity 255 offset 3,1"},
      {"spaced and masked", 256, 200, false, true, 5, false,
       "StretchDrawMaskTiled 0,0,16,4 step 5,2 zoom 256,256 src 0,0,8,2 flip 0,0 opacity 200 offset 3,1"},
      {"copies: copy", 256, 255, false, false, 9, true, "DrawRect -3,-1 src 0,0,8,2 key 0 flip 0,0"},
      {"copies: keyed blend", 256, 128, true, false, 9, true,
       "DrawOpacity -3,-1 src 0,0,8,2 key 1 flip 0,0 opacity 128"},
      {"copies: keyed addition", 256, 300, false, false, 9, true,
       "DrawAdd -3,-1 src 0,0,8,2 key 0 flip 0,0 opacity 44"},
      {"copies: masked copy", 256, 255, false, true, 9, true, "DrawMask -3,-1 src 0,0,8,2 flip 0,0"},
      {"copies: masked blend", 256, 128, false, true, 9, true, "DrawMaskOpacity -3,-1 src 0,0,8,2 flip 0,0 opacity 128"},
      {"copies: masked addition", 256, 300, false, true, 9, true,
       "DrawMaskAdd -3,-1 src 0,0,8,2 flip 0,0 opacity 44"},
  };
  test::RecordingDIBX surface(64, 48, 32);
  test::TTestSceneScreen screen(&surface, 32);
  // A bare scene on the recording surface, apart from the fixture's world.
  TVornBaseList scene;
  scene.SetScreen(&screen);
  scene.SetWidth(64);
  scene.SetHeight(48);
  TMemoryDIBX picture(8, 2, 32);
  TMemoryDIBX mask(8, 2, 8);
  // A mask of all 255 covers every pixel of the picture.
  mask.Fill(255);
  // Only these recorded calls count as draws; any other call the paint makes is skipped.
  const std::set<std::string> draws = {"FillPattern", "DrawScaledTiled", "DrawScaledTiledMask", "StretchDrawTiled",
                                       "StretchDrawMaskTiled", "DrawRect", "DrawOpacity", "DrawAdd", "DrawMask",
                                       "DrawMaskOpacity", "DrawMaskAdd"};
  for (const Case& c : cases) {
    auto* tile = CreateObject<TVornTile>(scene);
    tile->SetParent(scene.ActiveLayer());
    // ColorKey 0 turns keying on for the keyed cases; -1 turns it off.
    picture.ColorKey = c.key ? 0 : -1;
    picture.Rects1 = c.parts ? std::vector<TRect>{TRect{0, 0, 8, 2}} : std::vector<TRect>{};
    tile->SetExternalSurface(&picture);
    tile->SetExternalMask(c.mask ? &mask : nullptr);
    tile->SetBounds(0, 0, 16, 4);
    tile->SetZoomX(c.zoom_x);
    tile->SetAlpha(c.alpha);
    tile->SetScrollX(3);
    tile->SetScrollY(1);
    tile->SetDistanceX(c.distance_x);
    surface.Calls.clear();
    surface.ResetDirtyRect();
    scene.ActiveLayer()->TVornControl::Paint();
    std::vector<std::string> drawn;
    for (const test::RecordedCall& call : surface.Calls) {
      if (draws.count(call.name) != 0) drawn.push_back(call.Text());
    }
    ASSERT_FALSE(drawn.empty()) << c.what;
    // Only the first draw is compared, since copy-by-copy paths make one draw per copy.
    EXPECT_EQ(drawn.front(), c.draw) << c.what;
    tile->DeleteObject();
  }
  // Resets the local scene before the objects it refers to go out of scope.
  scene.ResetScene();
}

}  // namespace
}  // namespace vorn
