/*
 * Answers settings reads by a CP932 key path and value name. IniKeyStore converts both names to
 * UTF-8, reloads its ini file on every query, looks up section and key, and converts the found
 * text back to CP932. TableKeyStore looks names up byte for byte in a map filled through Set.
 */
#include "platform/key_store.h"

#include "platform/cp932_codec.h"
#include "platform/ini_file.h"
#include "platform/user_folders.h"

namespace vorn::platform {

std::string IniKeyStore::DefaultPath() {
  const std::string folder = UserBaseFolder("XDG_CONFIG_HOME", "/.config");
  return folder.empty() ? folder : folder + "/vornplayer/registry.ini";
}

std::optional<std::string> IniKeyStore::ReadString(std::string_view key_path, std::string_view value) const {
  // Strict conversion: a name that is not valid CP932 gives no answer rather than a guessed
  // section or key.
  const std::optional<std::string> section = StrictCp932ToUtf8(key_path);
  const std::optional<std::string> key = StrictCp932ToUtf8(value);
  if (!section || !key) return std::nullopt;
  // The file is loaded again on each call, so there is no cached state to invalidate.
  const IniFile file = IniFile::Load(path_);
  const std::string* text = file.Find(*section, *key);
  if (text == nullptr) return std::nullopt;
  // A value the program's code page cannot hold is as good as missing.
  return StrictUtf8ToCp932(*text);
}

std::optional<std::string> TableKeyStore::ReadString(std::string_view key_path, std::string_view value) const {
  // Keys are matched exactly as stored, with no code-page conversion.
  const auto found = values_.find({std::string(key_path), std::string(value)});
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

}  // namespace vorn::platform
