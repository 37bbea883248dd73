// Writing an archive (always the newest version) and the rule that decides, member by member,
// whether its bytes are stored as they are or compressed.

#include <zlib.h>

#include <algorithm>
#include <span>
#include <vector>

#include "foundation/archive.h"
#include "foundation/crc32.h"
#include "foundation/errors.h"
#include "foundation/host_names.h"
#include "foundation/shuffle_bag.h"
#include "foundation/stream_encoding.h"
#include "foundation/zlib_stream.h"

namespace vorn {
namespace {

// Writes value as four bytes, least significant first, the order ReadU32 in the reader expects.
void WriteU32(TStream& stream, std::uint32_t value) {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                 static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  stream.WriteBuffer(bytes, 4);
}

// The CRC always covers every byte of the memory stream, whatever its current position.
std::uint32_t Crc(const TMemoryStream& data) {
  return Crc32(std::span<const std::uint8_t>(data.Memory(), static_cast<std::size_t>(data.Size())));
}

// data is left as it is; packed receives a copy, which CompressStream then compresses in place.
void Compress(const TMemoryStream& data, TMemoryStream& packed) {
  packed.Clear();
  packed.WriteBuffer(data.Memory(), static_cast<std::size_t>(data.Size()));
  CompressStream(packed);
}

void Put(TStream& stream, const TMemoryStream& data) {
  stream.WriteBuffer(data.Memory(), static_cast<std::size_t>(data.Size()));
}

// Takes a made member's bytes as they come: held while they may still be compressed, and once there
// are more than kArchiveStoreAboveBytes sent on to the archive as they come, to be stored as they
// are. The member ends as own data of the same bytes would.
class TMadeMemberSink final : public TStream {
 public:
  // Sent as the stream to a member's maker; Finish must be called once after the maker returns,
  // because until then up to kArchiveStoreAboveBytes may still be held and not yet in out_.
  explicit TMadeMemberSink(TStream& out) : out_(out) {}

  // The sink only takes bytes, so a read always finds nothing.
  std::size_t Read(void*, std::size_t) override { return 0; }
  std::size_t Write(const void* data, std::size_t count) override {
    if (count == 0) return 0;
    // The switch happens once, when this write would take the held bytes past
    // kArchiveStoreAboveBytes. The held bytes go out first with their CRC begun, so the archive
    // still gets every byte in order.
    if (!passing_ && static_cast<std::uint64_t>(held_.Size()) + count > kArchiveStoreAboveBytes) {
      passing_ = true;
      crc_ = Crc(held_);
      Put(out_, held_);
      held_.Clear();
    }
    if (passing_) {
      // The CRC is carried on over each passed-through chunk, so at the end it covers the whole
      // member exactly as Crc over one buffer would.
      crc_ = MoreCrc(crc_, static_cast<const std::uint8_t*>(data), count);
      out_.WriteBuffer(data, count);
    } else {
      held_.WriteBuffer(data, count);
    }
    size_ += count;
    return count;
  }
  // The member is made in order: only its end may be asked for.
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
    const auto end = static_cast<std::int64_t>(size_);
    const std::int64_t wanted = origin == SeekOrigin::kBegin ? offset : end + offset;
    // Only a seek to the end is accepted. Any origin other than kBegin counts from the end, which
    // is also the current position, so Seek(0, kCurrent) and Seek(0, kEnd) both answer the size.
    if (wanted != end) throw EWriteError("Stream seek error: an archive member is written in order");
    return end;
  }
  std::int64_t Size() const override { return static_cast<std::int64_t>(size_); }
  void SetSize(std::int64_t) override { throw EWriteError("Stream size cannot change"); }

  void Finish(TVrFile& member) {
    // Passed-through bytes are the data itself, so their CRC fits either meaning of crc_over_data.
    if (passing_) {
      member.stored = 1;
      member.crc = crc_;
      return;
    }
    TMemoryStream packed;
    // Below the threshold the held bytes are always compressed, even if that makes them larger, as
    // for own data.
    Compress(held_, packed);
    Put(out_, packed);
    member.stored = 0;
    member.crc = member.crc_over_data == 1 ? Crc(held_) : Crc(packed);
  }

