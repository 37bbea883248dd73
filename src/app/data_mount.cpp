#include "app/data_mount.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>

#include "engine/script_error.h"
#include "foundation/big_stream.h"
#include "foundation/host_names.h"
#include "foundation/log_line.h"
#include "foundation/system_texts.h"
#include "foundation/vr_errors.h"
#include "platform/paths.h"
#include "platform/text_converter.h"

namespace vorn {
namespace {

bool EndsWith(const std::string& path, const char (&tail)[3]) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 2) return false;
  in.seekg(size - 2);
  char bytes[2] = {};
  in.read(bytes, 2);
  return in.gcount() == 2 && bytes[0] == tail[0] && bytes[1] == tail[1];
}

// Whether the executable carries an archive in its resource, which then ends with "vf".
bool HasResourceArchive(const std::string& self) {
  TZkBigResourceStream resource(self, kResourceArchiveName, kResourceArchiveType);
  if (resource.Size() < 2) return false;
  resource.Seek(-2, SeekOrigin::kEnd);
  char tail[2] = {};
  return resource.Read(tail, 2) == 2 && tail[0] == 'v' && tail[1] == 'f';
}

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// One line naming the archive as the host does, and a box in the player's words; the player ends.
platform::MessageBoxRequest DamagedArchive(const std::string& host_file, const EVrArchiveError& error) {
  LogLine(host_file + " is damaged: " + LogText(error.reason()));
  platform::MessageBoxRequest box;
  // The file's name as the host gives it, which the code page may not spell.
  box.text = FormatText(platform::Cp932ToUtf8(texts::kFileDamagedFormat),
                        std::filesystem::path(host_file).filename().string());
  box.text_is_host_text = true;
  box.caption = std::string(texts::kWarningCaption);
  box.icon = platform::MessageIcon::kWarning;
  box.buttons = platform::MessageButtons::kOk;
  return box;
}

// Mounts the archive host_file through mount, which gets its system name. A file that cannot be
// opened at all raises on, as an unreadable vorn.vpb ends the start with its line alone.
std::optional<platform::MessageBoxRequest> MountArchive(const std::string& host_file,
                                                        const std::function<void(const std::string&)>& mount) {
  try {
    mount(SystemNameOfHostPath(host_file));
  } catch (const EVrArchiveError& error) {
    return DamagedArchive(host_file, error);
  }
  return std::nullopt;
}

}  // namespace

std::optional<platform::MessageBoxRequest> MountStartData(TVrFileManager& files,
                                                          const std::vector<std::string>& arguments,
                                                          const std::string& executable_path,
                                                          const std::string& executable_dir) {
  if (arguments.empty()) {
    files.SetBaseDir(SystemNameOfHostPath(executable_dir));
    return MountArchive(executable_path, [&](const std::string& self) {
      if (HasResourceArchive(self)) files.AddResourceArchive(self, kResourceArchiveName, kResourceArchiveType);
      if (EndsWith(executable_path, "vo")) files.AddArchive(self);
    });
  }
  files.SetBaseDir(SystemNameOfHostPath(WithSlash(arguments.front())));
  for (const std::string& argument : arguments) {
    const std::string archive = platform::FindInDirectory(WithSlash(argument), "game.dat");
    std::error_code error;
    if (!std::filesystem::is_regular_file(archive, error)) continue;
    auto refusal = MountArchive(archive, [&files](const std::string& name) { files.AddArchive(name); });
    if (refusal) return refusal;
  }
  return std::nullopt;
}

}  // namespace vorn
