#include "engine/save_data.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/call_man.h"
#include "engine/db_table.h"
#include "engine/engine_values.h"
#include "engine/param_collection.h"
#include "engine/save_scene.h"
#include "engine/script_error.h"
#include "foundation/archive.h"
#include "foundation/log_line.h"
#include "foundation/member_stream.h"
#include "foundation/memory_gate.h"
#include "foundation/replace_file.h"
#include "foundation/script_faults.h"
#include "foundation/script_location.h"
#include "foundation/sjis.h"
#include "foundation/stream_encoding.h"
#include "foundation/system_texts.h"
#include "foundation/told_together.h"
#include "foundation/zlib_stream.h"
#include "platform/file_set_aside.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/text_converter.h"

namespace vorn {

namespace {

constexpr char kStatusHeaderTag[] = "Status";
constexpr std::size_t kStatusHeaderTagBytes = 6;
constexpr std::size_t kStatusHeaderBytes = 9;

// Writing an entry holds its first bytes and their compressed copy, and past them passes what it
// is given on: what it holds does not grow with the status. Beside that, the directory of
// save.dat and the buffers that carry the other entries over.
constexpr std::int64_t kStatusWritingBytes = 2 * static_cast<std::int64_t>(kArchiveStoreAboveBytes) + (16 << 20);

// What the status entry's values hold for each byte that stores them: an element of an array of
// strings saved in four bytes holds a string (8 a byte), a variable of a short name saved in about
// twenty holds its item and its place in the look-ups (14 a byte); the rest is room.
constexpr std::int64_t kHeldBytesPerStatusByte = 64;
constexpr std::int64_t kStatusReadingBytesBeside = std::int64_t{16} << 20;
// The most a byte of a compressed entry inflates to.
constexpr std::int64_t kMostInflatedPerByte = 1032;

// What reading a status entry stored in `stored_bytes` may hold: the pieces it is read in and the
// values made of what it inflates to (at most kMaxSaveEntryBytes).
std::int64_t StatusReadingBytes(std::uint64_t stored_bytes, bool stored_as_is) {
  const std::int64_t stored = static_cast<std::int64_t>(std::min<std::uint64_t>(stored_bytes, kMaxSaveEntryBytes));
  const std::int64_t entry =
      stored_as_is ? stored : std::min(kMaxSaveEntryBytes, ScopeBudget(stored, kMostInflatedPerByte));
  return ScopeBudget(entry, 2 + kHeldBytesPerStatusByte, stored + kStatusReadingBytesBeside);
}

TSaveData* g_current = nullptr;

// The slot of a member name "GAMESAVEDATA<slot>", or -1 when the rest is no non-negative number.
std::int32_t SlotOfEntryName(std::string_view name) {
  const std::string_view prefix = kGameEntryPrefix;
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return -1;
  const std::string_view rest = name.substr(prefix.size());
  std::int32_t slot = -1;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), slot);
  if (error != std::errc() || end != rest.data() + rest.size() || slot < 0) return -1;
  return slot;
}

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The box for damage found at the start in a file whose directory reads: the saved games lost
// (slots in order), whether the status went too, and where the copy of the file is (copy_name
// empty: none could be kept, and with entries past the end nothing is written). Empty: no box, as
// when only members that are neither a game nor the status are lost.
std::string StartDamageText(const std::vector<std::int32_t>& slots, bool status_lost, bool past_end,
                            const std::string& copy_name) {
  if (slots.empty()) {
    if (!status_lost) return {};
    if (!copy_name.empty()) return FormatText(texts::kSaveStatusResetCopyFormat, copy_name);
    return std::string(past_end ? texts::kSaveStatusResetNothingWritten : texts::kSaveStatusResetNoCopy);
  }
  std::string numbers;
  for (const std::int32_t slot : slots) {
    if (!numbers.empty()) numbers += texts::kSaveSlotSeparator;
    numbers += std::to_string(slot);
  }
  std::string text = FormatText(texts::kSaveGamesLostFormat, numbers);
  if (status_lost) text.append("\r\n").append(texts::kSaveStatusAlsoReset);
  text += "\r\n";
  text += copy_name.empty() ? std::string(texts::kSaveNothingWrittenNoCopy)
                            : FormatText(texts::kSaveCopyKeptFormat, copy_name);
  return text.append("\r\n").append(texts::kSaveOtherGamesStay);
}

}  // namespace

