#include "app/missing_project.h"

#include <filesystem>
#include <system_error>

#include "platform/paths.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

std::string AsFolder(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

bool IsGameArchiveName(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name == "game.dat";
}

bool FolderHolds(const std::string& folder, const char* name) {
  std::error_code ignored;
  return fs::exists(platform::FindInDirectory(AsFolder(folder), name), ignored);
}

std::string DescribeFolder(const std::string& folder, const std::string& error) {
  const std::string entry = platform::FindInDirectory(AsFolder(folder), "vorn.vpb");
  std::error_code code;
  const fs::file_status project = fs::status(entry, code);
  if (fs::is_directory(project)) return folder + ": its vorn.vpb is a folder, not the project file";
  if (fs::exists(project)) return folder + ": vorn.vpb cannot be read: " + error;
  if (fs::is_empty(folder, code) && !code) return folder + " is empty: a data folder holds vorn.vpb or a game.dat with it";
  if (FolderHolds(folder, "game.dat")) return folder + " holds no vorn.vpb, nor does its game.dat";
  return folder + " holds neither vorn.vpb nor a game.dat";
}

}  // namespace

std::string DescribeUnreadableProject(const std::vector<std::string>& arguments, const std::string& executable_dir,
                                      const std::string& error) {
  if (arguments.empty()) return DescribeFolder(executable_dir, error);
  const std::string& folder = arguments.front();
  if (folder.empty()) return "the data folder given is an empty name";
  std::error_code code;
  const fs::file_status status = fs::status(folder, code);
  if (status.type() == fs::file_type::not_found) return folder + ": no such folder";
  if (code) return folder + ": cannot be looked into: " + code.message();
  if (fs::is_directory(status)) return DescribeFolder(folder, error);
  const fs::path path(folder);
  if (IsGameArchiveName(path.filename().string())) {
    std::string parent = path.parent_path().string();
    if (parent.empty()) parent = ".";
    return folder + " is the game's archive, not a data folder: give the folder that holds it, " + parent;
  }
  return folder + " is a file, not a data folder";
}

}  // namespace vorn
