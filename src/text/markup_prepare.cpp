/*
 * Cuts joined markup text into text, tag and comment items in one pass over the bytes.
 * MarkupCutter tracks tag nesting, comment nesting, quotes and the PRE and TEXTAREA modes.
 * Double-byte characters pass whole. Outside the verbatim modes, line breaks become single spaces.
 * Each item is held until the next arrives, and the run stops the first time the sink returns
 * false.
 */
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/sjis.h"
#include "text/zk_word.h"

namespace vorn {

namespace {

constexpr std::array<std::string_view, 3> kCommentOpeners{"<!--", "<SCRIPT", "<STYLE"};
constexpr std::array<std::string_view, 3> kCommentClosers{"-->", "</SCRIPT>", "</STYLE>"};

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether s holds marker at pos, letters compared without regard to case.
bool MarkerAt(std::string_view s, std::size_t pos, std::string_view marker) {
  if (s.size() - pos < marker.size()) return false;
  for (std::size_t i = 0; i < marker.size(); ++i) {
    // Markers are stored in upper case, so only the text side is folded.
    if (UpperAscii(s[pos + i]) != marker[i]) return false;
  }
  return true;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) { return MarkerAt(s, 0, prefix); }

// The state of one preparation run. Items go to the sink as they are cut, each held back until
// the next one: a closing PRE or TEXTAREA drops a line break just before it.
class MarkupCutter {
 public:
  MarkupCutter(std::string_view text, const TMarkupSink& sink) : s_(text), sink_(sink) {}

  void Run();

 private:
  void Put(TMarkupItem item) {
    // The sink sees the item held before this one; a refusal sets stopped_, which ends Run's loop
    // at the next byte.
    if (held_ && !sink_(std::move(*held_))) stopped_ = true;
    held_ = std::move(item);
  }
  void Store(TMarkupItemKind kind) {
    Put(TMarkupItem{kind, std::move(current_)});
    current_.clear();
  }
  void StoreText() {
    if (!current_.empty()) Store(TMarkupItemKind::Text);
  }
  bool MatchOpener();
  bool MatchCloser();
  void CloseTag();
  void PlainByte(char c);

