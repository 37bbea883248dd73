/*
 * Finds the palette index whose colour is nearest to an RGB value by squared distance, with the
 * lowest index winning ties. The first kPlainSearches lookups, and every lookup in a table of
 * kUnknown or more entries, scan the whole table. After that, Prepare drops duplicate colours and
 * splits the RGB cube into cells. On first use, each cell lists only the entries that could be
 * nearest to some colour inside it. Cells searched often get a per-colour answer array, and the
 * previous query's answer is remembered in lastColour_ and lastIndex_.
 */
#include "platform/gdi/palette_match.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace vorn::gdi {

namespace {

// Shift 16 gives red, 8 gives green and 0 gives blue of a 0xRRGGBB value.
int Channel(std::uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

// The least and the greatest squared distance from value to the span [low, high] on one channel.
void SpanDistances(int value, int low, int high, long& least, long& greatest) {
  // For value 10 and span [32, 63], below is 22 and far is 53, adding 484 to least and 2809 to
  // greatest.
  const long below = value < low ? low - value : (value > high ? value - high : 0);
  const long far = std::max(value - low, high - value);
  least += below * below;
  greatest += far * far;
}

}  // namespace

PaletteMatch::PaletteMatch(std::span<const std::uint32_t> table) : table_(table.begin(), table.end()) {
  // Masking off the top byte keeps it out of distances and out of duplicate detection.
  for (std::uint32_t& colour : table_) colour &= 0xFFFFFF;
}

PaletteMatch PaletteMatch::OfPalette(HPALETTE palette) {
  // Negative counts from either palette call are treated as zero entries.
  std::vector<PaletteEntry> entries(static_cast<std::size_t>(std::max(GetPaletteEntryCount(palette), 0)));
  entries.resize(static_cast<std::size_t>(
      std::max(GetPaletteEntries(palette, 0, static_cast<int>(entries.size()), entries.data()), 0)));
  std::vector<std::uint32_t> table;
  table.reserve(entries.size());
  for (const PaletteEntry& e : entries) {
    table.push_back((std::uint32_t{e.red} << 16) | (std::uint32_t{e.green} << 8) | e.blue);
  }
  return PaletteMatch(table);
}

// A strict < keeps the earliest index among equal distances.
int PaletteMatch::SearchTable(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const {
  int best = 0;
  long bestDistance = -1;
  for (std::size_t i = 0; i < table_.size(); ++i) {
    const long dr = Channel(table_[i], 16) - red, dg = Channel(table_[i], 8) - green,
               db = Channel(table_[i], 0) - blue;
    const long distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<int>(i);
    }
  }
  return best;
}

void PaletteMatch::Prepare() {
  // A later copy of an earlier colour never wins a tie.
  std::vector<std::pair<std::uint32_t, int>> sorted;
  sorted.reserve(table_.size());
  for (std::size_t i = 0; i < table_.size(); ++i) sorted.emplace_back(table_[i], static_cast<int>(i));
  // Sorting by (colour, index) puts the lowest index of each colour first, so only later copies
  // are marked. Entries keep table order, so the candidate search breaks ties exactly as
  // SearchTable does.
  std::sort(sorted.begin(), sorted.end());
  std::vector<bool> copy(table_.size());
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i].first == sorted[i - 1].first) copy[static_cast<std::size_t>(sorted[i].second)] = true;
  }
  for (std::size_t i = 0; i < table_.size(); ++i) {
    if (copy[i]) continue;
    entries_.push_back(table_[i]);
    indices_.push_back(static_cast<int>(i));
  }
  least_.resize(entries_.size());
  // A zero column means no cells have been made for that red-green pair.
  columns_.assign(kCellsPerSide * kCellsPerSide, 0);
  prepared_ = true;
}

PaletteMatch::Cell& PaletteMatch::CellOf(std::uint32_t number) {
  // The top bits of number select the red-green column. The column stores a 1-based block number,
  // so 0 can mean "unmade". A block of kCellsPerSide cells, indexed by the blue part, is added at
  // once.
  std::uint16_t& column = columns_[number >> (8 - kCellBits)];
  if (column == 0) {
    cells_.resize(cells_.size() + kCellsPerSide);
    column = static_cast<std::uint16_t>(cells_.size() / kCellsPerSide);
  }
  Cell& cell = cells_[(column - 1u) * kCellsPerSide + (number & (kCellsPerSide - 1))];
  // A listed cell has a candidate at least.
  if (cell.count == 0) ListCandidates(cell, number);
  return cell;
}

