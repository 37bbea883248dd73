// The allocation drill over a fuzz target's seeds: for each seed, the run is made once to count the
// allocations made inside scopes of one kind, then once for every n up to that count with the n-th
// of them failing. A reader's target runs inside a scope of the kind opened here (as the player
// opens one where it calls the reader); a target that goes through the player's own boundaries
// (save.dat read as the player reads it) runs bare, and a failure escaping it is a fault. Whatever
// the failure hits must unwind cleanly: the sanitizer builds catch what does not.
//
//   drill_<reader> KIND player|own CORPUS_DIR [MOST_SEEDS | SEED_LIST]
//
// KIND is saved-game, picture, film, sound, movie, table, expression, command or page. The
// smallest MOST_SEEDS seeds are drilled, or those a SEED_LIST file names (one name a line: CTest's lists
// name a small seed for each kind of record the reader has), or all of them when it is left out.
// With VORN_DRILL_TRACE set in the environment each run is named on stderr before it starts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "foundation/memory_gate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using vorn::TAllocationDrill;
using vorn::TMemoryScope;
using vorn::TMemoryScopeKind;

// One run of the target: false when a failure escaped where none may.
bool RunOnce(const std::vector<std::uint8_t>& bytes, TMemoryScopeKind kind, bool own_scope) {
  if (!own_scope) {
    try {
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
  const TMemoryScope scope(kind);
  try {
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  } catch (const std::bad_alloc&) {
    // The boundary the player puts around this reader takes it as the file's damage.
  }
  return true;
}

// The seeds a list file names, each of which must be in the corpus.
std::optional<std::vector<std::filesystem::path>> NamedSeeds(const std::string& list, const std::filesystem::path& corpus) {
  std::ifstream in(list);
  if (!in) {
    std::cerr << "no seed list " << list << "\n";
    return std::nullopt;
  }
  std::vector<std::filesystem::path> files;
  for (std::string name; std::getline(in, name);) {
    if (name.empty()) continue;
    const std::filesystem::path file = corpus / name;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
      std::cerr << list << ": no seed " << name << " in " << corpus.string() << "\n";
      return std::nullopt;
    }
    files.push_back(file);
  }
  if (files.empty()) {
    std::cerr << list << " names no seed\n";
    return std::nullopt;
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<TMemoryScopeKind> named = argc >= 2 ? vorn::MemoryScopeKindNamed(argv[1]) : std::nullopt;
  if ((argc != 4 && argc != 5) || !named ||
      (std::string(argv[2]) != "player" && std::string(argv[2]) != "own")) {
    std::cerr << "usage: " << argv[0] << " KIND player|own CORPUS_DIR [MOST_SEEDS | SEED_LIST]\n";
    return 2;
  }
  const TMemoryScopeKind kind = *named;
  const bool own_scope = std::string(argv[2]) == "own";
  const bool trace = std::getenv("VORN_DRILL_TRACE") != nullptr;
  if (!TAllocationDrill::GateActive()) {
    std::cout << "the gate sees no allocations in this build: nothing drilled\n";
    return 0;
  }
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(argv[3], error)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  if (error || files.empty()) {
    std::cerr << "no seed files in " << argv[3] << "\n";
    return 1;
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    const auto size_a = std::filesystem::file_size(a);
    const auto size_b = std::filesystem::file_size(b);
    return size_a != size_b ? size_a < size_b : a < b;
  });
  if (argc == 5) {
    const std::string chosen = argv[4];
    if (!chosen.empty() && std::all_of(chosen.begin(), chosen.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      files.resize(std::min<std::size_t>(files.size(), std::stoul(chosen)));
    } else {
      std::optional<std::vector<std::filesystem::path>> named = NamedSeeds(chosen, argv[3]);
      if (!named) return 1;
      files = std::move(*named);
    }
  }

  std::int64_t drilled = 0;
  int faults = 0;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::int64_t made = 0;
    {
      const TAllocationDrill count_only(kind, 0);
      if (!RunOnce(bytes, kind, own_scope)) {
        std::cerr << file.filename().string() << ": a failure escaped with no allocation failed\n";
        ++faults;
        continue;
      }
      made = count_only.Counted();
    }
    for (std::int64_t n = 1; n <= made; ++n) {
      // Where a run crashes, the last of these lines names the allocation that failed.
      if (trace) std::cerr << "drilling " << file.filename().string() << " at " << n << " of " << made << std::endl;
      const TAllocationDrill drill(kind, n);
      if (!RunOnce(bytes, kind, own_scope)) {
        std::cerr << file.filename().string() << ": the failure of allocation " << n << " of " << made
                  << " escaped the player\n";
        ++faults;
      }
    }
    drilled += made;
  }
  std::cout << "drilled " << drilled << " allocations over " << files.size() << " seed files, " << faults
            << " escaped\n";
  return faults == 0 ? 0 : 1;
}
