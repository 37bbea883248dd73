// Any bytes as registry.ini, the per-user settings store, read through the store the way the player
// asks it: key paths and value names in CP932 (ASCII, Japanese, and names CP932 cannot hold). A
// value is either missing or text in CP932 that converts back to UTF-8.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "platform/cp932_codec.h"
#include "platform/key_store.h"

namespace {

// The store's file in a folder of this process, removed when it ends.
class ScratchFile {
 public:
  ScratchFile()
      : folder_(std::filesystem::temp_directory_path() /
                ("vorn-fuzz-key-store-" + std::to_string(std::random_device{}()))) {
    std::filesystem::create_directories(folder_);
  }
  ~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  std::string Write(const std::uint8_t* data, std::size_t size) const {
    const std::filesystem::path path = folder_ / "registry.ini";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path.string();
  }

 private:
  std::filesystem::path folder_;
};

struct Query {
  const char* key_path;
  const char* value;
};

// "Software\ゲーム" in CP932, a lone lead byte, and an ASCII game key.
constexpr Query kQueries[] = {
    {"Software\\\x83\x51\x81\x5B\x83\x80", "CDDrive"},
    {"Software\\Vorn", "CDDrive"},
    {"Software\\Vorn", "\x83\x68\x83\x89\x83\x43\x83\x75"},
    {"Software\\\x81", "CDDrive"},
    {"", ""},
    {"Software\\Vorn", " cddrive "},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ScratchFile file;
  const vorn::platform::IniKeyStore store(file.Write(data, size));
  for (const Query& query : kQueries) {
    const std::optional<std::string> text = store.ReadString(query.key_path, query.value);
    if (text && !vorn::platform::StrictCp932ToUtf8(*text)) __builtin_trap();
  }
  return 0;
}
