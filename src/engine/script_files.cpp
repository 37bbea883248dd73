/*
 * Supplies script pages from a host directory, an in-memory map or the virtual file manager.
 * GetScriptFiles falls back to a static working-directory reader when no source is set. The
 * default OpenFile reads the whole file into a memory stream, so its Size is known before reading.
 */
#include "engine/script_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/script_error.h"
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "foundation/system_texts.h"
#include "foundation/vr_file_manager.h"

namespace vorn {

namespace {

TScriptFiles* current_files = nullptr;

// Both the directory and the memory sources report a missing file through here, with the same
// EReadError text.
[[noreturn]] void RaiseMissing(const std::string& name) {
  throw EReadError(FormatText(texts::kFileNotFoundFormat, name));
}

}  // namespace

TScriptFiles& GetScriptFiles() {
  static TDirectoryScriptFiles working_directory;
  return current_files ? *current_files : working_directory;
}

TScriptFiles* SetScriptFiles(TScriptFiles* files) {
  TScriptFiles* previous = current_files;
  current_files = files;
  return previous;
}

std::unique_ptr<TStream> TScriptFiles::OpenFile(const std::string& name) {
  auto stream = std::make_unique<TMemoryStream>();
  const std::vector<std::uint8_t> bytes = ReadFile(name);
  stream->WriteBuffer(bytes.data(), bytes.size());
  // Rewinds after the copy; without it the first Read would start at the end and get nothing.
  stream->SetPosition(0);
  return stream;
}

std::string TDirectoryScriptFiles::Path(const std::string& name) const {
  // An empty base leaves the name as given, resolved against the working directory.
  if (base_dir_.empty()) return name;
  return (std::filesystem::path(base_dir_) / name).string();
}

std::vector<std::uint8_t> TDirectoryScriptFiles::ReadFile(const std::string& name) {
  std::ifstream in(Path(name), std::ios::binary);
  if (!in) RaiseMissing(name);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TDirectoryScriptFiles::FileExists(const std::string& name) {
  // The error_code overload makes an unreadable path answer false instead of throwing.
  std::error_code error;
  return std::filesystem::is_regular_file(Path(name), error);
}

std::vector<std::uint8_t> TMemoryScriptFiles::ReadFile(const std::string& name) {
  auto found = files.find(name);
  if (found == files.end()) RaiseMissing(name);
  return found->second;
}

}  // namespace vorn

namespace vorn {

std::vector<std::uint8_t> TVrScriptFiles::ReadFile(const std::string& name) {
  TMemoryStream stream;
  manager_.LoadToStream(stream, name);
  return stream.TakeBytes();
}

bool TVrScriptFiles::FileExists(const std::string& name) { return manager_.Exists(name); }

// Hands the manager's own stream back rather than reading the file whole.
std::unique_ptr<TStream> TVrScriptFiles::OpenFile(const std::string& name) { return manager_.OpenToRead(name); }

}  // namespace vorn
