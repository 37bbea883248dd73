#include "engine/record_order.h"

#include <cstdint>
#include <functional>
#include <queue>
#include <unordered_map>

#include "foundation/sjis.h"

namespace vorn {
namespace {

constexpr std::uint32_t kNoName = ~std::uint32_t{0};

// Numbers the distinct names (case folded) in the order they are first asked for.
class NameNumbers {
 public:
  std::uint32_t Of(std::string_view name) {
    std::vector<std::uint32_t>& same_hash = by_hash_[Cp932FoldedHash(name)];
    for (const std::uint32_t number : same_hash) {
      if (names_[number] == name || Cp932SameText(names_[number], name)) return number;
    }
    const auto number = static_cast<std::uint32_t>(names_.size());
    names_.push_back(name);
    same_hash.push_back(number);
    return number;
  }
  std::size_t Count() const { return names_.size(); }

 private:
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> by_hash_;
  std::vector<std::string_view> names_;
};

}  // namespace

std::vector<std::size_t> RecordWritingOrder(std::span<const TRecordToOrder> records) {
  const std::size_t n = records.size();
  NameNumbers numbers;
  std::vector<std::uint32_t> name_of(n);
  std::vector<std::uint32_t> waits_for(n, kNoName);
  for (std::size_t i = 0; i < n; ++i) {
    name_of[i] = numbers.Of(records[i].name);
    if (records[i].waits_for) waits_for[i] = numbers.Of(*records[i].waits_for);
  }
  // The records waiting for each name, chained through next_waiting.
  std::vector<std::uint32_t> first_waiting(numbers.Count(), kNoName);
  std::vector<std::uint32_t> next_waiting(n, kNoName);
  for (std::size_t i = n; i-- > 0;) {
    if (waits_for[i] == kNoName) continue;
    next_waiting[i] = first_waiting[waits_for[i]];
    first_waiting[waits_for[i]] = static_cast<std::uint32_t>(i);
  }
  // When a record goes out: its pass in the high half, then its place in the pass (the later
  // records first). Taking the earliest each time replays the passes, and a name's first record
  // out tells every record waiting for it its pass: the same one when the waiting record comes
  // later in a pass, the next one otherwise.
  const auto when = [n](std::uint64_t pass, std::size_t i) { return pass << 32 | (n - 1 - i); };
  std::priority_queue<std::uint64_t, std::vector<std::uint64_t>, std::greater<>> due;
  for (std::size_t i = 0; i < n; ++i) {
    if (waits_for[i] == kNoName) due.push(when(0, i));
  }
  std::vector<bool> named(numbers.Count(), false);
  std::vector<bool> out(n, false);
  std::vector<std::size_t> order;
  order.reserve(n);
  while (!due.empty()) {
    const std::uint64_t at = due.top();
    due.pop();
    const std::uint64_t pass = at >> 32;
    const std::size_t i = n - 1 - static_cast<std::size_t>(at & 0xFFFFFFFFu);
    order.push_back(i);
    out[i] = true;
    if (named[name_of[i]]) continue;
    named[name_of[i]] = true;
    for (std::uint32_t k = first_waiting[name_of[i]]; k != kNoName; k = next_waiting[k]) {
      due.push(when(k < i ? pass : pass + 1, k));
    }
  }
  // What waits for a name nothing taken has goes last, as it stands.
  for (std::size_t i = n; i-- > 0;) {
    if (!out[i]) order.push_back(i);
  }
  return order;
}

}  // namespace vorn
