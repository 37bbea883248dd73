// The expression compiler against the one it replaced, kept here as it was: that one rescanned the
// whole text at every hoisting step, the whole token list at every operator and the rest of the
// list at every eliminated copy. Random texts, well formed and not, must compile to the same
// operations, temporaries and errors; long texts must cost in proportion to their length.
#include "engine/build_vorn_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/number_text.h"
#include "engine/script_error.h"
#include "engine/vorn_parser.h"
#include "foundation/sjis.h"
#include "foundation/system_texts.h"
#include "foundation/vocabulary.h"
#include "platform/thread_cpu_time.h"

namespace {

using namespace vorn;

namespace rescanning {

// kOperatorChars marks an argument that OperandFor must compile on its own, and it stops the
// backward name scan of a subscript. kTokenStarters are the bytes that begin an operator token. A
// + or - after a token starting with a kUnaryContext byte is a sign. In Reduce, a binary operator
// whose left token starts with a kNoLeftOperand byte is a syntax error.
constexpr std::string_view kOperatorChars = "+-*/%|&^=[](),<>";
constexpr std::string_view kTokenStarters = "%&*+-/<=>^|";
constexpr std::string_view kUnaryContext = "=+-*/%&^|[(,<>";
constexpr std::string_view kNoLeftOperand = "+-*/%|&^=[(<>";

[[noreturn]] void SyntaxError() { throw EScriptError(std::string(texts::kSyntaxError)); }

// Byte offsets where characters start: a trail byte is never syntax, whatever ASCII it equals.
// In text of single-byte characters only, as nearly all expressions are, every offset is one.
class CharStartMap {
 public:
  // Scans the leading ASCII run first; when that run covers the whole text, the map stays empty
  // and costs nothing. Otherwise the run is marked, then each later character start is found by
  // stepping CharLengthAt bytes, so a byte inside a multi-byte character stays false.
  explicit CharStartMap(std::string_view text) {
    std::size_t i = 0;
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

// Every byte up to and including the space counts as blank, so tabs, CR and LF are trimmed too. An
// all-blank text gives an empty string.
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
  // Each step back moves over non-start bytes to the start of the previous character. Only ' ' is
  // skipped, not tabs. Returns npos for at == 0, or when only spaces precede, including a space at
  // offset 0.
  std::size_t i = at;
  while (i > 0) {
    --i;
    while (i > 0 && !starts[i]) --i;
    if (text[i] != ' ') return i;
  }
  return std::string_view::npos;
}

bool IsCharStartNameChar(std::string_view text, const CharStartMap& starts, std::size_t i) {
  // A multi-byte character, or a trail byte that equals a letter or digit, is never part of a
  // name.
  return i != std::string_view::npos && starts[i] && CharLengthAt(text, i) == 1 && IsNameChar(text[i]);
}

// Offset of the bracket that closes the one at `open`; npos when there is none.
std::size_t MatchingClose(std::string_view text, const CharStartMap& starts, std::size_t open, char o, char c) {
  // Counting starts at open itself, so that byte must be o. The closing byte that brings the depth
  // back to zero is returned; an unclosed bracket runs to the end and yields npos.
  int depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    if (!starts[i]) continue;
    if (text[i] == o) ++depth;
    if (text[i] == c && --depth == 0) return i;
  }
  return std::string_view::npos;
}

// Raises "構文エラー" for a closing bracket without an opening one or unequal counts.
void CheckBalanced(std::string_view text, const CharStartMap& starts, char o, char c) {
  // Trail bytes are skipped, so a multi-byte character whose second byte is a bracket counts for
  // nothing.
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!starts[i]) continue;
    if (text[i] == o) ++depth;
    if (text[i] == c && --depth < 0) SyntaxError();
  }
  if (depth != 0) SyntaxError();
}