std::string GameEntryName(std::int32_t slot) { return kGameEntryPrefix + std::to_string(slot); }

std::string SaveFilePathIn(const std::string& folder) {
  std::string dir = folder;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return platform::FindInDirectory(dir, kSaveFileName);
}

TSaveData* CurrentSaveData() { return g_current; }
void SetCurrentSaveData(TSaveData* save_data) { g_current = save_data; }

TSaveData::TSaveData(std::string path) : path_(std::move(path)) {}

TSaveData::~TSaveData() {
  if (g_current == this) g_current = nullptr;
}

std::string TSaveData::ResolvedPath() const {
  return platform::FindInDirectory(platform::DirectoryOf(path_), FileNameOf(path_));
}

TSavedSceneParts* TSaveData::FindSceneParts() const { return scene_parts_ != nullptr ? scene_parts_ : GetSavedSceneParts(); }

TSavedSceneParts& TSaveData::SceneParts() {
  if (TSavedSceneParts* parts = FindSceneParts()) return *parts;
  // Only a player without its scene gets here; it has nothing to save or restore.
  Fail("no scene to save or restore");
}

void TSaveData::Fail(const std::string& what) const {
  const std::string path = ResolvedPath();
  // Archive errors name the file already.
  if (what.find(path) != std::string::npos) throw ESaveFileError(what);
  throw ESaveFileError(path + ": " + what);
}

bool TSaveData::Warn(const std::string& text) const {
  if (!boxes_) return false;
  boxes_->Show({.text = text,
                .caption = std::string(texts::kWarningCaption),
                .icon = platform::MessageIcon::kWarning,
                .buttons = platform::MessageButtons::kOk,
                .owner = nullptr,
                .answer_without_display = std::nullopt});
  return true;
}

// --- requests ---

void TSaveData::RequestSave(std::int32_t slot, std::string caption, std::string resume_page,
                            std::int32_t resume_index) {
  pending_save_ = slot;
  pending_caption_ = std::move(caption);
  pending_page_ = std::move(resume_page);
  pending_index_ = resume_index;
  pending_save_place_ = StartedByRunningCommand("saving game " + std::to_string(slot));
}

void TSaveData::RequestLoad(std::int32_t slot) { pending_load_ = slot; }

bool TSaveData::ProcessPending() {
  bool loaded = false;
  bool load_failed = false;
  if (pending_load_ >= 0) {
    const std::int32_t slot = pending_load_;
    pending_load_ = -1;
    const bool stopped_before = StopFlag;
    // What the load tells of the scene it rebuilds (a file missing, a font drawn smaller) is told
    // as the load's: the command that asked for it has ended.
    const ScriptLocation loading{{}, 0, "loading saved game " + std::to_string(slot)};
    const ScopedScriptLocation place(loading);
    // What it refuses of many components alike is told in one line for them all, after it.
    const TToldTogether told_together;
    loaded = LoadGame(slot);
    load_failed = loaded && StopFlag && !stopped_before;
  }
  if (pending_save_ >= 0) {
    const std::int32_t slot = pending_save_;
    pending_save_ = -1;
    // A half-restored state written over a slot would destroy a good save with a bad one.
    if (load_failed) return loaded;
    // What the save refuses on the way (a sound's file that does not decode when its length is
    // asked) is told with the command that asked for it.
    const ScriptLocation saving = std::move(pending_save_place_);
    const ScopedScriptLocation place(saving);
    try {
      SaveGame(slot, pending_caption_, pending_page_, pending_index_);
    } catch (const ESavedGameTooLarge& error) {
      // The box tells the player; the line tells the author which command asked for a game too
      // large to save.
      LogScriptMistake("save.dat: " + error.Refusal() + ": the game is not saved");
      if (!Warn(error.what())) LogLine("save.dat: " + ErrorText(error));
    } catch (const std::exception& error) {
      // The game goes on with save.dat as it was; the player learns that the save did not happen.
      if (!Warn(error.what())) LogLine("save.dat: " + ErrorText(error));
    }
  }
  return loaded;
}

// --- the archive ---

