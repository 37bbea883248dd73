#pragma once

#include "foundation/errors.h"

namespace vorn {

// The bytes end before what a field or count promises (a truncated record, or a length that
// overstates it), as opposed to bytes that are there but break their format.
class EShortReadError : public EReadError {
 public:
  using EReadError::EReadError;
};

}  // namespace vorn
