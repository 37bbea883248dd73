/*
 * Loads a game project and runs it. Constructing a TProject installs it as the current project,
 * with its facts, script game and save data, and restores the previous ones if Create throws or
 * when it is destroyed. Create finds the data, reads the project file's settings, globals and disc
 * list, lets the original project file's disc list replace that list, then starts the interpreter
 * at the start page. StopFlag stays set until the project file has been read. CheckPage decides
 * for each requested file whether it is present, needs a disc, or neither.
 */
#include "engine/project.h"

#include <cstdint>
#include <string>
#include <utility>

#include "engine/call_man.h"
#include "engine/db_manager_global.h"
#include "engine/engine_values.h"
#include "engine/extended_float.h"
#include "engine/param_collection.h"
#include "engine/script_error.h"
#include "engine/script_files.h"
#include "engine/script_host.h"
#include "foundation/host_names.h"
#include "foundation/install_set.h"
#include "foundation/log_line.h"
#include "foundation/path_utils.h"
#include "foundation/script_faults.h"
#include "foundation/sjis.h"
#include "foundation/stream_encoding.h"
#include "foundation/system_texts.h"
#include "foundation/vr_file_manager.h"
#include "foundation/wipe_defaults.h"

namespace vorn {

namespace {

// The live project, or null. Each constructor replaces it, and each destructor restores the
// previous one only while it still points at that project.
TProject* current_project = nullptr;

// Version gates of the project file's fields.
constexpr std::int32_t kExitPageVersion = 110;
// A field is read only when the file's version reaches its gate. For older files, the exit page
// and status-save flag keep the caller's values, fixed wait becomes false, and the media list
// becomes the old one below.
constexpr std::int32_t kProjectStatusSaveFlagVersion = 104;
constexpr std::int32_t kFixedWaitVersion = 106;
constexpr std::int32_t kMediaExtensionsVersion = 109;
// What files before the extension list behave as if they had stored.
constexpr const char* kOldMediaExtensions = ".wav.wma.ogg.mid";
// A global variable takes at least its type byte and its name's length.
constexpr std::int64_t kMinGlobalBytes = 1 + 4;
// A screen as large as the largest component a scene may hold (8192 x 8192 pixels), each side at
// most as long as the widest window display servers and renderers take: the scene, the screen's
// buffers and the window then cost some hundreds of megabytes. A larger screen size can only be a
// damaged field (23000 x 23000 took 4 GB and 38 s for five frames).
constexpr std::int64_t kMaxScreenPixels = std::int64_t{1} << 26;
// The pixel limit can bind even when both sides pass: 16384 x 4096 is exactly 2^26 and is
// accepted, while 16384 x 4097 is refused.
constexpr std::int32_t kMaxScreenSide = 16384;

// A screen of no pixels makes no scene; one of fewer than none, or beyond the bounds, is impossible.
bool ScreenSizeImpossible(std::int32_t width, std::int32_t height) {
  // A zero side is checked before the bounds so that it is accepted here; the caller reports it
  // separately.
  if (width < 0 || height < 0) return true;
  if (width == 0 || height == 0) return false;
  // For example, 8192 x 8192 equals the pixel limit and passes, while 8192 x 8193 fails on the
  // pixel count alone.
  return width > kMaxScreenSide || height > kMaxScreenSide ||
         std::int64_t{width} * height > kMaxScreenPixels;
}

// Turns a read failure into a project file error naming the file; Create catches such errors and
// shows them in a box.
[[noreturn]] void RaiseFileError(const std::string& file, const Exception& error) {
  throw EProjectFileError(file, error.what());
}

// One log line.
void Diagnose(const std::string& line) { LogLine(LogText(line)); }

// The extension of the last path component, from its dot on; empty when it has none.
std::string ExtensionOf(const std::string& name) {
  const std::size_t delimiter = LastPathDelimiter(name);
  const std::size_t start = delimiter == std::string::npos ? 0 : delimiter + 1;
  const std::size_t dot = name.rfind('.');
  // A dot before the last component does not count: dir.v1/file gives an empty extension, and
  // a/b.OGG gives .OGG.
  if (dot == std::string::npos || dot < start) return {};
  return name.substr(dot);
}

}  // namespace

// --- the project file ---

TProjectSettings TProjectSettings::Defaults() {
  // These values apply until a project file is read, and stay in place for any field that an older
  // file lacks.
  TProjectSettings settings;
  settings.title = std::string(texts::kApplicationTitleInformation);
  settings.media_extensions = "wav.wma.ogg";
  settings.disc_prompt = std::string(texts::kDiscPromptFormat);
  settings.quit_text = std::string(texts::kProjectQuitText);
  return settings;
}

// Returns the file's version. A version newer than ProjectVersion comes back before any other
// field is read, leaving the rest of settings as they were, so the caller must check it.
std::int32_t ReadProjectSettings(TStream& stream, TProjectSettings& settings, const std::string& file) {
  try {
    settings.version = ReadIntFromStream(stream);
    const std::int32_t version = settings.version;
    if (version > ProjectVersion) return version;
    settings.title = ReadStrFromStream(stream);
    settings.screen_width = ReadIntFromStream(stream);
    settings.screen_height = ReadIntFromStream(stream);
    settings.full_screen_width = ReadIntFromStream(stream);
    settings.full_screen_height = ReadIntFromStream(stream);
    settings.start_page = ReadStrFromStream(stream);
    if (version >= kExitPageVersion) settings.exit_page = ReadStrFromStream(stream);
    settings.registry_key = ReadStrFromStream(stream);
    settings.identification_code = ReadIntFromStream(stream);
    if (version >= kProjectStatusSaveFlagVersion) settings.status_save = ReadBoolFromStream(stream);
    // Unlike the exit page and the status-save flag, these two are reset for old files rather than
    // left at the caller's value.
    settings.fixed_wait = version >= kFixedWaitVersion ? ReadBoolFromStream(stream) : false;
    settings.media_extensions = version >= kMediaExtensionsVersion ? ReadStrFromStream(stream) : kOldMediaExtensions;
    settings.disc_prompt = ReadStrFromStream(stream);
    settings.quit_text = ReadStrFromStream(stream);
    return version;
  } catch (const EReadError& error) {
    RaiseFileError(file, error);
  }
}

void ReadProjectGlobals(TStream& stream, TParamCollection* params, const std::string& file) {
  std::int32_t count = 0;
  try {
    count = ReadIntFromStream(stream);
  } catch (const EReadError& error) {
    RaiseFileError(file, error);
  }
  // Every global takes at least kMinGlobalBytes, so the count cannot exceed the remaining bytes
  // divided by five: with 100 bytes left, at most 20 are accepted. Dividing instead of multiplying
  // keeps the check free of overflow.
  if (count < 0 || count > stream.Remaining() / kMinGlobalBytes) {
    throw EProjectFileError(file, "bad global variable count " + std::to_string(count));
  }
  for (std::int32_t i = 0; i < count; ++i) {
    std::uint8_t type = 0;
    std::string name;
    std::unique_ptr<TCustomParam> value;
    try {
      type = ReadByteFromStream(stream);
      name = ReadStrFromStream(stream);
      // The type code's low seven bits choose the value class; only the four plain codes carry
      // a stored value, every other code leaves the fresh value as it is.
      value = CreateParamByType(type);
      switch (type) {
        case PT_INT: {
          const std::int32_t v = ReadIntFromStream(stream);
          value->SetAsInt(v);
          break;
        }
        case PT_FLOAT: {
          const TExtended x = ReadExtendedFromStream(stream);
          value->SetAsFloat(x);
          break;
        }
        case PT_BOOL: {
          const bool b = ReadBoolFromStream(stream);
          value->SetAsBool(b);
          break;
        }
        case PT_STR: {
          const std::string s = ReadStrFromStream(stream);
          value->SetAsString(s);
          break;
        }
        default:
          break;
      }
    } catch (const EReadError& error) {
      RaiseFileError(file, error);
    }
    // A code without a value class would make a variable that holds nothing: none is declared.
    if (!params || !value || params->FindParam(name)) continue;
    TParamCollectionItem& item = params->AddParam(type);
    try {
      item.SetName(name);
    } catch (...) {
      // If naming throws, the freshly added item is freed so that no unnamed variable remains in
      // the collection.
      params->FreeItem(item);
      throw;
    }
    item.SetValue(std::move(value));
    // Each declared global gets status scope in the current frame.
    item.ApplyScope(TVarScope::kStatus, params->CurrentFrameId());
  }
}

void ReadProjectDiskList(TStream& stream, TFolderDiskList& disks, const std::string& file) {
  std::int32_t count = 0;
  try {
    // The count is peeked and the position restored, so the disk list reads its own count. A
    // negative count skips the load and is refused after the try block.
    const std::int64_t start = stream.Position();
    count = ReadIntFromStream(stream);
    stream.SetPosition(start);
    if (count >= 0) disks.LoadFromStream(stream);
  } catch (const EReadError& error) {
    // A partly read list is cleared, so a failed read leaves no disks behind.
    disks.Clear();
    RaiseFileError(file, error);
  }
  if (count < 0) throw EProjectFileError(file, "bad disk list count " + std::to_string(count));
}

// --- the project ---

TProject* CurrentProject() { return current_project; }

// Without a project, only the script files are consulted and no disc is ever asked for.
bool ProjectCheckFile(const std::string& name) {
  if (TProject* project = CurrentProject()) return project->CheckFile(name);
  return GetScriptFiles().FileExists(name);
}

TProject::TProject(TProjectEnvironment environment) : environment_(std::move(environment)) {
  // The save data exists before Create so that ReadAtStart can use it. Its status-save flag is set
  // again once the project file has been read.
  save_data_ = std::make_unique<TSaveData>(SaveFilePath());
  save_data_->SetVariables(Params());
  save_data_->SetTables(&GlobalDBManager());
  save_data_->SetMessageBoxes(&boxes_);
  save_data_->SetStatusSave(settings.status_save);
  save_requests_ = std::make_unique<TSaveRequests>(*save_data_, GlobalDBManager());
  // Each process-wide object is swapped in and its predecessor kept for restoring.
  previous_project_ = std::exchange(current_project, this);
  previous_facts_ = SetProjectFacts(&facts_);
  previous_game_ = SetScriptGame(save_requests_.get());
  previous_save_data_ = CurrentSaveData();
  SetCurrentSaveData(save_data_.get());
  try {
    Create();
  } catch (...) {
    // A constructor that throws never runs the destructor, so the previous objects are restored
    // here.
    current_project = previous_project_;
    SetProjectFacts(previous_facts_);
    SetScriptGame(previous_game_);
    SetCurrentSaveData(previous_save_data_);
    throw;
  }
}

TProject::~TProject() {
  callman_.reset();
  disk_list.Clear();
  if (current_project == this) current_project = previous_project_;
  // Each one is restored only if it still points at this project's object, so anything installed
  // after this project is left in place.
  if (GetProjectFacts() == &facts_) SetProjectFacts(previous_facts_);
  if (GetScriptGame() == save_requests_.get()) SetScriptGame(previous_game_);
  if (CurrentSaveData() == save_data_.get()) SetCurrentSaveData(previous_save_data_);
}

// Uses the environment's collection when one is given, otherwise the process's current one.
TParamCollection* TProject::Params() const { return environment_.params ? environment_.params : CurrentParams(); }

void TProject::Create() {
  settings = TProjectSettings::Defaults();
  // Stays stopped until the project file has been read in full; every early return below leaves
  // the flag set.
  StopFlag = true;
  save_data_->ReadAtStart();
  // A data directory given by the caller skips the search for install.dat, game.dat and discs.
  if (!environment_.data_directory_given && !FindDataLocation()) return;
  try {
    if (!ReadProjectFile()) return;
    ReadOriginalDiskList();
  } catch (const EProjectFileError& error) {
    // Damage is both logged and shown in a box, and the interpreter is not started.
    Diagnose(error.file() + " is damaged: " + error.reason());
    Ask(FormatText(texts::kFileDamagedFormat, error.file()), std::string(texts::kWarningCaption),
        platform::MessageIcon::kWarning, platform::MessageButtons::kOk, platform::MessageAnswer::kOk);
    StopFlag = true;
    return;
  }
  StartInterpreter();
}

bool TProject::ReadProjectFile() {
  TMemoryStream stream;
  try {
    Files().LoadToStream(stream, kProjectFileName);
  } catch (const Exception& error) {
    // The program ends without a box; the line tells why.
    Diagnose(environment_.describe_unreadable_project
                 ? environment_.describe_unreadable_project(LogText(error.what()))
                 : std::string(kProjectFileName) + " cannot be read: " + error.what());
    // Returning false leaves StopFlag set, so the project does not run.
    return false;
  }
  if (stream.Size() == 0) {
    Diagnose(std::string(kProjectFileName) + " is empty");
    Ask(std::string(texts::kProjectMissing), std::string(texts::kWarningCaption), platform::MessageIcon::kWarning,
        platform::MessageButtons::kOk, platform::MessageAnswer::kOk);
    return false;
  }
  stream.SetPosition(0);
  // Reading into a copy keeps the current settings untouched when the file is rejected; fields the
  // file's version lacks keep their current values.
  TProjectSettings read = settings;
  const std::int32_t version = ReadProjectSettings(stream, read);
  if (version > ProjectVersion) {
    Diagnose(std::string(kProjectFileName) + " has version " + std::to_string(version) + ", newer than " +
             std::to_string(ProjectVersion));
    return false;
  }
  if (ScreenSizeImpossible(read.screen_width, read.screen_height)) {
    throw EProjectFileError(kProjectFileName, "bad screen size " + std::to_string(read.screen_width) + " x " +
                                                  std::to_string(read.screen_height));
  }
  // A zero side passed the check above; it is only logged.
  if (read.screen_width == 0 || read.screen_height == 0) {
    // Nothing in the file is damaged, yet the window would stay black for good: the line says why.
    Diagnose(std::string(kProjectFileName) + " has a screen of " + std::to_string(read.screen_width) + " x " +
             std::to_string(read.screen_height) + " pixels: no scene is made and no frame runs");
  }
  settings = std::move(read);
  save_data_->SetStatusSave(settings.status_save);
  if (environment_.set_title) environment_.set_title(settings.title);
  // Division truncates toward zero, as the zoom-in centre always has.
  WipeDefaults()[kWipeZoomIn] = TWipeDefaultParams{settings.screen_width / 2, settings.screen_height / 2};
  // The globals and the disk list follow the settings in the same stream, so these reads must keep
  // the file's order.
  ReadProjectGlobals(stream, Params());
  ReadProjectDiskList(stream, disk_list);
  StopFlag = false;
  return true;
}

// When the original project file exists, its disk list replaces the one just read; its settings
// and globals are read only to move past them.
void TProject::ReadOriginalDiskList() {
  if (!Files().Exists(kOriginalProjectFileName)) return;
  disk_list.Clear();
  TMemoryStream stream;
  Files().LoadToStream(stream, kOriginalProjectFileName);
  stream.SetPosition(0);
  TProjectSettings skipped;
  // A newer version stops here and leaves the disk list empty, since it was cleared above.
  if (ReadProjectSettings(stream, skipped, kOriginalProjectFileName) > ProjectVersion) return;
  ReadProjectGlobals(stream, nullptr, kOriginalProjectFileName);
  ReadProjectDiskList(stream, disk_list, kOriginalProjectFileName);
}

void TProject::StartInterpreter() {
  callman_ = std::make_unique<TCallMan>();
  save_data_->SetInterpreter(callman_.get());
  // The interpreter asks CheckPage before it opens a page, which may prompt for a disc.
  callman_->SetFileCheck([this](const std::string& name) { return CheckPage(name); });
  if (Files().Exists(settings.start_page)) {
    callman_->Call(settings.start_page);
    return;
  }
  // A missing start page is logged and shown, and leaves the project stopped with an interpreter
  // built but never called.
  LogFileFault("start page", settings.start_page, FileFault::kNotInProject);
  Ask(std::string(texts::kStartPageMissing), std::string(texts::kWarningCaption), platform::MessageIcon::kWarning,
      platform::MessageButtons::kOk, platform::MessageAnswer::kOk);
  StopFlag = true;
}

void TProject::Destroy() {
  if (!settings.exit_page.empty() && callman_) {
    try {
      callman_->Call(settings.exit_page);
      // StopFlag is cleared for the exit page's run, and set again afterwards whether the page
      // finished or threw.
      StopFlag = false;
      callman_->RunLast();
    } catch (const std::exception& error) {
      // Whatever stops the exit page, the status is still written.
      Diagnose("exit page " + settings.exit_page + ": " + error.what());
    }
    StopFlag = true;
  }
  // The status is saved even when there is no exit page or no interpreter.
  SaveStatusAtEnd();
}

void TProject::Step() {
  // Does nothing until StartInterpreter has built the interpreter.
  if (callman_) callman_->Run();
}

std::string TProject::SaveFilePath() const {
  // The folder as the host names it, so that a save.dat spelt in another letter case is found.
  const std::string& folder = environment_.save_dir;
  // An empty folder is passed on as it is, with no host lookup.
  if (folder.empty()) return SaveFilePathIn(folder);
  // An existing folder is used under the host's spelling; otherwise the path the host would create
  // is used.
  return SaveFilePathIn(FindHostPath(folder).value_or(HostPathForCreate(folder)));
}

platform::MessageAnswer TProject::Ask(std::string text, std::string caption, platform::MessageIcon icon,
                                      platform::MessageButtons buttons, platform::MessageAnswer without_display) {
  platform::MessageBoxRequest request;
  request.text = std::move(text);
  request.caption = std::move(caption);
  request.icon = icon;
  request.buttons = buttons;
  request.answer_without_display = without_display;
  // With a script host, its box gives the answer. Without one, the text goes to the log and
  // without_display is returned as if chosen, so a prompt in a loop must pass an answer that ends
  // the loop.
  if (TScriptHost* host = GetScriptHost()) return host->ShowMessage(std::move(request));
  Diagnose(request.text);
  return without_display;
}

// --- where the data lies ---

bool TProject::FindDataLocation() {
  TVrFileManager& files = Files();
  const std::string base = environment_.executable_dir;
  // The executable's folder becomes the base only when install.dat lies there and no base was set
  // before.
  if (SystemFileExists(base + "install.dat") && files.BaseDir().empty()) files.SetBaseDir(base);
  // Exists looks through the file manager, so install.dat may be found somewhere other than beside
  // the executable.
  if (!files.Exists("install.dat")) {
    Ask(std::string(texts::kReinstall), std::string(texts::kApplicationTitleInformation),
        platform::MessageIcon::kInformation, platform::MessageButtons::kOk, platform::MessageAnswer::kOk);
    Diagnose("no install.dat in the executable's folder " + base +
             " nor in the executable: start the player with the game's data folder as its argument");
    return false;
  }
  {
    TMemoryStream stream;
    files.LoadToStream(stream, "install.dat");
    stream.SetPosition(0);
    TVornInstallSet record;
    record.LoadFromStream(stream);
    install_id_ = record.Id;
    // Any nonzero AllInstalled counts as a full install.
    all_installed_ = record.AllInstalled != 0;
  }
  // A game.dat beside the executable ends the search only for a full install; otherwise discs are
  // still searched.
  if (SystemFileExists(base + "game.dat")) {
    files.AddArchive(base + "game.dat");
    if (all_installed_) return true;
  } else if (all_installed_ && files.ArchiveCount() > 0) {
    return true;
  }
  // Loops until a disc matches or quitting is confirmed. Without a display, the insert prompt
  // answers Cancel and the quit prompt answers OK, so the loop ends after one search.
  for (;;) {
    if (SearchDiscs()) return true;
    const platform::MessageAnswer insert =
        Ask(std::string(texts::kInsertDisc), std::string(texts::kApplicationTitleInformation),
            platform::MessageIcon::kInformation, platform::MessageButtons::kOkCancel, platform::MessageAnswer::kCancel);
    if (insert == platform::MessageAnswer::kOk) continue;
    const platform::MessageAnswer quit = Ask(settings.quit_text, settings.title, platform::MessageIcon::kInformation,
                                             platform::MessageButtons::kOkCancel, platform::MessageAnswer::kOk);
    if (quit == platform::MessageAnswer::kOk) {
      Diagnose("the game's data was not found: no game.dat beside the executable in " + base +
               " and no disc with the game's install.dat was given");
      return false;
    }
  }
}

bool TProject::SearchDiscs() {
  TVrFileManager& files = Files();
  // Only discs that are in count: the roots are read again at every search.
  files.RefreshCdRoots();
  const std::vector<std::string> roots = files.CdRoots();
  for (const std::string& root : roots) {
    const std::string archive = root + "game.dat";
    const std::string install = root + "install.dat";
    // A root counts only when it holds both game.dat and install.dat.
    if (!SystemFileExists(archive) || !SystemFileExists(install)) continue;
    try {
      TVornInstallSet record;
      record.LoadFromFile(install);
      // A disc of another project is told apart by its install id and skipped.
      if (record.Id != install_id_) continue;
      files.AddArchive(archive);
      return true;
    } catch (const Exception& error) {
      // A disc whose record cannot be read is logged, and the next root is tried.
      Diagnose(root + ": " + error.what());
    }
  }
  return false;
}

// Only kAvailable counts as present; kNotNow and kNoDisc both read as missing.
bool TProject::CheckFile(const std::string& name) { return CheckPage(name) == TPageCheck::kAvailable; }

TPageCheck TProject::CheckPage(const std::string& name) {
  // An empty name never leads to a prompt.
  if (name.empty()) return TPageCheck::kNoDisc;
  TVrFileManager& files = Files();
  if (files.Exists(name)) return TPageCheck::kAvailable;
  const std::int32_t disc = disk_list.GetDisk(name);
  // A name that is on no listed disc is simply unavailable, with no prompt.
  if (disc <= 0) return TPageCheck::kNoDisc;
  // Both sides end in a dot so that only whole extensions match: .ogg. is found in wav.wma.ogg.,
  // but .og. is not.
  const std::string extension = Cp932LowerCase(ExtensionOf(name)) + ".";
  const std::string list = Cp932LowerCase(settings.media_extensions) + ".";
  // Media files are never asked for; a name without extension gives "." and is never asked for
  // either.
  if (list.find(extension) != std::string::npos) return TPageCheck::kNoDisc;
  TDiscPrompt prompt;
  prompt.caption = settings.title;
  prompt.disc_prompt = settings.disc_prompt;
  prompt.quit_confirmation = settings.quit_text;
  prompt.project_id = install_id_;
  prompt.ask_ok_cancel = [this](const std::string& caption, const std::string& text) {
    // Without a display the chain must end: Cancel the disc prompt, then OK the quit question.
    const bool quitting = text == settings.quit_text;
    return Ask(text, caption, platform::MessageIcon::kInformation, platform::MessageButtons::kOkCancel,
               quitting ? platform::MessageAnswer::kOk : platform::MessageAnswer::kCancel) ==
           platform::MessageAnswer::kOk;
  };
  // Quitting at the disc prompt stops the interpreter and closes the main window when a host
  // exists.
  prompt.stop_and_close = [] {
    StopFlag = true;
    if (TScriptHost* host = GetScriptHost()) host->CloseMainWindow();
  };
  // A false answer from AskForDisc gives kNotNow, which is distinct from kNoDisc.
  return files.AskForDisc(disc, prompt) ? TPageCheck::kAvailable : TPageCheck::kNotNow;
}

}  // namespace vorn
