#include "engine/sort_as_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/number_text.h"
#include "engine/typed_params.h"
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

}  // namespace vorn
