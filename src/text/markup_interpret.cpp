/*
 * Turns cut markup into the glyphs of a TZkWord document. SetJoinedMarkup clears the document and
 * feeds each item from CutMarkup to a MarkupInterpreter, whose TTagValList holds the open styles
 * as stacks. Tags push and pop those stacks or emit operator glyphs, and text becomes one TWdChar
 * per character carrying the style at that moment. The document's glyph room bounds the whole run,
 * and markup that adds no glyph is counted in markup_ so that it also uses up room.
 */
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/script_text.h"
#include "engine/system_vars.h"
#include "foundation/errors.h"
#include "foundation/font_size_ceiling.h"
#include "foundation/sjis.h"
#include "foundation/system_texts.h"
#include "foundation/unescape_string.h"
#include "text/tag.h"
#include "text/tag_val_list.h"
#include "text/wd_char.h"
#include "text/wd_img.h"
#include "text/wd_operators.h"
#include "text/zk_word.h"

namespace vorn {

namespace {

// Gathers the current top of every style stack, plus the style flags, no-break state and ruby,
// into one set of values for a glyph's decoration.
TDecorateValues StyleOf(const TTagValList& state) {
  TDecorateValues v;
  v.size = state.size.Top();
  v.color = state.color.Top();
  v.border_color = state.border_color.Top();
  v.shadow_color = state.shadow_color.Top();
  v.face = state.face.Top();
  v.style = state.style;
  v.no_break = state.no_break ? 1 : 0;
  v.ruby = state.ruby;
  v.border = state.border.Top();
  v.shadow = state.shadow.Top();
  return v;
}

// An integer attribute, or the fallback when absent or no valid int32.
std::int32_t IntAttr(const TTag& tag, std::string_view name, std::int32_t fallback) {
  if (tag.IndexOfAttr(name) < 0) return fallback;
  std::int32_t value = 0;
  return script_text::TryStrToInt(tag.AttrValue(name, ""), value) ? value : fallback;
}

// BORDER and SHADOW: present without a (valid) value means 1, negative means 0.
std::int32_t EdgeAttr(const TTag& tag, std::string_view name, std::int32_t current) {
  if (tag.IndexOfAttr(name) < 0) return current;
  std::int32_t value = IntAttr(tag, name, 1);
  return value < 0 ? 0 : value;
}

class MarkupInterpreter {
 public:
  MarkupInterpreter(TZkWord& document, std::int32_t default_wait) : doc_(document), state_(default_wait) {}

  void Text(const std::string& text);
  void Tag(const TTag& tag);

 private:
  template <class G>
  G& Emit() {
    // Makes a glyph of type G for this document, adds it, and hands back what AddGlyph returns as
    // a G so the caller can set it up.
    return static_cast<G&>(*doc_.AddGlyph(std::make_unique<G>(&doc_)));
  }
  void EmitAlign() { Emit<TWdOpeAlign>().SetAlign(state_.align.Top()); }
  void EmitReturn(bool page_break) { Emit<TWdOpeReturn>().SetPageBreak(page_break); }
  void Font(const TTag& tag);

