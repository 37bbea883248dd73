#pragma once

#include <future>
#include <memory>
#include <string>

#include "platform/dialog.h"

namespace vorn::platform {

// CreateDialogTextRenderer on a thread of its own from the moment this is made: finding a face
// reads the host's whole font configuration, which costs milliseconds that the caller can use
// meanwhile. A look-up still running when this goes is waited for.
class DialogTextLookup {
 public:
  explicit DialogTextLookup(int pixel_height);

  // The face, or null when there is none (reason() then says why). The first call waits for the
  // look-up; call it on the thread that made this.
  TextRenderer* Get();
  const std::string& reason() const { return reason_; }

 private:
  struct Found {
    std::unique_ptr<TextRenderer> renderer;
    std::string reason;
  };
  std::future<Found> pending_;
  std::unique_ptr<TextRenderer> renderer_;
  std::string reason_;
};

}  // namespace vorn::platform
