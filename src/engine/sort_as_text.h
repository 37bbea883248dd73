#pragma once

// SortStr's orders. Texts: the order a stable sort by Cp932CompareText gives, found in time about
// the bytes that tell the texts apart, however long a start they share. Arrays that hold no texts
// (integers, floats and flags) are ordered as their texts would be, without a text per element.
// Each element's text is packed into a fixed-width key whose unsigned order is the texts' order and
// from which the text can be read back, and the keys are radix-sorted. Elements of equal text are
// equal once sorted (a float is written back as its text reads), so the order among them leaves no
// trace.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/custom_param.h"

namespace vorn {

// The indexes of the texts in the order a stable sort by Cp932CompareText leaves them, equal
// texts by their indexes. A stop request is looked for now and then, as in other long work of
// the script: nothing when the player is asked to end before the order is found. Beyond the texts:
// 6 bytes a text (the order and a byte's key).
std::optional<std::vector<std::int32_t>> SortedTextOrder(std::span<const std::string> texts);
// The same for a value holding its texts (HeldTextAt gives each of its Count() elements).
std::optional<std::vector<std::int32_t>> SortedHeldTextOrder(const TCustomParam& texts);

// Sorts `value` in place when it is an integer, float or flag array of the script's own kinds,
// each element afterwards what its text reads as; false (nothing changed) for any other value.
// Beyond the array: 16 bytes an integer, 32 a float, nothing for flags.
bool SortNumbersAsTexts(TCustomParam& value);

}  // namespace vorn
