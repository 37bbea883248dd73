#include "foundation/crc32.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vorn