// Hoisting works from the innermost group outwards, so nesting costs time, not stack; still,
// text nested deeper than any script writes is refused up front.
void CheckNesting(std::string_view text) {
  // Only the depth of openings is bounded here. A closing bracket without an opening just lowers
  // the count; balance is checked by CheckBalanced in HoistCalls and HoistElements.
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

// While the text is one parenthesised group, its parentheses go.
std::string StripEnclosingParentheses(std::string text) {
  // The match of the first '(' must be the last byte, and that byte must start a character.
  // "((a))" loses both pairs over two rounds, while "(a)+(b)" stays whole, since its first group
  // closes at offset 2.
  while (!text.empty() && text.front() == '(' && text.back() == ')') {
    const auto starts = CharStarts(text);
    if (!starts[text.size() - 1] || MatchingClose(text, starts, 0, '(', ')') != text.size() - 1) break;
    text = text.substr(1, text.size() - 2);
  }
  return text;
}

// A lower group binds tighter. Reduce takes the first operator found among those of the lowest
// group, so operators of equal group reduce left to right.
struct Precedence {
  std::string_view token;
  int group;
  std::uint8_t op;
};

constexpr Precedence kPrecedence[] = {
    {"*", 1, ocMul},      {"/", 1, ocDiv},      {"%", 1, ocMod},     {"+", 2, ocPlus},     {"-", 2, ocMinus},
    {"<<", 3, ocShiftL},  {">>", 3, ocShiftR},  {"==", 4, ocEqual},  {">=", 4, ocEBig},    {"<=", 4, ocESmall},
    {">", 4, ocBig},      {"<", 4, ocSmall},    {"<>", 4, ocNEqual}, {"++", 5, ocComboStr}, {"&", 6, ocAnd},
    {"^", 7, ocXor},      {"|", 8, ocOr},       {"=", 9, ocTo},
};

const Precedence* OperatorOf(std::string_view token) {
  // Rejects operand tokens cheaply: anything longer than two bytes, or not beginning with an
  // operator byte, is no operator.
  if (token.empty() || token.size() > 2 || !Contains(kTokenStarters, token[0])) return nullptr;
  for (const auto& entry : kPrecedence) {
    if (entry.token == token) return &entry;
  }
  return nullptr;
}

// Build tries each pair at an operator byte and otherwise takes one byte. "a+++b" splits into a,
// ++, +, b; the last + then follows "++", counts as a sign and is dropped, leaving a ++ b.
constexpr std::string_view kTwoCharOperators[] = {"==", ">=", "<=", "++", "<>", "<<", ">>"};

}  // namespace rescanning

using namespace rescanning;

// counter_ numbers temporaries across every Compile on one instance, so texts compiled one after
// another get distinct names. depth_ counts Build calls nested through OperandFor and HoistGroups,
// and is reset per Compile. Operations accumulate, but copy elimination only looks at those the
// current Compile appended.
class RescanningCompiler {
 public:
  // Beyond this many operations Append raises, as the compiler does at its own bound.
  explicit RescanningCompiler(std::size_t max_operations = std::numeric_limits<std::size_t>::max())
      : max_operations_(max_operations) {}
  void Compile(std::string_view text) {
    const std::size_t first = operations_.size();
    depth_ = 0;
    Build(std::string(text));
    EliminateCopies(first);
  }
  const std::vector<std::unique_ptr<TBuildOpeData>>& Operations() const { return operations_; }

 private:
  void Build(std::string text);
  std::string NewTempName();
  std::string NewElementTempName();
  void HoistStrings(std::string& text);
  void HoistCalls(std::string& text);
  void HoistElements(std::string& text);
  void HoistGroups(std::string& text);
  std::string OperandFor(std::string argument);
  void Reduce(std::vector<std::string> tokens);
  void EliminateCopies(std::size_t from);
  TBuildOpeData& Append(std::uint8_t op, std::string target, std::vector<std::string> operands);

  std::size_t max_operations_;
  std::vector<std::unique_ptr<TBuildOpeData>> operations_;
  std::int32_t counter_ = 0;
  int depth_ = 0;
};

std::string RescanningCompiler::NewTempName() { return std::string(kTempPrefix) + IntToText(counter_++); }

std::string RescanningCompiler::NewElementTempName() {
  return std::string(kElementTempPrefix) + IntToText(counter_++);
}

TBuildOpeData& RescanningCompiler::Append(std::uint8_t op, std::string target, std::vector<std::string> operands) {
  // The bound counts every operation this instance holds, earlier Compiles included, so a bound of
  // 0 throws on the first Append. Operations appended before the throw stay in the list.
  if (operations_.size() >= max_operations_) {
    throw EScriptError("expression of more than " + std::to_string(max_operations_) + " operations");
  }
  auto operation = std::make_unique<TBuildOpeData>();
  operation->op = op;
  operation->target = std::move(target);
  operation->operands = std::move(operands);
  operations_.push_back(std::move(operation));
  return *operations_.back();
}