  std::string_view s_;
  const TMarkupSink& sink_;
  std::size_t pos_ = 0;
  std::string current_;
  std::optional<TMarkupItem> held_;
  bool stopped_ = false;
  int tag_depth_ = 0;
  int comment_depth_ = 0;
  bool in_quote_ = false;
  bool pre_ = false;
  bool textarea_ = false;
};

bool MarkupCutter::MatchOpener() {
  for (std::string_view marker : kCommentOpeners) {
    if (!MarkerAt(s_, pos_, marker)) continue;
    if (comment_depth_ == 0) StoreText();
    current_.append(s_.substr(pos_, marker.size()));
    pos_ += marker.size();
    ++comment_depth_;
    return true;
  }
  return false;
}

bool MarkupCutter::MatchCloser() {
  for (std::string_view marker : kCommentClosers) {
    if (!MarkerAt(s_, pos_, marker)) continue;
    bool was_comment = comment_depth_ > 0;
    // Any closer closes one level whatever opened it, so <!-- followed by </STYLE> still ends the
    // comment.
    if (comment_depth_ > 0) --comment_depth_;
    current_.append(s_.substr(pos_, marker.size()));
    pos_ += marker.size();
    // A stray end marker in plain text ends the text item, keeping the marker as text.
    if (comment_depth_ == 0) Store(was_comment ? TMarkupItemKind::Comment : TMarkupItemKind::Text);
    return true;
  }
  return false;
}

void MarkupCutter::CloseTag() {
  current_ += '>';
  const std::string_view tag = current_;
  // Lets a closing PRE or TEXTAREA swallow the BR made from the line break just before it, which
  // is still held and not yet sent.
  auto drop_break_before = [this] {
    if (held_ && held_->kind == TMarkupItemKind::Tag && Cp932SameText(held_->text, "<BR>")) held_.reset();
  };
  auto skip_line_break = [this] {
    // pos_ still points at the '>', so this steps over a CR right after an opening tag, which then
    // yields neither text nor BR.
    if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\r') ++pos_;
  };
  // PRE and TEXTAREA do not nest in each other: inside one, the other's tags pass as plain tags.
  if (!textarea_ && StartsWithNoCase(tag, "<PRE")) {
    pre_ = true;
    skip_line_break();
  } else if (!textarea_ && StartsWithNoCase(tag, "</PRE")) {
    drop_break_before();
    pre_ = false;
  } else if (!pre_ && StartsWithNoCase(tag, "<TEXTAREA")) {
    textarea_ = true;
    skip_line_break();
  } else if (!pre_ && StartsWithNoCase(tag, "</TEXTAREA")) {
    drop_break_before();
    textarea_ = false;
  }
  Store(TMarkupItemKind::Tag);
}

void MarkupCutter::PlainByte(char c) {
  bool verbatim = pre_ || textarea_;
  switch (c) {
    case '<':
      if (tag_depth_ == 0) StoreText();
      current_ += c;
      ++tag_depth_;
      return;
    case '>':
      if (tag_depth_ > 0) {
        if (--tag_depth_ == 0) CloseTag();
        return;
      }
      current_ += c;
      return;
    case '\\':
      if (pos_ + 1 < s_.size()) {
        char next = s_[pos_ + 1];
        // Only these six bytes are escaped. A backslash before any other byte is dropped, while a
        // backslash as the last byte of input is kept.
        if (next == '%' || next == '<' || next == '>' || next == '\\' || next == '{' || next == '}') {
          current_ += next;
          ++pos_;
        }
        return;
      }
      current_ += c;
      return;
    case '\r':
      // In PRE a line break becomes a BR tag item; in TEXTAREA it only ends the text item.
      if (tag_depth_ == 0 && verbatim) {
        StoreText();
        if (pre_) Put(TMarkupItem{TMarkupItemKind::Tag, "<BR>"});
        return;
      }
      // Outside verbatim text a line break becomes one space, unless the item is empty or the byte
      // before it is a space.
      if (!current_.empty() && pos_ > 0 && s_[pos_ - 1] != ' ') current_ += ' ';
      return;
    case '\x14':
      // 0x14 always yields a space in verbatim text, and elsewhere only when the item does not
      // already end with one.
      if (current_.empty() || current_.back() != ' ' || verbatim) current_ += ' ';
      return;
    case '\t':
      // A tab becomes eight spaces in verbatim text and is dropped elsewhere.
      if (verbatim) current_.append(8, ' ');
      return;
    case '"':
      in_quote_ = true;
      current_ += c;
      return;
    case ' ':
      // Runs of spaces collapse, in verbatim text as well.
      if (pos_ > 0 && !current_.empty() && current_.back() == ' ') return;
      current_ += c;
      return;
    default:
      current_ += c;
      return;
  }
}

void MarkupCutter::Run() {
  while (pos_ < s_.size() && !stopped_) {
    char c = s_[pos_];
    // A double-byte character passes whole: none of the bytes tested below is a lead byte, and a
    // trail byte such as 5C must never start an escape.
    if (IsLeadByte(c) && pos_ + 1 < s_.size()) {
      current_.append(s_.substr(pos_, 2));
      pos_ += 2;
      continue;
    }
    if (in_quote_) {
      if (c == '"') {
        in_quote_ = false;
        current_ += c;
      } else if (c != '\r' && c != '\n' && c != '\t') {
        current_ += c;
      }
      ++pos_;
      continue;
    }
    if (MatchOpener() || MatchCloser()) continue;
    if (comment_depth_ > 0) {
      current_ += c;
      if (c == '\r') current_ += '\n';
      ++pos_;
      continue;
    }
    PlainByte(c);
    ++pos_;
  }
  if (stopped_) return;
  StoreText();
  if (held_ && !stopped_) sink_(std::move(*held_));
}

}  // namespace

std::string TZkWord::JoinLines(const std::vector<std::string>& lines) {
  std::string joined;
  std::size_t total = 0;
  for (const std::string& line : lines) total += line.size() + 1;
  joined.reserve(total);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += '\r';
    joined += lines[i];
  }
  return joined;
}

std::string TZkWord::JoinLines(std::string_view text) {
  std::string joined;
  joined.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      joined += c;
      continue;
    }
    // CRLF, a lone CR and a lone LF each count as one line end: "a\r\nb\n" gives a, CR, b.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    // The line end of the last line separates nothing.
    if (i + 1 < text.size()) joined += '\r';
  }
  return joined;
}

void TZkWord::CutMarkup(std::string_view joined, const TMarkupSink& sink) { MarkupCutter(joined, sink).Run(); }

std::vector<TMarkupItem> TZkWord::PrepareMarkup(const std::vector<std::string>& lines, std::size_t max_items) {
  std::vector<TMarkupItem> items;
  CutMarkup(JoinLines(lines), [&items, max_items](TMarkupItem&& item) {
    items.push_back(std::move(item));
    // The item that makes the count exceed max_items is kept and ends the run, so up to max_items
    // + 1 items come back.
    return items.size() <= max_items;
  });
  return items;
}

}  // namespace vorn
