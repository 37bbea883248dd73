/*
 * Times looping cursor animations and records custom cursor installs. CursorAnimation turns step
 * lengths into running end times and maps a clock reading onto the cycle. RecordingCursors keeps
 * the installed frames and steps, starts the animation on its clock and reports which shape and
 * frame would show.
 */
#include "platform/cursors.h"

#include <algorithm>

namespace vorn::platform {

void CursorAnimation::Start(std::vector<CursorStep> steps, std::uint32_t now_ms) {
  steps_ = std::move(steps);
  ends_.clear();
  ends_.reserve(steps_.size());
  cycle_ms_ = 0;
  for (CursorStep& step : steps_) {
    // A zero length would give two steps the same end, and an all-zero list a cycle of 0 that
    // StepAt divides by; lengths 0, 50, 30 give ends 1, 51, 81 and a cycle of 81.
    step.duration_ms = std::max<std::uint32_t>(step.duration_ms, 1);
    cycle_ms_ += step.duration_ms;
    ends_.push_back(cycle_ms_);
  }
  start_ms_ = now_ms;
}

std::size_t CursorAnimation::StepAt(std::uint32_t now_ms, std::uint64_t* step_end, std::uint64_t* offset) const {
  // Unsigned subtraction keeps counting across the clock's wrap.
  const std::uint64_t at = static_cast<std::uint32_t>(now_ms - start_ms_) % cycle_ms_;
  // The first step ending after now.
  const auto found = std::upper_bound(ends_.begin(), ends_.end(), at);
  if (found == ends_.end()) return 0;
  if (step_end != nullptr) *step_end = *found;
  if (offset != nullptr) *offset = at;
  // With ends 1, 51, 81, offset 51 gives index 2, since the step ending at 51 is already over.
  return static_cast<std::size_t>(found - ends_.begin());
}

std::size_t CursorAnimation::FrameAt(std::uint32_t now_ms) const {
  if (steps_.empty()) return 0;
  return steps_[StepAt(now_ms)].frame;
}

std::optional<std::uint32_t> CursorAnimation::NextChangeIn(std::uint32_t now_ms) const {
  if (!Running()) return std::nullopt;
  std::uint64_t end = 0;
  std::uint64_t at = 0;
  StepAt(now_ms, &end, &at);
  // The time left in the current step: with ends 1, 51, 81 and offset 60 that is 81 - 60 = 21 ms.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(end - at, 0xFFFFFFFFu));
}

bool RecordingCursors::InstallCustom(std::string_view source, std::vector<CursorImage> frames,
                                     std::vector<CursorStep> steps) {
  ++installs_;
  source_ = std::string(source);
  // Every call counts and records its source, refused or not, and a refusal also drops the cursor
  // installed before.
  if (refuse_ || frames.empty()) {
    frames_.clear();
    steps_.clear();
    animation_.Stop();
    return false;
  }
  frames_ = std::move(frames);
  steps_ = std::move(steps);
  animation_.Start(steps_, Now());
  return true;
}

RecordingCursors::Shown RecordingCursors::shown() const {
  // Over the panel a text field's cursor beats any panel cursor; off the panel the arrow shows
  // even over text.
  if (over_panel_ && over_text_) return Shown{CursorShape::kText, 0};
  if (!over_panel_ || panel_ != CursorShape::kCustom || frames_.empty()) return Shown{};
  return Shown{CursorShape::kCustom, animation_.FrameAt(Now())};
}

}  // namespace vorn::platform
