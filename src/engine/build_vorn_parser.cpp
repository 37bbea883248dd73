#include "engine/build_vorn_parser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "engine/extended_float.h"
#include "engine/number_text.h"
#include "engine/script_error.h"
#include "engine/vorn_parser.h"
#include "foundation/memory_gate.h"
#include "foundation/sjis.h"
#include "foundation/stream_encoding.h"
#include "foundation/system_texts.h"
#include "foundation/vocabulary.h"

namespace vorn {
namespace {

constexpr std::string_view kOperatorChars = "+-*/%|&^=[](),<>";
constexpr std::string_view kTokenStarters = "%&*+-/<=>^|";
constexpr std::string_view kUnaryContext = "=+-*/%&^|[(,<>";
constexpr std::string_view kNoLeftOperand = "+-*/%|&^=[(<>";
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// What compiling may hold for each character of the text: its copies, its tokens and the
// operations made of it come to about 120 bytes a character in the costliest shapes (strings one
// after another, nesting 200 deep, calls inside calls, indices); the rest is room. Beside that,
// the small state every compile has whatever its text.
constexpr std::int64_t kCompileBytesPerChar = 512;
constexpr std::int64_t kCompileBytesBeside = std::int64_t{1} << 20;

[[noreturn]] void SyntaxError() { throw EScriptError(std::string(texts::kSyntaxError)); }

// Byte offsets where characters start: a trail byte is never syntax, whatever ASCII it equals.
// In text of single-byte characters only, as nearly all expressions are, every offset is one.
class CharStartMap {
 public:
  explicit CharStartMap(std::string_view text) {
    // Eight bytes at a time up to the first with its top bit set: texts may be megabytes long.
    constexpr std::uint64_t kTopBits = 0x8080808080808080u;
    std::size_t i = 0;
    for (std::uint64_t eight = 0; i + 8 <= text.size(); i += 8) {
      std::memcpy(&eight, text.data() + i, 8);
      if ((eight & kTopBits) != 0) break;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
    if (i == text.size()) return;
    starts_.assign(text.size(), false);
    for (std::size_t k = 0; k < i; ++k) starts_[k] = true;
    for (; i < text.size(); i += CharLengthAt(text, i)) starts_[i] = true;
  }
  bool operator[](std::size_t i) const { return starts_.empty() || starts_[i]; }

 private:
  std::vector<bool> starts_;  // empty when every offset starts a character
};

CharStartMap CharStarts(std::string_view text) { return CharStartMap(text); }

bool Contains(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string Trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return std::string(text.substr(begin, end - begin));
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The character before byte offset `at`, skipping spaces; npos when there is none.
std::size_t PreviousCharSkippingSpaces(std::string_view text, const CharStartMap& starts, std::size_t at) {
  std::size_t i = at;
  while (i > 0) {
    --i;
    while (i > 0 && !starts[i]) --i;
    if (text[i] != ' ') return i;
  }
  return std::string_view::npos;
}

bool IsCharStartNameChar(std::string_view text, const CharStartMap& starts, std::size_t i) {
  return i != std::string_view::npos && starts[i] && CharLengthAt(text, i) == 1 && IsNameChar(text[i]);
}

// The character before the one starting at `at` (which is above 0).
std::size_t PreviousCharStart(const CharStartMap& starts, std::size_t at) {
  std::size_t before = at - 1;
  while (before > 0 && !starts[before]) --before;
  return before;
}

// Whether a character of text is `open` or `close`: a text without them has nothing to hoist.
bool HasBracket(std::string_view text, const CharStartMap& starts, char open, char close) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((text[i] == open || text[i] == close) && starts[i]) return true;
  }
  return false;
}

// Where the bytes up to `last` that are not the characters `open` or `close` begin.
std::size_t RunStart(std::string_view text, const CharStartMap& starts, std::size_t last, char open, char close) {
  std::size_t first = last;
  while (first > 0 && !((text[first - 1] == open || text[first - 1] == close) && starts[first - 1])) --first;
  return first;
}

// Whether a "(" follows a name character (spaces between): a call. Each "(" looks back only over
// the spaces before it.
bool HasCall(std::string_view text, const CharStartMap& starts) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '(' && starts[i] &&
        IsCharStartNameChar(text, starts, PreviousCharSkippingSpaces(text, starts, i))) {
      return true;
    }
  }
  return false;
}

// Raises "構文エラー" for a closing bracket without an opening one or unequal counts.
void CheckBalanced(std::string_view text, const CharStartMap& starts, char o, char c) {
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!starts[i]) continue;
    if (text[i] == o) ++depth;
    if (text[i] == c && --depth < 0) SyntaxError();
  }
  if (depth != 0) SyntaxError();
}

// Text nested deeper than any script writes is refused up front, before anything is hoisted out
// of it.
void CheckNesting(std::string_view text) {
  const auto starts = CharStarts(text);
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!starts[i]) continue;
    if (text[i] == '(' || text[i] == '[') {
      if (++depth > TBuildVornParser::kMaxNesting) SyntaxError();
    } else if (text[i] == ')' || text[i] == ']') {
      --depth;
    }
  }
}

