#pragma once

// Which pixels of a map image's regions lie within its pictures, walked once and kept. A hover
// change fills its masks from the kept bits: a polygon whose walk sorts millions of crossings is
// walked at its first hover, not again at each change a mouse makes.

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

#include "graphics/region.h"

namespace vorn {

// The pixels of a region in the rows [0, height) and the columns [0, width): one bit a pixel of the
// part of its box inside them.
class TRegionCoverage {
 public:
  // Walks the region once. One that costs too much to walk (TRegion::kMaxSpanCrossings) covers
  // nothing and is not Walked().
  TRegionCoverage(const TRegion& region, std::int32_t width, std::int32_t height);

  bool Walked() const { return walked_; }
  // Calls visit(y, x0, x1) for each run of covered pixels, row by row, left to right: the pixels
  // the region's own walk visits, runs that touch joined.
  void ForEachSpan(const TRegion::TSpanVisitor& visit) const;
  std::size_t BitBytes() const { return bits_.capacity() * sizeof(std::uint64_t); }

  // For tests: the coverages walked in this process so far.
  static std::int64_t Walks();

 private:
  bool walked_ = true;
  // The part of the box the bits cover, row after row.
  std::int32_t left_ = 0, top_ = 0, columns_ = 0, rows_ = 0;
  std::vector<std::uint64_t> bits_;
};

class TKeptCoverages;

// Coverages kept for the regions of every file, within one budget: the least recently used go
// first. Their bytes are held like any other (the memory gate counts them); the budget keeps a user
// who hovers region after region of a large picture from holding more than it.
class TCoveragePool {
 public:
  explicit TCoveragePool(std::size_t budget_bytes) : budget_(budget_bytes) {}
  TCoveragePool(const TCoveragePool&) = delete;
  TCoveragePool& operator=(const TCoveragePool&) = delete;

  std::size_t KeptBytes() const { return bytes_; }
  std::size_t KeptCount() const { return entries_.size(); }

  // The player's pool: kKeptCoverageBytes.
  static TCoveragePool& Shared();

 private:
  friend class TKeptCoverages;
  struct TKey {
    int index;
    std::int32_t width, height;
    bool operator==(const TKey&) const = default;
  };
  struct TKeyHash {
    std::size_t operator()(const TKey& key) const;
  };
  struct TEntry {
    TKeptCoverages* owner;
    TKey key;
    TRegionCoverage coverage;
  };

  // Most recently used first.
  std::list<TEntry> entries_;
  std::size_t bytes_ = 0;
  std::size_t budget_;
};

// Some 870 regions the size of a picture of 640 x 480; 3 of the largest a component may show
// (kMaxComponentPixels).
inline constexpr std::size_t kKeptCoverageBytes = std::size_t{32} << 20;

// The coverages of one region file's regions, kept in a pool while the file is held.
class TKeptCoverages {
 public:
  explicit TKeptCoverages(TCoveragePool& pool = TCoveragePool::Shared()) : pool_(pool) {}
  ~TKeptCoverages();
  TKeptCoverages(const TKeptCoverages&) = delete;
  TKeptCoverages& operator=(const TKeptCoverages&) = delete;

  // The coverage of region `index` (which is `region`) at width x height: walked at the first call,
  // found again while the pool keeps it. Valid until the next call on any keeper of the pool.
  const TRegionCoverage& Coverage(int index, const TRegion& region, std::int32_t width, std::int32_t height);

 private:
  using TIterator = std::list<TCoveragePool::TEntry>::iterator;
  TCoveragePool& pool_;
  std::unordered_map<TCoveragePool::TKey, TIterator, TCoveragePool::TKeyHash> kept_;
};

}  // namespace vorn
