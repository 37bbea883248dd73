#include "app/instance_key.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/folder_identity.h"

namespace vorn {

bool IsConfigArgument(const std::string& argument) {
  static constexpr char kConfig[] = "/CONFIG";
  if (argument.size() != sizeof kConfig - 1) return false;
  for (std::size_t i = 0; i < argument.size(); ++i) {
    char c = argument[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != kConfig[i]) return false;
  }
  return true;
}

std::string BuildInstanceKey(const std::vector<std::string>& arguments, const std::string& executable_dir) {
  if (!arguments.empty() && IsConfigArgument(arguments.front())) return "/CONFIG-";
  std::string key = arguments.empty() ? executable_dir : arguments.front();
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  if (key.empty() || key.back() != '/') key += '/';
  for (char& c : key) {
    if (c == '/') c = '-';
  }
  return key;
}

std::string InstanceLockKey(const std::vector<std::string>& arguments, const std::string& executable_dir) {
  if (!arguments.empty() && IsConfigArgument(arguments.front())) return BuildInstanceKey(arguments, executable_dir);
  const std::string& folder = arguments.empty() ? executable_dir : arguments.front();
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::canonical(folder, error);
  if (error) return BuildInstanceKey(arguments, executable_dir);
  // Lower-case letters and a ":", which no typed key holds.
  return "folder:" + resolved.string();
}

std::vector<std::string> InstanceLockKeys(const std::vector<std::string>& arguments,
                                          const std::string& executable_dir) {
  std::vector<std::string> keys{InstanceLockKey(arguments, executable_dir)};
  if (!arguments.empty() && IsConfigArgument(arguments.front())) return keys;
  const std::optional<std::string> identity =
      platform::FolderIdentity(arguments.empty() ? executable_dir : arguments.front());
  // Like the path's key, lower-case letters and a ":", which no typed key holds; the word tells
  // the two apart.
  if (identity) keys.push_back("identity:" + *identity);
  return keys;
}

}  // namespace vorn