bool HasOperatorChar(std::string_view text) {
  const auto starts = CharStarts(text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (starts[i] && Contains(kOperatorChars, text[i])) return true;
  }
  return false;
}

// While the text is one parenthesised group, its parentheses go. Inner groups match as they did
// in the whole text, so the parentheses are matched once.
std::string StripEnclosingParentheses(std::string text) {
  const std::size_t n = text.size();
  if (n < 2 || text.front() != '(' || text.back() != ')') return text;
  const auto starts = CharStarts(text);
  std::vector<std::uint32_t> match(n, kNone);
  std::vector<std::uint32_t> open;
  for (std::size_t i = 0; i < n; ++i) {
    if (!starts[i]) continue;
    if (text[i] == '(') open.push_back(static_cast<std::uint32_t>(i));
    if (text[i] == ')' && !open.empty()) {
      match[open.back()] = static_cast<std::uint32_t>(i);
      open.pop_back();
    }
  }
  std::size_t k = 0;
  while (k + 1 < n - k && text[k] == '(' && text[n - 1 - k] == ')' && starts[n - 1 - k] && match[k] == n - 1 - k) ++k;
  return text.substr(k, n - 2 * k);
}

struct Precedence {
  std::string_view token;
  int group;
  std::uint8_t op;
};

constexpr int kGroups = 9;

constexpr Precedence kPrecedence[] = {
    {"*", 1, ocMul},      {"/", 1, ocDiv},      {"%", 1, ocMod},     {"+", 2, ocPlus},     {"-", 2, ocMinus},
    {"<<", 3, ocShiftL},  {">>", 3, ocShiftR},  {"==", 4, ocEqual},  {">=", 4, ocEBig},    {"<=", 4, ocESmall},
    {">", 4, ocBig},      {"<", 4, ocSmall},    {"<>", 4, ocNEqual}, {"++", 5, ocComboStr}, {"&", 6, ocAnd},
    {"^", 7, ocXor},      {"|", 8, ocOr},       {"=", 9, ocTo},
};

constexpr std::uint8_t kNoOperator = 0xFF;

// Each byte's one-character entry in kPrecedence, or kNoOperator.
constexpr std::array<std::uint8_t, 256> kSingleCharOperator = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(kNoOperator);
  for (std::size_t i = 0; i < std::size(kPrecedence); ++i) {
    const std::string_view token = kPrecedence[i].token;
    if (token.size() == 1) table[static_cast<unsigned char>(token[0])] = static_cast<std::uint8_t>(i);
  }
  return table;
}();

// The token's entry in kPrecedence, or kNoOperator.
std::uint8_t OperatorOf(std::string_view token) {
  if (token.size() == 1) return kSingleCharOperator[static_cast<unsigned char>(token[0])];
  if (token.size() != 2) return kNoOperator;
  for (std::size_t i = 0; i < std::size(kPrecedence); ++i) {
    if (kPrecedence[i].token == token) return static_cast<std::uint8_t>(i);
  }
  return kNoOperator;
}

// Whether a and b make one of the two-character operators: "==", ">=", "<=", "++", "<>", "<<", ">>".
bool IsTwoCharOperator(char a, char b) {
  switch (a) {
    case '=': return b == '=';
    case '+': return b == '+';
    case '>': return b == '=' || b == '>';
    case '<': return b == '=' || b == '>' || b == '<';
    default: return false;
  }
}

// Membership of each byte in a set of characters.
constexpr std::array<bool, 256> ByteSet(std::string_view set) {
  std::array<bool, 256> table{};
  for (const char c : set) table[static_cast<unsigned char>(c)] = true;
  return table;
}

constexpr std::array<bool, 256> kIsTokenStarter = ByteSet(kTokenStarters);
constexpr std::array<bool, 256> kIsUnaryContext = ByteSet(kUnaryContext);
constexpr std::array<bool, 256> kIsNoLeftOperand = ByteSet(kNoLeftOperand);

// The tokens of a text left after hoisting, in order: operator tokens, and operands as the
// trimmed text between them (spaces do not separate). visit(at, length) returns whether to go on.
template <typename Visit>
void ForEachToken(std::string_view text, const CharStartMap& starts, Visit visit) {
  const auto operand = [&](std::size_t begin, std::size_t end) {
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
    return begin == end || visit(begin, end - begin);
  };
  std::size_t operand_start = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (!starts[i] || !kIsTokenStarter[static_cast<unsigned char>(text[i])]) {
      i += starts[i] ? CharLengthAt(text, i) : 1;
      continue;
    }
    if (!operand(operand_start, i)) return;
    const std::size_t length = i + 1 < text.size() && IsTwoCharOperator(text[i], text[i + 1]) ? 2 : 1;
    if (!visit(i, length)) return;
    i += length;
    operand_start = i;
  }
  operand(operand_start, text.size());
}

// What Build and Reduce append for a token list and whether they fail, followed one token at a
// time without the list. Build first takes the unary signs out, then Reduce reduces each precedence
// group left to right over what the groups before it left; so each group is a stage fed by the
// one before it, holding only its last item (which its reductions replace) and an operator
// waiting for its right operand. A stage that fails takes no more; the stages after it no longer
// matter.
class ReductionCount {
 public:
  struct Outcome {
    bool fails;
    std::uint64_t appended;  // before the failure, or in all
  };

