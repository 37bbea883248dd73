#pragma once

#include <cstdint>
#include <string>

#include "components/vorn_images.h"

namespace vorn {

// An item picture or overlay of a preview menu. A new source starts from plain looks (opaque,
// upright, unzoomed, unflipped, unclipped). It never asks to be freed: when it has played once
// to its end (or its film ended) it tells its parent menu instead.
class TVornPrevImages : public TVornImages {
 public:
  using TVornImages::TVornImages;

  void SetSource(const std::string& value) override;
  bool Tick() override;
  // Keeps the capture-mask setting of its own when a film shows frames on it.
  bool TakesFilmCaptureMask() const override { return false; }

 protected:
  bool MotionEnded() override;

 private:
  void ReportPlayed();
};

}  // namespace vorn
