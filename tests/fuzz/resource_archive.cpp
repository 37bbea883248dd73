// A module file whose ".res.BINTYPE.DUMMY" section holds an archive: the input is the whole
// module. Opening it either raises a clear error or gives members that load or raise one.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/archive.h"
#include "foundation/errors.h"
#include "fuzz/scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = vorn::fuzz::Scratch("module").Write("module.exe", data, size);
  try {
    vorn::TVrFileCollection archive;
    archive.OpenResource(path, "DUMMY", "BINTYPE");
    for (int i = 0; i < archive.Count() && i < 64; ++i) {
      const std::string name(archive.GetItem(i).Name());
      try {
        vorn::TMemoryStream out;
        archive.LoadToStream(out, name);
      } catch (const vorn::Exception&) {
      }
      try {
        if (auto range = archive.OpenRange(name)) {
          std::uint8_t buffer[256];
          while (range->Read(buffer, sizeof buffer) > 0) {
          }
        }
      } catch (const vorn::Exception&) {
      }
    }
  } catch (const vorn::Exception&) {
  }
  std::error_code error;
  std::filesystem::remove(path, error);
  return 0;
}