  void Add(std::string_view token) {
    const auto first = static_cast<unsigned char>(token[0]);
    const Item item{OperatorOf(token), kIsNoLeftOperand[first]};
    Sign sign = Sign::kNone;
    if (token.size() == 1 && first == '-') sign = Sign::kMinus;
    if (token.size() == 1 && first == '+') sign = Sign::kPlus;
    const bool unary_context = kIsUnaryContext[first];
    // The first token and the last are never signs taken out; whether one is the last shows when
    // the next comes.
    if (tokens_ == 0) {
      Keep(item);
    } else {
      if (tokens_ >= 2) Decide(held_token_, held_sign_, before_held_unary_context_);
      held_token_ = item;
      held_sign_ = sign;
      before_held_unary_context_ = last_unary_context_;
    }
    last_unary_context_ = unary_context;
    ++tokens_;
  }

  Outcome End() {
    if (tokens_ >= 2) Keep(held_token_);
    std::uint64_t appended = unary_minus_;
    for (std::size_t g = 0; g < stages_.size(); ++g) {
      Item out{};
      if (stages_[g].Flush(out)) Feed(g + 1, out);
      appended += stages_[g].appended;
      if (stages_[g].failed) return {true, appended};
    }
    // What the last stage left: one item is the result unless something was assigned.
    const std::uint64_t left = stages_.back().items;
    if (left == 0) return {false, appended};
    if (stages_.back().assigned || left > 1) return {true, appended};
    return {false, appended + 1};
  }

  // Operations appended before any failure could come, once the tokens before byte `next` of text
  // have been added: the unary minus signs so far and each group's reductions so far, up to the
  // first group that may still fail. A group may fail only at an operator of its own, so one
  // that has not failed, waits for no operand and has none of its operators still to come
  // (neither in the text from `next` on nor held by a group before it) fails no more.
  std::uint64_t Certain(std::string_view text, std::size_t next) {
    if (!group_chars_end_known_) FindGroupCharsEnd(text);
    std::uint64_t certain = unary_minus_;
    for (std::size_t g = 0; g < stages_.size(); ++g) {
      const Stage& stage = stages_[g];
      certain += stage.appended;
      if (stage.failed || stage.waiting || group_chars_end_[g] > next) break;
      bool coming = false;
      for (std::size_t before = 0; before < g; ++before) {
        const Stage& earlier = stages_[before];
        coming = coming || (earlier.has_held && earlier.held.op != kNoOperator &&
                            static_cast<std::size_t>(kPrecedence[earlier.held.op].group) == g + 1);
      }
      if (coming) break;
    }
    return certain;
  }

 private:
  struct Item {
    std::uint8_t op;    // kPrecedence's entry, or kNoOperator
    bool refused_left;  // no operand left of a binary operator (an operator, "[", "(")
  };
  // What replaces an operand or a reduction: a temporary's name.
  static constexpr Item kTemporary{kNoOperator, false};
  enum class Sign : std::uint8_t { kNone, kPlus, kMinus };

  struct Stage {
    int group = 0;
    bool has_held = false;  // the last item put out, which a reduction may still replace
    Item held{};
    bool waiting = false;  // an operator of the group whose right operand has not come yet
    std::uint8_t waiting_op = kNoOperator;
    bool failed = false;
    bool assigned = false;
    std::uint64_t appended = 0;
    std::uint64_t items = 0;  // put out and not taken back (the assignment group counts only these)

    // Takes an item; true with `out` set when an item goes on to the next stage.
    bool Take(Item item, Item& out) {
      if (failed) return false;
      if (waiting) {
        waiting = false;
        if (group == kGroups) {
          // An assignment takes its left item and its right one away.
          if (items == 0) return Fail();
          --items;
          assigned = true;
        } else if (has_held) {
          if (held.refused_left) return Fail();
          held = kTemporary;
        } else {
          const std::uint8_t op = kPrecedence[waiting_op].op;
          if (op != ocPlus && op != ocMinus) return Fail();
          has_held = true;
          held = kTemporary;
        }
        ++appended;
        return false;
      }
      if (item.op != kNoOperator && kPrecedence[item.op].group == group) {
        waiting = true;
        waiting_op = item.op;
        return false;
      }
      if (group == kGroups) {
        ++items;
        return false;
      }
      const bool passes = has_held;
      out = held;
      has_held = true;
      held = item;
      return passes;
    }
    bool Fail() {
      failed = true;
      return false;
    }
    // True with `out` set when the held item goes on.
    bool Flush(Item& out) {
      if (failed) return false;
      if (waiting) return Fail();
      if (group == kGroups || !has_held) return false;
      out = held;
      has_held = false;
      return true;
    }
  };

