#pragma once

// The order in which a set of variable records is written, so that a reference to a reference
// comes after a variable of its target's name and loading can link it.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vorn {

struct TRecordToOrder {
  std::string_view name;
  // The name of the reference this record's reference points at; none for a record that may go
  // out at any time.
  std::optional<std::string_view> waits_for;
};

// Positions into records in writing order. Passes go over the records left from the last to the
// first and take each that waits for nothing or for a name (case folded) taken already, earlier
// in the same pass included; when a pass takes none, the rest follow from the last to the first.
// Costs n log n in the records, whatever their references.
std::vector<std::size_t> RecordWritingOrder(std::span<const TRecordToOrder> records);

}  // namespace vorn
