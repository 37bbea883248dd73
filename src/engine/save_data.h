#pragma once

// Saved games: the file save.dat in the data folder, an archive whose members are the status entry
// "STATUSSAVEDATA" (what outlasts a single game) and one entry "GAMESAVEDATA<slot>" per saved
// game. Scripts only request a save or a load; the frame loop carries it out at the end of the
// frame (ProcessPending).
//
// Game entry (int32 little-endian, str = int32 length + CP932 bytes):
//   int32 version (134; refused below 107), str caption, str resume page, int32 resume index,
//   scene, message backlog, interpreter state, game variables, game tables (version >= 123).
// Status entry:
//   the 9 bytes "Status103" (no length), status variables, read registry, image cache, status
//   tables (version >= 103). An entry not starting with "Status" is read as version 0 from byte 0.
//
// save.dat is never written in place: the new archive goes to a temporary file in the same folder,
// synced, then renamed over it. An existing save.dat that cannot be read is never replaced. The
// entry written goes to the file as it is made, and one that would pass kMaxSaveEntryBytes, which
// the reader refuses, is not written: the file stays as it was.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/saved_entry_bound.h"
#include "foundation/errors.h"
#include "foundation/script_location.h"
#include "foundation/stream.h"

namespace vorn {

class TCallMan;
class TDBManager;
class TParamCollection;
class TSavedSceneParts;
class TVrFileCollection;
namespace platform {
class MessageBoxes;
}

inline constexpr std::int32_t kGameSaveVersion = 134;
inline constexpr std::int32_t kOldestGameSaveVersion = 107;
inline constexpr std::int32_t kGameTablesSaveVersion = 123;
inline constexpr std::int32_t kStatusSaveVersion = 103;
inline constexpr std::int32_t kStatusTablesSaveVersion = 103;
inline constexpr char kSaveFileName[] = "save.dat";
// The first name tried for a save.dat set aside as damaged, or for the copy kept of one whose
// status entry is damaged.
inline constexpr char kDamagedSaveFileName[] = "save.dat.damaged";
inline constexpr char kStatusEntryName[] = "STATUSSAVEDATA";
inline constexpr char kGameEntryPrefix[] = "GAMESAVEDATA";

// save.dat cannot be read or written; the message names the file.
class ESaveFileError : public Exception {
 public:
  using Exception::Exception;
};

// A saved game refused as it was written for its size: past what an entry of save.dat may hold,
// or past what the saved games may hold together.
class ESavedGameTooLarge : public ESaveFileError {
 public:
  ESavedGameTooLarge(const std::string& path, std::string refusal)
      : ESaveFileError(path + ": " + refusal), refusal_(std::move(refusal)) {}
  // The writer's words, without the path: "GAMESAVEDATA1: entry too large: ...".
  const std::string& Refusal() const { return refusal_; }

 private:
  std::string refusal_;
};

// The entry's member name: "GAMESAVEDATA" + slot in decimal.
std::string GameEntryName(std::int32_t slot);
// What the saved games an archive of save.dat keeps besides the entry `name` leave a saved game
// written as `name` of kMaxSavedGamesBytes (stored bytes; never below 0).
std::int64_t SavedGamesRoom(const TVrFileCollection& archive, std::string_view name);
// save.dat in the folder (a native path, "/" added when missing). A save.dat whose name differs
// only in letter case is the one meant.
std::string SaveFilePathIn(const std::string& folder);

struct TSlotCaption {
  std::int32_t slot = 0;
  std::string caption;  // CP932
};

// What save.dat is to hold, written into the stream given (which need not be held in memory).
using TSaveContent = std::function<void(TStream& stream)>;
// Writes the new content of save.dat: `write` writes it; by default ReplaceFileThrough.
using TSaveFileWriter = std::function<void(const std::string& path, const TSaveContent& write)>;

class TSaveData {
 public:
  // path: the save.dat path (SaveFilePathIn).
  explicit TSaveData(std::string path);
  ~TSaveData();
  TSaveData(const TSaveData&) = delete;
  TSaveData& operator=(const TSaveData&) = delete;