void TSaveData::OpenArchive(TVrFileCollection& archive) const {
  try {
    // A file cut short keeps the entries before the cut.
    archive.KeepMembersPastTheEnd(true);
    archive.Open(ResolvedPath());
  } catch (const std::bad_alloc&) {
    // Want of memory is no damage of the file: it must not be set aside for it.
    throw;
  } catch (const std::exception& error) {
    Fail(error.what());
  }
}

// Reading an entry back holds a piece of its bytes at a time and the state they make, which the
// writer's count holds to the entry's size, beside the state it replaces: the scope it is read in
// holds both, so what the player wrote it reads back.
static_assert(2 * kMaxSaveEntryBytes <= kMaxScopeBytes);

std::unique_ptr<TStream> TSaveData::ReadEntry(TVrFileCollection& archive, std::string_view name) const {
  const TVrFile* member = archive.FindFile(name);
  if (!member) Fail(std::string(name) + ": no such entry");
  if (member->broken_range) Fail(std::string(name) + ": entry ends before it starts");
  TZkBigStream* data = archive.DataStream();
  if (member->size == 0 || !data) return std::make_unique<TMemoryStream>();
  const auto data_size = static_cast<std::uint64_t>(data->Size());
  if (member->offset > data_size || member->size > data_size - member->offset) {
    Fail(std::string(name) + ": entry lies past the end of the file");
  }
  if (!SaveEntryReadable(member->size)) Fail(std::string(name) + ": entry too large");
  const bool compressed = member->stored == 0;
  auto entry = std::make_unique<TMemberStream>(*data, member->offset, member->size, compressed);
  // Passes over the entry before it is parsed: damage shows first, and a compressed entry's size
  // is known to the parser's checks. Archives without CRCs carry 0; any other value must match.
  const bool crc_of_stored = !compressed || member->crc_over_data != 1;
  std::uint32_t stored_crc = 0;
  try {
    stored_crc = entry->ScanStored();
  } catch (const EReadError&) {
    Fail(std::string(name) + ": entry is truncated");
  }
  if (member->crc != 0 && crc_of_stored && stored_crc != member->crc) Fail(std::string(name) + ": CRC error");
  if (compressed) {
    std::uint32_t content_crc = 0;
    try {
      content_crc = entry->ScanInflated(kMaxSaveEntryBytes);
    } catch (const Exception& error) {
      Fail(std::string(name) + ": " + error.what());
    }
    if (member->crc != 0 && !crc_of_stored && content_crc != member->crc) Fail(std::string(name) + ": CRC error");
  }
  entry->SetPosition(0);
  return entry;
}

void TSaveData::PutEntry(TVrFileCollection& archive, const std::string& name, const TSaveContent& write,
                         std::uint64_t room) const {
  LeaveOutCopiedDamage(archive);
  archive.Delete(name);
  archive.AddMadeFile(name, [name, write, room](TStream& stream) {
    TSaveEntryWriter entry(stream, name, room);
    write(entry);
  });
}

std::int64_t SavedGamesRoom(const TVrFileCollection& archive, std::string_view name) {
  std::int64_t kept = 0;
  for (int i = 0; i < archive.Count(); ++i) {
    const TVrFile& member = archive.GetItem(i);
    const std::string_view member_name = member.Name();
    if (SlotOfEntryName(member_name) < 0 || Cp932SameText(member_name, name)) continue;
    kept += static_cast<std::int64_t>(std::min<std::uint64_t>(member.size, kMaxSavedGamesBytes));
  }
  return std::max<std::int64_t>(0, kMaxSavedGamesBytes - kept);
}

void TSaveData::LeaveOutCopiedDamage(TVrFileCollection& archive) const {
  for (int i = archive.Count() - 1; i >= 0; --i) {
    const TVrFile& member = archive.GetItem(i);
    if ((past_end_copied_ && member.past_end) ||
        (damaged_status_copied_ && Cp932SameText(member.Name(), kStatusEntryName))) {
      archive.Delete(i);
    }
  }
}

void TSaveData::WriteArchive(TVrFileCollection& archive) const {
  // Every entry is carried over from save.dat itself, byte for byte: a plain file of the same name
  // beside save.dat must never take its place.
  for (int i = 0; i < archive.Count(); ++i) {
    TVrFile& member = archive.GetItem(i);
    if (!member.own_data && !member.made_data) member.copy_stored_bytes = true;
  }
  try {
    const std::string path = ResolvedPath();
    const TSaveContent content = [&archive](TStream& stream) { archive.SaveToStream(stream); };
    if (writer_) {
      writer_(path, content);
    } else {
      ReplaceFileThrough(path, content);
    }
  } catch (const ESaveFileError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    Fail(error.what());
  }
}