  // For each group, the end of the last byte in text that is part of one of its operators.
  void FindGroupCharsEnd(std::string_view text) {
    static constexpr std::array<std::uint16_t, 256> kGroupsOfByte = [] {
      std::array<std::uint16_t, 256> groups{};
      for (const Precedence& entry : kPrecedence) {
        for (const char c : entry.token) {
          groups[static_cast<unsigned char>(c)] |= static_cast<std::uint16_t>(1u << (entry.group - 1));
        }
      }
      return groups;
    }();
    constexpr std::uint16_t kAll = (1u << kGroups) - 1;
    group_chars_end_known_ = true;
    std::uint16_t found = 0;
    for (std::size_t i = text.size(); i-- > 0 && found != kAll;) {
      const auto fresh =
          static_cast<std::uint16_t>(kGroupsOfByte[static_cast<unsigned char>(text[i])] & ~found);
      if (fresh == 0) continue;
      for (std::size_t g = 0; g < stages_.size(); ++g) {
        if ((fresh >> g) & 1u) group_chars_end_[g] = i + 1;
      }
      found = static_cast<std::uint16_t>(found | fresh);
    }
  }

  void Decide(Item token, Sign sign, bool before_in_unary_context) {
    if (sign == Sign::kNone || !before_in_unary_context) {
      Keep(token);
      return;
    }
    // A minus sign becomes a subtraction from 0 whose result replaces the item after it.
    if (sign == Sign::kMinus) {
      ++unary_minus_;
      negate_next_ = true;
    }
  }

  void Keep(Item item) {
    if (negate_next_) {
      item = kTemporary;
      negate_next_ = false;
    }
    Feed(0, item);
  }

  void Feed(std::size_t from, Item item) {
    for (std::size_t g = from; g < stages_.size(); ++g) {
      if (!stages_[g].Take(item, item)) return;
    }
  }

  std::array<Stage, kGroups> stages_ = [] {
    std::array<Stage, kGroups> stages{};
    for (int g = 0; g < kGroups; ++g) stages[static_cast<std::size_t>(g)].group = g + 1;
    return stages;
  }();
  bool group_chars_end_known_ = false;
  std::array<std::size_t, kGroups> group_chars_end_{};
  std::uint64_t tokens_ = 0;
  std::uint64_t unary_minus_ = 0;
  bool negate_next_ = false;
  bool last_unary_context_ = false;
  Item held_token_{};
  Sign held_sign_ = Sign::kNone;
  bool before_held_unary_context_ = false;
};

enum class Judgement : std::uint8_t { kWithin, kTooMany, kFails };

// What reducing the tokens of text comes to: more than `room` operations appended (before it
// fails, if it does), a failure before that, or neither.
Judgement JudgeTokens(std::string_view text, const CharStartMap& starts, std::uint64_t room) {
  // How often the count of certain operations is looked at, in tokens.
  constexpr std::uint64_t kLookEvery = 64;
  ReductionCount count;
  bool too_many = false;
  std::uint64_t tokens = 0;
  ForEachToken(text, starts, [&](std::size_t at, std::size_t length) {
    count.Add(text.substr(at, length));
    // The token just added may still be an operator of any group.
    too_many = ++tokens % kLookEvery == 0 && count.Certain(text, at) > room;
    return !too_many;
  });
  if (too_many) return Judgement::kTooMany;
  const ReductionCount::Outcome outcome = count.End();
  if (outcome.appended > room) return Judgement::kTooMany;
  return outcome.fails ? Judgement::kFails : Judgement::kWithin;
}

// The end of a text as hoisting leaves it, built from the last byte backwards. Hoisting takes
// the rightmost piece first, so what it cuts out always lies on top, and every byte is pushed,
// cut and copied a bounded number of times.
class ReversedText {
 public:
  std::size_t Size() const { return bytes_.size(); }
  char At(std::size_t i) const { return bytes_[i]; }
  void Reserve(std::size_t size) { bytes_.reserve(size); }
  void Push(char c) { bytes_.push_back(c); }
  void PushText(std::string_view text) {
    const std::size_t size = bytes_.size();
    bytes_.resize(size + text.size());
    std::reverse_copy(text.begin(), text.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(size));
  }
  void Cut(std::size_t size) { bytes_.resize(size); }
  // Bytes lo .. hi - 1 in reading order.
  std::string Between(std::size_t lo, std::size_t hi) const {
    return std::string(bytes_.rbegin() + static_cast<std::ptrdiff_t>(bytes_.size() - hi),
                       bytes_.rend() - static_cast<std::ptrdiff_t>(lo));
  }
  std::string Text() const { return std::string(bytes_.rbegin(), bytes_.rend()); }

 private:
  std::string bytes_;
};

// Splits a call's argument text at the commas outside square brackets.
std::vector<std::string> SplitArguments(const std::string& arguments) {
  std::vector<std::string> pieces;
  if (arguments.empty()) return pieces;
  const auto starts = CharStarts(arguments);
  int square = 0;
  std::size_t piece_start = 0;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (!starts[i]) continue;
    if (arguments[i] == '[') ++square;
    if (arguments[i] == ']' && --square < 0) SyntaxError();
    if (arguments[i] == ',' && square == 0) {
      pieces.push_back(Trim(std::string_view(arguments).substr(piece_start, i - piece_start)));
      piece_start = i + 1;
    }
  }
  if (square != 0) SyntaxError();
  pieces.push_back(Trim(std::string_view(arguments).substr(piece_start)));
  return pieces;
}

