#pragma once

// The per-user settings store the player only reads (values other tools put there, such as the
// CD drive to use). Key paths and value names are CP932 as the program spells them.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vorn::platform {

class KeyStore {
 public:
  virtual ~KeyStore() = default;
  // The value's text (CP932), nothing when the key, the value or the store is missing.
  virtual std::optional<std::string> ReadString(std::string_view key_path, std::string_view value) const = 0;
};

// An ini file: one section per key path (as UTF-8), one key per value. Read at every query, so
// changes made while the player runs count.
class IniKeyStore final : public KeyStore {
 public:
  explicit IniKeyStore(std::string path) : path_(std::move(path)) {}
  // $XDG_CONFIG_HOME/vornplayer/registry.ini, else $HOME/.config/vornplayer/registry.ini; empty
  // (no store) without either.
  static std::string DefaultPath();
  std::optional<std::string> ReadString(std::string_view key_path, std::string_view value) const override;

 private:
  std::string path_;
};

// Headless: a table.
class TableKeyStore final : public KeyStore {
 public:
  void Set(std::string key_path, std::string value, std::string text) {
    values_[{std::move(key_path), std::move(value)}] = std::move(text);
  }
  std::optional<std::string> ReadString(std::string_view key_path, std::string_view value) const override;

 private:
  std::map<std::pair<std::string, std::string>, std::string> values_;
};

}  // namespace vorn::platform
