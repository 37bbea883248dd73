#pragma once

#include <cstdint>

#include "motion/rect_frame_list.h"

namespace vorn {

class TVornBaseList;

// A rectangle track whose chain (each track the parent of the next) shares one component: the
// chain's first track makes it, and it stays while the time lies anywhere in the chain.
class TSharedComponentTrack : public TRectFrameList {
 public:
  using TRectFrameList::TRectFrameList;

  // With a parent: this track's own component goes and the chain's is answered; else the own one.
  TVornControl* GetSharedComponent();
  // The chain's component, made by its first track when missing.
  TVornControl* GetOrCreateSharedComponent();
  TVornControl* GetOrCreateComponent() override;
  // Outside the window nothing happens in direct mode, with a follower, or between the chain's
  // first start and this track's end; otherwise the chain's first track lets its component go.
  bool DrawAt(std::int32_t t) override;

 protected:
  // A new component of the track's kind in the scene (not yet named).
  virtual TVornControl* CreateComponentIn(TVornBaseList& scene) = 0;

 private:
  TSharedComponentTrack* ParentTrack() const;
  // The chain's first track, which holds its component.
  TSharedComponentTrack& ChainFirst() const;
};

}  // namespace vorn
