/*
 * Builds Vorbis set-up header packets bit by bit and checks the verdict, entry count and
 * table-size estimate that ProbeVorbisSetup returns for each. Bits packs fields least significant
 * bit first. BookHead, OrderedFullTree, Unordered and Lookup each append one part of a codebook,
 * in the order a book is read, and SetupPacket wraps any number of identical books between the
 * packet header and a few trailing bytes. Cases pairs each packet with the verdict it must get.
 * Two tests run those cases and compare estimates between books of different sizes.
 */
#include "media/vorbis_setup_probe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Packs values least significant bit first, as Vorbis headers are.
class Bits {
 public:
  // Each bit goes into the last byte at position count_ % 8, and a zero byte is appended whenever
  // count_ reaches a multiple of 8. For example, Put(5, 3) then Put(1, 1) on an empty packer gives
  // the single byte 0b1101.
  Bits& Put(std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i, ++count_) {
      if (count_ % 8 == 0) bytes_.push_back(0);
      if ((value >> i) & 1u) bytes_.back() |= static_cast<std::uint8_t>(1u << (count_ % 8));
    }
    return *this;
  }
  // Returns a copy; unused high bits of the last byte stay zero.
  std::vector<std::uint8_t> Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  // Counts bits written so far, not bytes.
  int count_ = 0;
};

// Number of bits needed to hold v: 0 for 0, 1 for 1, 8 for 255 and 16 for 65,535.
int ILog(std::uint64_t v) {
  int bits = 0;
  for (; v > 0; v >>= 1) ++bits;
  return bits;
}

// Only the low bits of each value are written, so an entry count of 2^24 or more would be cut to
// its low 24 bits.
void BookHead(Bits& b, int dimensions, std::uint32_t entries) { b.Put(0x564342, 24).Put(dimensions, 16).Put(entries, 24); }

// Ordered lengths of a full tree of entries = 2^n - 1: one of length n - 1, the rest n.
void OrderedFullTree(Bits& b, std::uint32_t entries) {
  const int n = ILog(entries);
  // The 5-bit field holds the first length minus one, so n - 2 starts at length n - 1. Each count
  // is read in ILog(entries still unassigned) bits: first ILog(entries), then ILog(entries - 1).
  // For 255 entries, n = 8, giving one entry of length 7 and 254 of length 8, which fill the tree
  // exactly (2/256 + 254/256).
  b.Put(1, 1).Put(n - 2, 5).Put(1, ILog(entries)).Put(entries - 1, ILog(entries - 1));
}

// Every entry 5 bits of length; sparse books flag each entry first (here every other one used).
void Unordered(Bits& b, std::uint32_t entries, bool sparse) {
  // Ordered flag 0, then the sparse flag.
  b.Put(0, 1).Put(sparse ? 1 : 0, 1);
  for (std::uint32_t i = 0; i < entries; ++i) {
    const bool used = !sparse || i % 2 == 0;
    if (sparse) b.Put(used ? 1 : 0, 1);
    // The 5-bit field holds length minus one, so every used entry gets length 4.
    if (used) b.Put(3, 5);
  }
}

// Type 0 writes only the 4-bit type. Otherwise it writes two packed 32-bit floats, the value width
// minus one in 4 bits, a zero sequence flag, and `values` multiplicands of value_bits each.
// Callers pass the count the book needs: for type 1, 3 for 81 entries of 4 dimensions; for type 2,
// entries × dimensions.
void Lookup(Bits& b, int type, std::int64_t values, int value_bits = 4) {
  b.Put(type, 4);
  if (type == 0) return;
  b.Put(0x60000000, 32).Put(0x60100000, 32).Put(value_bits - 1, 4).Put(0, 1);
  for (std::int64_t i = 0; i < values; ++i) b.Put(static_cast<std::uint64_t>(i) & ((1u << value_bits) - 1), value_bits);
}

// A set-up header of `books` codebooks each written by `book`, followed by a few bytes standing
// for the floors and the rest, which the probe does not read.
std::vector<std::uint8_t> SetupPacket(int books, const std::function<void(Bits&)>& book) {
  Bits b;
  // Packet type byte 5 followed by the six letters.
  for (char c : std::string("\x05vorbis")) b.Put(static_cast<std::uint8_t>(c), 8);
  // The book count is stored minus one in 8 bits, so 1 to 256 books fit.
  b.Put(books - 1, 8);
  for (int i = 0; i < books; ++i) book(b);
  b.Put(0xABCDEF, 24);
  return b.Bytes();
}