bool IsSign(std::string_view token) { return token == "+" || token == "-"; }

}  // namespace

// A token of the flat list: a slice of the token text, which holds the text being reduced
// followed by the names the reduction made.
struct TBuildVornParser::Token {
  std::uint32_t at;
  std::uint32_t length;
};

class TBuildVornParser::TokenText {
 public:
  explicit TokenText(std::string text) : text_(std::move(text)) {}
  std::string_view View(Token token) const { return std::string_view(text_).substr(token.at, token.length); }
  std::string Text(Token token) const { return std::string(View(token)); }
  Token Add(std::string_view name) {
    const Token token{static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(name.size())};
    text_ += name;
    return token;
  }

 private:
  std::string text_;
};

std::string TBuildVornParser::NewTempName() { return std::string(kTempPrefix) + IntToText(counter_++); }

std::string TBuildVornParser::NewElementTempName() {
  return std::string(kElementTempPrefix) + IntToText(counter_++);
}

void TBuildVornParser::TooManyOperations() const {
  throw EScriptError("expression of more than " + std::to_string(max_operations_) + " operations");
}

TBuildOpeData& TBuildVornParser::Append(std::uint8_t op, std::string target, std::vector<std::string> operands) {
  if (operations_.size() >= max_operations_) TooManyOperations();
  auto operation = std::make_unique<TBuildOpeData>();
  operation->op = op;
  operation->target = std::move(target);
  operation->operands = std::move(operands);
  operations_.push_back(std::move(operation));
  return *operations_.back();
}

void TBuildVornParser::Compile(std::string_view text) {
  // Token offsets are 32 bits.
  if (text.size() > std::numeric_limits<std::uint32_t>::max() / 4) throw EScriptError("expression too long");
  const std::size_t first = operations_.size();
  depth_ = 0;
  WithinScope(
      TMemoryScopeKind::kExpression,
      ScopeBudget(static_cast<std::int64_t>(text.size()), kCompileBytesPerChar, kCompileBytesBeside),
      [&] {
        Build(std::string(text));
        EliminateCopies(first);
      },
      [] { throw EMemoryBudget(); });
}

void TBuildVornParser::Build(std::string text) {
  struct DepthGuard {
    explicit DepthGuard(int& depth) : depth(depth) {
      if (++depth > kMaxNesting) {
        --depth;
        SyntaxError();
      }
    }
    ~DepthGuard() { --depth; }
    int& depth;
  } guard(depth_);

  HoistStrings(text);
  CheckNesting(text);
  HoistCalls(text);
  HoistElements(text);
  HoistGroups(text);

  // Each operation takes at least one token out of the list, so a list of no more tokens than the
  // operations still allowed cannot pass the bound. A longer one is judged first without being held.
  std::vector<Token> tokens;
  const auto starts = CharStarts(text);
  const std::size_t room = max_operations_ - std::min(max_operations_, operations_.size());
  const auto keep = [&](std::size_t at, std::size_t length) {
    tokens.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(length)});
    return tokens.size() <= room;
  };
  ForEachToken(text, starts, keep);
  if (tokens.size() > room) {
    tokens = {};
    const Judgement judgement = JudgeTokens(text, starts, room);
    if (judgement == Judgement::kTooMany) TooManyOperations();
    if (judgement == Judgement::kFails) SyntaxError();
    ForEachToken(text, starts, [&](std::size_t at, std::size_t length) {
      keep(at, length);
      return true;
    });
  }
  if (tokens.empty()) {
    Append(ocTo, std::string(kArgTempName), {Trim(text)});
    return;
  }
  TokenText token_text(std::move(text));

  // Unary signs, right to left: a sign binds the token after it as that token stands once the
  // signs to its right are done, so the list is rebuilt from its end, last token first.
  std::vector<Token> reversed;
  reversed.reserve(tokens.size());
  reversed.push_back(tokens.back());
  for (std::size_t p = tokens.size() - 1; p-- > 1;) {
    const std::string_view token = token_text.View(tokens[p]);
    const std::string_view before = token_text.View(tokens[p - 1]);
    if (!IsSign(token) || before.empty() || !Contains(kUnaryContext, before[0])) {
      reversed.push_back(tokens[p]);
      continue;
    }
    if (token == "-") {
      std::string target = NewTempName();
      std::string operand = token_text.Text(reversed.back());
      reversed.back() = token_text.Add(target);
      Append(ocMinus, std::move(target), {"0", std::move(operand)});
    }
  }
  if (tokens.size() > 1) reversed.push_back(tokens.front());
  tokens = {};
  std::reverse(reversed.begin(), reversed.end());
  Reduce(token_text, std::move(reversed));
}

