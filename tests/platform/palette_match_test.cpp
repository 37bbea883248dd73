#include "platform/gdi/palette_match.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vorn::gdi {
namespace {

// Every entry looked at, the first of the least squared distance kept.
int PlainNearest(const std::vector<std::uint32_t>& table, int red, int green, int blue) {
  int best = -1;
  long bestDistance = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const long dr = static_cast<long>((table[i] >> 16) & 0xFF) - red;
    const long dg = static_cast<long>((table[i] >> 8) & 0xFF) - green;
    const long db = static_cast<long>(table[i] & 0xFF) - blue;
    const long distance = dr * dr + dg * dg + db * db;
    if (best < 0 || distance < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = distance;
    }
  }
  return best;
}

std::uint32_t Rgb(int red, int green, int blue) {
  return (static_cast<std::uint32_t>(red) << 16) | (static_cast<std::uint32_t>(green) << 8) |
         static_cast<std::uint32_t>(blue);
}

struct PaletteCase {
  std::string name;
  std::vector<std::uint32_t> table;
};

std::vector<PaletteCase> Palettes() {
  std::mt19937 random(7);
  std::vector<PaletteCase> cases;
  PaletteCase noise{"random", {}};
  for (int i = 0; i < 256; ++i) noise.table.push_back(random() & 0xFFFFFF);
  cases.push_back(noise);
  // Only 40 colours, each several times and in no order: a later copy must never be chosen.
  PaletteCase copies{"duplicates", {}};
  for (int i = 0; i < 256; ++i) copies.table.push_back(noise.table[random() % 40]);
  cases.push_back(copies);
  cases.push_back({"all equal", std::vector<std::uint32_t>(256, Rgb(90, 17, 200))});
  // Colours on the line between the two lie at the same distance from both.
  cases.push_back({"two at equal distance", {Rgb(100, 100, 100), Rgb(110, 100, 100)}});
  // A lattice of step 32: the middles of its cubes lie at the same distance from eight entries,
  // and the upper entries of each pair come first in the table.
  PaletteCase lattice{"lattice, highest first", {}};
  for (int r = 7; r >= 0; --r)
    for (int g = 3; g >= 0; --g)
      for (int b = 7; b >= 0; --b) lattice.table.push_back(Rgb(r * 32 + 16, g * 64 + 32, b * 32 + 16));
  cases.push_back(lattice);
  PaletteCase grey{"grey gradient", {}};
  for (int i = 0; i < 256; ++i) grey.table.push_back(Rgb(i, i, i));
  cases.push_back(grey);
  PaletteCase red{"red gradient, darkest last", {}};
  for (int i = 255; i >= 0; --i) red.table.push_back(Rgb(i, 0, 0));
  cases.push_back(red);
  // Entries crowded round one corner and one far entry: long candidate lists near the crowd.
  PaletteCase crowd{"crowded corner", {Rgb(255, 255, 255)}};
  for (int i = 0; i < 255; ++i) crowd.table.push_back(Rgb(random() % 12, random() % 12, random() % 12));
  cases.push_back(crowd);
  cases.push_back({"sixteen entries", std::vector<std::uint32_t>(noise.table.begin(), noise.table.begin() + 16)});
  cases.push_back({"one entry", {Rgb(1, 2, 3)}});
  // The top byte of a table word is not part of the colour.
  cases.push_back({"flag bytes", {0xFF000000u | Rgb(0, 0, 0), Rgb(0, 0, 0), 0x7F000000u | Rgb(200, 200, 200)}});
  return cases;
}

// Colours whose channels take every value modulo 8 (so every offset in a cell) and reach both
// ends, then random ones, then the last of them again in the reverse order.
std::vector<std::uint32_t> Probes() {
  std::vector<std::uint32_t> probes;
  for (int r = 0; r < 256; r += 5)
    for (int g = 0; g < 256; g += 7)
      for (int b = 0; b < 256; b += 3) probes.push_back(Rgb(r, g, b));
  for (int r = 0; r < 256; r += 51)
    for (int g = 0; g < 256; g += 51) probes.push_back(Rgb(r, g, 255));
  std::mt19937 random(11);
  for (int i = 0; i < 30000; ++i) probes.push_back(random() & 0xFFFFFF);
  probes.insert(probes.end(), probes.rbegin(), probes.rbegin() + 30000);
  // Every colour of a few saturated cells, twice: cells searched often enough to keep answers.
  for (int pass = 0; pass < 2; ++pass)
    for (const std::uint32_t corner : {Rgb(248, 0, 0), Rgb(0, 248, 0), Rgb(0, 0, 248), Rgb(128, 0, 248)})
      for (std::uint32_t offset = 0; offset < 512; ++offset) {
        probes.push_back(corner + ((offset >> 6) << 16) + (((offset >> 3) & 7) << 8) + (offset & 7));
      }
  return probes;
}

