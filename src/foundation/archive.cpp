// Members, the member loader and range streams of an archive.

#include "foundation/archive.h"

#include <zlib.h>

#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <span>
#include <typeinfo>

#include "foundation/crc32.h"
#include "foundation/host_names.h"
#include "foundation/path_utils.h"
#include "foundation/sjis.h"
#include "foundation/stream_encoding.h"
#include "foundation/system_texts.h"
#include "foundation/vr_errors.h"
#include "foundation/zlib_stream.h"
#include "platform/host_file.h"

namespace vorn {
namespace {

constexpr std::size_t kCrcPieceBytes = 1 << 20;

TPelRawProbe& PelProbe() {
  static TPelRawProbe probe;
  return probe;
}

// Only memory-backed targets are emptied. A file or other stream is written from wherever its
// position stands.
void EmptyIfMemory(TStream& stream) {
  // Emptied but not freed: a caller loading file after file into one stream keeps its buffer.
  if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
    memory->SetSize(0);
  } else if (auto* big = dynamic_cast<TZkBigMemoryStream*>(&stream)) {
    big->Inner().SetSize(0);
  }
}

// This is false when either name has no host path or either identity cannot be read, so an unknown
// file never counts as the same.
bool SameFile(const std::string& a, const std::string& b) {
  const auto path_a = FindHostPath(a);
  const auto path_b = FindHostPath(b);
  if (!path_a || !path_b) return false;
  const auto id_a = platform::IdentityOf(*path_a);
  const auto id_b = platform::IdentityOf(*path_b);
  return id_a && id_b && *id_a == *id_b;
}

}  // namespace

// When the format has no "%s" it is returned unchanged. Otherwise the reserve is exactly the final
// length: the format minus its two placeholder characters, plus the shown name.
std::string FormatFileNotFound(std::string_view name) {
  // Built by appending: an in-place replace trips GCC's -Wrestrict at -O3 (a false alarm, but the
  // Release build must stay free of warnings).
  const std::string_view format = texts::kFileNotFoundFormat;
  const std::size_t at = format.find("%s");
  if (at == std::string_view::npos) return std::string(format);
  std::string text;
  const std::string shown = ShownSystemName(name);
  text.reserve(format.size() - 2 + shown.size());
  text.append(format.substr(0, at)).append(shown).append(format.substr(at + 2));
  return text;
}

// The probe is kept in a function-local static. Until it is set it is empty, and
// ArchiveFileIsCompressible then never asks it.
void SetPelkStreamIsRawProbe(TPelRawProbe probe) { PelProbe() = std::move(probe); }

// The base fields are always copied. The archive fields are copied only from another TVrFile; a
// source of any other kind leaves them as they were.
void TVrFile::Assign(const THashCollectionItem& source) {
  THashCollectionItem::Assign(source);
  if (const auto* other = dynamic_cast<const TVrFile*>(&source)) {
    offset = other->offset;
    size = other->size;
    stored = other->stored;
    file_time = other->file_time;
    crc = other->crc;
    crc_over_data = other->crc_over_data;
    broken_range = other->broken_range;
    past_end = other->past_end;
    copy_stored_bytes = other->copy_stored_bytes;
    // Own and made data are reset before the copy, so a source without them leaves none behind.
    // Own data gets a new memory stream of the same bytes.
    own_data.reset();
    if (other->own_data) own_data = std::make_unique<TMemoryStream>(other->own_data->Bytes());
    made_data.reset();
    if (other->made_data) made_data = std::make_unique<TVrDataWriter>(*other->made_data);
  }
}

TVrFileCollection::~TVrFileCollection() { ReleaseMembers(); }

void TVrFileCollection::ReleaseMembers() noexcept {
  // A member read from a directory owns nothing (its name is a view of the collection's names and
  // it has no data of its own): its memory goes back to the pool without a destructor call, many
  // at a time, which for a hundred thousand members is most of the collection's teardown.
  constexpr std::size_t kBatch = 256;
  std::array<void*, kBatch> plain;
  std::size_t count = 0;
  for (std::unique_ptr<THashCollectionItem>& item : TakeItems()) {
    if (!item) continue;  // never looked up, so never made
    // Only the exact kind is known to own nothing else: the type is checked before the cast.
    const THashCollectionItem& made = *item;
    if (typeid(made) != typeid(TVrFile) || static_cast<const TVrFile&>(made).own_data ||
        static_cast<const TVrFile&>(made).made_data || made.OwnsName()) {
      item.reset();
      continue;
    }
    // Released pointers gather in the batch. When all 256 slots fill, they are freed in one call
    // and the batch restarts.
    plain[count++] = item.release();
    if (count == kBatch) {
      BlockPoolFreeMany(plain);
      count = 0;
    }
  }
  // This frees what the last partial batch holds, which may be nothing.
  BlockPoolFreeMany(std::span<void* const>(plain.data(), count));
  Clear();
}

