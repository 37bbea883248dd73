#include "platform/dialog_text_lookup.h"

namespace vorn::platform {

DialogTextLookup::DialogTextLookup(int pixel_height) {
  // Where no thread can be started, the look-up runs in the first Get instead.
  pending_ = std::async(std::launch::async | std::launch::deferred, [pixel_height] {
    Found found;
    found.renderer = CreateDialogTextRenderer(pixel_height, found.reason);
    return found;
  });
}

TextRenderer* DialogTextLookup::Get() {
  if (pending_.valid()) {
    Found found = pending_.get();
    renderer_ = std::move(found.renderer);
    reason_ = std::move(found.reason);
  }
  return renderer_.get();
}

}  // namespace vorn::platform
