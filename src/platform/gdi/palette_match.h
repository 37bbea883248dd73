#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/gdi/gdi.h"

namespace vorn::gdi {

// The nearest entry of one colour table for many colours, by the rule of NearestColorTableIndex
// (least squared RGB distance, lowest index on ties), with a cost per colour that does not grow
// with the table: the colour cube is cut into cells of 8 x 8 x 8, each cell lists (when a colour
// first falls in it) the entries that can be nearest to some colour inside it, and where that list
// is long (a grey ramp seen from saturated colours) and the cell's colours come again and again,
// each colour's answer is kept once found. The first few colours are searched plainly, so a fill
// of one colour sets nothing up.
class PaletteMatch {
 public:
  // 0x00RRGGBB words (the top byte is ignored), as many as the table uses.
  explicit PaletteMatch(std::span<const std::uint32_t> table);
  // The palette object's entries; none for an unknown handle.
  static PaletteMatch OfPalette(HPALETTE palette);

  // -1 for an empty table.
  int Nearest(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

 private:
  struct Cell {
    std::uint32_t first = 0;  // into candidates_
    std::uint32_t count = 0;
    bool listed = false;
    std::uint32_t searches = 0;
    std::int32_t answers = -1;  // into answers_, a block of kColoursPerCell
  };
  struct Candidate {
    std::uint32_t colour;
    int index;  // in the table
  };

  int SearchTable(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const;
  int SearchCandidates(const Cell& cell, std::uint8_t red, std::uint8_t green, std::uint8_t blue) const;
  void Prepare();
  void ListCandidates(Cell& cell, int redCell, int greenCell, int blueCell);

  static constexpr int kCellBits = 3;
  static constexpr int kCellsPerSide = 256 >> kCellBits;
  static constexpr int kColoursPerCell = 1 << (3 * kCellBits);
  static constexpr int kPlainSearches = 64;
  static constexpr std::uint32_t kShortList = 16;
  // Also the size from which a table is only searched plainly (no real palette comes near).
  static constexpr std::uint16_t kUnknown = 0xFFFF;

  std::vector<std::uint32_t> table_;
  int plainSearches_ = 0;

  std::vector<std::uint32_t> entries_;  // each distinct colour once, at its lowest index
  std::vector<int> indices_;            // the table index of each of entries_
  std::vector<Cell> cells_;
  std::vector<Candidate> candidates_;  // in index order per cell
  std::vector<std::uint16_t> answers_;  // kUnknown until found; for cells of long lists only
  std::uint32_t lastColour_ = 0xFFFFFFFF;
  int lastIndex_ = -1;
};

}  // namespace vorn::gdi
