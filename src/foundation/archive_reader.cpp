// Opening an archive: where it lies in its file, and the directory reader.

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/archive.h"
#include "foundation/elf_sections.h"
#include "foundation/host_names.h"
#include "foundation/little_endian.h"
#include "foundation/path_utils.h"
#include "foundation/sjis.h"
#include "foundation/system_texts.h"
#include "foundation/vr_errors.h"
#include "foundation/shuffle_bag.h"
#include "platform/host_file.h"

namespace vorn {
namespace {

constexpr std::int64_t kTrailerBytes = 6;  // u32 archive start + "vo"

std::uint32_t ReadU32(TStream& stream) {
  std::uint8_t bytes[4];
  stream.ReadBuffer(bytes, 4);
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::string UpperExtension(std::string_view name) {
  const std::size_t delimiter = LastPathDelimiter(name);
  const std::size_t start = delimiter == std::string_view::npos ? 0 : delimiter + 1;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot < start) return {};
  return Cp932UpperCase(name.substr(dot));
}

bool IsRunningExecutable(const std::string& system_name) {
  const auto path = FindHostPath(system_name);
  if (!path) return false;
  const auto self = platform::SelfExecutableIdentity();
  const auto identity = platform::IdentityOf(*path);
  return self && identity && *self == *identity;
}

// Whether an offset of a directory read at base addresses a byte past the end of the data.
bool PastTheData(std::uint64_t offset, std::int64_t base, std::int64_t data_size) {
  const std::int64_t room = data_size - base;
  return room < 0 || offset > static_cast<std::uint64_t>(room);
}

}  // namespace

void TVrFileCollection::Open(const std::string& name, bool keep_directory) {
  Reset();
  file_name_ = name;
  if (name.empty()) return;
  const bool exists = SystemFileExists(name);
  if (exists || keep_directory) {
    const std::size_t delimiter = LastPathDelimiter(name);
    directory_ = delimiter == std::string::npos ? std::string() : name.substr(0, delimiter + 1);
  } else {
    directory_ = name;
  }
  directory_ = IncludeTrailingDelimiter(directory_);
  if (!exists) return;

  data_ = std::make_unique<TZkBigFileStream>(name, fmOpenRead | fmShareDenyWrite);
  data_kind_ = TArchiveDataKind::kFile;
  try {
    const std::string extension = UpperExtension(name);
    // An ELF player has no ".exe", so its own file is recognised by identity.
    if (extension == ".EXE" || extension == ".SCR" || IsRunningExecutable(name)) {
      const std::int64_t size = data_->Size();
      if (size < kTrailerBytes) Broken("no archive trailer");
      data_->SetPosition(size - kTrailerBytes);
      const std::int64_t start = ReadU32(*data_);
      if (start > size - kTrailerBytes) Broken("archive start past the end of the file");
      data_->SetPosition(start);
      LoadDirectory(*data_);
      return;
    }
    const std::size_t dot = name.size() - UpperExtension(name).size();
    const std::string directory_file = name.substr(0, dot) + ".ext";
    if (SystemFileExists(directory_file)) {
      TZkBigFileStream directory(directory_file, fmOpenRead | fmShareDenyWrite);
      LoadDirectory(directory);
      return;
    }
    data_->SetPosition(0);
    LoadDirectory(*data_);
  } catch (const EVrArchiveError&) {
    Reset();
    throw;
  } catch (const EReadError&) {
    Reset();
    Broken("archive directory is truncated");
  }
}

void TVrFileCollection::OpenResource(const std::string& module_file, const std::string& resource_name,
                                     const std::string& resource_type) {
  Reset();
  file_name_ = module_file;
  const bool own = IsRunningExecutable(module_file);
  auto stream = std::make_unique<TZkBigResourceStream>(module_file, resource_name, resource_type);
  if (!own && stream->Size() == 0) {
    // Another module that cannot be read as a module leaves an empty archive, like a library
    // that does not load; one that reads but lacks the resource is "not found" below.
    const auto path = FindHostPath(module_file);
    auto file = path ? platform::HostFile::Open(*path, platform::HostFileMode::kRead) : nullptr;
    char magic[4] = {};
    if (!file || file->ReadAt(magic, 4, 0) != 4 || std::memcmp(magic, "\x7F" "ELF", 4) != 0) return;
  }
  if (stream->Size() == 0) throw EVrResourceNotFound(std::string(texts::kResourceNotFound));
  resource_module_ = module_file;
  resource_name_ = resource_name;
  resource_type_ = resource_type;
  data_ = std::move(stream);
  data_kind_ = TArchiveDataKind::kResource;
  try {
    LoadDirectory(*data_);
  } catch (const EVrArchiveError&) {
    Reset();
    throw;
  } catch (const EReadError&) {
    Reset();
    Broken("archive directory is truncated");
  }
}

void TVrFileCollection::LoadDirectory(TZkBigStream& stream) {
  const std::int64_t base = stream.Position();
  // Offsets address the data stream, which differs from this one behind a ".ext" file.
  const std::int64_t data_size = data_ ? data_->Size() : stream.Size();
  auto left = [&stream] { return std::max<std::int64_t>(stream.Size() - stream.Position(), 0); };

  std::uint32_t version = 0;
  char magic[2] = {};
  stream.ReadBuffer(magic, 2);
  if (magic[0] == 'v' && magic[1] == 'f') {
    version = ReadU32(stream);
  } else {
    stream.Seek(-2, SeekOrigin::kCurrent);
  }
  const std::uint64_t count = ReadU32(stream);
  const bool scrambled = version > 99;
  const int offset_bytes = version > 100 ? 8 : 4;
  const int table_bytes = (version > 100 ? 9 : 0) + (version > 101 ? 1 : 0);
  // Every member takes at least its name length, its offset and its table entries.
  const std::uint64_t least_per_member = 4 + offset_bytes + table_bytes;
  if (left() < offset_bytes ||
      count > static_cast<std::uint64_t>(left() - offset_bytes) / least_per_member) {
    Broken("member count larger than the directory");
  }

  // The names back to back in one block, the end of each in ends.
  std::string block;
  // Room for names of up to 64 bytes each at once, never more than the directory holds: the pages
  // past the names are never touched, and growing would copy the block.
  block.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(left()), count * 64)));
  std::vector<std::size_t> ends(static_cast<std::size_t>(count));
  {
    const std::int64_t end = stream.Size();
    std::int64_t position = stream.Position();
    TZkBuffBigStream buffered(stream);
    for (std::uint64_t i = 0; i < count; ++i) {
      std::uint8_t field[4];
      buffered.ReadExact(field, 4);
      const std::uint32_t length = GetLE32(field);
      position += 4;
      if (static_cast<std::int64_t>(length) > end - position) Broken("member name longer than the directory");
      const std::size_t at = block.size();
      block.resize(at + length);
      buffered.ReadExact(block.data() + at, length);
      position += length;
      ends[i] = block.size();
    }
  }
  if (scrambled) TZkRandom(kArchiveKey).XorLowBytes(reinterpret_cast<std::uint8_t*>(block.data()), block.size());

  const std::uint64_t offset_table_bytes = (count + 1) * static_cast<std::uint64_t>(offset_bytes);
  const std::uint64_t table_bytes_total = count * static_cast<std::uint64_t>(table_bytes);
  if (offset_table_bytes + table_bytes_total > static_cast<std::uint64_t>(left())) {
    Broken("offset table larger than the directory");
  }
  // The offsets and the per-member tables in one read: a read per entry would cost a call into
  // the host each. Their size was checked against the directory just above. They stay with the
  // collection, which makes each member from them when it is first looked up.
  struct Tables {
    std::vector<std::uint8_t> raw;
    std::vector<std::uint8_t> widened;  // four-byte offsets, widened to eight
    const std::uint8_t* decoded = nullptr;
    const std::uint8_t* per_member = nullptr;
    std::uint64_t count = 0;
    std::uint32_t version = 0;
    std::int64_t base = 0;
    std::int64_t data_size = 0;
    std::uint64_t OffsetAt(std::uint64_t i) const {
      std::uint64_t offset;
      std::memcpy(&offset, decoded + i * 8, 8);
      return offset;
    }
  };
  auto tables = std::make_shared<Tables>();
  tables->raw.resize(static_cast<std::size_t>(offset_table_bytes + table_bytes_total));
  stream.ReadBuffer(tables->raw.data(), tables->raw.size());
  // Every offset is checked before the first member goes in: a broken one leaves no members, unless
  // the members it cuts are to be kept marked. Eight-byte offsets are decoded where they lie,
  // four-byte ones into a table of their own.
  if (offset_bytes != 8) tables->widened.resize(static_cast<std::size_t>(count + 1) * 8);
  std::uint8_t* const decoded = offset_bytes == 8 ? tables->raw.data() : tables->widened.data();
  TZkRandom random(kArchiveKey);
  for (std::uint64_t i = 0; i <= count; ++i) {
    const std::uint8_t* p = tables->raw.data() + i * offset_bytes;
    std::uint64_t low = GetLE32(p);
    std::uint64_t high = offset_bytes == 8 ? GetLE32(p + 4) : 0;
    if (scrambled) {
      const std::int32_t key = random.NextRaw();
      low ^= static_cast<std::uint32_t>(key);
      if (offset_bytes == 8 && key < 0) high ^= 0xFFFFFFFFu;
    }
    const std::uint64_t offset = high << 32 | low;
    if (!keep_past_end_ && PastTheData(offset, base, data_size)) Broken("member offset outside the archive");
    std::memcpy(decoded + i * 8, &offset, 8);
  }
  tables->decoded = decoded;
  tables->per_member = tables->raw.data() + offset_table_bytes;
  tables->count = count;
  tables->version = version;
  tables->base = base;
  tables->data_size = data_size;

  // count was checked against the bytes of the directory above.
  Reserve(static_cast<std::size_t>(count) + 1);
  AddNamedRun(std::move(block), std::move(ends), [tables](THashCollectionItem& item, std::size_t i) {
    auto& member = static_cast<TVrFile&>(item);
    const std::uint8_t* per_member = tables->per_member;
    const std::uint64_t n = tables->count;
    if (tables->version > 100) {
      member.stored = per_member[i];
      member.file_time = GetLE32(per_member + n + i * 4);
      member.crc = GetLE32(per_member + n * 5 + i * 4);
      if (tables->version > 101) member.crc_over_data = per_member[n * 9 + i];
    }
    const std::uint64_t start = tables->OffsetAt(i);
    const std::uint64_t end = tables->OffsetAt(i + 1);
    if (end < start) {
      member.broken_range = true;
      member.size = 0;
    } else {
      member.size = end - start;
    }
    member.past_end = PastTheData(start, tables->base, tables->data_size) ||
                      PastTheData(end, tables->base, tables->data_size);
    // A member past the end is never read, so an offset that wraps here does no harm.
    member.offset = start + static_cast<std::uint64_t>(tables->base);
  });
  Add(kArchiveSentinelName);
}

}  // namespace vorn
