// The archive directory reader over arbitrary bytes, in its three file layouts: the first byte
// picks plain (at byte 0), appended to an executable (trailer "vo"), or behind a ".ext" file. Each
// is read refusing members past the end of the data, then keeping them marked.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/archive.h"
#include "foundation/errors.h"
#include "fuzz/scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int layout = data[0] % 3;
  ++data;
  --size;
  const vorn::fuzz::ScratchFolder& dir = vorn::fuzz::Scratch("archive-directory");
  dir.Clear();
  std::string name;
  if (layout == 0) {
    name = dir.Write("plain.dat", data, size);
  } else if (layout == 1) {
    name = dir.Write("player.exe", data, size);
  } else {
    // The directory from the input, a data file of the input's own bytes.
    name = dir.Write("split.bin", data, size);
    dir.Write("split.ext", data, size);
  }
  // As a game.dat (offsets past the end refuse the archive) and as a save.dat (they mark members).
  for (const bool keep_past_end : {false, true}) {
    vorn::TVrFileCollection archive;
    archive.KeepMembersPastTheEnd(keep_past_end);
    try {
      archive.Open(name);
      // Lookups while the members are not made yet, then every member by its position.
      for (const char* wanted : {"a", "A.BMP", "\\EOF\\", ""}) (void)archive.FindFile(wanted);
      for (int i = 0; i < archive.Count(); ++i) (void)archive.GetItem(i).size;
    } catch (const vorn::Exception&) {
    }
  }
  return 0;
}
