/*
 * Provides streams over large data: a file split into numbered volumes, a memory stream, an ELF
 * section of a module read as a resource, and a read-ahead buffer over another big stream.
 * VolumeFile wraps each open host file with a cached size. TZkBigFileStream maps one position
 * across volumes of volume_size_ bytes each, volume i starting at i * volume_size_.
 * TZkBuffBigStream fetches chunks ahead and, when destroyed, seeks its stream back over the unread
 * bytes, so it must go out of scope before that stream is used directly again.
 */
#include "foundation/big_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "foundation/elf_sections.h"
#include "foundation/errors.h"
#include "foundation/file_stream.h"
#include "foundation/host_names.h"
#include "foundation/path_utils.h"
#include "foundation/replace_file.h"
#include "platform/host_file.h"

namespace vorn {

namespace platform_bridge {

// One open volume with its size, kept here so that reads need no system call to learn it.
class VolumeFile {
 public:
  // file_ is declared before size_, so it is already set when size_ is read from it; swapping the
  // two fields would read a moved-from pointer.
  VolumeFile(std::unique_ptr<platform::HostFile> file, std::optional<platform::FileIdentity> identity)
      : file_(std::move(file)), size_(file_->Size()), identity_(identity) {}
  std::int64_t size() const { return size_; }
  const std::optional<platform::FileIdentity>& identity() const { return identity_; }
  std::size_t ReadAt(void* buffer, std::size_t count, std::int64_t position) {
    return file_->ReadAt(buffer, count, position);
  }
  std::size_t WriteAt(const void* buffer, std::size_t count, std::int64_t position) {
    const std::size_t written = file_->WriteAt(buffer, count, position);
    if (written > 0) {
      written_ = true;
      // The cached size only grows here, to the end of the bytes just written.
      size_ = std::max(size_, position + static_cast<std::int64_t>(written));
    }
    return written;
  }
  void Truncate(std::int64_t size) {
    // The size is updated only when the truncation succeeds. Either way the volume counts as
    // written, so Close syncs it.
    if (file_->Truncate(size)) size_ = size;
    written_ = true;
  }
  // Linux has no write-through handles; a sync on close gives the same guarantee.
  void Close() {
    if (written_) file_->Sync();
    file_.reset();
  }
  ~VolumeFile() {
    if (file_) Close();
  }

