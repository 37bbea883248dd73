#include "media/vorbis_setup_probe.h"

#include <cmath>
#include <cstring>

namespace vorn {
namespace {

// Least significant bit first, as Vorbis packs its headers. A read past the packet's end fails and
// every read after it fails too.
class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool Read(int bits, std::uint32_t& value) {
    if (failed_ || bits < 0 || bits > 32 || !Skip(bits)) return false;
    value = 0;
    std::int64_t at = position_ - bits;
    for (int i = 0; i < bits; ++i, ++at) {
      const std::uint32_t bit = (bytes_[static_cast<std::size_t>(at >> 3)] >> (at & 7)) & 1u;
      value |= bit << i;
    }
    return true;
  }

  bool Skip(std::int64_t bits) {
    if (failed_ || bits < 0 || bits > Left()) {
      failed_ = true;
      return false;
    }
    position_ += bits;
    return true;
  }

 private:
  std::int64_t Left() const { return static_cast<std::int64_t>(bytes_.size()) * 8 - position_; }

  std::span<const std::uint8_t> bytes_;
  std::int64_t position_ = 0;
  bool failed_ = false;
};

int ILog(std::int64_t v) {
  int bits = 0;
  for (; v > 0; v >>= 1) ++bits;
  return bits;
}

// The largest v with v^dimensions <= entries: the values a lookup of type 1 stores.
std::int64_t Lookup1Values(std::int64_t entries, std::int64_t dimensions) {
  if (entries < 1) return 0;
  const auto fits = [&](std::int64_t v) {
    if (v <= 1) return true;
    std::int64_t product = 1;
    for (std::int64_t d = 0; d < dimensions; ++d) {
      product *= v;
      if (product > entries) return false;
    }
    return true;
  };
  auto v = static_cast<std::int64_t>(std::llround(std::pow(static_cast<double>(entries), 1.0 / static_cast<double>(dimensions))));
  while (v > 1 && !fits(v)) --v;
  while (fits(v + 1)) ++v;
  return v;
}

// What libvorbis takes for a book: a length byte, codeword, index, sorted length and, while it
// builds the tables, a scratch word and a stack pointer per entry; a float per entry and dimension
// for a lookup; a long per stored value; the book's fixed parts and its first-lookup table.
constexpr std::int64_t kTableBytesPerEntry = 24;
constexpr std::int64_t kTableBytesPerBook = 2048;

}  // namespace

VorbisSetupEstimate ProbeVorbisSetup(std::span<const std::uint8_t> packet) {
  VorbisSetupEstimate estimate;
  constexpr std::uint8_t kSetupTag[] = {5, 'v', 'o', 'r', 'b', 'i', 's'};
  if (packet.size() < sizeof kSetupTag || std::memcmp(packet.data(), kSetupTag, sizeof kSetupTag) != 0) return estimate;
  BitReader bits(packet.subspan(sizeof kSetupTag));
  std::uint32_t count = 0;
  if (!bits.Read(8, count)) return estimate;
  for (std::uint32_t book = 0; book <= count; ++book) {
    std::uint32_t sync = 0, dimensions = 0, entries = 0, ordered = 0;
    if (!bits.Read(24, sync) || sync != 0x564342 || !bits.Read(16, dimensions) || !bits.Read(24, entries) ||
        !bits.Read(1, ordered)) {
      return estimate;
    }
    // libvorbis refuses these as well.
    if (dimensions == 0 || ILog(dimensions) + ILog(entries) > 24) return estimate;
    if (entries > kMaxVorbisBookEntries) {
      estimate.verdict = VorbisSetupVerdict::kBookTooLarge;
      return estimate;
    }
    if (ordered != 0) {
      std::uint32_t first = 0;
      if (!bits.Read(5, first)) return estimate;
      std::int64_t length = std::int64_t{first} + 1;
      for (std::int64_t i = 0; i < entries; ++length) {
        std::uint32_t run = 0;
        if (!bits.Read(ILog(entries - i), run) || length > 32 || run > entries - i) return estimate;
        i += run;
      }
    } else {
      std::uint32_t sparse = 0;
      if (!bits.Read(1, sparse)) return estimate;
      for (std::uint32_t i = 0; i < entries; ++i) {
        std::uint32_t used = 1, length = 0;
        if ((sparse != 0 && !bits.Read(1, used)) || (used != 0 && !bits.Read(5, length))) return estimate;
      }
    }
    std::uint32_t lookup = 0;
    if (!bits.Read(4, lookup) || lookup > 2) return estimate;
    std::int64_t values = 0;
    std::int64_t bytes = kTableBytesPerBook + std::int64_t{entries} * kTableBytesPerEntry;
    if (lookup != 0) {
      std::uint32_t minimum = 0, delta = 0, value_bits = 0, sequence = 0;
      if (!bits.Read(32, minimum) || !bits.Read(32, delta) || !bits.Read(4, value_bits) || !bits.Read(1, sequence)) {
        return estimate;
      }
      values = lookup == 1 ? Lookup1Values(entries, dimensions) : std::int64_t{entries} * dimensions;
      if (!bits.Skip(values * (std::int64_t{value_bits} + 1))) return estimate;
      bytes += values * 8 + std::int64_t{entries} * dimensions * 4;
    }
    ++estimate.books;
    estimate.entries += entries;
    estimate.table_bytes += bytes;
    if (estimate.table_bytes > kMaxVorbisSetupTableBytes) {
      estimate.verdict = VorbisSetupVerdict::kTablesTooLarge;
      return estimate;
    }
  }
  estimate.verdict = VorbisSetupVerdict::kAccepted;
  return estimate;
}

}  // namespace vorn