 private:
  static std::uint32_t MoreCrc(std::uint32_t crc, const std::uint8_t* p, std::uint64_t left) {
    return Crc32(crc, std::span<const std::uint8_t>(p, static_cast<std::size_t>(left)));
  }
  TStream& out_;
  TMemoryStream held_;
  bool passing_ = false;
  std::uint32_t crc_ = 0;
  std::uint64_t size_ = 0;
};

}  // namespace

// The source is chosen in this order: made data, own data, bytes copied from the opened archive, a
// file of the same name in directory_, and last the member inflated from the opened archive. Each
// branch writes at the stream's current position and sets stored and crc.
void TVrFileCollection::WriteMember(TVrFile& member, TStream& stream) {
  if (member.made_data) {
    TMadeMemberSink sink(stream);
    (*member.made_data)(sink);
    sink.Finish(member);
    return;
  }

  if (member.own_data) {
    const TMemoryStream& data = *member.own_data;
    // Own data above the threshold is stored as it is. At or below it, the data is always
    // compressed.
    if (static_cast<std::uint64_t>(data.Size()) > kArchiveStoreAboveBytes) {
      Put(stream, data);
      member.stored = 1;
      member.crc = Crc(data);
    } else {
      TMemoryStream packed;
      Compress(data, packed);
      Put(stream, packed);
      member.stored = 0;
      member.crc = member.crc_over_data == 1 ? Crc(data) : Crc(packed);
    }
    return;
  }

  // Copied bytes keep the stored, crc and file_time the member already had, since they are the
  // bytes those fields describe.
  if (member.copy_stored_bytes) {
    CheckRange(member);
    if (member.size == 0) return;
    const std::uint64_t data_size = data_ ? static_cast<std::uint64_t>(data_->Size()) : 0;
    // offset is checked first, so data_size - offset cannot wrap when size is compared with it.
    if (member.offset > data_size || member.size > data_size - member.offset) {
      Broken(std::string(member.Name()) + ": member lies past the end of the archive");
    }
    data_->SetPosition(static_cast<std::int64_t>(member.offset));
    CopyStream(stream, *data_, static_cast<std::int64_t>(member.size));
    return;
  }

  const std::string path = directory_ + std::string(member.Name());
  if (!directory_.empty() && SystemFileExists(path)) {
    TMemoryStream data;
    {
      TZkBigFileStream file(path, fmOpenRead | fmShareDenyWrite);
      data.SetSize(file.Size());
      file.ReadBuffer(data.Memory(), static_cast<std::size_t>(data.Size()));
    }
    const auto size = static_cast<std::uint64_t>(data.Size());
    if (ArchiveFileIsCompressible(member.Name(), size, &data)) {
      TMemoryStream packed;
      Compress(data, packed);
      // Compressed bytes are kept only if they take at most nine tenths of the original. For 1000
      // bytes the limit is 1000 * 9 / 10 = 900: packing to 900 bytes keeps them compressed,
      // packing to 901 stores the originals.
      if (static_cast<std::uint64_t>(packed.Size()) > size * 9 / 10) {
        Put(stream, data);
        member.stored = 1;
        member.crc = Crc(data);
      } else {
        Put(stream, packed);
        member.stored = 0;
        member.crc = member.crc_over_data == 1 ? Crc(data) : Crc(packed);
      }
    } else {
      Put(stream, data);
      member.stored = 1;
      member.crc = Crc(data);
    }
    // Only this branch takes file_time from a file; the others keep the member's existing value.
    member.file_time = DosFileTime(path);
    return;
  }

  // A member of the archive that was opened: inflated, then written again by the own-data rule.
  TMemoryStream data;
  // LoadToStream yields the inflated bytes, which are then stored or compressed by the same
  // threshold as own data.
  LoadToStream(data, member.Name());
  const TMemoryStream* written = &data;
  TMemoryStream packed;
  if (static_cast<std::uint64_t>(data.Size()) > kArchiveStoreAboveBytes) {
    member.stored = 1;
  } else {
    Compress(data, packed);
    written = &packed;
    member.stored = 0;
  }
  Put(stream, *written);
  member.crc = Crc(*written);
  // The CRC covers the written bytes, so the flag must not claim the inflated data.
  member.crc_over_data = 0;
}

