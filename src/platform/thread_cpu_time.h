#pragma once

namespace vorn::platform {

// The processor time the calling thread has used, in seconds: what other threads and processes
// do does not count. For measuring how work grows.
double ThreadCpuSeconds();

}  // namespace vorn::platform
