/*
 * Sets up, drives and tears down the headless engine that EngineFixture stands for. AddFile either
 * writes a file into the data directory or keeps it for game.dat. Start writes game.dat, builds
 * the file manager, installs the script files, host and trace hooks, and creates the project,
 * which RunFrames steps and Stop ends. Engine values, wipe defaults and the global database
 * manager are process-wide, so they are cleared both when a fixture is made and when it goes. The
 * destructor frees the project before the objects it was handed and restores the hooks Start
 * replaced. Every AddFile has to come before Start, because packed files are written only there.
 */
#include "support/engine_fixture.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>

#include <gtest/gtest.h>

#include "engine/call_man.h"
#include "engine/db_manager_global.h"
#include "engine/engine_values.h"
#include "fixture/archive_fixture.h"
#include "foundation/archive.h"
#include "foundation/host_names.h"
#include "foundation/wipe_defaults.h"

namespace vorn::testing {

// Clears what an earlier test may have left in the process-wide engine state.
EngineFixture::EngineFixture(const std::string& name) : folder_(name), dir_(folder_.path()) {
  std::filesystem::create_directories(dir_ / "exe");
  ResetEngineValues();
  ResetWipeDefaults();
  GlobalDBManager().Clear();
  // The fixture's parts go in only when no saved-scene parts are set, so parts already installed
  // stay in place.
  if (GetSavedSceneParts() == nullptr) scene_parts_seam_.Install(&scene_parts);
}

// The project goes first: Start handed it raw pointers to params_ and files_, which must outlive
// it.
EngineFixture::~EngineFixture() {
  project_.reset();
  params_.reset();
  files_.reset();
  // Only Start set the hooks, so a fixture that never started has nothing to put back.
  if (hooks_set_) {
    SetScriptFiles(previous_files_);
    SetScriptHost(previous_host_);
    SetTraceCallback(std::move(previous_trace_));
  }
  // Freed only after the previous script files are back in place, so the hook never points at a
  // freed object.
  script_files_.reset();
  ResetEngineValues();
  ResetWipeDefaults();
  GlobalDBManager().Clear();
}

// While packing, the bytes are kept by name, so a second add of the same name replaces the first.
// Otherwise the file is written into the data directory, truncating any earlier one, and a failed
// write throws.
void EngineFixture::AddFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  if (pack_) {
    packed_[name] = bytes;
    return;
  }
  std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + name);
}

void EngineFixture::Start(bool data_directory_given) {
  // Written before the file manager exists, so the is_regular_file check below finds game.dat.
  if (!packed_.empty()) {
    fixture::ArchivePlan plan;
    for (const auto& [name, bytes] : packed_) plan.members.push_back(fixture::MakeMember(name, bytes));
    const fixture::Bytes archive = fixture::BuildArchive(plan);
    std::ofstream out(dir_ / "game.dat", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
  }
  files_ = std::make_unique<TVrFileManager>(&cd_roots);
  files_->AddCollection(std::make_unique<TVrFileCollection>());
  const std::string data = SystemNameOfHostPath(DataDir());
  // Without a data directory, no base directory is set and no archive is mounted, and the
  // project's executable directory is exe/.
  if (data_directory_given) {
    files_->SetBaseDir(data);
    // data ends in "/", so data + "game.dat" names the file inside the data directory.
    if (std::filesystem::is_regular_file(dir_ / "game.dat")) files_->AddArchive(data + "game.dat");
  }
  script_files_ = std::make_unique<TVrScriptFiles>(*files_);
  // Each previous hook is kept for the destructor to restore.
  previous_files_ = SetScriptFiles(script_files_.get());
  previous_host_ = SetScriptHost(&host);
  previous_trace_ = SetTraceCallback([this](const char* line) { trace_.emplace_back(line); });
  hooks_set_ = true;
  params_ = std::make_unique<TParamCollection>();

  TProjectEnvironment environment;
  environment.files = files_.get();
  environment.params = params_.get();
  environment.data_directory_given = data_directory_given;
  environment.executable_dir = SystemNameOfHostPath(data_directory_given ? DataDir() : ExeDir());
  environment.save_dir = environment.executable_dir;
  environment.set_title = [this](const std::string& title) { title_shown = title; };
  project_ = std::make_unique<TProject>(std::move(environment));
}

// Stops early once the project is gone or StopFlag is set. With count 3 and StopFlag set during
// the second step, the run is step, pending, step, and then nothing more.
void EngineFixture::RunFrames(int count) {
  for (int i = 0; i < count && project_ && !StopFlag; ++i) {
    project_->Step();
    if (!StopFlag) project_->ProcessPending();
  }
}

// StopFlag is set before Destroy, so a later RunFrames does nothing; a second Stop returns at once
// because project_ is null.
void EngineFixture::Stop() {
  if (!project_) return;
  StopFlag = true;
  project_->Destroy();
  project_.reset();
}

// Before Start, params_ is null and every name counts as missing. The sentinel lets the test go on
// after the recorded failure.
std::int32_t EngineFixture::Int(const std::string& name) const {
  const TParamCollectionItem* item = params_ ? params_->FindParam(name) : nullptr;
  if (!item) {
    ADD_FAILURE() << "no variable " << name;
    return -999999;
  }
  return item->GetAsInt();
}

std::string EngineFixture::Str(const std::string& name) const {
  const TParamCollectionItem* item = params_ ? params_->FindParam(name) : nullptr;
  if (!item) {
    ADD_FAILURE() << "no variable " << name;
    return "<missing>";
  }
  return item->GetAsString();
}

// Takes the text between the last "(" and the last ")" of each trace line, so "x (12)" gives 12. A
// line with no pair, or like "a(1) b(" where the last ")" comes before the last "(", is skipped.
std::vector<int> EngineFixture::Lines() const {
  std::vector<int> lines;
  for (const std::string& line : trace_) {
    const auto open = line.rfind('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    lines.push_back(std::stoi(line.substr(open + 1, close - open - 1)));
  }
  return lines;
}

}  // namespace vorn::testing