// Strings go first so that brackets, quotes and operators inside literals leave the text before
// any bracket is checked or counted. Calls go before groups because a '(' counts as a call exactly
// when a name character precedes it.
void RescanningCompiler::Build(std::string text) {
  struct DepthGuard {
    // A constructor that throws runs no destructor, so the count is undone by hand before raising.
    explicit DepthGuard(int& depth) : depth(depth) {
      if (++depth > TBuildVornParser::kMaxNesting) {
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

  // Tokens: operands are the trimmed text between operator tokens; spaces do not separate.
  std::vector<std::string> tokens;
  // Example: "a = -b" gives a, =, -, b, while "x1 y" stays one operand.
  const auto starts = CharStarts(text);
  std::size_t operand_start = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (!starts[i] || !Contains(kTokenStarters, text[i])) {
      i += starts[i] ? CharLengthAt(text, i) : 1;
      continue;
    }
    std::string operand = Trim(std::string_view(text).substr(operand_start, i - operand_start));
    if (!operand.empty()) tokens.push_back(std::move(operand));
    std::size_t length = 1;
    if (i + 1 < text.size()) {
      const std::string_view pair = std::string_view(text).substr(i, 2);
      for (const auto two : kTwoCharOperators) {
        if (pair == two) length = 2;
      }
    }
    tokens.push_back(text.substr(i, length));
    i += length;
    operand_start = i;
  }
  std::string last = Trim(std::string_view(text).substr(operand_start));
  if (!last.empty()) tokens.push_back(std::move(last));
  // Only a text of blanks reaches here; it becomes a copy of the trimmed, empty text into the
  // argument temporary.
  if (tokens.empty()) {
    Append(ocTo, std::string(kArgTempName), {Trim(text)});
    return;
  }

  // Unary signs, right to left.
  for (auto p = static_cast<std::ptrdiff_t>(tokens.size()) - 2; p >= 1; --p) {
    const auto at = static_cast<std::size_t>(p);
    if (at + 1 >= tokens.size()) continue;
    if ((tokens[at] != "+" && tokens[at] != "-") || tokens[at - 1].empty() ||
        !Contains(kUnaryContext, tokens[at - 1][0])) {
      continue;
    }
    if (tokens[at] == "-") {
      std::string target = NewTempName();
      Append(ocMinus, target, {"0", tokens[at + 1]});
      tokens[at] = std::move(target);
      tokens.erase(tokens.begin() + p + 1);
    } else {
      tokens.erase(tokens.begin() + p);
    }
  }
  Reduce(std::move(tokens));
}

void RescanningCompiler::HoistStrings(std::string& text) {
  for (;;) {
    const auto starts = CharStarts(text);
    std::size_t open = std::string::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (starts[i] && text[i] == '"') {
        open = i;
        break;
      }
    }
    if (open == std::string::npos) return;
    std::string literal = "\"";
    std::size_t i = open + 1;
    bool closed = false;
    while (i < text.size()) {
      const std::size_t length = CharLengthAt(text, i);
      // Only a single-byte backslash escapes, so a multi-byte character whose second byte equals a
      // backslash is copied whole.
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
    if (!closed) return;  // the opening quote stays in the text
    const std::string name = NewTempName();
    text.replace(open, i - open, name);
    Append(ocTo, name, {literal});
  }
}

void RescanningCompiler::HoistCalls(std::string& text) {
  // Parenthesis balance is checked once, before any call is taken out. Each round hoists the last
  // '(' that follows a name character, so inner calls go before outer ones. In "f(x)(y)" the first
  // round hoists f(x) as ____0, and the now name-preceded "(y)" becomes a call of ____0 in the
  // next round.
  CheckBalanced(text, CharStarts(text), '(', ')');
  for (;;) {
    const auto starts = CharStarts(text);
    std::size_t open = std::string::npos;
    for (std::size_t i = text.size(); i-- > 0;) {
      if (starts[i] && text[i] == '(' &&
          IsCharStartNameChar(text, starts, PreviousCharSkippingSpaces(text, starts, i))) {
        open = i;
        break;
      }
    }
    if (open == std::string::npos) return;
    const std::size_t close = MatchingClose(text, starts, open, '(', ')');
    if (close == std::string::npos) SyntaxError();
    // The name runs back over name characters from the last one before '('. Spaces between the
    // name and '(' are allowed and are trimmed off.
    std::size_t begin = PreviousCharSkippingSpaces(text, starts, open);
    while (begin > 0) {
      std::size_t before = begin - 1;
      while (before > 0 && !starts[before]) --before;
      if (!IsCharStartNameChar(text, starts, before)) break;
      begin = before;
    }
    const std::string name = Trim(std::string_view(text).substr(begin, open - begin));
    const std::string arguments = Trim(std::string_view(text).substr(open + 1, close - open - 1));
    // The call takes its temporary before its arguments are compiled, so its number is lower than
    // theirs.
    const std::string target = NewTempName();
    text.replace(begin, close + 1 - begin, target);

    // Split at commas outside square brackets.
    std::vector<std::string> pieces;
    // Only square brackets keep a comma from splitting. "f()" gives no argument at all, and "f(,)"
    // gives two empty ones.
    if (!arguments.empty()) {
      const auto arg_starts = CharStarts(arguments);
      int square = 0;
      std::size_t piece_start = 0;
      for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (!arg_starts[i]) continue;
        if (arguments[i] == '[') ++square;
        if (arguments[i] == ']' && --square < 0) SyntaxError();
        if (arguments[i] == ',' && square == 0) {
          pieces.push_back(Trim(std::string_view(arguments).substr(piece_start, i - piece_start)));
          piece_start = i + 1;
        }
      }
      if (square != 0) SyntaxError();
      pieces.push_back(Trim(std::string_view(arguments).substr(piece_start)));
    }
    std::vector<std::string> operands = {name};
    for (auto& piece : pieces) operands.push_back(OperandFor(std::move(piece)));
    Append(ocFunc, target, std::move(operands));
  }
}

std::string RescanningCompiler::OperandFor(std::string argument) {
  // Example: "(1+2)" loses its parentheses and, holding '+', is compiled as "____n = 1+2" through
  // a nested Build, with the call getting ____n. An argument such as "x", or an empty one, is used
  // as it stands.
  argument = StripEnclosingParentheses(Trim(argument));
  if (argument.empty() || !HasOperatorChar(argument)) return argument;
  const std::string name = NewTempName();
  Build(name + " = " + argument);
  return name;
}

void RescanningCompiler::HoistElements(std::string& text) {
  // Bracket balance is checked every round, on the text as it now stands. The last '[' is hoisted
  // first, so nested subscripts are already temporaries when the outer subscript's indices are
  // split at commas.
  for (;;) {
    const auto starts = CharStarts(text);
    CheckBalanced(text, starts, '[', ']');
    std::size_t open = std::string::npos;
    for (std::size_t i = text.size(); i-- > 0;) {
      if (starts[i] && text[i] == '[') {
        open = i;
        break;
      }
    }
    if (open == std::string::npos) return;
    const std::size_t close = MatchingClose(text, starts, open, '[', ']');
    if (close == std::string::npos) SyntaxError();
    // The name is whatever precedes '[' back to a space or an operator byte. An operator directly
    // before '[', as in "a+[1]", is a syntax error, and a '[' at the start gets an empty name.
    std::size_t name_end = PreviousCharSkippingSpaces(text, starts, open);
    std::size_t begin = open;
    if (name_end != std::string::npos) {
      if (CharLengthAt(text, name_end) == 1 && Contains(kOperatorChars, text[name_end])) SyntaxError();
      begin = name_end;
      while (begin > 0) {
        std::size_t before = begin - 1;
        while (before > 0 && !starts[before]) --before;
        const bool single = CharLengthAt(text, before) == 1;
        if (single && (text[before] == ' ' || Contains(kOperatorChars, text[before]))) break;
        begin = before;
      }
    }
    const std::string name = Trim(std::string_view(text).substr(begin, open - begin));
    const std::string indices = Trim(std::string_view(text).substr(open + 1, close - open - 1));
    // Element temporaries use their own prefix, which EliminateCopies never removes.
    const std::string target = NewElementTempName();
    text.replace(begin, close + 1 - begin, target);
    if (indices.empty()) throw EScriptError(std::string(texts::kArraySubscriptInvalid));
    std::vector<std::string> operands = {name};
    const auto index_starts = CharStarts(indices);
    std::size_t piece_start = 0;
    for (std::size_t i = 0; i <= indices.size(); ++i) {
      if (i == indices.size() || (index_starts[i] && indices[i] == ',')) {
        operands.push_back(OperandFor(Trim(std::string_view(indices).substr(piece_start, i - piece_start))));
        piece_start = i + 1;
      }
    }
    Append(ocDimTo, target, std::move(operands));
  }
}

void RescanningCompiler::HoistGroups(std::string& text) {
  // Runs after calls and elements, so it takes the '(' that follow no name character. The group is
  // replaced by a temporary and its inside compiled as an assignment to it: "((b))" yields ____0
  // := b, then ____1 := ____0, a copy that EliminateCopies later removes.
  for (;;) {
    const auto starts = CharStarts(text);
    std::size_t open = std::string::npos;
    for (std::size_t i = text.size(); i-- > 0;) {
      if (starts[i] && text[i] == '(' &&
          !IsCharStartNameChar(text, starts, PreviousCharSkippingSpaces(text, starts, i))) {
        open = i;
        break;
      }
    }
    if (open == std::string::npos) return;
    const std::size_t close = MatchingClose(text, starts, open, '(', ')');
    if (close == std::string::npos) SyntaxError();
    const std::string inside = Trim(std::string_view(text).substr(open + 1, close - open - 1));
    const std::string name = NewTempName();
    text.replace(open, close + 1 - open, name);
    Build(name + " = " + inside);
  }
}

void RescanningCompiler::Reduce(std::vector<std::string> tokens) {
  // Assignment is the loosest group, so it is reduced last: "a = 1+2" gives ____0 := 1, 2 and then
  // a := ____0. In "a = b = c" the leftmost = goes first as a := b, and the remaining "= c" has no
  // left side, a syntax error. Without an assignment, the single remaining operand is copied into
  // the argument temporary.
  bool assigned = false;
  while (!tokens.empty()) {
    // The leftmost operator of the tightest group.
    std::size_t at = std::string::npos;
    const Precedence* chosen = nullptr;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const Precedence* entry = OperatorOf(tokens[i]);
      if (entry != nullptr && (chosen == nullptr || entry->group < chosen->group)) {
        at = i;
        chosen = entry;
      }
    }
    if (chosen == nullptr) {
      if (assigned || tokens.size() > 1) SyntaxError();
      Append(ocTo, std::string(kArgTempName), {tokens[0]});
      tokens.clear();
      break;
    }
    if (chosen->op == ocTo) {
      if (at == 0 || at + 1 >= tokens.size()) SyntaxError();
      Append(ocTo, tokens[at - 1], {tokens[at + 1]});
      tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(at) - 1,
                   tokens.begin() + static_cast<std::ptrdiff_t>(at) + 2);
      assigned = true;
      continue;
    }
    if (at + 1 >= tokens.size()) SyntaxError();  // no right operand
    if (at > 0) {
      // Catches an operator standing where the left operand should be: in "1 + * 2" the * goes
      // first and finds + on its left.
      if (!tokens[at - 1].empty() && Contains(kNoLeftOperand, tokens[at - 1][0])) SyntaxError();
      const std::string target = NewTempName();
      Append(chosen->op, target, {tokens[at - 1], tokens[at + 1]});
      tokens[at - 1] = target;
      tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(at), tokens.begin() + static_cast<std::ptrdiff_t>(at) + 2);
    } else {
      // A leading operator is a sign: + and - become 0 op operand, so here a plus is kept as an
      // operation, unlike in Build's sign pass. "+1" gives ocPlus ____0 := 0, 1.
      if (chosen->op != ocPlus && chosen->op != ocMinus) SyntaxError();
      const std::string target = NewTempName();
      Append(chosen->op, target, {"0", tokens[1]});
      tokens[0] = target;
      tokens.erase(tokens.begin() + 1);
    }
  }
}

