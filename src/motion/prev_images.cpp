/*
 * Gives preview-menu pictures plain looks on each new source and passes the end of their play, by
 * frame stepping or by film end, to the parent menu.
 */
#include "motion/prev_images.h"

#include "motion/vorn_prev_menu.h"

namespace vorn {

void TVornPrevImages::SetSource(const std::string& value) {
  if (value == GetSource()) return;
  SetAlpha(255);
  SetAngle(0);
  SetZoomX(256);
  SetZoomY(256);
  SetFlipH(false);
  SetFlipV(false);
  SetClipWidth(0);
  SetClipHeight(0);
  TVornImages::SetSource(value);
}

bool TVornPrevImages::Tick() {
  TVornCustomImage::Tick();
  // Frames are stepped only while no film drives the picture; the menu hears of it when StepFrames
  // with the repeat count returns true.
  if (CurrentMotion() == nullptr && StepFrames(GetRepeat())) ReportPlayed();
  return false;
}

bool TVornPrevImages::MotionEnded() {
  ReportPlayed();
  return false;
}

void TVornPrevImages::ReportPlayed() {
  if (auto* menu = dynamic_cast<TVornPrevMenu*>(GetParent())) menu->PicturePlayed(*this);
}

}  // namespace vorn
