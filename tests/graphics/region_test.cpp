/*
 * Checks TRegion's rectangle, ellipse and polygon shapes against a brute-force per-pixel
 * reference, then checks the region file reader. RefContains decides each pixel from its centre at
 * doubled coordinates, so every test stays in exact integers. Build turns the same RefShape into a
 * TRegion, and ExpectLikeReference compares Contains, ForEachSpan and Box with the reference over
 * a fixed window. Further tests pin edge pixels, int32 extremes and the crossing bound past which
 * ForEachSpan refuses to walk. The file tests build their bytes by hand with Int and TwoRegions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "foundation/stream.h"
#include "graphics/region.h"
#include "graphics/region_file.h"

namespace vorn {
namespace {

// ---- brute-force reference: one pixel at a time, exact integers at doubled coordinates ----

struct RefShape {
  // Selects the branch in both RefContains and Build; any value other than 0 or 1 is taken as a
  // polygon.
  int kind = 0;  // 0 rectangle, 1 ellipse, 2 polygon
  // Two corners of the rectangle or the ellipse's box, in either order; held as int64 so the
  // doubling and squaring in RefContains stay exact for the small coordinates used here.
  std::int64_t l = 0, t = 0, r = 0, b = 0;
  std::vector<std::pair<std::int64_t, std::int64_t>> points;
};

// A pixel's centre x + 0.5 becomes the odd 2x + 1, while vertices double to even numbers, so no
// edge ever passes exactly through a centre and no tie needs breaking.
bool RefContains(const RefShape& s, std::int64_t x, std::int64_t y) {
  const std::int64_t px = 2 * x + 1;
  const std::int64_t py = 2 * y + 1;
  if (s.kind == 0) {
    // Adding 1 to r and b makes them exclusive. For l=0, r=9 this gives [0, 10), holding 0..9;
    // reversed, l=9, r=0 gives [min(9,1), max(9,1)) = [1, 9), holding only 1..8.
    const std::int64_t x_lo = std::min(s.l, s.r + 1), x_hi = std::max(s.l, s.r + 1);
    const std::int64_t y_lo = std::min(s.t, s.b + 1), y_hi = std::max(s.t, s.b + 1);
    return x >= x_lo && x < x_hi && y >= y_lo && y < y_hi;
  }
  if (s.kind == 1) {
    // No +1 here: a and bb are the full widths, the doubled centre is x_lo + x_hi, and (dx/a)² +
    // (dy/bb)² <= 1 is multiplied out by a²bb². For 0..9 at row 4, column 8 gives dx = 8 and 5184
    // <= 6561, so it is inside; column 9 gives dx = 10 and 8100 > 6561, so it is outside.
    const std::int64_t x_lo = std::min(s.l, s.r), x_hi = std::max(s.l, s.r);
    const std::int64_t y_lo = std::min(s.t, s.b), y_hi = std::max(s.t, s.b);
    const std::int64_t a = x_hi - x_lo, bb = y_hi - y_lo;
    // With both widths zero the test below would read 0 <= 0 and accept every pixel.
    if (a == 0 || bb == 0) return false;
    const std::int64_t dx = px - (x_lo + x_hi), dy = py - (y_lo + y_hi);
    return dx * dx * bb * bb + dy * dy * a * a <= a * a * bb * bb;
  }
  // Fewer than three points enclose nothing.
  if (s.points.size() < 3) return false;
  int winding = 0;
  for (std::size_t i = 0; i < s.points.size(); ++i) {
    const std::int64_t x0 = 2 * s.points[i].first, y0 = 2 * s.points[i].second;
    const std::int64_t x1 = 2 * s.points[(i + 1) % s.points.size()].first;
    const std::int64_t y1 = 2 * s.points[(i + 1) % s.points.size()].second;
    // The strict tests skip horizontal edges, and a vertex row is never equal to an odd py, so no
    // crossing is counted twice.
    if (!((y0 < py && py < y1) || (y1 < py && py < y0))) continue;
    // The edge meets the row's centre line at x0 + (py - y0) (x1 - x0) / (y1 - y0); it counts when
    // that lies strictly left of the pixel's centre.
    const std::int64_t num = x0 * (y1 - y0) + (py - y0) * (x1 - x0);
    const std::int64_t den = y1 - y0;
    // Cross-multiplying num/den < px flips the comparison when den is negative.
    const bool left = den > 0 ? num < px * den : num > px * den;
    // Edges going down in y add 1 and edges going up subtract 1; a pixel wound twice, like the
    // star's centre, still counts, because the rule is nonzero.
    if (left) winding += y1 > y0 ? 1 : -1;
  }
  return winding != 0;
}

// Narrows to int32; the random coordinates lie in -8..44, so nothing is lost.
TRegion Build(const RefShape& s) {
  auto c = [](std::int64_t v) { return static_cast<std::int32_t>(v); };
  if (s.kind == 0) return TRegion::Rectangle(c(s.l), c(s.t), c(s.r), c(s.b));
  if (s.kind == 1) return TRegion::Ellipse(c(s.l), c(s.t), c(s.r), c(s.b));
  std::vector<TPoint> points;
  for (const auto& [x, y] : s.points) points.push_back({c(x), c(y)});
  return TRegion::Polygon(points);
}

// The random coordinates run two past the window on each side, so shapes also cross its borders.
constexpr int kLo = -6, kHi = 46;

// The region answers as the reference at every pixel, span by span and point by point, and its box
// holds every pixel.
void ExpectLikeReference(const RefShape& shape, const std::string& what) {
  const TRegion region = Build(shape);
  // The grid holds only columns 0..kHi-1, matching the width kHi passed to ForEachSpan; negative
  // columns are therefore checked through Contains alone.
  std::vector<std::vector<bool>> spans(kHi - kLo, std::vector<bool>(kHi, false));
  region.ForEachSpan(kLo, kHi, kHi, [&](std::int32_t y, std::int32_t x0, std::int32_t x1) {
    ASSERT_LT(x0, x1);
    for (std::int32_t x = x0; x < x1; ++x) {
      // Each pixel must come from at most one span.
      ASSERT_FALSE(spans[y - kLo][x]) << what << " span overlap at " << x << "," << y;
      spans[y - kLo][x] = true;
    }
  });
  const TRect box = region.Box();
  for (int y = kLo; y < kHi; ++y) {
    for (int x = kLo; x < kHi; ++x) {
      const bool expected = RefContains(shape, x, y);
      ASSERT_EQ(region.Contains(x, y), expected) << what << " at " << x << "," << y;
      if (x >= 0) {
        ASSERT_EQ(spans[y - kLo][x], expected) << what << " span at " << x << "," << y;
      }
      if (expected) {
        // Box is half-open: a pixel at right or bottom lies outside it.
        ASSERT_TRUE(x >= box.left && x < box.right && y >= box.top && y < box.bottom) << what;
      }
    }
  }
}

TEST(Region, RandomShapesMatchABruteForceReference) {
  // The fixed seed repeats the same 300 shapes, and the round number names the failing one.
  std::mt19937 random(20261211);
  std::uniform_int_distribution<int> coordinate(-8, 44);
  std::uniform_int_distribution<int> vertices(0, 9);
  for (int round = 0; round < 300; ++round) {
    RefShape shape;
    shape.kind = round % 3;
    if (shape.kind < 2) {
      shape.l = coordinate(random);
      shape.t = coordinate(random);
      shape.r = coordinate(random);
      shape.b = coordinate(random);
    } else {
      // Counts of 0 to 2 vertices exercise the empty polygon.
      const int n = vertices(random);
      for (int i = 0; i < n; ++i) shape.points.emplace_back(coordinate(random), coordinate(random));
    }
    ExpectLikeReference(shape, "round " + std::to_string(round));
  }
}

TEST(Region, EdgePixelsOfEachShape) {
  struct Case {
    const char* what;
    TRegion region;
    TPoint point;
    bool inside;
  };
  // The vertices lie on pixel corners, so the square holds pixels 0..9 and not 10.
  const TRegion square = TRegion::Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  // A five-pointed star in one stroke: its centre is wound twice.
  const TRegion star = TRegion::Polygon({{10, 0}, {16, 20}, {0, 7}, {20, 7}, {4, 20}});
  const Case cases[] = {
      {"rectangle 0..9 holds 0", TRegion::Rectangle(0, 0, 9, 9), {0, 0}, true},
      {"rectangle 0..9 holds 9", TRegion::Rectangle(0, 0, 9, 9), {9, 9}, true},
      {"rectangle 0..9 misses 10", TRegion::Rectangle(0, 0, 9, 9), {10, 5}, false},
      {"rectangle 0..9 misses row 10", TRegion::Rectangle(0, 0, 9, 9), {5, 10}, false},
      {"reversed rectangle misses column 0", TRegion::Rectangle(9, 0, 0, 9), {0, 5}, false},
      {"reversed rectangle holds column 1", TRegion::Rectangle(9, 0, 0, 9), {1, 5}, true},
      {"reversed rectangle holds column 8", TRegion::Rectangle(9, 0, 0, 9), {8, 5}, true},
      {"reversed rectangle misses column 9", TRegion::Rectangle(9, 0, 0, 9), {9, 5}, false},
      {"ellipse 0..9 holds column 8", TRegion::Ellipse(0, 0, 9, 9), {8, 4}, true},
      {"ellipse 0..9 misses column 9", TRegion::Ellipse(0, 0, 9, 9), {9, 4}, false},
      {"ellipse misses its box corner", TRegion::Ellipse(0, 0, 9, 9), {0, 0}, false},
      {"square polygon holds 0", square, {0, 0}, true},
      {"square polygon holds 9", square, {9, 9}, true},
      {"square polygon misses 10", square, {10, 9}, false},
      {"star holds its centre", star, {10, 10}, true},
      {"star holds a point", star, {10, 2}, true},
      {"two points are empty", TRegion::Polygon({{0, 0}, {9, 9}}), {4, 4}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.region.Contains(c.point.x, c.point.y), c.inside) << c.what;
  EXPECT_TRUE(TRegion::Polygon({{0, 0}, {9, 9}}).IsEmpty());
  // A zero-width ellipse is empty, as in RefContains.
  EXPECT_TRUE(TRegion::Ellipse(3, 0, 3, 9).IsEmpty());
  EXPECT_TRUE(TRegion().IsEmpty());
  // The reversed rectangle's box is the [1, 9) × [0, 10) worked out in RefContains.
  EXPECT_EQ(TRegion::Rectangle(9, 0, 0, 9).Box(), (TRect{1, 0, 9, 10}));
}

TEST(Region, ExtremeCoordinatesStayExactAndCheap) {
  // Widths near 2^32 would overflow the squared terms of RefContains' ellipse test, so these cases
  // are checked by hand.
  const std::int32_t lo = INT32_MIN, hi = INT32_MAX;
  const TRegion everything = TRegion::Rectangle(lo, lo, hi, hi);
  EXPECT_TRUE(everything.Contains(0, 0));
  EXPECT_TRUE(everything.Contains(-1000000, 1000000));
  const TRegion huge_ellipse = TRegion::Ellipse(lo, lo, hi, hi);
  EXPECT_TRUE(huge_ellipse.Contains(0, 0));
  const TRegion sliver = TRegion::Polygon({{lo, lo}, {hi, hi}, {hi, hi - 1}});
  EXPECT_FALSE(sliver.Contains(0, 100));
  // Filling a small mask of a huge region visits only the mask's rows.
  int rows = 0;
  // The ellipse covers the whole 8 × 8 mask, so each of the 8 rows gives one span clipped to [0,
  // 8).
  huge_ellipse.ForEachSpan(0, 8, 8, [&](std::int32_t, std::int32_t x0, std::int32_t x1) {
    ++rows;
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(x1, 8);
  });
  EXPECT_EQ(rows, 8);
}

// A zig-zag of an even number of edges, each running from row 0 to row `rows` - 1: every edge
// crosses every row but the last; the closing edge runs along row 0, crossing none.
TRegion ZigZag(int edges, std::int32_t rows) {
  std::vector<TPoint> points;
  // With edges = 4 the points are (0,0), (1,rows-1), (2,0), (3,rows-1), (4,0); an even count ends
  // on row 0, so the closing edge is horizontal.
  for (int k = 0; k <= edges; ++k) points.push_back({k, k % 2 == 0 ? 0 : rows - 1});
  return TRegion::Polygon(points);
}

TEST(Region, APolygonCrossingItsRowsTooOftenIsNotWalked) {
  // Each walk costs the crossings of the rows asked; the bound lies between what a drawn outline
  // takes and what a few kilobytes of points can claim over a tall picture.
  const std::int32_t rows = 8193;
  const auto per_edge = std::int64_t{rows} - 1;
  // The largest even edge count whose crossings fit the bound; dividing by 2 and multiplying back
  // rounds an odd quotient such as 7 down to 6.
  const int most_edges = static_cast<int>(TRegion::kMaxSpanCrossings / per_edge) / 2 * 2;
  struct Case {
    const char* what;
    int edges;
    std::int32_t top, bottom;
    bool walked;
  };
  const Case cases[] = {
      {"edges at the bound over every row", most_edges, 0, rows, true},
      {"two edges more over every row", most_edges + 2, 0, rows, false},
      {"8,000 edges over every row", 8000, 0, rows, false},
      {"8,000 edges over the rows a small picture asks", 8000, 0, 500, true},
      {"8,000 edges over rows below them", 8000, rows, rows + 100, true},
  };
  for (const Case& c : cases) {
    const TRegion region = ZigZag(c.edges, rows);
    const std::int64_t crossings =
        std::int64_t{c.edges} * (std::min(c.bottom, rows - 1) - std::min(c.top, rows - 1));
    EXPECT_EQ(region.CrossingsWithin(c.top, c.bottom), crossings) << c.what;
    std::int64_t spans = 0;
    const bool walked = region.ForEachSpan(c.top, c.bottom, 1 << 14, [&](std::int32_t, std::int32_t, std::int32_t) {
      ++spans;
    });
    EXPECT_EQ(walked, c.walked) << c.what;
    if (!c.walked) {
      EXPECT_EQ(spans, 0) << c.what;
    } else if (c.top == 0) {
      EXPECT_GT(spans, 0) << c.what;
    }
  }
  // The other shapes cost a step a row, whatever their size.
  EXPECT_EQ(TRegion::Ellipse(0, 0, 1 << 20, 1 << 20).CrossingsWithin(0, 1 << 20), 0);
  // A rectangle over about a million rows is still walked.
  EXPECT_TRUE(TRegion::Rectangle(0, 0, 9, 1 << 20).ForEachSpan(0, 1 << 20, 8, [](std::int32_t, std::int32_t,
                                                                                 std::int32_t) {}));
}

// ---- region file ----

using Bytes = std::vector<std::uint8_t>;

// Appends v as four bytes, low byte first.
void Int(Bytes& out, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int s = 0; s < 32; s += 8) out.push_back(static_cast<std::uint8_t>(u >> s));
}

// Two regions spelled out field by field: "door" rectangle 0,0,9,9, then "ア" (83 41) polygon of
// three points.
Bytes TwoRegions() {
  Bytes out;
  Int(out, 2);                                 // count
  Int(out, 4);                                 // text length
  out.insert(out.end(), {'d', 'o', 'o', 'r'});
  out.push_back(0);                            // rectangle
  for (std::int32_t v : {0, 0, 9, 9}) Int(out, v);
  Int(out, 2);
  out.insert(out.end(), {0x83, 0x41});
  out.push_back(7);                            // any other shape: polygon
  Int(out, 3);                                 // points
  for (std::int32_t v : {20, 0, 30, 10, 20, 10}) Int(out, v);
  return out;
}

TEST(RegionFile, ReadsRegionsInFileOrder) {
  Bytes bytes = TwoRegions();
  bytes.insert(bytes.end(), {0xDE, 0xAD});  // trailing bytes are ignored
  TMemoryStream stream(bytes);
  const std::vector<TMapRegion> regions = ReadRegionFile(stream, "map.dat");
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(regions[0].text, "door");
  EXPECT_EQ(regions[0].region.Shape(), TRegion::TShape::kRectangle);
  EXPECT_EQ(regions[0].region.Box(), (TRect{0, 0, 10, 10}));
  // The text bytes come back unconverted.
  EXPECT_EQ(regions[1].text, "\x83\x41");
  EXPECT_EQ(regions[1].region.Shape(), TRegion::TShape::kPolygon);
  // The triangle's sloped edge runs x = 20 + y: the centre (28.5, 9.5) lies left of x = 29.5, so
  // it is inside; (25.5, 1.5) lies right of 21.5, so it is outside.
  EXPECT_TRUE(regions[1].region.Contains(28, 9));
  EXPECT_FALSE(regions[1].region.Contains(25, 1));
}

TEST(RegionFile, EveryTruncationRaisesAnErrorNamingTheFile) {
  const Bytes full = TwoRegions();
  // Every strictly shorter prefix, the empty one included, must throw.
  for (std::size_t size = 0; size < full.size(); ++size) {
    TMemoryStream stream(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size)));
    try {
      ReadRegionFile(stream, "cut.dat");
      ADD_FAILURE() << "no error at " << size;
    } catch (const ERegionFileError& error) {
      EXPECT_NE(std::string(error.what()).find("cut.dat"), std::string::npos) << error.what();
    }
  }
}

TEST(RegionFile, CountsBeyondTheFileAreRefusedBeforeAllocating) {
  struct Case {
    const char* what;
    std::size_t offset;  // of the int32 replaced
    std::int32_t value;
  };
  // The point count sits after 4 + 4 + 4 + 1 + 16 bytes for "door" and 4 + 2 + 1 bytes for the
  // second region's header, at offset 36.
  const Case cases[] = {
      {"negative region count", 0, -1},
      {"huge region count", 0, 0x7FFFFFFF},
      {"negative text length", 4, -2},
      {"huge text length", 4, 0x7FFFFFF0},
      {"negative point count", 4 + 4 + 4 + 1 + 16 + 4 + 2 + 1, -1},
      {"huge point count", 4 + 4 + 4 + 1 + 16 + 4 + 2 + 1, 0x20000000},
  };
  for (const Case& c : cases) {
    Bytes bytes = TwoRegions();
    const auto u = static_cast<std::uint32_t>(c.value);
    // Overwrites the chosen int32 in the same little-endian order Int writes.
    for (int i = 0; i < 4; ++i) bytes[c.offset + i] = static_cast<std::uint8_t>(u >> (8 * i));
    TMemoryStream stream(bytes);
    EXPECT_THROW(ReadRegionFile(stream, "bad.dat"), ERegionFileError) << c.what;
  }
}

}  // namespace
}  // namespace vorn