struct ProbeCase {
  const char* name;
  std::vector<std::uint8_t> packet;
  VorbisSetupVerdict verdict;
  std::int64_t entries;  // counted over the books read (checked for accepted set-ups)
};

std::vector<ProbeCase> Cases() {
  std::vector<ProbeCase> cases;
  // entries defaults to 0 and is only compared for accepted packets.
  const auto add = [&](const char* name, std::vector<std::uint8_t> packet, VorbisSetupVerdict verdict, std::int64_t entries = 0) {
    cases.push_back({name, std::move(packet), verdict, entries});
  };
  using V = VorbisSetupVerdict;
  add("ordered", SetupPacket(3, [](Bits& b) { BookHead(b, 1, 255); OrderedFullTree(b, 255); Lookup(b, 0, 0); }), V::kAccepted, 3 * 255);
  add("unordered", SetupPacket(1, [](Bits& b) { BookHead(b, 2, 81); Unordered(b, 81, false); Lookup(b, 0, 0); }), V::kAccepted, 81);
  // Two books × 100 declared entries gives 200, so unused sparse entries still count.
  add("sparse", SetupPacket(2, [](Bits& b) { BookHead(b, 1, 100); Unordered(b, 100, true); Lookup(b, 0, 0); }), V::kAccepted, 200);
  // 81 entries of 4 dimensions: 3 values per dimension (3^4 = 81).
  add("lookup 1", SetupPacket(1, [](Bits& b) { BookHead(b, 4, 81); Unordered(b, 81, false); Lookup(b, 1, 3); }), V::kAccepted, 81);
  // Type 2 stores one value per entry and dimension: 25 × 2 = 50 values of 3 bits.
  add("lookup 2", SetupPacket(1, [](Bits& b) { BookHead(b, 2, 25); Unordered(b, 25, false); Lookup(b, 2, 50, 3); }), V::kAccepted, 25);
  add("the largest book allowed", SetupPacket(1, [](Bits& b) { BookHead(b, 1, (1u << 16) - 1); OrderedFullTree(b, (1u << 16) - 1); Lookup(b, 0, 0); }),
      V::kAccepted, (1 << 16) - 1);

  // 65,535 entries pass and 65,537 are refused, so the per-book bound lies between them.
  add("one entry past the bound", SetupPacket(1, [](Bits& b) { BookHead(b, 1, (1u << 16) + 1); OrderedFullTree(b, (1u << 16) + 1); Lookup(b, 0, 0); }),
      V::kBookTooLarge);
  // Ordered lengths take only a few counts, so the packet stays tiny while declaring over a
  // million entries; the verdict must come from the declared count.
  add("2^20 - 1 entries in a dozen bytes", SetupPacket(2, [](Bits& b) { BookHead(b, 1, (1u << 20) - 1); OrderedFullTree(b, (1u << 20) - 1); Lookup(b, 0, 0); }),
      V::kBookTooLarge);
  // Only the two flag bits and the 24 filler bits follow the head, far short of 5 bits per entry.
  // Expecting kBookTooLarge rather than kMalformed means the bound is judged before any length is
  // read.
  add("a huge unordered book with no lengths behind it", SetupPacket(1, [](Bits& b) { BookHead(b, 1, (1u << 23) - 1); b.Put(0, 2); }), V::kBookTooLarge);
  // Each book under the bound; together past the tables' bound.
  add("many large books", SetupPacket(256, [](Bits& b) { BookHead(b, 1, (1u << 16) - 1); OrderedFullTree(b, (1u << 16) - 1); Lookup(b, 0, 0); }),
      V::kTablesTooLarge);
  // One stored value stands for 64 floats of each of 65,535 entries: 16 MiB of tables.
  add("a lookup of many dimensions", SetupPacket(1, [](Bits& b) { BookHead(b, 64, (1u << 16) - 1); OrderedFullTree(b, (1u << 16) - 1); Lookup(b, 1, 1); }),
      V::kTablesTooLarge);

  // This packet is 150 bytes: 7 header bytes, one count byte, two books of 556 bits each and 3
  // filler bytes.
  const auto real = SetupPacket(2, [](Bits& b) { BookHead(b, 4, 81); Unordered(b, 81, false); Lookup(b, 1, 3); });
  // A cut at 7 leaves no book count, a cut at 9 leaves one byte of the first book, and size - 4
  // drops the filler plus the last byte of the second book's values.
  for (const std::size_t cut : {std::size_t{7}, std::size_t{9}, real.size() / 2, real.size() - 4}) {
    add("cut short", std::vector<std::uint8_t>(real.begin(), real.begin() + static_cast<std::ptrdiff_t>(cut)), V::kMalformed);
  }
  // Only 10 of the 50 values are written; with the extra bit and the filler that is 55 bits where
  // 150 are needed.
  add("a lookup's values cut short", SetupPacket(1, [](Bits& b) { BookHead(b, 2, 25); Unordered(b, 25, false); Lookup(b, 2, 10, 3); b.Put(0, 1); }),
      V::kMalformed);
  add("lookup type 3", SetupPacket(1, [](Bits& b) { BookHead(b, 1, 4); Unordered(b, 4, false); b.Put(3, 4); }), V::kMalformed);
  add("no sync", SetupPacket(1, [](Bits& b) { b.Put(0x564343, 24).Put(1, 16).Put(4, 24); Unordered(b, 4, false); Lookup(b, 0, 0); }), V::kMalformed);
  add("no dimensions", SetupPacket(1, [](Bits& b) { BookHead(b, 0, 4); Unordered(b, 4, false); Lookup(b, 0, 0); }), V::kMalformed);
  // 8 entries and a first length of 3; the count, read in ILog(8) = 4 bits, is 9, more entries
  // than the book has.
  add("ordered lengths past the entries",
      SetupPacket(1, [](Bits& b) { BookHead(b, 1, 8); b.Put(1, 1).Put(2, 5).Put(9, 4); Lookup(b, 0, 0); }), V::kMalformed);
  // The first length is 31. Four zero counts each raise the length by one, to 35, beyond 32 bits,
  // without assigning any entry.
  add("ordered lengths past 32 bits", SetupPacket(1, [](Bits& b) {
        BookHead(b, 1, 8);
        b.Put(1, 1).Put(30, 5);
        for (int i = 0; i < 4; ++i) b.Put(0, 4);
        Lookup(b, 0, 0);
      }),
      V::kMalformed);
  std::vector<std::uint8_t> ident = real;
  // Type byte 1 in place of the set-up header's 5.
  ident[0] = 1;
  add("an identification header", ident, V::kMalformed);
  return cases;
}

