#include "foundation/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string_view>
#include <vector>

#include "foundation/archive.h"
#include "foundation/big_stream.h"
#include "foundation/stream.h"

namespace vorn {
namespace {

// The standard check value of CRC-32, and what the archives' stream CRC gives for the same bytes,
// in memory and through a stream it reads in pieces, at sizes around a piece.
TEST(Crc32, MatchesTheCheckValueAndTheArchiveStreamCrc) {
  constexpr std::string_view kCheck = "123456789";
  EXPECT_EQ(Crc32(std::span(reinterpret_cast<const std::uint8_t*>(kCheck.data()), kCheck.size())), 0xCBF43926u);
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1} << 20, (std::size_t{1} << 20) + 3}) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
    TMemoryStream stream(bytes);
    EXPECT_EQ(Crc32(bytes), ArchiveCRC(stream)) << size;
    TZkBigMemoryStream pieces;
    pieces.WriteBuffer(bytes.data(), bytes.size());
    EXPECT_EQ(Crc32(bytes), ArchiveCRC(pieces)) << size;
    EXPECT_EQ(pieces.Position(), static_cast<std::int64_t>(size));
  }
}

// Bytes given in parts give the CRC of them whole, which is zlib's.
TEST(Crc32, OfBytesInPartsIsZlibsOfThemWhole) {
  std::vector<std::uint8_t> bytes((std::size_t{1} << 20) + 77);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>((i * 7919) >> 3);
  const auto zlib = static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
  for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{4096} + 5, bytes.size()}) {
    const std::span<const std::uint8_t> all(bytes);
    EXPECT_EQ(Crc32(Crc32(0, all.first(cut)), all.subspan(cut)), zlib) << cut;
  }
}

}  // namespace
}  // namespace vorn
