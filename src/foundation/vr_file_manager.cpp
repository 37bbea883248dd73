/*
 * Resolves a name through an override folder, the opened archives in the order added, then each
 * disc root, and serves it as bytes, a stream, a byte range or a real file; Exists checks the
 * archives before the override folder. Whole loads go through the recently used cache. Members
 * that must be real files are extracted into a private temporary folder under a lock whose file is
 * queued for deletion when the lock is freed, and Tick counts those locks down and deletes the
 * queued files. A disc change drops the archives read from disc roots and looks for the disc by
 * its install record.
 */
#include "foundation/vr_file_manager.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "foundation/host_names.h"
#include "foundation/install_set.h"
#include "foundation/path_utils.h"
#include "foundation/sjis.h"
#include "foundation/system_texts.h"
#include "foundation/vr_errors.h"
#include "platform/cd_roots.h"
#include "platform/host_file.h"

namespace vorn {
namespace {

// Members above this size whose stored field is 1 and that carry no data of their own are streamed
// into their file in chunks of this size.
constexpr std::size_t kExtractCopyBytes = 1 << 20;

void EmptyIfMemory(TStream& stream) {
  // Emptied but not freed: a caller loading file after file into one stream keeps its buffer.
  if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
    memory->SetSize(0);
  } else if (auto* big = dynamic_cast<TZkBigMemoryStream*>(&stream)) {
    big->Inner().SetSize(0);
  }
}

// Writes at the stream's position and then rewinds, so an emptied target holds exactly the file,
// read from its start.
void CopyOut(const TMemoryStream& data, TStream& stream) {
  stream.WriteBuffer(data.Memory(), static_cast<std::size_t>(data.Size()));
  stream.SetPosition(0);
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
  // An empty prefix never matches, so a blank root cannot claim every archive.
  return !prefix.empty() && text.size() >= prefix.size() && Cp932SameText(text.substr(0, prefix.size()), prefix);
}

// Replaces the first %d, else the first %s, with n: "Insert disc %d" and 2 give "Insert disc 2".
std::string FormatDiscPrompt(std::string text, int n) {
  for (const char* token : {"%d", "%s"}) {
    const std::size_t at = text.find(token);
    if (at != std::string::npos) return text.replace(at, 2, std::to_string(n));
  }
  return text;
}

}  // namespace

TVrFileManager::TVrFileManager(platform::CdRootSource* cd_roots)
    : cd_roots_(cd_roots), locks_([this](const std::string& file) { deletion_list_.push_back(file); }) {
  install_reader_ = [](const std::string& path, std::string& id, int& disc_index) {
    const auto host = FindHostPath(path);
    if (!host) return false;
    TVornInstallSet record;
    record.LoadFromFile(*host);
    id = record.Id;
    disc_index = static_cast<int>(record.DiscIndex);
    return true;
  };
  // Without a given source the manager makes and owns a host one.
  if (!cd_roots_) {
    own_cd_roots_ = platform::MakeHostCdRootSource();
    cd_roots_ = own_cd_roots_.get();
  }
  RefreshCdRoots();
}

TVrFileManager::~TVrFileManager() {
  // Clearing the locks frees every lock, active or released, so all extracted files are deleted
  // before their folder is removed.
  archives_.clear();
  cache_.Clear();
  locks_.Clear();
  DeleteReleasedTempFiles();
  if (!temp_host_dir_.empty()) platform::RemoveTree(temp_host_dir_);
}

void TVrFileManager::RefreshCdRoots() {
  cd_root_names_.clear();
  for (const auto& root : cd_roots_->Roots()) {
    cd_root_names_.push_back(IncludeTrailingDelimiter(SystemNameOfHostPath(root)));
  }
}

const std::string& TVrFileManager::TempDir() {
  // Made on first need; its name also goes to the lock list, so lock file names are valid only
  // after this call.
  if (temp_dir_.empty()) {
    std::string reason;
    temp_host_dir_ = platform::MakePrivateTempDir(&reason);
    if (temp_host_dir_.empty()) throw EVrTempFileError(std::string(texts::kWorkFileCannotBeCreated));
    temp_dir_ = IncludeTrailingDelimiter(SystemNameOfHostPath(temp_host_dir_));
    locks_.SetTempDir(temp_dir_);
  }
  return temp_dir_;
}

void TVrFileManager::SetBaseDir(std::string_view dir) {
  // Kept with a trailing delimiter so names can be appended; an empty dir stays empty, which
  // LoadToStream reads as the current folder.
  base_dir_ = dir.empty() ? std::string() : IncludeTrailingDelimiter(dir);
}

