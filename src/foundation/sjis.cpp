/*
 * Byte-level handling of CP932 text: 1-based character positions where a two-byte character counts
 * once, substring search, copy, insert, delete, tokens, trimming, half/full-width conversion, and
 * case folding with a folded compare and hash. Every character walk steps with CharLengthAt from a
 * known character start, or settles a byte's role backwards with IsTrailByteAt, so a trail byte
 * equal to an ASCII value is never read as that character. Folding goes through two flat tables,
 * one per direction, each built on first use from the sjis_tables pairs. Compare, hash and
 * folded-byte lookups read the lower table in place instead of building a folded copy.
 */
#include "foundation/sjis.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "foundation/sjis_tables.h"

namespace vorn {
namespace {

using sjis_tables::CodePair;

// Reads as unsigned so that comparisons against 0x80 and the lead ranges work whatever the sign of
// char; no range check.
std::uint8_t Byte(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

// Flat tables over every code: 256 single bytes, then 256 per lead byte.
constexpr std::size_t LeadSlot(std::uint8_t lead) { return lead <= 0x9F ? lead - 0x81u : lead - 0xE0u + 31u; }
constexpr std::size_t kLeadCount = 31 + 29;

// One entry per possible code, so a fold is a single array read with no search.
struct FoldTable {
  std::array<std::uint16_t, 256 + kLeadCount * 256> codes{};

  // Starts as the identity for every single byte and every lead/trail pair, then lets each pair
  // overwrite its own slot, so codes without a pair fold to themselves.
  FoldTable(const CodePair* pairs, std::size_t count) {
    for (std::size_t i = 0; i < 256; ++i) codes[i] = static_cast<std::uint16_t>(i);
    // The loop runs through 0xFC; the IsLeadByte check skips 0xA0..0xDF.
    for (std::uint8_t lead = 0x81; lead != 0xFD; ++lead) {
      if (!IsLeadByte(lead)) continue;
      for (std::size_t trail = 0; trail < 256; ++trail) {
        codes[256 + LeadSlot(lead) * 256 + trail] = static_cast<std::uint16_t>(lead << 8 | trail);
      }
    }
    for (std::size_t i = 0; i < count; ++i) codes[Slot(pairs[i].from)] = pairs[i].to;
  }

  // A code below 0x100 is its own slot; otherwise 0x8260 lands at 256 + LeadSlot(0x82) * 256 +
  // 0x60 = 608.
  static std::size_t Slot(std::uint16_t code) {
    return code < 0x100 ? code : 256 + LeadSlot(static_cast<std::uint8_t>(code >> 8)) * 256 + (code & 0xFF);
  }
  std::uint16_t operator()(std::uint16_t code) const {
    // A two-byte code whose high byte is not a lead has no slot, and it is returned unchanged
    // rather than indexing past the table.
    if (code >= 0x100 && !IsLeadByte(static_cast<std::uint8_t>(code >> 8))) return code;
    return codes[Slot(code)];
  }
};

constexpr std::uint8_t AsciiLower(std::uint8_t b) { return b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b; }

const FoldTable& LowerTable() {
  static const FoldTable table(sjis_tables::kLowerPairs, sjis_tables::kLowerPairCount);
  return table;
}
const FoldTable& UpperTable() {
  static const FoldTable table(sjis_tables::kUpperPairs, sjis_tables::kUpperPairCount);
  return table;
}

// Rewrites a copy in place, one character at a time, so the output is always exactly as long as
// the input.
std::string Fold(std::string_view s, const FoldTable& table) {
  std::string out(s);
  for (std::size_t i = 0; i < out.size();) {
    if (CharLengthAt(out, i) == 2) {
      const std::uint16_t code = table(static_cast<std::uint16_t>(Byte(out, i) << 8 | Byte(out, i + 1)));
      out[i] = static_cast<char>(code >> 8);
      out[i + 1] = static_cast<char>(code & 0xFF);
      i += 2;
    } else {
      out[i] = static_cast<char>(table(Byte(out, i)));
      i += 1;
    }
  }
  return out;
}

// Byte index (0-based) where character n (1-based) starts, clamped to the size.
std::size_t CharStart(std::string_view s, int n) {
  std::size_t i = 0;
  // For "a", one two-byte character and "b", n = 3 steps 0 -> 1 -> 3 and gives byte 3; n beyond
  // the count stops at the size.
  for (int c = 1; c < n && i < s.size(); ++c) i += CharLengthAt(s, i);
  return std::min(i, s.size());
}

// Byte index after count characters from byte index start, clamped to the size.
std::size_t AdvanceChars(std::string_view s, std::size_t start, int count) {
  std::size_t i = start;
  for (int c = 0; c < count && i < s.size(); ++c) i += CharLengthAt(s, i);
  return std::min(i, s.size());
}

bool IsFullWidthSpaceAt(std::string_view s, std::size_t i) {
  // The pair is only a full-width space when i is a character start, which callers ensure.
  return i + 1 < s.size() && Byte(s, i) == 0x81 && Byte(s, i + 1) == 0x40;
}

void AppendCode(std::string& out, std::uint16_t code) {
  // A code of 0x100 or more is written lead first, one below it as one byte.
  if (code >= 0x100) out.push_back(static_cast<char>(code >> 8));
  out.push_back(static_cast<char>(code & 0xFF));
}

}  // namespace

bool IsTrailByteAt(std::string_view s, std::size_t i) {
  std::size_t leads = 0;
  // Counts the run of lead bytes just before i. For bytes 81 81 41 and i = 2 the run is two, even,
  // so 81 81 is one character and 41 stands alone.
  while (i > 0 && IsLeadByte(s[i - 1])) {
    ++leads;
    --i;
  }
  return (leads & 1) != 0;
}

// A result one past the size means n lies beyond the last character.
int JCharToByteIndex(std::string_view s, int n) { return static_cast<int>(CharStart(s, n)) + 1; }

bool JIsTrailByte(std::string_view s, int i) {
  if (i < 1 || static_cast<std::size_t>(i) > s.size()) throw EStringIndexError("Illegal Index");
  // Byte position 1 always starts a character.
  return i > 1 && IsTrailByteAt(s, static_cast<std::size_t>(i - 1));
}

int JLength(std::string_view s) {
  int n = 0;
  for (std::size_t i = 0; i < s.size(); i += CharLengthAt(s, i)) ++n;
  return n;
}

int JPos(std::string_view sub, std::string_view s) { return JSearcher(sub).Find(s); }

// Builds the failure table in one pass: k is the border matched so far, and a mismatch falls back
// through shorter borders until the byte fits or k is 0.
JSearcher::JSearcher(std::string_view pattern) : pattern_(pattern), border_(pattern.size(), 0) {
  std::size_t k = 0;
  for (std::size_t i = 1; i < pattern_.size(); ++i) {
    while (k > 0 && pattern_[i] != pattern_[k]) k = border_[k - 1];
    if (pattern_[i] == pattern_[k]) ++k;
    border_[i] = k;
  }
}

// Byte matches come in the order of their starts; the character starts are walked alongside them,
// so the first match that begins a character is found in one pass.
int JSearcher::Find(std::string_view s) const {
  const std::size_t m = pattern_.size();
  // An empty pattern, or one longer than s, never matches.
  if (m == 0 || s.size() < m) return 0;
  std::size_t matched = 0;
  std::size_t char_start = 0;
  int n = 1;
  for (std::size_t i = 0; i < s.size(); ++i) {
    while (matched > 0 && s[i] != pattern_[matched]) matched = border_[matched - 1];
    if (s[i] == pattern_[matched]) ++matched;
    if (matched < m) continue;
    const std::size_t start = i + 1 - m;
    // Match starts only grow, so char_start only moves forward and the whole search stays one
    // pass.
    while (char_start < start) {
      char_start += CharLengthAt(s, char_start);
      ++n;
    }
    // When char_start steps past start, the match began on a trail byte: for pattern 41 in 82 41
    // 41, the match at byte 1 is rejected and the one at byte 2 returns 2.
    if (char_start == start) return n;
    // Keeps the longest border so overlapping matches are still found.
    matched = border_[m - 1];
  }
  return 0;
}

std::string JCopy(std::string_view s, int index, int count) {
  if (count <= 0) return {};
  // An index below 1 counts from the first character; a start past the end yields an empty text.
  const std::size_t start = CharStart(s, std::max(index, 1));
  const std::size_t end = AdvanceChars(s, start, count);
  return std::string(s.substr(start, end - start));
}

std::size_t JInsertionPoint(std::string_view s, int index) { return CharStart(s, std::max(index, 1)); }

std::pair<std::size_t, std::size_t> JDeletedBytes(std::string_view s, int index, int count) {
  if (count <= 0) return {0, 0};
  const std::size_t start = CharStart(s, std::max(index, 1));
  // A start at or past the end deletes nothing, and the erase in JDelete then takes zero bytes.
  if (start >= s.size()) return {0, 0};
  return {start, AdvanceChars(s, start, count)};
}

void JInsert(std::string_view sub, std::string& s, int index) { s.insert(JInsertionPoint(s, index), sub); }

void JDelete(std::string& s, int index, int count) {
  const auto [start, end] = JDeletedBytes(s, index, count);
  s.erase(start, end - start);
}

void JFetchToken(std::string& s, std::string_view delimiters, std::string& head) {
  if (!delimiters.empty()) {
    // Only character starts are tested, so a trail byte equal to a delimiter never splits a
    // two-byte character.
    for (std::size_t i = 0; i < s.size(); i += CharLengthAt(s, i)) {
      if (delimiters.find(s[i]) != std::string_view::npos) {
        std::string token = s.substr(0, i);
        // The +1 drops the single delimiter byte along with the token.
        s.erase(0, i + 1);
        head = std::move(token);
        return;
      }
    }
  }
  head = std::move(s);
  // The string is cleared after the move, since a moved-from string has no set contents.
  s.clear();
}

std::string JFetchToken(std::string& s, std::string_view delimiters) {
  std::string head;
  JFetchToken(s, delimiters, head);
  return head;
}

std::string JTrimLeft(std::string_view s) {
  std::size_t i = 0;
  for (;;) {
    // i is always a character start here, so 81 40 found at i is a real full-width space.
    if (i < s.size() && s[i] == ' ') {
      i += 1;
    } else if (IsFullWidthSpaceAt(s, i)) {
      i += 2;
    } else {
      break;
    }
  }
  return std::string(s.substr(i));
}

std::string JTrimRight(std::string_view s) {
  std::size_t end = s.size();
  for (;;) {
    if (end > 0 && s[end - 1] == ' ') {
      end -= 1;
    } else if (end > 1 && Byte(s, end - 1) == 0x40 && Byte(s, end - 2) == 0x81 &&
               IsTrailByteAt(s.substr(0, end), end - 1)) {
      end -= 2;
    } else {
      break;
    }
  }
  return std::string(s.substr(0, end));
}

std::string JTrim(std::string_view s) { return JTrimRight(JTrimLeft(s)); }

int JCharCodeAt(std::string_view s, int n) {
  if (n < 1) return 0;
  const std::size_t i = CharStart(s, n);
  if (i >= s.size()) return 0;
  // Lead byte times 256 plus trail byte, so 82 60 gives 33376.
  if (CharLengthAt(s, i) == 2) return Byte(s, i) * 256 + Byte(s, i + 1);
  return Byte(s, i);
}

std::string HanToZen(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (std::size_t i = 0; i < s.size();) {
    if (CharLengthAt(s, i) == 2) {
      out.append(s.substr(i, 2));
      i += 2;
      continue;
    }
    const std::uint8_t b = Byte(s, i);
    const std::uint8_t next = i + 1 < s.size() ? Byte(s, i + 1) : 0;
    // A following 0xDE or 0xDF merges two bytes into one code when the table has an entry for b; a
    // single byte whose kHanToZen entry is 0 is left out of the result.
    if (next == 0xDE && sjis_tables::kVoiced[b] != 0) {
      AppendCode(out, sjis_tables::kVoiced[b]);
      i += 2;
    } else if (next == 0xDF && sjis_tables::kSemiVoiced[b] != 0) {
      AppendCode(out, sjis_tables::kSemiVoiced[b]);
      i += 2;
    } else {
      if (sjis_tables::kHanToZen[b] != 0) AppendCode(out, sjis_tables::kHanToZen[b]);
      i += 1;
    }
  }
  return out;
}

std::string ZenToHan(std::string_view s) {
  const CodePair* begin = sjis_tables::kZenToHan;
  const CodePair* end = begin + sjis_tables::kZenToHanCount;
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    // Single bytes, including a lead byte at the very end, are copied as they are.
    if (CharLengthAt(s, i) == 1) {
      out.push_back(s[i]);
      i += 1;
      continue;
    }
    const auto code = static_cast<std::uint16_t>(Byte(s, i) << 8 | Byte(s, i + 1));
    const CodePair* found =
        std::lower_bound(begin, end, code, [](const CodePair& p, std::uint16_t c) { return p.from < c; });
    if (found != end && found->from == code) AppendCode(out, found->to);
    i += 2;
  }
  return out;
}

std::uint16_t FoldLowerCode(std::uint16_t code) { return LowerTable()(code); }
std::uint16_t FoldUpperCode(std::uint16_t code) { return UpperTable()(code); }

std::string Cp932LowerCase(std::string_view s) { return Fold(s, LowerTable()); }
std::string Cp932UpperCase(std::string_view s) { return Fold(s, UpperTable()); }

int Cp932CompareText(std::string_view a, std::string_view b) {
  const FoldTable& table = LowerTable();
  std::size_t i = 0;
  std::size_t j = 0;
  // Walks both texts a character at a time; a side's character can be one or two bytes
  // independently of the other.
  while (i < a.size() && j < b.size()) {
    // ASCII against ASCII, the common case of names, needs no table.
    const std::uint8_t a0 = Byte(a, i);
    const std::uint8_t b0 = Byte(b, j);
    if (a0 < 0x80 && b0 < 0x80) {
      const int fa = AsciiLower(a0);
      const int fb = AsciiLower(b0);
      if (fa != fb) return fa - fb;
      ++i;
      ++j;
      continue;
    }
    const std::size_t la = CharLengthAt(a, i);
    const std::size_t lb = CharLengthAt(b, j);
    const std::uint16_t ca = la == 2 ? static_cast<std::uint16_t>(Byte(a, i) << 8 | Byte(a, i + 1)) : Byte(a, i);
    const std::uint16_t cb = lb == 2 ? static_cast<std::uint16_t>(Byte(b, j) << 8 | Byte(b, j + 1)) : Byte(b, j);
    const std::uint16_t fa = table(ca);
    const std::uint16_t fb = table(cb);
    if (fa != fb) {
      // Order as the folded bytes would: compare the first bytes, then the second ones.
      const int a0 = la == 2 ? fa >> 8 : fa;
      const int b0 = lb == 2 ? fb >> 8 : fb;
      if (a0 != b0) return a0 - b0;
      // A single byte has no second byte of its own, so the next byte folded stands in, or -1 at
      // the end: a lone 81 ending a sorts before 81 40 in b.
      const int a1 = la == 2 ? fa & 0xFF : (i + 1 < a.size() ? table(Byte(a, i + 1)) : -1);
      const int b1 = lb == 2 ? fb & 0xFF : (j + 1 < b.size() ? table(Byte(b, j + 1)) : -1);
      return a1 - b1;
    }
    i += la;
    j += lb;
  }
  // All compared characters equal: the longer text sorts after.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool Cp932SameText(std::string_view a, std::string_view b) {
  // Fold keeps each character's byte length, so texts of different sizes are never the same and
  // the walk is skipped.
  return a.size() == b.size() && Cp932CompareText(a, b) == 0;
}

namespace {

// Takes the folded bytes eight to a word, one multiply per word, so that the same folded bytes
// give the same hash however they were reached (a word of eight letters or eight single bytes).
class FoldedHasher {
 public:
  void Feed(std::uint8_t byte) {
    // Packs bytes into word_ first byte lowest, so eight Feed calls build the same word LoadWord
    // gives.
    word_ |= std::uint64_t{byte} << (8 * filled_);
    if (++filled_ == 8) {
      Mix(word_);
      word_ = 0;
      filled_ = 0;
    }
    ++length_;
  }
  // Eight bytes, the first in the low byte; only before any single byte.
  void FeedWord(std::uint64_t word) {
    // Mixes straight through, so it lines up with Feed only when no partial word is pending.
    Mix(word);
    length_ += 8;
  }
  std::uint32_t Finish() {
    // The partial word holds at most seven bytes, which leaves the top byte free for the low byte
    // of the length, so texts that differ only in trailing zero bytes still differ.
    Mix(word_ ^ (std::uint64_t{length_} << 56));
    std::uint64_t h = hash_ ^ length_;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return static_cast<std::uint32_t>(h);
  }

