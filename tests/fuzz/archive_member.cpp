// Loading every member of an archive made of arbitrary bytes: through the collection's loader,
// as a range, and through the virtual file manager with its cache; first through a collection
// that keeps members past the end of the data, as save.dat is read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/archive.h"
#include "foundation/errors.h"
#include "foundation/vr_file_manager.h"
#include "fuzz/scratch_folder.h"
#include "platform/cd_roots.h"

namespace {

// The member through the collection's loader, then as a range read to its end.
void LoadMember(vorn::TVrFileCollection& archive, const std::string& name) {
  try {
    vorn::TMemoryStream out;
    archive.LoadToStream(out, name);
  } catch (const vorn::Exception&) {
  }
  try {
    if (auto range = archive.OpenRange(name)) {
      std::uint8_t buffer[256];
      range->Seek(0, vorn::SeekOrigin::kEnd);
      range->Seek(-10, vorn::SeekOrigin::kCurrent);
      while (range->Read(buffer, sizeof buffer) > 0) {
      }
    }
  } catch (const vorn::Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = vorn::fuzz::Scratch("archive-member").Write("game.dat", data, size);
  // As a save.dat: members past the end of the file are kept, marked, and refuse to load.
  {
    vorn::TVrFileCollection kept;
    kept.KeepMembersPastTheEnd(true);
    try {
      kept.Open(path);
      for (int i = 0; i < kept.Count() && i < 64; ++i) LoadMember(kept, std::string(kept.GetItem(i).Name()));
    } catch (const vorn::Exception&) {
    }
  }
  vorn::platform::HeadlessCdRootSource roots;
  vorn::TVrFileManager manager(&roots);
  try {
    manager.AddArchive(path);
  } catch (const vorn::Exception&) {
    return 0;
  }
  vorn::TVrFileCollection& archive = manager.GetArchive(0);
  for (int i = 0; i < archive.Count() && i < 64; ++i) {
    const std::string name(archive.GetItem(i).Name());
    LoadMember(archive, name);
    try {
      vorn::TMemoryStream out;
      manager.LoadToStream(out, name);
      manager.LoadToStream(out, name);
    } catch (const vorn::Exception&) {
    }
  }
  return 0;
}
