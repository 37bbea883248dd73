/*
 * Picks a per-user base folder from a named environment variable, falling back to a path below
 * HOME.
 */
#include "platform/user_folders.h"

#include <cstdlib>

namespace vorn::platform {

std::string UserBaseFolder(const char* variable, std::string_view below_home) {
  const char* named = std::getenv(variable);
  // Only a leading slash counts as absolute; an empty or relative value falls through to HOME.
  if (named != nullptr && named[0] == '/') return named;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + std::string(below_home);
  return {};
}

}  // namespace vorn::platform