TEST(VorbisSetupProbe, ReadsEachWayOfStoringABookAndRefusesWhatLibvorbisWouldBuildTooLargeOrCannotRead) {
  for (const ProbeCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const VorbisSetupEstimate estimate = ProbeVorbisSetup(c.packet);
    EXPECT_EQ(estimate.verdict, c.verdict);
    if (c.verdict == VorbisSetupVerdict::kAccepted) {
      EXPECT_EQ(estimate.entries, c.entries);
      // Every accepted estimate must be positive and within kMaxVorbisSetupTableBytes.
      EXPECT_GT(estimate.table_bytes, 0);
      EXPECT_LE(estimate.table_bytes, kMaxVorbisSetupTableBytes);
    }
  }
}

// The estimate grows with what libvorbis builds: entries, and a float per entry and dimension for
// a lookup.
TEST(VorbisSetupProbe, TheEstimateGrowsWithEntriesAndLookupFloats) {
  const auto plain = [](std::uint32_t entries) {
    return ProbeVorbisSetup(SetupPacket(1, [&](Bits& b) { BookHead(b, 1, entries); OrderedFullTree(b, entries); Lookup(b, 0, 0); })).table_bytes;
  };
  // The 65,280 extra entries must add at least 16 bytes each.
  EXPECT_GE(plain(65535) - plain(255), (65535 - 255) * 16);
  const std::int64_t with_lookup =
      ProbeVorbisSetup(SetupPacket(1, [](Bits& b) { BookHead(b, 8, 6561); OrderedFullTree(b, 6561); Lookup(b, 1, 3); })).table_bytes;
  const std::int64_t without =
      ProbeVorbisSetup(SetupPacket(1, [](Bits& b) { BookHead(b, 8, 6561); OrderedFullTree(b, 6561); Lookup(b, 0, 0); })).table_bytes;
  // 6,561 = 3^8 entries of 8 dimensions. The lookup must add at least a 4-byte float per entry and
  // dimension, which is 209,952 bytes.
  EXPECT_GE(with_lookup - without, 6561 * 8 * 4);
}

}  // namespace
}  // namespace vorn