void TBuildVornParser::HoistStrings(std::string& text) {
  // A literal ends at a character start, so the characters after it start where they did.
  const auto starts = CharStarts(text);
  std::string rewritten;
  std::size_t kept = 0;
  for (std::size_t open = 0; open < text.size(); ++open) {
    if (!starts[open] || text[open] != '"') continue;
    std::string literal = "\"";
    std::size_t i = open + 1;
    bool closed = false;
    while (i < text.size()) {
      const std::size_t length = CharLengthAt(text, i);
      if (length == 1 && text[i] == '\\' && i + 1 < text.size()) {
        const char next = text[i + 1];
        if (next == '"' || next == '\\') {
          literal += next;  // the backslash goes, the character after it stays as it is
          i += 2;
          continue;
        }
        if (next == 'n') {
          literal += "\r\n";
          i += 2;
          continue;
        }
      }
      if (length == 1 && text[i] == '"') {
        literal += '"';
        closed = true;
        ++i;
        break;
      }
      literal.append(text, i, length);
      i += length;
    }
    if (!closed) break;  // the opening quote stays in the text
    const std::string name = NewTempName();
    rewritten.append(text, kept, open - kept);
    rewritten += name;
    kept = i;
    open = i - 1;
    Append(ocTo, name, {literal});
  }
  if (kept == 0) return;
  rewritten.append(text, kept, std::string::npos);
  text = std::move(rewritten);
}

// Calls go from the rightmost call's "(" leftwards. Cutting a call out changes nothing to its
// left; to its right, only a "(" that directly follows it (after spaces) changes, becoming a call
// of the name put in its place, and that call is then the rightmost one.
void TBuildVornParser::HoistCalls(std::string& text) {
  const auto starts = CharStarts(text);
  if (!HasBracket(text, starts, '(', ')')) return;
  CheckBalanced(text, starts, '(', ')');
  if (!HasCall(text, starts)) return;
  ReversedText done;
  done.Reserve(text.size());
  // The "(" left in `done` (of groups, not calls), lowest first, each with where its ")" is.
  struct Group {
    std::uint32_t open;
    std::uint32_t close;
  };
  std::vector<Group> groups;
  std::vector<std::uint32_t> closes;
  // Cuts the call whose "(" (at `open` in `done`, or just above its top) matches the ")" at
  // `close`, and puts the target's name in its place; returns that name.
  const auto hoist = [&](const std::string& name, std::size_t open, std::uint32_t close) {
    const std::string arguments = Trim(done.Between(close + 1, open));
    std::string target = NewTempName();
    done.Cut(close);
    while (!groups.empty() && groups.back().open >= close) groups.pop_back();
    done.PushText(target);
    std::vector<std::string> operands = {name};
    for (auto& piece : SplitArguments(arguments)) operands.push_back(OperandFor(std::move(piece)));
    Append(ocFunc, target, std::move(operands));
    return target;
  };
  for (std::size_t i = text.size(); i-- > 0;) {
    if (!starts[i] || (text[i] != '(' && text[i] != ')')) {
      const std::size_t from = RunStart(text, starts, i, '(', ')');
      done.PushText(std::string_view(text).substr(from, i + 1 - from));
      i = from;
      continue;
    }
    if (text[i] == ')') {
      closes.push_back(static_cast<std::uint32_t>(done.Size()));
      done.Push(')');
      continue;
    }
    const std::uint32_t close = closes.back();
    closes.pop_back();
    const std::size_t before = PreviousCharSkippingSpaces(text, starts, i);
    if (!IsCharStartNameChar(text, starts, before)) {
      groups.push_back({static_cast<std::uint32_t>(done.Size()), close});
      done.Push('(');
      continue;
    }
    std::size_t begin = before;
    while (begin > 0) {
      const std::size_t previous = PreviousCharStart(starts, begin);
      if (!IsCharStartNameChar(text, starts, previous)) break;
      begin = previous;
    }
    std::string name = hoist(Trim(std::string_view(text).substr(begin, i - begin)), done.Size(), close);
    // A group right after the name (spaces between) is a call of it. Above that group's "(" lie
    // only the spaces and the name, so it is the last group left if it is one.
    for (;;) {
      std::size_t k = done.Size() - name.size();
      while (k > 0 && done.At(k - 1) == ' ') --k;
      if (k == 0 || groups.empty() || groups.back().open != k - 1) break;
      name = hoist(name, k - 1, groups.back().close);
    }
    i = begin;
  }
  text = done.Text();
}

std::string TBuildVornParser::OperandFor(std::string argument) {
  argument = StripEnclosingParentheses(Trim(argument));
  if (argument.empty() || !HasOperatorChar(argument)) return argument;
  const std::string name = NewTempName();
  Build(name + " = " + argument);
  return name;
}