// --- game entries ---

void TSaveData::WriteGameEntry(TStream& stream, std::string_view caption, std::string_view resume_page,
                               std::int32_t resume_index) {
  if (!interpreter_ || !variables_ || !tables_) throw Exception("no interpreter, variables or tables to save");
  TSavedSceneParts& parts = SceneParts();
  WriteIntToStream(stream, kGameSaveVersion);
  WriteStrToStream(stream, caption);
  WriteStrToStream(stream, resume_page);
  WriteIntToStream(stream, resume_index);
  parts.SaveScene(stream);
  parts.SaveBacklog(stream);
  interpreter_->SaveToStream(stream);
  variables_->SaveGame(stream);
  tables_->SaveToStream(stream, 0);
}

void TSaveData::ReadGameEntry(TStream& stream) {
  if (!interpreter_ || !variables_ || !tables_) throw Exception("no interpreter, variables or tables to load");
  TSavedSceneParts& parts = SceneParts();
  const std::int32_t version = ReadIntFromStream(stream);
  if (version < kOldestGameSaveVersion) throw EReadError("saved game version " + std::to_string(version) + " too old");
  ReadStrFromStream(stream);  // the caption
  const std::string resume_page = ReadStrFromStream(stream);
  const std::int32_t resume_index = ReadIntFromStream(stream);
  parts.LoadScene(stream, version);
  parts.LoadBacklog(stream, version);
  interpreter_->LoadFromStream(stream, version);
  if (!resume_page.empty()) interpreter_->ResumeAt(resume_page, resume_index);
  variables_->LoadGame(stream, version);
  if (version >= kGameTablesSaveVersion) tables_->LoadFromStream(stream, 0);
  parts.RestoreAfterLoad();
}

void TSaveData::SaveGame(std::int32_t slot, std::string_view caption, std::string_view resume_page,
                         std::int32_t resume_index) {
  if (caption.empty()) return;
  if (writes_held_) {
    Fail("entries lie past the end of the file and no copy of it could be kept; it is not written in this run");
  }
  if (!interpreter_ || !variables_ || !tables_ || !FindSceneParts()) {
    Fail("no interpreter, variables, tables or scene to save");
  }
  {
    TVrFileCollection archive;
    OpenArchive(archive);
    const std::string name = GameEntryName(slot);
    const std::int64_t room = SavedGamesRoom(archive, name);
    PutEntry(
        archive, name,
        [&](TStream& stream) {
          try {
            WriteGameEntry(stream, caption, resume_page, resume_index);
          } catch (const ESaveFileError&) {
            throw;
          } catch (const ESaveEntryTooLarge& error) {
            throw ESavedGameTooLarge(ResolvedPath(), error.what());
          } catch (const std::exception& error) {
            Fail(error.what());
          }
        },
        static_cast<std::uint64_t>(std::min(room, kMaxSaveEntryBytes)));
    WriteArchive(archive);
  }
  past_end_copied_ = false;
  damaged_status_copied_ = false;
  SetSlotCaption(slot, std::string(caption));
  SaveStatus();
}

bool TSaveData::LoadGame(std::int32_t slot) {
  const std::string name = GameEntryName(slot);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(ResolvedPath(), ec)) return false;
  bool found = false;
  try {
    TVrFileCollection archive;
    OpenArchive(archive);
    if (archive.FindFile(name)) {
      found = true;
      // A saved game brings a scene back: its pictures, films and movies are read in their own
      // scopes inside this one, and a scene may hold as much as the process may.
      WithinScope(
          TMemoryScopeKind::kSavedGame, kMaxHeldBytes,
          [&] {
            const std::unique_ptr<TStream> entry = ReadEntry(archive, name);
            ReadGameEntry(*entry);
          },
          [] { throw EMemoryBudget(); });
    }
  } catch (const std::exception& error) {
    StopFlag = true;
    LogLine("save.dat: " + platform::Cp932ToUtf8(name) + ": " + ErrorText(error));
    Warn(std::string(texts::kSaveDataUnusable));
    return true;
  }
  return found;
}