 private:
  void Mix(std::uint64_t word) {
    hash_ = (hash_ ^ word) * 0x9E3779B97F4A7C15ull;
    hash_ ^= hash_ >> 29;
  }
  std::uint64_t hash_ = 0x243F6A8885A308D3ull;
  std::uint64_t word_ = 0;
  unsigned filled_ = 0;
  std::uint32_t length_ = 0;
};

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
constexpr std::uint64_t EachByte(std::uint8_t b) { return 0x0101010101010101ull * b; }

// Eight bytes from s at i, the first in the low byte.
std::uint64_t LoadWord(std::string_view s, std::size_t i) {
  std::uint64_t word = 0;
  std::memcpy(&word, s.data() + i, sizeof word);
  // A byte swap on big-endian hosts keeps the first byte lowest, so the hash is the same on every
  // host.
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// AsciiLower of each byte of a word whose bytes are all below 0x80.
std::uint64_t AsciiLowerWord(std::uint64_t word) {
  // Each byte is below 0x80, so adding 0x3F sets its high bit exactly when it is at least 'A',
  // with no carry into the next byte.
  const std::uint64_t from_a = word + EachByte(0x80 - 'A');    // high bit: byte >= 'A'
  const std::uint64_t past_z = word + EachByte(0x7F - 'Z');    // high bit: byte > 'Z'
  // The high bit moved down two places is 0x20, added only for 'A'..'Z': 'Q' (0x51) becomes 0x71.
  return word | ((from_a & ~past_z & kHighBits) >> 2);
}

}  // namespace

std::uint32_t Cp932FoldedHash(std::string_view s) {
  FoldedHasher hasher;
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    const std::uint64_t word = LoadWord(s, i);
    // The first word with a byte of 0x80 or more ends the word path, so FeedWord never follows a
    // single Feed.
    if ((word & kHighBits) != 0) break;
    hasher.FeedWord(AsciiLowerWord(word));
  }
  while (i < s.size() && Byte(s, i) < 0x80) hasher.Feed(AsciiLower(Byte(s, i++)));
  // An all-ASCII text never touches the fold table.
  if (i == s.size()) return hasher.Finish();
  const FoldTable& table = LowerTable();
  while (i < s.size()) {
    if (CharLengthAt(s, i) == 2) {
      const std::uint16_t folded = table(static_cast<std::uint16_t>(Byte(s, i) << 8 | Byte(s, i + 1)));
      hasher.Feed(static_cast<std::uint8_t>(folded >> 8));
      hasher.Feed(static_cast<std::uint8_t>(folded & 0xFF));
      i += 2;
    } else {
      const std::uint16_t folded = table(Byte(s, i));
      if (folded > 0xFF) hasher.Feed(static_cast<std::uint8_t>(folded >> 8));
      hasher.Feed(static_cast<std::uint8_t>(folded & 0xFF));
      i += 1;
    }
  }
  return hasher.Finish();
}

std::uint8_t LowerFoldedByteAt(std::string_view s, std::size_t i) {
  // An ASCII byte can still be the trail of a two-byte character, so the fast path is taken only
  // when the byte before is not a lead.
  if (Byte(s, i) < 0x80 && (i == 0 || !IsLeadByte(s[i - 1]))) return AsciiLower(Byte(s, i));
  const FoldTable& table = LowerTable();
  std::size_t start = i;
  if (IsTrailByteAt(s, i)) start = i - 1;
  if (CharLengthAt(s, start) == 1) return static_cast<std::uint8_t>(table(Byte(s, start)));
  const std::uint16_t folded = table(static_cast<std::uint16_t>(Byte(s, start) << 8 | Byte(s, start + 1)));
  // Gives the folded lead when i is the start and the folded trail when it is the second byte.
  return static_cast<std::uint8_t>(start == i ? folded >> 8 : folded & 0xFF);
}

}  // namespace vorn