void PaletteMatch::ListCandidates(Cell& cell, std::uint32_t number) {
  const int side = 1 << kCellBits;
  const int cellMask = kCellsPerSide - 1;
  // Lowest channel value of the cell on each axis: the cell coordinate times its side.
  const int low[3] = {static_cast<int>(number >> (2 * (8 - kCellBits))) * side,
                      static_cast<int>((number >> (8 - kCellBits)) & cellMask) * side,
                      static_cast<int>(number & cellMask) * side};
  // Every colour of the cell lies within `bound` of the entry whose farthest corner is nearest,
  // so an entry whose nearest point of the cell is farther than that is never the answer.
  long bound = -1;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    long near = 0, far = 0;
    SpanDistances(Channel(entries_[i], 16), low[0], low[0] + side - 1, near, far);
    SpanDistances(Channel(entries_[i], 8), low[1], low[1] + side - 1, near, far);
    SpanDistances(Channel(entries_[i], 0), low[2], low[2] + side - 1, near, far);
    least_[i] = near;
    if (bound < 0 || far < bound) bound = far;
  }
  cell.first = static_cast<std::uint32_t>(candidates_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // Using <= keeps entries that tie with the bound. Candidates are appended in entry order, and
    // each cell owns the contiguous slice [first, first + count) of candidates_.
    if (least_[i] <= bound) candidates_.push_back({entries_[i], indices_[i]});
  }
  cell.count = static_cast<std::uint32_t>(candidates_.size() - cell.first);
}

int PaletteMatch::Nearest(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  if (table_.empty()) return -1;
  const std::uint32_t colour = (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | blue;
  if (colour == lastColour_) return lastIndex_;
  lastColour_ = colour;
  // Answers are stored as uint16_t with kUnknown as the unset marker, so a table of kUnknown or
  // more entries always uses the plain search.
  if (plainSearches_ < kPlainSearches || table_.size() >= kUnknown) {
    if (plainSearches_ < kPlainSearches) ++plainSearches_;
    lastIndex_ = SearchTable(red, green, blue);
    return lastIndex_;
  }
  if (!prepared_) Prepare();
  const std::uint32_t number = ((std::uint32_t{red} >> kCellBits) << (2 * (8 - kCellBits))) |
                               ((std::uint32_t{green} >> kCellBits) << (8 - kCellBits)) |
                               (std::uint32_t{blue} >> kCellBits);
  Cell& cell = CellOf(number);
  // Answers are kept only for a cell searched as many times as it has colours: a picture of
  // colours that never come back would pay for the memory and gain nothing.
  const bool keep = cell.count > kShortList &&
                    (cell.answers >= 0 || ++cell.searches >= static_cast<std::uint32_t>(kColoursPerCell));
  if (!keep) {
    lastIndex_ = SearchCandidates(cell, red, green, blue);
    return lastIndex_;
  }
  if (cell.answers < 0) {
    cell.answers = static_cast<std::int32_t>(answers_.size());
    answers_.resize(answers_.size() + kColoursPerCell, kUnknown);
  }
  const int mask = (1 << kCellBits) - 1;
  // Packs the low kCellBits bits of red, green and blue, in that order, into the colour's slot
  // within the cell.
  const int inCell = (((((red & mask) << kCellBits) | (green & mask)) << kCellBits) | (blue & mask));
  std::uint16_t& answer = answers_[static_cast<std::size_t>(cell.answers) + static_cast<std::size_t>(inCell)];
  if (answer == kUnknown) answer = static_cast<std::uint16_t>(SearchCandidates(cell, red, green, blue));
  lastIndex_ = answer;
  return lastIndex_;
}

// Counts capacities, so reserved but unused space is included. The object itself is not counted.
std::size_t PaletteMatch::HeldBytes() const {
  return table_.capacity() * sizeof(std::uint32_t) + entries_.capacity() * sizeof(std::uint32_t) +
         indices_.capacity() * sizeof(int) + least_.capacity() * sizeof(long) + cells_.capacity() * sizeof(Cell) +
         columns_.capacity() * sizeof(std::uint16_t) + candidates_.capacity() * sizeof(Candidate) +
         answers_.capacity() * sizeof(std::uint16_t);
}

int PaletteMatch::SearchCandidates(const Cell& cell, std::uint8_t red, std::uint8_t green, std::uint8_t blue) const {
  int best = 0;
  // The largest possible distance is 3 × 255² = 195075.
  int bestDistance = 0x7FFFFFFF;  // above any distance in the cube
  const Candidate* candidate = candidates_.data() + cell.first;
  for (std::uint32_t k = 0; k < cell.count; ++k, ++candidate) {
    const int dr = Channel(candidate->colour, 16) - red, dg = Channel(candidate->colour, 8) - green,
              db = Channel(candidate->colour, 0) - blue;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      // Returns the table index, not the position in entries_.
      best = candidate->index;
    }
  }
  return best;
}

}  // namespace vorn::gdi