// Element accesses go from the last "[" leftwards; what is cut out never reaches to the left of
// its name, so the text to the left stays as it was.
void TBuildVornParser::HoistElements(std::string& text) {
  const auto starts = CharStarts(text);
  if (!HasBracket(text, starts, '[', ']')) return;
  CheckBalanced(text, starts, '[', ']');
  ReversedText done;
  done.Reserve(text.size());
  std::vector<std::uint32_t> closes;
  for (std::size_t i = text.size(); i-- > 0;) {
    if (!starts[i] || (text[i] != '[' && text[i] != ']')) {
      const std::size_t from = RunStart(text, starts, i, '[', ']');
      done.PushText(std::string_view(text).substr(from, i + 1 - from));
      i = from;
      continue;
    }
    if (text[i] == ']') {
      closes.push_back(static_cast<std::uint32_t>(done.Size()));
      done.Push(']');
      continue;
    }
    const std::uint32_t close = closes.back();
    closes.pop_back();
    const std::size_t name_end = PreviousCharSkippingSpaces(text, starts, i);
    std::size_t begin = i;
    if (name_end != std::string::npos) {
      if (CharLengthAt(text, name_end) == 1 && Contains(kOperatorChars, text[name_end])) SyntaxError();
      begin = name_end;
      while (begin > 0) {
        const std::size_t before = PreviousCharStart(starts, begin);
        const bool single = CharLengthAt(text, before) == 1;
        if (single && (text[before] == ' ' || Contains(kOperatorChars, text[before]))) break;
        begin = before;
      }
    }
    const std::string name = Trim(std::string_view(text).substr(begin, i - begin));
    const std::string indices = Trim(done.Between(close + 1, done.Size()));
    const std::string target = NewElementTempName();
    done.Cut(close);
    done.PushText(target);
    if (indices.empty()) throw EScriptError(std::string(texts::kArraySubscriptInvalid));
    std::vector<std::string> operands = {name};
    const auto index_starts = CharStarts(indices);
    std::size_t piece_start = 0;
    for (std::size_t k = 0; k <= indices.size(); ++k) {
      if (k == indices.size() || (index_starts[k] && indices[k] == ',')) {
        operands.push_back(OperandFor(Trim(std::string_view(indices).substr(piece_start, k - piece_start))));
        piece_start = k + 1;
      }
    }
    Append(ocDimTo, target, std::move(operands));
    i = begin;
  }
  text = done.Text();
}

// Groups go from the last "(" that follows no name character leftwards. Cutting one out changes
// nothing to its left, and no such "(" lies to its right.
void TBuildVornParser::HoistGroups(std::string& text) {
  const auto starts = CharStarts(text);
  if (!HasBracket(text, starts, '(', ')')) return;
  ReversedText done;
  done.Reserve(text.size());
  std::vector<std::uint32_t> closes;
  for (std::size_t i = text.size(); i-- > 0;) {
    if (!starts[i] || (text[i] != '(' && text[i] != ')')) {
      const std::size_t from = RunStart(text, starts, i, '(', ')');
      done.PushText(std::string_view(text).substr(from, i + 1 - from));
      i = from;
      continue;
    }
    if (text[i] == ')') {
      closes.push_back(static_cast<std::uint32_t>(done.Size()));
      done.Push(')');
      continue;
    }
    // A "(" after a name character is no group (nor, this late, a call): it stays as it is.
    if (IsCharStartNameChar(text, starts, PreviousCharSkippingSpaces(text, starts, i))) {
      if (!closes.empty()) closes.pop_back();
      done.Push('(');
      continue;
    }
    if (closes.empty()) SyntaxError();
    const std::uint32_t close = closes.back();
    closes.pop_back();
    const std::string inside = Trim(done.Between(close + 1, done.Size()));
    const std::string name = NewTempName();
    done.Cut(close);
    done.PushText(name);
    Build(name + " = " + inside);
  }
  text = done.Text();
}

// Reduces the leftmost operator of the tightest group present until no token is left. Each
// group's operators are listed left to right once; the list is linked, so a reduction removes its
// tokens in place.
void TBuildVornParser::Reduce(TokenText& text, std::vector<Token> tokens) {
  const auto count = static_cast<std::uint32_t>(tokens.size());
  std::vector<std::uint32_t> previous(count);
  std::vector<std::uint32_t> next(count);
  std::vector<std::uint8_t> operator_of(count);
  std::vector<std::uint32_t> groups[kGroups + 1];
  for (std::uint32_t k = 0; k < count; ++k) {
    previous[k] = k == 0 ? kNone : k - 1;
    next[k] = k + 1 == count ? kNone : k + 1;
    operator_of[k] = OperatorOf(text.View(tokens[k]));
    if (operator_of[k] != kNoOperator) groups[kPrecedence[operator_of[k]].group].push_back(k);
  }
  std::size_t cursor[kGroups + 1] = {};
  std::uint32_t head = 0;
  std::uint32_t left_over = count;
  const auto remove = [&](std::uint32_t k) {
    operator_of[k] = kNoOperator;
    if (previous[k] != kNone) next[previous[k]] = next[k];
    if (next[k] != kNone) previous[next[k]] = previous[k];
    if (k == head) head = next[k];
    --left_over;
  };
  bool assigned = false;
  while (left_over > 0) {
    std::uint32_t at = kNone;
    for (int group = 1; group <= kGroups && at == kNone; ++group) {
      std::size_t& c = cursor[group];
      const auto& listed = groups[group];
      while (c < listed.size() && operator_of[listed[c]] == kNoOperator) ++c;
      if (c < listed.size()) at = listed[c];
    }
    if (at == kNone) {
      if (assigned || left_over > 1) SyntaxError();
      Append(ocTo, std::string(kArgTempName), {text.Text(tokens[head])});
      break;
    }
    const Precedence& chosen = kPrecedence[operator_of[at]];
    const std::uint32_t left = previous[at];
    const std::uint32_t right = next[at];
    if (chosen.op == ocTo) {
      if (left == kNone || right == kNone) SyntaxError();
      Append(ocTo, text.Text(tokens[left]), {text.Text(tokens[right])});
      remove(left);
      remove(at);
      remove(right);
      assigned = true;
      continue;
    }
    if (right == kNone) SyntaxError();  // no right operand
    if (left != kNone) {
      std::string left_token = text.Text(tokens[left]);
      if (!left_token.empty() && Contains(kNoLeftOperand, left_token[0])) SyntaxError();
      std::string target = NewTempName();
      std::string right_token = text.Text(tokens[right]);
      tokens[left] = text.Add(target);
      Append(chosen.op, std::move(target), {std::move(left_token), std::move(right_token)});
      remove(at);
      remove(right);
    } else {
      if (chosen.op != ocPlus && chosen.op != ocMinus) SyntaxError();
      std::string target = NewTempName();
      std::string right_token = text.Text(tokens[right]);
      tokens[at] = text.Add(target);
      operator_of[at] = kNoOperator;
      Append(chosen.op, std::move(target), {"0", std::move(right_token)});
      remove(right);
    }
  }
}