std::unique_ptr<THashCollectionItem> TVrFileCollection::CreateItem() {
  return std::unique_ptr<THashCollectionItem>(new TVrFile());
}

// The members, the data stream, the directory and the resource fields go. The file name and the
// past-the-end setting stay.
void TVrFileCollection::Reset() {
  ReleaseMembers();
  data_.reset();
  data_kind_ = TArchiveDataKind::kNone;
  directory_.clear();
  resource_module_.clear();
  resource_name_.clear();
  resource_type_.clear();
}

void TVrFileCollection::Broken(const std::string& what) const {
  throw EVrArchiveError(file_name_, what);
}

void TVrFileCollection::CheckRange(const TVrFile& member) const {
  // Broken range is checked first, so a member marked both ways reports that it ends before it
  // starts.
  if (member.broken_range) Broken(std::string(member.Name()) + ": member ends before it starts");
  if (member.past_end) Broken(std::string(member.Name()) + ": member lies past the end of the archive");
}

TVrFile& TVrFileCollection::Add(std::string_view name) { return static_cast<TVrFile&>(AddNamed(std::string(name))); }

TVrFile& TVrFileCollection::AddMemoryFile(std::string_view name) {
  TVrFile& member = Add(name);
  member.own_data = std::make_unique<TMemoryStream>();
  return member;
}

TVrFile& TVrFileCollection::AddMadeFile(std::string_view name, TVrDataWriter writer) {
  TVrFile& member = Add(name);
  member.made_data = std::make_unique<TVrDataWriter>(std::move(writer));
  return member;
}

void TVrFileCollection::Delete(std::string_view name) {
  const int index = IndexOf(name);
  if (index >= 0) THashCollection::Delete(index);
}

TVrFile* TVrFileCollection::FindFile(std::string_view name) const { return static_cast<TVrFile*>(Find(name)); }

void TVrFileCollection::ReadMemberData(const TVrFile& member, TMemoryStream& out) {
  out.Clear();
  // Own data is copied as is, with no range check and no inflating.
  if (member.own_data) {
    out.WriteBuffer(member.own_data->Memory(), static_cast<std::size_t>(member.own_data->Size()));
    out.SetPosition(0);
    return;
  }
  CheckRange(member);
  // A zero-size member, or an archive without a data stream, leaves out empty.
  if (member.size == 0 || !data_) return;
  const auto data_size = static_cast<std::uint64_t>(data_->Size());
  // The subtraction avoids overflowing offset + size. For example, offset 10, size 5 and data 12
  // give 5 > 2, which is broken.
  if (member.offset > data_size || member.size > data_size - member.offset) {
    Broken(std::string(member.Name()) + ": member lies past the end of the archive");
  }
  if (member.size > static_cast<std::uint64_t>(TMemoryStream::kMaxMemoryStreamSize)) {
    Broken(std::string(member.Name()) + ": member too large to load");
  }
  out.SetSize(static_cast<std::int64_t>(member.size));
  data_->SetPosition(static_cast<std::int64_t>(member.offset));
  // A file that shrank since it was mounted ends here, never in a wait.
  if (data_->Read(out.Memory(), static_cast<std::size_t>(member.size)) != member.size) {
    out.Clear();
    Broken(std::string(member.Name()) + ": member data is truncated");
  }
  // Stored flag 0 means zlib. The bytes are inflated in place, and a zlib error is raised again
  // with the member's name after out is emptied.
  if (member.stored == 0) {
    try {
      DecompressStream(out);
    } catch (const Exception& error) {
      out.Clear();
      Broken(std::string(member.Name()) + ": " + error.what());
    }
  }
  out.SetPosition(0);
}

// The archive member comes first, then the file of that name in the directory, then the not-found
// error.
void TVrFileCollection::LoadToStream(TStream& target, std::string_view name) {
  EmptyIfMemory(target);
  TVrFile* member = FindFile(name);
  // A member found with neither a data stream nor own data falls through to the directory search.
  if (member && (data_ || member->own_data)) {
    // A memory target is filled directly; any other target goes through a temporary memory stream.
    if (auto* memory = dynamic_cast<TMemoryStream*>(&target)) {
      ReadMemberData(*member, *memory);
    } else {
      TMemoryStream data;
      ReadMemberData(*member, data);
      target.WriteBuffer(data.Memory(), static_cast<std::size_t>(data.Size()));
    }
    target.SetPosition(0);
    return;
  }
  if (!directory_.empty()) {
    const std::string path = directory_ + std::string(name);
    // Without this check, a directory holding the archive itself could serve the archive file as a
    // member.
    if (SystemFileExists(path) && !SameFile(path, file_name_)) {
      TZkBigFileStream file(path, fmOpenRead | fmShareDenyWrite);
      CopyStream(target, file, 0);
      target.SetPosition(0);
      return;
    }
  }
  throw EVrFileNotFound(FormatFileNotFound(name));
}

