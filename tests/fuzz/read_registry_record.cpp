// The already-read registry's status record (any bytes); the first byte picks the version.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "components/vorn_read_list.h"
#include "foundation/errors.h"
#include "foundation/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // An even first byte reads the rest as version 134 and an odd one as 99; for example, 0x03 gives
  // 99.
  const std::int32_t version = data[0] % 2 == 0 ? 134 : 99;
  vorn::TMemoryStream stream(std::vector<std::uint8_t>(data + 1, data + size));
  vorn::TVornReadList read;
  try {
    read.LoadFromStream(stream, version);
  } catch (const vorn::EReadError&) {
    return 0;
  }
  // A loaded record then takes a lookup, a commit and a save. Only EReadError from the load is
  // caught, so any other exception escapes.
  read.IsRead("main.vsb", 0, 0);
  read.CommitPending("mes");
  vorn::TMemoryStream out;
  read.SaveToStream(out);
  return 0;
}