void RescanningCompiler::EliminateCopies(std::size_t from) {
  // i is not advanced after a removal, so the operation that moves into its place is checked too.
  // Renaming reaches only the operations after the copy, targets included. Copies into or out of
  // element temporaries, the argument temporary or named variables stay.
  const auto removable = [](const std::string& name) {
    return StartsWith(name, kTempPrefix) && !StartsWith(name, kElementTempPrefix) && name != kArgTempName;
  };
  for (std::size_t i = from; i < operations_.size();) {
    const TBuildOpeData& copy = *operations_[i];
    if (copy.op != ocTo || copy.operands.size() != 1 || !removable(copy.target) || !removable(copy.operands[0])) {
      ++i;
      continue;
    }
    const std::string replaced = copy.target;
    const std::string by = copy.operands[0];
    operations_.erase(operations_.begin() + static_cast<std::ptrdiff_t>(i));
    for (std::size_t k = i; k < operations_.size(); ++k) {
      if (operations_[k]->target == replaced) operations_[k]->target = by;
      for (auto& operand : operations_[k]->operands) {
        if (operand == replaced) operand = by;
      }
    }
  }
}

// The operations a compiler built, then the error that stopped it, if any.
template <typename Compiler>
std::string Listing(std::string_view text, std::size_t max_operations = TBuildVornParser::kMaxOperations) {
  // Both compilers take the bound in their constructor. The listing keeps what was appended before
  // an error, so a comparison covers the partial list as well as the message.
  Compiler compiler(max_operations);
  std::string error;
  try {
    compiler.Compile(text);
  } catch (const EScriptError& e) {
    error = std::string("; error: ") + e.what();
  }
  std::string listing;
  for (const auto& operation : compiler.Operations()) {
    if (!listing.empty()) listing += "; ";
    listing += std::string(vocabulary::kOperationNames[operation->op]) + " " + operation->target + " :=";
    for (std::size_t i = 0; i < operation->operands.size(); ++i) {
      listing += (i == 0 ? " " : ", ") + operation->operands[i];
    }
  }
  return listing + error;
}

