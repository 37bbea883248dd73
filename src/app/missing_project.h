#pragma once

#include <string>
#include <vector>

namespace vorn {

// The log line of a start whose vorn.vpb cannot be read: the data folder as the user named it
// (the first argument, else the executable's folder) and what it lacks: the folder itself, a
// folder rather than a file (game.dat given instead of its folder), or vorn.vpb. `error` is the
// file error of the read (UTF-8), told when vorn.vpb is there and still cannot be read.
std::string DescribeUnreadableProject(const std::vector<std::string>& arguments, const std::string& executable_dir,
                                      const std::string& error);

}  // namespace vorn
