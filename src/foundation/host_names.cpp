#include "foundation/host_names.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "foundation/sjis.h"
#include "platform/cp932_codec.h"
#include "platform/folder_entries.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

std::string FoldName(std::string_view name) { return Cp932UpperCase(name); }

bool IsDelimiter(char c) { return c == '\\' || c == '/'; }

bool Exists(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error)) || fs::exists(path, error);
}

std::string Join(const std::string& folder, const std::string& component) {
  if (folder.empty()) return component;
  if (folder.back() == '/') return folder + component;
  return folder + "/" + component;
}

// The entry of folder that names component, trying raw bytes, the host name it stands for, then
// case-folded against the entries' system names (and their raw bytes, for names stored in CP932).
std::optional<std::string> MatchComponent(const std::string& folder, const std::string& component) {
  if (component == "." || component == "..") return Join(folder, component);
  const std::string raw = Join(folder, component);
  if (Exists(raw)) return raw;
  const auto host = platform::HostNameOfSystemName(component);
  if (host && *host != component) {
    const std::string converted = Join(folder, *host);
    if (Exists(converted)) return converted;
  }
  const std::string wanted = FoldName(component);
  std::vector<std::string> matches;
  for (const std::string& entry : platform::FolderEntryNames(folder)) {
    if (FoldName(platform::SystemNameOfHostName(entry)) == wanted || FoldName(entry) == wanted) matches.push_back(entry);
  }
  if (matches.empty()) return std::nullopt;
  return Join(folder, *std::min_element(matches.begin(), matches.end()));
}

std::string ConvertForCreate(const std::string& component) {
  const auto host = platform::HostNameOfSystemName(component);
  return host ? *host : component;
}

// Resolves every component; with for_create the missing ones are converted instead of refused.
std::optional<std::string> Resolve(std::string_view system_name, bool for_create) {
  // The host ends a name at a NUL byte: a name holding one names no file, rather than the file
  // its first part names.
  if (system_name.find('\0') != std::string_view::npos) return std::nullopt;
  bool absolute = false;
  const auto components = SplitSystemName(system_name, &absolute);
  std::string path = absolute ? "/" : "";
  if (components.empty()) return absolute ? std::optional<std::string>(path) : std::nullopt;
  bool missing = false;
  for (const auto& component : components) {
    // The host refuses a longer path; and a name of many "." or ".." would otherwise copy an ever
    // longer path once for each of them.
    if (path.size() > kMaxHostPathBytes) return std::nullopt;
    std::optional<std::string> next;
    if (!missing) next = MatchComponent(path, component);
    if (!next) {
      if (!for_create) return std::nullopt;
      missing = true;
      next = Join(path, ConvertForCreate(component));
    }
    path = *next;
  }
  return path;
}

}  // namespace

std::vector<std::string> SplitSystemName(std::string_view name, bool* absolute) {
  std::vector<std::string> components;
  if (absolute) *absolute = !name.empty() && IsDelimiter(name.front());
  std::string current;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (IsLeadByte(name[i]) && i + 1 < name.size()) {
      current += name[i];
      current += name[i + 1];
      ++i;
    } else if (IsDelimiter(name[i])) {
      if (!current.empty()) components.push_back(std::move(current));
      current.clear();
    } else {
      current += name[i];
    }
  }
  if (!current.empty()) components.push_back(std::move(current));
  return components;
}

std::optional<std::string> FindHostPath(std::string_view system_name) { return Resolve(system_name, false); }

std::string HostPathForCreate(std::string_view system_name) {
  auto path = Resolve(system_name, true);
  return path ? *path : std::string(system_name);
}

bool SystemFileExists(std::string_view system_name) {
  const auto path = FindHostPath(system_name);
  if (!path) return false;
  std::error_code error;
  return fs::is_regular_file(*path, error);
}

std::string ShownSystemName(std::string_view system_name) {
  std::string shown;
  shown.reserve(system_name.size());
  for (const char c : system_name) {
    if (c == '\0') {
      shown += "\\0";
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string SystemNameOfHostPath(std::string_view host_path) { return platform::SystemNameOfHostName(host_path); }

}  // namespace vorn