class RandomText {
 public:
  // The same seed always gives the same texts, so a reported failure can be rebuilt.
  explicit RandomText(std::uint32_t seed) : rng_(seed) {}

  // An expression as scripts write them: operands, calls, elements, groups, literals and signs.
  std::string WellFormed(int depth = 0) {
    // Adds zero to three binary terms. At the top level, one text in four becomes an assignment to
    // a name.
    std::string text = Term(depth);
    for (int terms = Pick(4); terms-- > 0;) text += Spaces() + Choose(kBinary) + Spaces() + Term(depth);
    if (depth == 0 && Pick(4) == 0) text = Choose(kNames) + Spaces() + "=" + Spaces() + text;
    return text;
  }

  // Operands, operators and signs in any order, with no brackets: what reduction is given after
  // hoisting, well formed or not. Each text has a few of the operators, so that whole precedence
  // groups are missing from it, and sometimes a tail of any.
  std::string Flat() {
    // The operand ",c" starts with a comma, which makes a following sign unary. Half the texts
    // have up to 30 pieces and half up to 300, long enough to reach the larger bounds. Pieces
    // joined with no space can merge, for instance "<" and ">" into "<>".
    static constexpr std::string_view kOperands[] = {"1", "a", "b2", "____7", ",c"};
    static constexpr std::string_view kOperators[] = {"+", "-", "*", "/", "%", "<<", "==", "<",
                                                      "<>", "++", "&", "^", "|", "="};
    std::vector<std::string> operators;
    for (int kinds = 1 + Pick(3); kinds-- > 0;) operators.push_back(Choose(kOperators));
    std::string text;
    const auto some_operator = [&] { return operators[static_cast<std::size_t>(Pick(static_cast<int>(operators.size())))]; };
    for (int pieces = 1 + Pick(Pick(2) == 0 ? 30 : 300); pieces-- > 0;) {
      text += (Pick(2) == 0 ? Choose(kOperands) : some_operator()) + Spaces();
    }
    for (int tail = Pick(3) == 0 ? Pick(3) : 0; tail-- > 0;) text += Pick(2) == 0 ? Choose(kOperands) : Choose(kOperators);
    return text;
  }