 private:
  std::unique_ptr<platform::HostFile> file_;
  std::int64_t size_;
  std::optional<platform::FileIdentity> identity_;
  bool written_ = false;
};

}  // namespace platform_bridge

namespace {

constexpr std::size_t kCopyBufferBytes = 1 << 20;

// A plain write-only open also counts as create, so it too starts a fresh set of volumes.
bool IsCreateMode(TFileModeWord mode) { return mode == fmCreate || (mode & 0x3) == fmOpenWrite; }

// Negative values become 0.
std::size_t ToSize(std::int64_t value) { return static_cast<std::size_t>(std::max<std::int64_t>(value, 0)); }

}  // namespace

// --- TZkBigStream ------------------------------------------------------------------------------

std::int64_t TZkBigStream::CopyFrom(TStream& source, std::int64_t count) {
  // A count of zero means the whole source, from its start.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  std::vector<std::uint8_t> buffer(ToSize(std::min<std::int64_t>(count, kCopyBufferBytes)));
  std::int64_t done = 0;
  while (done < count) {
    const auto chunk = ToSize(std::min<std::int64_t>(count - done, static_cast<std::int64_t>(buffer.size())));
    const std::size_t got = source.Read(buffer.data(), chunk);
    if (got == 0) break;
    const std::size_t put = Write(buffer.data(), got);
    done += static_cast<std::int64_t>(put);
    // done counts the bytes actually written; a short write or an exhausted source ends the copy
    // early.
    if (put != got) break;
  }
  return done;
}

std::int64_t TZkBigStream::CopyTo(TStream& target, std::int64_t count) {
  // Unlike CopyFrom, a count of zero copies nothing here.
  std::vector<std::uint8_t> buffer(ToSize(std::min<std::int64_t>(count, kCopyBufferBytes)));
  std::int64_t done = 0;
  while (done < count) {
    const auto chunk = ToSize(std::min<std::int64_t>(count - done, static_cast<std::int64_t>(buffer.size())));
    const std::size_t got = Read(buffer.data(), chunk);
    if (got == 0) break;
    const std::size_t put = target.Write(buffer.data(), got);
    done += static_cast<std::int64_t>(put);
    if (put != got) break;
  }
  return done;
}

// --- TZkBigFileStream --------------------------------------------------------------------------

std::string TZkBigFileStream::VolumeName(const std::string& name, int index) {
  if (index == 0) return name;
  // The extension belongs to the last component only: "dir.v\save" has none.
  const std::size_t delimiter = LastPathDelimiter(name);
  const std::size_t component_start = delimiter == std::string::npos ? 0 : delimiter + 1;
  const std::size_t dot = name.rfind('.');
  // The stem is the name without the extension of its last component.
  const std::string stem = (dot != std::string::npos && dot >= component_start) ? name.substr(0, dot) : name;
  char digits[16];
  // For "save.dat" with index 2, the result is "save.002". Indexes of 1000 and up get four digits.
  std::snprintf(digits, sizeof digits, ".%.3d", index);
  return stem + digits;
}

TZkBigFileStream::TZkBigFileStream(const std::string& name, TFileModeWord mode, std::int64_t volume_size)
    : name_(name), mode_(mode), volume_size_(volume_size > 0 ? volume_size : kDefaultVolumeSize) {
  if (IsCreateMode(mode)) {
    // Old volumes are removed in order. Removal stops at the first one that is missing or cannot
    // be removed.
    for (int i = 0;; ++i) {
      const auto path = FindHostPath(VolumeName(name, i));
      std::error_code error;
      if (!path || !std::filesystem::remove(*path, error)) break;
    }
    if (!OpenVolume(0, true)) throw EFCreateError("Cannot create file \"" + ShownSystemName(name) + "\"");
  } else {
    if (!OpenVolume(0, false)) throw EFOpenError("Cannot open file \"" + ShownSystemName(name) + "\"");
    // Further volumes are opened in order until one is missing or turns out to be a file already
    // in the set.
    for (int i = 1; OpenVolume(i, false); ++i) {
    }
  }
}

TZkBigFileStream::~TZkBigFileStream() = default;

platform_bridge::VolumeFile* TZkBigFileStream::OpenVolume(int index, bool create) {
  // Only an already open volume or the next one can be had, so volumes_ always holds a run from 0.
  if (index < static_cast<int>(volumes_.size())) return volumes_[static_cast<std::size_t>(index)].get();
  if (index != static_cast<int>(volumes_.size())) return nullptr;
  const std::string volume = VolumeName(name_, index);
  std::unique_ptr<platform::HostFile> file;
  std::optional<platform::FileIdentity> identity;
  if (create) {
    file = platform::HostFile::Open(HostPathForCreate(volume), platform::HostFileMode::kCreate);
  } else if (const auto path = FindHostPath(volume)) {
    // A volume that is a file already open (another name of it) ends the set: read again, it
    // would only repeat bytes, and the set would never end.
    identity = platform::IdentityOf(*path);
    for (const auto& open : volumes_) {
      if (identity && open->identity() == identity) return nullptr;
    }
    // The low two bits of the mode choose the access.
    const bool writable = (mode_ & 0x3) != fmOpenRead;
    file = platform::HostFile::Open(*path, writable ? platform::HostFileMode::kReadWrite : platform::HostFileMode::kRead);
  }
  if (!file) return nullptr;
  volumes_.push_back(std::make_unique<platform_bridge::VolumeFile>(std::move(file), identity));
  return volumes_.back().get();
}

std::int64_t TZkBigFileStream::Size() const {
  std::int64_t total = 0;
  for (const auto& volume : volumes_) total += volume->size();
  return total;
}

std::int64_t TZkBigFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
  std::int64_t base = 0;
  switch (origin) {
    case SeekOrigin::kBegin: base = 0; break;
    case SeekOrigin::kCurrent: base = position_; break;
    case SeekOrigin::kEnd: base = Size(); break;
  }
  std::int64_t target = 0;
  // An overflowing sum is taken as 0 or the end. The position never leaves 0..Size().
  if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : Size();
  position_ = std::clamp<std::int64_t>(target, 0, Size());
  return position_;
}

