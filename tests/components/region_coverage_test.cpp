/*
 * Tests that TRegionCoverage, built from a region and a picture size, covers exactly the pixels
 * the region's own walk would, and that masks built from it match masks built from the region. It
 * also tests that TKeptCoverages keeps coverages in a shared TCoveragePool under a byte budget.
 * The pool drops the least recently used entries first and gets back everything a keeper held when
 * that keeper is destroyed. Walk counts come from the process-wide TRegionCoverage::Walks counter,
 * so each check takes the difference around a call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "components/region_coverage.h"
#include "components/region_mask.h"
#include "graphics/dibx.h"
#include "graphics/region.h"

namespace vorn {
namespace {

// A polygon of `points` points zigzagging between rows 0 and `rows` - 1 across `width` columns.
TRegion ZigZag(int points, std::int32_t width, std::int32_t rows) {
  std::vector<TPoint> outline;
  // x is i * width / points in integer division, so thin spans can share a column: ZigZag(300,
  // 200, 150) ends at x = 299 * 200 / 300 = 199, and ZigZag(2000, 4, 4200) puts 500 points in each
  // of columns 0 to 3.
  for (int i = 0; i < points; ++i) outline.push_back({i * width / points, i % 2 == 0 ? 0 : rows - 1});
  return TRegion::Polygon(outline);
}

struct CoverageCase {
  std::string what;
  TRegion region;
  std::int32_t width, height;
};

std::vector<CoverageCase> CoverageCases() {
  // Joining every second point of five makes the edges cross each other.
  const TRegion star = TRegion::Polygon({{50, 5}, {80, 95}, {5, 35}, {95, 35}, {20, 95}});
  return {
      {"a star crossing itself (nonzero winding), rows of 70 pixels", star, 70, 50},
      {"the star in rows of 130 pixels, past two words", star, 130, 100},
      {"a polygon reaching past every edge of the picture",
       TRegion::Polygon({{-40, 10}, {60, 200}, {250, 120}, {130, -30}, {90, 60}}), 100, 90},
      {"a picture three pixels wide: rows run on through the words",
       TRegion::Polygon({{-2, 0}, {5, 0}, {1, 299}}), 3, 300},
      {"a zigzag of thin spans, many touching", ZigZag(300, 200, 150), 200, 150},
      {"a rectangle", TRegion::Rectangle(3, 4, 60, 30), 64, 40},
      {"an ellipse", TRegion::Ellipse(-5, 2, 90, 41), 77, 40},
      {"a polygon wholly right of the picture", TRegion::Polygon({{300, 0}, {400, 0}, {350, 50}}), 100, 60},
      {"a polygon wholly below the picture", TRegion::Polygon({{0, 70}, {40, 70}, {20, 99}}), 100, 60},
      {"two points: no region", TRegion::Polygon({{0, 0}, {50, 50}}), 60, 60},
      {"a polygon too costly to walk", ZigZag(2000, 4, 4200), 4, 4200},
  };
}

TEST(RegionCoverage, CoversThePixelsTheRegionContainsInJoinedRunsInOrder) {
  for (const CoverageCase& c : CoverageCases()) {
    SCOPED_TRACE(c.what);
    const TRegionCoverage coverage(c.region, c.width, c.height);
    // The region's own walk with a do-nothing callback; its result says whether the region could
    // be walked, and the coverage must agree.
    const bool walkable = c.region.ForEachSpan(0, c.height, c.width, [](std::int32_t, std::int32_t, std::int32_t) {});
    EXPECT_EQ(coverage.Walked(), walkable);
    std::vector<bool> covered(static_cast<std::size_t>(c.width) * c.height);
    std::int32_t last_y = -1, last_x1 = 0;
    bool in_order = true;
    // Spans must lie inside the picture and not be empty. Each must be on a later row, or start
    // strictly after the previous span's end; since x0 == last_x1 fails, touching runs must arrive
    // joined. Starting last_y at -1 lets the first span pass.
    coverage.ForEachSpan([&](std::int32_t y, std::int32_t x0, std::int32_t x1) {
      // Row by row, left to right, runs that touch joined.
      in_order = in_order && y >= 0 && y < c.height && x0 >= 0 && x0 < x1 && x1 <= c.width &&
                 (y > last_y || x0 > last_x1);
      last_y = y;
      last_x1 = x1;
      // Once order fails it stays failed, and later spans no longer mark pixels.
      if (!in_order) return;
      for (std::int32_t x = x0; x < x1; ++x) covered[static_cast<std::size_t>(y) * c.width + x] = true;
    });
    ASSERT_TRUE(in_order);
    int wrong = 0;
    for (std::int32_t y = 0; y < c.height; ++y) {
      for (std::int32_t x = 0; x < c.width; ++x) {
        // A region that could not be walked must cover nothing.
        const bool expected = walkable && c.region.Contains(x, y);
        // Every mismatch is counted, but only the first three are reported.
        if (covered[static_cast<std::size_t>(y) * c.width + x] != expected && ++wrong <= 3) {
          ADD_FAILURE() << "pixel " << x << ", " << y << ": expected " << expected;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    // One bit a pixel of the box inside the picture, however thin its rows.
    EXPECT_LE(coverage.BitBytes(), static_cast<std::size_t>(c.width) * c.height / 8 + 8);
  }
}

TEST(RegionCoverage, MasksFromACoverageEqualThoseFromTheRegion) {
  for (const CoverageCase& c : CoverageCases()) {
    SCOPED_TRACE(c.what);
    const TRegionCoverage coverage(c.region, c.width, c.height);
    TDIBX own;
    own.SetSize(c.width, c.height, 8);
    for (std::int32_t y = 0; y < c.height; ++y) {
      // A patterned source, so each pixel differs from its neighbours and any disagreement in how
      // the two builders use it shows pixel by pixel.
      for (std::int32_t x = 0; x < c.width; ++x) own.SetPixel(x, y, static_cast<std::uint32_t>((x * 7 + y * 3) % 251));
    }
    for (TCustomDIBX* source : {static_cast<TCustomDIBX*>(nullptr), static_cast<TCustomDIBX*>(&own)}) {
      for (TRegionMaskMode mode : {TRegionMaskMode::kHole, TRegionMaskMode::kOnlyThis}) {
        TDIBX from_region, from_coverage;
        const bool walked = BuildRegionMask(source, c.width, c.height, &c.region, mode, from_region);
        // Both builders must also agree on whether the walk succeeded.
        EXPECT_EQ(BuildRegionMask(source, c.width, c.height, coverage, mode, from_coverage), walked);
        ASSERT_EQ(from_coverage.GetWidth(), from_region.GetWidth());
        ASSERT_EQ(from_coverage.GetHeight(), from_region.GetHeight());
        int wrong = 0;
        for (std::int32_t y = 0; y < c.height; ++y) {
          for (std::int32_t x = 0; x < c.width; ++x) {
            wrong += from_coverage.GetPixel(x, y) != from_region.GetPixel(x, y);
          }
        }
        EXPECT_EQ(wrong, 0) << "source " << (source != nullptr) << ", mode " << static_cast<int>(mode);
      }
    }
  }
}

TEST(RegionCoverage, AMaskSmallerThanTheCoverageTakesOnlyItsOwnPixels) {
  const TRegion region = TRegion::Rectangle(0, 0, 99, 99);
  const TRegionCoverage coverage(region, 100, 100);
  TDIBX mask;
  EXPECT_TRUE(BuildRegionMask(nullptr, 10, 5, coverage, TRegionMaskMode::kOnlyThis, mask));
  EXPECT_EQ(mask.GetWidth(), 10);
  EXPECT_EQ(mask.GetHeight(), 5);
  // The last pixel of the 10 x 5 mask lies in the rectangle and takes the full value.
  EXPECT_EQ(mask.GetPixel(9, 4), 255u);
}

// ---- kept coverages ----

struct Keeping : ::testing::Test {
  const TRegion star = TRegion::Polygon({{50, 5}, {80, 95}, {5, 35}, {95, 35}, {20, 95}});
  const TRegion square = TRegion::Polygon({{0, 0}, {64, 0}, {64, 64}, {0, 64}});
  const TRegion wedge = TRegion::Polygon({{0, 0}, {99, 10}, {0, 90}});
  // The walks a call made.
  template <class Call>
  std::int64_t Walks(Call&& call) {
    const std::int64_t before = TRegionCoverage::Walks();
    // Walks() counts for the whole process, so only the difference belongs to the call.
    call();
    return TRegionCoverage::Walks() - before;
  }
};

TEST_F(Keeping, ARegionIsWalkedOnceForEachSizeAndFoundAgain) {
  TCoveragePool pool(1 << 20);
  TKeptCoverages kept(pool);
  // The first request for a region at a size walks it once.
  EXPECT_EQ(Walks([&] { kept.Coverage(0, star, 100, 100); }), 1);
  EXPECT_EQ(Walks([&] {
              for (int i = 0; i < 50; ++i) {
                // Fifty repeats add only the square's first walk; the star is found again each
                // time.
                EXPECT_TRUE(kept.Coverage(0, star, 100, 100).Walked());
                kept.Coverage(1, square, 100, 100);
              }
            }),
            1);
  // Another size is another walk: a hover picture need not be the picture's size.
  EXPECT_EQ(Walks([&] { kept.Coverage(0, star, 100, 60); }), 1);
  EXPECT_EQ(Walks([&] { kept.Coverage(0, star, 100, 100); }), 0);
  // The star at two sizes and the square.
  EXPECT_EQ(pool.KeptCount(), 3u);
  // A region too costly to walk is told so again without a walk.
  const TRegion costly = ZigZag(2000, 4, 4200);
  EXPECT_EQ(Walks([&] { EXPECT_FALSE(kept.Coverage(2, costly, 4, 4200).Walked()); }), 1);
  // A failed walk is kept too, so asking again costs nothing.
  EXPECT_EQ(Walks([&] { EXPECT_FALSE(kept.Coverage(2, costly, 4, 4200).Walked()); }), 0);
}

TEST_F(Keeping, PastTheBudgetTheLeastRecentlyUsedGoFirst) {
  // Room for two coverages of the wedge.
  TCoveragePool probe(1 << 20);
  TKeptCoverages measure(probe);
  measure.Coverage(0, wedge, 100, 100);
  // The bytes of one wedge coverage, measured in a separate pool.
  const std::size_t each = probe.KeptBytes();
  // A budget of two and a half coverages: two fit, and a third forces one out.
  TCoveragePool pool(2 * each + each / 2);
  TKeptCoverages first(pool);
  // Two keepers asking with the same first argument and region get separate entries, as the count
  // of two below shows.
  TKeptCoverages second(pool);
  first.Coverage(0, wedge, 100, 100);
  second.Coverage(0, wedge, 100, 100);
  // Asking again makes first's entry the most recent without a walk.
  EXPECT_EQ(Walks([&] { first.Coverage(0, wedge, 100, 100); }), 0);  // now the most recent
  first.Coverage(1, wedge, 100, 100);                                 // second's goes
  EXPECT_EQ(pool.KeptCount(), 2u);
  EXPECT_LE(pool.KeptBytes(), 2 * each + each / 2);
  EXPECT_EQ(Walks([&] { first.Coverage(0, wedge, 100, 100); }), 0);
  // second's entry was dropped, so it is walked afresh.
  EXPECT_EQ(Walks([&] { second.Coverage(0, wedge, 100, 100); }), 1);
  // One coverage past the whole budget is still given, and kept alone.
  TCoveragePool tiny(1);
  TKeptCoverages alone(tiny);
  EXPECT_TRUE(alone.Coverage(0, square, 100, 100).Walked());
  EXPECT_TRUE(alone.Coverage(1, star, 100, 100).Walked());
  EXPECT_EQ(tiny.KeptCount(), 1u);
  EXPECT_EQ(Walks([&] { alone.Coverage(1, star, 100, 100); }), 0);
}

TEST_F(Keeping, AFileLetGoGivesItsCoveragesBack) {
  TCoveragePool pool(1 << 20);
  TKeptCoverages stays(pool);
  stays.Coverage(0, star, 100, 100);
  const std::size_t kept = pool.KeptBytes();
  {
    TKeptCoverages goes(pool);
    goes.Coverage(0, square, 100, 100);
    goes.Coverage(1, wedge, 100, 100);
    EXPECT_EQ(pool.KeptCount(), 3u);
  }
  EXPECT_EQ(pool.KeptCount(), 1u);
  // The pool's bytes return exactly to what the remaining keeper holds.
  EXPECT_EQ(pool.KeptBytes(), kept);
  EXPECT_EQ(Walks([&] { stays.Coverage(0, star, 100, 100); }), 0);
}

}  // namespace
}  // namespace vorn