int TVrFileManager::AddArchive(const std::string& file_name) {
  // A file name matching an open archive's Directory(), ignoring case, is refused with -1.
  for (const auto& archive : archives_) {
    if (Cp932SameText(archive->Directory(), file_name)) return -1;
  }
  auto archive = std::make_unique<TVrFileCollection>();
  archive->Open(file_name);
  return AddCollection(std::move(archive));
}

int TVrFileManager::AddResourceArchive(const std::string& module_file, const std::string& resource_name,
                                       const std::string& resource_type) {
  auto archive = std::make_unique<TVrFileCollection>();
  archive->OpenResource(module_file, resource_name, resource_type);
  return AddCollection(std::move(archive));
}

int TVrFileManager::AddCollection(std::unique_ptr<TVrFileCollection> archive) {
  archives_.push_back(std::move(archive));
  // Indices of later archives shift down when RemoveArchive erases one before them.
  return static_cast<int>(archives_.size()) - 1;
}

void TVrFileManager::RemoveArchive(int index) {
  if (index < 0 || index >= ArchiveCount()) return;
  archives_.erase(archives_.begin() + index);
}

TVrFile* TVrFileManager::FindEntry(std::string_view name) const {
  for (const auto& archive : archives_) {
    // The first archive added wins when several hold the name.
    if (TVrFile* member = archive->FindFile(name)) return member;
  }
  return nullptr;
}

bool TVrFileManager::Exists(std::string_view name) {
  if (name.empty()) return false;
  if (FindEntry(name)) return true;
  if (!base_dir_.empty() && SystemFileExists(base_dir_ + std::string(name))) return true;
  for (const auto& root : cd_root_names_) {
    if (SystemFileExists(root + std::string(name))) return true;
  }
  return false;
}

// A key for the file behind a name: "file:" and the canonical host path, or "archive:", the
// archive's path and the member's stored name; empty when nothing readable has the name.
std::string TVrFileManager::FileIdentity(std::string_view name) {
  if (name.empty()) return {};
  const std::string wanted(name);
  const auto host_file = [](const std::string& system_name) -> std::string {
    const std::optional<std::string> host = FindHostPath(system_name);
    std::error_code error;
    if (!host || !std::filesystem::is_regular_file(*host, error)) return {};
    const std::filesystem::path resolved = std::filesystem::canonical(*host, error);
    return "file:" + (error ? *host : resolved.string());
  };
  if (std::string plain = host_file(base_dir_ + wanted); !plain.empty()) return plain;
  for (std::size_t i = 0; i < archives_.size(); ++i) {
    const TVrFile* member = archives_[i]->FindFile(wanted);
    // A member counts only when its bytes can be read, from its own data or the archive's data
    // stream.
    if (member != nullptr && (member->own_data || archives_[i]->DataStream())) {
      // The archive's file and the member's stored name: a disc changed since names another file.
      return "archive:" + archives_[i]->Directory() + archives_[i]->FileName() + ":" + std::string(member->Name());
    }
  }
  for (const auto& root : cd_root_names_) {
    if (std::string on_disc = host_file(root + wanted); !on_disc.empty()) return on_disc;
  }
  return {};
}

void TVrFileManager::LoadFileInto(const std::string& path, TMemoryStream& out) {
  TZkBigFileStream file(path, fmOpenRead | fmShareDenyWrite);
  out.Clear();
  out.SetSize(file.Size());
  // One ReadBuffer for the whole file, so a file shorter than its size raises rather than leaving
  // zeros.
  file.ReadBuffer(out.Memory(), static_cast<std::size_t>(out.Size()));
  out.SetPosition(0);
}

void TVrFileManager::LoadToStream(TStream& stream, std::string_view name) {
  EmptyIfMemory(stream);
  TVrCache& entry = cache_.Find(name);
  // Find makes an empty entry for an uncached name, so size 0 means not cached; a cached empty
  // file is loaded again.
  if (entry.data.Size() > 0) {
    CopyOut(entry.data, stream);
    return;
  }
  const std::string wanted(name);
  try {
    // An empty override directory takes the name as given, relative to the current folder.
    const std::string plain = base_dir_ + wanted;
    if (SystemFileExists(plain)) {
      LoadFileInto(plain, entry.data);
      CopyOut(entry.data, stream);
      return;
    }
    for (const auto& archive : archives_) {
      TVrFile* member = archive->FindFile(wanted);
      if (!member) continue;
      // Own data is copied out and never cached; the fresh entry is dropped.
      if (member->own_data) {
        cache_.Drop(entry);
        CopyOut(*member->own_data, stream);
        return;
      }
      // An archive without a data stream is passed over, so a later archive or a disc may still
      // serve the name.
      if (!archive->DataStream()) continue;
      if (member->size > 0) {
        archive->ReadMemberData(*member, entry.data);
        CopyOut(entry.data, stream);
      } else {
        // An empty member is served as an empty stream and not cached.
        cache_.Drop(entry);
      }
      stream.SetPosition(0);
      return;
    }
    for (const auto& root : cd_root_names_) {
      const std::string path = root + wanted;
      if (SystemFileExists(path)) {
        LoadFileInto(path, entry.data);
        CopyOut(entry.data, stream);
        return;
      }
    }
  } catch (...) {
    // Nothing half-loaded stays cached.
    cache_.Drop(entry);
    EmptyIfMemory(stream);
    throw;
  }
  // Reached only when no source has the name; the empty entry Find made is removed first.
  cache_.Drop(entry);
  throw EVrFileNotFound(FormatFileNotFound(name));
}

