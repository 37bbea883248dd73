#pragma once

// A folder of the fuzz process's own under the system's temporary folder, for readers that take a
// file by its name: made at the first input, removed with all it holds when the process ends, so
// neither fuzzing nor a replay of the corpus leaves anything behind. libFuzzer ends a run stopped
// by Ctrl+C, a crash or a time limit without destructors: the folder's name carries the process
// id, and the first folder a process makes removes those of processes no longer running.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "fixture/process_folder.h"

namespace vorn::fuzz {

class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view label) : path_(fixture::MakeProcessFolder("vorn-fuzz-", label, FirstOfProcess())) {}
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The host path of a file inside.
  std::string File(std::string_view leaf) const { return (path_ / leaf).string(); }
  // The bytes as a file inside, replacing one of that name; its host path.
  std::string Write(std::string_view leaf, const std::uint8_t* data, std::size_t size) const {
    const std::string name = File(leaf);
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return name;
  }
  // Removes everything inside.
  void Clear() const {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ignored)) {
      std::filesystem::remove_all(entry.path(), ignored);
    }
  }

 private:
  static bool FirstOfProcess() {
    static std::atomic<bool> made{false};
    return !made.exchange(true);
  }

  std::filesystem::path path_;
};

// The process's one folder, `label` naming the target.
inline const ScratchFolder& Scratch(std::string_view label) {
  static const ScratchFolder folder(label);
  return folder;
}

}  // namespace vorn::fuzz