  // What is saved and restored. Missing parts: a game save or load fails, a status save is skipped.
  void SetInterpreter(TCallMan* interpreter) { interpreter_ = interpreter; }
  void SetVariables(TParamCollection* variables) { variables_ = variables; }
  void SetTables(TDBManager* tables) { tables_ = tables; }
  // null: the installed scene parts (GetSavedSceneParts); without either, game saves and loads
  // raise and no status entry is written.
  void SetSceneParts(TSavedSceneParts* parts) { scene_parts_ = parts; }
  void SetMessageBoxes(platform::MessageBoxes* boxes) { boxes_ = boxes; }
  // The project's status-save flag: off, the status entry is built but save.dat is not written.
  void SetStatusSave(bool on) { status_save_ = on; }
  bool StatusSave() const { return status_save_; }
  void SetWriter(TSaveFileWriter writer) { writer_ = std::move(writer); }

  // The path as given; ResolvedPath: the existing file of that name in any letter case.
  const std::string& Path() const { return path_; }
  std::string ResolvedPath() const;

  // --- requests (the GameSave and GameLoad commands) ---
  // A second request of the same kind before ProcessPending replaces the first.
  void RequestSave(std::int32_t slot, std::string caption, std::string resume_page, std::int32_t resume_index);
  void RequestLoad(std::int32_t slot);
  std::int32_t PendingLoadSlot() const { return pending_load_; }
  std::int32_t PendingSaveSlot() const { return pending_save_; }
  const std::string& PendingSaveCaption() const { return pending_caption_; }
  const std::string& PendingSavePage() const { return pending_page_; }
  std::int32_t PendingSaveIndex() const { return pending_index_; }
  // End of frame: a pending load, then a pending save (which writes the state just loaded). A save
  // that fails shows its error in a message box and the game goes on. True when a game entry was
  // found and loaded (or failed to load: the stop flag is then set).
  bool ProcessPending();

  // --- saving and loading ---
  // Nothing for an empty caption; raises ESaveFileError naming save.dat when it cannot be read or
  // written (save.dat is then unchanged).
  void SaveGame(std::int32_t slot, std::string_view caption, std::string_view resume_page, std::int32_t resume_index);
  // No save.dat or no entry: false, nothing happens. A damaged entry sets the stop flag and shows
  // "このセーブデータは使用できません\r\n終了してください" (the state may be half restored).
  bool LoadGame(std::int32_t slot);
  // Never raises: an unreadable save.dat, a missing folder or a failed write skip the write. Also
  // skipped for the rest of the run when damage found at the start could not be copied. With the
  // status-save flag off, save.dat is written only to leave out damage a copy holds (ReadAtStart).
  void SaveStatus();
  // The same for the end of the run: a write refused for want of memory is made again outside every
  // memory scope, told in one line.
  void SaveStatusAtEnd();
  // Reads the status entry when save.dat has one. Raises ESaveFileError naming save.dat for an
  // unreadable file or a damaged entry; the status is then as it was before.
  void ReadStatus();

  // Project start: the slot captions, then the status entry; a damaged save.dat must not keep the
  // story from starting, and a box tells the player what became of it, a log line why.
  // - The archive does not read (its directory, a member ending before it starts): the file is
  //   kept byte for byte under the first free name from "save.dat.damaged" (see
  //   platform/file_set_aside.h) and the story starts with no saved games.
  // - Entries whose bytes lie past the end of the file (a file cut short), or a status entry that
  //   does not read: a copy of the file is kept under such a name, every entry within the file
  //   stays loadable, the box names the saved games lost, and the status is as on a first start
  //   when it was lost. The next write of save.dat (a game save, the status at the end, or at the
  //   end with the status-save flag off only that) leaves the damaged entries out, so that no
  //   later start copies or tells them again. When no copy can be made, the damage stays as it is:
  //   no status entry is written in this run, and with entries past the end nothing at all (a game
  //   save raises).
  // - A game entry whose caption does not read is left out of the captions, and only it.
  void ReadAtStart();