// --- the status entry ---

bool TSaveData::CanWriteStatus() const {
  const TSavedSceneParts* parts = FindSceneParts();
  return variables_ != nullptr && tables_ != nullptr && parts != nullptr && parts->HasStatusParts();
}

void TSaveData::WriteStatusEntry(TStream& stream) {
  if (!CanWriteStatus()) throw Exception("no variables, read registry, image cache or tables to save");
  TSavedSceneParts& parts = SceneParts();
  const std::string header = kStatusHeaderTag + std::to_string(kStatusSaveVersion);
  stream.WriteBuffer(header.data(), header.size());
  variables_->SaveStatus(stream);
  parts.SaveReadRegistry(stream);
  parts.SaveImageCache(stream);
  tables_->SaveToStream(stream, 1);
}

void TSaveData::ReadStatusEntry(TStream& stream) {
  if (!CanWriteStatus()) throw Exception("no variables, read registry, image cache or tables to load");
  TSavedSceneParts& parts = SceneParts();
  // Nothing of an entry that does not read to its end may stay: the variables it added go, the
  // registry and the image cache get back what they held. The tables come last and replace
  // nothing unless they read whole.
  const int variables_before = variables_->Count();
  TMemoryStream before;
  parts.SaveReadRegistry(before);
  parts.SaveImageCache(before);
  try {
    ReadStatusFields(stream);
  } catch (...) {
    variables_->FreeItemsFrom(variables_before);
    before.SetPosition(0);
    parts.LoadReadRegistry(before, kStatusSaveVersion);
    parts.LoadImageCache(before, kStatusSaveVersion);
    throw;
  }
}

void TSaveData::ReadStatusFields(TStream& stream) {
  TSavedSceneParts& parts = SceneParts();
  std::int32_t version = 0;
  char header[kStatusHeaderBytes] = {};
  const std::int64_t start = stream.Position();
  const std::size_t got = stream.Read(header, kStatusHeaderTagBytes);
  if (got == kStatusHeaderTagBytes && std::memcmp(header, kStatusHeaderTag, kStatusHeaderTagBytes) == 0) {
    stream.ReadBuffer(header + kStatusHeaderTagBytes, kStatusHeaderBytes - kStatusHeaderTagBytes);
    const char* digits = header + kStatusHeaderTagBytes;
    const char* end = header + kStatusHeaderBytes;
    std::int32_t number = 0;
    const auto [stop, error] = std::from_chars(digits, end, number);
    version = error == std::errc() && stop == end ? number : 0;
  } else {
    stream.SetPosition(start);
  }
  variables_->LoadStatus(stream, version);
  parts.LoadReadRegistry(stream, version);
  parts.LoadImageCache(stream, version);
  if (version >= kStatusTablesSaveVersion) tables_->LoadFromStream(stream, 1);
}

void TSaveData::SaveStatus() {
  try {
    WriteStatus();
  } catch (const std::exception& error) {
    // A status that cannot be written (read-only folder, unreadable save.dat, a status grown past
    // what an entry may hold) is skipped: save.dat keeps the status it had.
    LogLine("save.dat: status not saved: " + ErrorText(error));
  }
}

void TSaveData::SaveStatusAtEnd() {
  // The status is what the end must not lose. It is first made as any save.dat entry is, inside
  // a scope; refused memory there, the scene is freed (what it holds may be what left the status
  // no room, and the story is over) and the status is made once more outside every scope, where
  // only the system can refuse, with the first try's blocks given back.
  bool system_refused = false;
  try {
    const bool written = WithinScope(
        TMemoryScopeKind::kSavedGame, kStatusWritingBytes,
        [&] {
          try {
            WriteStatus();
          } catch (const EMemoryBudget&) {
            throw;
          } catch (const std::bad_alloc&) {
            system_refused = true;
            throw;
          }
          return true;
        },
        [] { return false; });
    if (written) return;
  } catch (const std::exception& error) {
    LogLine("save.dat: status not saved: " + ErrorText(error));
    return;
  }
  // Before any line: with the system's memory spent, even a line could not be made.
  bool freed = true;
  try {
    const TRefusalsHeld freeing;
    if (TSavedSceneParts* parts = FindSceneParts()) parts->FreeScene();
  } catch (const std::exception&) {
    freed = false;
  }
  try {
    LogLine("save.dat: the status at the end asks for " +
            (system_refused ? std::string("more memory than the system gives the player") : ErrorText(EMemoryBudget())) +
            (freed ? "; the scene is freed and it is written again outside every request"
                   : "; it is written again outside every request, the scene not freed"));
  } catch (const std::exception&) {
    // The status matters more than its line.
  }
  SaveStatus();
}

