/*
 * Splits a path at its last slash and finds a file name in a directory. The exact name is tried
 * first; failing that, a directory entry that equals the name when ASCII letters are compared
 * without case is used.
 */
#include "platform/paths.h"

#include <filesystem>
#include <system_error>

#include "platform/folder_entries.h"

namespace vorn::platform {
namespace {

// Only a to z are folded to upper case; bytes above 127 must match exactly.
bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  // A path with no slash has no directory part, so the result is empty.
  if (slash == std::string::npos) return std::string();
  // The slash is kept, so "a/b/c" gives "a/b/" and a name can be appended directly.
  return path.substr(0, slash + 1);
}

std::string FindInDirectory(const std::string& dir, const std::string& name) {
  namespace fs = std::filesystem;
  // dir is joined to the name without a separator, so it must already end in one, as DirectoryOf's
  // result does.
  const std::string exact = dir + name;
  std::error_code error;
  if (fs::exists(fs::path(exact), error)) return exact;
  for (const std::string& entry : FolderEntryNames(dir)) {
    if (EqualsIgnoringAsciiCase(entry, name)) return dir + entry;
  }
  // With no match, the exact path is returned even though it does not exist.
  return exact;
}

}  // namespace vorn::platform
