/*
 * Builds a bitmap of which pixels of a region lie inside a picture, replays it as spans, and keeps
 * such bitmaps in one shared least-recently-used pool. The constructor walks the region's spans
 * once into bits packed row after row. ForEachSpan turns those bits back into runs by searching
 * for the next set bit and then the next clear bit. TKeptCoverages::Coverage looks a key up in its
 * own map of list iterators: a hit moves the entry to the front of the pool's list, and a miss
 * walks a new coverage, counts its bytes and evicts from the back of the list. Eviction reaches
 * other keepers' maps through each entry's owner.
 */
#include "components/region_coverage.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace vorn {

namespace {

constexpr std::size_t kCoverageWordBits = 64;

std::int64_t coverage_walks = 0;

// Bits run on from row to row (no row starts a word): a picture one pixel wide would otherwise
// take a word a pixel.
void SetCoverageBits(std::vector<std::uint64_t>& bits, std::size_t from, std::size_t to) {
  while (from < to) {
    // Example: from=60, to=70 sets bits 60..63 of word 0 (shift 60, count 4, run 0xF), then bits
    // 0..5 of word 1 (shift 0, count 6, run 0x3F).
    const std::size_t shift = from % kCoverageWordBits;
    const std::size_t count = std::min(kCoverageWordBits - shift, to - from);
    // A full word is written as all ones, because shifting by 64 bits is undefined.
    const std::uint64_t run = count == kCoverageWordBits ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
    bits[from / kCoverageWordBits] |= run << shift;
    from += count;
  }
}

// The first bit in [from, to) that is `set`, or `to`.
std::size_t NextCoverageBit(const std::vector<std::uint64_t>& bits, std::size_t from, std::size_t to, bool set) {
  while (from < to) {
    std::uint64_t word = bits[from / kCoverageWordBits];
    if (!set) word = ~word;
    word >>= from % kCoverageWordBits;
    // countr_zero gives the offset of the bit within the shifted word. The result is capped at
    // `to` because the word may hold bits past the range, including the padding bits past the last
    // pixel, which read as set once inverted.
    if (word != 0) return std::min(to, from + static_cast<std::size_t>(std::countr_zero(word)));
    // Nothing is found in this word, so the search goes on from the start of the next word.
    from = (from / kCoverageWordBits + 1) * kCoverageWordBits;
  }
  return to;
}

// What an entry holds beside its bits: the entry, its list node and its key in the file's index.
constexpr std::size_t kCoverageEntryBytes = 128;

}  // namespace

TRegionCoverage::TRegionCoverage(const TRegion& region, std::int32_t width, std::int32_t height) {
  ++coverage_walks;
  const TRect box = region.Box();
  left_ = std::max(box.left, 0);
  top_ = std::max(box.top, 0);
  const std::int32_t right = std::min(box.right, width);
  const std::int32_t bottom = std::min(box.bottom, height);
  // An empty or wholly clipped region keeps walked_ true and zero rows and columns, so ForEachSpan
  // visits nothing.
  if (region.IsEmpty() || left_ >= right || top_ >= bottom) return;
  columns_ = right - left_;
  rows_ = bottom - top_;
  const std::size_t count = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
  // One bit per pixel, rounded up to whole words. Example: 100 columns x 3 rows = 300 bits = 5
  // words.
  bits_.assign((count + kCoverageWordBits - 1) / kCoverageWordBits, 0);
  walked_ = region.ForEachSpan(top_, bottom, width, [&](std::int32_t y, std::int32_t x0, std::int32_t x1) {
    x0 = std::max(x0, left_);
    x1 = std::min(x1, right);
    // Spans outside the clipped box are dropped, so the row offsets below stay within bits_.
    if (y < top_ || y >= bottom || x0 >= x1) return;
    const std::size_t row = static_cast<std::size_t>(y - top_) * static_cast<std::size_t>(columns_);
    SetCoverageBits(bits_, row + static_cast<std::size_t>(x0 - left_), row + static_cast<std::size_t>(x1 - left_));
  });
  // Assigning an empty vector releases the capacity, so BitBytes() reports zero for a coverage
  // that was not walked. Zero rows make ForEachSpan visit nothing.
  if (!walked_) {
    bits_ = {};
    rows_ = columns_ = 0;
  }
}