// A removed copy's target is replaced by its operand in every later operation. Replacements are
// kept as links from a name to the name it became, followed when an operation is reached, so the
// list is walked once.
void TBuildVornParser::EliminateCopies(std::size_t from) {
  const auto removable = [](const std::string& name) {
    return StartsWith(name, kTempPrefix) && !StartsWith(name, kElementTempPrefix) && name != kArgTempName;
  };
  std::unordered_map<std::string, std::string> became;
  const auto current = [&](std::string& name) {
    if (became.empty()) return;
    auto found = became.find(name);
    if (found == became.end()) return;
    std::vector<std::unordered_map<std::string, std::string>::iterator> walked;
    while (found != became.end()) {
      walked.push_back(found);
      found = became.find(found->second);
    }
    const std::string last = walked.back()->second;
    for (auto it : walked) it->second = last;
    name = last;
  };
  std::size_t kept = from;
  for (std::size_t i = from; i < operations_.size(); ++i) {
    TBuildOpeData& operation = *operations_[i];
    current(operation.target);
    for (auto& operand : operation.operands) current(operand);
    if (operation.op == ocTo && operation.operands.size() == 1 && removable(operation.target) &&
        removable(operation.operands[0])) {
      if (operation.target != operation.operands[0]) became[operation.target] = operation.operands[0];
      continue;
    }
    if (kept != i) operations_[kept] = std::move(operations_[i]);
    ++kept;
  }
  operations_.resize(kept);
}

void TBuildVornParser::SaveToStream(TStream& stream) const {
  WriteIntToStream(stream, static_cast<std::int32_t>(operations_.size()));
  for (const auto& operation : operations_) {
    WriteByteToStream(stream, operation->op);
    WriteStrToStream(stream, operation->target);
    std::size_t first_operand = 0;
    if (operation->op == ocFunc) {
      const std::string& name = operation->operands.empty() ? std::string() : operation->operands[0];
      const int index = vocabulary::FindSysFuncIndex(name);
      if (index == vocabulary::kNotFound) throw EScriptError(FormatText(texts::kFunctionMissingFormat, name));
      const auto count = static_cast<std::int32_t>(operation->operands.size()) - 1;
      const std::int32_t min = vocabulary::kSysFuncMinArgs[static_cast<std::size_t>(index)];
      const std::int32_t max = vocabulary::kSysFuncMaxArgs[static_cast<std::size_t>(index)];
      if ((min >= 0 && min > count) || (max >= 0 && max < count)) {
        throw EScriptError(std::string(vocabulary::kSysFuncNames[static_cast<std::size_t>(index)]) +
                           std::string(texts::kArgumentCountInvalidSuffix));
      }
      WriteIntToStream(stream, count);
      WriteByteToStream(stream, static_cast<std::uint8_t>(index));
      first_operand = 1;
    } else {
      WriteIntToStream(stream, static_cast<std::int32_t>(operation->operands.size()));
    }
    for (std::size_t k = first_operand; k < operation->operands.size(); ++k) {
      const std::string& text = operation->operands[k];
      std::int32_t integer = 0;
      TExtended real = 0;
      if (TryTextToInt(text, integer)) {
        WriteByteToStream(stream, PT_INT);
        WriteIntToStream(stream, integer);
      } else if (TryTextToFloat(text, real)) {
        WriteByteToStream(stream, PT_FLOAT);
        WriteExtendedToStream(stream, real);
      } else if (text == "TRUE" || text == "FALSE") {
        WriteByteToStream(stream, PT_BOOL);
        WriteByteToStream(stream, text == "TRUE" ? 1 : 0);
      } else if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        WriteByteToStream(stream, PT_STR);
        WriteStrToStream(stream, std::string_view(text).substr(1, text.size() - 2));
      } else {
        WriteByteToStream(stream, PT_NONE);
        WriteStrToStream(stream, text);
      }
    }
  }
}

}  // namespace vorn