TEST(PaletteMatch, AgreesWithTheSearchOfEveryEntry) {
  const std::vector<std::uint32_t> probes = Probes();
  for (const PaletteCase& c : Palettes()) {
    SCOPED_TRACE(c.name);
    PaletteMatch match(c.table);
    int wrong = 0;
    for (const std::uint32_t colour : probes) {
      const int red = static_cast<int>(colour >> 16), green = static_cast<int>((colour >> 8) & 0xFF),
                blue = static_cast<int>(colour & 0xFF);
      const int expected = PlainNearest(c.table, red, green, blue);
      const int got = match.Nearest(static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                                    static_cast<std::uint8_t>(blue));
      if (got != expected && ++wrong <= 5) {
        ADD_FAILURE() << "colour " << std::hex << colour << std::dec << ": " << got << ", not " << expected;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// Every colour of the cube, against a palette whose answers change at many cell borders.
TEST(PaletteMatch, AgreesForEveryColourOfTheCube) {
  std::vector<std::uint32_t> table;
  std::mt19937 random(3);
  for (int i = 0; i < 24; ++i) table.push_back(random() & 0xFFFFFF);
  PaletteMatch match(table);
  int wrong = 0;
  for (int r = 0; r < 256; ++r)
    for (int g = 0; g < 256; ++g)
      for (int b = 0; b < 256; ++b) {
        const int got = match.Nearest(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                      static_cast<std::uint8_t>(b));
        if (got != PlainNearest(table, r, g, b) && ++wrong <= 5) ADD_FAILURE() << r << "," << g << "," << b;
      }
  EXPECT_EQ(wrong, 0);
}

// What a match holds follows the colours it was asked: a few colours search the table and set
// nothing up, colours of one cell hold that cell, and only colours spread over thousands of cells
// hold thousands of them.
TEST(PaletteMatch, HoldsWhatTheColoursAskedNeed) {
  std::mt19937 random(5);
  std::vector<std::uint32_t> table;
  for (int i = 0; i < 256; ++i) table.push_back(random() & 0xFFFFFF);
  const auto ask = [&](const std::vector<std::uint32_t>& colours) {
    PaletteMatch match(table);
    for (const std::uint32_t c : colours) {
      match.Nearest(static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                    static_cast<std::uint8_t>(c));
    }
    return match.HeldBytes();
  };
  const std::size_t none = ask({});
  std::vector<std::uint32_t> few, oneCell, spread;
  for (std::uint32_t i = 0; i < 40; ++i) few.push_back(Rgb(static_cast<int>(i * 6), 255, static_cast<int>(i)));
  // Every colour of the cell at (64, 128, 192), four times over.
  for (int pass = 0; pass < 4; ++pass)
    for (std::uint32_t offset = 0; offset < 512; ++offset) {
      oneCell.push_back(Rgb(64 + static_cast<int>(offset >> 6), 128 + static_cast<int>((offset >> 3) & 7),
                            192 + static_cast<int>(offset & 7)));
    }
  // One colour in each of 2,048 cells.
  for (std::uint32_t k = 0; k < 2048; ++k) {
    const std::uint32_t number = k * 16 + 5;
    spread.push_back(Rgb(static_cast<int>(number >> 10) * 8, static_cast<int>((number >> 5) & 31) * 8 + 3,
                         static_cast<int>(number & 31) * 8 + 6));
  }
  EXPECT_LE(none, 2 * table.size() * sizeof(std::uint32_t));
  EXPECT_EQ(ask(few), none);
  const std::size_t cell = ask(oneCell), cells = ask(spread);
  EXPECT_LT(cell, 16 * none) << cells;
  EXPECT_GT(cells, 10 * cell);
}

TEST(PaletteMatch, AnEmptyTableHasNoEntry) {
  PaletteMatch match(std::vector<std::uint32_t>{});
  for (int i = 0; i < 100; ++i) EXPECT_EQ(match.Nearest(static_cast<std::uint8_t>(i), 0, 0), -1);
}

TEST(PaletteMatch, OfPaletteReadsThePaletteObject) {
  const PaletteEntry entries[] = {{10, 0, 0, 0}, {0, 10, 0, 0}, {10, 0, 0, 0}, {0, 0, 10, 0}};
  const HPALETTE palette = CreatePalette(entries, 4);
  PaletteMatch match = PaletteMatch::OfPalette(palette);
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    EXPECT_EQ(match.Nearest(v, 0, 0), GetNearestPaletteIndex(palette, RGB(v, 0, 0))) << i;
    EXPECT_EQ(match.Nearest(0, v, 0), GetNearestPaletteIndex(palette, RGB(0, v, 0))) << i;
    EXPECT_EQ(match.Nearest(0, 0, v), GetNearestPaletteIndex(palette, RGB(0, 0, v))) << i;
  }
  DeletePalette(palette);
  EXPECT_EQ(PaletteMatch::OfPalette(palette).Nearest(1, 2, 3), -1);
}

}  // namespace
}  // namespace vorn::gdi