std::unique_ptr<TStream> TVrFileManager::OpenToRead(std::string_view name) {
  const std::string wanted(name);
  const std::string plain = base_dir_ + wanted;
  // Plain and disc files are opened as range streams without reading them into memory; archive
  // members are loaded whole through the cache.
  if (SystemFileExists(plain)) return std::make_unique<TFileRangeStream>(plain, TRangeWindow{});
  if (FindEntry(wanted) != nullptr) {
    auto member = std::make_unique<TMemoryStream>();
    LoadToStream(*member, name);
    return member;
  }
  for (const auto& root : cd_root_names_) {
    const std::string path = root + wanted;
    if (SystemFileExists(path)) return std::make_unique<TFileRangeStream>(path, TRangeWindow{});
  }
  throw EVrFileNotFound(FormatFileNotFound(name));
}

std::unique_ptr<TRangeStream> TVrFileManager::OpenRange(std::string_view name) {
  const std::string wanted(name);
  const std::string plain = base_dir_ + wanted;
  if (SystemFileExists(plain)) return std::make_unique<TFileRangeStream>(plain, TRangeWindow{});
  for (const auto& archive : archives_) {
    if (auto range = archive->OpenRange(wanted)) return range;
  }
  for (const auto& root : cd_root_names_) {
    const std::string path = root + wanted;
    if (SystemFileExists(path)) return std::make_unique<TFileRangeStream>(path, TRangeWindow{});
  }
  throw EVrFileNotFound(FormatFileNotFound(name));
}

void TVrFileManager::OpenRange(std::unique_ptr<TStream>& stream, std::string_view name) { stream = OpenRange(name); }

std::string TVrFileManager::GetRealFileName(std::string_view name) {
  const std::string wanted(name);
  // Override and disc files are used in place, a member gets its active lock's file with the count
  // raised or a new extraction, and a name found nowhere comes back unchanged.
  if (!base_dir_.empty() && SystemFileExists(base_dir_ + wanted)) return base_dir_ + wanted;
  if (FindEntry(wanted)) {
    const int index = locks_.IndexOfName(wanted);
    if (index >= 0) {
      TVrLockData* lock = locks_.GetLock(index);
      ++lock->lock_count;
      return lock->TempFileName();
    }
    return Extract(wanted);
  }
  for (const auto& root : cd_root_names_) {
    if (SystemFileExists(root + wanted)) return root + wanted;
  }
  return wanted;
}

std::string TVrFileManager::Extract(std::string_view name) {
  // The lock's file name is built from the folder this call sets on the lock list.
  TempDir();
  TVrLockData& lock = locks_.NewLock(name);
  const std::string path = lock.TempFileName();
  const std::string host = HostPathForCreate(path);
  // For use once the file exists: removes the partial file and drops the lock without queueing it.
  auto abandon = [this, &name, &host] {
    std::error_code error;
    std::filesystem::remove(host, error);
    locks_.Abandon(locks_.IndexOfName(name));
  };
  std::error_code error;
  // Anything already under this name, a link included, is made writable and removed, since the
  // exclusive create refuses an existing name.
  if (std::filesystem::exists(std::filesystem::symlink_status(host, error))) {
    platform::MakeOwnerWritable(host);
    std::filesystem::remove(host, error);
  }
  // Our own folder, and never through a planted link: the name must be new.
  auto file = platform::HostFile::Open(host, platform::HostFileMode::kCreateExclusive);
  if (!file) {
    locks_.Abandon(locks_.IndexOfName(name));
    throw EVrTempFileError(std::string(texts::kWorkFileCannotBeCreated));
  }
  try {
    TVrFile* member = FindEntry(name);
    std::int64_t written = 0;
    bool ok = true;
    if (member && member->stored == 1 && !member->own_data && member->size > kExtractCopyBytes) {
      // A big stored member (a movie) goes from its range straight into the file.
      auto range = OpenRange(name);
      std::vector<std::uint8_t> buffer(kExtractCopyBytes);
      for (;;) {
        const std::size_t got = range->Read(buffer.data(), buffer.size());
        if (got == 0) break;
        // A failed write only clears ok; reading goes on, so a truncated member is reported before
        // a write failure.
        ok = ok && file->WriteAt(buffer.data(), got, written) == got;
        written += static_cast<std::int64_t>(got);
      }
      if (static_cast<std::uint64_t>(written) != member->size) throw EVrArchiveError(path, "member data is truncated");
    } else {
      TMemoryStream data;
      // Other members are loaded whole through LoadToStream, which caches them unless they carry
      // own data.
      LoadToStream(data, name);
      const auto size = static_cast<std::size_t>(data.Size());
      ok = file->WriteAt(data.Memory(), size, 0) == size;
    }
    if (!ok) throw EVrTempFileError(std::string(texts::kWorkFileCannotBeCreated));
  } catch (...) {
    // The file is closed before abandon removes it.
    file.reset();
    abandon();
    throw;
  }
  // The lock stays active with a count of 1, so the file stays until the lock is released or
  // cleared.
  return path;
}