  // Pieces of expressions in any order: unbalanced brackets, stray quotes and escapes, calls
  // after calls, Shift-JIS characters whose second byte is a bracket, backslash or bar.
  std::string Noise() {
    std::string text;
    for (int pieces = 1 + Pick(24); pieces-- > 0;) text += Choose(kNoise);
    return text;
  }

 private:
  static constexpr std::string_view kNames[] = {"a", "b", "s", "m", "x1", "_y", "TRUE", "____0", "\x95\x5c"};
  static constexpr std::string_view kNumbers[] = {"0", "1", "2", "10", "2.5", "3000000000", "1e3"};
  static constexpr std::string_view kFunctions[] = {"Abs", "Min", "Max", "IntToStr", "Copy", "DBInsert", "Foo"};
  static constexpr std::string_view kBinary[] = {"+", "-", "*", "/", "%", "<<", ">>", "==", "<>", "<=",
                                                 ">=", "<", ">", "++", "&", "^", "|"};
  static constexpr std::string_view kNoise[] = {
      "a",  "b1", "_",  "2",  "3.5", "Abs", "Min", " ",  "  ", "(",  ")",  "[",  "]",  ",",
      "+",  "-",  "*",  "/",  "%",   "<",   ">",   "=",  "==", "<>", "++", "&",  "^",  "|",
      "\"", "\\", "\\\"", "\\n", "\"q\"", "\x83\x5b", "\x95\x5c", "\x83\x7c", "\x83\x41", "\x81", "\t",
      "____1", "____2=", "____d_0", "f(x)(y)", "a[1](2)", "((", "))", "-(", "+-", "\"a(\"", "x[(]"};

  // n must be at least 1; the result is uniform over 0 to n - 1.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  template <std::size_t N>
  std::string Choose(const std::string_view (&from)[N]) {
    return std::string(from[static_cast<std::size_t>(Pick(static_cast<int>(N)))]);
  }
  // One space two times in three, otherwise none, one or two.
  std::string Spaces() { return std::string(static_cast<std::size_t>(Pick(3) == 0 ? Pick(3) : 1), ' '); }

  std::string Term(int depth) {
    // Kinds 0 to 2 are leaves, and from depth 2 only they are picked, which ends the recursion.
    // Kinds 6 to 8 all make calls, sometimes with a space before '('.
    const int kind = depth >= 2 ? Pick(3) : Pick(9);
    switch (kind) {
      case 0: return Choose(kNames);
      case 1: return Choose(kNumbers);
      // One literal holds an escaped quote, the other a \n escape and an escaped backslash, so
      // both escape paths of HoistStrings run.
      case 2: return "\"" + std::string(Pick(2) == 0 ? "t\\\"x" : "\\n \\\\") + "\"";
      case 3: return "(" + Spaces() + WellFormed(depth + 1) + Spaces() + ")";
      case 4: return std::string(Pick(2) == 0 ? "-" : "+") + Term(depth + 1);
      case 5: return Choose(kNames) + "[" + WellFormed(depth + 1) + (Pick(2) == 0 ? ", " + WellFormed(depth + 1) : "") + "]";
      default: {
        std::string call = Choose(kFunctions) + (Pick(4) == 0 ? " (" : "(");
        for (int arguments = Pick(4); arguments-- > 0;) {
          call += WellFormed(depth + 1) + (arguments > 0 ? ", " : "");
        }
        return call + ")";
      }
    }
  }