std::unique_ptr<TRangeStream> TVrFileCollection::OpenRange(std::string_view name) {
  if (!data_) return nullptr;
  TVrFile* member = FindFile(name);
  if (!member) return nullptr;
  CheckRange(*member);
  const TRangeWindow window{.start = static_cast<std::int64_t>(member->offset),
                            .size = static_cast<std::int64_t>(member->size)};
  // The window covers the stored bytes exactly, so compressed members come out still compressed. A
  // resource archive reads from the module's section, and any other from the archive file.
  if (data_kind_ == TArchiveDataKind::kResource) {
    return std::make_unique<TResourceRangeStream>(resource_name_, window, resource_type_, resource_module_,
                                                  TRangeSizeRule::kExact);
  }
  return std::make_unique<TFileRangeStream>(file_name_, window, TRangeSizeRule::kExact);
}

std::uint32_t ArchiveCRC(TStream& stream) {
  // Bytes already in memory need no buffer to be read through.
  if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
    // The position is left at the end, as the reading loop below would leave it.
    stream.SetPosition(stream.Size());
    return Crc32(std::span<const std::uint8_t>(memory->Memory(), static_cast<std::size_t>(memory->Size())));
  }
  stream.SetPosition(0);
  std::vector<std::uint8_t> piece(kCrcPieceBytes);
  std::uint32_t crc = 0;
  // The CRC is chained piece by piece from 0 until Read returns nothing, so an empty stream gives
  // 0.
  for (;;) {
    const std::size_t got = stream.Read(piece.data(), piece.size());
    if (got == 0) break;
    crc = Crc32(crc, std::span<const std::uint8_t>(piece.data(), got));
  }
  return crc;
}

std::uint32_t DosFileTime(const std::string& system_name) {
  const auto path = FindHostPath(system_name);
  // The result is 0 when the file cannot be found, its time cannot be read or the local conversion
  // fails.
  if (!path) return 0;
  std::error_code error;
  const auto written = std::filesystem::last_write_time(*path, error);
  if (error) return 0;
  const auto system_time = std::chrono::file_clock::to_sys(written);
  const std::time_t seconds = std::chrono::system_clock::to_time_t(system_time);
  std::tm local{};
  {
    // localtime returns a shared buffer. The lock only serializes the calls made from here, and
    // the result is copied out before it is released.
    static std::mutex lock;
    std::lock_guard guard(lock);
    const std::tm* converted = std::localtime(&seconds);
    if (!converted) return 0;
    local = *converted;
  }
  // tm_year counts from 1900, so below 80 is before 1980. The result is month 1, day 1 of the DOS
  // epoch: (1 << 5 | 1) << 16 = 0x210000.
  if (local.tm_year < 80) return (1u << 5 | 1u) << 16;  // before 1980: the first DOS day
  // The date packs years since 1980 from bit 9, month 1 to 12 in bits 5 to 8, and day in bits 0 to
  // 4.
  const auto date = static_cast<std::uint32_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  // Seconds are halved for the two-second DOS resolution. For example, 13:45:59 gives 13 << 11 |
  // 45 << 5 | 29 = 28093.
  const auto time = static_cast<std::uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  return date << 16 | time;
}

bool ArchiveFileIsCompressible(std::string_view file_name, std::uint64_t size, TStream* pel_stream) {
  const std::size_t delimiter = LastPathDelimiter(file_name);
  const std::size_t start = delimiter == std::string_view::npos ? 0 : delimiter + 1;
  const std::size_t dot = file_name.rfind('.');
  // Only a dot after the last delimiter starts an extension, so "dir.x/readme" has none. The
  // extension is upper-cased the CP932 way.
  const std::string extension =
      (dot == std::string_view::npos || dot < start) ? std::string() : Cp932UpperCase(file_name.substr(dot));
  // A layered image the probe calls raw is compressible at any size. The position is put back to 0
  // both before and after the probe reads.
  if (extension == ".PEL" && pel_stream && PelProbe()) {
    pel_stream->SetPosition(0);
    const bool raw = PelProbe()(*pel_stream);
    pel_stream->SetPosition(0);
    if (raw) return true;
  }
  // The empty extension occurs in every string; it is not a listed extension.
  const bool listed = !extension.empty() && kArchiveStoredExtensions.find(extension) != std::string_view::npos;
  // The search is on a substring, so ".MP" counts as listed through ".MPG". A listed extension is
  // never compressed, and any other file only below 0x500000 bytes.
  return !listed && size < kArchiveCompressBelowBytes;
}

}  // namespace vorn
