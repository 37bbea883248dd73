#pragma once

#include <cstddef>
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
// each colour's answer is kept once found. What it holds grows with what it is asked: the first
// colours are searched plainly, so a small picture or a fill sets nothing up, and cells are made
// a column of the cube at a time, for the columns colours fell in.
class PaletteMatch {
 public:
  // 0x00RRGGBB words (the top byte is ignored), as many as the table uses.
  explicit PaletteMatch(std::span<const std::uint32_t> table);
  // The palette object's entries; none for an unknown handle.
  static PaletteMatch OfPalette(HPALETTE palette);

  // -1 for an empty table.
  int Nearest(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

  // The bytes its tables hold now (the copy of the colour table included).
  std::size_t HeldBytes() const;

 private:
  struct Cell {
    std::uint32_t first = 0;  // into candidates_
    std::uint32_t count = 0;  // 0 until listed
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
  // Cell `number`, listed first if no colour fell in it before.
  Cell& CellOf(std::uint32_t number);
  void ListCandidates(Cell& cell, std::uint32_t number);

  static constexpr int kCellBits = 3;
  static constexpr int kCellsPerSide = 256 >> kCellBits;
  static constexpr int kColoursPerCell = 1 << (3 * kCellBits);
  // A plain search costs the table; a cell's first colour about twice that.
  static constexpr int kPlainSearches = 64;
  static constexpr std::uint32_t kShortList = 16;
  // Also the size from which a table is only searched plainly (no real palette comes near).
  static constexpr std::uint16_t kUnknown = 0xFFFF;

  std::vector<std::uint32_t> table_;
  int plainSearches_ = 0;

  bool prepared_ = false;
  std::vector<std::uint32_t> entries_;  // each distinct colour once, at its lowest index
  std::vector<int> indices_;            // the table index of each of entries_
  std::vector<long> least_;             // ListCandidates' scratch, one per entry
  // For each column of cells (one red and one green step of the cube), 0 until a colour fell in
  // it, then its block's number + 1: cells_ holds a block of cells for each such column.
  std::vector<std::uint16_t> columns_;
  std::vector<Cell> cells_;
  std::vector<Candidate> candidates_;   // in index order per cell
  std::vector<std::uint16_t> answers_;  // kUnknown until found; for cells of long lists only
  std::uint32_t lastColour_ = 0xFFFFFFFF;
  int lastIndex_ = -1;
};

}  // namespace vorn::gdi
