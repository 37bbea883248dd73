/*
 * Reads the calling thread's CPU clock through clock_gettime and joins its seconds and nanoseconds
 * into one double.
 */
#include "platform/thread_cpu_time.h"

#include <time.h>

namespace vorn::platform {

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace vorn::platform
