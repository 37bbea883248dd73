/*
 * Keeps the one gathering TToldTogether in a file-wide pointer: the outermost one claims it,
 * TellTogether counts lines into its groups while it is set, and its destructor clears the pointer
 * before telling, so lines logged meanwhile go out at once.
 */
#include "foundation/told_together.h"

#include <utility>

#include "foundation/log_line.h"

namespace vorn {
namespace {

TToldTogether* gatherer = nullptr;

}  // namespace

TToldTogether::TToldTogether() {
  if (gatherer != nullptr) return;
  gatherer = this;
  gathering_ = true;
}

TToldTogether::~TToldTogether() {
  if (!gathering_) return;
  gatherer = nullptr;
  try {
    Tell();
  } catch (...) {
    // A line that cannot be told is not worth ending the player for.
  }
}

void TToldTogether::Tell() {
  for (const TGroup& group : groups_) LogLine(group.count == 1 ? group.line : group.many(group.count));
  groups_.clear();
  index_.clear();
}

void TellTogether(const std::string& group, std::string line, std::function<std::string(std::int64_t count)> many) {
  if (gatherer == nullptr) {
    LogLine(line);
    return;
  }
  // Only a group's first line and many are kept; three lines in one group come out as many(3).
  const auto [found, added] = gatherer->index_.try_emplace(group, gatherer->groups_.size());
  if (added) gatherer->groups_.push_back({std::move(line), std::move(many), 0});
  ++gatherer->groups_[found->second].count;
}

bool LinesGatheredTogether() { return gatherer != nullptr; }

}  // namespace vorn
