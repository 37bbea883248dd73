// Any bytes as registry.ini, the per-user settings store, read through the store the way the player
// asks it: key paths and value names in CP932 (ASCII, Japanese, and names CP932 cannot hold). A
// value is either missing or text in CP932 that converts back to UTF-8.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/scratch_folder.h"
#include "platform/cp932_codec.h"
#include "platform/key_store.h"

namespace {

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
  const vorn::platform::IniKeyStore store(vorn::fuzz::Scratch("key-store").Write("registry.ini", data, size));
  for (const Query& query : kQueries) {
    const std::optional<std::string> text = store.ReadString(query.key_path, query.value);
    if (text && !vorn::platform::StrictCp932ToUtf8(*text)) __builtin_trap();
  }
  return 0;
}