void TRegionCoverage::ForEachSpan(const TRegion::TSpanVisitor& visit) const {
  const auto columns = static_cast<std::size_t>(columns_);
  for (std::int32_t y = 0; y < rows_; ++y) {
    const std::size_t start = static_cast<std::size_t>(y) * columns;
    const std::size_t end = start + columns;
    std::size_t at = NextCoverageBit(bits_, start, end, true);
    while (at < end) {
      const std::size_t past = NextCoverageBit(bits_, at, end, false);
      // Bit offsets within the row are turned back into picture coordinates by adding the box's
      // origin.
      visit(top_ + y, left_ + static_cast<std::int32_t>(at - start), left_ + static_cast<std::int32_t>(past - start));
      at = NextCoverageBit(bits_, past, end, true);
    }
  }
}

std::int64_t TRegionCoverage::Walks() { return coverage_walks; }

TCoveragePool& TCoveragePool::Shared() {
  // Never taken apart: map images a static outlives may still give their coverages back.
  static TCoveragePool& pool = *new TCoveragePool(kKeptCoverageBytes);
  return pool;
}

// Multiplying and xoring mixes all three fields, so keys that differ only in width or height
// usually hash differently. Equal keys always give equal hashes, as operator== needs.
std::size_t TCoveragePool::TKeyHash::operator()(const TKey& key) const {
  std::size_t hash = std::hash<int>{}(key.index);
  hash = hash * 1000003u ^ std::hash<std::int32_t>{}(key.width);
  return hash * 1000003u ^ std::hash<std::int32_t>{}(key.height);
}

TKeptCoverages::~TKeptCoverages() {
  for (const auto& [key, entry] : kept_) {
    // Each entry this keeper owns leaves the pool together with its bytes, so no entry is left in
    // the list with a dangling owner.
    pool_.bytes_ -= entry->coverage.BitBytes() + kCoverageEntryBytes;
    pool_.entries_.erase(entry);
  }
}

const TRegionCoverage& TKeptCoverages::Coverage(int index, const TRegion& region, std::int32_t width,
                                                std::int32_t height) {
  const TCoveragePool::TKey key{index, width, height};
  std::list<TCoveragePool::TEntry>& entries = pool_.entries_;
  if (const auto found = kept_.find(key); found != kept_.end()) {
    // splice moves the node to the front without invalidating iterators, so the iterators stored
    // in every keeper's map stay valid.
    entries.splice(entries.begin(), entries, found->second);
    return found->second->coverage;
  }
  entries.push_front(TCoveragePool::TEntry{this, key, TRegionCoverage(region, width, height)});
  try {
    kept_.emplace(key, entries.begin());
  } catch (...) {
    entries.pop_front();
    throw;
  }
  pool_.bytes_ += entries.front().coverage.BitBytes() + kCoverageEntryBytes;
  // The newest stays even alone past the budget: it is drawn with now.
  while (pool_.bytes_ > pool_.budget_ && entries.size() > 1) {
    // The oldest entry may belong to another keeper. It is erased from that keeper's map through
    // its owner before the node goes, because the map holds an iterator to the node.
    TCoveragePool::TEntry& oldest = entries.back();
    pool_.bytes_ -= oldest.coverage.BitBytes() + kCoverageEntryBytes;
    oldest.owner->kept_.erase(oldest.key);
    entries.pop_back();
  }
  // Eviction stops at one entry and only takes from the back, so the front is still the entry
  // found or made by this call.
  return entries.front().coverage;
}

}  // namespace vorn