  TZkWord& doc_;
  TTagValList state_;
};

void MarkupInterpreter::Text(const std::string& text) {
  // One decoration run serves every character of this text item, and each character adopts its
  // record.
  const TDecorateRun style(doc_.Decorations, StyleOf(state_));
  std::size_t i = 0;
  // Stops as soon as the document has no glyph room, so a long text is cut part way rather than
  // refused.
  while (i < text.size() && doc_.HasGlyphRoom()) {
    std::size_t length = CharLengthAt(text, i);
    // The code is the lead byte alone for a single-byte character, or the lead byte shifted left 8
    // plus the trail byte: bytes 0x82 0xA0 give 0x82A0.
    auto code = static_cast<std::uint16_t>(static_cast<std::uint8_t>(text[i]));
    if (length == 2) code = static_cast<std::uint16_t>(code << 8 | static_cast<std::uint8_t>(text[i + 1]));
    auto& ch = Emit<TWdChar>();
    ch.SetCode(code);
    ch.AdoptDecoration(style.Record());
    ch.ShareLink(state_.link);
    ch.SetWait(state_.wait.Top());
    i += length;
  }
}

void MarkupInterpreter::Font(const TTag& tag) {
  // Each attribute absent from the tag pushes the current top again, so all seven stacks grow by
  // one per FONT and the matching end tag pops each of them once.
  state_.size.Push(FontSizeWithinCeiling(IntAttr(tag, "SIZE", state_.size.Top()), "message text"));
  state_.color.Push(tag.AttrColor("COLOR", state_.color.Top()));
  state_.border_color.Push(tag.AttrColor("BCOLOR", state_.border_color.Top()));
  state_.shadow_color.Push(tag.AttrColor("SCOLOR", state_.shadow_color.Top()));
  state_.face.Push(tag.IndexOfAttr("NAME") >= 0 ? TSharedText(tag.AttrValue("NAME", "")) : state_.face.Top());
  state_.border.Push(FontBorderWithinCeiling(EdgeAttr(tag, "BORDER", state_.border.Top()), "message text"));
  state_.shadow.Push(FontShadowWithinCeiling(EdgeAttr(tag, "SHADOW", state_.shadow.Top()), "message text"));
}

void MarkupInterpreter::Tag(const TTag& tag) {
  switch (tag.TagId()) {
    case kTagA: {
      std::string href = tag.AttrValue("HREF", "");
      // An A tag without HREF aborts the whole markup with an exception rather than being skipped.
      if (href.empty()) throw Exception(std::string(texts::kLinkHrefMissing));
      state_.link = std::make_shared<const std::string>(UnescapeString(href));
      break;
    }
    case kTagEndA: state_.link.reset(); break;
    case kTagB: state_.style |= kStyleBold; break;
    case kTagEndB: state_.style &= static_cast<std::uint8_t>(~kStyleBold); break;
    case kTagI: state_.style |= kStyleItalic; break;
    case kTagEndI: state_.style &= static_cast<std::uint8_t>(~kStyleItalic); break;
    case kTagS: state_.style |= kStyleStrikeOut; break;
    case kTagEndS: state_.style &= static_cast<std::uint8_t>(~kStyleStrikeOut); break;
    case kTagU: state_.style |= kStyleUnderline; break;
    case kTagEndU: state_.style &= static_cast<std::uint8_t>(~kStyleUnderline); break;
    case kTagFont: Font(tag); break;
    case kTagEndFont:
      state_.size.Pop();
      state_.color.Pop();
      state_.border_color.Pop();
      state_.shadow_color.Pop();
      state_.face.Pop();
      state_.border.Pop();
      state_.shadow.Pop();
      break;
    case kTagNoBr: state_.no_break = true; break;
    case kTagEndNoBr: state_.no_break = false; break;
    case kTagRuby: state_.ruby = tag.AttrValue("VALUE", ""); break;
    case kTagEndRuby: state_.ruby = TSharedText(); break;
    case kTagDiv:
      // DIV pushes its alignment and emits an operator glyph; the end tag pops it and emits the
      // restored alignment, so every change of alignment is marked in the glyph stream.
      state_.align.Push(tag.AttrAlign({kAlignLeft, kAlignRight, kAlignCenter}, kAlignLeft));
      EmitAlign();
      break;
    case kTagEndDiv:
      state_.align.Pop();
      EmitAlign();
      break;
    case kTagIndent: Emit<TWdOpeIndent>(); break;
    case kTagUndent: Emit<TWdOpeUndent>(); break;
    // BR with a CLEAR attribute breaks the page as CLEAR does.
    case kTagBr: EmitReturn(tag.IndexOfAttr("CLEAR") >= 0); break;
    case kTagClear: EmitReturn(true); break;
    case kTagEvent: {
      std::string value = UnescapeString(tag.AttrValue("VALUE", ""));
      // A leading 0x01 tells the reveal that the event ends the text.
      if (tag.IndexOfAttr("END") >= 0) value.insert(value.begin(), '\x01');
      Emit<TWdOpeEvent>().SetValue(value);
      break;
    }
    case kTagWait: state_.wait.Push(IntAttr(tag, "VALUE", state_.wait.Top())); break;
    case kTagEndWait: state_.wait.Pop(); break;
    case kTagVar: {
      std::string name = tag.AttrValue("NAME", "");
      if (name.empty()) break;
      // Made whole before it is added, so that its expression counts toward the room.
      auto var = std::make_unique<TWdOpeVar>(&doc_);
      var->SetExpressionText(name);
      var->SetDecoration(StyleOf(state_));
      var->ShareLink(state_.link);
      var->SetWait(state_.wait.Top());
      doc_.AddGlyph(std::move(var));
      break;
    }
    case kTagImg: {
      std::string source = tag.AttrValue("SRC", "");
      if (source.empty()) break;
      auto& img = Emit<TWdImg>();
      img.SetFileName(source);
      img.SetAlign(tag.AttrAlign({kAlignCenter, kAlignTop, kAlignBottom}, kAlignBottom));
      img.SetNoBreak(state_.no_break);
      img.ShareRuby(state_.ruby);
      img.ShareLink(state_.link);
      img.SetWait(state_.wait.Top());
      break;
    }
    default:
      break;
  }
}

}  // namespace

// Both entry points first join their lines with single CR separators, so the cutter sees one
// string.
void TZkWord::SetText(const std::vector<std::string>& lines) { SetJoinedMarkup(JoinLines(lines)); }

void TZkWord::SetMarkup(std::string_view text) { SetJoinedMarkup(JoinLines(text)); }

void TZkWord::SetJoinedMarkup(std::string_view joined) {
  Clear();
  // TextDelayValue seeds the wait stack with the delay a character gets when no WAIT tag is open.
  MarkupInterpreter interpreter(*this, TextDelayValue());
  TTag tag;
  // Each item is read as it is cut, and takes at least one unit of the room, as a glyph or as
  // markup: the markup beyond the room is never cut.
  CutMarkup(joined, [&](TMarkupItem&& item) {
    if (!HasGlyphRoom()) return false;
    const int glyphs_before = GlyphCount();
    switch (item.kind) {
      case TMarkupItemKind::Comment:
        ++markup_;
        // A comment makes no glyph, so it is counted in markup_ to take its unit of the room.
        NoteHeld();
        break;
      case TMarkupItemKind::Text:
        interpreter.Text(item.text);
        break;
      case TMarkupItemKind::Tag:
        tag.Parse(item.text);
        // A variable's expression holds the room as its characters would.
        if (tag.TagId() == kTagVar && !HasGlyphRoom(static_cast<std::int64_t>(item.text.size()))) return false;
        // Brackets around nothing that names a tag ("<>") are shown as they stand.
        if (tag.TagId() == kTagNone) {
          interpreter.Text(item.text);
        } else {
          interpreter.Tag(tag);
          // Tags that emitted a glyph have already taken room; only tags that changed state alone
          // are counted here, once each.
          if (GlyphCount() == glyphs_before) {
            ++markup_;
            NoteHeld();
          }
        }
        break;
    }
    return true;
  });
}

}  // namespace vorn
