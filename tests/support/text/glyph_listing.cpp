/*
 * Turns glyph documents and laid-out pages into plain text for comparison in tests. Printable
 * escapes bytes, and ListGlyph names one glyph by its most specific type, its style, wait and
 * link. ListGlyphs lists a document one line a glyph. ListPages shows layout as heights and x
 * positions, and RowTexts as row texts.
 */
#include "support/text/glyph_listing.h"

#include <cstdio>

#include "text/wd_char.h"
#include "text/wd_img.h"
#include "text/wd_operators.h"

namespace vorn::test {

std::string Printable(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    // The backslash is escaped too, so a literal backslash cannot be mistaken for the start of an
    // escape.
    if (b >= 0x20 && b < 0x7F && c != '\\') {
      out += c;
    } else {
      char hex[8];
      // For example, byte 0x0A becomes \x0A.
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

namespace {

std::string Quoted(std::string_view bytes) { return "'" + Printable(bytes) + "'"; }

// Fields in order: colour, border colour, shadow colour, size, style, face, no-break, ruby,
// border, shadow; strings are quoted and escaped.
std::string Style(const TDecorateValues& v) {
  return "<" + std::to_string(v.color) + "," + std::to_string(v.border_color) + "," + std::to_string(v.shadow_color) +
         "," + std::to_string(v.size) + "," + std::to_string(v.style) + "," + Quoted(v.face.str()) + "," +
         std::to_string(v.no_break) + "," + Quoted(v.ruby.str()) + "," + std::to_string(v.border) + "," +
         std::to_string(v.shadow) + ">";
}

std::string WaitAndLink(const TWdGlyph& g) { return " w" + std::to_string(g.GetWait()) + " " + Quoted(g.GetLink()); }

}  // namespace

std::string ListGlyph(const TWdGlyph& g) {
  // TWdVarChar is tested inside the TWdChar branch, so a variable character prints VC rather than
  // C; type checks run before the kind switch.
  if (const auto* ch = dynamic_cast<const TWdChar*>(&g)) {
    std::string head = dynamic_cast<const TWdVarChar*>(&g) != nullptr ? "VC " : "C ";
    return head + Quoted(g.GetText()) + " " + Style(ch->Decoration()) + WaitAndLink(g);
  }
  if (const auto* var = dynamic_cast<const TWdOpeVar*>(&g)) {
    return "VAR " + Quoted(var->ExpressionText()) + " " + Style(var->Decoration()) + WaitAndLink(g);
  }
  if (const auto* img = dynamic_cast<const TWdImg*>(&g)) {
    return "IMG " + Quoted(img->FileName()) + " a" + std::to_string(img->GetAlign()) + " nobr" +
           std::to_string(img->GetNoBreak() ? 1 : 0) + " " + Quoted(img->GetRuby()) + WaitAndLink(g);
  }
  if (const auto* event = dynamic_cast<const TWdOpeEvent*>(&g)) {
    return "EVENT " + Quoted(event->GetValue()) + (event->EndFlag() ? " end" : "");
  }
  // Glyphs that match none of the types above are told by kind; among returns, only TWdVarReturn
  // lists as VBR, and a page break adds CLEAR.
  switch (g.GetKind()) {
    case kGlyphAlign:
      return "ALIGN " + std::to_string(g.GetAlign());
    case kGlyphReturn:
      if (dynamic_cast<const TWdVarReturn*>(&g) != nullptr) return "VBR";
      return g.GetPageBreak() ? "BR CLEAR" : "BR";
    case kGlyphIndent:
      return "INDENT";
    case kGlyphUndent:
      return "UNDENT";
    default:
      break;
  }
  // Spaces are checked by type only after the switch, so a space whose kind is one of those cases
  // lists by that kind.
  if (dynamic_cast<const TWdSpace*>(&g) != nullptr) return "SPACE " + std::to_string(g.GetWidth());
  // Any remaining glyph shows its kind number.
  return "GLYPH kind " + std::to_string(g.GetKind());
}

std::string ListGlyphs(const TZkWord& document) {
  std::string out;
  for (int i = 0; i < document.GlyphCount(); ++i) out += ListGlyph(*document.GetGlyph(i)) + "\n";
  return out;
}

std::string ListPages(const TWdPageList& pages) {
  std::string out;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const TWdPage& page = *pages[p];
    // Pages are numbered from 0; each row line gives the row's y and height, then each child's x.
    out += "page " + std::to_string(p) + " h " + std::to_string(page.GetHeight()) + "\n";
    for (int r = 0; r < page.GetChildCount(); ++r) {
      const TWdGlyph& row = *page.GetChild(r);
      out += "  row " + std::to_string(row.y) + " h " + std::to_string(row.GetHeight()) + ":";
      for (int c = 0; c < row.GetChildCount(); ++c) out += " " + std::to_string(row.GetChild(c)->x);
      out += "\n";
    }
  }
  return out;
}

std::string RowTexts(const TWdPageList& pages) {
  std::string out;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    if (p > 0) out += " | ";
    const TWdPage& page = *pages[p];
    for (int r = 0; r < page.GetChildCount(); ++r) {
      if (r > 0) out += " / ";
      const TWdGlyph& row = *page.GetChild(r);
      for (int c = 0; c < row.GetChildCount(); ++c) {
        const TWdGlyph& child = *row.GetChild(c);
        // Children that are not characters show as "_"; rows are split by " / " and pages by " |
        // ", so rows "ab" and "c" plus an image read "ab / c_".
        out += child.GetKind() == kGlyphChar ? child.GetText() : std::string("_");
      }
    }
  }
  return out;
}

}  // namespace vorn::test