// The layout is "vf", the version, the count and the scrambled names, then a zeroed table, then
// the members' bytes. The table is filled in last and the position is left at the end. A cancel
// from progress_ answers false, with the table still zeroed.
bool TVrFileCollection::SaveToStream(TStream& stream) {
  std::vector<int> indices;
  // The sentinel entry is left out; the reader adds it back after the members.
  for (int i = 0; i < Count(); ++i) {
    if (GetItem(i).Name() != kArchiveSentinelName) indices.push_back(i);
  }
  const auto count = static_cast<std::uint32_t>(indices.size());
  const std::int64_t start = stream.Position();

  stream.WriteBuffer("vf", 2);
  WriteU32(stream, kArchiveVersionWritten);
  WriteU32(stream, count);
  TZkRandom name_key(kArchiveKey);
  for (const int index : indices) {
    std::string name(GetItem(index).Name());
    // One key sequence runs across all names in order. This matches the reader, which unscrambles
    // the names joined into a single block.
    for (char& c : name) c = static_cast<char>(static_cast<std::uint8_t>(c) ^ (static_cast<std::uint32_t>(name_key.NextRaw()) & 0xFF));
    WriteU32(stream, static_cast<std::uint32_t>(name.size()));
    stream.WriteBuffer(name.data(), name.size());
  }

  const std::int64_t tables = stream.Position();
  // The table holds count + 1 eight-byte offsets, then ten bytes per member. For 3 members that is
  // 4 * 8 + 3 * 10 = 62 bytes.
  const std::size_t table_bytes = (count + 1) * 8 + count * (1 + 4 + 4 + 1);
  const std::vector<std::uint8_t> zeros(table_bytes, 0);
  stream.WriteBuffer(zeros.data(), zeros.size());

  std::vector<std::uint64_t> offsets(count + 1);
  for (std::uint32_t i = 0; i < count; ++i) {
    TVrFile& member = GetItem(indices[i]);
    bool cancel = false;
    if (progress_) {
      progress_(*this, member, cancel, Count(), indices[i], 0);
      if (cancel) return false;
    }
    const std::int64_t at = stream.Position();
    // Offsets count from the position of "vf", which the reader takes as its base.
    offsets[i] = static_cast<std::uint64_t>(at - start);
    WriteMember(member, stream);
    if (progress_) {
      progress_(*this, member, cancel, Count(), indices[i], stream.Position() - at);
      if (cancel) return false;
    }
  }
  // The extra last offset marks the end, so member i's size is offsets[i + 1] - offsets[i].
  offsets[count] = static_cast<std::uint64_t>(stream.Position() - start);
  const std::int64_t end = stream.Position();

  std::vector<std::uint8_t> table;
  table.reserve(table_bytes);
  auto put32 = [&table](std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) table.push_back(static_cast<std::uint8_t>(value >> shift));
  };
  // A fresh generator starts from kArchiveKey, as the reader's does. Each low half is XORed with
  // the key, and each high half is inverted when the key is negative.
  TZkRandom offset_key(kArchiveKey);
  for (const std::uint64_t offset : offsets) {
    const std::int32_t key = offset_key.NextRaw();
    put32(static_cast<std::uint32_t>(offset) ^ static_cast<std::uint32_t>(key));
    put32(static_cast<std::uint32_t>(offset >> 32) ^ (key < 0 ? 0xFFFFFFFFu : 0u));
  }
  // The four columns follow in the order the reader expects them, at n, n * 5 and n * 9 bytes
  // after the offsets.
  for (const int index : indices) table.push_back(GetItem(index).stored);
  for (const int index : indices) put32(GetItem(index).file_time);
  for (const int index : indices) put32(GetItem(index).crc);
  for (const int index : indices) table.push_back(GetItem(index).crc_over_data);
  stream.SetPosition(tables);
  stream.WriteBuffer(table.data(), table.size());
  // Returning to the end lets later writes follow the archive instead of overwriting its members.
  stream.SetPosition(end);
  return true;
}

}  // namespace vorn
