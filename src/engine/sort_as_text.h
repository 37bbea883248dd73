#pragma once

// SortStr's order for arrays that hold no texts: integers, floats and flags ordered as their texts
// would be (Cp932CompareText), without a text per element. Each element's text is packed into a
// fixed-width key whose unsigned order is the texts' order and from which the text can be read
// back, and the keys are radix-sorted. Elements of equal text are equal once sorted (a float is
// written back as its text reads), so the order among them leaves no trace.

#include "engine/custom_param.h"

namespace vorn {

// Sorts `value` in place when it is an integer, float or flag array of the script's own kinds,
// each element afterwards what its text reads as; false (nothing changed) for any other value.
// Beyond the array: 16 bytes an integer, 32 a float, nothing for flags.
bool SortNumbersAsTexts(TCustomParam& value);

}  // namespace vorn