  std::mt19937 rng_;
};

TEST(BuildVornParserReference, RandomTextsCompileAsTheRescanningCompilerCompiledThem) {
  // Even iterations try well-formed texts and odd ones noise. Only the first five differences are
  // printed, and their total is checked at the end.
  RandomText random(73);
  int compared = 0;
  int differing = 0;
  for (int i = 0; i < 10000; ++i) {
    const std::string text = i % 2 == 0 ? random.WellFormed() : random.Noise();
    const std::string expected = Listing<RescanningCompiler>(text);
    const std::string listing = Listing<TBuildVornParser>(text);
    ++compared;
    if (listing != expected && ++differing <= 5) ADD_FAILURE() << text << "\n  now: " << listing << "\n  was: " << expected;
  }
  EXPECT_EQ(differing, 0) << "of " << compared;
}

std::string Repeat(std::string_view piece, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += piece;
  return text;
}

// A list of more tokens than the operations still allowed is judged before it is built: it must
// end where the bound would have ended it as each operation was appended, or in the syntax error
// met before that, or compile as it did.
TEST(BuildVornParserReference, TheOperationBoundEndsACompileWhereAppendingWouldHaveReachedIt) {
  // When a listing ends in an error only the error is kept, so the operations appended before it
  // need not match. Without an error, the whole listing is compared.
  const auto outcome = [](const std::string& listing) {
    const std::size_t error = listing.find("error: ");
    return error == std::string::npos ? listing : listing.substr(error);
  };
  RandomText random(91);
  int differing = 0;
  int refused_at_bound = 0;
  for (int i = 0; i < 6000; ++i) {
    const std::string text = i % 3 == 0 ? random.WellFormed() : i % 3 == 1 ? random.Noise() : random.Flat();
    // Bound 0 fails at the first operation; the larger bounds let long Flat texts run into them.
    for (const std::size_t bound : {0, 1, 2, 3, 5, 8, 13, 21, 55, 144}) {
      const std::string expected = outcome(Listing<RescanningCompiler>(text, bound));
      const std::string now = outcome(Listing<TBuildVornParser>(text, bound));
      // Counts outcomes refused by the bound, whose message holds "operations". More than 1000 are
      // required, so the bound is actually met often.
      refused_at_bound += expected.find("operations") != std::string::npos ? 1 : 0;
      if (now != expected && ++differing <= 5) {
        ADD_FAILURE() << text << " (bound " << bound << ")\n  now: " << now << "\n  was: " << expected;
      }
    }
  }
  // Long runs that end in what decides them: a failure of a group whose operator comes last, or
  // is held back by an earlier group when the count is looked at (every length, so that the
  // looking falls on each token of the end).
  const struct {
    std::string_view run;
    std::string_view end;
  } shapes[] = {{"1+", "1*"}, {"1+", "1* 2"}, {"a++", "a & < b"}, {"a++", "a & < b c"}, {"1*", "1 +"},
                {"-", "1"}, {"a=", "1"}, {"1<<", "1 = = 2"}, {"- ", "*"}};
  // Example: "1+1+1*" makes * the tightest operator, and it has no right operand, so the syntax
  // error comes before any operation is appended and no bound is reached. By contrast, n minus
  // signs before "1" make n minus operations and a copy, n + 1 in all, which exceeds each bound
  // once n is large enough.
  for (const auto& shape : shapes) {
    for (int n = 1; n < 140; ++n) {
      const std::string text = Repeat(shape.run, n) + std::string(shape.end);
      for (const std::size_t bound : {2, 13, 55}) {
        const std::string expected = outcome(Listing<RescanningCompiler>(text, bound));
        const std::string now = outcome(Listing<TBuildVornParser>(text, bound));
        if (now != expected && ++differing <= 5) {
          ADD_FAILURE() << text << " (bound " << bound << ")\n  now: " << now << "\n  was: " << expected;
        }
      }
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(refused_at_bound, 1000);
}

// Long texts of one shape each, against the same shape in sixteen short texts compiled one after
// another into one compiler: the same operations, so the same work when the cost grows with the
// length; the rescanning compiler's grew with its square (60,000 terms took half a minute). The
// short texts make as many operations as the long one, so memory the host maps as the list grows
// costs both alike.
TEST(BuildVornParserReference, LongTextsCostInProportionToTheirLength) {
  // Each text is first, then repeated n times, then last.
  struct Shape {
    std::string_view what;
    std::string_view first;
    std::string_view repeated;
    std::string_view last;
  };
  const Shape shapes[] = {
      {"terms", "", "1+", "1"},
      {"minus signs", "", "-", "1"},
      {"plus signs", "1", " +", " 1"},
      {"groups", "", "(1)+", "1"},
      {"groups of copies", "a=", "((b))+", "1"},
      {"calls", "", "Abs(1)+", "1"},
      {"calls after calls", "Abs(1)", "(1)", ""},
      {"elements", "", "a[1]+", "1"},
      {"literals", "", "\"a\"++", "1"},
  };
  constexpr int kPiece = 500;
  constexpr int kPieces = 16;
  // Takes the best of three thread-CPU times. Each run uses a fresh compiler fed all texts in
  // order, so its counter and list grow as they would for one long text.
  const auto best_seconds = [](const std::vector<std::string>& texts) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
      const double start = platform::ThreadCpuSeconds();
      TBuildVornParser compiler;
      for (const std::string& text : texts) compiler.Compile(text);
      best = std::min(best, platform::ThreadCpuSeconds() - start);
    }
    return best;
  };
  for (const Shape& shape : shapes) {
    const auto text = [&](int n) {
      std::string t(shape.first);
      for (int i = 0; i < n; ++i) t += shape.repeated;
      return t + std::string(shape.last);
    };
    const double pieces = best_seconds(std::vector<std::string>(kPieces, text(kPiece)));
    const double whole = best_seconds({text(kPiece * kPieces)});
    // The whole text is 16 times longer than each piece. Linear cost makes both sides about equal,
    // while quadratic cost would make the whole 16 times the pieces (256 times one piece, against
    // 16 pieces). A factor of 4 separates the two, and the 1 ms floor keeps tiny timings from
    // failing.
    EXPECT_LT(whole, 4 * std::max(pieces, 1e-3)) << shape.what << ": " << pieces << " s in pieces, " << whole << " s whole";
  }
}

