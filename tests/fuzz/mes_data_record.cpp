// A message window's content record (any bytes); the first byte picks the save version. The
// content is then laid out (no project: every reference ends the build) and saved again.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "components/mes_data.h"
#include "foundation/errors.h"
#include "foundation/stream.h"

namespace {

constexpr std::array<std::int32_t, 4> kVersions = {134, 112, 113, 123};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::int32_t version = kVersions[data[0] % kVersions.size()];
  vorn::TMemoryStream stream(std::vector<std::uint8_t>(data + 1, data + size));
  vorn::TVornNewMesData content;
  try {
    content.LoadFromStream(stream, version);
  } catch (const vorn::EReadError&) {
    return 0;
  }
  vorn::TZkWord document;
  document.VisibleWidth = 64;
  document.VisibleHeight = 48;
  vorn::TWdPageList pages;
  content.BuildPages(document, pages, true, 0);
  pages.clear();
  vorn::TMemoryStream out;
  content.SaveToStream(out);
  return 0;
}
