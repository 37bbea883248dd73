// The message backlog's record of a game save (any bytes); the first byte picks the version. The
// loaded backlog is then asked its size and saved again.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "components/vorn_new_history.h"
#include "foundation/errors.h"
#include "foundation/stream.h"

namespace {

constexpr std::array<std::int32_t, 4> kVersions = {134, 112, 113, 123};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::int32_t version = kVersions[data[0] % kVersions.size()];
  vorn::TMemoryStream stream(std::vector<std::uint8_t>(data + 1, data + size));
  vorn::TVornNewHistory history;
  try {
    history.LoadFromStream(stream, version);
  } catch (const vorn::EReadError&) {
    return 0;
  }
  history.TotalSize();
  history.CommitEntry("mes");
  vorn::TMemoryStream out;
  history.SaveToStream(out);
  return 0;
}