TEST(BuildVornParserReference, HugeTextsEndInAnErrorOrALongChainWithoutDeepCalls) {
  const std::string bound = "expression of more than " + std::to_string(TBuildVornParser::kMaxOperations) + " operations";
  struct Case {
    std::string text;
    std::string first;  // the first operation, or the error
    std::string last;
  };
  // With 100000 signs, the rightmost sign gives ____0 := 0, 1, each sign to its left wraps the
  // last temporary, and the sign at index 0, reduced in Reduce, gives ____99999. In "1 + + ... +
  // 1", every plus after another plus is a sign and is dropped, leaving ____0 := 1, 1 and a copy
  // into ____arg.
  const Case cases[] = {
      // Each minus sign is an operation: 3.6 million once took 32 s and 3.8 GiB to compile and run.
      {std::string(TBuildVornParser::kMaxOperations + 1, '-') + "1", "error: " + bound, ""},
      {std::string(100000, '-') + "1", "ocMinus ____0 := 0, 1", "ocTo ____arg := ____99999"},
      {"1" + Repeat(" +", 300000) + " 1", "ocPlus ____0 := 1, 1", "ocTo ____arg := ____0"},
      // Each group is a copy of the one inside it.
      {std::string(150, '(') + "1" + std::string(150, ')'), "ocTo ____0 := 1", "ocTo ____arg := ____0"},
  };
  for (const Case& c : cases) {
    TBuildVornParser compiler;
    // A case that throws is judged by its message alone; one that compiles must have the listed
    // first and last operations.
    try {
      compiler.Compile(c.text);
    } catch (const EScriptError& e) {
      EXPECT_EQ(std::string("error: ") + e.what(), c.first) << c.text.substr(0, 20);
      continue;
    }
    const auto& operations = compiler.Operations();
    const auto shown = [](const TBuildOpeData& operation) {
      std::string text = std::string(vocabulary::kOperationNames[operation.op]) + " " + operation.target + " :=";
      for (std::size_t i = 0; i < operation.operands.size(); ++i) text += (i == 0 ? " " : ", ") + operation.operands[i];
      return text;
    };
    ASSERT_FALSE(operations.empty());
    EXPECT_EQ(shown(*operations.front()), c.first) << c.text.substr(0, 20);
    EXPECT_EQ(shown(*operations.back()), c.last) << c.text.substr(0, 20);
  }
}

}  // namespace