std::size_t TZkBigFileStream::Write(const void* buffer, std::size_t count) {
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  std::size_t total = 0;
  auto left = static_cast<std::int64_t>(count);
  // With volume_size_ of 100 and position 250, the write starts in volume 2 at byte 50.
  auto index = static_cast<int>(position_ / volume_size_);
  while (left > 0) {
    // Volumes are made by writes, one after the other.
    while (static_cast<int>(volumes_.size()) < index) {
      if (!OpenVolume(static_cast<int>(volumes_.size()), true)) return total;
    }
    auto* volume = OpenVolume(index, index >= static_cast<int>(volumes_.size()));
    if (!volume) break;
    const std::int64_t at = position_ % volume_size_;
    // A write fills the rest of the volume and carries on in the next. At byte 50 with 80 bytes to
    // write, 50 go to volume 2 and 30 to volume 3.
    const std::int64_t chunk = std::min(volume_size_ - at, left);
    const std::size_t written = volume->WriteAt(in, ToSize(chunk), at);
    total += written;
    position_ += static_cast<std::int64_t>(written);
    if (static_cast<std::int64_t>(written) != chunk) break;
    in += chunk;
    left -= chunk;
    ++index;
  }
  return total;
}

std::size_t TZkBigFileStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t total = 0;
  auto left = static_cast<std::int64_t>(count);
  if (volumes_.empty()) return 0;
  // The last volume holds whatever lies past the full ones before it: a plain file written whole
  // (save.dat) may be longer than a volume, and its bytes past that size are its own.
  const std::size_t last = volumes_.size() - 1;
  // The index is capped at the last volume, where the offset may pass volume_size_. With one
  // 150-byte volume of size 100, position 120 reads volume 0 at byte 120.
  auto index = std::min(static_cast<std::size_t>(position_ / volume_size_), last);
  while (left > 0 && index < volumes_.size()) {
    auto& volume = *volumes_[index];
    const std::int64_t at = position_ - static_cast<std::int64_t>(index) * volume_size_;
    const std::int64_t chunk = std::min(volume.size() - at, left);
    // A chunk of zero or less means this volume has no more bytes past the position.
    if (chunk <= 0) break;
    const std::size_t got = volume.ReadAt(out, ToSize(chunk), at);
    total += got;
    position_ += static_cast<std::int64_t>(got);
    // A file that shrank under us ends the read instead of spinning on it.
    if (static_cast<std::int64_t>(got) != chunk) break;
    out += chunk;
    left -= chunk;
    ++index;
  }
  return total;
}

void TZkBigFileStream::SetSize(std::int64_t size) {
  size = std::max<std::int64_t>(size, 0);
  for (std::size_t i = 0; i < volumes_.size(); ++i) {
    // For size 250 with volume_size_ 100, the volumes become 100, 100 and 50 bytes, and any
    // further ones 0. Emptied volumes stay open and are not deleted.
    const std::int64_t want = std::clamp<std::int64_t>(size - static_cast<std::int64_t>(i) * volume_size_, 0, volume_size_);
    if (volumes_[i]->size() != want) volumes_[i]->Truncate(want);
  }
  if (position_ > Size()) position_ = Size();
}

// --- TZkBigMemoryStream ------------------------------------------------------------------------

std::int64_t TZkBigMemoryStream::CopyFrom(TStream& source, std::int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  // Between two memory streams the bytes are written straight from the other's buffer. At most
  // count bytes are taken from its position, and it is advanced past what was written.
  if (auto* other = dynamic_cast<TZkBigMemoryStream*>(&source)) {
    const std::int64_t position = other->Position();
    const std::int64_t n = std::clamp<std::int64_t>(other->Size() - position, 0, count);
    const std::size_t put = Write(other->Memory() + position, ToSize(n));
    other->Seek(static_cast<std::int64_t>(put), SeekOrigin::kCurrent);
    return static_cast<std::int64_t>(put);
  }
  return TZkBigStream::CopyFrom(source, count);
}

void TZkBigMemoryStream::SaveToFile(const std::string& name) {
  ReplaceFileContent(HostPathForCreate(name), memory_.Memory(), ToSize(memory_.Size()));
}