void TSaveData::WriteStatus() {
  if (!CanWriteStatus() || status_writes_held_ || writes_held_) return;
  TVrFileCollection archive;
  OpenArchive(archive);
  if (status_save_) {
    PutEntry(archive, kStatusEntryName, [this](TStream& stream) { WriteStatusEntry(stream); });
  } else {
    // The status stays unsaved, but the damage a copy holds goes: left in the file, it would be
    // copied and told again at every start.
    if (!past_end_copied_ && !damaged_status_copied_) return;
    LeaveOutCopiedDamage(archive);
  }
  const std::string folder = platform::DirectoryOf(ResolvedPath());
  std::error_code ec;
  if (!std::filesystem::is_directory(folder.empty() ? std::string(".") : folder, ec)) return;
  WriteArchive(archive);
  past_end_copied_ = false;
  damaged_status_copied_ = false;
}

void TSaveData::ReadStatus() {
  if (!CanWriteStatus()) return;
  TVrFileCollection archive;
  OpenArchive(archive);
  ReadStatusFrom(archive);
}

void TSaveData::ReadStatusFrom(TVrFileCollection& archive) {
  if (!archive.FindFile(kStatusEntryName)) return;
  std::string failure;
  try {
    const TVrFile* member = archive.FindFile(kStatusEntryName);
    WithinScope(
        TMemoryScopeKind::kSavedGame, StatusReadingBytes(member->size, member->stored != 0),
        [&] {
          const std::unique_ptr<TStream> entry = ReadEntry(archive, kStatusEntryName);
          ReadStatusEntry(*entry);
        },
        [] { throw EMemoryBudget(); });
    return;
  } catch (const ESaveFileError&) {
    throw;
  } catch (const std::exception& error) {
    failure = std::string(kStatusEntryName) + ": " + error.what();
  }
  Fail(failure);
}

// --- the start ---

void TSaveData::ReadAtStart() {
  captions_.clear();
  status_writes_held_ = false;
  writes_held_ = false;
  past_end_copied_ = false;
  damaged_status_copied_ = false;
  TVrFileCollection archive;
  try {
    OpenArchive(archive);
    // A member that ends before it starts is a directory that does not read either; left in the
    // file it would make every later save fail to carry it over.
    for (int i = 0; i < archive.Count(); ++i) {
      const TVrFile& member = archive.GetItem(i);
      if (member.broken_range) Fail(std::string(member.Name()) + ": entry ends before it starts");
    }
  } catch (const ESaveFileError& error) {
    SetAsideDamaged(error);
    return;
  }
  TStartDamage damage;
  for (int i = 0; i < archive.Count(); ++i) {
    const TVrFile& member = archive.GetItem(i);
    if (member.past_end) damage.past_end.emplace_back(member.Name());
  }
  ReadSlotCaptionsFrom(archive);
  if (CanWriteStatus()) {
    const TVrFile* status = archive.FindFile(kStatusEntryName);
    if (status != nullptr && status->past_end) {
      damage.status_lost = true;
    } else {
      try {
        ReadStatusFrom(archive);
      } catch (const ESaveFileError& error) {
        damage.status_lost = true;
        damage.status_error = ErrorText(error);
      }
    }
  }
  if (!damage.past_end.empty() || damage.status_lost) KeepCopyOfDamage(damage);
}

void TSaveData::SetAsideDamaged(const ESaveFileError& error) {
  captions_.clear();
  const std::string path = ResolvedPath();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    Warn(std::string(texts::kSaveFileKeptUnreadable));
    LogLine(ErrorText(error) + "; it is no file to set aside, so games cannot be saved");
    return;
  }
  // A damaged file must not cost the player its saved games: it stays as it was, under a name of
  // its own, and a fresh save.dat takes its place with the next save.
  const platform::SetAsideResult moved = platform::RenameToFreeName(path, kDamagedSaveFileName);
  if (moved) {
    Warn(FormatText(texts::kSaveFileSetAsideFormat, FileNameOf(moved.path)));
    LogLine(ErrorText(error) + "; kept as " + moved.path + ", the story starts with no saved games");
  } else {
    Warn(std::string(texts::kSaveFileKeptUnreadable));
    LogLine(ErrorText(error) + "; it cannot be set aside (" + moved.reason +
            "), so the story starts with no saved games and games cannot be saved");
  }
}

