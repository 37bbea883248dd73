#include "engine/sort_as_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/number_text.h"
#include "engine/stop_look.h"
#include "engine/typed_params.h"
#include "foundation/sjis.h"
#include "platform/large_pages.h"

namespace vorn {
namespace {

// 2,048 buckets a pass: their write positions stay in the caches, as 65,536 would not.
constexpr int kDigitBits = 11;
constexpr std::uint64_t kDigitMask = (std::uint64_t{1} << kDigitBits) - 1;

// Keys for every element and room for as many: left unwritten until they are filled, so that the
// pages are touched once.
template <typename Key>
struct KeyRoom {
  explicit KeyRoom(std::size_t n)
      : count(n), keys(std::make_unique_for_overwrite<Key[]>(n)), spare(std::make_unique_for_overwrite<Key[]>(n)) {
    platform::AdviseLargePages(keys.get(), n * sizeof(Key));
    platform::AdviseLargePages(spare.get(), n * sizeof(Key));
  }
  std::size_t count;
  std::unique_ptr<Key[]> keys;
  std::unique_ptr<Key[]> spare;
};

// Sorts the keys by `digit(key, pass)`, kDigitBits a pass from the least significant up. A pass
// whose digit is the same in every key moves nothing: short texts leave their low digits empty.
template <typename Key, typename Digit>
void RadixSort(KeyRoom<Key>& room, int passes, Digit digit) {
  if (room.count < 2) return;
  std::vector<std::size_t> starts(std::size_t{1} << kDigitBits);
  for (int pass = 0; pass < passes; ++pass) {
    std::fill(starts.begin(), starts.end(), 0);
    const std::span<const Key> keys(room.keys.get(), room.count);
    for (const Key& key : keys) ++starts[digit(key, pass)];
    if (starts[digit(keys[0], pass)] == keys.size()) continue;
    std::size_t at = 0;
    for (std::size_t& start : starts) at += std::exchange(start, at);
    Key* spare = room.spare.get();
    for (const Key& key : keys) spare[starts[digit(key, pass)]++] = key;
    room.keys.swap(room.spare);
  }
}

// An integer's text ("-2147483648" at the longest) as 4-bit symbols, the first the most
// significant: 0 past the end (a text before every longer text it begins), '-' 1, the digits
// 2..11, in the order of their bytes.
constexpr int kIntSymbols = 11;

std::uint64_t IntKey(std::int32_t value) {
  std::array<char, kIntSymbols> text{};
  const char* end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  std::uint64_t key = 0;
  for (const char* c = text.data(); c != text.data() + text.size(); ++c) {
    key <<= 4;
    if (c < end) key |= *c == '-' ? 1u : static_cast<unsigned>(*c - '0') + 2u;
  }
  return key;
}

std::int32_t IntOfKey(std::uint64_t key) {
  std::int64_t magnitude = 0;
  bool negative = false;
  for (int i = kIntSymbols - 1; i >= 0; --i) {
    const auto symbol = static_cast<unsigned>(key >> (4 * i)) & 15u;
    if (symbol == 0) break;
    if (symbol == 1) {
      negative = true;
    } else {
      magnitude = magnitude * 10 + (symbol - 2);
    }
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

void SortInts(TParamInt& value) {
  const std::int32_t count = value.Count();
  KeyRoom<std::uint64_t> room(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) room.keys[static_cast<std::size_t>(i)] = IntKey(value.At(i));
  RadixSort(room, (4 * kIntSymbols + kDigitBits - 1) / kDigitBits,
            [](std::uint64_t key, int pass) { return static_cast<std::size_t>((key >> (kDigitBits * pass)) & kDigitMask); });
  for (std::int32_t i = 0; i < count; ++i) value.At(i) = IntOfKey(room.keys[static_cast<std::size_t>(i)]);
}

// A float's text (FloatToText: "-1.23456789012345E-4951" at the longest, "NAN", "INF") as 5-bit
// symbols in a 128-bit key, ordered as the case-folded bytes are: 0 past the end, then
// '-' . 0-9 a e f i n.
constexpr std::size_t kFloatSymbols = 23;
constexpr std::string_view kFloatAlphabet = "-.0123456789AEFIN";

struct FloatKey {
  std::uint64_t high;
  std::uint64_t low;
  friend bool operator==(const FloatKey&, const FloatKey&) = default;
};

// Symbol of each byte a float's text may hold, either case; 0 for any other byte.
constexpr std::array<std::uint8_t, 256> FloatSymbols() {
  std::array<std::uint8_t, 256> symbols{};
  for (std::size_t i = 0; i < kFloatAlphabet.size(); ++i) {
    const auto c = static_cast<unsigned char>(kFloatAlphabet[i]);
    symbols[c] = static_cast<std::uint8_t>(i + 1);
    if (c >= 'A' && c <= 'Z') symbols[c - 'A' + 'a'] = static_cast<std::uint8_t>(i + 1);
  }
  return symbols;
}
constexpr std::array<std::uint8_t, 256> kFloatSymbolOf = FloatSymbols();

// False for a text the key cannot hold (none that FloatToText makes).
bool PackFloatText(std::string_view text, FloatKey& key) {
  if (text.size() > kFloatSymbols) return false;
  key = {0, 0};
  for (std::size_t i = 0; i < kFloatSymbols; ++i) {
    std::uint64_t symbol = 0;
    if (i < text.size()) {
      symbol = kFloatSymbolOf[static_cast<unsigned char>(text[i])];
      if (symbol == 0) return false;
    }
    key.high = (key.high << 5) | (key.low >> 59);
    key.low = (key.low << 5) | symbol;
  }
  return true;
}

std::string FloatTextOfKey(FloatKey key) {
  std::array<char, kFloatSymbols> text{};
  std::size_t length = 0;
  for (std::size_t i = kFloatSymbols; i-- > 0;) {
    const auto symbol = static_cast<std::size_t>(key.low & 31u);
    key.low = (key.low >> 5) | (key.high << 59);
    key.high >>= 5;
    if (symbol != 0) {
      text[i] = kFloatAlphabet[symbol - 1];
      length = std::max(length, i + 1);
    }
  }
  return std::string(text.data(), length);
}

bool SortFloats(TParamFloat& value) {
  const std::int32_t count = value.Count();
  KeyRoom<FloatKey> room(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    if (!PackFloatText(FloatToText(value.At(i)), room.keys[static_cast<std::size_t>(i)])) return false;
  }
  RadixSort(room, (5 * kFloatSymbols + kDigitBits - 1) / kDigitBits, [](const FloatKey& key, int pass) {
    const int shift = kDigitBits * pass;
    const std::uint64_t bits = shift >= 64 ? key.high >> (shift - 64)
                               : shift == 0 ? key.low
                                            : (key.low >> shift) | (key.high << (64 - shift));
    return static_cast<std::size_t>(bits & kDigitMask);
  });
  // Equal texts come together now: each is read once.
  const FloatKey* keys = room.keys.get();
  TExtended read = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    if (i == 0 || !(keys[at] == keys[at - 1])) read = TextToFloatOrZero(FloatTextOfKey(keys[at]));
    value.At(i) = read;
  }
  return true;
}

// "FALSE" before "TRUE": the count of false flags is all there is to know.
void SortFlags(TParamFlag& value) {
  const std::int32_t count = value.Count();
  std::int32_t falses = 0;
  for (std::int32_t i = 0; i < count; ++i) falses += value.At(i) == 0 ? 1 : 0;
  for (std::int32_t i = 0; i < count; ++i) value.At(i) = i < falses ? 0 : 1;
}

// Texts. The lower-case folds are sorted a byte at a time from their start, a most significant
// digit first radix sort of an order of indexes: a group of texts alike before byte d is split by
// their byte d into runs alike up to d + 1. A stretch every text of a group shares is passed over
// in one walk, so that each byte is read about once however long a start the texts share; a split
// reads each text's byte once whatever the bytes are, and moves it straight to its run.

// A byte's key: 0 past a text's end, 1 + the byte.
constexpr std::size_t kKeys = 257;
// Groups of fewer texts are sorted by insertion, each pair compared from where the group stands.
constexpr std::size_t kInsertionTexts = 12;
// Bytes and keys read between two looks at the clock for a stop request.
constexpr std::size_t kWorkBetweenLooks = std::size_t{1} << 16;

std::uint8_t ByteAt(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }
std::uint16_t Code(std::uint8_t lead, std::uint8_t trail) { return static_cast<std::uint16_t>(lead << 8 | trail); }

// Byte d of the lower-case fold of s plus one, 0 past its end. The fold keeps each character's
// length and whether it starts with a lead byte, so texts whose folds are alike before d agree on
// where their characters start: `second` tells that byte d is the second of a character.
int FoldedKey(std::string_view s, std::size_t d, bool second) {
  if (d >= s.size()) return 0;
  const std::uint8_t b = ByteAt(s, d);
  if (second) return 1 + (FoldLowerCode(Code(ByteAt(s, d - 1), b)) & 0xFF);
  if (b < 0x80) return 1 + (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
  if (IsLeadByte(b) && d + 1 < s.size()) return 1 + (FoldLowerCode(Code(b, ByteAt(s, d + 1))) >> 8);
  return 1 + FoldLowerCode(b);
}

// Whether the byte after one whose key is `key` is the second of a character.
bool SecondAfter(int key, bool second) { return !second && key > 0 && IsLeadByte(static_cast<std::uint8_t>(key - 1)); }

// How many bytes from d on the folds of a and b are alike, at most `most`; both ending there
// counts as one more.
std::size_t AlikeFor(std::string_view a, std::string_view b, std::size_t d, bool second, std::size_t most) {
  std::size_t alike = 0;
  while (alike < most) {
    const std::size_t at = d + alike;
    // The same ASCII bytes from a character's start on fold alike.
    if (!second && alike + 8 <= most && at + 8 <= a.size() && at + 8 <= b.size()) {
      std::uint64_t wa = 0;
      std::uint64_t wb = 0;
      std::memcpy(&wa, a.data() + at, 8);
      std::memcpy(&wb, b.data() + at, 8);
      if (wa == wb && (wa & 0x8080808080808080u) == 0) {
        alike += 8;
        continue;
      }
    }
    if (!second && at < a.size() && at < b.size() && a[at] == b[at] && ByteAt(a, at) < 0x80) {
      ++alike;
      continue;
    }
    const int key = FoldedKey(a, at, second);
    if (key != FoldedKey(b, at, second)) break;
    ++alike;
    if (key == 0) break;
    second = SecondAfter(key, second);
  }
  return alike;
}

template <typename TextAt>
class TextOrderSort {
 public:
  TextOrderSort(std::size_t count, TextAt text_at) : order_(count), text_at_(std::move(text_at)) {
    std::iota(order_.begin(), order_.end(), 0);
  }

  std::optional<std::vector<std::int32_t>> Run() {
    // At most 255 groups a halving of the count wait at once (Split).
    std::vector<Group> kept;
    kept.push_back({0, order_.size(), 0, false});
    while (!kept.empty()) {
      Group group = kept.back();
      kept.pop_back();
      while (group.end - group.begin > 1 && PassSharedStretch(group)) {
        if (group.end - group.begin < kInsertionTexts) {
          InsertionSort(group);
          break;
        }
        group = Split(group, kept);
      }
      if (stopped_) return std::nullopt;
    }
    return std::move(order_);
  }

 private:
  // order_[begin, end): texts whose folds are alike before byte `depth`.
  struct Group {
    std::size_t begin;
    std::size_t end;
    std::size_t depth;
    bool second;
  };

  std::string_view Text(std::size_t at) const { return text_at_(order_[at]); }
  int Key(std::size_t at, const Group& group) const { return FoldedKey(Text(at), group.depth, group.second); }

  // Moves the group past the bytes all its texts share. The first text is compared with the
  // others over a byte, then over 32, then over four times the stretch before while they all agree,
  // so that what is read past the shared bytes is at most four times them and 32 bytes a text.
  // False when the texts are all equal (they are then in the order of their indexes), or the sort
  // is stopped.
  bool PassSharedStretch(Group& group) {
    const std::string_view first = Text(group.begin);
    const std::size_t through_end = first.size() - group.depth + 1;
    std::size_t shared = 0;
    for (std::size_t stretch = 1;; stretch = stretch == 1 ? 32 : stretch * 4) {
      const std::size_t most = std::min(stretch, through_end - shared);
      std::size_t alike = most;
      for (std::size_t at = group.begin + 1; at < group.end && alike > 0; ++at) {
        alike = AlikeFor(first, Text(at), group.depth + shared, group.second, alike);
        if (Halted(alike + 1)) return false;
      }
      if (shared + alike == through_end) {
        SortIndexes(group.begin, group.end);
        return false;
      }
      for (std::size_t d = group.depth + shared; d < group.depth + shared + alike; ++d) {
        group.second = !group.second && IsLeadByte(first[d]);
      }
      shared += alike;
      if (alike < most) break;
    }
    group.depth += shared;
    return true;
  }

  void SortIndexes(std::size_t begin, std::size_t end) {
    std::sort(order_.begin() + static_cast<std::ptrdiff_t>(begin), order_.begin() + static_cast<std::ptrdiff_t>(end));
    work_ += end - begin;
  }

  // Ties between equal texts go to the lower index, as a stable sort leaves them.
  bool Before(std::int32_t a, std::int32_t b, const Group& group) {
    const std::string_view ta = text_at_(a);
    const std::string_view tb = text_at_(b);
    const std::size_t alike = AlikeFor(ta, tb, group.depth, group.second, std::max(ta.size(), tb.size()) + 1);
    work_ += alike + 1;
    const std::size_t at = group.depth + alike;
    if (at > std::max(ta.size(), tb.size())) return a < b;
    // The state at the first byte that differs: walked along a, alike with b up to there.
    bool second = group.second;
    for (std::size_t d = group.depth; d < at; ++d) second = !second && IsLeadByte(ta[d]);
    return FoldedKey(ta, at, second) < FoldedKey(tb, at, second);
  }

  void InsertionSort(const Group& group) {
    for (std::size_t i = group.begin + 1; i < group.end; ++i) {
      const std::int32_t moving = order_[i];
      std::size_t at = i;
      for (; at > group.begin && Before(moving, order_[at - 1], group); --at) order_[at] = order_[at - 1];
      order_[at] = moving;
    }
  }

  // Splits the group in place into runs of one byte at its depth (which not all its texts share):
  // the keys are counted, then each text is moved straight to its run. Returns the smallest run
  // still to sort, and keeps the others, the largest first: a run taken from `kept` is then never
  // larger than half the group it came from while its siblings wait below it.
  Group Split(const Group& group, std::vector<Group>& kept) {
    const std::size_t size = group.end - group.begin;
    if (keys_.size() < size) keys_.resize(size);
    std::array<std::uint32_t, kKeys> counts{};
    for (std::size_t i = 0; i < size; ++i) {
      if (Halted(2)) return Group{0, 0, 0, false};
      const auto key = static_cast<std::uint16_t>(Key(group.begin + i, group));
      keys_[i] = key;
      ++counts[key];
    }
    std::array<std::size_t, kKeys + 1> starts{};
    for (std::size_t key = 0; key < kKeys; ++key) starts[key + 1] = starts[key] + counts[key];
    std::array<std::size_t, kKeys> next{};
    std::copy_n(starts.begin(), kKeys, next.begin());
    std::int32_t* const order = order_.data() + group.begin;
    for (std::size_t run = 0; run < kKeys; ++run) {
      while (next[run] < starts[run + 1]) {
        std::int32_t moving = order[next[run]];
        std::uint16_t key = keys_[next[run]];
        while (key != run) {
          const std::size_t to = next[key]++;
          std::swap(moving, order[to]);
          key = keys_[to];
        }
        order[next[run]++] = moving;
      }
    }
    for (std::size_t& start : starts) start += group.begin;
    // The texts that end here are equal.
    SortIndexes(starts[0], starts[1]);
    const std::size_t first_run = kept.size();
    for (std::size_t key = 1; key < kKeys; ++key) {
      if (starts[key + 1] - starts[key] > 1) {
        const bool second = SecondAfter(static_cast<int>(key), group.second);
        kept.push_back({starts[key], starts[key + 1], group.depth + 1, second});
      }
    }
    const auto runs = kept.begin() + static_cast<std::ptrdiff_t>(first_run);
    if (runs == kept.end()) return Group{0, 0, 0, false};
    std::sort(runs, kept.end(), [](const Group& a, const Group& b) { return a.end - a.begin > b.end - b.begin; });
    const Group smallest = kept.back();
    kept.pop_back();
    return smallest;
  }

  // Counts the work done, and after so much asks whether the player is asked to end. Once it is,
  // the sort ends where it stands.
  bool Halted(std::size_t work) {
    if (stopped_) return true;
    work_ += work;
    if (work_ < kWorkBetweenLooks) return false;
    work_ = 0;
    stopped_ = stop_look_.Asked();
    return stopped_;
  }

  std::vector<std::int32_t> order_;
  // The keys of the group being split, by place (a place once filled is not read again).
  std::vector<std::uint16_t> keys_;
  TextAt text_at_;
  std::size_t work_ = 0;
  TStopLook stop_look_;
  bool stopped_ = false;
};

template <typename TextAt>
std::optional<std::vector<std::int32_t>> SortedOrder(std::size_t count, TextAt text_at) {
  return TextOrderSort<TextAt>(count, std::move(text_at)).Run();
}

}  // namespace

bool SortNumbersAsTexts(TCustomParam& value) {
  if (auto* ints = dynamic_cast<TParamInt*>(&value)) {
    SortInts(*ints);
    return true;
  }
  if (auto* floats = dynamic_cast<TParamFloat*>(&value)) return SortFloats(*floats);
  if (auto* flags = dynamic_cast<TParamFlag*>(&value)) {
    SortFlags(*flags);
    return true;
  }
  return false;
}

std::optional<std::vector<std::int32_t>> SortedTextOrder(std::span<const std::string> texts) {
  return SortedOrder(texts.size(),
                     [texts](std::int32_t i) { return std::string_view(texts[static_cast<std::size_t>(i)]); });
}

std::optional<std::vector<std::int32_t>> SortedHeldTextOrder(const TCustomParam& texts) {
  return SortedOrder(static_cast<std::size_t>(texts.Count()),
                     [&texts](std::int32_t i) { return std::string_view(*texts.HeldTextAt(i)); });
}

}  // namespace vorn