// The whole file, all its volumes included, is read into memory, and the position is left at 0.
void TZkBigMemoryStream::LoadFromFile(const std::string& name) {
  TZkBigFileStream file(name, fmOpenRead | fmShareDenyWrite);
  memory_.Clear();
  memory_.SetSize(file.Size());
  file.ReadBuffer(memory_.Memory(), ToSize(memory_.Size()));
  memory_.SetPosition(0);
}

// --- TZkBigResourceStream ----------------------------------------------------------------------

TZkBigResourceStream::TZkBigResourceStream(const std::string& module_file, const std::string& resource_name,
                                           const std::string& resource_type)
    : module_file_(module_file), resource_name_(resource_name), resource_type_(resource_type) {
  const auto path = FindHostPath(module_file);
  // On each early return there is no section to read. Without file_, Read answers 0.
  if (!path) return;
  auto host = platform::HostFile::Open(*path, platform::HostFileMode::kRead);
  if (!host) return;
  file_ = std::make_unique<platform_bridge::VolumeFile>(std::move(host), std::nullopt);
  const std::int64_t file_size = file_->size();
  const auto section = FindElfSection(
      [this](void* buffer, std::size_t count, std::uint64_t at) {
        // file_ is set just above, so the lambda reads through it while looking for the section.
        return file_->ReadAt(buffer, count, static_cast<std::int64_t>(at));
      },
      static_cast<std::uint64_t>(file_size), ResourceSectionName(resource_type, resource_name));
  if (!section) return;
  // Positions count from the section's start: position 0 reads the file at offset_.
  offset_ = static_cast<std::int64_t>(section->offset);
  size_ = static_cast<std::int64_t>(section->size);
}

TZkBigResourceStream::~TZkBigResourceStream() = default;

std::size_t TZkBigResourceStream::Read(void* buffer, std::size_t count) {
  if (!file_ || position_ >= size_) return 0;
  // A read never goes past the section, even though the file goes on.
  const auto n = ToSize(std::min<std::int64_t>(static_cast<std::int64_t>(count), size_ - position_));
  const std::size_t got = file_->ReadAt(buffer, n, offset_ + position_);
  position_ += static_cast<std::int64_t>(got);
  return got;
}

std::int64_t TZkBigResourceStream::Seek(std::int64_t offset, SeekOrigin origin) {
  std::int64_t base = 0;
  switch (origin) {
    case SeekOrigin::kBegin: base = 0; break;
    case SeekOrigin::kCurrent: base = position_; break;
    case SeekOrigin::kEnd: base = size_; break;
  }
  std::int64_t target = 0;
  // The same clamping as the file stream, within 0..size_.
  if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : size_;
  position_ = std::clamp<std::int64_t>(target, 0, size_);
  return position_;
}

// --- TZkBuffBigStream --------------------------------------------------------------------------

TZkBuffBigStream::TZkBuffBigStream(TZkBigStream& big) : big_(big) {}

TZkBuffBigStream::~TZkBuffBigStream() {
  // The big stream has moved past bytes that were fetched but not handed out. If 4096 were fetched
  // and 100 used, it is moved back 3996 bytes, so that its position matches what was read.
  const std::size_t unread = buffer_.size() - used_;
  if (unread > 0) big_.Seek(-static_cast<std::int64_t>(unread), SeekOrigin::kCurrent);
}

std::size_t TZkBuffBigStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    if (used_ == buffer_.size()) {
      const std::int64_t left = big_.Size() - big_.Position();
      // Read-ahead asks for no more than the big stream has left, and at most kBufferBytes.
      const std::size_t want = ToSize(std::min<std::int64_t>(left, static_cast<std::int64_t>(kBufferBytes)));
      buffer_.resize(want);
      const std::size_t got = want > 0 ? big_.Read(buffer_.data(), want) : 0;
      buffer_.resize(got);
      used_ = 0;
      // The big stream has nothing more: stop rather than ask again.
      if (got == 0) break;
    }
    const std::size_t n = std::min(count - done, buffer_.size() - used_);
    std::memcpy(out + done, buffer_.data() + used_, n);
    used_ += n;
    done += n;
  }
  return done;
}

std::int64_t TZkBuffBigStream::Seek(std::int64_t, SeekOrigin) {
  // The arguments are ignored. The answer is the position reached through this buffer, that is,
  // the big stream's position minus the unread bytes.
  return big_.Position() - static_cast<std::int64_t>(buffer_.size() - used_);
}

}  // namespace vorn