void TSaveData::KeepCopyOfDamage(const TStartDamage& damage) {
  std::vector<std::int32_t> lost_slots;
  std::string past_end_names;
  for (const std::string& name : damage.past_end) {
    if (const std::int32_t slot = SlotOfEntryName(name); slot >= 0) lost_slots.push_back(slot);
    past_end_names += (past_end_names.empty() ? "" : ", ") + LogText(name);
  }
  std::sort(lost_slots.begin(), lost_slots.end());
  std::string what = damage.status_error;
  if (!damage.past_end.empty()) {
    what = LogText(ResolvedPath()) + ": entries past the end of the file: " + past_end_names +
           (damage.status_error.empty() ? "" : "; " + damage.status_error);
  }
  const std::string stay = std::string("the entries within the file stay") +
                           (damage.status_lost ? ", the status starts afresh" : "");

  // The saved games within the file stay where they are; the file as it was is kept as a copy
  // before anything of it is left out or written over.
  const platform::SetAsideResult copied = platform::CopyToFreeName(ResolvedPath(), kDamagedSaveFileName);
  if (copied) {
    past_end_copied_ = !damage.past_end.empty();
    damaged_status_copied_ = damage.status_lost;
    if (damage.past_end.empty()) {
      LogLine(what + "; a copy of save.dat is kept as " + copied.path +
              ", the saved games stay and the status starts afresh");
    } else {
      LogLine(what + "; a copy of save.dat is kept as " + copied.path + ", " + stay +
              " and the next write of save.dat leaves the damaged entries out");
    }
  } else if (damage.past_end.empty()) {
    // Without a copy the damaged entry must survive: game saves carry it over as it is.
    status_writes_held_ = true;
    LogLine(what + "; no copy of save.dat can be kept (" + copied.reason +
            "), so the saved games stay, the status starts afresh and is not saved in this run");
  } else {
    // Bytes past the end cannot be carried over: without a copy, nothing may be written.
    writes_held_ = true;
    LogLine(what + "; no copy of save.dat can be kept (" + copied.reason + "), so " + stay +
            " and save.dat is not written in this run");
  }
  const std::string box =
      StartDamageText(lost_slots, damage.status_lost, !damage.past_end.empty(), copied ? FileNameOf(copied.path) : "");
  if (!box.empty()) Warn(box);
}

// --- slot captions ---

void TSaveData::ReadSlotCaptions() {
  captions_.clear();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(ResolvedPath(), ec)) return;
  TVrFileCollection archive;
  OpenArchive(archive);
  ReadSlotCaptionsFrom(archive);
}

void TSaveData::ReadSlotCaptionsFrom(TVrFileCollection& archive) {
  captions_.clear();
  for (int i = 0; i < archive.Count(); ++i) {
    const TVrFile& member = archive.GetItem(i);
    const std::string name(member.Name());
    const std::int32_t slot = SlotOfEntryName(name);
    // An entry past the end of the file is told of at the start.
    if (slot < 0 || member.past_end) continue;
    try {
      const std::unique_ptr<TStream> entry = ReadEntry(archive, name);
      ReadIntFromStream(*entry);  // the version
      captions_.push_back({slot, ReadStrFromStream(*entry)});
    } catch (const std::exception& error) {
      // One damaged slot costs only that slot; loading it gives the message.
      LogLine("save.dat: " + LogText(name) + ": " + ErrorText(error));
    }
  }
}

std::string TSaveData::GetSlotCaption(std::int32_t slot) const {
  for (const TSlotCaption& entry : captions_) {
    if (entry.slot == slot) return entry.caption;
  }
  return {};
}

void TSaveData::SetSlotCaption(std::int32_t slot, std::string caption) {
  for (TSlotCaption& entry : captions_) {
    if (entry.slot == slot) {
      entry.caption = std::move(caption);
      return;
    }
  }
  captions_.push_back({slot, std::move(caption)});
}

}  // namespace vorn
