// Preview-menu files: read into a button list against a folder, then every button walked.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/errors.h"
#include "foundation/stream.h"
#include "motion/cont_sel_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vorn::TMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  vorn::TContSelList list;
  try {
    // The load takes a fixed folder string, and any vorn::Exception it raises rejects the input,
    // so only lists that loaded get walked.
    list.LoadFromStream(stream, "D:\\FUZZ\\");
  } catch (const vorn::Exception&) {
    return 0;
  }
  std::size_t total = 0;
  for (int i = 0; i < list.ShownCount(); ++i) {
    const vorn::TContSelButton* button = list.GetShownButton(i);
    total += button->name.size() + button->image.size() + button->disabled_leave_overlay.size();
  }
  // Summing the three string sizes reads every shown button, and the result depends on that sum:
  // it is 1 only when the total equals the largest size_t.
  return total == static_cast<std::size_t>(-1) ? 1 : 0;
}
