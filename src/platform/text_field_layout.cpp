#include "platform/text_field_layout.h"

#include <algorithm>

#include "platform/text_field_font.h"

namespace vorn::platform {

bool IsLineBreak(char32_t c) { return c == U'\r' || c == U'\n'; }

namespace {

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == U'\u3000'; }

}  // namespace

void TextFieldLayout::WrapParagraph(const GapText& text, std::size_t start, std::size_t end, std::size_t next,
                                    int wrap_width, TextFieldFont& font, std::vector<TextFieldLine>& out) const {
  if (wrap_width <= 0) {
    out.push_back({start, end, next});
    return;
  }
  std::size_t pos = start;
  do {
    std::int64_t x = 0;
    std::size_t i = pos;
    std::size_t word_break = 0;  // after the last space run that fits
    while (i < end) {
      const int advance = font.Advance(text[i]);
      if (x + advance > wrap_width && i > pos && !IsSpace(text[i])) break;
      x += advance;
      ++i;
      if (IsSpace(text[i - 1]) && (i == end || !IsSpace(text[i]))) word_break = i;
    }
    if (i >= end) {
      out.push_back({pos, end, next});
      return;
    }
    const std::size_t line_end = word_break > pos ? word_break : i;
    out.push_back({pos, line_end, line_end});
    pos = line_end;
  } while (pos < end);
}

void TextFieldLayout::WrapRange(const GapText& text, std::size_t from, std::size_t to, int wrap_width,
                                TextFieldFont& font, std::vector<TextFieldLine>& out) const {
  std::size_t pos = from;
  while (pos < to) {
    std::size_t end = pos;
    while (end < to && !IsLineBreak(text[end])) ++end;
    std::size_t next = end;
    if (end < to) next = text[end] == U'\r' && end + 1 < text.size() && text[end + 1] == U'\n' ? end + 2 : end + 1;
    WrapParagraph(text, pos, end, next, wrap_width, font, out);
    pos = next;
  }
  // A text that ends with a break (or is empty) has one more, empty line for the caret.
  if (to == text.size() && (text.empty() || IsLineBreak(text.back()))) out.push_back({to, to, to});
}

void TextFieldLayout::Build(const GapText& text, int wrap_width, TextFieldFont& font) {
  lines_.clear();
  shift_from_ = 0;
  shift_ = 0;
  WrapRange(text, 0, text.size(), wrap_width, font, lines_);
}

TextFieldLine TextFieldLayout::line(std::size_t index) const {
  TextFieldLine line = lines_[index];
  if (index >= shift_from_) {
    line.start = static_cast<std::size_t>(static_cast<std::int64_t>(line.start) + shift_);
    line.end = static_cast<std::size_t>(static_cast<std::int64_t>(line.end) + shift_);
    line.next = static_cast<std::size_t>(static_cast<std::int64_t>(line.next) + shift_);
  }
  return line;
}

std::size_t TextFieldLayout::LineOf(std::size_t position) const {
  // The last line starting at or before the position.
  std::size_t low = 0, high = lines_.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (line(middle).start <= position) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low == 0 ? 0 : low - 1;
}

void TextFieldLayout::MoveShiftStart(std::size_t index) {
  index = std::min(index, lines_.size());
  if (shift_ != 0) {
    // Lines leaving the shifted part take the shift on; lines joining it give it back.
    const std::int64_t by = index > shift_from_ ? shift_ : -shift_;
    for (std::size_t i = std::min(index, shift_from_); i < std::max(index, shift_from_); ++i) {
      TextFieldLine& l = lines_[i];
      l.start = static_cast<std::size_t>(static_cast<std::int64_t>(l.start) + by);
      l.end = static_cast<std::size_t>(static_cast<std::int64_t>(l.end) + by);
      l.next = static_cast<std::size_t>(static_cast<std::int64_t>(l.next) + by);
    }
  }
  shift_from_ = index;
}

std::size_t TextFieldLayout::ParagraphStart(std::size_t line) const {
  while (line > 0 && !lines_[line - 1].HardBreak()) --line;
  return line;
}

void TextFieldLayout::Update(const GapText& text, const TextFieldText::Change& change, int wrap_width,
                             TextFieldFont& font) {
  if (lines_.empty()) {
    Build(text, wrap_width, font);
    return;
  }
  // Old coordinates: the paragraphs from the one before the edit (a break may join the one before)
  // to the one holding the edit's end.
  const std::size_t first = ParagraphStart(LineOf(change.at > 0 ? change.at - 1 : 0));
  std::size_t last = LineOf(change.at + change.removed);
  while (last + 1 < lines_.size() && !lines_[last].HardBreak()) ++last;
  const std::int64_t delta = static_cast<std::int64_t>(change.inserted) - static_cast<std::int64_t>(change.removed);
  const auto old_size = static_cast<std::size_t>(static_cast<std::int64_t>(text.size()) - delta);
  // Reaching the end of the text takes the empty last line along, which the wrap makes again.
  if (line(last).next >= old_size) last = lines_.size() - 1;
  const std::size_t new_end =
      last + 1 == lines_.size() ? text.size() : static_cast<std::size_t>(static_cast<std::int64_t>(line(last).next) + delta);

  std::vector<TextFieldLine> fresh;
  WrapRange(text, line(first).start, new_end, wrap_width, font, fresh);
  // The lines after the edit move by its length change.
  MoveShiftStart(last + 1);
  shift_ += delta;
  const std::size_t replaced = last + 1 - first;
  if (fresh.size() == replaced) {
    std::copy(fresh.begin(), fresh.end(), lines_.begin() + static_cast<std::ptrdiff_t>(first));
    return;
  }
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first), lines_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(first), fresh.begin(), fresh.end());
  shift_from_ = first + fresh.size();
  if (lines_.empty()) {
    lines_.push_back({});
    shift_from_ = 1;
  }
}

}  // namespace vorn::platform