std::string TVrFileManager::ExtractArchivePath(std::string_view name) {
  // For a UNC name or one with a drive colon, a colon also cuts: C:file gives C:.
  const bool drive_or_unc = (name.size() >= 2 && name[0] == '\\' && name[1] == '\\') || (name.size() >= 2 && name[1] == ':');
  std::size_t cut = std::string_view::npos;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // The second byte of a CP932 double-byte character is skipped, since it may equal a backslash.
    if (IsLeadByte(name[i]) && i + 1 < name.size()) {
      ++i;
      continue;
    }
    const char c = name[i];
    if (c == '\\' || c == '/' || (drive_or_unc && c == ':')) cut = i;
  }
  // Up to and including the last delimiter: dir\sub\a.dat gives dir\sub\; a bare name gives empty.
  return cut == std::string_view::npos ? std::string() : std::string(name.substr(0, cut + 1));
}

bool TVrFileManager::AskForDisc(int n, const TDiscPrompt& prompt) {
  // Archives from disc roots are removed from the last index down, so removals do not shift those
  // still to check.
  for (int i = ArchiveCount() - 1; i >= 0; --i) {
    for (const auto& root : cd_root_names_) {
      if (StartsWithIgnoringCase(GetArchive(i).Directory(), root)) {
        RemoveArchive(i);
        break;
      }
    }
  }
  if (!prompt.ask_ok_cancel) return false;
  for (;;) {
    // OK looks for the disc, n counting from 1 and install records from 0, and asks again until
    // found; Cancel asks about quitting, and No returns to the disc prompt.
    if (prompt.ask_ok_cancel(prompt.caption, FormatDiscPrompt(prompt.disc_prompt, n))) {
      if (FindDisc(n - 1, prompt.project_id)) return true;
      continue;
    }
    if (prompt.ask_ok_cancel(prompt.caption, prompt.quit_confirmation)) {
      if (prompt.stop_and_close) prompt.stop_and_close();
      return false;
    }
  }
}

bool TVrFileManager::FindDisc(int index, const std::string& project_id) {
  // Roots are read again, since a disc may have been inserted.
  RefreshCdRoots();
  bool found = false;
  for (const auto& root : cd_root_names_) {
    const std::string archive = root + "game.dat";
    const std::string install = root + "install.dat";
    if (!SystemFileExists(archive) || !SystemFileExists(install)) continue;
    std::string id;
    int disc = -1;
    try {
      if (!install_reader_ || !install_reader_(install, id, disc)) continue;
    } catch (const Exception&) {
      continue;
    }
    if (id != project_id || disc != index) continue;
    try {
      // Every matching root is tried; an archive already open answers -1 and does not count as
      // found.
      if (AddArchive(archive) >= 0) found = true;
    } catch (const Exception&) {
      // A broken game.dat on a disc is not this project's disc.
    }
  }
  return found;
}

void TVrFileManager::Tick(int frame_ms) {
  locks_.Tick(frame_ms);
  // Files whose locks ran out this frame are deleted in the same tick.
  DeleteReleasedTempFiles();
}

void TVrFileManager::DeleteReleasedTempFiles() {
  for (const auto& file : deletion_list_) {
    // A file without a host path, or whose removal fails, still leaves the list.
    if (const auto path = FindHostPath(file)) {
      std::error_code error;
      std::filesystem::remove(*path, error);
    }
  }
  deletion_list_.clear();
}

}  // namespace vorn