  // --- slot captions ---
  // Raises ESaveFileError for an unreadable save.dat; a damaged entry is left out.
  void ReadSlotCaptions();
  std::string GetSlotCaption(std::int32_t slot) const;
  void SetSlotCaption(std::int32_t slot, std::string caption);
  const std::vector<TSlotCaption>& SlotCaptions() const { return captions_; }

  // --- the entries themselves (tests, fuzzing) ---
  void WriteGameEntry(TStream& stream, std::string_view caption, std::string_view resume_page,
                      std::int32_t resume_index);
  // Restores steps 1..8 of a load; raises on damage.
  void ReadGameEntry(TStream& stream);
  bool CanWriteStatus() const;
  void WriteStatusEntry(TStream& stream);
  // Raises on damage, after taking back what was read: the variables the entry added, the read
  // registry and the image cache as they were.
  void ReadStatusEntry(TStream& stream);

 private:
  // The status entry into save.dat; raises what stops it.
  void WriteStatus();
  TSavedSceneParts* FindSceneParts() const;
  TSavedSceneParts& SceneParts();
  // Opens save.dat; an unreadable archive raises ESaveFileError. A missing file: no members.
  void OpenArchive(TVrFileCollection& archive) const;
  // The member's inflated bytes, bounded and checked against its CRC, read from save.dat as they
  // are parsed (the archive must stay open meanwhile); raises on damage.
  std::unique_ptr<TStream> ReadEntry(TVrFileCollection& archive, std::string_view name) const;
  // Replaces the member by the entry `write` makes when the archive is written, carrying every
  // other member over but the damage the copy kept at the start holds.
  void PutEntry(TVrFileCollection& archive, const std::string& name, const TSaveContent& write,
                std::uint64_t room = kMaxSaveEntryBytes) const;
  void LeaveOutCopiedDamage(TVrFileCollection& archive) const;
  // Writes the archive as the new content of save.dat, every member that is not new carried over
  // byte for byte; raises ESaveFileError.
  void WriteArchive(TVrFileCollection& archive) const;
  [[noreturn]] void Fail(const std::string& what) const;
  void ReadSlotCaptionsFrom(TVrFileCollection& archive);
  void ReadStatusFrom(TVrFileCollection& archive);
  void ReadStatusFields(TStream& stream);
  // What the start found damaged in a save.dat whose directory reads.
  struct TStartDamage {
    std::vector<std::string> past_end;  // members whose bytes lie past the end of the file
    bool status_lost = false;           // the status entry lies past the end or does not read
    std::string status_error;           // why it does not read, when it lies within the file
  };
  void SetAsideDamaged(const ESaveFileError& error);
  void KeepCopyOfDamage(const TStartDamage& damage);
  // A warning box with an OK button; false when there are no boxes to show it in.
  bool Warn(const std::string& text) const;

  std::string path_;
  TCallMan* interpreter_ = nullptr;
  TParamCollection* variables_ = nullptr;
  TDBManager* tables_ = nullptr;
  TSavedSceneParts* scene_parts_ = nullptr;
  platform::MessageBoxes* boxes_ = nullptr;
  bool status_save_ = true;
  // A damaged status entry could not be copied: it must not be written over.
  bool status_writes_held_ = false;
  // Entries past the end of save.dat could not be copied: the file must not be written at all.
  bool writes_held_ = false;
  // Damage kept in the copy made at the start that save.dat still holds: the next write leaves
  // out the members past the end of the file, and the status entry when it did not read.
  bool past_end_copied_ = false;
  bool damaged_status_copied_ = false;
  TSaveFileWriter writer_;
  std::vector<TSlotCaption> captions_;

  std::int32_t pending_load_ = -1;
  std::int32_t pending_save_ = -1;
  std::string pending_caption_;
  std::string pending_page_;
  std::int32_t pending_index_ = 0;
  // The command that asked for the save, which runs on after it has ended.
  ScriptLocation pending_save_place_;
};

// The saved games the commands and functions reach (the project's); null without a project.
TSaveData* CurrentSaveData();
void SetCurrentSaveData(TSaveData* save_data);

}  // namespace vorn
