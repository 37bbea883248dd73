#pragma once

// Lines of one kind told together. While a TToldTogether lives (a saved game loads), the lines
// given to TellTogether are gathered by their group instead of told one by one, and told when it
// ends, in the order their groups came: a group of one line as that line, a group of more as one
// line with their number. Without one, each line is told at once. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorn {

class TToldTogether {
 public:
  // Gathers the lines unless an outer one gathers them already.
  TToldTogether();
  // Tells what it gathered.
  ~TToldTogether();
  TToldTogether(const TToldTogether&) = delete;
  TToldTogether& operator=(const TToldTogether&) = delete;

 private:
  friend void TellTogether(const std::string& group, std::string line,
                           std::function<std::string(std::int64_t count)> many);
  struct TGroup {
    std::string line;
    std::function<std::string(std::int64_t)> many;
    std::int64_t count = 0;
  };
  void Tell();

  bool gathering_ = false;
  std::vector<TGroup> groups_;
  std::unordered_map<std::string, std::size_t> index_;
};

// Tells `line` (LogLine), or while lines are gathered counts it in `group`: the group's first line
// stands for it alone, `many(count)` for more.
void TellTogether(const std::string& group, std::string line, std::function<std::string(std::int64_t count)> many);
// Whether lines given to TellTogether are gathered now.
bool LinesGatheredTogether();

}  // namespace vorn
