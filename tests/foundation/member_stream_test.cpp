#include "foundation/member_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "foundation/big_stream.h"
#include "foundation/errors.h"
#include "foundation/zlib_stream.h"

namespace vorn {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kPiece = TMemberStream::kPieceBytes;

Bytes Content(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 131) ^ (i >> 11));
  return bytes;
}

Bytes Packed(const Bytes& content) {
  uLongf size = compressBound(static_cast<uLong>(content.size()));
  Bytes packed(size);
  EXPECT_EQ(compress2(packed.data(), &size, content.data(), static_cast<uLong>(content.size()), 6), Z_OK);
  packed.resize(size);
  return packed;
}

std::uint32_t ZlibCrc(const Bytes& bytes) {
  return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

// The stored bytes inside an archive's data, with other bytes before and after them.
struct Member {
  TZkBigMemoryStream data;
  std::uint64_t offset = 13;
  std::uint64_t size = 0;

  explicit Member(const Bytes& stored) : size(stored.size()) {
    const Bytes around(offset, 0xEE);
    data.WriteBuffer(around.data(), around.size());
    data.WriteBuffer(stored.data(), stored.size());
    data.WriteBuffer(around.data(), around.size());
  }
};

Bytes ReadAll(TStream& stream, std::size_t step) {
  Bytes got;
  Bytes piece(step);
  while (const std::size_t n = stream.Read(piece.data(), piece.size())) got.insert(got.end(), piece.begin(), piece.begin() + n);
  return got;
}

// Each way a parser reads an entry gives its content byte for byte, stored or compressed, at sizes
// around a piece: small reads, reads of more than a piece (straight into the caller's buffer), a
// look at the first bytes and back to the start, a jump forward and back again.
TEST(MemberStream, ReadsTheContentHoweverItIsRead) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{5}, kPiece - 1, kPiece + 3, 3 * kPiece + 17}) {
    const Bytes content = Content(size);
    for (const bool compressed : {false, true}) {
      const Bytes stored = compressed ? Packed(content) : content;
      Member member(stored);
      TMemberStream stream(member.data, member.offset, member.size, compressed);
      const std::string what = std::to_string(size) + (compressed ? " compressed" : " stored");
      EXPECT_EQ(stream.ScanStored(), ZlibCrc(stored)) << what;
      if (compressed) {
        EXPECT_EQ(stream.ScanInflated(kMaxInflatedSize), ZlibCrc(content)) << what;
      }
      ASSERT_EQ(stream.Size(), static_cast<std::int64_t>(size)) << what;

      for (const std::size_t step : {std::size_t{7}, 2 * kPiece + 1}) {
        stream.SetPosition(0);
        EXPECT_EQ(ReadAll(stream, step), content) << what << " in steps of " << step;
      }
      stream.SetPosition(0);
      Bytes head(6);
      const std::size_t got = stream.Read(head.data(), head.size());
      EXPECT_EQ(got, std::min<std::size_t>(6, size)) << what;
      stream.SetPosition(0);
      EXPECT_EQ(ReadAll(stream, 4096), content) << what << " after a look at its start";
      if (size > kPiece) {
        stream.SetPosition(static_cast<std::int64_t>(size - 2));
        Bytes tail(2);
        stream.ReadBuffer(tail.data(), tail.size());
        EXPECT_EQ(tail, Bytes(content.end() - 2, content.end())) << what;
        stream.SetPosition(1);
        Bytes second(1);
        stream.ReadBuffer(second.data(), 1);
        EXPECT_EQ(second[0], content[1]) << what;
      }
    }
  }
}

// Damaged zlib data is refused by the pass before the parser with the words the inflation of a
// whole entry uses, and bytes after the end of the zlib data are passed over as it passes them.
TEST(MemberStream, DamagedDataIsRefusedAsAWholeInflationRefusesIt) {
  const Bytes content = Content(200000);
  const Bytes packed = Packed(content);
  Bytes corrupt = packed;
  corrupt[packed.size() / 2] ^= 0x5A;
  corrupt[packed.size() / 2 + 1] ^= 0xA5;
  Bytes header_damaged = packed;
  header_damaged[0] = 0x00;
  Bytes trailing = packed;
  trailing.insert(trailing.end(), {1, 2, 3});
  const struct {
    const char* what;
    Bytes stored;
    std::int64_t max_inflated;
  } cases[] = {
      {"cut short", Bytes(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 2)),
       kMaxInflatedSize},
      {"corrupt", corrupt, kMaxInflatedSize},
      {"no zlib header", header_damaged, kMaxInflatedSize},
      {"past the bound", packed, static_cast<std::int64_t>(content.size()) - 1},
      {"at the bound, bytes after its end", trailing, static_cast<std::int64_t>(content.size())},
  };
  for (const auto& c : cases) {
    std::string whole_error;
    TMemoryStream whole(c.stored);
    try {
      DecompressStream(whole, c.max_inflated);
    } catch (const EDecompressionError& error) {
      whole_error = error.what();
    }
    Member member(c.stored);
    TMemberStream stream(member.data, member.offset, member.size, true);
    std::string error_text;
    try {
      stream.ScanStored();
      stream.ScanInflated(c.max_inflated);
    } catch (const EDecompressionError& error) {
      error_text = error.what();
    }
    EXPECT_EQ(error_text, whole_error) << c.what;
    EXPECT_EQ(error_text.empty(), c.max_inflated == static_cast<std::int64_t>(content.size())) << c.what;
    if (whole_error.empty()) {
      EXPECT_EQ(ReadAll(stream, 1000), whole.Bytes()) << c.what;
    }
  }
}

TEST(MemberStream, StoredBytesMissingFromTheDataAreARefusal) {
  const Bytes content = Content(5000);
  Member member(content);
  TMemberStream stream(member.data, member.offset, member.size + 2 * member.offset, false);
  EXPECT_THROW(stream.ScanStored(), EReadError);
}

}  // namespace
}  // namespace vorn
